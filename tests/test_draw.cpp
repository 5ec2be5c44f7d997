// The draw at the end of a spin, through the window, with fixed seeds.
#include "windowfixture.h"

#include "main/statistics.h"
#include "platform/messagebox.h"
#include "platform/surface.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

using Draw = WindowTest;

constexpr qint64 kSpin = 1800;

TEST_F(Draw, EachGainIsPaidShownAndCredited)
{
    for (const char* gain : {"50", "45", "40", "35", "30", "25", "15", "10", "5"}) {
        SCOPED_TRACE(gain);
        form = std::make_unique<TFormAppli>(platform);
        platform.events.clear();
        start();
        const quint32 seed = seedPaying(QString::fromLatin1(gain));
        seedDraws(seed);
        // The credit as the player reads it while the message is open, and
        // once it is closed, in the log with what was heard and shown.
        platform.whileMessageOpen = [&](const QString&) { platform.note("credit " + credit()); };
        pull();
        platform.clock.advance(kSpin);
        platform.note("credit " + credit());
        // The win sound plays as the message opens, and the gain goes on
        // once it is closed.
        const QStringList heardAndSeen = {
            FakePlatform::soundEvent(sounds::kSpin),
            FakePlatform::soundEvent(sounds::kWin),
            FakePlatform::messageEvent(payout::winMessage(gain)),
            "credit 9",
            "credit " + QString::number(9 + QString::fromLatin1(gain).toInt()),
        };
        EXPECT_EQ(platform.events, heardAndSeen);
        EXPECT_EQ(form->Gain, "");
        EXPECT_FALSE(form->Tempo12->enabled());

        // The result cards, left to right, are the drawn ranks.
        const payout::Ranks r = payout::drawRanks(seed);
        using card::Card, card::Suit;
        const std::vector<int> expected = {
            Card {r[0], Suit::Clubs}.code(), Card {r[1], Suit::Diamonds}.code(),
            Card {r[2], Suit::Hearts}.code(), Card {r[3], Suit::Spades}.code()};
        std::vector<int> painted = cardsPaintedAt(platform.clock.now());
        ASSERT_EQ(painted.size(), 8u) << "frame 12, then the result";
        EXPECT_EQ(std::vector<int>(painted.begin() + 4, painted.end()), expected);
    }
}

// The player sees the cards that won before hearing or reading of it: as
// the win sound starts and as its message opens, the result is on screen
// and the window system has it.
TEST_F(Draw, AWinsCardsAreShownBeforeItsSoundAndMessage)
{
    start();
    seedDraws(seedPaying("15"));
    QStringList seen;
    const auto look = [&](const QString& what) {
        seen << what + (form->canvas().allShown() ? " after the cards" : " before the cards");
    };
    platform.onSound = [&](const QString& name) {
        if (name == QLatin1String(sounds::kWin))
            look("sound");
    };
    platform.whileMessageOpen = [&](const QString&) { look("message"); };
    pull();
    platform.clock.advance(kSpin);
    EXPECT_EQ(seen, (QStringList {"sound after the cards", "message after the cards"}));
}

TEST_F(Draw, ALosingDrawChangesNothing)
{
    start();
    seedDraws(seedPaying(""));
    pull();
    platform.clock.advance(kSpin);
    EXPECT_EQ(platform.events, QStringList {FakePlatform::soundEvent(sounds::kSpin)});
    EXPECT_EQ(credit(), "9");
    EXPECT_FALSE(form->BtnRejouer->isVisibleTo(form.get()));
}

TEST_F(Draw, FieldsHoldTheKeysOfTheLastDraw)
{
    // Four Twos: their four-rank text equals the pair key of two Queens.
    const quint32 seed = seedDrawing([](const payout::Ranks& r) {
        using enum card::Rank;
        return r == payout::Ranks {Two, Two, Two, Two};
    }, 0, "four Twos");
    start();
    seedDraws(seed);
    pull();
    platform.clock.advance(kSpin);
    EXPECT_EQ((std::array {form->Tirage1, form->Tirage2, form->Tirage3, form->Tirage4}),
              (std::array {1, 1, 1, 1}));
    EXPECT_EQ(form->Rang1, "1");
    EXPECT_EQ(form->Paire1, "11");
    EXPECT_EQ(form->Paire2, "11");
    EXPECT_EQ(form->Cle, "1111");
    EXPECT_EQ(form->Carre, "1111");
    EXPECT_EQ(platform.messages(), QStringList {payout::winMessage("25")});
    EXPECT_EQ(credit(), "34");
}

TEST_F(Draw, TheLastCreditWinsOrLoses)
{
    struct Row {
        const char* gain;
        const char* credit;
        bool rejouer;
    };
    for (const Row& r : {Row {"15", "15", false}, Row {"", "0", true}}) {
        SCOPED_TRACE(r.gain);
        form = std::make_unique<TFormAppli>(platform);
        start();
        setCredit("1");
        seedDraws(seedPaying(QString::fromLatin1(r.gain)));
        QString duringMessage;
        platform.whileMessageOpen = [&](const QString&) { duringMessage = credit(); };
        pull();
        EXPECT_TRUE(form->BtnRejouer->isVisibleTo(form.get()));
        platform.clock.advance(kSpin);
        EXPECT_EQ(credit(), r.credit);
        EXPECT_EQ(form->BtnRejouer->isVisibleTo(form.get()), r.rejouer);
        if (*r.gain) {
            EXPECT_EQ(duringMessage, "0");
        }
    }
}

TEST_F(Draw, AWinAfterARefillKeepsTheRefill)
{
    start();
    setCredit("1");
    seedDraws(seedPaying("10"));
    pull();
    platform.clock.advance(500);
    form->BtnRejouer->click();
    EXPECT_EQ(credit(), "10");
    platform.clock.advance(kSpin - 500);
    EXPECT_EQ(credit(), "20");
}

TEST_F(Draw, TwoOverlappingWinsKeepBothGains)
{
    start();
    const quint32 first = seedPaying("15");
    const quint32 second = seedPaying("10");
    int draws = 0;
    platform.tick = [&] { return draws++ == 0 ? first : second; };
    pull();
    platform.clock.advance(700);
    pull();
    platform.clock.advance(kSpin - 700);
    EXPECT_EQ(credit(), "23");
    platform.clock.advance(700);
    EXPECT_EQ(credit(), "33") << "10 - 2 pulls + 15 + 10";
    EXPECT_EQ(platform.messages(), (QStringList {payout::winMessage("15"), payout::winMessage("10")}));
}

TEST_F(Draw, ADrawDueWhileAMessageIsOpenWaitsForIt)
{
    start();
    const quint32 first = seedPaying("15");
    const quint32 second = seedPaying("5");
    std::vector<qint64> drawnAt;
    platform.tick = [&] {
        drawnAt.push_back(platform.clock.now());
        return drawnAt.size() == 1 ? first : second;
    };
    int opened = 0;
    platform.whileMessageOpen = [&](const QString&) {
        platform.note("credit " + credit());
        if (++opened == 1) {
            // The player reads the first message for a second; the second
            // spin's last step comes due meanwhile.
            const size_t paintsBefore = platform.cardLib.paints.size();
            platform.clock.advance(1000);
            // Only animation frames were painted while the message was open.
            EXPECT_EQ(platform.cardLib.paints.size() - paintsBefore, 4u * 5);
            platform.note("first message closed, credit " + credit());
        }
    };
    pull();
    platform.clock.advance(700);
    pull();
    platform.clock.advance(kSpin - 700);
    platform.note("credit " + credit());
    // The second draw, with its sound and message, waits for the first
    // message to close and for its gain to be credited.
    const QString spin = FakePlatform::soundEvent(sounds::kSpin);
    const QString win = FakePlatform::soundEvent(sounds::kWin);
    const QStringList heardAndSeen = {
        spin,
        spin,
        win,
        FakePlatform::messageEvent(payout::winMessage("15")),
        "credit 8",
        "first message closed, credit 8",
        win,
        FakePlatform::messageEvent(payout::winMessage("5")),
        "credit 23",
        "credit 28",
    };
    EXPECT_EQ(platform.events, heardAndSeen);
    EXPECT_EQ(drawnAt, (std::vector<qint64> {1800, 2500})) << "each seeded when it came due";
    EXPECT_FALSE(form->drawing());
    // Nothing more happens afterwards.
    const size_t paints = platform.cardLib.paints.size();
    platform.clock.advance(5000);
    EXPECT_EQ(platform.cardLib.paints.size(), paints);
}

// The window closes while a win message is open and another spin's draw
// waits under it: the game is ending, and that draw runs no more (no win
// sound, no second message, nothing counted).
TEST_F(Draw, ADrawWaitingUnderAMessageDoesNotRunOnceTheWindowCloses)
{
    start();
    seedDraws(seedPaying("25"));
    int opened = 0;
    platform.whileMessageOpen = [&](const QString&) {
        if (++opened > 1)
            return;
        platform.clock.advance(1000); // the second spin's draw comes due
        form->close();
    };
    pull();
    platform.clock.advance(700);
    pull();
    platform.clock.advance(kSpin - 700);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(platform.sounds().count(sounds::kWin), 1);
    EXPECT_EQ(form->stats().game().draws, 1);
    EXPECT_FALSE(form->drawing());
}

// A win message opens clear of the cards that won and of the credit their
// gain goes onto, wherever the window lies on the screen: below the cards
// where there is room, above them where there is not.
TEST_F(Draw, AWinMessageLeavesTheCardsAndTheCreditInView)
{
    QScreen* screen = nullptr; // the large test screen (tests/support/screens.json)
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String("large"))
            screen = s;
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct Row {
        const char* where;
        QPoint at; // the window's client area
        bool below;
    };
    const Row rows[] = {
        {"in the middle of the screen", area.center() - QPoint(405, 256), true},
        {"at the top left", area.topLeft() + QPoint(8, 40), true},
        {"dragged low, partly off the screen", QPoint(area.left() + 40, area.bottom() - 360),
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.where);
        form = std::make_unique<TFormAppli>(platform);
        form->setScreen(screen);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->move(r.at); // where the player dragged it
        ASSERT_EQ(form->sizeScale(), 1.0);
        const QRect keep = QRect(85, 175, 550, 150) | form->LblCred->geometry();
        start();
        seedDraws(seedPaying("10"));
        QRect box;
        platform.whileMessageOpen = [&](const QString& text) {
            EXPECT_EQ(platform.messageKeepsInView, keep);
            QTimer::singleShot(0, [&] {
                if (QWidget* shown = QApplication::activeModalWidget()) {
                    box = shown->frameGeometry();
                    shown->close();
                }
            });
            ShowMessage(form.get(), text, platform.messageKeepsInView);
        };
        pull();
        platform.clock.advance(kSpin);
        const QRect kept(form->mapToGlobal(keep.topLeft()), keep.size());
        ASSERT_FALSE(box.isEmpty());
        EXPECT_FALSE(box.intersects(kept));
        EXPECT_EQ(box.top() > kept.bottom(), r.below);
        EXPECT_TRUE(area.contains(box));
    }
}

} // namespace
