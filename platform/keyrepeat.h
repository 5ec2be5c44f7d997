#pragma once

#include <QObject>
#include <QtGlobal>

#include <map>

class QKeyEvent;
class TimerEngine;

// An X server repeats a held key as its release and a new press sent
// together. Qt marks the pair as a repeat only when it has read the press by
// the time it handles the release; on a busy machine (Qt 6.4 on X11) it often
// has not, and the pair reads as the key let go and pressed again. A press
// that comes less than kKeyRepeatGapMs after the same key's release is that
// key still held, whatever Qt marked. A hand cannot tap a key that fast.
inline constexpr int kKeyRepeatGapMs = 40;

// When each key was last let go, anywhere in the program (a win message
// included), by the clock of a timer engine: the program's one record of
// key releases, read by everything that must tell a held key from a fresh
// press.
class KeyReleases final : public QObject {
public:
    // Watches the application from its first use on.
    static KeyReleases& instance();

    // The clock releases are timed by, while `owner` lives (the window whose
    // timers they are); the system's timers otherwise.
    void setClock(const TimerEngine& clock, const QObject& owner);
    quint32 now() const;

    // The key, pressed now, was let go only a moment ago: it is still held.
    bool justReleased(int key) const;
    // A press the player made: neither marked as a repeat nor one unmarked.
    bool freshPress(const QKeyEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyReleases();
    const TimerEngine* clock_ = nullptr;
    const QObject* owner_ = nullptr;
    std::map<int, quint32> releasedAt_;
};
