// Card faces: what lands on the surface, at what resolution, and how the
// library behaves around its parse and its init/term calls.
#include "cards/svgcardlibrary.h"
#include "densesurface.h"
#include "platform/surface.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace {

const QSize kWindow(810, 512);
const QRect kPlace(235, 175, 100, 150);
constexpr quint32 kWhite = 0xFFFFFF;
// Half transparent: a pixel of the card's rectangle left unpainted stays
// below full alpha, and a stray pixel outside it stops matching.
const QColor kSentinel(30, 60, 90, 128);

QRect deviceRect(const QRect& logical, qreal dpr)
{
    return QRect(QPoint(qRound(logical.x() * dpr), qRound(logical.y() * dpr)),
                 logical.size() * dpr);
}

// The part of the surface's image under `logical`, in device pixels.
QImage region(const QImage& image, const QRect& logical)
{
    QImage part = image.copy(deviceRect(logical, image.devicePixelRatio()));
    part.setDevicePixelRatio(1);
    return part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The deck built into the program, read straight with QSvgRenderer.
QSvgRenderer& builtInDeck()
{
    static QSvgRenderer deck([] {
        QFile file(QStringLiteral(":/cards/deck"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    return deck;
}

// The deck element drawn straight with QSvgRenderer at `size` on white.
QImage referenceFace(const QString& id, QSize size)
{
    QSvgRenderer& deck = builtInDeck();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    deck.render(&p, id, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

int maxChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// Pixels whose colour is clearly not the same in both images.
int countDiffering(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int distance = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                                 + std::abs(qBlue(p) - qBlue(q));
            n += distance > 60 ? 1 : 0;
        }
    return n;
}

int countPixels(const QImage& image, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool isInk(QRgb p) { return qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200; }
bool isStrongRed(QRgb p) { return qRed(p) >= 160 && qGreen(p) <= 80 && qBlue(p) <= 80; }

// The rank letter in the card's top left corner: in the suit's colour on
// every card, courts included, whose pictures mix both colours (the jack of
// spades' red sleeve reaches to just beside it).
QImage cornerIndex(const QImage& face)
{
    return face.copy(0, 0, face.width() * 12 / 100, face.height() * 20 / 100);
}

bool isRedSuit(int code) { return code % 4 == 1 || code % 4 == 2; }

// Runs this thread's events until every face painted so far is on its
// surface: a face not made yet comes from the worker through them.
void waitForFaces(const SvgCardLibrary& cards)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cards.awaitingFaces(); }, 30000))
        << "a face never came";
}

// Paints `code` on a fresh white-backed surface and returns its rectangle.
QImage paintAlone(SvgCardLibrary& cards, int code, const QRect& place = kPlace)
{
    QWidget parent;
    Surface surface(&parent, kWindow);
    EXPECT_TRUE(cards.cdtDrawExt(surface, place.x(), place.y(), place.width(), place.height(),
                                 code, 0, kWhite));
    waitForFaces(cards);
    return region(surface.image(), place);
}

// While alive, counts what the card library logs: its warnings, and from its
// debug lines each parse of the deck begun and ended and each time the whole
// deck was made at a size. Other messages pass on. The worker logs too, hence
// the atomics, and a wait for what it logs that needs no event loop.
class CardsLog {
public:
    CardsLog()
    {
        warnings_ = started_ = parsed_ = made_ = letGo_ = readAgain_ = 0;
        QLoggingCategory::setFilterRules(QStringLiteral("kolbrix.cards.debug=true"));
        previous_ = qInstallMessageHandler(&CardsLog::handle);
    }
    ~CardsLog()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    int warnings() const { return warnings_; }
    int parsesStarted() const { return started_; }
    int parsesEnded() const { return parsed_; }
    int decksMade() const { return made_; }
    int decksLetGo() const { return letGo_; }
    int decksReadAgain() const { return readAgain_; }

    // Blocks until `done`, re-checked after each message, or the timeout.
    static bool waitUntil(const std::function<bool()>& done)
    {
        std::unique_lock lock(mutex_);
        return logged_.wait_for(lock, std::chrono::seconds(30), done);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (!context.category || std::strcmp(context.category, "kolbrix.cards") != 0) {
            if (previous_)
                previous_(type, context, text);
        } else if (type == QtWarningMsg) {
            ++warnings_;
        } else if (text.startsWith(QLatin1String("Parsing the card deck"))) {
            ++started_;
        } else if (text.startsWith(QLatin1String("Card deck parsed"))) {
            ++parsed_;
        } else if (text.startsWith(QLatin1String("Card deck made"))) {
            ++made_;
        } else if (text.startsWith(QLatin1String("Card deck let go"))) {
            ++letGo_;
        } else if (text.startsWith(QLatin1String("Card deck read again"))) {
            ++readAgain_;
        }
        {
            // Taken and let go, so that a waiter cannot miss the change.
            const std::lock_guard lock(mutex_);
        }
        logged_.notify_all();
    }
    static inline std::atomic<int> warnings_ = 0;
    static inline std::atomic<int> started_ = 0;
    static inline std::atomic<int> parsed_ = 0;
    static inline std::atomic<int> made_ = 0;
    static inline std::atomic<int> letGo_ = 0;
    static inline std::atomic<int> readAgain_ = 0;
    static inline std::mutex mutex_;
    static inline std::condition_variable logged_;
    static inline QtMessageHandler previous_ = nullptr;
};

// A window's first frame, painted off screen.
void paintAWindow()
{
    QWidget window;
    window.resize(kWindow);
    window.grab();
}

// ---------------------------------------------------------------------------
// Every face of the deck, one case per code.

class EveryFace : public ::testing::TestWithParam<int> {
public:
    static void SetUpTestSuite() { cards = std::make_unique<SvgCardLibrary>(); }
    static void TearDownTestSuite() { cards.reset(); }

protected:
    static inline std::unique_ptr<SvgCardLibrary> cards;
};

TEST_P(EveryFace, FillsItsRectangleOpaquelyAndNothingElse)
{
    const int code = GetParam();
    QWidget parent;
    Surface surface(&parent, kWindow);
    surface.image().fill(kSentinel);
    const QImage before = surface.image().copy();

    ASSERT_TRUE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), kPlace.width(), kPlace.height(),
                                  code, 0, kWhite));
    waitForFaces(*cards);

    const QImage& after = surface.image();
    int strayOutside = 0, seeThroughInside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (kPlace.contains(x, y))
                seeThroughInside += qAlpha(after.pixel(x, y)) != 255 ? 1 : 0;
            else
                strayOutside += after.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
        }
    EXPECT_EQ(strayOutside, 0);
    EXPECT_EQ(seeThroughInside, 0);

    const QImage face = region(after, kPlace);
    // The deck's faces have rounded corners: the background shows there.
    for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 149), QPoint(99, 149)})
        EXPECT_EQ(face.pixel(corner), qRgb(255, 255, 255)) << "corner " << corner.x() << "," << corner.y();
    // A bare white card would pass the checks above; even an ace has its
    // border, indices and pip.
    EXPECT_GT(countPixels(face, isInk), 1000);
}

TEST_P(EveryFace, CornerIndexIsInTheSuitColour)
{
    const int code = GetParam();
    const int red = countPixels(cornerIndex(paintAlone(*cards, code)), isStrongRed);
    if (isRedSuit(code))
        EXPECT_GT(red, 15);
    else
        EXPECT_EQ(red, 0);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, EveryFace, ::testing::Range(0, 52));

TEST(CardFaces, AllFiftyTwoDiffer)
{
    SvgCardLibrary cards;
    QSet<QByteArray> seen;
    for (int code = 0; code < 52; ++code) {
        const QImage face = paintAlone(cards, code);
        seen.insert(QByteArray(reinterpret_cast<const char*>(face.constBits()), face.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 52);
}

TEST(CardFaces, CodeIsRankTimesFourPlusSuit)
{
    struct Case {
        int code;
        const char* element;
    };
    const Case cases[] = {
        {0, "1_club"},       {1, "1_diamond"},  {6, "2_heart"},      {11, "3_spade"},
        {38, "10_heart"},    {40, "jack_club"}, {45, "queen_diamond"}, {51, "king_spade"},
    };
    SvgCardLibrary cards;
    for (const Case& c : cases) {
        const QImage face = paintAlone(cards, c.code);
        EXPECT_LE(maxChannelDifference(face, referenceFace(QString::fromLatin1(c.element), kPlace.size())), 2)
            << "code " << c.code << " should show " << c.element;
    }
}

TEST(CardFaces, TheRestOfTheDeckIsMadeAheadOffThePaintingThread)
{
    // This thread's event loop does not run here: the worker alone makes the
    // other 51 faces, so no paint or spin ever waits for them.
    CardsLog log;
    SvgCardLibrary cards;
    paintAlone(cards, 38);
    EXPECT_TRUE(CardsLog::waitUntil([&] { return log.decksMade() == 1; }));
    // At a second size, the whole deck again.
    paintAlone(cards, 38, QRect(0, 0, 50, 75));
    EXPECT_TRUE(CardsLog::waitUntil([&] { return log.decksMade() == 2; }));
}

TEST(CardFaces, TheParsedDeckIsKeptOnlyWhileFacesAreToBeMade)
{
    CardsLog log;
    SvgCardLibrary cards;
    cards.cdtInit(nullptr, nullptr);
    ASSERT_TRUE(CardsLog::waitUntil([&] { return log.parsesEnded() == 1; }));
    // Parsed ahead for the first face, the deck is not let go before it.
    paintAlone(cards, 38);
    ASSERT_TRUE(CardsLog::waitUntil([&] { return log.decksMade() == 1 && log.decksLetGo() == 1; }));
    EXPECT_EQ(log.decksReadAgain(), 0);

    // Made at its size, the deck is let go: another size reads it again,
    // and gets the deck's own faces, not placeholders.
    const QRect small(0, 0, 50, 75);
    EXPECT_LE(maxChannelDifference(paintAlone(cards, 38, small),
                                   referenceFace(QStringLiteral("10_heart"), small.size())),
              2);
    EXPECT_EQ(log.decksReadAgain(), 1);
    ASSERT_TRUE(CardsLog::waitUntil([&] { return log.decksMade() == 2 && log.decksLetGo() == 2; }));
    // The faces made before stay: the first size needs no reading.
    paintAlone(cards, 12);
    EXPECT_EQ(log.decksReadAgain(), 1);
    EXPECT_EQ(log.warnings(), 0);
}

// Holds the worker before each face it makes (or only card `only`'s), until
// opened or, at the latest, until `limit` is over: a paint that waited for a
// face would take that long.
class WorkerGate {
public:
    explicit WorkerGate(std::chrono::milliseconds limit) : limit_(limit) {}
    std::function<void(int)> hold(std::optional<int> only = std::nullopt)
    {
        return [this, only](int card) {
            if (only && card != *only)
                return;
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, limit_, [this] { return open_; });
        };
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(SlowWorker, APaintGoesOnWithAStandInAndTheFaceFollows)
{
    using namespace std::chrono;
    WorkerGate gate(seconds(3));
    SvgCardLibrary cards({std::nullopt, gate.hold()});
    QWidget parent;
    Surface surface(&parent, kWindow);
    const QRect left(85, 175, 100, 150);

    // Ten of hearts, then the two of clubs over it, then the king of spades
    // beside them: each paint returns at once.
    const auto began = steady_clock::now();
    ASSERT_TRUE(cards.cdtDrawExt(surface, left.x(), left.y(), 100, 150, 38, 0, kWhite));
    ASSERT_TRUE(cards.cdtDrawExt(surface, left.x(), left.y(), 100, 150, 4, 0, kWhite));
    ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 51, 0, kWhite));
    EXPECT_LT(steady_clock::now() - began, milliseconds(1500)) << "a paint waited for the worker";
    EXPECT_TRUE(cards.awaitingFaces());

    // Meanwhile: a whole card, opaque, that says which one in its colour.
    const QImage standIn = region(surface.image(), left);
    EXPECT_EQ(countPixels(standIn, [](QRgb p) { return qAlpha(p) != 255; }), 0);
    EXPECT_GT(countPixels(standIn, isInk), 100);
    EXPECT_EQ(countPixels(standIn, isStrongRed), 0) << "the ten of hearts still shows";
    EXPECT_GT(countDiffering(standIn, referenceFace(QStringLiteral("2_club"), left.size())), 500);
    surface.showPainted();
    EXPECT_FALSE(surface.hasUnshown());

    // Once made, the faces come through this thread's event loop, the last
    // card asked for at each place, and the surface is told to show them.
    gate.open();
    waitForFaces(cards);
    EXPECT_TRUE(surface.hasUnshown());
    EXPECT_LE(maxChannelDifference(region(surface.image(), left),
                                   referenceFace(QStringLiteral("2_club"), left.size())),
              2);
    EXPECT_LE(maxChannelDifference(region(surface.image(), kPlace),
                                   referenceFace(QStringLiteral("king_spade"), kPlace.size())),
              2);
}

TEST(SlowWorker, AFaceMadeLateNeverCoversANewerCardAtItsPlace)
{
    // Right after start or a size change, a reel's face may still be in the
    // making when the reel's next card is painted there from the cache: the
    // late face must not land over the newer card.
    constexpr int kLate = 38, kCached = 4;
    WorkerGate gate(std::chrono::seconds(30));
    SvgCardLibrary cards({std::nullopt, gate.hold(kLate)});
    QWidget parent;
    Surface surface(&parent, kWindow);
    const QRect left(85, 175, 100, 150);
    const auto paint = [&](const QRect& at, int code) {
        ASSERT_TRUE(cards.cdtDrawExt(surface, at.x(), at.y(), at.width(), at.height(), code, 0, kWhite));
    };
    paint(left, kCached);
    waitForFaces(cards);

    // The ten of hearts at the left reel and, to tell when its face has
    // come, beside it; then the two of clubs again at the left reel.
    paint(left, kLate);
    paint(kPlace, kLate);
    ASSERT_TRUE(cards.awaitingFaces()) << "the ten of hearts was made too soon to be late";
    paint(left, kCached);
    gate.open();
    waitForFaces(cards);

    EXPECT_LE(maxChannelDifference(region(surface.image(), kPlace),
                                   referenceFace(QStringLiteral("10_heart"), kPlace.size())),
              2);
    EXPECT_LE(maxChannelDifference(region(surface.image(), left),
                                   referenceFace(QStringLiteral("2_club"), left.size())),
              2)
        << "the late ten of hearts covered the two of clubs painted after it";
}

TEST(SlowWorker, AFaceForASurfaceGoneSinceIsDropped)
{
    WorkerGate gate(std::chrono::seconds(3));
    SvgCardLibrary cards({std::nullopt, gate.hold()});
    {
        QWidget parent;
        Surface surface(&parent, kWindow);
        ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 38, 0, kWhite));
        EXPECT_TRUE(cards.awaitingFaces());
    }
    EXPECT_FALSE(cards.awaitingFaces());
    // The news of the face, should it come before the library goes, finds
    // no surface to paint.
    gate.open();
}

TEST(CardFaces, BackgroundFillsTheCornersInItsOwnColour)
{
    // One library for all: a face cached on white must not come back on green.
    SvgCardLibrary cards;
    for (const quint32 background : {0xFFFFFFu, 0x008000u, 0x123456u, 0xFFFFFFu}) {
        QWidget parent;
        Surface surface(&parent, kWindow);
        ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 20, 0, background));
        waitForFaces(cards);
        const QImage face = region(surface.image(), kPlace);
        EXPECT_EQ(face.pixel(0, 0), 0xFF000000u | background);
        EXPECT_EQ(face.pixel(99, 149), 0xFF000000u | background);
    }
}

TEST(CardFaces, PaintReplacesTheEarlierCardCompletely)
{
    SvgCardLibrary cards;
    const QImage alone = paintAlone(cards, 0);

    QWidget parent;
    Surface surface(&parent, kWindow);
    ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 51, 0, kWhite));
    waitForFaces(cards);
    ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 0, 0, kWhite));
    waitForFaces(cards);
    EXPECT_EQ(region(surface.image(), kPlace), alone);
}

TEST(CardFaces, ALayerOverPartOfTheWindowTakesWindowCoordinates)
{
    // The window's card layer covers the reels only; the game still paints
    // at window coordinates.
    const QRect reels(85, 175, 550, 150);
    SvgCardLibrary cards;
    for (const qreal dpr : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(dpr);
        QWidget window;
        window.resize(kWindow);
        DenseSurface surface(&window, reels.size(), dpr);
        surface.move(reels.topLeft());
        surface.image().fill(kSentinel);
        const QImage before = surface.image().copy();
        ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 38, 0, kWhite));
        waitForFaces(cards);

        const QRect onLayer = kPlace.translated(-reels.topLeft());
        EXPECT_LE(maxChannelDifference(region(surface.image(), onLayer),
                                       referenceFace(QStringLiteral("10_heart"),
                                                     deviceRect(onLayer, dpr).size())),
                  2);
        QImage outside = surface.image().copy();
        QPainter(&outside).fillRect(onLayer, Qt::black);
        QImage expected = before.copy();
        QPainter(&expected).fillRect(onLayer, Qt::black);
        EXPECT_EQ(outside, expected) << "painted outside the card's place";
    }
}

TEST(CardFaces, RequestsOutsideTheDeckPaintNothing)
{
    struct Case {
        int code, mode, dx, dy;
    };
    const Case cases[] = {
        {-1, 0, 100, 150}, {52, 0, 100, 150}, {INT_MIN, 0, 100, 150}, {INT_MAX, 0, 100, 150},
        {0, 1, 100, 150},  {0, 2, 100, 150},  {0, 0, 0, 150},          {0, 0, 100, -150},
    };
    SvgCardLibrary cards;
    for (const Case& c : cases) {
        QWidget parent;
        Surface surface(&parent, kWindow);
        surface.image().fill(kSentinel);
        const QImage before = surface.image().copy();
        EXPECT_FALSE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), c.dx, c.dy, c.code, c.mode, kWhite))
            << "code " << c.code << " mode " << c.mode;
        EXPECT_EQ(surface.image(), before) << "code " << c.code << " mode " << c.mode;
    }
}

// ---------------------------------------------------------------------------
// Init, term, paint in any order; the parse running in the background.

TEST(CardLifecycle, AnyOrderOfCallsWorks)
{
    // I = cdtInit, T = cdtTerm, P = paint the ten of hearts and check it.
    const char* const sequences[] = {"P", "TP", "TT", "IP", "TTIP", "IIP", "ITIP", "IPTP", "IPTT", "PIPTPI"};
    const QImage expected = referenceFace(QStringLiteral("10_heart"), kPlace.size());
    for (const char* sequence : sequences) {
        SCOPED_TRACE(sequence);
        SvgCardLibrary cards;
        for (const char* op = sequence; *op; ++op) {
            if (*op == 'I') {
                int w = 0, h = 0;
                EXPECT_TRUE(cards.cdtInit(&w, &h));
                EXPECT_GT(w, 0);
                EXPECT_GT(h, 0);
            } else if (*op == 'T') {
                cards.cdtTerm();
            } else {
                EXPECT_LE(maxChannelDifference(paintAlone(cards, 38), expected), 2);
            }
        }
    }
}

TEST(CardLifecycle, NaturalSizeHasTheShapeOfTheDecksCards)
{
    SvgCardLibrary cards;
    int w = 0, h = 0;
    ASSERT_TRUE(cards.cdtInit(&w, &h));
    const QRectF card = builtInDeck().boundsOnElement(QStringLiteral("1_club"));
    ASSERT_FALSE(card.isEmpty());
    EXPECT_NEAR(double(w) / h, card.width() / card.height(), 0.01);
}

TEST(CardLifecycle, TheDeckIsParsedAfterTheFirstPaintNotAtStart)
{
    CardsLog log;
    SvgCardLibrary cards;
    QCoreApplication::processEvents();
    EXPECT_EQ(log.parsesStarted(), 0) << "parsed at start, beside the window's first paint";

    paintAWindow();
    EXPECT_EQ(log.parsesStarted(), 0) << "parsed within the first paint";
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.parsesStarted() > 0; }))
        << "not parsed after the first paint: the idle reels would wait for it";

    // The parse is not begun twice: the first face waits for this one.
    paintAlone(cards, 0);
    EXPECT_EQ(log.parsesStarted(), 1);
    EXPECT_EQ(log.parsesEnded(), 1);
}

// Closing the library, each way a parse can have been begun, while the parse
// runs: the worker must be waited for, and nothing it hands over may be used
// or left. Run in a child process, so that a crash, a hang (a watchdog ends
// it) or a sanitizer report there fails this test alone.
void closeWhileParsing()
{
    alarm(60);
    struct Way {
        const char* name;
        std::function<void(SvgCardLibrary&, Surface&)> begin;
    };
    const Way ways[] = {
        {"cdtInit", [](SvgCardLibrary& cards, Surface&) { cards.cdtInit(nullptr, nullptr); }},
        {"cdtInit then cdtTerm", [](SvgCardLibrary& cards, Surface&) {
             cards.cdtInit(nullptr, nullptr);
             cards.cdtTerm();
         }},
        {"the first paint", [](SvgCardLibrary&, Surface&) { paintAWindow(); }},
        // The rest of the deck queued behind the face.
        {"a card painted", [](SvgCardLibrary& cards, Surface& surface) {
             cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 38, 0, kWhite);
         }},
    };
    QWidget parent;
    Surface surface(&parent, kWindow);
    CardsLog log;
    bool clean = true;
    for (const Way& way : ways) {
        // The deck's parse takes far longer than the steps between its start
        // and the close; should the close still miss it once, it has a second go.
        bool closedDuringAParse = false;
        for (int round = 0; round < 2 && !closedDuringAParse; ++round) {
            const int started = log.parsesStarted(), ended = log.parsesEnded();
            {
                SvgCardLibrary cards;
                way.begin(cards, surface);
                if (!QTest::qWaitFor([&] { return log.parsesStarted() > started; })) {
                    std::fprintf(stderr, "%s: no parse begun\n", way.name);
                    std::_Exit(1);
                }
                closedDuringAParse = log.parsesEnded() == ended;
            }
            // Whatever the closed library left queued runs now.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (log.parsesEnded() != ended + 1) {
                std::fprintf(stderr, "%s: closed without waiting for the parse\n", way.name);
                clean = false;
            }
        }
        if (!closedDuringAParse) {
            std::fprintf(stderr, "%s: every parse ended before the close\n", way.name);
            clean = false;
        }
    }
    if (log.warnings() != 0) {
        std::fprintf(stderr, "the card library warned %d times\n", log.warnings());
        clean = false;
    }
    std::fprintf(stderr, clean ? "closed cleanly\n" : "not clean\n");
    std::_Exit(clean ? 0 : 1);
}

TEST(CardLifecycle, ClosingWhileTheDeckIsStillParsingIsClean)
{
    // The child starts afresh rather than forking a process with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeWhileParsing(), ::testing::ExitedWithCode(0), "closed cleanly");
}

// ---------------------------------------------------------------------------
// Screens of higher density.

class DenseScreen : public ::testing::TestWithParam<double> {};

TEST_P(DenseScreen, NeighbouringCardsCoverTheirRectanglesWithoutGapsOrSpill)
{
    const qreal dpr = GetParam();
    QWidget parent;
    DenseSurface surface(&parent, kWindow, dpr);
    ASSERT_DOUBLE_EQ(surface.image().devicePixelRatio(), dpr);
    surface.image().fill(kSentinel);
    const QImage before = surface.image().copy();

    SvgCardLibrary cards;
    ASSERT_TRUE(cards.cdtDrawExt(surface, 85, 175, 100, 150, 7, 0, kWhite));
    waitForFaces(cards);
    ASSERT_TRUE(cards.cdtDrawExt(surface, 185, 175, 100, 150, 12, 0, kWhite));
    waitForFaces(cards);

    // Device pixels wholly inside the two cards' union must be card, those
    // wholly outside untouched; the ones the edges cut through may be either.
    const QRectF cardsArea(QPointF(85 * dpr, 175 * dpr), QPointF(285 * dpr, 325 * dpr));
    const QImage& after = surface.image();
    int gaps = 0, spill = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QRectF pixel(x, y, 1, 1);
            if (cardsArea.contains(pixel))
                gaps += qAlpha(after.pixel(x, y)) != 255 ? 1 : 0;
            else if (!cardsArea.intersects(pixel))
                spill += after.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
        }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(spill, 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, DenseScreen, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0));

TEST(DenseScreenFaces, AreRenderedAtDeviceResolutionNotUpscaled)
{
    SvgCardLibrary cards;
    QWidget parent;
    DenseSurface surface(&parent, kWindow, 2.0);
    ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 38, 0, kWhite));
    waitForFaces(cards);
    const QImage sharp = region(surface.image(), kPlace);
    ASSERT_EQ(sharp.size(), QSize(200, 300));

    EXPECT_LE(maxChannelDifference(sharp, referenceFace(QStringLiteral("10_heart"), QSize(200, 300))), 2);

    // Whichever way a 100 x 150 face were enlarged, it would be blurred or
    // blocky along every edge.
    const QImage plain = paintAlone(cards, 38);
    EXPECT_GT(countDiffering(sharp, plain.scaled(200, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 150);
    EXPECT_GT(countDiffering(sharp, plain.scaled(200, 300, Qt::IgnoreAspectRatio, Qt::FastTransformation)), 1500);

    // The dense face is cached apart: the plain screen still gets its own.
    EXPECT_LE(maxChannelDifference(paintAlone(cards, 38),
                                   referenceFace(QStringLiteral("10_heart"), kPlace.size())), 2);
}

// ---------------------------------------------------------------------------
// Decks lacking faces.

const QByteArray kDeckWithOnlyTheAceOfClubs = R"(<svg xmlns="http://www.w3.org/2000/svg"
    width="72" height="112" viewBox="0 0 72 112">
  <rect id="1_club" x="0" y="0" width="72" height="112" fill="#00c000"/>
</svg>)";

bool isDeckGreen(QRgb p) { return qRed(p) == 0 && qGreen(p) == 0xc0 && qBlue(p) == 0; }

TEST(MissingFaces, GetAVisiblePlaceholderAndOneWarningEach)
{
    CardsLog log;
    SvgCardLibrary cards(kDeckWithOnlyTheAceOfClubs);

    EXPECT_TRUE(isDeckGreen(paintAlone(cards, 0).pixel(50, 75)));
    EXPECT_EQ(log.warnings(), 0);

    const QImage twoOfClubs = paintAlone(cards, 4);
    EXPECT_EQ(countPixels(twoOfClubs, isDeckGreen), 0);
    EXPECT_GT(countPixels(twoOfClubs, isInk), 200);
    EXPECT_EQ(countPixels(twoOfClubs, [](QRgb p) { return qAlpha(p) != 255; }), 0);
    paintAlone(cards, 4, QRect(0, 0, 50, 75));
    EXPECT_EQ(log.warnings(), 1);

    // The placeholder still tells the cards apart, in the suit's colour.
    const QImage threeOfClubs = paintAlone(cards, 8);
    const QImage threeOfHearts = paintAlone(cards, 10);
    EXPECT_NE(threeOfClubs, twoOfClubs);
    EXPECT_EQ(countPixels(threeOfClubs, isStrongRed), 0);
    EXPECT_GT(countPixels(threeOfHearts, isStrongRed), 50);
    EXPECT_EQ(log.warnings(), 3);
}

TEST(MissingFaces, UnreadableDeckWarnsOnceAndPaintsPlaceholders)
{
    CardsLog log;
    SvgCardLibrary cards(QByteArray("this is not a card deck"));
    for (int code = 0; code < 52; ++code) {
        QWidget parent;
        Surface surface(&parent, kWindow);
        ASSERT_TRUE(cards.cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, code, 0, kWhite));
        waitForFaces(cards);
        EXPECT_GT(countPixels(region(surface.image(), kPlace), isInk), 200) << "code " << code;
    }
    EXPECT_EQ(log.warnings(), 1);
}

} // namespace
