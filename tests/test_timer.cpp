// The timer rules the reels depend on, on the manual clock.
#include "manualclock.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <QObject>

#include <vector>

namespace {

struct Log {
    std::vector<std::pair<qint64, int>> ticks; // (time, timer number)
};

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

} // namespace
