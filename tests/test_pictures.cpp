// The built-in pictures, loaded from the Qt resources as the window loads
// them: sizes, file formats and colour probes at the places that matter.
#include "densesurface.h"
#include "main/readypictures.h"
#include "platform/picture.h"
#include "resources/art/palette.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>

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

// JPEG leaves flat colours a few units off; probes sit a few pixels away
// from any edge so this stays small.
constexpr int kJpegTolerance = 8;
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
    {"table.jpg", {720, 515}},   {"lever-up.jpg", {90, 515}}, {"lever-down.jpg", {90, 515}},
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

// The pictures the window opens with are built in decoded as well, and
// painted from there: they must be the pictures' own pixels, at 1x, and the
// icon at both sizes. Any other name is not built in so.
TEST(Pictures, ThoseShownAtOpeningAreBuiltInDecodedPixelForPixel)
{
    std::vector<std::pair<QString, int>> ready;
    for (const PictureFile& picture : kAllPictures)
        ready.emplace_back(QString::fromLatin1(picture.name), 1);
    ready.emplace_back(QStringLiteral("kolbrix.png"), 2);
    for (const auto& [name, scale] : ready) {
        const QString file = resourcePath(name, scale);
        SCOPED_TRACE(file.toStdString());
        const QPixmap pixmap = readyPicture(QStringView(file).mid(file.lastIndexOf(u'/') + 1));
        ASSERT_FALSE(pixmap.isNull());
        const QImage decoded = QImage(file).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_RGB32), decoded);
    }
    EXPECT_TRUE(readyPicture(u"table@2x.jpg").isNull());
    EXPECT_TRUE(readyPicture(u"nothing.png").isNull());
}

TEST(Pictures, PngFilesAreEightBitRgbWithoutAlphaNorInterlace)
{
    for (const PictureFile& picture : kAllPictures) {
        const QString name = QString::fromLatin1(picture.name);
        if (!name.endsWith(QLatin1String(".png")))
            continue;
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
    expectProbes(QStringLiteral("table.jpg"),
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
                 kJpegTolerance);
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
    expectProbes(QStringLiteral("lever-up.jpg"),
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
                 kJpegTolerance);
}

TEST(LeverPictures, DownHasTheKnobLowerAndTheShaftReachingIntoTheBase)
{
    expectProbes(QStringLiteral("lever-down.jpg"),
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
                 kJpegTolerance);
}

TEST(LeverPictures, UpAndDownShareTheBase)
{
    for (const int scale : {1, 2}) {
        const QImage up = load(QStringLiteral("lever-up.jpg"), scale);
        const QImage down = load(QStringLiteral("lever-down.jpg"), scale);
        ASSERT_EQ(up.size(), down.size());
        // From below the pulled shaft's end (rounded down to a JPEG block
        // row) to the bottom.
        int worst = 0;
        for (int y = 448 * scale; y < up.height(); ++y)
            for (int x = 0; x < up.width(); ++x)
                worst = std::max(worst, distance(up.pixelColor(x, y), down.pixelColor(x, y)));
        EXPECT_LE(worst, kJpegTolerance) << "x" << scale;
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
    const QImage table = load(QStringLiteral("table.jpg"), 1);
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
        EXPECT_LE(distance(tableGreen, suitGreen), 2)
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
// A picture control paints from what it made ready, never from its files.

TEST(PictureControl, PaintsWithItsFilesGoneAtEverySizeAndDensity)
{
    // A plain red picture and a blue "@2x" one: which one a paint shows
    // tells which was made ready.
    const struct {
        qreal dpr;
        qreal scale;
        QColor expected;
    } cases[] = {
        {1.0, 1.0, Qt::red},  {1.0, 2.0, Qt::blue}, {1.0, 0.5, Qt::red},
        {2.0, 1.0, Qt::blue}, {1.5, 1.0, Qt::blue}, {2.0, 1.5, Qt::blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.dpr << ", scale " << c.scale);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QImage plain(20, 10, QImage::Format_RGB32), dense(40, 20, QImage::Format_RGB32);
        plain.fill(Qt::red);
        dense.fill(Qt::blue);
        ASSERT_TRUE(plain.save(dir.filePath(QStringLiteral("p.png"))));
        ASSERT_TRUE(dense.save(dir.filePath(QStringLiteral("p@2x.png"))));

        DenseImage image(c.dpr, nullptr);
        image.resize(100, 100);
        image.setScale(c.scale);
        image.setPictureFile(dir.filePath(QStringLiteral("p.png")));
        ASSERT_TRUE(dir.remove());

        // Made at the pixel size shown, in the colour of the right file.
        const QSize device(qRound(20 * c.scale * c.dpr), qRound(10 * c.scale * c.dpr));
        EXPECT_EQ(image.shown().size(), device);
        QImage painted(QSize(100, 100) * c.dpr, QImage::Format_RGB32);
        painted.setDevicePixelRatio(c.dpr);
        painted.fill(Qt::white);
        image.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        const QPoint inside(device.width() / 2, device.height() / 2);
        EXPECT_EQ(painted.pixelColor(inside), c.expected);
        const QPoint beyond(device.width() + 2, device.height() + 2);
        EXPECT_EQ(painted.pixelColor(beyond), QColor(Qt::white));
    }
}

} // namespace
