// The idle display and the twelve frames of a spin, on the manual clock.
#include "windowfixture.h"

#include <QTest>

#include "platform/surface.h"

namespace {

using Reels = WindowTest;

// Card codes of reels 1..4 for frames 0 to 12, as the reels must show them.
constexpr int kFrames[13][4] = {
    {0, 5, 10, 15},  {4, 9, 14, 19},  {8, 13, 18, 23}, {12, 17, 22, 27}, {16, 21, 26, 31},
    {20, 25, 30, 35}, {24, 29, 34, 39}, {28, 33, 38, 43}, {32, 37, 42, 47}, {36, 41, 46, 51},
    {40, 45, 50, 3},  {44, 49, 2, 7},   {48, 1, 6, 11},
};

std::vector<int> frame(int f)
{
    return {std::begin(kFrames[f]), std::end(kFrames[f])};
}

TEST_F(Reels, FrameTable)
{
    for (int f = 0; f <= 12; ++f)
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(machine::frameCard(f, k).code(), kFrames[f][k - 1]) << f << "," << k;
}

TEST_F(Reels, IdleFrameEverySecondUntilTheFirstPull)
{
    platform.clock.advance(3000);
    for (qint64 t : {1000, 2000, 3000})
        EXPECT_EQ(cardsPaintedAt(t), frame(0)) << t;
    ASSERT_EQ(platform.cardLib.paints.size(), 12u);
    for (const Paint& p : platform.cardLib.paints) {
        EXPECT_EQ(p.y, 175);
        EXPECT_EQ(p.dx, 100);
        EXPECT_EQ(p.dy, 150);
        EXPECT_EQ(p.mode, 0);
        EXPECT_EQ(p.background, 0xFFFFFFu);
    }
    EXPECT_EQ(platform.cardLib.paints[1].x, 235);

    start();
    seedDraws(seedPaying(""));
    platform.clock.advance(500);
    pull();
    platform.clock.advance(10000);
    // After the pull only the spin and its draw paint: 12 frames and 4 cards.
    int after = 0;
    for (const Paint& p : platform.cardLib.paints) {
        if (p.at > 3500) {
            ++after;
            EXPECT_EQ((p.at - 3500) % 150, 0) << "paint at " << p.at;
        }
    }
    EXPECT_EQ(after, 13 * 4);
}

TEST_F(Reels, ASpinPaintsTwelveFramesThenTheDraw)
{
    start();
    const quint32 seed = seedPaying("");
    seedDraws(seed);
    platform.clock.advance(200);
    pull();
    const std::vector<int> beforeFirst = cardsPaintedAt(200 + 149);
    platform.clock.advance(2000);
    EXPECT_TRUE(beforeFirst.empty());
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(cardsPaintedAt(200 + n * 150), frame(n)) << "frame " << n;
    std::vector<int> last = cardsPaintedAt(200 + 1800);
    ASSERT_EQ(last.size(), 8u);
    EXPECT_EQ(std::vector<int>(last.begin(), last.begin() + 4), frame(12));
    for (int n = 0; n <= 12; ++n)
        EXPECT_FALSE(form->tempo(n)->enabled()) << n;
}

// Cards painted onto the window are on screen at once: each frame as its
// step comes, and the result before the win message opens over it, without
// waiting for the event loop's next pass (under load that pass comes late,
// and the win message and sound would come before the cards).
TEST_F(Reels, EachFrameAndTheResultAreShownAtOnce)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->canvas().installEventFilter(&counter);
    start();
    seedDraws(seedPaying("10"));
    bool resultShownUnderTheMessage = false;
    int paintsBeforeTheMessage = 0;
    platform.whileMessageOpen = [&](const QString&) {
        resultShownUnderTheMessage = !form->canvas().hasUnshown();
        paintsBeforeTheMessage = counter.paints;
    };
    pull();
    for (int n = 1; n <= 12; ++n) {
        const int before = counter.paints;
        platform.clock.advance(150);
        EXPECT_FALSE(form->canvas().hasUnshown()) << "frame " << n;
        EXPECT_GT(counter.paints, before) << "frame " << n << " waits for the event loop";
    }
    EXPECT_TRUE(resultShownUnderTheMessage);
    EXPECT_GE(paintsBeforeTheMessage, 13) << "twelve frames and the result";
}

TEST_F(Reels, ALaterPullRunsASecondChainWithItsOwnDraw)
{
    start();
    seedDraws(seedPaying(""));
    pull();
    platform.clock.advance(700);
    pull();
    platform.clock.advance(3000);
    // Chain A paints frame n at 150 n; chain B at 700 + 150 n.
    for (int n = 1; n <= 11; ++n) {
        EXPECT_EQ(cardsPaintedAt(150 * n), frame(n)) << "first chain, frame " << n;
        EXPECT_EQ(cardsPaintedAt(700 + 150 * n), frame(n)) << "second chain, frame " << n;
    }
    EXPECT_EQ(cardsPaintedAt(1800).size(), 8u);
    EXPECT_EQ(cardsPaintedAt(2500).size(), 8u);
    EXPECT_EQ(credit(), "8");
}

TEST_F(Reels, TwelveChainsAtOnceEachEndInADraw)
{
    start();
    setCredit("30");
    const quint32 seed = seedPaying("10");
    std::vector<qint64> draws;
    platform.tick = [&] {
        draws.push_back(platform.clock.now());
        return seed;
    };
    for (int i = 0; i < 12; ++i) {
        pull();
        platform.clock.advance(151);
    }
    platform.clock.advance(5000);
    std::vector<qint64> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(1800 + 151 * i);
    EXPECT_EQ(draws, expected);
    EXPECT_EQ(credit(), QString::number(30 - 12 + 12 * 10));
    for (int n = 0; n <= 12; ++n)
        EXPECT_FALSE(form->tempo(n)->enabled());
}

} // namespace
