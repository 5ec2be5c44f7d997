// The timer rules the reels depend on, on the manual clock; and when the
// real engine, Qt's timers, makes each tick due.
#include "manualclock.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

namespace {

struct Log {
    std::vector<std::pair<qint64, int>> ticks; // (time, timer number)
};

// Runs `loop` until a tick's handler ends it: the event loop waits for the
// ticks rather than polling (processEvents(WaitForMoreEvents) would go on
// waiting after a tick on Windows, where only the loop's end stops it). Ten
// seconds at most, so a tick that never comes fails the test.
void waitIn(QEventLoop& loop)
{
    QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
    loop.exec();
}

struct Clocked : ::testing::Test {
    ManualClock clock;
    QObject owner;
    Log log;

    TTimer* make(int number)
    {
        auto* t = new TTimer(&owner, clock);
        t->onTimer = [this, number] { log.ticks.emplace_back(clock.now(), number); };
        return t;
    }
    std::vector<qint64> timesOf(int number) const
    {
        std::vector<qint64> out;
        for (auto [at, n] : log.ticks)
            if (n == number)
                out.push_back(at);
        return out;
    }
};

TEST_F(Clocked, NewTimerIsDisabledWithTheDefaultInterval)
{
    TTimer* t = make(1);
    EXPECT_FALSE(t->enabled());
    EXPECT_EQ(t->interval(), 1000);
    clock.advance(5000);
    EXPECT_TRUE(log.ticks.empty());
}

// Each row: what is done to an enabled 1000 ms timer 400 ms after it was
// enabled, and when it then ticks in the next two seconds.
struct Change {
    const char* name;
    void (*act)(TTimer&);
    std::vector<qint64> ticks;
};

TEST_F(Clocked, ChangesToARunningTimer)
{
    const Change rows[] = {
        {"nothing", [](TTimer&) {}, {1000, 2000}},
        {"enable again", [](TTimer& t) { t.setEnabled(true); }, {1000, 2000}},
        {"same interval", [](TTimer& t) { t.setInterval(1000); }, {1000, 2000}},
        {"new interval restarts", [](TTimer& t) { t.setInterval(150); },
         {550, 700, 850, 1000, 1150, 1300, 1450, 1600, 1750, 1900}},
        {"longer interval restarts", [](TTimer& t) { t.setInterval(1500); }, {1900}},
        {"disable", [](TTimer& t) { t.setEnabled(false); }, {}},
        {"disable then enable restarts", [](TTimer& t) { t.setEnabled(false); t.setEnabled(true); },
         {1400}},
    };
    for (const Change& row : rows) {
        SCOPED_TRACE(row.name);
        log.ticks.clear();
        const qint64 start = clock.now();
        TTimer* t = make(1);
        t->setEnabled(true);
        clock.advance(400);
        row.act(*t);
        clock.advanceTo(start + 2000);
        std::vector<qint64> rel;
        for (qint64 at : timesOf(1))
            rel.push_back(at - start);
        EXPECT_EQ(rel, row.ticks);
        delete t;
    }
}

TEST_F(Clocked, IntervalSetWhileDisabledCountsFromTheEnable)
{
    TTimer* t = make(1);
    t->setInterval(150);
    clock.advance(1000);
    t->setEnabled(true);
    clock.advance(300);
    EXPECT_EQ(timesOf(1), (std::vector<qint64> {1150, 1300}));
}

TEST_F(Clocked, DisabledTimerDoesNotTickForATickAlreadyDue)
{
    // Both are due at 1000; the first to tick disables the second.
    TTimer* first = make(1);
    TTimer* second = make(2);
    first->onTimer = [&] {
        log.ticks.emplace_back(clock.now(), 1);
        second->setEnabled(false);
    };
    first->setEnabled(true);
    second->setEnabled(true);
    clock.advance(1000);
    EXPECT_EQ(timesOf(1), (std::vector<qint64> {1000}));
    EXPECT_TRUE(timesOf(2).empty());
}

TEST_F(Clocked, TicksComeInTimeOrderAndTiesInTheOrderTheyWereStarted)
{
    TTimer* a = make(1);
    TTimer* b = make(2);
    TTimer* c = make(3);
    c->setInterval(500);
    b->setEnabled(true);
    a->setEnabled(true);
    c->setEnabled(true);
    clock.advance(1000);
    // c's second count started at 500, after a's and b's at 0.
    const std::vector<std::pair<qint64, int>> expected = {{500, 3}, {1000, 2}, {1000, 1}, {1000, 3}};
    EXPECT_EQ(log.ticks, expected);
}

TEST_F(Clocked, TimeCanPassInsideATick)
{
    // A modal box opened from a tick lets other timers run while it is open.
    TTimer* slow = make(1);
    TTimer* fast = make(2);
    fast->setInterval(100);
    slow->onTimer = [&] {
        log.ticks.emplace_back(clock.now(), 1);
        slow->setEnabled(false);
        clock.advance(250);
    };
    slow->setEnabled(true);
    fast->setEnabled(true);
    clock.advance(1000);
    EXPECT_EQ(timesOf(1), (std::vector<qint64> {1000}));
    EXPECT_EQ(timesOf(2).size(), 12u); // 100 .. 1200
    EXPECT_EQ(clock.now(), 1250);
}

TEST_F(Clocked, DestroyedTimerLeavesTheClock)
{
    TTimer* t = make(1);
    t->setEnabled(true);
    delete t;
    clock.advance(3000);
    EXPECT_TRUE(log.ticks.empty());
    EXPECT_EQ(clock.nextDue(), -1);
}

// The engine of the running program on a clock the test sets, so that a
// tick can be as late as the test says without anyone waiting for it. A timer
// at interval 0 is due the moment it is enabled: the event loop delivers its
// tick at its next pass, and the clock then says how late that is.
struct QtEngine : ::testing::Test {
    using Clock = QtTimerEngine::Clock;
    using ms = std::chrono::milliseconds;

    const Clock::time_point t0 = Clock::time_point {} + std::chrono::hours(1);
    Clock::time_point now = t0;
    // Input stamped with the timers' clock itself, as X servers and Wayland
    // compositors do; a window system whose stamps count from a moment of
    // its own is read once that moment is learnt (timerclock.h).
    InputStamps stamps = [] {
        InputStamps s;
        s.note(0, Clock::time_point {});
        return s;
    }();
    QtTimerEngine engine {[this] { return now; }, stamps};
    QObject owner;

    TTimer* make(int intervalMs)
    {
        auto* t = new TTimer(&owner, engine);
        t->setInterval(intervalMs);
        return t;
    }
    // Lets the event loop run until `done`, a bounded number of passes.
    static void runUntil(const bool& done)
    {
        for (int pass = 0; pass < 1000 && !done; ++pass)
            QCoreApplication::processEvents();
    }
    // When `t` is due, in ms from t0; none when it does not count.
    std::optional<qint64> due(const TTimer& t) const
    {
        const std::optional<Clock::time_point> at = engine.dueTime(t);
        if (!at)
            return std::nullopt;
        return std::chrono::duration_cast<ms>(*at - t0).count();
    }
};

TEST_F(QtEngine, ACountStartedOutsideATickCountsFromNow)
{
    TTimer* t = make(150);
    EXPECT_EQ(due(*t), std::nullopt);
    now = t0 + ms(40);
    t->setEnabled(true); // a click
    EXPECT_EQ(due(*t), 190);
    now = t0 + ms(100);
    t->setInterval(1000); // a new interval restarts the count
    EXPECT_EQ(due(*t), 1100);
    t->setEnabled(false);
    EXPECT_EQ(due(*t), std::nullopt);
}

// The hand-over of the reels: a late step enables the next one, which must
// be due one interval after the late step was due, not after the moment its
// handler ran, or the lateness of the event loop adds up step after step.
TEST_F(QtEngine, ACountStartedByALateTickCountsFromThatTicksDueTime)
{
    TTimer* step = make(0);
    TTimer* next = make(150);
    int ticks = 0;
    bool ticked = false;
    step->onTimer = [&] {
        ++ticks;
        ticked = true;
        next->setEnabled(true);
        next->setInterval(150);
        step->setEnabled(false);
    };
    step->setEnabled(true);
    EXPECT_EQ(due(*step), 0);
    now = t0 + ms(40); // the loop comes to the tick 40 ms late
    runUntil(ticked);
    ASSERT_EQ(ticks, 1);
    EXPECT_EQ(due(*next), 150) << "counted from the handler's time, 40 ms late";
    EXPECT_EQ(due(*step), std::nullopt);
}

// Two ticks due at one moment: the first one's handler disables the other
// timer, which then never ticks, although its tick was already due.
TEST_F(QtEngine, ATimerDisabledWhileItsTickIsDueNeverTicks)
{
    TTimer* first = make(0);
    TTimer* second = make(0);
    int secondTicks = 0;
    bool done = false;
    first->onTimer = [&] {
        second->setEnabled(false);
        first->setEnabled(false);
        done = true;
    };
    second->onTimer = [&] { ++secondTicks; };
    first->setEnabled(true);
    second->setEnabled(true);
    runUntil(done);
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
    ASSERT_TRUE(done);
    EXPECT_EQ(secondTicks, 0);
}

// A stall (the machine, a long handler) makes a repeating timer miss beats:
// it comes once, late, and keeps its pace from its first due time, rather
// than firing every missed beat back to back.
TEST_F(QtEngine, ARepeatingTimerSkipsTheBeatsAStallMissed)
{
    TTimer* t = make(10);
    int ticks = 0;
    std::optional<qint64> next;
    t->onTimer = [&] {
        ++ticks;
        next = due(*t);
        t->setEnabled(false);
    };
    t->setEnabled(true);
    now = t0 + ms(55); // held up past five beats
    QEventLoop loop;
    t->onTimer = [&, first = t->onTimer] {
        first();
        loop.quit();
    };
    waitIn(loop);
    ASSERT_EQ(ticks, 1);
    EXPECT_EQ(next, 60) << "the next beat after the stall, on the timer's pace";
}

// A win message is a modal box: its event loop runs inside the draw's tick.
// A click there counts from now; a timer ticking there hands over from its
// own due time; back in the outer tick's handler, counts start from the
// outer tick's due time again.
TEST_F(QtEngine, InsideAMessagesLoopClicksCountFromNowAndTicksFromTheirDueTime)
{
    TTimer* draw = make(0);
    TTimer* clicked = make(1000);
    TTimer* inner = make(0);
    TTimer* innerNext = make(150);
    TTimer* after = make(150);
    QEventLoop message;
    bool innerTicked = false;
    bool gaveUp = false;
    inner->onTimer = [&] {
        innerTicked = true;
        innerNext->setEnabled(true);
        inner->setEnabled(false);
        message.quit();
    };
    draw->onTimer = [&] {
        draw->setEnabled(false);
        QTimer::singleShot(0, &owner, [&] {
            now = t0 + ms(300);
            clicked->setEnabled(true);
            inner->setEnabled(true); // due at once, at 300
            now = t0 + ms(320);      // and delivered 20 ms late
        });
        // Should the inner tick never come, the test fails rather than hangs.
        QTimer::singleShot(10000, &message, [&] {
            gaveUp = true;
            message.quit();
        });
        message.exec();
        after->setEnabled(true);
    };
    draw->setEnabled(true);
    now = t0 + ms(40);
    runUntil(innerTicked);
    ASSERT_TRUE(innerTicked);
    ASSERT_FALSE(gaveUp);
    EXPECT_EQ(due(*clicked), 300 + 1000) << "a click in the message's loop counts from now";
    EXPECT_EQ(due(*innerNext), 300 + 150) << "a tick in the message's loop, 20 ms late";
    EXPECT_EQ(due(*after), 0 + 150) << "back in the draw's tick, 320 ms late";
}

// A count started while an input is handled starts when the input was made,
// as its stamp says: whole milliseconds of the window system's clock,
// wrapping at 2^32. A stamp that does not read as a moment of the last 50 ms
// is from another clock and the count starts now.
TEST_F(QtEngine, ACountStartedByAnInputCountsFromTheMomentItsStampNames)
{
    using us = std::chrono::microseconds;
    constexpr qint64 kWrap = qint64(1) << 32;
    struct Row {
        const char* what;
        qint64 nowUs;   // the clock when the handler runs
        qint64 stampMs; // the stamp on the input
        qint64 dueUs;   // when a 150 ms count started there is due
    };
    const qint64 atUs = 3'600'040'300; // 1 h, 40.3 ms
    const Row rows[] = {
        {"made 7 ms ago: the middle of its millisecond", atUs, 3'600'033, 3'600'033'500 + 150'000},
        {"made 50 ms ago", atUs, 3'599'990, 3'599'990'500 + 150'000},
        {"made 51 ms ago: another clock", atUs, 3'599'989, atUs + 150'000},
        {"made this millisecond: never after now", atUs, 3'600'040, atUs + 150'000},
        {"made 1 ms from now: another clock", atUs, 3'600'041, atUs + 150'000},
        {"no stamp", atUs, 0, atUs + 150'000},
        {"the stamp wrapped, the clock has not", kWrap * 1000 + 2'300, kWrap - 5,
         (kWrap - 5) * 1000 + 500 + 150'000},
        {"the clock is past 2^32 ms, the stamp is not", 7 * kWrap * 1000 + 9'300, 2,
         7 * kWrap * 1000 + 2'500 + 150'000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        now = Clock::time_point(us(r.nowUs));
        TTimer* t = make(1000);
        countFromInput(quint64(r.stampMs), [t] {
            t->setEnabled(true);
            t->setInterval(150); // the count restarts, from the input again
        });
        const std::optional<Clock::time_point> at = engine.dueTime(*t);
        ASSERT_TRUE(at);
        EXPECT_EQ(std::chrono::duration_cast<us>(at->time_since_epoch()).count(), r.dueUs);
        delete t;
    }
    // Once the input is handled, counts start from now again.
    now = Clock::time_point(us(atUs));
    TTimer* later = make(150);
    later->setEnabled(true);
    EXPECT_EQ(std::chrono::duration_cast<us>(engine.dueTime(*later)->time_since_epoch()).count(),
              atUs + 150'000);
}

// A modal message opened by an input's handler runs its own loop: counts
// started there are not the input's, and start from now.
TEST_F(QtEngine, InsideAMessagesLoopAnInputsCountsStartFromNow)
{
    now = t0 + ms(40);
    const quint64 stamp = quint64(std::chrono::duration_cast<ms>(now.time_since_epoch()).count()) - 7;
    TTimer* inMessage = make(150);
    TTimer* afterMessage = make(150);
    countFromInput(stamp, [&] {
        QEventLoop message;
        QTimer::singleShot(0, &message, [&] {
            inMessage->setEnabled(true);
            message.quit();
        });
        message.exec();
        afterMessage->setEnabled(true);
    });
    using us = std::chrono::microseconds;
    EXPECT_EQ(due(*inMessage), 40 + 150);
    EXPECT_EQ(std::chrono::duration_cast<us>(*engine.dueTime(*afterMessage) - t0).count(),
              33'500 + 150'000);
}

} // namespace

// On the real clock: Qt counts whole milliseconds, so a beat may come a
// little before its tick is due; the tick itself must never be early (a
// frame shown before its time is as wrong as a late one).
TEST(QtEngineOnTheRealClock, TicksAreNeverEarly)
{
    using Clock = QtTimerEngine::Clock;
    QtTimerEngine engine;
    QObject owner;
    auto* t = new TTimer(&owner, engine);
    constexpr int kIntervalMs = 7; // a whole number of ms that rounding would shift
    std::vector<Clock::duration> lateness;
    QEventLoop loop;
    t->onTimer = [&] {
        const std::optional<Clock::time_point> next = engine.dueTime(*t);
        ASSERT_TRUE(next);
        lateness.push_back(Clock::now() - (*next - std::chrono::milliseconds(kIntervalMs)));
        if (lateness.size() == 20) {
            t->setEnabled(false);
            loop.quit();
        }
    };
    t->setInterval(kIntervalMs);
    t->setEnabled(true);
    waitIn(loop);
    ASSERT_EQ(lateness.size(), 20u);
    for (std::size_t i = 0; i < lateness.size(); ++i)
        EXPECT_GE(lateness[i].count(), 0) << "tick " << i << " came "
                                          << std::chrono::duration<double, std::micro>(-lateness[i]).count()
                                          << " us early";
}

// The last fraction of a millisecond before a tick is waited out: a wait
// that ends early shows a frame before its time.
TEST(BriefWait, LastsAtLeastItsSpan)
{
    using namespace std::chrono;
    for (const steady_clock::duration span :
         {steady_clock::duration(microseconds(50)), steady_clock::duration(microseconds(400)),
          steady_clock::duration(microseconds(999)), steady_clock::duration(milliseconds(2))}) {
        const steady_clock::time_point start = steady_clock::now();
        waitBriefly(span);
        const steady_clock::duration waited = steady_clock::now() - start;
        EXPECT_GE(waited, span) << "a wait of " << duration_cast<microseconds>(span).count()
                                << " us ended after " << duration_cast<microseconds>(waited).count()
                                << " us";
    }
}
