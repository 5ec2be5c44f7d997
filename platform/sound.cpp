#include "platform/sound.h"

#include "platform/soundoutput.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <vector>

namespace {

// How long the window waits, at the end, for the player's thread to tidy
// up. It only has to let go of its sound server, which takes no waiting;
// a thread stuck on a hung server is left behind rather than waited for.
constexpr auto kExitWait = std::chrono::milliseconds(500);
// A sound that the output could only start later than this after it was
// asked for (the output was held by its server) would be out of step with
// the game, and is dropped.
constexpr auto kStartWithin = std::chrono::milliseconds(500);

bool bareName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u".."
        && name != u".";
}

} // namespace

// Lives on the player's thread and drives the output there.
class SoundPlayer::Worker final : public QObject {
public:
    Worker(OutputMaker makeOutput, QStringList folders,
           std::shared_ptr<std::atomic<quint64>> latest, std::function<Clock::time_point()> now)
        : makeOutput_(std::move(makeOutput)), folders_(std::move(folders)),
          latest_(std::move(latest)), now_(std::move(now))
    {
    }

    void start()
    {
        if (makeOutput_)
            output_ = makeOutput_();
        makeOutput_ = nullptr;
    }

    void prepare(const QStringList& names)
    {
        if (!output_)
            return;
        for (const QString& name : names) {
            const QString path = SoundPlayer::locate(name, folders_);
            if (!path.isEmpty())
                output_->prepare(path);
        }
    }

    // `name` empty only stops the sound under way.
    void play(const QString& name, quint64 wish, Clock::time_point startBy)
    {
        // Overtaken while the output was busy: the later wish stops or
        // replaces the sound in its turn.
        if (!output_ || wish != latest_->load())
            return;
        // A missing file still stops the sound under way, as a new one
        // would; so does a sound asked for too long ago.
        const bool inStep = now_() <= startBy;
        output_->play(inStep ? SoundPlayer::locate(name, folders_) : QString(), startBy);
    }

    void finish()
    {
        output_.reset();
        QThread::currentThread()->quit();
    }

private:
    OutputMaker makeOutput_;
    const QStringList folders_;
    const std::shared_ptr<std::atomic<quint64>> latest_;
    const std::function<Clock::time_point()> now_;
    std::unique_ptr<SoundOutput> output_;
};

SoundPlayer::SoundPlayer(OutputMaker makeOutput, QStringList folders,
                         std::function<Clock::time_point()> now)
    : thread_(new QThread),
      latest_(std::make_shared<std::atomic<quint64>>(0)),
      now_(std::move(now))
{
    thread_->setObjectName(QStringLiteral("sound"));
    worker_ = new Worker(std::move(makeOutput), std::move(folders), latest_, now_);
    worker_->moveToThread(thread_);
    // Whether the thread ends at once or is left to end on its own.
    QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->start(); }, Qt::QueuedConnection);
}

SoundPlayer::~SoundPlayer()
{
    // Queued behind every wish, so those still to come go first; but each
    // of them is overtaken by now, bar the latest.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->finish(); }, Qt::QueuedConnection);
    if (thread_->wait(QDeadlineTimer(kExitWait))) {
        delete thread_;
        return;
    }
    // Stuck on its output: left to end on its own. It holds its own share
    // of what it uses; its QThread may not be deleted while it runs, so it
    // is kept where it stays reachable.
    static auto* leftBehind = new std::vector<QThread*>;
    leftBehind->push_back(thread_);
}

void SoundPlayer::post(const QString& name)
{
    const quint64 wish = latest_->fetch_add(1) + 1;
    QMetaObject::invokeMethod(
        worker_, [w = worker_, name, wish, startBy = now_() + kStartWithin] {
            w->play(name, wish, startBy);
        },
        Qt::QueuedConnection);
}

void SoundPlayer::prepare(const QStringList& names)
{
    QMetaObject::invokeMethod(worker_, [w = worker_, names] { w->prepare(names); },
                              Qt::QueuedConnection);
}

void SoundPlayer::play(const QString& name)
{
    if (muted_)
        return;
    post(name);
}

void SoundPlayer::setMuted(bool muted)
{
    muted_ = muted;
    if (muted)
        post(QString());
}

QStringList SoundPlayer::defaultFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (exeDir.isEmpty())
        return {};
    // A system with no data folder apart from the program's has none named.
    if (sizeof(DATA_SUBDIR) == 1)
        return {exeDir};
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
