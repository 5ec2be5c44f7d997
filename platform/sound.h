#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThread;
class SoundOutput;

// Plays the game's sound files without waiting for them. A new sound stops
// the one still playing. Files are looked up by bare name in the program's
// own folders only, never in the current folder; a missing or bad file, or
// no sound server, plays nothing and the game goes on.
//
// The output runs on a thread of the player's own, each wish of the window
// queued to it; while the output is busy, wishes overtaken by a later one
// are let go unplayed. A sound server that hangs or dies can hold that
// thread, never the window, nor the program's end.
class SoundPlayer {
public:
    using Clock = std::chrono::steady_clock;
    // Makes the output; called on the player's thread, so that whatever it
    // sets up costs the window nothing. May give nothing: the player then
    // stays silent.
    using OutputMaker = std::function<std::unique_ptr<SoundOutput>()>;

    explicit SoundPlayer(OutputMaker makeOutput, QStringList folders = defaultFolders(),
                         std::function<Clock::time_point()> now = Clock::now);
    // Returns promptly even when the output is stuck: the player's thread is
    // then left to end on its own.
    ~SoundPlayer();

    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Gets these sounds ready ahead of their first play.
    void prepare(const QStringList& names);
    // Starts a sound by bare name and returns at once.
    void play(const QString& name);
    // While muted nothing plays; muting stops the sound under way.
    void setMuted(bool muted);
    bool muted() const { return muted_; }

    // Where `name` would be played from, or empty when it is not there.
    static QString locate(const QString& name, const QStringList& folders = defaultFolders());
    // Beside the executable, then the installed data folder where the system
    // has one apart from the program (not on Windows).
    static QStringList defaultFolders();

    // Whether the file at `path` is a sound the output would play: it may
    // be missing, or be there and not be a sound the output can read.
    enum class Playable { Yes, Missing, NotASound };
    static Playable playable(const QString& path);

private:
    class Worker;
    QThread* thread_;
    Worker* worker_;
    // The latest wish, shared with the player's thread, which may outlive us.
    std::shared_ptr<std::atomic<quint64>> latest_;
    std::function<Clock::time_point()> now_;
    bool muted_ = false;

    void post(const QString& name);
};
