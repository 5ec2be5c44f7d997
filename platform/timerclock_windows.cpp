// The timers' clock on Windows. Qt's windows platform (6.4) stamps each input
// with the milliseconds of a clock of its own, started with the application,
// as its window procedure takes the message (not with GetMessageTime's tick
// count, which steps by 10 to 16 ms): where that clock starts is learnt from
// the inputs themselves. Its precise timers may come a little early, and
// Sleep() counts in scheduler ticks, so the wait to a tick's time is spun
// out on the high-resolution clock.
#include "platform/timerclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QObject>

#include <windows.h>

namespace {

using Clock = InputStamps::Clock;

// Each input the window system hands the program, as it reaches it: it was
// stamped `timestamp()` milliseconds after the stamps' origin, at the latest
// now, so the origin is no later than now less the stamp.
class InputWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events the program makes itself carry stamps of no clock.
        if (event->spontaneous() && event->isInputEvent())
            InputStamps::system().note(static_cast<QInputEvent*>(event)->timestamp(), Clock::now());
        return QObject::eventFilter(watched, event);
    }
};

void watchInput()
{
    qApp->installEventFilter(new InputWatch(qApp));
}

} // namespace

// From the application's start, ahead of its first input.
Q_COREAPP_STARTUP_FUNCTION(watchInput)

std::optional<Clock::time_point> InputStamps::origin() const
{
    return origin_;
}

void InputStamps::note(quint64 stampMs, Clock::time_point at)
{
    // Qt's stamps are 32 bits on Windows; once they wrap, the origin they
    // give is later than the one kept, which still reads them.
    const Clock::time_point from = at - std::chrono::milliseconds(quint32(stampMs));
    if (!origin_ || from < *origin_)
        origin_ = from;
}

InputStamps& InputStamps::system()
{
    static InputStamps stamps;
    return stamps;
}

// Qt's precise timers are multimedia timers here (timeSetEvent), which
// come up to a millisecond before their time on top of the millisecond
// Qt counts in.
std::chrono::steady_clock::duration beatMostEarly()
{
    return std::chrono::milliseconds(2);
}

void waitBriefly(std::chrono::steady_clock::duration span)
{
    const Clock::time_point until = Clock::now() + span;
    while (Clock::now() < until)
        YieldProcessor();
}
