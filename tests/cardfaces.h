#pragma once

// What the card painters' tests share: the two painters, the deck rendered
// straight with QSvgRenderer to compare them with, and ways to look at what
// landed on a surface.
#include "cards/pngcardlibrary.h"
#include "cards/svgcardlibrary.h"
#include "platform/surface.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace cardtest {

inline const QSize kWindow(810, 512);
inline const QRect kPlace(235, 175, 100, 150);
inline constexpr quint32 kWhite = 0xFFFFFF;
// Half transparent: a pixel of the card's rectangle left unpainted stays
// below full alpha, and a stray pixel outside it stops matching.
inline const QColor kSentinel(30, 60, 90, 128);
// The size the faces are rendered at at build time (kolbrix-faces).
inline const QSize kPngFaceSize(400, 600);

// The two painters: the deck rendered as the game runs, and its faces
// rendered at build time.
enum class Painter { Svg, Png };

inline const char* nameOf(Painter p)
{
    return p == Painter::Svg ? "Svg" : "Png";
}

inline void PrintTo(Painter p, std::ostream* os)
{
    *os << nameOf(p);
}

inline std::unique_ptr<FaceCardLibrary> makePainter(Painter p,
                                                    std::function<void(int)> beforeEachFace = {})
{
    if (p == Painter::Svg)
        return std::make_unique<SvgCardLibrary>(SvgCardLibrary::Options{std::nullopt, std::move(beforeEachFace)});
    return std::make_unique<PngCardLibrary>(PngCardLibrary::Options{std::nullopt, std::move(beforeEachFace)});
}

inline QRect deviceRect(const QRect& logical, qreal dpr)
{
    return QRect(QPoint(qRound(logical.x() * dpr), qRound(logical.y() * dpr)),
                 logical.size() * dpr);
}

// The part of the surface's image under `logical`, in device pixels.
inline QImage region(const QImage& image, const QRect& logical)
{
    QImage part = image.copy(deviceRect(logical, image.devicePixelRatio()));
    part.setDevicePixelRatio(1);
    return part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The deck built into the program, read straight with QSvgRenderer.
inline QSvgRenderer& builtInDeck()
{
    static QSvgRenderer deck([] {
        QFile file(QStringLiteral(":/cards/deck"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    return deck;
}

// How the deck names card `code`'s face.
inline QString elementOf(int code)
{
    static const char* const ranks[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "jack", "queen", "king"};
    static const char* const suits[] = {"club", "diamond", "heart", "spade"};
    return QString::fromLatin1(ranks[code / 4]) + u'_' + QString::fromLatin1(suits[code % 4]);
}

// The deck element drawn straight with QSvgRenderer at `size` on `background`.
inline QImage referenceFace(const QString& id, QSize size, quint32 background = kWhite)
{
    QSvgRenderer& deck = builtInDeck();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgb(background));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    deck.render(&p, id, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

inline int maxChannelDifference(const QImage& a, const QImage& b)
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

// The mean difference of the colour channels, 0 to 255, of two opaque
// images of one size.
inline double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    const QImage p = a.convertToFormat(QImage::Format_RGB32), q = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < p.height(); ++y) {
        const auto* u = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        const auto* v = reinterpret_cast<const QRgb*>(q.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            sum += std::abs(qRed(u[x]) - qRed(v[x])) + std::abs(qGreen(u[x]) - qGreen(v[x]))
                   + std::abs(qBlue(u[x]) - qBlue(v[x]));
    }
    return sum / (3.0 * p.width() * p.height());
}

// `face` moved one pixel to the right, its place filled from its own left
// column: the slip of a face placed or scaled one pixel off.
inline QImage shiftedByAPixel(const QImage& face)
{
    QImage moved = face.convertToFormat(QImage::Format_RGB32);
    QPainter p(&moved);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(1, 0, face);
    return moved;
}

// How far a face may be from the deck rendered at its size by QtSvg, as a
// share of what shifting that rendering by one pixel changes, whatever the
// size and however much ink the card has. Measured, for the faces rendered
// at build time and scaled down: at most 0.174 (the queens and kings, whose
// hatching QtSvg draws a little bolder at small sizes), 0.087 at exactly
// half the size; a face shifted by a pixel is 1, one from a set of half the
// size, enlarged, at least 0.72 (test_faces.cpp checks both fail). At the
// set's own size the faces are QtSvg's to the pixel.
inline constexpr double kPngShareOfAShift = 0.25;

// Whether `face` shows card `code` as the deck renders it at that size on
// `background`: to the pixel for the SVG painter; for the faces rendered at
// build time, within kPngShareOfAShift, and much nearer to it than to the
// cards most like it (the same rank in the other suits, the ranks beside it
// in its suit).
inline ::testing::AssertionResult showsFace(Painter painter, const QImage& face, int code,
                                            quint32 background = kWhite)
{
    const QImage reference = referenceFace(elementOf(code), face.size(), background);
    if (painter == Painter::Svg || face.size() == kPngFaceSize) {
        const int worst = maxChannelDifference(face, reference);
        if (worst <= 2)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << elementOf(code).toStdString() << ": off by up to " << worst << " in a channel";
    }
    const double own = meanDifference(face, reference);
    const double shift = meanDifference(shiftedByAPixel(reference), reference);
    if (own > kPngShareOfAShift * shift)
        return ::testing::AssertionFailure()
               << elementOf(code).toStdString() << ": mean difference " << own << ", more than "
               << kPngShareOfAShift << " of a one-pixel shift's " << shift;
    const int rank = code / 4, suit = code % 4;
    for (int other = 0; other < 52; ++other) {
        const bool lookAlike
            = other != code && (other / 4 == rank || (other % 4 == suit && std::abs(other / 4 - rank) == 1));
        if (!lookAlike)
            continue;
        const double near = meanDifference(face, referenceFace(elementOf(other), face.size(), background));
        if (near < 3 * own)
            return ::testing::AssertionFailure()
                   << elementOf(code).toStdString() << " looks as much like "
                   << elementOf(other).toStdString() << " (" << near << " against " << own << ")";
    }
    return ::testing::AssertionSuccess();
}

inline int countDiffering(const QImage& a, const QImage& b)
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

inline int countPixels(const QImage& image, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

inline bool isInk(QRgb p) { return qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200; }
inline bool isStrongRed(QRgb p) { return qRed(p) >= 160 && qGreen(p) <= 80 && qBlue(p) <= 80; }
inline bool isSeeThrough(QRgb p) { return qAlpha(p) != 255; }

// Runs this thread's events until every face painted so far is on its
// surface: a face not made yet comes from the worker through them.
inline void waitForFaces(const FaceCardLibrary& cards)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cards.awaitingFaces(); }, 30000))
        << "a face never came";
}

// Paints `code` on a fresh surface and returns its rectangle.
inline QImage paintAlone(FaceCardLibrary& cards, int code, const QRect& place = kPlace,
                         quint32 background = kWhite)
{
    QWidget parent;
    Surface surface(&parent, kWindow);
    EXPECT_TRUE(cards.cdtDrawExt(surface, place.x(), place.y(), place.width(), place.height(),
                                 code, 0, background));
    waitForFaces(cards);
    return region(surface.image(), place);
}

// While alive, counts what the card painters log: their warnings, and from
// their debug lines each parse of the deck begun and ended and each time the
// whole deck was made at a size. Other messages pass on. The worker logs
// too, hence the atomics, and a wait for what it logs that needs no event
// loop.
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

} // namespace cardtest
