// The faces rendered at build time: the set built into the program, the
// program that renders it, and the faces painted from it against the deck
// rendered by QtSvg at every size the game draws.
#include "cardfaces.h"
#include "densesurface.h"

#include "main/machine.h"
#include "main/places.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QResource>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace cardtest;

namespace {

QImage builtInImage(const QString& kind, int code)
{
    return QImage(QStringLiteral(":/cards/%1/%2.png").arg(kind, elementOf(code)));
}

TEST(PngFaceSet, HoldsAllFiftyTwoFacesAndOutlinesEachItsOwn)
{
    QSet<QByteArray> faces;
    for (int code = 0; code < 52; ++code) {
        SCOPED_TRACE(elementOf(code).toStdString());
        const QImage face = builtInImage(QStringLiteral("faces"), code);
        const QImage outline = builtInImage(QStringLiteral("outlines"), code);
        ASSERT_EQ(face.size(), kPngFaceSize);
        ASSERT_EQ(outline.size(), kPngFaceSize);
        EXPECT_FALSE(face.hasAlphaChannel()) << "drawn on the game's white, opaque";
        const QImage rgb = face.convertToFormat(QImage::Format_RGB32);
        faces.insert(QByteArray(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes()));
        // The card's rounded corners are left to the background; the card
        // itself is covered.
        const QImage grey = outline.convertToFormat(QImage::Format_Grayscale8);
        for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 599), QPoint(399, 599)}) {
            EXPECT_EQ(grey.pixelColor(corner).red(), 0);
            EXPECT_EQ(face.pixel(corner), qRgb(255, 255, 255));
        }
        EXPECT_EQ(grey.pixelColor(200, 300).red(), 255);
        // Stored as they are: read where the program holds them.
        EXPECT_EQ(QResource(QStringLiteral(":/cards/faces/%1.png").arg(elementOf(code))).compressionAlgorithm(),
                  QResource::NoCompression);
    }
    EXPECT_EQ(faces.size(), 52) << "two faces are the same picture";
}

// ---------------------------------------------------------------------------
// Against the deck rendered by QtSvg, at each size the game draws.

// The first reel's card as the game paints it, at `scale` on a screen of
// `dpr`, in device pixels.
QImage paintedAt(FaceCardLibrary& cards, int code, qreal scale, qreal dpr)
{
    QWidget parent;
    DenseSurface surface(&parent, place::scaled(kWindow, scale), dpr);
    const QRect at = place::scaled(QRect(machine::reelPlace(1), machine::kCardSize), scale);
    EXPECT_TRUE(cards.cdtDrawExt(surface, at.x(), at.y(), at.width(), at.height(), code, 0, kWhite));
    waitForFaces(cards);
    return region(surface.image(), at).convertToFormat(QImage::Format_RGB32);
}

// What a face made from a set of half the size, enlarged, would look like.
QImage blurred(const QImage& face)
{
    return face.scaled(face.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(face.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct GameSize {
    const char* name;
    qreal scale;
    qreal dpr;
    QSize device; // the card, in device pixels
};

void PrintTo(const GameSize& s, std::ostream* os)
{
    *os << s.name;
}

class PngAgainstSvg : public ::testing::TestWithParam<GameSize> {
public:
    static void SetUpTestSuite()
    {
        svg = std::make_unique<SvgCardLibrary>();
        png = std::make_unique<PngCardLibrary>();
    }
    static void TearDownTestSuite()
    {
        svg.reset();
        png.reset();
    }

protected:
    static inline std::unique_ptr<SvgCardLibrary> svg;
    static inline std::unique_ptr<PngCardLibrary> png;
};

// Each face within kPngShareOfAShift of the SVG painter's at that size (to
// the pixel at the set's own size), and much nearer to it than to the cards
// most like it; a shifted, blurred or wrong face is not.
TEST_P(PngAgainstSvg, EachFaceIsTheDecksAtThatSize)
{
    const GameSize& size = GetParam();
    std::vector<QImage> fromSvg, fromPng;
    for (int code = 0; code < 52; ++code) {
        fromSvg.push_back(paintedAt(*svg, code, size.scale, size.dpr));
        fromPng.push_back(paintedAt(*png, code, size.scale, size.dpr));
    }
    ASSERT_EQ(fromSvg[0].size(), size.device);
    ASSERT_EQ(fromPng[0].size(), size.device);
    const bool ownSize = size.device == kPngFaceSize;

    double sum = 0, worst = 0, worstShare = 0;
    for (int code = 0; code < 52; ++code) {
        SCOPED_TRACE(elementOf(code).toStdString());
        const QImage& face = fromPng[code];
        const QImage& reference = fromSvg[code];
        const double own = meanDifference(face, reference);
        const double shift = meanDifference(shiftedByAPixel(reference), reference);
        sum += own;
        worst = std::max(worst, own);
        worstShare = std::max(worstShare, own / shift);
        if (ownSize)
            EXPECT_LE(maxChannelDifference(face, reference), 2);
        else
            EXPECT_LE(own, kPngShareOfAShift * shift) << "a one-pixel shift changes " << shift;

        // The tolerance does tell: a face one pixel off, or blurred, fails it.
        EXPECT_GT(meanDifference(blurred(reference), reference), kPngShareOfAShift * shift);
        // So does the wrong card: the faces most like this one are far further.
        const int rank = code / 4, suit = code % 4;
        for (int other = 0; other < 52; ++other) {
            const bool lookAlike
                = other != code && (other / 4 == rank || (other % 4 == suit && std::abs(other / 4 - rank) == 1));
            if (!lookAlike)
                continue;
            const double wrong = meanDifference(face, fromSvg[other]);
            EXPECT_GT(wrong, 3 * own) << "as near to " << elementOf(other).toStdString();
            EXPECT_GT(wrong, kPngShareOfAShift * shift) << elementOf(other).toStdString();
        }
    }
    std::printf("  %s, %dx%d: mean difference %.3f, worst card %.3f, %.3f of a one-pixel shift\n",
                size.name, size.device.width(), size.device.height(), sum / 52, worst, worstShare);
}

// 100 % to 200 %, on screens of one and two device pixels a pixel, and a
// window fitted to a 1366 x 768 screen (698 pixels high for the game).
INSTANTIATE_TEST_SUITE_P(
    GameSizes, PngAgainstSvg,
    ::testing::Values(GameSize{"100 %", 1.0, 1, {100, 150}}, GameSize{"125 %", 1.25, 1, {125, 187}},
                      GameSize{"150 %", 1.5, 1, {150, 225}}, GameSize{"200 %", 2.0, 1, {200, 300}},
                      GameSize{"100 % x2", 1.0, 2, {200, 300}}, GameSize{"125 % x2", 1.25, 2, {250, 374}},
                      GameSize{"150 % x2", 1.5, 2, {300, 450}}, GameSize{"200 % x2", 2.0, 2, {400, 600}},
                      GameSize{"fitted", 698.0 / 512, 1, {136, 204}}),
    [](const ::testing::TestParamInfo<GameSize>& info) {
        std::string name = info.param.name;
        std::erase_if(name, [](char c) { return c == ' ' || c == '%'; });
        return "At" + name;
    });

// ---------------------------------------------------------------------------
// kolbrix-faces, and faces the set lacks.

const QByteArray kDeckWithOnlyTheAceOfClubs = R"(<svg xmlns="http://www.w3.org/2000/svg"
    width="72" height="112" viewBox="0 0 72 112">
  <rect id="1_club" x="0" y="0" width="72" height="112" fill="#00c000"/>
</svg>)";

bool isDeckGreen(QRgb p) { return qGreen(p) > 150 && qRed(p) < 40 && qBlue(p) < 40; }

struct Rendered {
    int exitCode = -1;
    QString errors;
};

// Runs kolbrix-faces on `deck` into `folder`.
Rendered renderFaces(const QString& deck, const QString& folder)
{
    QProcess faces;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    faces.setProcessEnvironment(env);
    faces.start(QStringLiteral(KOLBRIX_FACES_PROGRAM), {deck, folder});
    if (!faces.waitForFinished(120000))
        return {};
    return {faces.exitStatus() == QProcess::NormalExit ? faces.exitCode() : -1,
            QString::fromLocal8Bit(faces.readAllStandardError())};
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PngFaceProgram, DrawsThePlaceholderForAFaceTheDeckLacksTheSameEachTime)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString deck = scratch.filePath(QStringLiteral("deck.svg"));
    {
        QFile file(deck);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kDeckWithOnlyTheAceOfClubs);
    }
    const QString first = scratch.filePath(QStringLiteral("first")), second = scratch.filePath(QStringLiteral("second"));
    const Rendered made = renderFaces(deck, first);
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    EXPECT_EQ(made.errors.count(QStringLiteral("drawing a placeholder")), 51) << made.errors.toStdString();
    EXPECT_FALSE(made.errors.contains(QStringLiteral("1_club")));

    const QImage ace(first + QStringLiteral("/faces/1_club.png"));
    ASSERT_EQ(ace.size(), kPngFaceSize);
    EXPECT_TRUE(isDeckGreen(ace.pixel(200, 300)));
    // The placeholder still says which card it is, in the suit's colour.
    const QImage twoOfClubs(first + QStringLiteral("/faces/2_club.png"));
    const QImage twoOfHearts(first + QStringLiteral("/faces/2_heart.png"));
    ASSERT_EQ(twoOfClubs.size(), kPngFaceSize);
    EXPECT_EQ(countPixels(twoOfClubs, isDeckGreen), 0);
    EXPECT_GT(countPixels(twoOfClubs, isInk), 2000);
    EXPECT_EQ(countPixels(twoOfClubs, isStrongRed), 0);
    EXPECT_GT(countPixels(twoOfHearts, isStrongRed), 500);

    // The same bytes from the same deck.
    ASSERT_EQ(renderFaces(deck, second).exitCode, 0);
    for (const QString& kind : {QStringLiteral("faces"), QStringLiteral("outlines")}) {
        const QStringList names = QDir(first + u'/' + kind).entryList(QDir::Files);
        EXPECT_EQ(names.size(), 52) << kind.toStdString();
        for (const QString& name : names)
            EXPECT_EQ(contentsOf(first + u'/' + kind + u'/' + name),
                      contentsOf(second + u'/' + kind + u'/' + name))
                << (kind + u'/' + name).toStdString();
    }

    // A deck that is none stops the build.
    const Rendered broken = renderFaces(scratch.filePath(QStringLiteral("none.svg")),
                                        scratch.filePath(QStringLiteral("third")));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.errors.contains(QStringLiteral("no SVG card deck"))) << broken.errors.toStdString();
}

TEST(PngMissingFaces, GetAVisiblePlaceholderAndOneWarningEach)
{
    // A set with the ace of clubs and the king of hearts, an empty file for
    // the three of hearts, and nothing else.
    QTemporaryDir set;
    ASSERT_TRUE(set.isValid());
    ASSERT_TRUE(QDir(set.path()).mkpath(QStringLiteral("faces")));
    ASSERT_TRUE(QDir(set.path()).mkpath(QStringLiteral("outlines")));
    for (const QString& id : {QStringLiteral("1_club"), QStringLiteral("king_heart")})
        for (const QString& kind : {QStringLiteral("faces/"), QStringLiteral("outlines/")})
            ASSERT_TRUE(QFile::copy(QStringLiteral(":/cards/") + kind + id + QStringLiteral(".png"),
                                    set.filePath(kind + id + QStringLiteral(".png"))));
    {
        QFile empty(set.filePath(QStringLiteral("faces/3_heart.png")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }

    CardsLog log;
    PngCardLibrary cards({set.path(), nullptr});
    EXPECT_TRUE(showsFace(Painter::Png, paintAlone(cards, 0), 0));
    EXPECT_TRUE(showsFace(Painter::Png, paintAlone(cards, 50), 50));
    EXPECT_EQ(log.warnings(), 0);

    const QImage twoOfClubs = paintAlone(cards, 4);
    EXPECT_GT(countPixels(twoOfClubs, isInk), 200);
    EXPECT_EQ(countPixels(twoOfClubs, isSeeThrough), 0);
    EXPECT_GT(meanDifference(twoOfClubs, referenceFace(QStringLiteral("2_club"), kPlace.size())), 10);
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

} // namespace
