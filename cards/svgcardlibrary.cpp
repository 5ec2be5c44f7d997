#include "cards/svgcardlibrary.h"

#include "freememory.h"

#include "cardcode/card.h"
#include "platform/afterfirstpaint.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QResource>
#include <QSvgRenderer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Warnings are shown; the debug lines (when the deck is parsed, and how long
// that took) on request: QT_LOGGING_RULES="kolbrix.cards.debug=true".
Q_LOGGING_CATEGORY(lcCards, "kolbrix.cards", QtInfoMsg)

// The deck's cards have the proportions of 72 x 112 (its ace measures
// 60.35 x 93.96 units, 0.642 wide per high). cdtInit answers without waiting
// for the parse, so the size is known here rather than measured.
constexpr int kNaturalWidth = 72;
constexpr int kNaturalHeight = 112;
// Enough for the whole deck on two screens of different density; past that
// the cache starts over rather than growing without bound.
constexpr qsizetype kMaxCachedFaces = 2 * card::kCards;

// How the deck names its faces, "1_club" … "king_spade": indexed by rank,
// then by suit.
constexpr const char* kRankIds[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "jack", "queen", "king"};
constexpr const char* kSuitIds[] = {"club", "diamond", "heart", "spade"};
constexpr char16_t kSuitSymbols[] = {u'\u2663', u'\u2666', u'\u2665', u'\u2660'};
static_assert(std::size(kRankIds) == card::kRanks);
static_assert(std::size(kSuitIds) == card::kSuits && std::size(kSuitSymbols) == card::kSuits);

QString elementId(card::Card c)
{
    return QLatin1String(kRankIds[card::index(c.rank)]) + u'_' + QLatin1String(kSuitIds[card::index(c.suit)]);
}

// Stands in for a face the deck lacks: still says which card it is.
void paintPlaceholder(QPainter& p, card::Card c, const QRectF& bounds)
{
    const qreal penWidth = qMax<qreal>(1.0, bounds.width() / 50.0);
    const qreal radius = bounds.width() * 0.08;
    p.setPen(QPen(art::kPlaceholderEdge, penWidth));
    p.setBrush(art::kWhite);
    p.drawRoundedRect(bounds.adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2),
                      radius, radius);

    QFont font;
    font.setPixelSize(qMax(1, qRound(bounds.height() * 0.22)));
    p.setFont(font);
    p.setPen(c.isRed() ? art::kCardRed : art::kBlack);
    const std::string_view index = card::indexLabel(c.rank);
    const QString label = QLatin1String(index.data(), qsizetype(index.size())) + u'\n'
                          + QChar(kSuitSymbols[card::index(c.suit)]);
    p.drawText(bounds, Qt::AlignCenter, label);
}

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

// Card `code` at `size` on `background`: the deck's face, or a placeholder where
// the deck has none (null `deck`: the deck could not be read).
QImage renderFace(QSvgRenderer* deck, int code, QSize size, quint32 background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Opaque, so that a paint fully replaces the card painted before it.
    image.fill(QColor::fromRgb(background));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                     | QPainter::TextAntialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    if (deck)
        deck->render(&p, elementId(card::Card::fromCode(code)), bounds);
    else
        paintPlaceholder(p, card::Card::fromCode(code), bounds);
    p.end();
    // The image painted on keeps its paint engine, whose buffers grow to the
    // deck's largest path; a copy of the picture alone is what stays.
    return image.copy();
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
    paintPlaceholder(p, card::Card::fromCode(code), QRectF(device));
}

// The parsed deck, the worker's own: only its jobs touch it, one at a time.
// It is large (its portraits are detailed paths), so it is kept only while
// there are faces to make, and read again when more are wanted.
class Deck {
public:
    explicit Deck(std::optional<QByteArray> given)
        : given_(std::move(given))
    {
    }

    // The deck, parsed now if it is not; null when it cannot be read.
    QSvgRenderer* ready()
    {
        if (!svg_) {
            if (!read_)
                qCDebug(lcCards) << "Parsing the card deck";
            QElapsedTimer clock;
            clock.start();
            parse();
            qCDebug(lcCards).noquote() << (read_ ? "Card deck read again in" : "Card deck parsed in")
                                       << clock.elapsed() << "ms";
            if (!read_ && !svg_->isValid())
                qCWarning(lcCards) << "The card deck could not be read; cards are drawn as placeholders";
            read_ = true;
        }
        return svg_->isValid() ? &*svg_ : nullptr;
    }

    // On the thread that parsed it, whose allocator pool holds its pages.
    void letGo()
    {
        if (!svg_ || !svg_->isValid())
            return;
        svg_.reset();
        giveBackFreeMemory();
        qCDebug(lcCards) << "Card deck let go until another size is wanted";
    }

private:
    // The deck given, or the built-in one where the program holds it, not a
    // copy: rcc stores the gzip'd file as it is, and the parser, given it
    // in memory, tells gzip'd from plain.
    void parse()
    {
        if (given_) {
            svg_.emplace(*given_);
            return;
        }
        const QResource builtIn(QStringLiteral(":/cards/deck"));
        if (builtIn.compressionAlgorithm() != QResource::NoCompression) {
            svg_.emplace(builtIn.uncompressedData());
            return;
        }
        svg_.emplace(QByteArray::fromRawData(reinterpret_cast<const char*>(builtIn.data()),
                                             qsizetype(builtIn.size())));
        // Read through, it is not needed again until the deck is.
        forgetReadPages(builtIn.data(), std::size_t(builtIn.size()));
    }

    std::optional<QByteArray> given_;
    std::optional<QSvgRenderer> svg_;
    bool read_ = false;
};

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
// face through the painting thread's event loop. Only the parsed deck is the
// worker's, and the jobs' few shared counters.
struct SvgCardLibrary::Impl : QObject {
    Impl(std::optional<QByteArray> svg, std::function<void(int)> before)
        : deck(std::move(svg))
        , beforeEachFace(std::move(before))
    {
        // One thread, for good: one parsed deck, drawn from by one face at a
        // time, on the thread whose allocator pool holds it.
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
    static constexpr int kParsePriority = 2, kPaintPriority = 1, kAheadPriority = 0;

    // The parse starts just after the program's first frame is shown, or
    // with the first call that needs the deck if that comes sooner; not with
    // the program, where it would only compete with the window's first paint
    // for the processor and memory. The deck is then ready before the idle
    // reels first need it, a second after start.
    void startParse()
    {
        if (!std::exchange(begun, true))
            pool.start([this] { deck.ready(); }, kParsePriority);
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
        // All counted before any starts: the last job out lets the deck go.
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
            QSvgRenderer* svg = deck.ready();
            const bool lacking
                = svg && !svg->elementExists(elementId(card::Card::fromCode(job.key.card)));
            QImage image = renderFace(lacking ? nullptr : svg, job.key.card, job.key.size,
                                      job.key.background);
            image.setDevicePixelRatio(job.key.devicePixelRatio);
            QMetaObject::invokeMethod(
                this, [this, key = job.key, image, lacking] { deliver(key, image, lacking); },
                Qt::QueuedConnection);
        }
        if (job.ahead && --job.ahead->left == 0 && !job.ahead->dropped)
            qCDebug(lcCards) << "Card deck made at" << job.ahead->size << "in"
                             << job.ahead->since.elapsed() << "ms";
        if (--queued == 0)
            deck.letGo();
    }

    // Told when the placeholder is first shown, not when made ahead.
    void shown(int code)
    {
        if (missing.test(code) && !warned.test(code)) {
            warned.set(code);
            qCWarning(lcCards) << "Card face" << elementId(card::Card::fromCode(code))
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
    Deck deck;
    // Slows or holds the worker before each face, for tests.
    std::function<void(int card)> beforeEachFace;

    // Jobs queued or under way, of both threads.
    std::atomic<int> queued = 0;
    QThreadPool pool;
    AfterFirstPaint parseAfterFirstPaint{[this] { startParse(); }};
};

SvgCardLibrary::SvgCardLibrary()
    : d(std::make_unique<Impl>(std::nullopt, nullptr))
{
}

SvgCardLibrary::SvgCardLibrary(const QByteArray& deckSvg)
    : d(std::make_unique<Impl>(deckSvg, nullptr))
{
}

SvgCardLibrary::SvgCardLibrary(Options options)
    : d(std::make_unique<Impl>(std::move(options.deck), std::move(options.beforeEachFace)))
{
}

SvgCardLibrary::~SvgCardLibrary() = default;

bool SvgCardLibrary::cdtInit(int* width, int* height)
{
    d->startParse();
    if (width)
        *width = kNaturalWidth;
    if (height)
        *height = kNaturalHeight;
    return true;
}

bool SvgCardLibrary::cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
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

bool SvgCardLibrary::awaitingFaces() const
{
    return std::any_of(d->awaited.begin(), d->awaited.end(),
                       [](const Impl::Awaited& a) { return !a.surface.isNull(); });
}

void SvgCardLibrary::cdtTerm()
{
    d->forgetFaces();
}
