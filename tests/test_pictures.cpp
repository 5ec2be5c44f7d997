// The built-in pictures, loaded from the Qt resources as the window loads
// them: sizes, file formats and colour probes at the places that matter;
// the window icon; and the picture control that shows them.
#include "densesurface.h"
#include "main/formappli.h"
#include "main/readypictures.h"
#include "platform/picture.h"
#include "resources/art/palette.h"
#include "resources/art/pixels.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace art;

// The pictures are stored losslessly: a probe a few pixels from any edge
// finds its colour exactly.
constexpr int kExact = 0;
// The icon is tiny: its probes land on anti-aliased pixels more easily.
constexpr int kIconTolerance = 24;

QString resourcePath(const QString& name, int scale)
{
    if (scale == 1)
        return QStringLiteral(":/pictures/") + name;
    const qsizetype dot = name.lastIndexOf(u'.');
    return QStringLiteral(":/pictures/") + name.left(dot) + QStringLiteral("@%1x").arg(scale)
        + name.mid(dot);
}

QImage load(const QString& name, int scale)
{
    QImage image(resourcePath(name, scale));
    // Probes use the file's own pixels, whatever density Qt assigns it.
    image.setDevicePixelRatio(1);
    return image;
}

int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

std::string describe(const QColor& c)
{
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", c.red(), c.green(), c.blue());
    return text;
}

struct Probe {
    QPoint at; // in 1x coordinates
    QColor colour;
    const char* what;
};

// Checks every probe at 1x and on the pixels it covers at @2x.
void expectProbes(const QString& name, const std::vector<Probe>& probes, int tolerance)
{
    for (const int scale : {1, 2}) {
        const QImage image = load(name, scale);
        ASSERT_FALSE(image.isNull()) << name.toStdString() << " @" << scale;
        for (const Probe& probe : probes) {
            for (const QPoint& within : {QPoint(0, 0), QPoint(scale - 1, scale - 1)}) {
                const QPoint pixel = probe.at * scale + within;
                const QColor got = image.pixelColor(pixel);
                EXPECT_LE(distance(got, probe.colour), tolerance)
                    << name.toStdString() << " x" << scale << ": " << probe.what << " at ("
                    << pixel.x() << "," << pixel.y() << ") is " << describe(got) << ", expected "
                    << describe(probe.colour);
            }
        }
    }
}

struct PictureFile {
    const char* name;
    QSize size;
};

const PictureFile kAllPictures[] = {
    {"table.png", {720, 515}},   {"lever-up.png", {90, 515}}, {"lever-down.png", {90, 515}},
    {"clubs.png", {41, 71}},     {"diamonds.png", {42, 72}}, {"hearts.png", {43, 70}},
    {"spades.png", {42, 71}},    {"kolbrix.png", {64, 64}},
};

TEST(Pictures, EachHasItsSizeAndAHighDensityVariantTwiceAsLarge)
{
    for (const PictureFile& picture : kAllPictures) {
        SCOPED_TRACE(picture.name);
        const QString name = QString::fromLatin1(picture.name);
        const QImage normal(resourcePath(name, 1));
        const QImage dense(resourcePath(name, 2));
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(dense.isNull());
        EXPECT_EQ(normal.size(), picture.size);
        EXPECT_EQ(dense.size(), picture.size * 2);
        // Qt reads the density from the @2x name, so the window's pixmaps
        // come out at the same logical size on either kind of screen.
        EXPECT_EQ(dense.devicePixelRatio(), 2.0);
        EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(picture.size));
        // 24-bit colour either way, never a palette or grey scale.
        EXPECT_FALSE(normal.hasAlphaChannel());
        EXPECT_FALSE(dense.hasAlphaChannel());
        EXPECT_EQ(normal.format(), QImage::Format_RGB32);
        EXPECT_EQ(dense.format(), QImage::Format_RGB32);
    }
}

// What is built in is these pictures at both densities, and nothing else.
TEST(Pictures, TheResourcesHoldEachAtBothDensitiesAndNothingElse)
{
    QStringList expected;
    for (const PictureFile& picture : kAllPictures) {
        const QString name = QString::fromLatin1(picture.name);
        expected << name << resourcePath(name, 2).mid(QStringLiteral(":/pictures/").size());
    }
    expected.sort();
    EXPECT_EQ(QDir(QStringLiteral(":/pictures")).entryList(QDir::Files, QDir::Name), expected);
}

// The pictures the window opens with are built in decoded as well, and
// painted from where they lie: the pictures' own pixels, at 1x, and the
// icon at both sizes, never a copy. Any other name is not built in so.
TEST(Pictures, ThoseShownAtOpeningAreBuiltInDecodedAndPaintedInPlace)
{
    std::vector<std::pair<QString, int>> ready;
    for (const PictureFile& picture : kAllPictures)
        ready.emplace_back(QString::fromLatin1(picture.name), 1);
    ready.emplace_back(QStringLiteral("kolbrix.png"), 2);
    for (const auto& [name, scale] : ready) {
        const QString file = resourcePath(name, scale);
        const QString fileName = file.mid(file.lastIndexOf(u'/') + 1);
        SCOPED_TRACE(file.toStdString());
        const QPixmap pixmap = readyPicture(fileName);
        ASSERT_FALSE(pixmap.isNull());
        const QImage decoded = QImage(file).convertToFormat(QImage::Format_RGB32);
        const QImage shown = pixmap.toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), decoded);
        const QResource built(QStringLiteral(":/ready/") + fileName + QStringLiteral(".pixels"));
        EXPECT_EQ(shown.constBits(), built.data() + art::kPixelsHeaderBytes) << "a copy";
    }
    EXPECT_TRUE(readyPicture(u"table@2x.png").isNull());
    EXPECT_TRUE(readyPicture(u"nothing.png").isNull());
}

// The window icon offers both sizes, whatever the screens' density, each
// the icon picture's own pixels.
TEST(IconPicture, TheWindowIconHasBothSizes)
{
    const QIcon icon = kolbrixIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{64, 64}, {128, 128}}));
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QImage file = load(QStringLiteral("kolbrix.png"), scale);
        QImage shown = icon.pixmap(QSize(64, 64) * scale, 1.0).toImage();
        shown.setDevicePixelRatio(1);
        EXPECT_EQ(shown.size(), file.size());
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), file.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(Pictures, PngFilesAreEightBitRgbWithoutAlphaNorInterlace)
{
    for (const PictureFile& picture : kAllPictures) {
        const QString name = QString::fromLatin1(picture.name);
        for (const int scale : {1, 2}) {
            QFile file(resourcePath(name, scale));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << picture.name;
            const QByteArray head = file.read(29);
            ASSERT_EQ(head.size(), 29);
            // Signature, then IHDR: bit depth at 24, colour type at 25,
            // interlace method at 28.
            EXPECT_TRUE(head.startsWith("\x89PNG\r\n\x1a\n")) << picture.name;
            EXPECT_EQ(head.mid(12, 4), QByteArray("IHDR"));
            EXPECT_EQ(head[24], 8) << picture.name << " bit depth";
            EXPECT_EQ(head[25], 2) << picture.name << " colour type (2 = RGB)";
            EXPECT_EQ(head[28], 0) << picture.name << " interlace";
        }
    }
}

TEST(TablePicture, BlackMarginGreyRimGreenFelt)
{
    expectProbes(QStringLiteral("table.png"),
                 {
                     {{2, 2}, kBlack, "top-left margin"},
                     {{5, 250}, kBlack, "left margin"},
                     {{719, 250}, kBlack, "right margin"},
                     {{360, 3}, kBlack, "top margin"},
                     {{360, 511}, kBlack, "bottom margin"},
                     {{11, 9}, kBlack, "outside the rounded corner"},
                     {{715, 504}, kBlack, "outside the bottom-right rounded corner"},
                     {{13, 250}, kRimGrey, "left rim"},
                     {{360, 11}, kRimGrey, "top rim"},
                     {{712, 250}, kRimGrey, "right rim"},
                     {{360, 502}, kRimGrey, "bottom rim"},
                     {{30, 30}, kFelt, "felt near the top-left"},
                     {{360, 257}, kFelt, "felt in the middle"},
                     {{700, 490}, kFelt, "felt near the bottom-right"},
                 },
                 kExact);
}

// What lies around both levers and in their base, which they share.
const std::vector<Probe> kLeverCommon = {
    {{12, 250}, kBlack, "left of the shaft"},
    {{72, 250}, kBlack, "right of the shaft"},
    {{88, 300}, kBlack, "right edge"},
    {{45, 510}, kBlack, "under the base"},
    {{2, 401}, kBlack, "outside the base's rounded corner"},
    {{18, 250}, kRimGrey, "shaft's left band"},
    {{66, 250}, kRimGrey, "shaft's right band"},
    {{25, 250}, kLightGrey, "shaft fill, left"},
    {{42, 250}, kLightGrey, "shaft fill, middle"},
    {{59, 250}, kLightGrey, "shaft fill, right"},
    {{3, 450}, kRimGrey, "base's left border"},
    {{78, 450}, kRimGrey, "base's right border"},
    {{40, 498}, kRimGrey, "base's bottom border"},
    {{15, 470}, kLightGrey, "base's left column"},
    {{40, 470}, kLightGrey, "base's middle column"},
    {{65, 470}, kLightGrey, "base's right column"},
    {{30, 470}, kRimGrey, "left groove"},
    {{51, 470}, kRimGrey, "right groove"},
    {{30, 493}, kRimGrey, "left groove meeting the bottom border"},
};

std::vector<Probe> withCommon(std::vector<Probe> probes)
{
    probes.insert(probes.end(), kLeverCommon.begin(), kLeverCommon.end());
    return probes;
}

TEST(LeverPictures, UpHasTheKnobOnTopOfAStraightShaft)
{
    expectProbes(QStringLiteral("lever-up.png"),
                 withCommon({
                     {{45, 3}, kBlack, "above the knob"},
                     {{3, 92}, kBlack, "beside the knob's foot"},
                     {{43, 51}, kKnobRed, "knob centre"},
                     {{8, 51}, kKnobRed, "knob left"},
                     {{78, 51}, kKnobRed, "knob right"},
                     {{43, 14}, kKnobRed, "knob top"},
                     {{43, 90}, kKnobRed, "knob bottom"},
                     {{43, 97}, kLightGrey, "shaft right under the flat cut"},
                     {{42, 402}, kRimGrey, "base's top border under the shaft"},
                     {{18, 402}, kRimGrey, "base's top border, left"},
                     {{30, 408}, kRimGrey, "left groove meeting the top border"},
                     {{51, 408}, kRimGrey, "right groove meeting the top border"},
                     {{15, 430}, kLightGrey, "base's left column, high"},
                 }),
                 kExact);
}

TEST(LeverPictures, DownHasTheKnobLowerAndTheShaftReachingIntoTheBase)
{
    expectProbes(QStringLiteral("lever-down.png"),
                 withCommon({
                     {{43, 20}, kBlack, "where the raised knob was"},
                     {{43, 54}, kBlack, "just above the knob"},
                     {{3, 62}, kBlack, "outside the knob's top-left"},
                     {{43, 105}, kKnobRed, "knob centre"},
                     {{4, 105}, kKnobRed, "knob left"},
                     {{83, 105}, kKnobRed, "knob right"},
                     {{43, 62}, kKnobRed, "knob top"},
                     {{43, 148}, kKnobRed, "knob bottom"},
                     {{42, 402}, kLightGrey, "shaft hiding the base's top border"},
                     {{30, 410}, kLightGrey, "shaft hiding the left groove's top"},
                     {{51, 410}, kLightGrey, "shaft hiding the right groove's top"},
                     {{18, 415}, kRimGrey, "shaft's left band over the base"},
                     {{66, 415}, kRimGrey, "shaft's right band over the base"},
                     {{42, 430}, kRimGrey, "outline of the shaft's rounded end"},
                     {{42, 440}, kLightGrey, "base below the shaft's end"},
                     {{30, 445}, kRimGrey, "left groove below the shaft"},
                     {{51, 445}, kRimGrey, "right groove below the shaft"},
                 }),
                 kExact);
}

TEST(LeverPictures, UpAndDownShareTheBase)
{
    for (const int scale : {1, 2}) {
        const QImage up = load(QStringLiteral("lever-up.png"), scale);
        const QImage down = load(QStringLiteral("lever-down.png"), scale);
        ASSERT_EQ(up.size(), down.size());
        // From just below the pulled shaft's end to the bottom, pixel for
        // pixel.
        int worst = 0;
        for (int y = 433 * scale; y < up.height(); ++y)
            for (int x = 0; x < up.width(); ++x)
                worst = std::max(worst, distance(up.pixelColor(x, y), down.pixelColor(x, y)));
        EXPECT_EQ(worst, kExact) << "x" << scale;
    }
}

struct SuitPicture {
    const char* name;
    QRect box; // the symbol's bounding box at 1x, inclusive
    QPoint inside;
    QColor ink;
};

const SuitPicture kSuits[] = {
    {"clubs.png", QRect(QPoint(4, 21), QPoint(33, 49)), {19, 35}, kBlack},
    {"diamonds.png", QRect(QPoint(7, 21), QPoint(30, 50)), {19, 36}, kSuitRed},
    {"hearts.png", QRect(QPoint(5, 23), QPoint(31, 50)), {18, 33}, kSuitRed},
    {"spades.png", QRect(QPoint(5, 21), QPoint(32, 49)), {19, 33}, kBlack},
};

TEST(SuitPictures, SymbolFillsExactlyItsBoxOnPlainGreen)
{
    for (const SuitPicture& suit : kSuits) {
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(std::string(suit.name) + " x" + std::to_string(scale));
            const QImage image = load(QString::fromLatin1(suit.name), scale);
            ASSERT_FALSE(image.isNull());
            QRect inked;
            int blended = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c == kFelt)
                        continue;
                    inked |= QRect(x, y, 1, 1);
                    // Anything neither felt nor ink is an anti-aliased edge,
                    // and must lie between the two.
                    if (c != suit.ink) {
                        ++blended;
                        EXPECT_LE(distance(c, kFelt) + distance(c, suit.ink),
                                  distance(kFelt, suit.ink) + 4)
                            << "stray colour " << describe(c) << " at " << x << "," << y;
                    }
                }
            }
            const QRect box(suit.box.topLeft() * scale, suit.box.size() * scale);
            EXPECT_EQ(inked, box);
            EXPECT_GT(blended, 20 * scale) << "edges are not anti-aliased";
            EXPECT_EQ(image.pixelColor(suit.inside * scale), suit.ink);
            EXPECT_EQ(image.pixelColor(0, 0), kFelt);
        }
    }
}

TEST(Pictures, TableGreenIsTheSuitsGreen)
{
    const QImage table = load(QStringLiteral("table.png"), 1);
    long sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = 200; y < 300; ++y) {
        for (int x = 300; x < 400; ++x, ++count) {
            const QColor c = table.pixelColor(x, y);
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
        }
    }
    const QColor tableGreen(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
    for (const SuitPicture& suit : kSuits) {
        const QColor suitGreen = load(QString::fromLatin1(suit.name), 1).pixelColor(1, 1);
        EXPECT_EQ(distance(tableGreen, suitGreen), kExact)
            << suit.name << ": " << describe(suitGreen) << " vs table " << describe(tableGreen);
    }
}

TEST(IconPicture, IsTheWindowInMiniature)
{
    const QImage icon = load(QStringLiteral("kolbrix.png"), 1);
    ASSERT_EQ(icon.size(), QSize(64, 64));
    EXPECT_FALSE(icon.hasAlphaChannel());

    expectProbes(QStringLiteral("kolbrix.png"),
                 {
                     {{0, 0}, kBlack, "border, top-left"},
                     {{0, 32}, kBlack, "border, left"},
                     {{32, 63}, kBlack, "border, bottom"},
                     {{1, 32}, kRimGrey, "table rim, left"},
                     {{51, 32}, kRimGrey, "table rim, right"},
                     {{3, 14}, kFelt, "felt above the cards"},
                     {{6, 44}, kFelt, "felt below the cards"},
                     {{45, 56}, kFelt, "felt at the bottom"},
                     {{4, 37}, kWhite, "first card"},
                     {{17, 33}, kWhite, "second card"},
                     {{29, 36}, kWhite, "third card"},
                     {{41, 38}, kWhite, "fourth card"},
                     {{8, 17}, kBlack, "clubs above the first card"},
                     {{20, 17}, kSuitRed, "diamonds above the second card"},
                     {{32, 17}, kSuitRed, "hearts above the third card"},
                     {{44, 17}, kBlack, "spades above the fourth card"},
                     {{47, 9}, kWhite, "credit box"},
                     {{26, 48}, kLightGrey, "button"},
                     {{57, 12}, kKnobRed, "lever knob"},
                     {{57, 31}, kLightGrey, "lever shaft"},
                     {{54, 55}, kLightGrey, "lever base"},
                 },
                 kIconTolerance);
}

// ---------------------------------------------------------------------------
// A picture control paints from what it made ready, never from its files,
// and crisp: where the screen's pixels match a file's, they are its pixels.

// A red picture p.png and a blue "@2x" one, each a checkerboard of a light
// and a dark shade: which colour a paint shows tells which file was made
// ready, and a paint that stretched what it had would blur the squares.
struct TwoDensities {
    QTemporaryDir dir;
    QImage plain = checker(QSize(20, 10), QColor(255, 0, 0), QColor(128, 0, 0));
    QImage dense = checker(QSize(40, 20), QColor(0, 0, 255), QColor(0, 0, 128));

    TwoDensities()
    {
        EXPECT_TRUE(dir.isValid());
        EXPECT_TRUE(plain.save(dir.filePath(QStringLiteral("p.png"))));
        EXPECT_TRUE(dense.save(dir.filePath(QStringLiteral("p@2x.png"))));
    }
    QString path() const { return dir.filePath(QStringLiteral("p.png")); }

    static QImage checker(QSize size, QColor light, QColor dark)
    {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixelColor(x, y, (x + y) % 2 ? dark : light);
        return image;
    }
};

// What `widget` paints, at `dpr` device pixels per unit, on white.
QImage paintedAt(QWidget& widget, qreal dpr)
{
    QImage painted(widget.size() * dpr, QImage::Format_RGB32);
    painted.setDevicePixelRatio(dpr);
    painted.fill(Qt::white);
    widget.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    painted.setDevicePixelRatio(1);
    return painted;
}

// The painted pixels are `file`'s own, from the top-left corner.
void expectPixelsOf(const QImage& painted, const QImage& file)
{
    ASSERT_GE(painted.width(), file.width());
    ASSERT_GE(painted.height(), file.height());
    EXPECT_EQ(painted.copy(file.rect()), file);
}

TEST(PictureControl, PaintsWithItsFilesGoneAtEverySizeAndDensity)
{
    const struct {
        qreal dpr;
        qreal scale;
        bool dense;   // the @2x file is the one shown
        bool onePixel; // and on as many pixels as it has: painted as it is
    } cases[] = {
        {1.0, 1.0, false, true}, {1.0, 2.0, true, true},   {1.0, 0.5, false, false},
        {2.0, 1.0, true, true},  {1.5, 1.0, true, false},  {2.0, 1.5, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.dpr << ", scale " << c.scale);
        TwoDensities files;
        DenseImage image(c.dpr, nullptr);
        image.resize(100, 100);
        image.setScale(c.scale);
        image.setPictureFile(files.path());
        ASSERT_TRUE(files.dir.remove());

        // Made at the pixel size shown, so that a paint only copies it.
        const QSize device(qRound(20 * c.scale * c.dpr), qRound(10 * c.scale * c.dpr));
        EXPECT_EQ(image.shown().size(), device);
        const QImage painted = paintedAt(image, c.dpr);
        if (c.onePixel)
            expectPixelsOf(painted, c.dense ? files.dense : files.plain);
        // In the colour of the right file, over the size shown.
        const QColor inside = painted.pixelColor(device.width() / 2, device.height() / 2);
        EXPECT_GT(c.dense ? inside.blue() : inside.red(), 64) << describe(inside);
        EXPECT_EQ(c.dense ? inside.red() : inside.blue(), 0) << describe(inside);
        EXPECT_NE(painted.pixelColor(device.width() - 1, device.height() - 1), QColor(Qt::white));
        EXPECT_EQ(painted.pixelColor(device.width(), device.height() / 2), QColor(Qt::white));
        EXPECT_EQ(painted.pixelColor(device.width() / 2, device.height()), QColor(Qt::white));
    }
}

QScreen* screenNamed(const QString& name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// A window moved to a screen of another density repaints at once, before
// any queued work runs: that very paint is already crisp at the new
// density, and again on the way back.
TEST(PictureControl, MovedToAScreenOfAnotherDensityRepaintsCrispAtOnce)
{
    // The test screens (tests/support/screens.json).
    QScreen* plainScreen = screenNamed(QStringLiteral("large"));
    QScreen* denseScreen = screenNamed(QStringLiteral("dense"));
    ASSERT_NE(plainScreen, nullptr);
    ASSERT_NE(denseScreen, nullptr);
    ASSERT_EQ(denseScreen->devicePixelRatio(), 2.0);

    TwoDensities files;
    QWidget window;
    window.setScreen(plainScreen);
    window.resize(60, 40);
    auto* image = new TImage(&window);
    image->setGeometry(0, 0, 30, 20);
    image->setPictureFile(files.path());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectPixelsOf(paintedAt(*image, 1.0), files.plain);

    window.setScreen(denseScreen);
    ASSERT_EQ(image->devicePixelRatioF(), 2.0);
    expectPixelsOf(paintedAt(*image, 2.0), files.dense);

    window.setScreen(plainScreen);
    ASSERT_EQ(image->devicePixelRatioF(), 1.0);
    expectPixelsOf(paintedAt(*image, 1.0), files.plain);
}

} // namespace
