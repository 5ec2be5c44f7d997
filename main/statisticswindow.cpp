// The statistics window: two tables of figures made from the rows below,
// the par sheet's exact odds beside them, a chart of this game's credit.
#include "main/statisticswindow.h"

#include "main/linenames.h"
#include "main/menu.h"
#include "main/paytable.h"
#include "main/settings.h"
#include "resources/art/palette.h"
#include "tools/odds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using Tally = Statistics::Tally;

namespace {

// Built once, on the first call; `decimal` formats through it, so 12.5 reads "12,50" with a
// decimal comma.
const QLocale& french()
{
    static const QLocale l(QLocale::French, QLocale::France);
    return l;
}

// Plain digits with no grouping separator: only `decimal` goes through the French locale.
QString number(qint64 n)
{
    return QString::number(n);
}

QString decimal(double v)
{
    return french().toString(v, 'f', 2);
}

// A no-break space, so a wrapping label never leaves "%" alone on a line apart from its figure.
const QString kNbsp = QStringLiteral("\u00a0");

// Credits won per credit played, as a percentage.
QString returnOf(const Tally& t)
{
    // With no credit played there is nothing to divide by, so a dash stands in for the figure;
    // otherwise, e.g. 45 won for 50 spent gives "90,00 %".
    if (t.spent() == 0)
        return QStringLiteral("—");
    return decimal(100.0 * double(t.won) / double(t.spent())) + kNbsp + QStringLiteral("%");
}

// A dash before any draw, « aucun gain » once draws are decided but none paid; otherwise draws per
// win, e.g. 30 draws and 4 wins give "1 sur 7,50".
QString hitsOf(const Tally& t)
{
    if (t.wins == 0)
        return t.draws == 0 ? QStringLiteral("—") : QStringLiteral("aucun gain");
    return QStringLiteral("1 sur ") + decimal(double(t.draws) / double(t.wins));
}

// The two scopes the figures are counted over.
struct Scope {
    const char* id;
    const char* title;
    // A getter of Statistics, called each time a figure is asked for, so a cell always reads the
    // figures as they stand.
    const Tally& (Statistics::*tally)() const;
};
// Their order is the order of the figure columns, and it matches the tables' heads: this game
// first, then all games.
const Scope kScopes[] = {
    {"game", "Cette partie", &Statistics::game},
    {"all", "Toutes les parties", &Statistics::all},
};

// The summary's rows: what each counts, and the par sheet's figure beside
// it where it has one.
struct Row {
    const char* id;
    const char* title;
    QString (*of)(const Tally&);
    // Left null, the row gets no par-sheet cell, and its last column stays empty.
    QString (*odds)() = nullptr;
    const char* oddsTitle = nullptr;
};
// Only the last two rows carry a par-sheet figure; their odds are fixed texts, computed once when
// the rows are built.
const Row kRows[] = {
    {"pulls", "Tirages", [](const Tally& t) { return number(t.pulls); }},
    {"wins", "Tirages gagnants", [](const Tally& t) { return number(t.wins); }},
    {"spent", "Crédits joués", [](const Tally& t) { return number(t.spent()); }},
    {"won", "Crédits gagnés", [](const Tally& t) { return number(t.won); }},
    {"biggest", "Plus gros gain", [](const Tally& t) { return number(t.biggest); }},
    {"longestDry", "Plus longue série sans gain", [](const Tally& t) { return number(t.longestDry); }},
    {"refills", "Recharges (REJOUER)", [](const Tally& t) { return number(t.refills); }},
    {"return", "Retour (crédits gagnés par crédit joué)", returnOf,
     [] { return QLatin1String(odds::kReturnPercent) + kNbsp + QStringLiteral("%"); },
     "Retour théorique"},
    {"hits", "Fréquence des gains", hitsOf,
     [] { return QStringLiteral("1 sur ") + QLatin1String(odds::kHitOneIn); },
     "Fréquence théorique des gains"},
};

// What each stored figure is called when the file held damage there.
QString storedName(const QString& key)
{
    static const std::pair<const char*, const char*> names[] = {
        {settings::kPulls, "tirages"},
        {settings::kDraws, "tirages décidés"},
        {settings::kWins, "tirages gagnants"},
        {settings::kWon, "crédits gagnés"},
        {settings::kBiggest, "plus gros gain"},
        {settings::kLongestDry, "plus longue série sans gain"},
        {settings::kDry, "série en cours sans gain"},
        {settings::kRefills, "recharges"},
    };
    // The tally's own keys first, then one key per pay-table line; a key matching neither is shown
    // as it is stored.
    for (const auto& [k, name] : names)
        if (key == QLatin1String(k))
            return QString::fromUtf8(name);
    for (int i = 0; i < Statistics::kLines; ++i)
        if (key == settings::lineWinsKey(i))
            return QStringLiteral("gains « %1 »").arg(lineName(i));
    return key;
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
    // The frame and ground are drawn even with nothing to plot; a line needs two credits at least.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel, so that with antialiasing the one-pixel rim falls on whole pixels
        // rather than blurring across two.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(art::kRimGrey);
        p.setBrush(art::kWhite);
        p.drawRect(frame);
        const QList<int>& credits = stats_.creditHistory();
        if (credits.size() < 2)
            return;
        // Heights are scaled against the highest credit seen, the bottom being zero; clamping to 1
        // keeps the division defined when every credit is 0.
        const int top = std::max(1, *std::max_element(credits.begin(), credits.end()));
        const QRectF area = frame.adjusted(6, 6, -6, -6);
        // Points are spread evenly across the width: with three credits in a 300-pixel area, x
        // lies at 0, 150 and 300; a credit of 5 under a top of 10 sits halfway up.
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

QLabel* text(QWidget* parent, const QString& text, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    // Plain text, so a label never reads any of its text as markup.
    l->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// A table's cell: a fixed text, or a figure the window keeps up to date,
// named for tests and described for screen readers.
struct Cell {
    QString text;
    QString id = {};
    QString description = {};
    // Empty for fixed cells; only a cell that has it is put into `figures` and kept up to date.
    std::function<QString()> value = {};
};
using Rows = QList<QList<Cell>>;

// A figure of one scope, as the statistics stand when it is asked for.
template <typename Of>
std::function<QString()> scoped(const Statistics& stats, const Scope& s, Of of)
{
    // Captures `stats` and the scope by reference: the scope is an entry of the static kScopes,
    // and the Statistics must outlive every figure made here.
    return [&stats, &s, of] { return of((stats.*s.tally)()); };
}

// A row per entry of kRows: by scope, then the par sheet's figure where it
// has one.
Rows summaryRows(const Statistics& stats)
{
    Rows rows;
    for (const Row& row : kRows) {
        const QString title = QString::fromUtf8(row.title);
        QList<Cell> cells {{title}};
        // One cell per scope, named e.g. "game.pulls" or "all.pulls", and described e.g. «
        // Tirages, cette partie ».
        for (const Scope& s : kScopes)
            cells << Cell {{}, QStringLiteral("%1.%2").arg(QLatin1String(s.id), QLatin1String(row.id)),
                           title + QStringLiteral(", ") + QString::fromUtf8(s.title).toLower(),
                           scoped(stats, s, row.of)};
        // The par-sheet cell is fixed text, named e.g. "odds.return".
        if (row.odds)
            cells << Cell {row.odds(), QStringLiteral("odds.%1").arg(QLatin1String(row.id)),
                           QString::fromUtf8(row.oddsTitle)};
        rows << cells;
    }
    return rows;
}

// A row per line of the pay table: its gain, then by scope the wins seen
// and those the par sheet expects of as many draws.
Rows lineRows(const Statistics& stats)
{
    Rows rows;
    for (int i = 0; i < Statistics::kLines; ++i) {
        const QString name = lineName(i);
        // The per-draw chance of this line; the expected wins are draws times it, e.g. 1000 draws
        // at 0.02 give "20,00".
        const double p = odds::kLineProbability[i];
        // Name and gain, then two cells per scope (wins, then expected): six columns, the count of
        // the table's heads.
        QList<Cell> cells {{name}, {QString::number(payout::kPaytable[i].gain)}};
        for (const Scope& s : kScopes) {
            // Numbered from 1, so index 2 gives "game.line3" and "game.line3.expected".
            const QString id = QStringLiteral("%1.line%2").arg(QLatin1String(s.id)).arg(i + 1);
            const QString scope = QString::fromUtf8(s.title).toLower();
            cells << Cell {{}, id, name + QStringLiteral(", gains, ") + scope,
                           scoped(stats, s, [i](const Tally& t) { return number(t.lineWins[i]); })}
                  << Cell {{}, id + QStringLiteral(".expected"),
                           name + QStringLiteral(", gains attendus, ") + scope,
                           scoped(stats, s, [p](const Tally& t) { return decimal(double(t.draws) * p); })};
        }
        rows << cells;
    }
    return rows;
}

// A table on `page`: its heads, then its rows, the first column at the
// left, the figures at the right; each figure's label goes into `figures`.
QGridLayout* table(QWidget* page, const QStringList& heads, const Rows& rows,
                   std::vector<std::pair<QLabel*, std::function<QString()>>>& figures)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    const auto align = [](int column) {
        return (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    };
    // Heads take row 0, so each row of `rows` goes one row lower in the grid.
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(text(page, heads[c], true), 0, c, align(c));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const Cell& cell = rows[r][c];
            QLabel* l = text(page, cell.text);
            // The cell's label fills its grid cell and aligns its own text, where the heads are
            // aligned by the grid.
            l->setAlignment(align(c));
            l->setObjectName(cell.id);
            l->setAccessibleDescription(cell.description);
            if (cell.value)
                figures.emplace_back(l, cell.value);
            grid->addWidget(l, r + 1, c);
        }
    return grid;
}

} // namespace

StatisticsWindow::StatisticsWindow(Statistics& stats, QWidget* game)
    : SideWindow(game, "FenetreStatistiques", QStringLiteral("Statistiques"))
    , stats_(stats)
{
    QWidget* page = this->page();
    // Hidden until refresh finds something wrong with the file.
    notice_ = text(page, {});
    notice_->setObjectName(QStringLiteral("AvisStatistiques"));
    notice_->setWordWrap(true);
    notice_->hide();
    chart_ = new CreditChart(stats_, page);
    QLabel* credit = text(page, {});
    // Found again by this name in refresh, through `figure`.
    credit->setObjectName(QStringLiteral("game.credit"));

    auto* column = new QVBoxLayout(page);
    column->addWidget(notice_);
    // Both tables add their figures to `figures_` before the first refresh fills them.
    column->addLayout(table(page,
                            {{}, QStringLiteral("Cette partie"), QStringLiteral("Toutes les parties"),
                             QStringLiteral("Théorique")},
                            summaryRows(stats_), figures_));
    column->addSpacing(10);
    column->addLayout(table(page,
                            {QStringLiteral("Ligne du tableau des gains"), QStringLiteral("Gain"),
                             QStringLiteral("Cette partie"), QStringLiteral("attendus"),
                             QStringLiteral("Toutes"), QStringLiteral("attendus")},
                            lineRows(stats_), figures_));
    column->addSpacing(10);
    column->addWidget(text(page, QStringLiteral("Crédit au fil de cette partie"), true));
    column->addWidget(chart_);
    column->addWidget(credit);

    QPushButton* reset = addButton(QStringLiteral("Remettre à zéro"), "BtnRemettreAZero");
    connect(reset, &QPushButton::clicked, this, &StatisticsWindow::askReset);
    // Whether the file can be written is asked each time the window opens.
    connect(this, &SideWindow::aboutToShow, &stats_, &Statistics::checkKept);
    // Every change to the statistics, this game's events or the writer's reports, redraws all the
    // figures; the call below fills them before the window first shows.
    connect(&stats_, &Statistics::changed, this, &StatisticsWindow::refresh);
    refresh();
}

QLabel* StatisticsWindow::figure(const QString& name) const
{
    // Finds a label by the name its cell gave it, e.g. "all.line3".
    return findChild<QLabel*>(name);
}

void StatisticsWindow::askReset()
{
    // Parented to this window and opened rather than run, so the game's loop never blocks on it;
    // it is deleted once answered.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Remettre à zéro — Kolbrix"),
                                QStringLiteral("Effacer toutes les statistiques, celles de cette "
                                               "partie et celles de toutes les parties ?"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("QuestionRemettreAZero"));
    box->setInformativeText(QStringLiteral("Elles ne pourront pas être retrouvées."));
    box->setPalette(menuPalette());
    QPushButton* yes = box->addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    yes->setObjectName(QStringLiteral("BtnOui"));
    QPushButton* no = box->addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    no->setObjectName(QStringLiteral("BtnNon"));
    // Whatever key is held or comes too soon keeps the figures.
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    // Only « Oui » clicked resets; « Non », Escape or closing the box leave the figures as they
    // are.
    connect(box, &QMessageBox::finished, this, [this, box, yes] {
        if (box->clickedButton() == yes)
            stats_.reset();
        box->deleteLater();
        // The keyboard back to the figures, whatever the window manager does.
        activateWindow();
    });
    box->open();
}

void StatisticsWindow::refresh()
{
    // Each figure is computed anew from the statistics as they stand, not patched from its last
    // text.
    for (const auto& [label, value] : figures_)
        label->setText(value());

    // The chart's figures, for those who do not see it.
    const QList<int>& credits = stats_.creditHistory();
    QString summary = QStringLiteral("Pas encore de tirage dans cette partie.");
    // E.g. credits 10, 9, 12, 11 give « 10 au départ, 12 au plus haut, 9 au plus bas, 11
    // maintenant ».
    if (!credits.isEmpty())
        summary = QStringLiteral("Crédit : %1 au départ, %2 au plus haut, %3 au plus bas, %4 maintenant.")
                      .arg(credits.first())
                      .arg(*std::max_element(credits.begin(), credits.end()))
                      .arg(*std::min_element(credits.begin(), credits.end()))
                      .arg(credits.last());
    figure(QStringLiteral("game.credit"))->setText(summary);
    chart_->setAccessibleDescription(summary);
    chart_->update();

    // What went wrong with the file, said once, in one place.
    QStringList notices;
    // Every damaged key is named, the names joined by « ; », in the order they were found.
    if (!stats_.damaged().isEmpty()) {
        QStringList names;
        for (const QString& key : stats_.damaged())
            names << storedName(key);
        notices << QStringLiteral("Des statistiques enregistrées étaient abîmées et repartent de "
                                  "zéro : %1.")
                       .arg(names.join(QStringLiteral(" ; ")));
    }
    // Names the settings file, so the player knows which file could not be written.
    if (!stats_.kept())
        notices << QStringLiteral("Les statistiques ne peuvent pas être enregistrées dans %1 ; "
                                  "elles ne sont gardées que jusqu'à la fermeture du jeu.")
                       .arg(stats_.fileName());
    notice_->setText(notices.join(u' '));
    notice_->setVisible(!notices.isEmpty());

    // What a screen reader reads as the window opens: the main figures.
    QStringList spoken;
    // Singular up to 1, so 0 and 1 read « gagnant » and 2 reads « gagnants ».
    const auto count = [](qint64 n, const char* one, const char* many) {
        return QStringLiteral("%1 ").arg(n) + QString::fromUtf8(n > 1 ? many : one);
    };
    for (const Scope& s : kScopes) {
        const Tally& t = (stats_.*s.tally)();
        const QString scope = QString::fromUtf8(s.title);
        // With no pull yet in this scope, its figures would all be zero, and its return a dash.
        if (t.pulls == 0)
            spoken << scope + QStringLiteral(" : pas encore de tirage.");
        else
            spoken << QStringLiteral("%1 : %2, %3, %4, retour %5.")
                          .arg(scope, count(t.pulls, "tirage", "tirages"),
                               count(t.wins, "gagnant", "gagnants"),
                               count(t.won, "crédit gagné", "crédits gagnés"), returnOf(t));
    }
    spoken << QStringLiteral("Retour théorique : %1\u00a0%.").arg(QLatin1String(odds::kReturnPercent));
    // The notices come first, so a screen reader tells of trouble with the file before it reads
    // the figures.
    setSpokenText((notices + spoken).join(u' '));
}
