// The timers' clock on Windows: Qt stamps input with milliseconds of a clock
// of its own, started with the application, whose start the program learns
// from the inputs it is given; and the clock itself is fine enough to time
// a frame.
#include "platform/timer.h"
#include "platform/timerclock.h"

#include <gtest/gtest.h>

#include <QInputEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Clock = InputStamps::Clock;
using ms = std::chrono::milliseconds;
using us = std::chrono::microseconds;

const Clock::time_point kBoot = Clock::time_point {} + std::chrono::hours(30);

qint64 usFromBoot(Clock::time_point t)
{
    return std::chrono::duration_cast<us>(t - kBoot).count();
}

// Each input was stamped when Qt took it and reached the program a little
// later: the origin is the latest moment that every input so far allows.
TEST(InputStamps, TheOriginIsTheLatestMomentEveryInputAllows)
{
    struct Input {
        qint64 stampMs;
        qint64 atUs; // from kBoot
    };
    struct Row {
        const char* what;
        std::vector<Input> inputs;
        std::optional<qint64> originUs;
    };
    constexpr qint64 kWrap = qint64(1) << 32;
    const Row rows[] = {
        {"no input yet", {}, std::nullopt},
        {"one input", {{5'000, 5'000'700}}, 700},
        {"one that came sooner after its stamp", {{5'000, 5'000'700}, {6'000, 6'000'200}}, 200},
        {"one that came later leaves it", {{5'000, 5'000'200}, {6'000, 6'003'000}}, 200},
        {"events made by the program stamp 0", {{5'000, 5'000'200}, {0, 7'000'000}}, 200},
        {"stamps wrap at 2^32 ms",
         {{kWrap - 10, kWrap * 1000 - 10'000 + 300}, {3, kWrap * 1000 + 3'000 + 900}},
         300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        InputStamps stamps;
        for (const Input& i : r.inputs)
            stamps.note(quint64(i.stampMs), kBoot + us(i.atUs));
        const std::optional<Clock::time_point> origin = stamps.origin();
        ASSERT_EQ(origin.has_value(), r.originUs.has_value());
        if (origin) {
            EXPECT_EQ(usFromBoot(*origin), *r.originUs);
        }
    }
}

// The lever's release, handed to the window 12 ms after Qt stamped it: the
// spin counts from the stamp. Before any input has shown where the stamps
// count from, a count starts now.
TEST(InputStamps, ACountStartedByAnInputCountsFromItsStampOnceTheOriginIsKnown)
{
    InputStamps stamps;
    Clock::time_point now = kBoot + ms(90'000);
    QtTimerEngine engine([&] { return now; }, stamps);
    QObject owner;
    TTimer spin(&owner, engine);
    spin.setInterval(150);
    const auto dueUs = [&] { return usFromBoot(*engine.dueTime(spin)); };

    countFromInput(80'000, [&] { spin.setEnabled(true); });
    EXPECT_EQ(dueUs(), 90'000'000 + 150'000) << "the origin unknown: from now";
    spin.setEnabled(false);

    // The mouse moved over the window: stamped 85000 ms, in 0.3 ms.
    stamps.note(85'000, kBoot + us(95'000'300));
    now = kBoot + us(100'012'400);
    countFromInput(90'000, [&] { spin.setEnabled(true); });
    EXPECT_EQ(dueUs(), 100'000'800 + 150'000) << "the middle of the stamp's millisecond";
}

// Every input Qt's windows platform gives (here one QTest gives as the window
// system would) tells the program's stamps where they may count from.
class StampSeen final : public QObject {
public:
    std::optional<std::pair<quint64, Clock::time_point>> release;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            release.emplace(static_cast<QInputEvent*>(event)->timestamp(), Clock::now());
        return false;
    }
};

TEST(InputStamps, TheProgramLearnsFromTheInputItIsGiven)
{
    QWidget window;
    window.resize(100, 100);
    window.show();
    StampSeen seen;
    window.installEventFilter(&seen);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(seen.release);
    const std::optional<Clock::time_point> origin = InputStamps::system().origin();
    ASSERT_TRUE(origin) << "no input noted";
    EXPECT_LE(*origin, seen.release->second - ms(seen.release->first));
}

// GetTickCount steps by 10 to 16 ms; the timers' clock must tell a frame's
// due time to far better than a millisecond.
TEST(TimersClock, StepsFarFinerThanAMillisecond)
{
    Clock::duration finest = Clock::duration::max();
    Clock::time_point last = Clock::now();
    for (int changes = 0; changes < 200;) {
        const Clock::time_point t = Clock::now();
        if (t == last)
            continue;
        finest = std::min(finest, t - last);
        last = t;
        ++changes;
    }
    EXPECT_LT(finest, us(10)) << "finest step "
                              << std::chrono::duration_cast<us>(finest).count() << " us";
}

} // namespace
