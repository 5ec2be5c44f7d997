#include "facecardlibrary.h"

#include "cardslog.h"
#include "faceart.h"

#include "cardcode/card.h"
#include "platform/afterfirstpaint.h"
#include "platform/surface.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcCards, "kolbrix.cards", QtInfoMsg)

namespace {

// Enough for the whole deck on two screens of different density; past that
// the cache starts over rather than growing without bound.
constexpr qsizetype kMaxCachedFaces = 2 * card::kCards;

struct FaceKey {
    int card;
    QSize size;  // device pixels
    qreal devicePixelRatio;
    quint32 background;
    friend bool operator==(const FaceKey&, const FaceKey&) = default;
};

size_t qHash(const FaceKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.card, key.size.width(), key.size.height(), key.devicePixelRatio,
                      key.background);
}

// Copies `face` into the device rectangle `device` of `target` through a
// view that carries no ratio: the face already has the target's resolution,
// so it is copied, not resampled.
void blit(QImage& target, const QRect& device, const QImage& face)
{
    QImage view(target.bits(), target.width(), target.height(), target.bytesPerLine(),
                target.format());
    QPainter p(&view);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(device, face, face.rect());
}

// What a reel shows until its face is made: a plain card in the card's
// colours that already says which card it is.
void paintStandIn(QImage& target, const QRect& device, int code, quint32 background)
{
    QImage view(target.bits(), target.width(), target.height(), target.bytesPerLine(),
                target.format());
    QPainter p(&view);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(device, QColor::fromRgb(background));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setClipRect(device);
    faceart::paintPlaceholder(p, card::Card::fromCode(code), QRectF(device));
}

// The rest of the deck at one size, made ahead of need.
struct Ahead {
    explicit Ahead(QSize size)
        : size(size)
    {
        since.start();
    }
    const QSize size;
    QElapsedTimer since;
    std::atomic<int> left = 0;
    std::atomic<bool> dropped = false;
};

} // namespace

// Faces are made on a pool of one thread, one job a face, a paint's before
// those made ahead; the painting thread keeps the faces made and the paints
// waiting for one, takes finished faces from the cache, and never waits: for
// a face not made yet it paints a stand-in, and the job, once done, sends the
// face through the painting thread's event loop. Only the source is the
// worker's, and the jobs' few shared counters.
struct FaceCardLibrary::Impl : QObject {
    Impl(std::unique_ptr<FaceSource> from, std::function<void(int)> before)
        : source(std::move(from))
        , beforeEachFace(std::move(before))
    {
        // One thread, for good: one source, drawn from by one face at a time,
        // on the thread whose allocator pool holds what it reads.
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
    }

    // Jobs not begun are dropped; a face or a parse under way (neither can
    // be interrupted) is waited for before anything it uses goes. What it
    // sends goes with this object, unread.
    ~Impl() override
    {
        pool.clear();
        pool.waitForDone();
    }

    // A face wanted, and whether a paint waits for it. A paint's face asked
    // for while queued ahead is queued again in front, both jobs holding one
    // ticket: the first to start takes it and makes the face, the other
    // passes. A job not begun is withdrawn by taking its ticket first; one
    // begun always sends its face.
    enum class Ticket { Open, Taken, Withdrawn };
    using TicketPtr = std::shared_ptr<std::atomic<Ticket>>;
    static bool take(std::atomic<Ticket>& ticket, Ticket how)
    {
        Ticket open = Ticket::Open;
        return ticket.compare_exchange_strong(open, how);
    }
    struct Wanted {
        TicketPtr ticket;
        bool forAPaint;
    };
    struct Job {
        FaceKey key;
        TicketPtr ticket;
        std::shared_ptr<Ahead> ahead; // none for a paint's face
    };
    static constexpr int kReadyPriority = 2, kPaintPriority = 1, kAheadPriority = 0;

    // The source gets ready just after the program's first frame is shown,
    // or with the first call that needs it if that comes sooner; not with
    // the program, where it would only compete with the window's first paint
    // for the processor and memory. It is then ready before the idle reels
    // first need it, a second after start.
    void startReady()
    {
        if (!std::exchange(begun, true))
            pool.start([this] { source->ready(); }, kReadyPriority);
    }

    // The face if it is made; else a null image, and the face is asked for.
    // After one face at a new size, the rest of the deck at that size is
    // asked for too, so that a spin only blits.
    QImage face(const FaceKey& key)
    {
        std::vector<Job> jobs;
        const QImage made = faces.value(key);
        if (made.isNull())
            want(key, true, nullptr, jobs);
        if (!aheadAt || !sameSize(*aheadAt, key))
            makeAheadAt(key, jobs);
        submit(jobs);
        return made;
    }

    static bool sameSize(const FaceKey& a, const FaceKey& b)
    {
        return a.size == b.size && a.devicePixelRatio == b.devicePixelRatio
               && a.background == b.background;
    }

    // A job for `key`, unless one that serves is queued already.
    void want(const FaceKey& key, bool forAPaint, const std::shared_ptr<Ahead>& ahead,
              std::vector<Job>& jobs)
    {
        auto it = wanted.find(key);
        if (it == wanted.end())
            it = wanted.insert(key, {std::make_shared<std::atomic<Ticket>>(Ticket::Open), forAPaint});
        else if (!forAPaint || it->forAPaint)
            return;
        it->forAPaint = forAPaint;
        jobs.push_back({key, it->ticket, forAPaint ? nullptr : ahead});
    }

    void makeAheadAt(const FaceKey& key, std::vector<Job>& jobs)
    {
        // The size made ahead before is wanted no more.
        withdraw([](const Wanted& w) { return !w.forAPaint; });
        aheadAt = key;
        ahead = std::make_shared<Ahead>(key.size);
        const size_t before = jobs.size();
        for (int code = 0; code < card::kCards; ++code) {
            FaceKey next = key;
            next.card = code;
            if (!faces.contains(next))
                want(next, false, ahead, jobs);
        }
        ahead->left = int(jobs.size() - before);
    }

    void submit(const std::vector<Job>& jobs)
    {
        if (jobs.empty())
            return;
        begun = true;
        // All counted before any starts: the last job out lets the source go.
        queued += int(jobs.size());
        for (const Job& job : jobs)
            pool.start([this, job] { make(job); }, job.ahead ? kAheadPriority : kPaintPriority);
    }

    // On the worker.
    void make(const Job& job)
    {
        if (take(*job.ticket, Ticket::Taken)) {
            if (beforeEachFace)
                beforeEachFace(job.key.card);
            bool lacking = false;
            QImage image = source->make(job.key.card, job.key.size, job.key.background, lacking);
            image.setDevicePixelRatio(job.key.devicePixelRatio);
            QMetaObject::invokeMethod(
                this, [this, key = job.key, image, lacking] { deliver(key, image, lacking); },
                Qt::QueuedConnection);
        }
        if (job.ahead && --job.ahead->left == 0 && !job.ahead->dropped)
            qCDebug(lcCards) << "Card deck made at" << job.ahead->size << "in"
                             << job.ahead->since.elapsed() << "ms";
        if (--queued == 0)
            source->letGo();
    }

    // Told when the placeholder is first shown, not when made ahead.
    void shown(int code)
    {
        if (missing.test(code) && !warned.test(code)) {
            warned.set(code);
            qCWarning(lcCards) << "Card face" << faceart::elementId(card::Card::fromCode(code))
                               << "is missing from the deck; drawing a placeholder";
        }
    }

    // A paint that got a stand-in, to be done again once its face is made.
    struct Awaited {
        QPointer<Surface> surface;
        QSize imageSize; // the surface's image and place it was meant for
        QPoint origin;
        QRect device;
        QRect logical;
        FaceKey key;
    };

    // A new paint at `device` replaces whatever was awaited under it: a face
    // made late must not cover a newer card.
    void forgetAwaitedUnder(const Surface& surface, const QRect& device)
    {
        std::erase_if(awaited, [&](const Awaited& a) {
            return !a.surface || (a.surface == &surface && a.device.intersects(device));
        });
    }

    // A face made, back on the painting thread: kept, and put where paints
    // wait for it.
    void deliver(const FaceKey& key, const QImage& image, bool lacking)
    {
        wanted.remove(key);
        missing[key.card] = lacking;
        if (faces.size() >= kMaxCachedFaces)
            faces.clear();
        faces.insert(key, image);
        std::erase_if(awaited, [&](const Awaited& a) {
            if (!a.surface)
                return true;
            if (!(a.key == key))
                return false;
            QImage& target = a.surface->image();
            // Resized, moved or on another screen since: it is painted afresh.
            if (target.size() == a.imageSize && a.surface->origin() == a.origin) {
                blit(target, a.device, image);
                shown(key.card);
                a.surface->painted(a.logical);
            }
            return true;
        });
    }

    // Withdraws the jobs not begun of the faces `which` picks.
    void withdraw(const std::function<bool(const Wanted&)>& which)
    {
        if (ahead)
            ahead->dropped = true;
        for (auto it = wanted.begin(); it != wanted.end();) {
            if (which(*it) && take(*it->ticket, Ticket::Withdrawn))
                it = wanted.erase(it);
            else
                ++it;
        }
    }

    void forgetFaces()
    {
        withdraw([](const Wanted&) { return true; });
        awaited.clear();
        faces.clear();
        aheadAt.reset();
        ahead.reset();
    }

    // The painting thread's own.
    QHash<FaceKey, QImage> faces;
    QHash<FaceKey, Wanted> wanted;
    std::vector<Awaited> awaited;
    std::optional<FaceKey> aheadAt;
    std::shared_ptr<Ahead> ahead;
    std::bitset<card::kCards> missing;
    std::bitset<card::kCards> warned;
    bool begun = false;

    // The worker's own.
    std::unique_ptr<FaceSource> source;
    // Slows or holds the worker before each face, for tests.
    std::function<void(int card)> beforeEachFace;

    // Jobs queued or under way, of both threads.
    std::atomic<int> queued = 0;
    QThreadPool pool;
    AfterFirstPaint readyAfterFirstPaint{[this] { startReady(); }};
};

FaceCardLibrary::FaceCardLibrary(std::unique_ptr<FaceSource> source,
                                 std::function<void(int card)> beforeEachFace)
    : d(std::make_unique<Impl>(std::move(source), std::move(beforeEachFace)))
{
}

FaceCardLibrary::~FaceCardLibrary() = default;

bool FaceCardLibrary::cdtInit(int* width, int* height)
{
    d->startReady();
    if (width)
        *width = faceart::kNaturalWidth;
    if (height)
        *height = faceart::kNaturalHeight;
    return true;
}

bool FaceCardLibrary::cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                                 quint32 background)
{
    if (mode != 0 || !card::Card::isCode(card) || dx <= 0 || dy <= 0)
        return false;
    QImage& target = dc.image();
    if (target.isNull())
        return false;

    // The game paints in window coordinates; the surface covers only part of
    // the window. Device edges are rounded from the logical edges, so that
    // on a screen of fractional density neighbouring rectangles neither
    // overlap nor part.
    const QRect logical(x, y, dx, dy);
    const QRect own = logical.translated(-dc.origin());
    const qreal dpr = target.devicePixelRatio();
    const QPoint topLeft(qRound(own.left() * dpr), qRound(own.top() * dpr));
    const QPoint bottomRight(qRound((own.left() + dx) * dpr), qRound((own.top() + dy) * dpr));
    const QRect device(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    if (device.isEmpty())
        return false;
    const FaceKey key{card, device.size(), dpr, background & 0xFFFFFFu};

    d->forgetAwaitedUnder(dc, device);
    const QImage face = d->face(key);
    if (face.isNull()) {
        paintStandIn(target, device, card, key.background);
        d->awaited.push_back({&dc, target.size(), dc.origin(), device, logical, key});
    } else {
        blit(target, device, face);
        d->shown(card);
    }
    dc.painted(logical);
    return true;
}

bool FaceCardLibrary::awaitingFaces() const
{
    return std::any_of(d->awaited.begin(), d->awaited.end(),
                       [](const Impl::Awaited& a) { return !a.surface.isNull(); });
}

void FaceCardLibrary::cdtTerm()
{
    d->forgetFaces();
}
