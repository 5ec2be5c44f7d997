#include "platform/sound.h"

#include "platform/soundoutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

namespace {

// How long the window waits, at the end, for the player's thread to tidy
// up. It only has to let go of its sound server, which takes no waiting;
// a thread stuck on a hung server is left behind rather than waited for.
constexpr auto kExitWait = std::chrono::milliseconds(500);

bool bareName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u".."
        && name != u".";
}

} // namespace

struct SoundPlayer::Shared {
    explicit Shared(QStringList f) : folders(std::move(f)) {}

    const QStringList folders;
    std::mutex mutex;
    std::condition_variable ended;
    // All below under the mutex.
    SoundOutput* output = nullptr; // while it exists, to wake it
    QStringList toPrepare;
    std::optional<QString> toPlay; // the latest sound asked for; "" stops
    bool quit = false;
    bool finished = false;
};

// The player's thread: takes the latest notes, hands them to the output,
// and waits with it for the next.
void SoundPlayer::run(const std::shared_ptr<Shared>& shared, const OutputMaker& makeOutput)
{
    auto& s = *shared;
    std::unique_ptr<SoundOutput> output = makeOutput ? makeOutput() : nullptr;
    {
        std::lock_guard lock(s.mutex);
        s.output = output.get();
    }
    while (output) {
        QStringList prepare;
        std::optional<QString> play;
        {
            std::lock_guard lock(s.mutex);
            if (s.quit)
                break;
            prepare.swap(s.toPrepare);
            play.swap(s.toPlay);
        }
        for (const QString& name : prepare) {
            const QString path = SoundPlayer::locate(name, s.folders);
            if (!path.isEmpty())
                output->prepare(path);
        }
        // A missing file still stops the sound under way, as a new one would.
        if (play)
            output->play(SoundPlayer::locate(*play, s.folders));
        output->wait();
    }
    {
        std::lock_guard lock(s.mutex);
        s.output = nullptr;
    }
    output.reset();
    {
        std::lock_guard lock(s.mutex);
        s.finished = true;
    }
    s.ended.notify_all();
}

SoundPlayer::SoundPlayer(OutputMaker makeOutput, QStringList folders)
    : shared_(std::make_shared<Shared>(std::move(folders)))
{
    // Signals stay with the window's thread: the player's thread takes none
    // but the faults that no thread can put off.
    sigset_t blocked, previous;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
        sigdelset(&blocked, fault);
    pthread_sigmask(SIG_SETMASK, &blocked, &previous);
    worker_ = std::thread(run, shared_, std::move(makeOutput));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

SoundPlayer::~SoundPlayer()
{
    std::unique_lock lock(shared_->mutex);
    shared_->quit = true;
    if (shared_->output)
        shared_->output->wake();
    if (shared_->ended.wait_for(lock, kExitWait, [this] { return shared_->finished; })) {
        lock.unlock();
        worker_.join();
    } else {
        // It holds its own share of what it uses.
        worker_.detach();
    }
}

void SoundPlayer::post(const std::function<void(Shared&)>& note)
{
    std::lock_guard lock(shared_->mutex);
    note(*shared_);
    if (shared_->output)
        shared_->output->wake();
}

void SoundPlayer::prepare(const QStringList& names)
{
    post([&names](Shared& s) { s.toPrepare += names; });
}

void SoundPlayer::play(const QString& name)
{
    if (muted_)
        return;
    post([&name](Shared& s) { s.toPlay = name; });
}

void SoundPlayer::setMuted(bool muted)
{
    muted_ = muted;
    if (muted)
        post([](Shared& s) { s.toPlay = QString(); });
}

QStringList SoundPlayer::defaultFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (exeDir.isEmpty())
        return {};
    return {exeDir, QDir::cleanPath(exeDir + QStringLiteral("/../" DATA_SUBDIR))};
}

QString SoundPlayer::locate(const QString& name, const QStringList& folders)
{
    // Only a bare file name: a path could reach outside our folders.
    if (!bareName(name))
        return {};
    for (const QString& folder : folders) {
        // A relative folder would be read from the current one.
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo file(QDir(folder), name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}
