#include "platform/timer.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {
using Clock = QtTimerEngine::Clock;
// How early a beat may come; anything more is not the engine's rounding.
constexpr auto kMostEarly = std::chrono::milliseconds(1);
} // namespace

// The Qt timer behind one TTimer. It is armed one tick at a time, for the
// tick due at `due`.
class QtTimerEngine::Beat final : public QTimer {
public:
    explicit Beat(TTimer& owner)
        : QTimer(&owner)
    {
        setTimerType(Qt::PreciseTimer);
        setSingleShot(true);
    }
    Clock::time_point due;
    std::chrono::milliseconds interval {0};

    // Qt counts whole milliseconds and its event loop wakes up to one late:
    // armed for the whole milliseconds left, a beat comes at most a
    // millisecond early, and fire() waits out the rest.
    void arm(Clock::time_point now)
    {
        const auto left = std::chrono::floor<std::chrono::milliseconds>(due - now);
        start(std::max(left, std::chrono::milliseconds(0)));
    }
};

QtTimerEngine::Beat* QtTimerEngine::beatOf(const TTimer& timer)
{
    return timer.findChild<Beat*>(QString(), Qt::FindDirectChildrenOnly);
}

QtTimerEngine::QtTimerEngine(Now now)
    : now_(std::move(now))
{
}

void QtTimerEngine::start(TTimer& timer, int intervalMs)
{
    Beat* beat = beatOf(timer);
    if (!beat) {
        beat = new Beat(timer);
        QObject::connect(beat, &QTimer::timeout, &timer, [this, beat, &timer] { fire(*beat, timer); });
    }
    // A count started by a tick's own handler starts when that tick was
    // due: the reel timers hand over from one to the next, and the event
    // loop's lateness would otherwise add up frame after frame. Anything
    // else, a click in a modal message's loop included, counts from now.
    const bool byTick = !delivering_.empty()
        && delivering_.back().loopLevel == QThread::currentThread()->loopLevel();
    const Clock::time_point from = byTick ? delivering_.back().due : now_();
    beat->interval = std::chrono::milliseconds(intervalMs);
    beat->due = from + beat->interval;
    beat->arm(now_());
}

void QtTimerEngine::stop(TTimer& timer)
{
    if (Beat* beat = beatOf(timer))
        beat->stop();
}

std::optional<Clock::time_point> QtTimerEngine::dueTime(const TTimer& timer) const
{
    const Beat* beat = beatOf(timer);
    if (!beat || !beat->isActive())
        return std::nullopt;
    return beat->due;
}

void QtTimerEngine::fire(Beat& beat, TTimer& timer)
{
    const Clock::time_point due = beat.due;
    // A frame goes out when it is due, not up to a millisecond before.
    if (const auto early = due - now_(); early > Clock::duration::zero() && early <= kMostEarly)
        std::this_thread::sleep_for(early);
    // Skip beats missed while the loop was held up, as QTimer does.
    const Clock::time_point now = now_();
    do
        beat.due += beat.interval;
    while (beat.due <= now && beat.interval.count() > 0);
    beat.arm(now_());
    delivering_.push_back({due, QThread::currentThread()->loopLevel()});
    timer.tick();
    delivering_.pop_back();
}

TimerEngine& TimerEngine::system()
{
    static QtTimerEngine engine;
    return engine;
}

TTimer::TTimer(QObject* owner, TimerEngine& engine)
    : QObject(owner)
    , engine_(engine)
{
}

TTimer::~TTimer()
{
    if (enabled_)
        engine_.stop(*this);
}

void TTimer::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on)
        engine_.start(*this, interval_);
    else
        engine_.stop(*this);
}

void TTimer::setInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    if (enabled_)
        engine_.start(*this, interval_);
}

void TTimer::tick()
{
    // The engine may still hold a tick that was due when we were disabled.
    if (enabled_ && onTimer)
        onTimer();
}
