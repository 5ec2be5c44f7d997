#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

class CardLibrary;
class QWidget;
class TimerEngine;

// The services of the operating system that the game window uses. The
// program runs on the real platform its entry wires together; tests put a
// recording double in its place.
class Platform {
public:
    virtual ~Platform() = default;
    virtual TimerEngine& timers() = 0;
    virtual CardLibrary& cards() = 0;
    // Modal box with one OK button over `parent`, clear of `keepInView` (in
    // the parent's coordinates) where it can be; returns once the player
    // closed it. Timers keep ticking meanwhile.
    virtual void showMessage(QWidget* parent, const QString& text, const QRect& keepInView) = 0;
    // Starts a wave file of the game by bare name and returns at once.
    virtual void playSound(const QString& name) = 0;
    // The player's mute: while on, no sound plays; turning it on stops the
    // sound under way. A platform without sound has nothing to do.
    virtual void setSoundMuted(bool /*muted*/) {}
    // Milliseconds since system start, 32 bits.
    virtual quint32 tickCount() = 0;
};
