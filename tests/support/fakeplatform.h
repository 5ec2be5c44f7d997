#pragma once

#include "platform/cardlibrary.h"
#include "manualclock.h"
#include "platform/platform.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One paint through the card library, as the tests see it.
struct Paint {
    qint64 at;   // manual clock time
    int x, y, dx, dy;
    int card;
    int mode;
    quint32 background;
};

// Records what the game asks of the card library. Paints a flat patch into
// the surface so pixel probes can tell that something was painted there.
class RecordingCards final : public CardLibrary {
public:
    explicit RecordingCards(const ManualClock& clock) : clock_(clock) {}
    bool cdtInit(int* width, int* height) override;
    bool cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                    quint32 background) override;
    void cdtTerm() override { ++terms; calls.push_back(QStringLiteral("term")); }

    std::vector<Paint> paints;
    QStringList calls; // "init", "term", in order
    int inits = 0;
    int terms = 0;

private:
    const ManualClock& clock_;
};

// Everything a test controls: time, the tick count that seeds the draw,
// what happens while a message box is open.
class FakePlatform final : public Platform {
public:
    FakePlatform() : cardLib(clock) {}

    TimerEngine& timers() override { return clock; }
    CardLibrary& cards() override { return cardLib; }
    void showMessage(QWidget*, const QString& text) override;
    void playSound(const QString& name) override { sounds.push_back(name); }
    void setSoundMuted(bool muted) override { soundMuted = muted; }
    quint32 tickCount() override { return tick ? tick() : quint32(clock.now()); }

    ManualClock clock;
    RecordingCards cardLib;
    QStringList messages;
    QStringList sounds;
    bool soundMuted = false;
    // Runs while the message is "open", before the player closes it.
    std::function<void(const QString&)> whileMessageOpen;
    // Source of the tick count; by default the manual clock's time.
    std::function<quint32()> tick;
};
