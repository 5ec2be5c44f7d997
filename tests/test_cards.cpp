// Card faces: what lands on the surface, at what resolution, and how the
// painters behave around their work and their init/term calls. What both
// promise is tried on both: the SVG deck rendered as the game runs, and its
// faces rendered at build time.
#include "cardfaces.h"
#include "densesurface.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

using namespace cardtest;

namespace {

// The rank letter in the card's top left corner: in the suit's colour on
// every card, courts included, whose pictures mix both colours (the jack of
// spades' red sleeve reaches to just beside it).
QImage cornerIndex(const QImage& face)
{
    return face.copy(0, 0, face.width() * 12 / 100, face.height() * 20 / 100);
}

bool isRedSuit(int code) { return code % 4 == 1 || code % 4 == 2; }

// A window's first frame, painted off screen.
void paintAWindow()
{
    QWidget window;
    window.resize(kWindow);
    window.grab();
}

std::string painterName(const ::testing::TestParamInfo<Painter>& info)
{
    return nameOf(info.param);
}

const auto kBothPainters = ::testing::Values(Painter::Svg, Painter::Png);

// ---------------------------------------------------------------------------
// Every face of the deck, by both painters, one case per code.

class EveryFace : public ::testing::TestWithParam<std::tuple<Painter, int>> {
public:
    static void SetUpTestSuite()
    {
        cards[0] = makePainter(Painter::Svg);
        cards[1] = makePainter(Painter::Png);
    }
    static void TearDownTestSuite()
    {
        cards[0].reset();
        cards[1].reset();
    }

protected:
    Painter painter() const { return std::get<0>(GetParam()); }
    int code() const { return std::get<1>(GetParam()); }
    FaceCardLibrary& library() const { return *cards[painter() == Painter::Svg ? 0 : 1]; }
    static inline std::unique_ptr<FaceCardLibrary> cards[2];
};

TEST_P(EveryFace, FillsItsRectangleOpaquelyAndNothingElse)
{
    QWidget parent;
    Surface surface(&parent, kWindow);
    surface.image().fill(kSentinel);
    const QImage before = surface.image().copy();

    ASSERT_TRUE(library().cdtDrawExt(surface, kPlace.x(), kPlace.y(), kPlace.width(),
                                     kPlace.height(), code(), 0, kWhite));
    waitForFaces(library());

    const QImage& after = surface.image();
    int strayOutside = 0, seeThroughInside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (kPlace.contains(x, y))
                seeThroughInside += isSeeThrough(after.pixel(x, y)) ? 1 : 0;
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
    EXPECT_TRUE(showsFace(painter(), face, code()));
}

TEST_P(EveryFace, CornerIndexIsInTheSuitColour)
{
    const int red = countPixels(cornerIndex(paintAlone(library(), code())), isStrongRed);
    if (isRedSuit(code()))
        EXPECT_GT(red, 15);
    else
        EXPECT_EQ(red, 0);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, EveryFace,
                         ::testing::Combine(kBothPainters, ::testing::Range(0, 52)),
                         [](const ::testing::TestParamInfo<std::tuple<Painter, int>>& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_"
                                    + std::to_string(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// What both painters promise.

class CardFaces : public ::testing::TestWithParam<Painter> {
protected:
    Painter painter() const { return GetParam(); }
    std::unique_ptr<FaceCardLibrary> make(std::function<void(int)> beforeEachFace = {}) const
    {
        return makePainter(painter(), std::move(beforeEachFace));
    }
};

INSTANTIATE_TEST_SUITE_P(Painters, CardFaces, kBothPainters, painterName);

TEST_P(CardFaces, AllFiftyTwoDiffer)
{
    const auto cards = make();
    QSet<QByteArray> seen;
    for (int code = 0; code < 52; ++code) {
        const QImage face = paintAlone(*cards, code);
        seen.insert(QByteArray(reinterpret_cast<const char*>(face.constBits()), face.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 52);
}

TEST_P(CardFaces, CodeIsRankTimesFourPlusSuit)
{
    struct Case {
        int code;
        const char* element;
    };
    const Case cases[] = {
        {0, "1_club"},       {1, "1_diamond"},  {6, "2_heart"},      {11, "3_spade"},
        {38, "10_heart"},    {40, "jack_club"}, {45, "queen_diamond"}, {51, "king_spade"},
    };
    const auto cards = make();
    for (const Case& c : cases) {
        ASSERT_EQ(elementOf(c.code), QString::fromLatin1(c.element));
        EXPECT_TRUE(showsFace(painter(), paintAlone(*cards, c.code), c.code))
            << "code " << c.code << " should show " << c.element;
    }
}

TEST_P(CardFaces, TheRestOfTheDeckIsMadeAheadOffThePaintingThread)
{
    // This thread's event loop does not run here: the worker alone makes the
    // other 51 faces, so no paint or spin ever waits for them.
    CardsLog log;
    const auto cards = make();
    paintAlone(*cards, 38);
    EXPECT_TRUE(CardsLog::waitUntil([&] { return log.decksMade() == 1; }));
    // At a second size, the whole deck again.
    paintAlone(*cards, 38, QRect(0, 0, 50, 75));
    EXPECT_TRUE(CardsLog::waitUntil([&] { return log.decksMade() == 2; }));
    EXPECT_EQ(log.warnings(), 0);
}

TEST_P(CardFaces, BackgroundFillsTheCornersInItsOwnColour)
{
    // One library for all: a face cached on white must not come back on green.
    const auto cards = make();
    for (const quint32 background : {0xFFFFFFu, 0x008000u, 0x123456u, 0xFFFFFFu}) {
        SCOPED_TRACE(background);
        const QImage face = paintAlone(*cards, 20, kPlace, background);
        EXPECT_EQ(face.pixel(0, 0), 0xFF000000u | background);
        EXPECT_EQ(face.pixel(99, 149), 0xFF000000u | background);
        EXPECT_EQ(countPixels(face, isSeeThrough), 0);
        // The face itself, and its edge on that colour.
        EXPECT_TRUE(showsFace(painter(), face, 20, background));
    }
}

TEST_P(CardFaces, PaintReplacesTheEarlierCardCompletely)
{
    const auto cards = make();
    const QImage alone = paintAlone(*cards, 0);

    QWidget parent;
    Surface surface(&parent, kWindow);
    ASSERT_TRUE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 51, 0, kWhite));
    waitForFaces(*cards);
    ASSERT_TRUE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 0, 0, kWhite));
    waitForFaces(*cards);
    EXPECT_EQ(region(surface.image(), kPlace), alone);
}

TEST_P(CardFaces, ALayerOverPartOfTheWindowTakesWindowCoordinates)
{
    // The window's card layer covers the reels only; the game still paints
    // at window coordinates.
    const QRect reels(85, 175, 550, 150);
    const auto cards = make();
    for (const qreal dpr : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(dpr);
        QWidget window;
        window.resize(kWindow);
        DenseSurface surface(&window, reels.size(), dpr);
        surface.move(reels.topLeft());
        surface.image().fill(kSentinel);
        const QImage before = surface.image().copy();
        ASSERT_TRUE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 38, 0, kWhite));
        waitForFaces(*cards);

        const QRect onLayer = kPlace.translated(-reels.topLeft());
        const QImage face = region(surface.image(), onLayer);
        EXPECT_EQ(face.size(), deviceRect(onLayer, dpr).size());
        EXPECT_TRUE(showsFace(painter(), face, 38));
        QImage outside = surface.image().copy();
        QPainter(&outside).fillRect(onLayer, Qt::black);
        QImage expected = before.copy();
        QPainter(&expected).fillRect(onLayer, Qt::black);
        EXPECT_EQ(outside, expected) << "painted outside the card's place";
    }
}

TEST_P(CardFaces, RequestsOutsideTheDeckPaintNothing)
{
    struct Case {
        int code, mode, dx, dy;
    };
    const Case cases[] = {
        {-1, 0, 100, 150}, {52, 0, 100, 150}, {INT_MIN, 0, 100, 150}, {INT_MAX, 0, 100, 150},
        {0, 1, 100, 150},  {0, 2, 100, 150},  {0, 0, 0, 150},          {0, 0, 100, -150},
    };
    const auto cards = make();
    for (const Case& c : cases) {
        QWidget parent;
        Surface surface(&parent, kWindow);
        surface.image().fill(kSentinel);
        const QImage before = surface.image().copy();
        EXPECT_FALSE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), c.dx, c.dy, c.code, c.mode, kWhite))
            << "code " << c.code << " mode " << c.mode;
        EXPECT_EQ(surface.image(), before) << "code " << c.code << " mode " << c.mode;
    }
}

TEST(SvgCardFaces, TheParsedDeckIsKeptOnlyWhileFacesAreToBeMade)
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

class SlowWorker : public CardFaces {};
INSTANTIATE_TEST_SUITE_P(Painters, SlowWorker, kBothPainters, painterName);

TEST_P(SlowWorker, APaintGoesOnWithAStandInAndTheFaceFollows)
{
    using namespace std::chrono;
    WorkerGate gate(seconds(3));
    const auto cards = make(gate.hold());
    QWidget parent;
    Surface surface(&parent, kWindow);
    const QRect left(85, 175, 100, 150);

    // Ten of hearts, then the two of clubs over it, then the king of spades
    // beside them: each paint returns at once.
    const auto began = steady_clock::now();
    ASSERT_TRUE(cards->cdtDrawExt(surface, left.x(), left.y(), 100, 150, 38, 0, kWhite));
    ASSERT_TRUE(cards->cdtDrawExt(surface, left.x(), left.y(), 100, 150, 4, 0, kWhite));
    ASSERT_TRUE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 51, 0, kWhite));
    EXPECT_LT(steady_clock::now() - began, milliseconds(1500)) << "a paint waited for the worker";
    EXPECT_TRUE(cards->awaitingFaces());

    // Meanwhile: a whole card, opaque, that says which one in its colour.
    const QImage standIn = region(surface.image(), left);
    EXPECT_EQ(countPixels(standIn, isSeeThrough), 0);
    EXPECT_GT(countPixels(standIn, isInk), 100);
    EXPECT_EQ(countPixels(standIn, isStrongRed), 0) << "the ten of hearts still shows";
    EXPECT_GT(countDiffering(standIn, referenceFace(QStringLiteral("2_club"), left.size())), 500);
    surface.showPainted();
    EXPECT_FALSE(surface.hasUnshown());

    // Once made, the faces come through this thread's event loop, the last
    // card asked for at each place, and the surface is told to show them.
    gate.open();
    waitForFaces(*cards);
    EXPECT_TRUE(surface.hasUnshown());
    EXPECT_TRUE(showsFace(painter(), region(surface.image(), left), 4));
    EXPECT_TRUE(showsFace(painter(), region(surface.image(), kPlace), 51));
}

TEST_P(SlowWorker, AFaceMadeLateNeverCoversANewerCardAtItsPlace)
{
    // Right after start or a size change, a reel's face may still be in the
    // making when the reel's next card is painted there from the cache: the
    // late face must not land over the newer card.
    constexpr int kLate = 38, kCached = 4;
    WorkerGate gate(std::chrono::seconds(30));
    const auto cards = make(gate.hold(kLate));
    QWidget parent;
    Surface surface(&parent, kWindow);
    const QRect left(85, 175, 100, 150);
    const auto paint = [&](const QRect& at, int code) {
        ASSERT_TRUE(cards->cdtDrawExt(surface, at.x(), at.y(), at.width(), at.height(), code, 0, kWhite));
    };
    paint(left, kCached);
    waitForFaces(*cards);

    // The ten of hearts at the left reel and, to tell when its face has
    // come, beside it; then the two of clubs again at the left reel.
    paint(left, kLate);
    paint(kPlace, kLate);
    ASSERT_TRUE(cards->awaitingFaces()) << "the ten of hearts was made too soon to be late";
    paint(left, kCached);
    gate.open();
    waitForFaces(*cards);

    EXPECT_TRUE(showsFace(painter(), region(surface.image(), kPlace), kLate));
    EXPECT_TRUE(showsFace(painter(), region(surface.image(), left), kCached))
        << "the late ten of hearts covered the two of clubs painted after it";
}

TEST_P(SlowWorker, AFaceForASurfaceGoneSinceIsDropped)
{
    WorkerGate gate(std::chrono::seconds(3));
    const auto cards = make(gate.hold());
    {
        QWidget parent;
        Surface surface(&parent, kWindow);
        ASSERT_TRUE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 38, 0, kWhite));
        EXPECT_TRUE(cards->awaitingFaces());
    }
    EXPECT_FALSE(cards->awaitingFaces());
    // The news of the face, should it come before the library goes, finds
    // no surface to paint.
    gate.open();
}

// ---------------------------------------------------------------------------
// Init, term, paint in any order; the work running in the background.

class CardLifecycle : public CardFaces {};
INSTANTIATE_TEST_SUITE_P(Painters, CardLifecycle, kBothPainters, painterName);

TEST_P(CardLifecycle, AnyOrderOfCallsWorks)
{
    // I = cdtInit, T = cdtTerm, P = paint the ten of hearts and check it.
    const char* const sequences[] = {"P", "TP", "TT", "IP", "TTIP", "IIP", "ITIP", "IPTP", "IPTT", "PIPTPI"};
    for (const char* sequence : sequences) {
        SCOPED_TRACE(sequence);
        const auto cards = make();
        for (const char* op = sequence; *op; ++op) {
            if (*op == 'I') {
                int w = 0, h = 0;
                EXPECT_TRUE(cards->cdtInit(&w, &h));
                EXPECT_GT(w, 0);
                EXPECT_GT(h, 0);
            } else if (*op == 'T') {
                cards->cdtTerm();
            } else {
                EXPECT_TRUE(showsFace(painter(), paintAlone(*cards, 38), 38));
            }
        }
    }
}

TEST_P(CardLifecycle, NaturalSizeHasTheShapeOfTheDecksCards)
{
    const auto cards = make();
    int w = 0, h = 0;
    ASSERT_TRUE(cards->cdtInit(&w, &h));
    const QRectF card = builtInDeck().boundsOnElement(QStringLiteral("1_club"));
    ASSERT_FALSE(card.isEmpty());
    EXPECT_NEAR(double(w) / h, card.width() / card.height(), 0.01);
}

TEST(SvgCardLifecycle, TheDeckIsParsedAfterTheFirstPaintNotAtStart)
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

TEST(SvgCardLifecycle, ClosingWhileTheDeckIsStillParsingIsClean)
{
    // The child starts afresh rather than forking a process with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeWhileParsing(), ::testing::ExitedWithCode(0), "closed cleanly");
}

// ---------------------------------------------------------------------------
// Screens of higher density.

class DenseScreen : public ::testing::TestWithParam<std::tuple<Painter, double>> {};

TEST_P(DenseScreen, NeighbouringCardsCoverTheirRectanglesWithoutGapsOrSpill)
{
    const auto [painter, dpr] = GetParam();
    QWidget parent;
    DenseSurface surface(&parent, kWindow, dpr);
    ASSERT_DOUBLE_EQ(surface.image().devicePixelRatio(), dpr);
    surface.image().fill(kSentinel);
    const QImage before = surface.image().copy();

    const auto cards = makePainter(painter);
    ASSERT_TRUE(cards->cdtDrawExt(surface, 85, 175, 100, 150, 7, 0, kWhite));
    waitForFaces(*cards);
    ASSERT_TRUE(cards->cdtDrawExt(surface, 185, 175, 100, 150, 12, 0, kWhite));
    waitForFaces(*cards);

    // Device pixels wholly inside the two cards' union must be card, those
    // wholly outside untouched; the ones the edges cut through may be either.
    const QRectF cardsArea(QPointF(85 * dpr, 175 * dpr), QPointF(285 * dpr, 325 * dpr));
    const QImage& after = surface.image();
    int gaps = 0, spill = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QRectF pixel(x, y, 1, 1);
            if (cardsArea.contains(pixel))
                gaps += isSeeThrough(after.pixel(x, y)) ? 1 : 0;
            else if (!cardsArea.intersects(pixel))
                spill += after.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
        }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(spill, 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, DenseScreen,
                         ::testing::Combine(kBothPainters, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0)),
                         [](const ::testing::TestParamInfo<std::tuple<Painter, double>>& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_x"
                                    + std::to_string(int(std::get<1>(info.param) * 100));
                         });

class DenseScreenFaces : public CardFaces {};
INSTANTIATE_TEST_SUITE_P(Painters, DenseScreenFaces, kBothPainters, painterName);

TEST_P(DenseScreenFaces, AreRenderedAtDeviceResolutionNotUpscaled)
{
    const auto cards = make();
    QWidget parent;
    DenseSurface surface(&parent, kWindow, 2.0);
    ASSERT_TRUE(cards->cdtDrawExt(surface, kPlace.x(), kPlace.y(), 100, 150, 38, 0, kWhite));
    waitForFaces(*cards);
    const QImage sharp = region(surface.image(), kPlace);
    ASSERT_EQ(sharp.size(), QSize(200, 300));

    EXPECT_TRUE(showsFace(painter(), sharp, 38));

    // Whichever way a 100 x 150 face were enlarged, it would be blurred or
    // blocky along every edge.
    const QImage plain = paintAlone(*cards, 38);
    EXPECT_GT(countDiffering(sharp, plain.scaled(200, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 150);
    EXPECT_GT(countDiffering(sharp, plain.scaled(200, 300, Qt::IgnoreAspectRatio, Qt::FastTransformation)), 1500);

    // The dense face is cached apart: the plain screen still gets its own.
    EXPECT_TRUE(showsFace(painter(), plain, 38));
}

// ---------------------------------------------------------------------------
// Decks lacking faces (the faces rendered at build time: test_faces.cpp).

const QByteArray kDeckWithOnlyTheAceOfClubs = R"(<svg xmlns="http://www.w3.org/2000/svg"
    width="72" height="112" viewBox="0 0 72 112">
  <rect id="1_club" x="0" y="0" width="72" height="112" fill="#00c000"/>
</svg>)";

bool isDeckGreen(QRgb p) { return qRed(p) == 0 && qGreen(p) == 0xc0 && qBlue(p) == 0; }

TEST(SvgMissingFaces, GetAVisiblePlaceholderAndOneWarningEach)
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

TEST(SvgMissingFaces, UnreadableDeckWarnsOnceAndPaintsPlaceholders)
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
