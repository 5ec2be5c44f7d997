#pragma once

#include "platform/timerclock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class TTimer;

// Where timers get their ticks from: the real event loop, or a manual clock
// in tests. An engine only counts; the rules of enabling live in TTimer.
class TimerEngine {
public:
    virtual ~TimerEngine() = default;
    // Start counting `intervalMs` from now, forgetting any count under way.
    virtual void start(TTimer& timer, int intervalMs) = 0;
    // Stop counting; a tick that was already due must not be delivered.
    virtual void stop(TTimer& timer) = 0;
    // The engine's clock in milliseconds, wrapping at 32 bits: what timers
    // count in, for measuring short moments between inputs.
    virtual quint32 ticks() const = 0;

    // The engine of the running program: Qt's precise timers.
    static TimerEngine& system();
};

// A timer as the game relies on it, which is not how QTimer behaves:
//  - enabling an enabled timer, or setting the interval it already has,
//    changes nothing and its running count goes on;
//  - setting a new interval on an enabled timer restarts its count;
//  - a disabled timer never ticks, not even for a tick already due.
class TTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 1000;

    explicit TTimer(QObject* owner, TimerEngine& engine = TimerEngine::system());
    ~TTimer() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    int interval() const { return interval_; }
    void setInterval(int ms);

    std::function<void()> onTimer;

    // Called by the engine when the count runs out; the count goes on.
    void tick();

private:
    TimerEngine& engine_;
    bool enabled_ = false;
    int interval_ = DefaultInterval;
};

// Handles one input of the player's: runs `handler` knowing the stamp the
// window system put on the input, the moment it came in, in milliseconds of
// the window system's clock. A busy machine may come to an input some
// milliseconds after it was made; counts the handler starts begin when it
// was made, so that what they time is timed from the input as the player
// made it.
void countFromInput(quint64 stampMs, const std::function<void()>& handler);

// The innermost input being handled by countFromInput(), if any.
struct InputStamp {
    quint64 ms;
    int loopLevel; // of the event loop that delivered the input
};
const InputStamp* currentInput();

// The engine of the running program, Qt's precise timers. Each tick is due a
// whole number of intervals after its count started, so a late tick does not
// push the later ones back; a count started by a tick's own handler starts
// when that tick was due, and one started by an input's handler when the
// input was made. Its clock can be replaced, so that a test can see when each
// tick is due without waiting for one.
class QtTimerEngine final : public TimerEngine {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `stamps` reads the stamps on input (timerclock.h).
    explicit QtTimerEngine(Now now = Clock::now,
                           const InputStamps& stamps = InputStamps::system());
    void start(TTimer& timer, int intervalMs) override;
    void stop(TTimer& timer) override;
    quint32 ticks() const override;
    // When the timer's next tick is due; none while it does not count.
    std::optional<Clock::time_point> dueTime(const TTimer& timer) const;

private:
    class Beat;
    // The ticks being delivered, innermost last: a modal message runs an
    // event loop, and timers, inside a tick.
    struct Delivery {
        Clock::time_point due;
        int loopLevel;
    };
    Now now_;
    const InputStamps& stamps_;
    std::vector<Delivery> delivering_;

    static Beat* beatOf(const TTimer& timer);
    Clock::time_point countFrom() const;
    void fire(Beat& beat, TTimer& timer);
};
