// The statistics: counted from a scripted game and checked against the
// test's own count, kept between runs, cleared by « Remettre à zéro », and
// shown as text beside the par sheet's exact odds.
#include "windowfixture.h"
#include "ownsettings.h"

#include "main/paytable.h"
#include "main/statistics.h"
#include "payoutoracle.h"
#include "tools/parsheet.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr qint64 kSpin = 12 * machine::kStepMs;

// What the test counts itself, from what the window shows.
struct Count {
    qint64 pulls = 0, wins = 0, won = 0, biggest = 0, longestDry = 0, dry = 0, refills = 0;
    std::array<qint64, 12> lines {};
    QList<int> credits;

    void expectEqual(const Statistics::Tally& t) const
    {
        EXPECT_EQ(t.pulls, pulls);
        EXPECT_EQ(t.draws, pulls);
        EXPECT_EQ(t.spent(), pulls);
        EXPECT_EQ(t.wins, wins);
        EXPECT_EQ(t.won, won);
        EXPECT_EQ(t.biggest, biggest);
        EXPECT_EQ(t.longestDry, longestDry);
        EXPECT_EQ(t.refills, refills);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(t.lineWins[i], lines[i]) << "line " << i;
    }
};

struct Stats : OwnSettings, WindowTest {
    // A pull whose draw is seeded with `seed`, played to its end (the win
    // message is closed at once), counted into each of `counts`.
    void pullAndDraw(std::initializer_list<Count*> counts, quint32 seed)
    {
        const bool refill = credit() == "0";
        if (refill)
            form->BtnRejouer->click();
        const int before = credit().toInt();
        seedDraws(seed);
        pull();
        platform.clock.advance(kSpin);
        const int gain = credit().toInt() - (before - 1);
        const int line = oracle::lineOf(
            {card::rankAt(form->Tirage1), card::rankAt(form->Tirage2), card::rankAt(form->Tirage3),
             card::rankAt(form->Tirage4)});
        ASSERT_EQ(gain, line < 0 ? 0 : oracle::kGainOfLine[line]) << "seed " << seed;
        for (Count* c : counts) {
            if (refill) {
                ++c->refills;
                c->credits << before;
            }
            ++c->pulls;
            if (c->credits.isEmpty())
                c->credits << before;
            c->credits << before - 1;
            if (gain > 0) {
                ++c->wins;
                c->won += gain;
                c->biggest = std::max<qint64>(c->biggest, gain);
                c->dry = 0;
                ++c->lines[line];
                c->credits << credit().toInt();
            } else {
                c->longestDry = std::max(c->longestDry, ++c->dry);
            }
        }
    }
    void pullAndDraw(Count& c, quint32 seed) { pullAndDraw({&c}, seed); }

    // A seeded game of `pulls` pulls, a third of them chosen to win.
    Count playScriptedGame(unsigned seed, int pulls, Count* also = nullptr)
    {
        std::printf("  scripted game seed %u (KOLBRIX_SEED=%u replays it)\n", seed, seed);
        static const std::vector<quint32> winners = [] {
            std::vector<quint32> w;
            for (const char* gain : {"50", "45", "25", "15", "10", "5"})
                w.push_back(seedPaying(QString::fromLatin1(gain)));
            // Both colour pairs at once: the red pair's line is the one paid.
            w.push_back(seedDrawing([](const payout::Ranks& r) {
                return oracle::lineOf(r) >= 6 && oracle::lineOf(r) <= 8 && r[0] == r[3]
                       && (r[0] == card::Rank::Ace || r[0] == card::Rank::King);
            }));
            return w;
        }();
        std::mt19937 random(seed);
        Count c;
        start();
        for (int i = 0; i < pulls; ++i) {
            const quint32 draw = random() % 3 == 0 ? winners[random() % winners.size()]
                                                   : quint32(random());
            if (also)
                pullAndDraw({&c, also}, draw);
            else
                pullAndDraw(c, draw);
        }
        return c;
    }

    unsigned seedFromEnvironment()
    {
        if (const char* s = std::getenv("KOLBRIX_SEED"))
            return unsigned(std::strtoul(s, nullptr, 10));
        return std::random_device()();
    }

    void restart()
    {
        form.reset();
        form = std::make_unique<TFormAppli>(platform);
    }

    StatisticsWindow* openWindow()
    {
        form->ShowStatistics();
        return form->findChild<StatisticsWindow*>();
    }
};

TEST_F(Stats, AScriptedGameCountsWhatTheTestCounts)
{
    const Count c = playScriptedGame(seedFromEnvironment(), 80);
    SCOPED_TRACE("this game");
    c.expectEqual(form->Stats().game());
    SCOPED_TRACE("all games");
    c.expectEqual(form->Stats().all());
    EXPECT_EQ(form->Stats().creditHistory(), c.credits);
}

TEST_F(Stats, AllGamesAddUpAcrossRunsAndThisGameStartsAfresh)
{
    Count all;
    const Count first = playScriptedGame(seedFromEnvironment(), 30, &all);
    // Nothing is written while the game goes on.
    EXPECT_FALSE(QSettings(QStringLiteral("kolbrix"), QStringLiteral("kolbrix"))
                     .contains(QStringLiteral("stats/pulls")));
    restart();
    EXPECT_EQ(form->Stats().game(), Statistics::Tally {});
    EXPECT_TRUE(form->Stats().creditHistory().isEmpty());
    first.expectEqual(form->Stats().all());

    const Count second = playScriptedGame(seedFromEnvironment(), 30, &all);
    second.expectEqual(form->Stats().game());
    // A run without a win goes on from one game into the next.
    all.expectEqual(form->Stats().all());
}

TEST_F(Stats, LongestRunWithoutAWinAndRefillsFromAFixedScript)
{
    const quint32 loss = seedPaying(QString());
    const quint32 fifteen = seedPaying(QStringLiteral("15"));
    Count c;
    start();
    // Ten losses empty the credit; the refill, a win, three more losses.
    for (int i = 0; i < 10; ++i)
        pullAndDraw(c, loss);
    pullAndDraw(c, fifteen);
    for (int i = 0; i < 3; ++i)
        pullAndDraw(c, loss);
    const Statistics::Tally& t = form->Stats().game();
    EXPECT_EQ(t.pulls, 14);
    EXPECT_EQ(t.refills, 1);
    EXPECT_EQ(t.longestDry, 10);
    EXPECT_EQ(t.dry, 3);
    EXPECT_EQ(t.won, 15);
    EXPECT_EQ(t.biggest, 15);
    c.expectEqual(t);
}

TEST_F(Stats, ResetClearsThisGameAndAllGamesForGood)
{
    playScriptedGame(seedFromEnvironment(), 20);
    StatisticsWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->figure("all.pulls")->text(), "0");
    window->findChild<QPushButton*>(QStringLiteral("BtnRemettreAZero"))->click();
    EXPECT_EQ(form->Stats().game(), Statistics::Tally {});
    EXPECT_EQ(form->Stats().all(), Statistics::Tally {});
    EXPECT_EQ(window->figure("all.pulls")->text(), "0");
    EXPECT_EQ(window->figure("game.return")->text(), "—");
    restart();
    EXPECT_EQ(form->Stats().all(), Statistics::Tally {});
}

TEST_F(Stats, TheWindowReadsTheFiguresAsTextBesideTheParSheet)
{
    const quint32 loss = seedPaying(QString());
    const quint32 fifty = seedPaying(QStringLiteral("50"));
    const quint32 ten = seedPaying(QStringLiteral("10"));
    Count c;
    start();
    StatisticsWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->figure("game.pulls")->text(), "0");
    EXPECT_EQ(window->figure("game.return")->text(), "—");
    // The window follows the game while it is open.
    for (quint32 seed : {loss, fifty, loss, loss, ten, loss, loss, loss})
        pullAndDraw(c, seed);

    struct Row {
        const char* figure;
        QString text;
    };
    const QString nbsp = QStringLiteral("\u00a0");
    const Row rows[] = {
        {"game.pulls", "8"},
        {"all.pulls", "8"},
        {"game.wins", "2"},
        {"game.spent", "8"},
        {"game.won", "60"},
        {"game.biggest", "50"},
        {"game.longestDry", "3"},
        {"game.refills", "0"},
        // 60 credits won for 8 played; a win every 4 draws.
        {"game.return", "750,00" + nbsp + "%"},
        {"game.hits", "1 sur 4,00"},
        {"odds.return", "59,52" + nbsp + "%"},
        {"odds.hits", "1 sur 17,07"},
        {"game.line1", "1"},
        {"game.line2", "0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(window->figure(QLatin1String(r.figure))->text(), r.text) << r.figure;
    const int tenLine = oracle::lineOf(payout::drawRanks(ten));
    EXPECT_EQ(window->figure(QStringLiteral("game.line%1").arg(tenLine + 1))->text(), "1");

    // What the par sheet expects of each line after 8 draws.
    const parsheet::Sheet sheet = parsheet::compute();
    ASSERT_EQ(sheet.rows.size(), std::size(payout::kPaytable));
    for (int i = 0; i < int(sheet.rows.size()); ++i) {
        ASSERT_EQ(sheet.rows[i].gain, payout::kPaytable[i].gain);
        const double p = parsheet::Fixed::ofCount(sheet.rows[i].count).toDouble();
        EXPECT_EQ(window->figure(QStringLiteral("all.line%1.expected").arg(i + 1))->text(),
                  QLocale(QLocale::French).toString(8 * p, 'f', 2))
            << "line " << i;
    }
    EXPECT_EQ(window->figure("game.credit")->text(),
              QStringLiteral("Crédit : 10 au départ, %1 au plus haut, %2 au plus bas, %3 maintenant.")
                  .arg(*std::max_element(c.credits.begin(), c.credits.end()))
                  .arg(*std::min_element(c.credits.begin(), c.credits.end()))
                  .arg(credit()));
    // Screen readers get each figure with what it counts.
    EXPECT_EQ(window->figure("all.wins")->accessibleDescription(),
              "Tirages gagnants, toutes les parties");
}

// The chart draws this game's credit, and nothing before the first pull.
TEST_F(Stats, TheChartDrawsTheCreditOfThisGame)
{
    start();
    StatisticsWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    auto* chart = window->findChild<QWidget*>(QStringLiteral("CreditChart"));
    ASSERT_NE(chart, nullptr);
    const auto inked = [chart] {
        const QImage shot = chart->grab().toImage();
        int n = 0;
        for (int y = 3; y < shot.height() - 3; ++y)
            for (int x = 3; x < shot.width() - 3; ++x)
                n += QColor(shot.pixel(x, y)) != QColor(Qt::white);
        return n;
    };
    EXPECT_EQ(inked(), 0);
    Count c;
    for (quint32 seed : {seedPaying(QString()), seedPaying(QStringLiteral("15")),
                         seedPaying(QString(), 1000), seedPaying(QStringLiteral("5"))})
        pullAndDraw(c, seed);
    EXPECT_GT(inked(), 100);
    // The picture for the README, when asked for: an evening's play.
    if (const char* path = std::getenv("KOLBRIX_STATISTICS_PNG")) {
        std::mt19937 random(2026);
        for (int i = 0; i < 150; ++i)
            pullAndDraw(c, quint32(random()));
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(path)));
    }
}

} // namespace
