// The statistics: counted from a scripted game and checked against the
// test's own count, kept in the settings as the game goes (a killed game
// keeps them), added to by games open side by side, read back with damage
// set aside, cleared by « Remettre à zéro » once asked, and shown as text
// beside the par sheet's exact odds.
#include "windowfixture.h"
#include "ownsettings.h"

#include "main/linenames.h"
#include "main/paytable.h"
#include "main/ruleswindow.h"
#include "main/settings.h"
#include "main/statisticswindow.h"
#include "payoutoracle.h"
#include "tools/parsheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using Tally = Statistics::Tally;

unsigned seedFromEnvironment()
{
    if (const char* s = std::getenv("KOLBRIX_SEED"))
        return unsigned(std::strtoul(s, nullptr, 10));
    return std::random_device()();
}

// All games' figures as the settings file holds them, read here with the
// keys written out as the file has them.
Tally stored()
{
    QSettings s = gameSettingsFile();
    const auto n = [&s](const char* key) { return s.value(QLatin1String(key)).toLongLong(); };
    Tally t;
    t.pulls = n("stats/pulls");
    t.draws = n("stats/draws");
    t.wins = n("stats/wins");
    t.won = n("stats/won");
    t.biggest = n("stats/biggest");
    t.longestDry = n("stats/longestDry");
    t.dry = n("stats/dry");
    t.refills = n("stats/refills");
    for (int i = 0; i < 12; ++i)
        t.lineWins[i] = s.value(QStringLiteral("stats/line%1").arg(i + 1)).toLongLong();
    return t;
}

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

    void restart()
    {
        form.reset();
        form = std::make_unique<TFormAppli>(platform);
    }

    StatisticsWindow* openWindow()
    {
        form->showStatistics();
        return form->findChild<StatisticsWindow*>();
    }
    // The window's word on the file, if it has one.
    QString notice()
    {
        StatisticsWindow* window = openWindow();
        form->stats().flush();
        QLabel* l = window->figure(QStringLiteral("AvisStatistiques"));
        return l && l->isVisibleTo(window) ? l->text() : QString();
    }
};

TEST_F(Stats, AScriptedGameCountsWhatTheTestCounts)
{
    const Count c = playScriptedGame(seedFromEnvironment(), 80);
    SCOPED_TRACE("this game");
    c.expectEqual(form->stats().game());
    SCOPED_TRACE("all games");
    c.expectEqual(form->stats().all());
    EXPECT_EQ(form->stats().creditHistory(), c.credits);
}

TEST_F(Stats, AllGamesAddUpAcrossRunsAndThisGameStartsAfresh)
{
    Count all;
    const Count first = playScriptedGame(seedFromEnvironment(), 30, &all);
    // Written as the game goes, by the writer of its own accord, not only
    // as the game closes.
    EXPECT_TRUE(QTest::qWaitFor([] { return stored().pulls == 30; }, 10000));
    {
        SCOPED_TRACE("the file while the game is open");
        first.expectEqual(stored());
    }
    restart();
    EXPECT_EQ(form->stats().game(), Statistics::Tally {});
    EXPECT_TRUE(form->stats().creditHistory().isEmpty());
    first.expectEqual(form->stats().all());

    const Count second = playScriptedGame(seedFromEnvironment(), 30, &all);
    second.expectEqual(form->stats().game());
    // A run without a win goes on from one game into the next.
    all.expectEqual(form->stats().all());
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
    const Statistics::Tally& t = form->stats().game();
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
    // It asks first, in French; « Oui » erases.
    auto* question = window->findChild<QMessageBox*>(QStringLiteral("QuestionRemettreAZero"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->defaultButton()->text(), "Non");
    EXPECT_NE(form->stats().game().pulls, 0) << "erased before the answer";
    question->findChild<QPushButton*>(QStringLiteral("BtnOui"))->click();
    EXPECT_EQ(form->stats().game(), Statistics::Tally {});
    EXPECT_EQ(form->stats().all(), Statistics::Tally {});
    EXPECT_EQ(window->figure("all.pulls")->text(), "0");
    EXPECT_EQ(window->figure("game.return")->text(), "—");
    form->stats().flush();
    EXPECT_EQ(stored(), Tally {});
    restart();
    EXPECT_EQ(form->stats().all(), Statistics::Tally {});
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

// ---------------------------------------------------------------------------
// The figures of all games as the writer adds them.

// One event of a game: a pull, a refill, a draw that lost (-1) or paid a
// line (0..11).
constexpr int kPull = -2, kRefill = -3, kLoss = -1;

// The test's own count of one event, as a player would count it.
void countInto(Tally& t, int event)
{
    if (event == kPull) {
        ++t.pulls;
    } else if (event == kRefill) {
        ++t.refills;
    } else {
        ++t.draws;
        if (event == kLoss) {
            t.longestDry = std::max(t.longestDry, ++t.dry);
        } else {
            const int gain = oracle::kGainOfLine[event];
            ++t.wins;
            t.won += gain;
            t.biggest = std::max<qint64>(t.biggest, gain);
            t.dry = 0;
            ++t.lineWins[event];
        }
    }
}

Statistics::Delta deltaOf(int event)
{
    return event == kPull     ? Statistics::pull()
           : event == kRefill ? Statistics::refill()
                              : Statistics::draw(event);
}

void send(Statistics& s, int event)
{
    if (event == kPull)
        s.pulled(5);
    else if (event == kRefill)
        s.refilled(10);
    else
        s.drawn(event, 5);
}

// Mostly losses, runs of them, and now and then a win of any line.
int randomEvent(std::mt19937& random)
{
    const unsigned r = random() % 20;
    return r < 6 ? kPull : r < 7 ? kRefill : r < 17 ? kLoss : int(random() % 12);
}

// The writer adds runs of events at once, cut wherever the events came
// faster than it wrote: whatever the cuts, the sums are those of the events
// counted one by one, runs without a win across the cuts included.
TEST(StatisticsDelta, RunsOfEventsAddUpAsTheEventsOneByOne)
{
    const unsigned seed = seedFromEnvironment();
    std::printf("  seed %u (KOLBRIX_SEED=%u replays it)\n", seed, seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 500; ++round) {
        // A file that already holds some play, a run without a win going on.
        Tally start;
        for (int i = int(random() % 40); i > 0; --i)
            countInto(start, randomEvent(random));
        Tally expected = start, added = start;
        Statistics::Delta batch;
        std::string events;
        for (int i = int(random() % 60); i > 0; --i) {
            const int e = randomEvent(random);
            events += std::to_string(e) + " ";
            countInto(expected, e);
            Statistics::append(batch, deltaOf(e));
            if (random() % 5 == 0) {
                Statistics::apply(added, batch);
                batch = {};
            }
        }
        Statistics::apply(added, batch);
        ASSERT_EQ(added, expected) << "round " << round << ", events " << events;
    }
}

struct StoredStats : OwnSettings, ::testing::Test {};

// Two games open at once on one home: each adds its own events to what the
// file holds, and neither writes its totals over the other's.
TEST_F(StoredStats, TwoGamesOpenAtOnceBothAddToTheFile)
{
    {
        Statistics first(nullptr), second(nullptr);
        // 3 pulls in one, 5 in the other, in turns.
        for (Statistics* s : {&first, &second, &first, &second, &first, &second, &second, &second}) {
            s->pulled(9);
            s->drawn(-1, 9);
            s->flush();
        }
        EXPECT_EQ(first.game().pulls, 3);
        EXPECT_EQ(second.game().pulls, 5);
        // Each window shows what the file held at its last write.
        EXPECT_EQ(second.all().pulls, 8);
        EXPECT_EQ(second.all().longestDry, 8);
    }
    EXPECT_EQ(stored().pulls, 8);
    EXPECT_EQ(stored().dry, 8);
    EXPECT_EQ(Statistics(nullptr).all().pulls, 8);
}

// Any play, in any turns, and as many writes as the writers make: the file
// holds the events of both games in the order they were written.
TEST_F(StoredStats, TwoGamesInAnyTurnsAddUpExactly)
{
    const unsigned seed = seedFromEnvironment();
    std::printf("  seed %u (KOLBRIX_SEED=%u replays it)\n", seed, seed);
    std::mt19937 random(seed);
    Tally expected, additive;
    {
        Statistics games[2] = {Statistics(nullptr), Statistics(nullptr)};
        for (int i = 0; i < 300; ++i) {
            const int e = randomEvent(random);
            Statistics& game = games[random() % 2];
            send(game, e);
            // Written at once: the file's order is this order.
            game.flush();
            countInto(expected, e);
        }
        // Left to the writers, however they batch: the sums still add up.
        for (int i = 0; i < 300; ++i) {
            const int e = randomEvent(random);
            send(games[random() % 2], e);
            countInto(additive, e);
        }
    }
    EXPECT_EQ(stored().draws, expected.draws + additive.draws) << "seed " << seed;
    for (qint64 Tally::*f : {&Tally::pulls, &Tally::wins, &Tally::won, &Tally::refills})
        EXPECT_EQ(stored().*f, expected.*f + additive.*f) << "seed " << seed;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(stored().lineWins[i], expected.lineWins[i] + additive.lineWins[i]) << "line " << i;
}

// The game plays on while the file is held by another game: what is
// counted waits for the writer, on its own thread, and the game never waits
// for the file (a write on the game's own thread would hang it here).
TEST_F(StoredStats, TheGameNeverWaitsForTheFile)
{
    Statistics game(nullptr);
    QLockFile another(QFileInfo(game.fileName()).absolutePath() + QStringLiteral("/kolbrix-stats.lock"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(game.fileName()).absolutePath()));
    ASSERT_TRUE(another.tryLock(0));
    for (int i = 0; i < 50; ++i) {
        game.pulled(9);
        game.drawn(i % 5 ? -1 : 0, 9);
    }
    EXPECT_EQ(game.game().pulls, 50);
    EXPECT_EQ(game.all().pulls, 50);
    EXPECT_EQ(game.all().won, 500);
    EXPECT_TRUE(game.kept());
    EXPECT_EQ(stored().pulls, 0) << "written past the other game's lock";
    another.unlock();
    game.flush();
    EXPECT_EQ(stored().pulls, 50);
    EXPECT_EQ(stored().won, 500);
    EXPECT_TRUE(game.kept());
}

// A game in a process of its own, for the tests that start one: it counts
// pulls and draws (one in four paying line 12) into the settings folder it
// is given, then closes as a game does, or waits to be killed.
// KOLBRIX_STATS_CHILD="folder|pulls|close, each (written one by one) or kill".
TEST(StatisticsInAnotherProcess, PlaysAsItIsTold)
{
    const QStringList order = qEnvironmentVariable("KOLBRIX_STATS_CHILD").split(u'|');
    if (order.size() != 3)
        GTEST_SKIP() << "played by the tests that start a second game";
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, order[0]);
    Statistics game(nullptr);
    for (int i = 0; i < order[1].toInt(); ++i) {
        game.pulled(9);
        game.drawn(i % 4 ? -1 : 11, 9);
        if (order[2] == QLatin1String("each"))
            game.flush();
    }
    if (order[2] == QLatin1String("kill")) {
        std::puts("KOLBRIX-PLAYED");
        std::fflush(stdout);
        // Till the kill: a closed input would end it.
        std::getchar();
    }
}

struct TwoProcesses : OwnSettings, ::testing::Test {
    std::unique_ptr<QProcess> startGame(int pulls, const char* how)
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({QStringLiteral("--gtest_filter=StatisticsInAnotherProcess.*")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOLBRIX_STATS_CHILD"),
                   QStringLiteral("%1|%2|%3").arg(dir.path()).arg(pulls).arg(QLatin1String(how)));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start();
        EXPECT_TRUE(p->waitForStarted(30000));
        return p;
    }
};

// A game ended by SIGKILL, a crash or a power cut keeps what it counted up
// to the draw under way: nothing waits for the game to close.
TEST_F(TwoProcesses, AKilledGameKeepsWhatItCounted)
{
    std::unique_ptr<QProcess> game = startGame(12, "kill");
    QByteArray said;
    while (!said.contains("KOLBRIX-PLAYED")) {
        ASSERT_TRUE(game->waitForReadyRead(30000)) << "the game said: " << said.toStdString();
        said += game->readAllStandardOutput();
    }
    // Its writer gets there by itself, while the game stays open.
    EXPECT_TRUE(QTest::qWaitFor([] { return stored().draws == 12; }, 10000));
    game->kill();
    ASSERT_TRUE(game->waitForFinished(30000));
    EXPECT_EQ(game->exitStatus(), QProcess::CrashExit);
    const Tally t = stored();
    EXPECT_EQ(t.pulls, 12);
    EXPECT_EQ(t.draws, 12);
    EXPECT_EQ(t.wins, 3);
    EXPECT_EQ(t.lineWins[11], 3);
    EXPECT_EQ(t.won, 15);
}

// Two games at once, each writing at every event: both games' events are
// in the file, none written over.
TEST_F(TwoProcesses, TwoGamesAtOnceAddUp)
{
    std::unique_ptr<QProcess> games[] = {startGame(25, "each"), startGame(25, "each")};
    for (auto& g : games) {
        ASSERT_TRUE(g->waitForFinished(120000));
        EXPECT_EQ(g->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(g->exitCode(), 0);
    }
    const Tally t = stored();
    EXPECT_EQ(t.pulls, 50);
    EXPECT_EQ(t.draws, 50);
    EXPECT_EQ(t.wins, 14);
    EXPECT_EQ(t.won, 70);
    EXPECT_EQ(t.lineWins[11], 14);
}

// ---------------------------------------------------------------------------
// What the file holds, trusted only where it is a count.

// A file holding some play.
Tally writeSoundFile()
{
    QSettings s = gameSettingsFile();
    Tally t;
    t.pulls = t.draws = 40;
    t.wins = t.lineWins[6] = 4;
    t.won = 60;
    t.biggest = 15;
    t.longestDry = 12;
    t.dry = 3;
    t.refills = 2;
    const std::pair<const char*, qint64> values[] = {
        {"stats/pulls", t.pulls},   {"stats/draws", t.draws},           {"stats/wins", t.wins},
        {"stats/won", t.won},       {"stats/biggest", t.biggest},       {"stats/longestDry", t.longestDry},
        {"stats/dry", t.dry},       {"stats/refills", t.refills},       {"stats/line7", t.lineWins[6]},
    };
    for (const auto& [key, n] : values)
        s.setValue(QLatin1String(key), n);
    return t;
}

TEST_F(Stats, AValueThatIsNoCountStartsAfreshAndTheWindowSaysSo)
{
    struct Row {
        const char* key;
        QVariant bad;
        qint64 Tally::*field; // null for line 7
        const char* named;    // in the window's sentence
    };
    const Row rows[] = {
        {"stats/pulls", "-5", &Tally::pulls, "tirages"},
        {"stats/won", "9223372036854775807", &Tally::won, "crédits gagnés"},
        // 50 credits a draw for more draws than can be played.
        {"stats/won", "100000000001", &Tally::won, "crédits gagnés"},
        {"stats/wins", "beaucoup", &Tally::wins, "tirages gagnants"},
        {"stats/draws", "12.5", &Tally::draws, "tirages décidés"},
        {"stats/draws", "", &Tally::draws, "tirages décidés"},
        {"stats/refills", "2000000001", &Tally::refills, "recharges"},
        {"stats/longestDry", QStringList {"1", "2"}, &Tally::longestDry, "plus longue série sans gain"},
        // No line pays more than 50.
        {"stats/biggest", "51", &Tally::biggest, "plus gros gain"},
        {"stats/line7", "-1", nullptr, "gains « Paire rouge : As »"},
    };
    const quint32 fifteen = seedPaying(QStringLiteral("15"));
    const int fifteenLine = oracle::lineOf(payout::drawRanks(fifteen));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " = " + r.bad.toString().toStdString());
        form.reset();
        QFile::remove(settings::open().fileName());
        Tally expected = writeSoundFile();
        gameSettingsFile().setValue(QLatin1String(r.key), r.bad);
        restart();
        // That figure from nothing, the others as they were.
        (r.field ? expected.*r.field : expected.lineWins[6]) = 0;
        // The run going on is a run without a win too.
        expected.longestDry = std::max(expected.longestDry, expected.dry);
        EXPECT_EQ(form->stats().all(), expected);
        const QString said = notice();
        EXPECT_TRUE(said.contains(QString::fromUtf8(r.named))) << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("abîmées")), 1) << said.toStdString();
        // The game plays on, and the file is whole again.
        start();
        seedDraws(fifteen);
        pull();
        platform.clock.advance(kSpin);
        EXPECT_EQ(credit(), "24");
        form->stats().flush();
        countInto(expected, kPull);
        countInto(expected, fifteenLine);
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(openWindow()->figure("all.return")->text(),
                  QLocale(QLocale::French).toString(100.0 * expected.won / expected.pulls, 'f', 2)
                      + QStringLiteral("\u00a0%"));
        EXPECT_EQ(notice().count(QStringLiteral("abîmées")), 1) << "said once, and kept in the window";
        // A file read whole again says nothing.
        restart();
        EXPECT_EQ(notice(), QString());
    }
}

TEST_F(Stats, TheLargestHonestCountsAreKept)
{
    QSettings s = gameSettingsFile();
    s.setValue(QStringLiteral("stats/pulls"), QStringLiteral("2000000000"));
    s.setValue(QStringLiteral("stats/won"), QStringLiteral("100000000000"));
    s.setValue(QStringLiteral("stats/biggest"), QStringLiteral("50"));
    s.setValue(QStringLiteral("stats/line1"), QStringLiteral("0"));
    s.sync();
    restart();
    EXPECT_EQ(form->stats().all().pulls, 2'000'000'000);
    EXPECT_EQ(form->stats().all().won, 100'000'000'000);
    EXPECT_EQ(form->stats().all().biggest, 50);
    EXPECT_EQ(notice(), QString());
}

// Where the home's settings cannot be written, the window says the figures
// will not be kept; the game plays on. (The tests run as root, whom no mode
// bits stop: what stands in the way here is a file or a folder.)
TEST_F(Stats, AHomeThatCannotBeWrittenIsToldInTheWindow)
{
    const QString file = settings::open().fileName();
    const QString folder = QFileInfo(file).absolutePath();
    struct Row {
        const char* what;
        QString blocked; // made a file, the other a folder
        QString made;
    };
    const Row rows[] = {
        {"a file where the settings' folder should be", folder, {}},
        {"a folder where the settings file should be", {}, file},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        form.reset();
        QDir(folder).removeRecursively();
        if (!r.blocked.isEmpty()) {
            QFile blocker(r.blocked);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        if (!r.made.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(r.made));
        }
        restart();
        // Said as soon as the window opens, before any pull.
        EXPECT_TRUE(notice().contains(QStringLiteral("ne peuvent pas être enregistrées")))
            << notice().toStdString();
        start();
        seedDraws(seedPaying(QString()));
        pull();
        platform.clock.advance(kSpin);
        form->stats().flush();
        EXPECT_FALSE(form->stats().kept());
        EXPECT_EQ(form->stats().game().pulls, 1);
        EXPECT_EQ(form->stats().all().pulls, 1);
        EXPECT_EQ(form->stats().all().draws, 1);
        EXPECT_TRUE(notice().contains(file)) << notice().toStdString();
        EXPECT_EQ(credit(), "9");
        // Once the way is clear, the pull that waited and the next one are
        // written, each once.
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        seedDraws(seedPaying(QString()));
        pull();
        platform.clock.advance(kSpin);
        form->stats().flush();
        EXPECT_TRUE(form->stats().kept());
        EXPECT_EQ(stored().pulls, 2);
        EXPECT_EQ(stored().draws, 2);
        form.reset();
        QDir(folder).removeRecursively();
        QFile::remove(folder);
    }
}

// ---------------------------------------------------------------------------
// The pay table's lines by their French names, wherever they are shown.

TEST_F(Stats, EachLineOfThePayTableHasItsFrenchName)
{
    const char* names[] = {
        "Carré : As",
        "Carré : Roi",
        "Carré : Dame",
        "Carré : Valet",
        "Carré : Dix",
        "Carré : Deux à Neuf",
        "Paire rouge : As",
        "Paire rouge : Valet, Dame ou Roi",
        "Paire rouge : Dix",
        "Paire noire : As",
        "Paire noire : Valet, Dame ou Roi",
        "Paire noire : Dix",
    };
    ASSERT_EQ(std::size(names), std::size(payout::kPaytable));
    StatisticsWindow* stats = openWindow();
    form->showRules();
    auto* rules = form->findChild<QWidget*>(QStringLiteral("FenetreRegles"));
    ASSERT_NE(rules, nullptr);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(lineName(i), QString::fromUtf8(names[i]));
        // The statistics name the line beside its figures, the rules beside its gain.
        EXPECT_EQ(stats->figure(QStringLiteral("all.line%1").arg(i + 1))->accessibleDescription(),
                  QString::fromUtf8(names[i]) + ", gains, toutes les parties");
        EXPECT_EQ(rules->findChild<QLabel*>(QStringLiteral("gain%1").arg(i + 1))->accessibleDescription(),
                  QString::fromUtf8(names[i]));
        int shown = 0;
        for (QWidget* w : {static_cast<QWidget*>(stats), rules})
            for (QLabel* l : w->findChildren<QLabel*>())
                shown += l->text() == QString::fromUtf8(names[i]);
        EXPECT_EQ(shown, 2) << "once in each window";
    }
}

} // namespace
