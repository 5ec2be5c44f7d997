#pragma once

#include <QKeyEvent>
#include <QtGlobal>

#include <map>

// An X server repeats a held key as its release and a new press sent
// together. Qt marks the pair as a repeat only when it has read the press by
// the time it handles the release; on a busy machine it often has not, and
// the pair reads as the key let go and pressed again. A press that comes
// less than kKeyRepeatGapMs after the same key's release is that key still
// held, whatever Qt marked.
inline constexpr int kKeyRepeatGapMs = 40;

// The last time each key was let go, in the tick counts of a clock the
// owner gives.
class KeyReleases {
public:
    // Every release that reaches the owner, marked as a repeat or not.
    void note(const QKeyEvent& event, quint32 now)
    {
        if (event.type() == QEvent::KeyRelease)
            releasedAt_[event.key()] = now;
    }
    // The key, pressed now, was let go only a moment ago: it is still held.
    bool justReleased(int key, quint32 now) const
    {
        const auto it = releasedAt_.find(key);
        return it != releasedAt_.end() && quint32(now - it->second) < quint32(kKeyRepeatGapMs);
    }
    // A press the player made: neither marked as a repeat nor one unmarked.
    bool freshPress(const QKeyEvent& event, quint32 now) const
    {
        return !event.isAutoRepeat() && !justReleased(event.key(), now);
    }

private:
    std::map<int, quint32> releasedAt_;
};
