/*
 * Records when each key was last released, from an application-wide event filter, and times those
 * releases by the window's timer engine or, without one, by the system's.
 */
#include "platform/keyrepeat.h"

#include "platform/timer.h"

#include <QCoreApplication>
#include <QKeyEvent>

KeyReleases& KeyReleases::instance()
{
    // Made on the first call and kept for the program's life; when an application exists it
    // becomes its child.
    static KeyReleases* releases = new KeyReleases;
    return *releases;
}

KeyReleases::KeyReleases()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        setParent(app);
        app->installEventFilter(this);
    }
}

void KeyReleases::setClock(const TimerEngine& clock, const QObject& owner)
{
    // Times read off another clock mean nothing on this one.
    releasedAt_.clear();
    clock_ = &clock;
    owner_ = &owner;
    connect(&owner, &QObject::destroyed, this, [this](QObject* gone) {
        // Only the current owner's end clears the clock; an earlier owner's later destruction
        // leaves it be.
        if (gone == owner_) {
            releasedAt_.clear();
            clock_ = nullptr;
            owner_ = nullptr;
        }
    });
}

quint32 KeyReleases::now() const
{
    return (clock_ ? *clock_ : TimerEngine::system()).ticks();
}

bool KeyReleases::justReleased(int key) const
{
    const auto it = releasedAt_.find(key);
    // Unsigned subtraction survives the tick count wrapping: released at 0xFFFFFFF0, now 0x10,
    // gives 0x20, 32 ms, under 40: still held.
    return it != releasedAt_.end() && quint32(now() - it->second) < quint32(kKeyRepeatGapMs);
}

bool KeyReleases::freshPress(const QKeyEvent& event) const
{
    return !event.isAutoRepeat() && !justReleased(event.key());
}

bool KeyReleases::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease)
        releasedAt_[static_cast<QKeyEvent*>(event)->key()] = now();
    return false;
}
