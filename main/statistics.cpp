// The statistics: counts kept from the game's events, this game's in memory,
// all games' added to the settings as they come, off the game's thread.
#include "main/statistics.h"

#include "main/paytable.h"
#include "main/settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <map>
#include <optional>

using Tally = Statistics::Tally;
using Delta = Statistics::Delta;

struct Statistics::Report {
    quint64 through = 0; // the last event it tells of
    Tally all;           // all games, written or not
    QStringList damaged;
    bool kept = true;
};

namespace {

constexpr qint64 kMostGain = std::ranges::max(payout::kPaytable, {}, &payout::Line::gain).gain;

// The settings keys of a tally, with the most each can honestly hold.
struct Key {
    const char* name;
    qint64 Tally::*field;
    qint64 most;
};
const Key kKeys[] = {
    {settings::kPulls, &Tally::pulls, Statistics::kMostPulls},
    {settings::kDraws, &Tally::draws, Statistics::kMostPulls},
    {settings::kWins, &Tally::wins, Statistics::kMostPulls},
    {settings::kWon, &Tally::won, Statistics::kMostPulls * kMostGain},
    {settings::kBiggest, &Tally::biggest, kMostGain},
    {settings::kLongestDry, &Tally::longestDry, Statistics::kMostPulls},
    {settings::kDry, &Tally::dry, Statistics::kMostPulls},
    {settings::kRefills, &Tally::refills, Statistics::kMostPulls},
};

// A stored count, or nothing when what is stored is none.
std::optional<qint64> countOf(const QVariant& value, qint64 most)
{
    if (!value.isValid())
        return 0;
    bool ok = false;
    qint64 n = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        n = value.toString().toLongLong(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        n = value.toLongLong(&ok);
        break;
    default:
        break;
    }
    if (!ok || n < 0 || n > most)
        return std::nullopt;
    return n;
}

// All games' figures as the file holds them; a damaged one counts from
// nothing, and its key goes into `damaged`.
Tally readTally(const QSettings& s, QStringList* damaged)
{
    Tally t;
    const auto read = [&](const QString& key, qint64& into, qint64 most) {
        const std::optional<qint64> n = countOf(s.value(key), most);
        into = n.value_or(0);
        if (!n)
            damaged->append(key);
    };
    for (const Key& k : kKeys)
        read(QLatin1String(k.name), t.*k.field, k.most);
    for (int i = 0; i < Statistics::kLines; ++i)
        read(settings::lineWinsKey(i), t.lineWins[i], Statistics::kMostPulls);
    // The run going on is a run without a win too, whichever of them was
    // set afresh.
    t.longestDry = std::max(t.longestDry, t.dry);
    return t;
}

void writeTally(QSettings& s, const Tally& t)
{
    for (const Key& k : kKeys)
        s.setValue(QLatin1String(k.name), t.*k.field);
    for (int i = 0; i < Statistics::kLines; ++i)
        s.setValue(settings::lineWinsKey(i), t.lineWins[i]);
}

} // namespace

// Adds the game's events to the file, on a thread of its own. Each write
// reads what is stored, adds what came since the last one and writes the
// sums back, all under a lock that every game takes: two games open at once
// each add their own events, and none writes over the other's.
class StatisticsStore final : public QObject {
public:
    using Tell = std::function<void(const Statistics::Report&)>;
    StatisticsStore(const QString& fileName, const Tally& stored, Tell tell)
        : fileName_(fileName)
        , lockName_(QFileInfo(fileName).absolutePath() + QStringLiteral("/kolbrix-stats.lock"))
        , known_(stored)
        , tell_(std::move(tell))
    {
    }

    void add(quint64 event, const Delta& delta)
    {
        Statistics::append(pending_, delta);
        through_ = event;
        writeSoon();
    }
    void reset(quint64 event)
    {
        pending_ = {};
        resetPending_ = true;
        through_ = event;
        writeSoon();
    }
    // Writes what waits, if anything does.
    void write()
    {
        if (resetPending_ || pending_ != Delta {} || !otherSettings_.empty())
            check();
    }
    void keep(const QString& key, const QVariant& value)
    {
        otherSettings_.insert_or_assign(key, value);
        writeSoon();
    }
    // Writes what waits, or with nothing waiting reads what other games
    // wrote and tries whether it could write; tells how it went.
    void check();

private:
    const QString fileName_;
    const QString lockName_;
    Tally known_; // the file as last read or written
    Delta pending_;
    bool resetPending_ = false;
    // The game's other settings waiting to be written, the latest of each.
    std::map<QString, QVariant> otherSettings_;
    quint64 through_ = 0;
    bool writeQueued_ = false;
    Tell tell_;

    // After the events already queued: a burst of them is one write.
    void writeSoon()
    {
        if (writeQueued_)
            return;
        writeQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                writeQueued_ = false;
                write();
            },
            Qt::QueuedConnection);
    }
    bool writeUnderLock(QStringList* damaged);
};

// One wait for the lock is this long at most; then the events wait for the
// next write.
constexpr int kLockWaitMs = 3000;
// A write the system refuses is tried again this many times, this far apart.
constexpr int kWriteTries = 20;
constexpr int kWriteRetryMs = 25;

void StatisticsStore::check()
{
    Statistics::Report report;
    report.through = through_;
    report.kept = writeUnderLock(&report.damaged);
    report.all = resetPending_ ? Tally {} : known_;
    Statistics::apply(report.all, pending_);
    tell_(report);
}

bool StatisticsStore::writeUnderLock(QStringList* damaged)
{
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    QLockFile lock(lockName_);
    if (!lock.tryLock(kLockWaitMs))
        return false;
    QSettings s = settings::open();
    // What other games wrote since this one last looked.
    s.sync();
    const QDateTime before = QFileInfo(fileName_).lastModified();
    const Tally stored = resetPending_ ? Tally {} : readTally(s, damaged);
    Tally sums = stored;
    Statistics::apply(sums, pending_);
    const bool adding = resetPending_ || pending_ != Delta {};
    if (adding) {
        if (resetPending_)
            s.remove(QLatin1String(settings::kStatsGroup));
        writeTally(s, sums);
    }
    for (const auto& [key, value] : otherSettings_)
        s.setValue(key, value);
    const bool writing = adding || !otherSettings_.empty();
    bool written = s.status() == QSettings::NoError && s.isWritable();
    if (writing) {
        s.sync();
        written = s.status() == QSettings::NoError && s.isWritable();
        // On Windows a file another program has open for reading (another
        // game looking at it, an indexer) cannot be replaced: the write
        // fails for a moment. The keys wait in the file's shared copy, and a
        // fresh look writes them; no other game writes under the lock.
        for (int i = 0; !written && s.isWritable() && i < kWriteTries; ++i) {
            QThread::msleep(kWriteRetryMs);
            const QSettings again = settings::open();
            written = again.status() == QSettings::NoError;
        }
        if (!written) {
            // The keys given up on would otherwise be written by the next
            // look at the file, as well as added again then: they go back to
            // what the file holds.
            writeTally(s, stored);
        }
    }
    if (!written) {
        known_ = stored;
        return false;
    }
    known_ = sums;
    pending_ = {};
    resetPending_ = false;
    otherSettings_.clear();
    // QSettings reads its file again only when its size or time has
    // changed: another game's write of the same size within one tick of the
    // file system's clock would go unseen here, and be written over. So
    // each write leaves the file later than the one before it (the file
    // opened for writing: Windows sets its times only so).
    QFile file(fileName_);
    if (writing && before.isValid() && QFileInfo(fileName_).lastModified() <= before
        && file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
    return true;
}

// ---------------------------------------------------------------------------

void Statistics::apply(Tally& t, const Delta& d)
{
    const Tally& c = d.counts;
    for (qint64 Tally::*f : {&Tally::pulls, &Tally::draws, &Tally::wins, &Tally::won, &Tally::refills})
        t.*f += c.*f;
    for (int i = 0; i < kLines; ++i)
        t.lineWins[i] += c.lineWins[i];
    t.biggest = std::max(t.biggest, c.biggest);
    if (c.wins == 0) {
        t.dry += c.dry;
    } else {
        // The run going on ends at the first win; the delta's own runs and
        // its last one follow.
        t.longestDry = std::max({t.longestDry, t.dry + d.leadDry, c.longestDry});
        t.dry = c.dry;
    }
    t.longestDry = std::max(t.longestDry, t.dry);
}

void Statistics::append(Delta& d, const Delta& next)
{
    if (d.counts.wins == 0)
        d.leadDry += next.leadDry;
    apply(d.counts, next);
}

Delta Statistics::pull()
{
    Delta d;
    d.counts.pulls = 1;
    return d;
}

Delta Statistics::draw(int line)
{
    Delta d;
    Tally& c = d.counts;
    c.draws = 1;
    if (line < 0 || line >= kLines) {
        c.dry = c.longestDry = d.leadDry = 1;
        return d;
    }
    const int gain = payout::kPaytable[line].gain;
    c.wins = 1;
    c.won = gain;
    c.biggest = gain;
    c.lineWins[line] = 1;
    return d;
}

Delta Statistics::refill()
{
    Delta d;
    d.counts.refills = 1;
    return d;
}

Statistics::Statistics(QObject* parent)
    : QObject(parent)
    , thread_(new QThread(this))
{
    // All games' figures as the game starts, on its own thread: it reads
    // the settings as it opens anyway.
    {
        QSettings s = settings::open();
        fileName_ = s.fileName();
        base_ = all_ = readTally(s, &damaged_);
    }
    store_ = new StatisticsStore(fileName_, base_, [this](const Report& r) {
        QMetaObject::invokeMethod(
            this, [this, r] { reported(r); }, Qt::QueuedConnection);
    });
    store_->moveToThread(thread_);
    thread_->setObjectName(QStringLiteral("statistics"));
    thread_->start();
}

Statistics::~Statistics()
{
    // Nothing is told now: the window may be going too.
    QMetaObject::invokeMethod(
        store_, [store = store_] { store->write(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete store_;
}

void Statistics::toStore(std::function<void(StatisticsStore&)> work)
{
    QMetaObject::invokeMethod(
        store_, [store = store_, work = std::move(work)] { work(*store); }, Qt::QueuedConnection);
}

void Statistics::flush()
{
    QMetaObject::invokeMethod(
        store_, [store = store_] { store->write(); }, Qt::BlockingQueuedConnection);
    // Its report is on its way to this thread: take it now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void Statistics::keepSetting(const char* key, const QVariant& value)
{
    toStore([key = QString::fromLatin1(key), value](StatisticsStore& store) { store.keep(key, value); });
}

void Statistics::checkKept()
{
    toStore([](StatisticsStore& store) { store.check(); });
}

void Statistics::count(const Delta& delta)
{
    apply(game_, delta);
    apply(all_, delta);
    unwritten_.emplace_back(++sent_, delta);
    toStore([n = sent_, delta](StatisticsStore& store) { store.add(n, delta); });
    emit changed();
}

void Statistics::reported(const Report& r)
{
    while (!unwritten_.empty() && unwritten_.front().first <= r.through)
        unwritten_.pop_front();
    // A report from before the last Reset tells of figures now gone.
    if (r.through >= resetAt_)
        base_ = r.all;
    all_ = base_;
    for (const auto& [n, delta] : unwritten_)
        apply(all_, delta);
    for (const QString& key : r.damaged)
        if (!damaged_.contains(key))
            damaged_ << key;
    kept_ = r.kept;
    emit changed();
}

void Statistics::pulled(int credit)
{
    if (credits_.isEmpty())
        credits_.push_back(credit + 1);
    credits_.push_back(credit);
    count(pull());
}

void Statistics::drawn(int line, int credit)
{
    if (line >= kLines)
        line = -1;
    if (line >= 0)
        credits_.push_back(credit);
    count(draw(line));
}

void Statistics::refilled(int credit)
{
    if (!credits_.isEmpty())
        credits_.push_back(credit);
    count(refill());
}

void Statistics::reset()
{
    game_ = {};
    base_ = {};
    all_ = {};
    credits_.clear();
    damaged_.clear();
    unwritten_.clear();
    resetAt_ = ++sent_;
    toStore([n = resetAt_](StatisticsStore& store) { store.reset(n); });
    emit changed();
}
