// The sound player: where sounds are looked for, what reaches the output
// and when, and that nothing the output does can hold the caller. The
// output is a recording stand-in that can be held, as a hung sound server
// would hold the real one; the real one is heard in the display tests.
#include "platform/sound.h"
#include "platform/soundoutput.h"

#include "wavebytes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough for any machine, short enough to fail fast.
constexpr auto kPatience = 5s;

// The current folder, changed for one test.
class InFolder {
public:
    explicit InFolder(const QString& path) : before_(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(path));
    }
    ~InFolder() { QDir::setCurrent(before_); }

private:
    QString before_;
};

// What the player's thread did with the output, seen from the test.
struct OutputLog {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList calls; // "prepare PATH" or "play PATH"
    SoundOutput::Clock::time_point lastStartBy;
    bool held = false; // play() does not return while set
    bool made = false;
    bool destroyed = false;

    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, done);
    }
    bool waitCalls(int n)
    {
        return waitFor([&] { return calls.size() >= n; });
    }
    bool waitCall(const QString& call)
    {
        return waitFor([&] { return calls.contains(call); });
    }
    void hold(bool on)
    {
        std::lock_guard lock(mutex);
        held = on;
        changed.notify_all();
    }
    QStringList seen()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class RecordingOutput final : public SoundOutput {
public:
    explicit RecordingOutput(std::shared_ptr<OutputLog> log) : log_(std::move(log))
    {
        std::lock_guard lock(log_->mutex);
        log_->made = true;
        log_->changed.notify_all();
    }
    ~RecordingOutput() override
    {
        std::lock_guard lock(log_->mutex);
        log_->destroyed = true;
        log_->changed.notify_all();
    }
    void prepare(const QString& path) override { record(QStringLiteral("prepare ") + path); }
    void play(const QString& path, Clock::time_point startBy) override
    {
        record(QStringLiteral("play ") + path);
        std::unique_lock lock(log_->mutex);
        log_->lastStartBy = startBy;
        log_->changed.wait(lock, [this] { return !log_->held; });
    }

private:
    std::shared_ptr<OutputLog> log_;

    void record(const QString& call)
    {
        std::lock_guard lock(log_->mutex);
        log_->calls << call;
        log_->changed.notify_all();
    }
};

SoundPlayer::OutputMaker recordingInto(const std::shared_ptr<OutputLog>& log)
{
    return [log] { return std::make_unique<RecordingOutput>(log); };
}

// The player's wishes reach its thread in order: once this file's
// preparation is seen, every wish before it has been dealt with.
const char* const kMarker = "marker.wav";

void handledSoFar(SoundPlayer& player, OutputLog& log, const QString& dir)
{
    player.prepare({kMarker});
    ASSERT_TRUE(log.waitCall("prepare " + QDir(dir).filePath(kMarker)));
}

// Runs `call` and says whether it came back within `limit`. A call that
// does not is freed by letting the output go, so the test can end.
bool returnsWithin(std::chrono::milliseconds limit, OutputLog& log,
                   const std::function<void()>& call)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread caller([&] {
        call();
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    bool inTime;
    {
        std::unique_lock lock(m);
        inTime = cv.wait_for(lock, limit, [&] { return done; });
    }
    log.hold(false);
    caller.join();
    return inTime;
}

// --- Where sounds are found -------------------------------------------------

TEST(SoundLookup, BareNamesFromTheGivenFoldersInOrderAndNowhereElse)
{
    QTemporaryDir exe, data, cwd;
    writeFile(exe.filePath("Sonrotation.wav"), "RIFF");
    writeFile(data.filePath("Sonrotation.wav"), "RIFF");
    writeFile(data.filePath("Songain.wav"), "RIFF");
    writeFile(cwd.filePath("Other.wav"), "RIFF");
    QDir(data.path()).mkdir("sub");
    writeFile(data.filePath("sub/Deep.wav"), "RIFF");
    InFolder in(cwd.path());
    // A relative folder would mean the current one: it is never used.
    const QStringList folders {exe.path(), data.path(), ".", ""};

    const struct {
        const char* name;
        QString expected;
    } cases[] = {
        {"Sonrotation.wav", exe.filePath("Sonrotation.wav")}, // the first folder wins
        {"Songain.wav", data.filePath("Songain.wav")},
        {"Other.wav", {}}, // only in the current folder
        {"sub/Deep.wav", {}},
        {"../Other.wav", {}},
        {"/etc/passwd", {}},
        {"sub", {}}, // a folder is not a sound
        {"..", {}},
        {".", {}},
        {"", {}},
        {"a\\b.wav", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundPlayer::locate(QString::fromLatin1(c.name), folders), c.expected) << c.name;
}

// The program's folder first; what follows it is the system's (see
// test_sound_<system>.cpp).
TEST(SoundLookup, TheDefaultFoldersAreTheProgramsOwn)
{
    const QStringList folders = SoundPlayer::defaultFolders();
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders[0], QCoreApplication::applicationDirPath());
    for (const QString& f : folders)
        EXPECT_TRUE(QDir::isAbsolutePath(f)) << qPrintable(f);
}

// --- What reaches the output ----------------------------------------------

TEST(SoundPlayer, NeverPlaysASoundFromTheCurrentFolder)
{
    QTemporaryDir cwd;
    writeFile(cwd.filePath("Stray.wav"), "RIFF");
    InFolder in(cwd.path());
    auto log = std::make_shared<OutputLog>();
    SoundPlayer player(recordingInto(log));
    player.play("Stray.wav");
    ASSERT_TRUE(log->waitCalls(1));
    // Nothing to play: only the sound under way is stopped.
    EXPECT_EQ(log->seen(), QStringList {"play "});
}

TEST(SoundPlayer, GetsItsSoundsReadyAheadAndPlaysThemFromItsFolders)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("spin.wav"), "RIFF");
    writeFile(dir.filePath("win.wav"), "RIFF");
    auto log = std::make_shared<OutputLog>();
    SoundPlayer player(recordingInto(log), {dir.path()});
    player.prepare({"spin.wav", "missing.wav", "win.wav"});
    player.play("spin.wav");
    ASSERT_TRUE(log->waitCalls(3));
    EXPECT_EQ(log->seen(), (QStringList {"prepare " + dir.filePath("spin.wav"),
                                         "prepare " + dir.filePath("win.wav"),
                                         "play " + dir.filePath("spin.wav")}));
}

TEST(SoundPlayer, AHeldOutputHoldsNoCallAndGetsOnlyTheLatestSoundOnceFree)
{
    QTemporaryDir dir;
    for (const char* name : {"a.wav", "b.wav", "c.wav", kMarker})
        writeFile(dir.filePath(name), "RIFF");
    auto log = std::make_shared<OutputLog>();
    SoundPlayer player(recordingInto(log), {dir.path()});
    log->hold(true);
    player.play("a.wav");
    ASSERT_TRUE(log->waitCalls(1)); // the output is now stuck in it

    EXPECT_TRUE(returnsWithin(1s, *log, [&] {
        player.play("b.wav");
        player.prepare({"b.wav"});
        player.play("c.wav");
        player.setMuted(true);
        player.setMuted(false);
        player.play("c.wav");
    }));
    handledSoFar(player, *log, dir.path());
    // b was overtaken before it could start; the mute's stop too.
    EXPECT_EQ(log->seen(), (QStringList {"play " + dir.filePath("a.wav"),
                                         "prepare " + dir.filePath("b.wav"),
                                         "play " + dir.filePath("c.wav"),
                                         "prepare " + dir.filePath(kMarker)}));
}

// A sound that waited for a held output is started only while it is still
// in step with the game; later, it only stops the one under way.
TEST(SoundPlayer, ASoundHeldUpTooLongIsDroppedAndTheOutputToldTheDeadline)
{
    using Clock = SoundPlayer::Clock;
    const struct {
        int heldMs;
        bool plays;
    } cases[] = {{0, true}, {500, true}, {501, false}, {30000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heldMs);
        QTemporaryDir dir;
        for (const char* name : {"a.wav", "b.wav", kMarker})
            writeFile(dir.filePath(name), "RIFF");
        std::atomic<qint64> nowMs = 1000;
        auto log = std::make_shared<OutputLog>();
        SoundPlayer player(recordingInto(log), {dir.path()},
                           [&] { return Clock::time_point(std::chrono::milliseconds(nowMs)); });
        log->hold(true);
        player.play("a.wav");
        ASSERT_TRUE(log->waitCalls(1));
        player.play("b.wav"); // asked at 1000 ms
        nowMs += c.heldMs;
        log->hold(false);
        handledSoFar(player, *log, dir.path());
        EXPECT_EQ(log->seen().value(1), "play " + (c.plays ? dir.filePath("b.wav") : QString()));
        // The output gives up a start that only its server holds up as long.
        EXPECT_EQ(log->lastStartBy, Clock::time_point(1500ms));
    }
}

TEST(SoundPlayer, MutingStopsTheSoundAndKeepsTheNextOnesFromTheOutput)
{
    QTemporaryDir dir;
    for (const char* name : {"a.wav", kMarker})
        writeFile(dir.filePath(name), "RIFF");
    auto log = std::make_shared<OutputLog>();
    SoundPlayer player(recordingInto(log), {dir.path()});
    const QString a = "play " + dir.filePath("a.wav");
    const QString marker = "prepare " + dir.filePath(kMarker);
    player.play("a.wav");
    ASSERT_TRUE(log->waitCalls(1));

    player.setMuted(true);
    EXPECT_TRUE(player.muted());
    player.play("a.wav");
    player.play("a.wav");
    handledSoFar(player, *log, dir.path());
    EXPECT_EQ(log->seen(), (QStringList {a, "play ", marker}));

    player.setMuted(false);
    EXPECT_FALSE(player.muted());
    player.play("a.wav");
    ASSERT_TRUE(log->waitCalls(4));
    EXPECT_EQ(log->seen(), (QStringList {a, "play ", marker, a}));
}

TEST(SoundPlayer, EndsPromptlyAndLeavesAStuckOutputToEndOnItsOwn)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.wav"), "RIFF");
    auto log = std::make_shared<OutputLog>();
    auto player = std::make_unique<SoundPlayer>(recordingInto(log), QStringList {dir.path()});
    log->hold(true);
    player->play("a.wav");
    ASSERT_TRUE(log->waitCalls(1));

    EXPECT_TRUE(returnsWithin(2s, *log, [&] { player.reset(); }));
    // Let go, the left thread ends and lets go of the output.
    EXPECT_TRUE(log->waitFor([&] { return log->destroyed; }));
}

TEST(SoundPlayer, EndsAtOnceWithAnIdleOutput)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(kMarker), "RIFF");
    auto log = std::make_shared<OutputLog>();
    auto player = std::make_unique<SoundPlayer>(recordingInto(log), QStringList {dir.path()});
    handledSoFar(*player, *log, dir.path());
    player.reset();
    // Joined, not left behind: the output is gone by the time it returns.
    std::lock_guard lock(log->mutex);
    EXPECT_TRUE(log->destroyed);
}

// No sound server at all: the output is asked for once, off the window's
// thread, and every call after that is taken and let go, muting included.
TEST(SoundPlayer, WithNoOutputAtAllTheGameGoesOnSilently)
{
    std::atomic<int> made = 0;
    std::promise<std::thread::id> madeOn;
    {
        SoundPlayer player([&] {
            if (made++ == 0)
                madeOn.set_value(std::this_thread::get_id());
            return std::unique_ptr<SoundOutput>();
        });
        player.prepare({"Sonrotation.wav"});
        player.play("Sonrotation.wav");
        player.setMuted(true);
        EXPECT_TRUE(player.muted());
        player.play("Songain.wav");
        player.setMuted(false);
        EXPECT_FALSE(player.muted());
        player.play("Songain.wav");
        std::future<std::thread::id> asked = madeOn.get_future();
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_NE(asked.get(), std::this_thread::get_id());
    }
    EXPECT_EQ(made, 1) << "a missing output is not asked for again at each sound";
}

// --- Which files the output plays ----------------------------------------

TEST(SoundFile, PlayableOnlyWhenTheOutputReadsSoundFromIt)
{
    using P = SoundPlayer::Playable;
    QTemporaryDir dir;
    const QList<qint32> tone {0, 1000, -1000, 32767, -32768, 5, 300, -300};
    const QByteArray good = waveFile(1, 16, 1, tone);
    const struct {
        const char* name;
        QByteArray bytes;
        P expected;
    } cases[] = {
        {"mono16.wav", good, P::Yes},
        {"stereo16.wav", waveFile(1, 16, 2, tone), P::Yes},
        {"unsigned8.wav", waveFile(1, 8, 1, {0x80, 0xff, 0x00, 0x80}), P::Yes},
        // Cut short in its samples: it plays what it holds.
        {"cut-in-samples.wav", good.left(44 + 6), P::Yes},
        {"cut-in-header.wav", good.left(30), P::NotASound},
        {"header-only.wav", good.left(44), P::NotASound},
        {"no-samples.wav", waveFile(1, 16, 1, {}), P::NotASound},
        {"empty.wav", {}, P::NotASound},
        {"garbage.wav", QByteArray("\x13\x37 this is not a sound at all, only bytes"), P::NotASound},
        {"random.wav", QByteArray::fromHex("8f3a91c2d4e5f60718293a4b5c6d7e8f9aabbccddeeff0011223344556677889"),
         P::NotASound},
        // Sound files that libsndfile reads, but the output does not.
        {"float32.wav", waveFile(3, 32, 1, {0, 0x3f000000, 0, int(0xbf000000u)}), P::NotASound},
        {"pcm24.wav", waveFile(1, 24, 1, tone), P::NotASound},
    };
    for (const auto& c : cases) {
        writeFile(dir.filePath(c.name), c.bytes);
        EXPECT_EQ(SoundPlayer::playable(dir.filePath(c.name)), c.expected) << c.name;
    }
    QDir(dir.path()).mkdir("folder.wav");
    for (const QString& path : {dir.filePath("missing.wav"), dir.filePath("folder.wav"), QString()})
        EXPECT_EQ(SoundPlayer::playable(path), P::Missing) << qPrintable(path);
}

} // namespace
