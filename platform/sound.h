#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

class SoundOutput;

// Plays the game's wave files without waiting for them. A new sound stops
// the one still playing. Files are looked up by bare name in the program's
// own folders only, never in the current folder; a missing or bad file, or
// no sound server, plays nothing and the game goes on.
//
// The window's thread only leaves a note of what it wants: the output runs
// on a thread of the player's own, which takes the latest note whenever it
// is free. A sound server that hangs or dies can hold that thread, never
// the window.
class SoundPlayer {
public:
    // Makes the output; called on the player's thread, so that connecting
    // to a sound server costs the window nothing. May give nothing: the
    // player then stays silent.
    using OutputMaker = std::function<std::unique_ptr<SoundOutput>()>;

    explicit SoundPlayer(OutputMaker makeOutput, QStringList folders = defaultFolders());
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
    // Beside the executable, then the installed data folder.
    static QStringList defaultFolders();

private:
    // What the window's thread and the player's share.
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    bool muted_ = false;

    void post(const std::function<void(Shared&)>& note);
    static void run(const std::shared_ptr<Shared>& shared, const OutputMaker& makeOutput);
};
