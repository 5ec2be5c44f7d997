#pragma once

#include "manualclock.h"
#include "platform/cardlibrary.h"
#include "platform/platform.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

// One paint through the card library, as the tests see it.
struct Paint {
    qint64 at; // manual clock time (stands at 0 under the real timers)
    int x, y, dx, dy;
    int card;
    int mode;
    quint32 background;
    // When the paint began and ended, in real time, for the frame benchmark.
    std::chrono::steady_clock::time_point began, ended;
};

// Records what the game asks of the card library. Without a real library
// behind it, it paints a flat patch into the surface so that pixel probes
// can tell that something was painted there.
class RecordingCards final : public CardLibrary {
public:
    explicit RecordingCards(const ManualClock& clock, CardLibrary* real = nullptr)
        : clock_(clock)
        , real_(real)
    {
    }
    bool cdtInit(int* width, int* height) override;
    bool cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                    quint32 background) override;
    void cdtTerm() override;

    std::vector<Paint> paints;
    QStringList calls; // "init", "term", in order
    int inits = 0;
    int terms = 0;

private:
    const ManualClock& clock_;
    CardLibrary* real_;
};

// The one test double of the platform. By default everything is in the
// test's hands: time (the manual clock), the tick count that seeds the draw,
// what happens while a message box is open. The benchmark and the sessions
// with the real deck put real pieces behind it and keep the records.
class FakePlatform final : public Platform {
public:
    struct Options {
        // The engine behind the timers; the manual clock when none is given.
        TimerEngine* timers = nullptr;
        // A card library to paint through; the paints are recorded either way.
        CardLibrary* cards = nullptr;
        // Also show each message in a real modal box, closed after this many
        // milliseconds as a player would; below 0, messages are only recorded.
        int showMessagesMs = -1;
        // Also play each sound through this, e.g. the real sound player.
        std::function<void(const QString&)> play;
    };

    FakePlatform() : FakePlatform(Options {}) {}
    explicit FakePlatform(Options options);

    TimerEngine& timers() override;
    CardLibrary& cards() override { return cardLib; }
    void showMessage(QWidget* parent, const QString& text, const QRect& keepInView) override;
    void playSound(const QString& name) override;
    void setSoundMuted(bool muted) override { soundMuted = muted; }
    quint32 tickCount() override { return tick ? tick() : quint32(clock.now()); }

    // What the player heard and read, in one log, in order: "sound <name>"
    // and "message <text>" entries, and whatever a test notes between them.
    QStringList events;
    void note(const QString& what) { events.push_back(what); }
    static QString soundEvent(const QString& name) { return QStringLiteral("sound ") + name; }
    static QString messageEvent(const QString& text) { return QStringLiteral("message ") + text; }
    // The log's sounds (by name) and messages (by text) alone.
    QStringList sounds() const;
    QStringList messages() const;

    ManualClock clock;
    RecordingCards cardLib;
    // What the latest message was to leave in view, in its parent's terms.
    QRect messageKeepsInView;
    bool soundMuted = false;
    // Runs while the message is "open", before the player closes it.
    std::function<void(const QString&)> whileMessageOpen;
    // Runs as each sound starts, after it is logged.
    std::function<void(const QString&)> onSound;
    // Source of the tick count; by default the manual clock's time.
    std::function<quint32()> tick;

private:
    Options options_;
};
