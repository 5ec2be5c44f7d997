#include "platform/timer.h"

#include <QHash>
#include <QTimer>

namespace {

class QtTimerEngine final : public TimerEngine {
public:
    void start(TTimer& timer, int intervalMs) override
    {
        QTimer* qt = timer.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        if (!qt) {
            qt = new QTimer(&timer);
            qt->setTimerType(Qt::PreciseTimer);
            QObject::connect(qt, &QTimer::timeout, &timer, &TTimer::tick);
        }
        qt->start(intervalMs);
    }
    void stop(TTimer& timer) override
    {
        if (QTimer* qt = timer.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            qt->stop();
    }
};

} // namespace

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
