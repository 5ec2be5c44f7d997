#include "cards/svgcardlibrary.h"

#include "cardcode/card.h"
#include "platform/afterfirstpaint.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QSvgRenderer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <bitset>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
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

// The deck given, or the built-in one; loading it from memory lets the
// parser tell plain SVG from gzip'd.
void loadDeck(QSvgRenderer& deck, std::optional<QByteArray> svg)
{
    if (!svg) {
        QFile builtIn(QStringLiteral(":/cards/deck"));
        svg = builtIn.open(QIODevice::ReadOnly) ? builtIn.readAll() : QByteArray();
    }
    deck.load(*svg);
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
    font.setBold(true);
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

// Memory freed by a thread stays with the allocator's pool for that thread
// unless it is asked to hand whole free pages back to the system.
void giveBackFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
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

} // namespace

// The deck lives on a worker thread, which parses it and then renders every
// face; the painting thread only takes finished faces from the cache and
// never waits: for a face not made yet it paints a stand-in, and the worker,
// which makes that face first, sends word through the painting thread's
// event loop when it is done. After a face is asked for at a new size, the
// worker makes the rest of the deck at that size ahead of need, so a spin
// only blits and no rendering holds up the painting thread's event loop.
struct SvgCardLibrary::Impl {
    explicit Impl(std::optional<QByteArray> svg)
        : source(std::move(svg))
    {
    }

    // Closing waits for the worker, and so for a parse under way (it cannot
    // be interrupted), before anything it uses is torn down.
    ~Impl()
    {
        {
            const std::lock_guard lock(mutex);
            closing = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
    }

    // The parse starts just after the program's first frame is shown, or
    // with the first call that needs the deck if that comes sooner; not with
    // the program, where it would only compete with the window's first paint
    // for the processor and memory. The deck is then ready before the idle
    // reels first need it, a second after start.
    void startParse()
    {
        const std::lock_guard lock(mutex);
        startWorker();
    }

    // The face if it is made; else a null image, and the worker is asked
    // for it first. Never waits: the painting thread paints what it has.
    QImage face(const FaceKey& key)
    {
        const std::lock_guard lock(mutex);
        startWorker();
        if (!warming || !sameSize(*warming, key)) {
            warming = key;
            nextToWarm = 0;
            warmingSince.start();
            changed.notify_all();
        }
        const auto made = faces.constFind(key);
        if (made != faces.cend())
            return *made;
        if (!wanted.contains(key)) {
            wanted.push_back(key);
            changed.notify_all();
        }
        return {};
    }

    // Told when the placeholder is first shown, not when made ahead.
    void shown(int code)
    {
        bool lacking;
        {
            const std::lock_guard lock(mutex);
            lacking = missing.test(code);
        }
        if (lacking && !warned.test(code)) {
            warned.set(code);
            qCWarning(lcCards) << "Card face" << elementId(card::Card::fromCode(code))
                               << "is missing from the deck; drawing a placeholder";
        }
    }

    // A paint that got a stand-in, to be done again once its face is made.
    struct Awaited {
        QPointer<Surface> surface;
        QSize imageSize;  // the surface's image it was meant for
        QRect device;
        QRect logical;
        FaceKey key;
    };
    // The painting thread's own.
    std::vector<Awaited> awaited;

    // A new paint at `device` replaces whatever was awaited under it.
    void forgetAwaitedUnder(const Surface& surface, const QRect& device)
    {
        std::erase_if(awaited, [&](const Awaited& a) {
            return !a.surface || (a.surface == &surface && a.device.intersects(device));
        });
    }

    // On the painting thread, told by the worker: the faces awaited that are
    // made now go where they were asked for.
    void deliver()
    {
        std::vector<Awaited> done;
        {
            const std::lock_guard lock(mutex);
            std::erase_if(awaited, [&](const Awaited& a) {
                if (a.surface && !faces.contains(a.key)) {
                    // Made, then dropped from a full cache before it came.
                    if (!wanted.contains(a.key)) {
                        wanted.push_back(a.key);
                        changed.notify_all();
                    }
                    return false;
                }
                if (a.surface)
                    done.push_back(a);
                return true;
            });
        }
        for (const Awaited& a : done) {
            QImage& target = a.surface->image();
            // Resized or moved to another screen since: it is painted afresh.
            if (target.size() != a.imageSize)
                continue;
            const QImage made = face(a.key);
            if (made.isNull())
                continue;
            blit(target, a.device, made);
            shown(a.key.card);
            a.surface->painted(a.logical);
        }
    }

    void forgetFaces()
    {
        awaited.clear();
        const std::lock_guard lock(mutex);
        faces.clear();
        warming.reset();
        wanted.clear();
        ++generation;
    }

    // Called with the mutex held.
    void startWorker()
    {
        if (worker.joinable())
            return;
        qCDebug(lcCards) << "Parsing the card deck";
        worker = std::thread([this, svg = std::move(source)]() mutable { work(std::move(svg)); });
    }

    static bool sameSize(const FaceKey& a, const FaceKey& b)
    {
        return a.size == b.size && a.devicePixelRatio == b.devicePixelRatio
               && a.background == b.background;
    }

    // The worker: the deck, then faces as they are wanted, until closing.
    void work(std::optional<QByteArray> svg)
    {
        // The parsed deck is large (its portraits are detailed paths), so it
        // is kept only while there are faces to make: once the deck is made
        // at the size asked for, it is let go and its memory handed back,
        // and read again only if faces at another size are wanted.
        std::optional<QSvgRenderer> deck;
        const auto read = [&](const char* what) {
            QElapsedTimer clock;
            clock.start();
            deck.emplace();
            loadDeck(*deck, svg);
            qCDebug(lcCards).noquote() << what << clock.elapsed() << "ms";
        };
        read("Card deck parsed in");
        if (!deck->isValid())
            qCWarning(lcCards) << "The card deck could not be read; cards are drawn as placeholders";

        std::unique_lock lock(mutex);
        for (;;) {
            std::optional<FaceKey> job;
            const auto ready = [&] { return closing || (job = nextJob()); };
            // Let go only once faces were asked for and all are made, not
            // between the parse and the first face.
            if (deck && deck->isValid() && warming && !ready()) {
                lock.unlock();
                deck.reset();
                giveBackFreeMemory();
                qCDebug(lcCards) << "Card deck let go until another size is wanted";
                lock.lock();
            }
            changed.wait(lock, ready);
            if (closing)
                return;
            const quint64 asked = generation;
            lock.unlock();

            if (beforeEachFace)
                beforeEachFace(job->card);

            if (!deck)
                read("Card deck read again in");
            const bool valid = deck->isValid();
            const bool lacking
                = valid && !deck->elementExists(elementId(card::Card::fromCode(job->card)));
            QImage image = renderFace(valid && !lacking ? &*deck : nullptr, job->card, job->size,
                                      job->background);
            image.setDevicePixelRatio(job->devicePixelRatio);

            lock.lock();
            missing[job->card] = lacking;
            // A face made for a cache that was emptied since is dropped.
            if (asked == generation) {
                if (faces.size() >= kMaxCachedFaces)
                    faces.clear();
                faces.insert(*job, image);
                changed.notify_all();
                // A paint waits for this one: the painting thread is told.
                if (wanted.removeOne(*job))
                    QMetaObject::invokeMethod(&courier, [this] { deliver(); }, Qt::QueuedConnection);
            }
        }
    }

    // The face wanted now, else the next one of the deck at the size last
    // asked for; none when all is made. Called with the mutex held.
    std::optional<FaceKey> nextJob()
    {
        for (const FaceKey& key : std::as_const(wanted))
            if (!faces.contains(key))
                return key;
        for (; warming && nextToWarm < card::kCards; ++nextToWarm) {
            FaceKey key = *warming;
            key.card = nextToWarm;
            if (!faces.contains(key))
                return key;
        }
        if (warming && warmingSince.isValid()) {
            qCDebug(lcCards) << "Card deck made at" << warming->size << "in"
                             << warmingSince.elapsed() << "ms";
            warmingSince.invalidate();
        }
        return std::nullopt;
    }

    std::optional<QByteArray> source;
    std::thread worker;

    // Shared between the painting thread and the worker.
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
    QHash<FaceKey, QImage> faces;
    // Faces a paint is waiting for, first asked first.
    QList<FaceKey> wanted;
    std::optional<FaceKey> warming;
    int nextToWarm = 0;
    QElapsedTimer warmingSince;
    quint64 generation = 0;
    std::bitset<card::kCards> missing;
    // Slows or holds the worker before each face, for tests.
    std::function<void(int card)> beforeEachFace;
    // The painting thread's own.
    std::bitset<card::kCards> warned;
    // Lives on the painting thread: the worker's news of a face made comes
    // through its event queue, and goes with the library.
    QObject courier;
    AfterFirstPaint parseAfterFirstPaint{[this] { startParse(); }};
};

SvgCardLibrary::SvgCardLibrary()
    : d(std::make_unique<Impl>(std::nullopt))
{
}

SvgCardLibrary::SvgCardLibrary(const QByteArray& deckSvg)
    : d(std::make_unique<Impl>(deckSvg))
{
}

SvgCardLibrary::SvgCardLibrary(Options options)
    : d(std::make_unique<Impl>(std::move(options.deck)))
{
    d->beforeEachFace = std::move(options.beforeEachFace);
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

    // Device edges are rounded from the logical edges, so that on a screen of
    // fractional density neighbouring rectangles neither overlap nor part.
    const qreal dpr = target.devicePixelRatio();
    const QPoint topLeft(qRound(x * dpr), qRound(y * dpr));
    const QPoint bottomRight(qRound((x + dx) * dpr), qRound((y + dy) * dpr));
    const QRect device(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    if (device.isEmpty())
        return false;
    const FaceKey key{card, device.size(), dpr, background & 0xFFFFFFu};
    const QRect logical(x, y, dx, dy);

    d->forgetAwaitedUnder(dc, device);
    const QImage face = d->face(key);
    if (face.isNull()) {
        paintStandIn(target, device, card, key.background);
        d->awaited.push_back({&dc, target.size(), device, logical, key});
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
