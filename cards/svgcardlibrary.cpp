#include "cards/svgcardlibrary.h"

#include "platform/surface.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPen>
#include <QSvgRenderer>
#include <QThread>
#include <QTimer>

#include <bitset>
#include <functional>
#include <future>
#include <optional>

namespace {

// Warnings are shown; the debug lines (when the deck is parsed, and how long
// that took) on request: QT_LOGGING_RULES="kolbrix.cards.debug=true".
Q_LOGGING_CATEGORY(lcCards, "kolbrix.cards", QtInfoMsg)

constexpr int kCardCount = 52;
// The deck's cards have the proportions of 72 x 112 (its ace measures
// 60.35 x 93.96 units, 0.642 wide per high). cdtInit answers without waiting
// for the parse, so the size is known here rather than measured.
constexpr int kNaturalWidth = 72;
constexpr int kNaturalHeight = 112;
// Enough for the whole deck on two screens of different density; past that
// the cache starts over rather than growing without bound.
constexpr qsizetype kMaxCachedFaces = 2 * kCardCount;

// Indexed by rank: ace, two to ten, jack, queen, king; then by suit: clubs,
// diamonds, hearts, spades.
const char* const kRankIds[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "jack", "queen", "king"};
const char* const kRankLabels[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
const char* const kSuitIds[] = {"club", "diamond", "heart", "spade"};
const char16_t kSuitSymbols[] = {u'\u2663', u'\u2666', u'\u2665', u'\u2660'};

int rankOf(int card) { return card / 4; }
int suitOf(int card) { return card % 4; }
bool isRed(int card) { return suitOf(card) == 1 || suitOf(card) == 2; }

QString elementId(int card)
{
    return QLatin1String(kRankIds[rankOf(card)]) + u'_' + QLatin1String(kSuitIds[suitOf(card)]);
}

// Runs on the worker thread. The renderer is handed to the thread that
// paints, which is the only one to use it from then on.
std::unique_ptr<QSvgRenderer> parseDeck(std::optional<QByteArray> svg, QThread* painter)
{
    QElapsedTimer clock;
    clock.start();
    if (!svg) {
        // The built-in deck, plain or gzip'd: loading it from memory lets
        // the parser tell which.
        QFile builtIn(QStringLiteral(":/cards/deck"));
        svg = builtIn.open(QIODevice::ReadOnly) ? builtIn.readAll() : QByteArray();
    }
    auto deck = std::make_unique<QSvgRenderer>();
    deck->load(*svg);
    deck->moveToThread(painter);
    qCDebug(lcCards) << "Card deck parsed in" << clock.elapsed() << "ms";
    return deck;
}

// Calls `then` once, a moment after the first paint of any widget that
// follows its making (in the game, the window's first frame), so that work
// begun there does not hold up that frame on its way to the screen.
class AfterFirstPaint final : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> then)
        : then_(std::move(then))
    {
        if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == thread())
            app->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(kMomentMs, this, then_);
        }
        return false;
    }

private:
    // Time for the rest of the frame to be painted, sent and shown.
    static constexpr int kMomentMs = 100;
    std::function<void()> then_;
};

// Stands in for a face the deck lacks: still says which card it is.
void paintPlaceholder(QPainter& p, int card, const QRectF& bounds)
{
    const qreal penWidth = qMax<qreal>(1.0, bounds.width() / 50.0);
    const qreal radius = bounds.width() * 0.08;
    p.setPen(QPen(Qt::darkGray, penWidth));
    p.setBrush(Qt::white);
    p.drawRoundedRect(bounds.adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2),
                      radius, radius);

    QFont font;
    font.setPixelSize(qMax(1, qRound(bounds.height() * 0.22)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(isRed(card) ? QColor(0xd0, 0x00, 0x00) : QColor(Qt::black));
    const QString label = QLatin1String(kRankLabels[rankOf(card)]) + u'\n'
                          + QChar(kSuitSymbols[suitOf(card)]);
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

} // namespace

struct SvgCardLibrary::Impl {
    explicit Impl(std::optional<QByteArray> svg)
        : source(std::move(svg))
    {
    }

    // Declared first so it is destroyed last: a std::async future waits for
    // its worker, so closing during the parse waits for the parse to end (it
    // cannot be interrupted) before anything it hands over is torn down.
    std::future<std::unique_ptr<QSvgRenderer>> parsing;
    std::optional<QByteArray> source;
    std::unique_ptr<QSvgRenderer> deck;
    QHash<FaceKey, QImage> faces;
    std::bitset<kCardCount> warned;

    // The parse starts just after the program's first frame is shown, or
    // with the first call that needs the deck if that comes sooner; not with
    // the program, where it would only compete with the window's first paint
    // for the processor and memory. The deck is then ready before the idle
    // reels first need it, a second after start.
    void startParse()
    {
        if (!parsing.valid() && !deck) {
            qCDebug(lcCards) << "Parsing the card deck";
            parsing = std::async(std::launch::async, parseDeck, std::move(source),
                                 QThread::currentThread());
        }
    }

    // The parsed deck, waiting for the worker on first use; null if the deck
    // could not be read.
    QSvgRenderer* readyDeck()
    {
        startParse();
        if (parsing.valid()) {
            deck = parsing.get();
            if (!deck->isValid())
                qCWarning(lcCards) << "The card deck could not be read; cards are drawn as placeholders";
        }
        return deck->isValid() ? deck.get() : nullptr;
    }

    QImage render(int card, QSize size, quint32 background)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Opaque, so that a paint fully replaces the card painted before it.
        image.fill(QColor::fromRgb(background));
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                         | QPainter::TextAntialiasing);
        const QRectF bounds(QPointF(0, 0), QSizeF(size));
        QSvgRenderer* svg = readyDeck();
        const QString id = elementId(card);
        if (svg && svg->elementExists(id)) {
            svg->render(&p, id, bounds);
        } else {
            // An unreadable deck was reported once already.
            if (svg && !warned.test(card)) {
                warned.set(card);
                qCWarning(lcCards) << "Card face" << id << "is missing from the deck; drawing a placeholder";
            }
            paintPlaceholder(p, card, bounds);
        }
        p.end();
        // The image painted on keeps its paint engine, whose buffers grow to
        // the deck's largest path; a copy of the picture alone is what stays.
        return image.copy();
    }

    QImage face(int card, QSize size, qreal devicePixelRatio, quint32 background)
    {
        const FaceKey key{card, size, devicePixelRatio, background};
        if (const auto found = faces.constFind(key); found != faces.cend())
            return *found;
        if (faces.size() >= kMaxCachedFaces)
            faces.clear();
        QImage image = render(card, size, background);
        image.setDevicePixelRatio(devicePixelRatio);
        faces.insert(key, image);
        return image;
    }

    // After a face is painted at a new size, the rest of the deck is made
    // at that size ahead of need, one face per pass of the event loop: a
    // spin then only blits, and no pass is held up for more than one face.
    QObject warmer;
    std::optional<FaceKey> warming;
    int nextToWarm = 0;

    void warm(const FaceKey& painted)
    {
        if (warming && warming->size == painted.size
            && warming->devicePixelRatio == painted.devicePixelRatio
            && warming->background == painted.background)
            return;
        warming = painted;
        nextToWarm = 0;
        QTimer::singleShot(0, &warmer, [this] { warmNext(); });
    }

    void warmNext()
    {
        if (!warming)
            return;
        for (; nextToWarm < kCardCount; ++nextToWarm) {
            if (!faces.contains(FaceKey{nextToWarm, warming->size, warming->devicePixelRatio,
                                        warming->background})) {
                face(nextToWarm++, warming->size, warming->devicePixelRatio, warming->background);
                QTimer::singleShot(0, &warmer, [this] { warmNext(); });
                return;
            }
        }
    }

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
    if (mode != 0 || card < 0 || card >= kCardCount || dx <= 0 || dy <= 0)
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
    const QImage face = d->face(card, device.size(), dpr, background & 0xFFFFFFu);
    d->warm({card, device.size(), dpr, background & 0xFFFFFFu});

    // Blit in device pixels through a view that carries no ratio: the face
    // already has the target's resolution, so it is copied, not resampled.
    QImage view(target.bits(), target.width(), target.height(), target.bytesPerLine(),
                target.format());
    QPainter p(&view);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(device, face, face.rect());
    p.end();

    dc.painted(QRect(x, y, dx, dy));
    return true;
}

void SvgCardLibrary::cdtTerm()
{
    d->faces.clear();
}
