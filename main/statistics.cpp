// The statistics: counts kept from the game's events, this game's in memory
// and all games' in the settings, and the window that shows them beside the
// par sheet's exact odds.
#include "main/statistics.h"

#include "main/menu.h"
#include "main/paytable.h"
#include "resources/art/palette.h"
#include "tools/parsheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The settings keys of a tally, under "stats/".
struct Key {
    const char* name;
    qint64 Statistics::Tally::*field;
};
constexpr Key kKeys[] = {
    {"stats/pulls", &Statistics::Tally::pulls},
    {"stats/draws", &Statistics::Tally::draws},
    {"stats/wins", &Statistics::Tally::wins},
    {"stats/won", &Statistics::Tally::won},
    {"stats/biggest", &Statistics::Tally::biggest},
    {"stats/longestDry", &Statistics::Tally::longestDry},
    {"stats/dry", &Statistics::Tally::dry},
    {"stats/refills", &Statistics::Tally::refills},
};

QString lineKey(int line)
{
    return QStringLiteral("stats/line%1").arg(line + 1);
}

void addDraw(Statistics::Tally& t, int line)
{
    ++t.draws;
    if (line < 0) {
        t.longestDry = std::max(t.longestDry, ++t.dry);
        return;
    }
    const int gain = payout::kPaytable[line].gain;
    ++t.wins;
    t.won += gain;
    t.biggest = std::max<qint64>(t.biggest, gain);
    t.dry = 0;
    ++t.lineWins[line];
}

} // namespace

Statistics::Statistics(QObject* parent)
    : QObject(parent)
    , settings_(new QSettings(QStringLiteral("kolbrix"), QStringLiteral("kolbrix"), this))
{
    for (const Key& k : kKeys)
        all_.*k.field = settings_->value(QLatin1String(k.name), 0).toLongLong();
    for (int i = 0; i < kLines; ++i)
        all_.lineWins[i] = settings_->value(lineKey(i), 0).toLongLong();
}

// Written as the game ends (the window goes with the program, after its
// event loop): a settings file written during play would cost the reels
// their timing on a slow disk.
Statistics::~Statistics()
{
    Store();
}

void Statistics::Store()
{
    for (const Key& k : kKeys)
        settings_->setValue(QLatin1String(k.name), all_.*k.field);
    for (int i = 0; i < kLines; ++i)
        settings_->setValue(lineKey(i), all_.lineWins[i]);
    settings_->sync();
}

void Statistics::Tell()
{
    emit changed();
}

void Statistics::Pulled(int credit)
{
    if (credits_.isEmpty())
        credits_.push_back(credit + 1);
    credits_.push_back(credit);
    ++game_.pulls;
    ++all_.pulls;
    Tell();
}

void Statistics::Drawn(int line, int credit)
{
    if (line >= kLines)
        line = -1;
    addDraw(game_, line);
    addDraw(all_, line);
    if (line >= 0)
        credits_.push_back(credit);
    Tell();
}

void Statistics::Refilled(int credit)
{
    ++game_.refills;
    ++all_.refills;
    if (!credits_.isEmpty())
        credits_.push_back(credit);
    Tell();
}

void Statistics::Reset()
{
    game_ = {};
    all_ = {};
    credits_.clear();
    settings_->remove(QStringLiteral("stats"));
    Store();
    Tell();
}

const Odds& TheOdds()
{
    static const Odds odds = [] {
        const parsheet::Sheet sheet = parsheet::compute();
        Odds o;
        const auto french = [](std::string s) {
            return QString::fromStdString(s).replace(u'.', u',');
        };
        parsheet::Fixed percent = sheet.returnToPlayer.times(100);
        o.returnPercent = french(percent.toString(2));
        o.hitOneIn = french(parsheet::oneIn(sheet.hits, 2));
        o.hitRate = parsheet::Fixed::ofCount(sheet.hits).toDouble();
        // The sheet has one row per line of the pay table, in its order.
        for (int i = 0; i < Statistics::kLines && i < int(sheet.rows.size()); ++i)
            o.lineProbability[i] = parsheet::Fixed::ofCount(sheet.rows[i].count).toDouble();
        return o;
    }();
    return odds;
}

QString LineName(int line)
{
    const payout::Line& l = payout::kPaytable[line];
    const auto name = [](card::Rank r) {
        const std::string_view n = card::frenchName(r);
        return QString::fromUtf8(n.data(), qsizetype(n.size()));
    };
    QStringList ranks;
    for (card::Rank r : card::kAllRanks)
        if (l.ranks.contains(r))
            ranks << name(r);
    QString what;
    if (l.where == payout::Where::FourReels)
        what = ranks.size() == 1 ? QStringLiteral("Carré : ") + ranks.first()
                                 : QStringLiteral("Carré : %1 à %2").arg(ranks.first(), ranks.last());
    else
        what = (l.where == payout::Where::RedPair ? QStringLiteral("Paire rouge : ")
                                                  : QStringLiteral("Paire noire : "))
               + (ranks.size() == 1 ? ranks.first()
                                    : QStringList(ranks.mid(0, ranks.size() - 1)).join(QStringLiteral(", "))
                                          + QStringLiteral(" ou ") + ranks.last());
    return what;
}

namespace {

const QLocale& french()
{
    static const QLocale l(QLocale::French, QLocale::France);
    return l;
}

QString number(qint64 n)
{
    return QString::number(n);
}

QString decimal(double v)
{
    return french().toString(v, 'f', 2);
}

// Credits won per credit played, as a percentage.
QString returnOf(const Statistics::Tally& t)
{
    if (t.spent() == 0)
        return QStringLiteral("—");
    return decimal(100.0 * double(t.won) / double(t.spent())) + QStringLiteral("\u00a0%");
}

QString hitsOf(const Statistics::Tally& t)
{
    if (t.wins == 0)
        return t.draws == 0 ? QStringLiteral("—") : QStringLiteral("aucun gain");
    return QStringLiteral("1 sur ") + decimal(double(t.draws) / double(t.wins));
}

// This game's credit, pull after pull, as a line over a light ground.
class CreditChart final : public QWidget {
public:
    CreditChart(const Statistics& stats, QWidget* parent) : QWidget(parent), stats_(stats)
    {
        setObjectName(QStringLiteral("CreditChart"));
        setMinimumSize(360, 110);
        setAccessibleName(QStringLiteral("Courbe du crédit de cette partie"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(art::kRimGrey);
        p.setBrush(art::kWhite);
        p.drawRect(frame);
        const QList<int>& credits = stats_.creditHistory();
        if (credits.size() < 2)
            return;
        const int top = std::max(1, *std::max_element(credits.begin(), credits.end()));
        const QRectF area = frame.adjusted(6, 6, -6, -6);
        const auto at = [&](int i) {
            return QPointF(area.left() + area.width() * i / (credits.size() - 1),
                           area.bottom() - area.height() * credits[i] / top);
        };
        QPainterPath path(at(0));
        for (int i = 1; i < credits.size(); ++i)
            path.lineTo(at(i));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(art::kFelt.darker(140), 2));
        p.drawPath(path);
    }

private:
    const Statistics& stats_;
};

// Row names and the figures each row shows.
struct Row {
    const char* id;
    const char* title;
    QString (*of)(const Statistics::Tally&);
};
const Row kRows[] = {
    {"pulls", "Tirages", [](const Statistics::Tally& t) { return number(t.pulls); }},
    {"wins", "Tirages gagnants", [](const Statistics::Tally& t) { return number(t.wins); }},
    {"spent", "Crédits joués", [](const Statistics::Tally& t) { return number(t.spent()); }},
    {"won", "Crédits gagnés", [](const Statistics::Tally& t) { return number(t.won); }},
    {"biggest", "Plus gros gain", [](const Statistics::Tally& t) { return number(t.biggest); }},
    {"longestDry", "Plus longue série sans gain",
     [](const Statistics::Tally& t) { return number(t.longestDry); }},
    {"refills", "Recharges (REJOUER)", [](const Statistics::Tally& t) { return number(t.refills); }},
    {"return", "Retour (crédits gagnés par crédit joué)", returnOf},
    {"hits", "Fréquence des gains", hitsOf},
};

QLabel* cell(QWidget* parent, const QString& text, const QString& name = {},
             Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(alignment | Qt::AlignVCenter);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QLabel* header(QWidget* parent, const QString& text, Qt::Alignment alignment = Qt::AlignLeft)
{
    QLabel* l = cell(parent, text, {}, alignment);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

StatisticsWindow::StatisticsWindow(Statistics& stats, QWidget* parent)
    : QWidget(parent, Qt::Window), stats_(stats)
{
    setObjectName(QStringLiteral("FenetreStatistiques"));
    setWindowTitle(QStringLiteral("Statistiques — Kolbrix"));
    setPalette(MenuPalette());
    setAutoFillBackground(true);
    const Odds& odds = TheOdds();

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    const char* scopes[] = {"game", "all"};
    const char* scopeTitles[] = {"Cette partie", "Toutes les parties"};
    grid->addWidget(header(this, QStringLiteral("Cette partie"), Qt::AlignRight), 0, 1);
    grid->addWidget(header(this, QStringLiteral("Toutes les parties"), Qt::AlignRight), 0, 2);
    grid->addWidget(header(this, QStringLiteral("Théorique"), Qt::AlignRight), 0, 3);
    int r = 1;
    for (const Row& row : kRows) {
        const QString title = QString::fromUtf8(row.title);
        grid->addWidget(cell(this, title), r, 0);
        for (int s = 0; s < 2; ++s) {
            QLabel* l = cell(this, {}, QStringLiteral("%1.%2").arg(QLatin1String(scopes[s]),
                                                                   QLatin1String(row.id)),
                             Qt::AlignRight);
            l->setAccessibleDescription(title + QStringLiteral(", ")
                                        + QString::fromUtf8(scopeTitles[s]).toLower());
            grid->addWidget(l, r, 1 + s);
        }
        ++r;
    }
    // The par sheet's exact figures, set beside the two measured ones.
    QLabel* rtp = cell(this, odds.returnPercent + QStringLiteral("\u00a0%"),
                       QStringLiteral("odds.return"), Qt::AlignRight);
    rtp->setAccessibleDescription(QStringLiteral("Retour théorique"));
    grid->addWidget(rtp, r - 2, 3);
    QLabel* hit = cell(this, QStringLiteral("1 sur ") + odds.hitOneIn, QStringLiteral("odds.hits"),
                       Qt::AlignRight);
    hit->setAccessibleDescription(QStringLiteral("Fréquence théorique des gains"));
    grid->addWidget(hit, r - 1, 3);

    auto* lines = new QGridLayout;
    lines->setHorizontalSpacing(14);
    const char* lineHeads[] = {"Ligne du tableau des gains", "Gain", "Cette partie", "attendus",
                               "Toutes", "attendus"};
    for (int c = 0; c < 6; ++c)
        lines->addWidget(header(this, QString::fromUtf8(lineHeads[c]),
                                c == 0 ? Qt::AlignLeft : Qt::AlignRight),
                         0, c);
    for (int i = 0; i < Statistics::kLines; ++i) {
        const QString name = LineName(i);
        lines->addWidget(cell(this, name), i + 1, 0);
        lines->addWidget(cell(this, QString::number(payout::kPaytable[i].gain), {}, Qt::AlignRight),
                         i + 1, 1);
        for (int s = 0; s < 2; ++s) {
            const QString id = QStringLiteral("%1.line%2").arg(QLatin1String(scopes[s])).arg(i + 1);
            QLabel* seen = cell(this, {}, id, Qt::AlignRight);
            seen->setAccessibleDescription(name + QStringLiteral(", gains, ")
                                           + QString::fromUtf8(scopeTitles[s]).toLower());
            QLabel* expected = cell(this, {}, id + QStringLiteral(".expected"), Qt::AlignRight);
            expected->setAccessibleDescription(name + QStringLiteral(", gains attendus, ")
                                               + QString::fromUtf8(scopeTitles[s]).toLower());
            lines->addWidget(seen, i + 1, 2 + 2 * s);
            lines->addWidget(expected, i + 1, 3 + 2 * s);
        }
    }

    chart_ = new CreditChart(stats_, this);
    auto* reset = new QPushButton(QStringLiteral("Remettre à zéro"), this);
    reset->setObjectName(QStringLiteral("BtnRemettreAZero"));
    reset->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("BtnFermer"));
    close->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, &stats_, &Statistics::Reset);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addSpacing(10);
    column->addLayout(lines);
    column->addSpacing(10);
    column->addWidget(header(this, QStringLiteral("Crédit au fil de cette partie")));
    column->addWidget(chart_);
    column->addWidget(cell(this, {}, QStringLiteral("game.credit")));
    column->addLayout(buttons);

    connect(&stats_, &Statistics::changed, this, &StatisticsWindow::Refresh);
    Refresh();
}

QLabel* StatisticsWindow::figure(const QString& name) const
{
    return findChild<QLabel*>(name);
}

void StatisticsWindow::Refresh()
{
    const Odds& odds = TheOdds();
    const Statistics::Tally* tallies[] = {&stats_.game(), &stats_.all()};
    const char* scopes[] = {"game", "all"};
    for (int s = 0; s < 2; ++s) {
        const QString scope = QLatin1String(scopes[s]);
        for (const Row& row : kRows)
            figure(scope + QStringLiteral(".") + QLatin1String(row.id))->setText(row.of(*tallies[s]));
        for (int i = 0; i < Statistics::kLines; ++i) {
            const QString id = QStringLiteral("%1.line%2").arg(scope).arg(i + 1);
            figure(id)->setText(number(tallies[s]->lineWins[i]));
            figure(id + QStringLiteral(".expected"))
                ->setText(decimal(double(tallies[s]->draws) * odds.lineProbability[i]));
        }
    }
    // The chart's figures, for those who do not see it.
    const QList<int>& credits = stats_.creditHistory();
    QString summary = QStringLiteral("Pas encore de tirage dans cette partie.");
    if (!credits.isEmpty())
        summary = QStringLiteral("Crédit : %1 au départ, %2 au plus haut, %3 au plus bas, %4 maintenant.")
                      .arg(credits.first())
                      .arg(*std::max_element(credits.begin(), credits.end()))
                      .arg(*std::min_element(credits.begin(), credits.end()))
                      .arg(credits.last());
    figure(QStringLiteral("game.credit"))->setText(summary);
    chart_->setAccessibleDescription(summary);
    chart_->update();
}
