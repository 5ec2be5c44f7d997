// The sound player: where sounds are looked for, what reaches the output
// and when, and that nothing the output does can hold the caller. The
// output is a recording stand-in that can be held, as a hung sound server
// would hold the real one; the real one is heard in the display tests.
#include "platform/sound.h"
#include "platform/soundout/pulseoutput.h"
#include "platform/soundoutput.h"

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

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    bool held = false; // play() does not return while set
    bool woken = false;
    bool idle = false; // in wait(), nothing to do
    int wakes = 0;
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
    // Neither busy nor woken: whatever was asked for has been handed over.
    bool waitIdle()
    {
        return waitFor([&] { return idle && !woken; });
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
    explicit RecordingOutput(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
    ~RecordingOutput() override
    {
        std::lock_guard lock(log_->mutex);
        log_->destroyed = true;
        log_->changed.notify_all();
    }
    void prepare(const QString& path) override { record(QStringLiteral("prepare ") + path); }
    void play(const QString& path) override
    {
        record(QStringLiteral("play ") + path);
        std::unique_lock lock(log_->mutex);
        log_->changed.wait(lock, [this] { return !log_->held; });
    }
    void wait() override
    {
        std::unique_lock lock(log_->mutex);
        log_->idle = true;
        log_->changed.notify_all();
        log_->changed.wait(lock, [this] { return log_->woken; });
        log_->woken = false;
        log_->idle = false;
    }
    void wake() override
    {
        std::lock_guard lock(log_->mutex);
        log_->woken = true;
        ++log_->wakes;
        log_->changed.notify_all();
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

TEST(SoundLookup, TheDefaultFoldersAreTheProgramsOwn)
{
    const QStringList folders = SoundPlayer::defaultFolders();
    ASSERT_EQ(folders.size(), 2);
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
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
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
    ASSERT_TRUE(log->waitCalls(3));
    ASSERT_TRUE(log->waitIdle());
    // b was overtaken before it could start; the mute's stop too.
    EXPECT_EQ(log->seen(), (QStringList {"play " + dir.filePath("a.wav"),
                                         "prepare " + dir.filePath("b.wav"),
                                         "play " + dir.filePath("c.wav")}));
}

TEST(SoundPlayer, MutingStopsTheSoundAndKeepsTheNextOnesFromTheOutput)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.wav"), "RIFF");
    auto log = std::make_shared<OutputLog>();
    SoundPlayer player(recordingInto(log), {dir.path()});
    const QString a = "play " + dir.filePath("a.wav");
    player.play("a.wav");
    ASSERT_TRUE(log->waitCalls(1));

    player.setMuted(true);
    EXPECT_TRUE(player.muted());
    ASSERT_TRUE(log->waitCalls(2));
    ASSERT_TRUE(log->waitIdle());
    const int wakes = log->wakes;
    player.play("a.wav");
    player.play("a.wav");
    // Not even handed to the player's thread.
    EXPECT_EQ(log->wakes, wakes);

    player.setMuted(false);
    EXPECT_FALSE(player.muted());
    player.play("a.wav");
    ASSERT_TRUE(log->waitCalls(3));
    EXPECT_EQ(log->seen(), (QStringList {a, "play ", a}));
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
    auto log = std::make_shared<OutputLog>();
    auto player = std::make_unique<SoundPlayer>(recordingInto(log), QStringList {});
    ASSERT_TRUE(log->waitIdle());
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

// --- Reading the wave files -----------------------------------------------

// A 16-bit PCM wave file image.
QByteArray pcmWave(int rate, int channels, const QList<qint16>& samples, int claimedBytes = -1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int dataBytes = claimedBytes >= 0 ? claimedBytes : int(samples.size()) * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(rate)
        << quint32(rate * channels * 2) << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(dataBytes);
    for (qint16 s : samples)
        out << s;
    return bytes;
}

TEST(ReadWave, TakesSoundFilesWholeAndRefusesTheRest)
{
    QTemporaryDir dir;
    const QList<qint16> tone {0, 1000, -1000, 32767, -32768, 5};
    writeFile(dir.filePath("mono.wav"), pcmWave(22050, 1, tone));
    writeFile(dir.filePath("stereo.wav"), pcmWave(44100, 2, tone));
    writeFile(dir.filePath("text.wav"), "this is not a wave file");
    writeFile(dir.filePath("empty.wav"), "");
    writeFile(dir.filePath("nodata.wav"), pcmWave(44100, 1, {}));
    writeFile(dir.filePath("cut.wav"), pcmWave(44100, 1, tone).left(44 + 4));
    // A minute long: far beyond a game's sound.
    writeFile(dir.filePath("long.wav"), pcmWave(8000, 1, QList<qint16>(8000 * 60, 7)));

    const auto mono = readWave(dir.filePath("mono.wav"));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->rate, 22050);
    EXPECT_EQ(mono->channels, 1);
    EXPECT_EQ(QList<qint16>(mono->samples.begin(), mono->samples.end()), tone);

    const auto stereo = readWave(dir.filePath("stereo.wav"));
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->samples.size(), size_t(tone.size()));

    // A file cut short keeps what it has.
    const auto cut = readWave(dir.filePath("cut.wav"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->samples.size(), 2u);

    for (const char* name : {"text.wav", "empty.wav", "nodata.wav", "long.wav", "missing.wav"})
        EXPECT_FALSE(readWave(dir.filePath(name))) << name;
}

} // namespace
