#include "platform/timer.h"

#include "platform/timerclock.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
using Clock = QtTimerEngine::Clock;
// How long ago an input's stamp may say it was made. Stamps are whole
// milliseconds of the window system's clock that wrap at 2^32 (on Linux the
// machine's monotonic clock, ours: timerclock.h); a stamp that does not read
// as a moment just past is from another clock (a display on another machine,
// a made-up event) and is not used.
constexpr quint32 kInputAgeMs = 50;

// The inputs being handled, innermost last: a handler may open a modal
// loop in which another input is handled.
thread_local std::vector<InputStamp> inputs;
} // namespace

void countFromInput(quint64 stampMs, const std::function<void()>& handler)
{
    inputs.push_back({stampMs, QThread::currentThread()->loopLevel()});
    struct Pop {
        ~Pop() { inputs.pop_back(); }
    } pop;
    handler();
}

const InputStamp* currentInput()
{
    return inputs.empty() ? nullptr : &inputs.back();
}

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

    // Qt counts whole milliseconds: armed for the whole milliseconds left, a
    // beat comes at most beatMostEarly() early, and fire() waits out the rest.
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

QtTimerEngine::QtTimerEngine(Now now, const InputStamps& stamps)
    : now_(std::move(now)), stamps_(stamps)
{
}

void QtTimerEngine::start(TTimer& timer, int intervalMs)
{
    Beat* beat = beatOf(timer);
    if (!beat) {
        beat = new Beat(timer);
        QObject::connect(beat, &QTimer::timeout, &timer, [this, beat, &timer] { fire(*beat, timer); });
    }
    beat->interval = std::chrono::milliseconds(intervalMs);
    beat->due = countFrom() + beat->interval;
    beat->arm(now_());
}

// A count started by a tick's own handler starts when that tick was due, so
// timers that hand over from one to the next keep their pace: the event
// loop's lateness would otherwise add up tick after tick. One started by an
// input's handler starts when the input was made, for the same reason. Anything else, and
// anything started in a modal message's loop inside those, counts from now.
QtTimerEngine::Clock::time_point QtTimerEngine::countFrom() const
{
    const int level = QThread::currentThread()->loopLevel();
    if (!delivering_.empty() && delivering_.back().loopLevel == level)
        return delivering_.back().due;
    const Clock::time_point now = now_();
    const InputStamp* input = currentInput();
    if (!input || input->loopLevel != level)
        return now;
    const std::optional<Clock::time_point> origin = stamps_.origin();
    if (!origin)
        return now;
    using std::chrono::milliseconds;
    const auto nowMs = std::chrono::floor<milliseconds>(now - *origin);
    const quint32 age = quint32(nowMs.count()) - quint32(input->ms);
    if (age > kInputAgeMs)
        return now;
    // The stamp names the millisecond the input came in: take its middle.
    const Clock::time_point made
        = *origin + nowMs - milliseconds(age) + std::chrono::microseconds(500);
    return std::min(made, now);
}

quint32 QtTimerEngine::ticks() const
{
    using std::chrono::milliseconds;
    return quint32(std::chrono::floor<milliseconds>(now_().time_since_epoch()).count());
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
    // Anything earlier than a beat may come is not the engine's rounding.
    if (const auto early = due - now_(); early > Clock::duration::zero() && early <= beatMostEarly())
        waitBriefly(early);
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
    // Engines never tick a stopped timer (their stop() promises it), so a
    // disabled timer is silent without a check here.
    if (onTimer)
        onTimer();
}
