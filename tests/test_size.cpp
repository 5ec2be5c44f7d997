// The window's size: every size shows the same game and plays it the same,
// the window always opens inside the screen's available area, the choice is
// kept; and painting never waits for a card face.
#include "windowfixture.h"
#include "ownsettings.h"

#include "cards/svgcardlibrary.h"
#include "main/places.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>

// Places and sizes in failure messages.
static std::ostream& operator<<(std::ostream& os, const QRect& r)
{
    return os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
static std::ostream& operator<<(std::ostream& os, const QSize& s)
{
    return os << s.width() << "x" << s.height();
}
static void PrintTo(const QRect& r, std::ostream* os) { *os << r; }
static void PrintTo(const QSize& s, std::ostream* os) { *os << s; }

namespace {

QSettings settings()
{
    return gameSettingsFile();
}

// The test screens (tests/support/screens.json): a large one, and the two
// smaller than the window at 100 %: 640 x 480, and 1280 x 1024 pixels at a
// pixel ratio of 2 (640 x 512).
QScreen* screenNamed(const QString& name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// The real window, made afresh by each test on the screen the test names.
struct SizeTest : OwnSettings, ::testing::Test {
    ~SizeTest() override { form.reset(); }

    std::unique_ptr<FakePlatform> platform = std::make_unique<FakePlatform>();
    std::unique_ptr<TFormAppli> form;

    TFormAppli& open(const QString& screenName, FakePlatform::Options options = {})
    {
        form.reset();
        if (options.cards)
            platform = std::make_unique<FakePlatform>(options);
        form = std::make_unique<TFormAppli>(*platform);
        QScreen* screen = screenNamed(screenName);
        EXPECT_NE(screen, nullptr) << "no test screen " << screenName.toStdString();
        if (screen) {
            form->setScreen(screen);
            // Where the program puts it: centred on the screen, with no limit.
            QRect centred(QPoint(0, 0), form->size());
            centred.moveCenter(screen->availableGeometry().center());
            form->move(centred.topLeft());
        }
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    // Presses at a window point, on whatever lies there, and lets go where
    // the window keeps the release for the lever.
    void clickAt(QPoint at)
    {
        QWidget* target = form->childAt(at);
        ASSERT_NE(target, nullptr) << "nothing at " << at.x() << "," << at.y();
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(form.get(), at));
        QTest::mouseRelease(form.get(), Qt::LeftButton, {}, at);
    }
};

// The window and its frame as the screen holds them.
QRect frameOnScreen(const TFormAppli& form)
{
    const QMargins m = form.windowHandle() ? form.windowHandle()->frameMargins() : QMargins();
    return QRect(form.mapToGlobal(QPoint(0, 0)), form.size()).marginsAdded(m);
}

// ---------------------------------------------------------------------------
// Small screens: the whole window and its lever inside the available area.

struct SmallScreenCase {
    const char* screen;
    int choice;
};
void PrintTo(const SmallScreenCase& c, std::ostream* os)
{
    *os << c.screen << " screen at " << c.choice;
}

class SmallScreen : public SizeTest, public ::testing::WithParamInterface<SmallScreenCase> {};

TEST_P(SmallScreen, TheWindowOpensWhollyInsideTheAvailableAreaAtTheGamesProportions)
{
    const SmallScreenCase c = GetParam();
    settings().setValue(QStringLiteral("window/size"), c.choice);
    TFormAppli& w = open(QString::fromLatin1(c.screen));
    const QRect area = w.screen()->availableGeometry();

    EXPECT_TRUE(area.contains(frameOnScreen(w)))
        << "frame " << frameOnScreen(w) << " outside the area " << area;
    const QRect lever(w.ImgLev0->mapToGlobal(QPoint(0, 0)), w.ImgLev0->size());
    EXPECT_TRUE(area.contains(lever)) << "lever at " << lever;
    // Smaller than at 100 %, and as large as fits.
    EXPECT_LT(w.sizeScale(), 1.0);
    const QSize room = area.size().shrunkBy(w.windowHandle()->frameMargins());
    EXPECT_TRUE(w.width() >= room.width() - 1 || w.height() >= room.height() - 1)
        << "window " << w.size() << " in room for " << room;
    // The same proportions as at 100 %, to the pixel.
    EXPECT_NEAR(w.width(), w.height() * 810.0 / 512.0, 2.0);
    EXPECT_EQ(w.sizeChoice(), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SmallScreen,
    ::testing::Values(SmallScreenCase{"small", 100}, SmallScreenCase{"small", 200},
                      SmallScreenCase{"small", 0}, SmallScreenCase{"dense", 100},
                      SmallScreenCase{"dense", 150}),
    [](const ::testing::TestParamInfo<SmallScreenCase>& info) {
        return std::string(info.param.screen) + "_at_" + std::to_string(info.param.choice);
    });

TEST_F(SizeTest, OnALargeScreenEachChoiceIsItsOwnSize)
{
    TFormAppli& w = open(QStringLiteral("large"));
    EXPECT_EQ(w.sizeChoice(), 100);
    EXPECT_EQ(w.size(), QSize(810, 512));
    const struct {
        int choice;
        QSize client;
    } cases[] = {{125, {1013, 640}}, {150, {1215, 768}}, {200, {1620, 1024}}, {100, {810, 512}}};
    for (const auto& c : cases) {
        w.setSizeChoice(c.choice);
        EXPECT_EQ(w.size(), c.client) << c.choice << " %";
        // The card layer covers the four reels' cards and no more.
        const auto card = [&](int reel) {
            return place::scaled(QRect(machine::reelPlace(reel), machine::kCardSize), w.sizeScale());
        };
        EXPECT_EQ(w.canvas().geometry(), card(1).united(card(4)));
        EXPECT_TRUE(w.screen()->availableGeometry().contains(frameOnScreen(w)));
    }
    // Fitted, it fills the area one way; sizes not on the list change nothing.
    w.setSizeChoice(TFormAppli::kSizeFit);
    EXPECT_GT(w.sizeScale(), 2.0);
    EXPECT_TRUE(w.screen()->availableGeometry().contains(frameOnScreen(w)));
    const qreal fitted = w.sizeScale();
    for (int wrong : {-1, 50, 99, 130, 300})
        w.setSizeChoice(wrong);
    EXPECT_EQ(w.sizeChoice(), TFormAppli::kSizeFit);
    EXPECT_EQ(w.sizeScale(), fitted);
}

// The window offers no maximize, but a desktop may maximize it all the same:
// the game then fills it as far as its proportions allow, and takes its
// chosen size again once the window is back to normal.
TEST_F(SizeTest, AMaximizedWindowShowsTheGameFittedToIt)
{
    TFormAppli& w = open(QStringLiteral("large"));
    w.setSizeChoice(125);
    w.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMaximized() && w.width() > 1500; }));
    const qreal fitted = std::min(w.width() / 810.0, w.height() / 512.0);
    EXPECT_DOUBLE_EQ(w.sizeScale(), fitted);
    EXPECT_EQ(w.ImgLev0->geometry(), place::scaled(place::ImgLev0, fitted));
    EXPECT_TRUE(w.rect().contains(w.ImgLev0->geometry())) << "the lever within the window";
    w.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isMaximized(); }));
    EXPECT_EQ(w.sizeScale(), 1.25);
    EXPECT_EQ(w.size(), QSize(1013, 640));
    EXPECT_EQ(w.sizeChoice(), 125) << "maximizing chose no size";
}

TEST_F(SizeTest, TheChoiceIsKeptForTheNextGameAndABadOneReadsAs100)
{
    open(QStringLiteral("large")).setSizeChoice(150);
    form.reset();
    EXPECT_EQ(settings().value(QStringLiteral("window/size")).toInt(), 150);
    EXPECT_EQ(open(QStringLiteral("large")).sizeChoice(), 150);
    EXPECT_EQ(form->size(), QSize(1215, 768));

    for (const QVariant& bad : {QVariant(175), QVariant(QStringLiteral("grand")), QVariant(-5)}) {
        form.reset();
        settings().setValue(QStringLiteral("window/size"), bad);
        EXPECT_EQ(open(QStringLiteral("large")).sizeChoice(), 100) << bad.toString().toStdString();
        EXPECT_EQ(form->size(), QSize(810, 512));
    }
}

// ---------------------------------------------------------------------------
// Every size, the same game.

constexpr int kSizes[] = {100, 125, 150, 200};

TEST_F(SizeTest, ControlsTextsAndCardsScaleTogether)
{
    TFormAppli& w = open(QStringLiteral("large"));
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        w.setSizeChoice(size);
        const qreal s = size / 100.0;
        const std::pair<QWidget*, QRect> places[] = {
            {w.ImgLev0, place::ImgLev0}, {w.ImgFond, place::ImgFond}, {w.Img3, place::Img3},
            {w.BtnQuit, place::BtnQuit}, {w.LblCred, place::LblCred}, {w.Pan1, place::Pan1},
            {w.BtnOk, place::BtnOk},     {w.LbInfo, place::LbInfo},
        };
        for (const auto& [widget, at] : places)
            EXPECT_EQ(widget->geometry(), place::scaled(at, s)) << widget->objectName().toStdString();
        EXPECT_EQ(w.LbCredit->font().pixelSize(), qRound(32 * s));
        EXPECT_EQ(w.LblCred->font().pixelSize(), qRound(32 * s));
        EXPECT_EQ(w.LbInfo->font().pixelSize(), qRound(12 * s));
        // Pictures at the real pixel size of the place they fill.
        EXPECT_EQ(w.ImgFond->shown().size(), place::scaled(QSize(720, 515), s));
        // The rules still fit their box.
        EXPECT_LE(w.LbInfo->heightForWidth(w.LbInfo->width()), w.LbInfo->height());
    }
}

TEST_F(SizeTest, CardsArePaintedAtTheScaledReelsAndAgainWhenTheSizeChanges)
{
    TFormAppli& w = open(QStringLiteral("large"));
    platform->clock.advance(1000); // the idle frame
    ASSERT_EQ(platform->cardLib.paints.size(), 4u);
    w.setSizeChoice(200);
    ASSERT_EQ(platform->cardLib.paints.size(), 8u);
    for (int reel = 1; reel <= 4; ++reel) {
        const Paint& p = platform->cardLib.paints[3 + reel];
        EXPECT_EQ(QRect(p.x, p.y, p.dx, p.dy), QRect(170 + 300 * (reel - 1), 350, 200, 300));
        EXPECT_EQ(p.card, platform->cardLib.paints[reel - 1].card);
    }
    // Choosing the size it has already paints nothing.
    w.setSizeChoice(200);
    EXPECT_EQ(platform->cardLib.paints.size(), 8u);
}

// The window after Ok and one losing pull, at rest, with the real deck.
QImage playedAt(SizeTest& t, SvgCardLibrary& deck, int size)
{
    FakePlatform::Options options;
    options.cards = &deck;
    TFormAppli& w = t.open(QStringLiteral("large"), options);
    w.setSizeChoice(size);
    t.platform->tick = [] { return seedPaying(QString()); };
    w.BtnOk->click();
    w.ImgLev0MouseDown();
    w.ImgLev0MouseUp();
    t.platform->clock.advance(2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !deck.awaitingFaces(); }, 30000));
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Both pictures brought to half the 100 % size, where the edges and glyphs
// that fall a little differently at each size blur alike: how far apart
// they are on average, and the share of pixels clearly different.
struct Difference {
    double mean;
    double farShare;
};

Difference compareAtHalfSize(const QImage& a, const QImage& b)
{
    const QSize half = place::scaled(QSize(810, 512), 0.5);
    const QImage x = a.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 total = 0;
    int far = 0;
    for (int row = 0; row < half.height(); ++row)
        for (int col = 0; col < half.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                          + std::abs(qBlue(p) - qBlue(q));
            total += d;
            far += d > 150 ? 1 : 0;
        }
    const double pixels = double(half.width()) * half.height();
    return {total / pixels, far / pixels};
}

TEST_F(SizeTest, EachSizeShowsTheSameGameAsAt100)
{
    SvgCardLibrary deck;
    const QImage at100 = playedAt(*this, deck, 100);
    ASSERT_EQ(at100.size(), QSize(810, 512));
    for (int size : {125, 150, 200}) {
        SCOPED_TRACE(size);
        const QImage big = playedAt(*this, deck, size);
        ASSERT_EQ(big.size(), place::scaled(QSize(810, 512), size / 100.0));
        const Difference d = compareAtHalfSize(at100, big);
        std::printf("  %d %%: mean difference %.2f, %.3f %% of pixels far off\n", size, d.mean,
                    d.farShare * 100);
        // Measured: at most 6.3 and 0.53 % (at 150 %, where every edge falls
        // between two pixels, and the lever's dotted focus mark beats
        // against the pixel grid).
        EXPECT_LT(d.mean, 8.0);
        EXPECT_LT(d.farShare, 0.008);
        // A button out of place by a fifth of its height is seen.
        QImage shifted = big.copy();
        {
            QPainter p(&shifted);
            const QRect quit = form->BtnQuit->geometry();
            p.fillRect(quit, art::kFelt);
            p.drawImage(quit.topLeft() + QPoint(0, quit.height() / 5), big.copy(quit));
        }
        const Difference moved = compareAtHalfSize(at100, shifted);
        std::printf("  %d %% with QUITTER moved: %.3f %% far off\n", size, moved.farShare * 100);
        EXPECT_GT(moved.farShare, 0.008) << "the check sees nothing";
        form.reset();
    }
}

TEST_F(SizeTest, TheLeverPullsAtEverySizeWhereItIsDrawn)
{
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        form.reset();
        platform = std::make_unique<FakePlatform>();
        settings().setValue(QStringLiteral("window/size"), size);
        TFormAppli& w = open(QStringLiteral("large"));
        platform->tick = [] { return seedPaying(QString()); };
        w.BtnOk->click();
        const qreal s = w.sizeScale();
        // The lever's middle, and the table just left of it.
        clickAt(place::scaled(QPoint(765, 256), s));
        EXPECT_EQ(w.LblCred->text(), QStringLiteral("9"));
        clickAt(place::scaled(QPoint(700, 256), s));
        platform->clock.advance(2000);
        EXPECT_EQ(w.LblCred->text(), QStringLiteral("9"));
        // The spin took its 1.8 s at every size: twelve frames and the draw.
        EXPECT_EQ(platform->cardLib.paints.size(), 4u * 13u);
    }
}

// ---------------------------------------------------------------------------
// The paint path never waits for a card face.

TEST_F(SizeTest, TheWindowPaintsOnWhileTheCardWorkerIsHeldAndTheFacesFollow)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // Held until opened, or for 3 s at most: a paint that waited would last
    // that long.
    SvgCardLibrary deck({std::nullopt, [&](int) {
                             std::unique_lock lock(mutex);
                             changed.wait_for(lock, std::chrono::seconds(3), [&] { return open; });
                         }});
    FakePlatform::Options options;
    options.cards = &deck;
    TFormAppli& w = this->open(QStringLiteral("large"), options);

    const auto began = std::chrono::steady_clock::now();
    platform->clock.advance(1000); // the idle frame is painted
    w.setSizeChoice(125);          // and painted again at a new size
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500))
        << "the window waited for the card worker";
    EXPECT_TRUE(deck.awaitingFaces());
    // Something card-like is at every reel already: opaque, mostly white.
    const QImage& canvas = w.canvas().image();
    for (int reel = 1; reel <= 4; ++reel) {
        const QRect r = place::scaled(QRect(machine::reelPlace(reel), machine::kCardSize), 1.25);
        EXPECT_EQ(qAlpha(canvas.pixel(r.center() - w.canvas().origin())), 255) << "reel " << reel;
    }
    const QImage standIns = w.grab().toImage();

    {
        const std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deck.awaitingFaces(); }, 30000));
    EXPECT_NE(w.grab().toImage(), standIns) << "the faces never reached the window";
    form.reset(); // before the deck it paints with
}

} // namespace
