// kolbrix-faces DECK FOLDER: renders the 52 faces of the SVG deck once, at
// the largest size the game draws them, into FOLDER/faces/<id>.png on the
// game's white, and each face's outline coverage into
// FOLDER/outlines/<id>.png, for a game whose Qt cannot render SVG. A face
// the deck lacks is drawn as the placeholder the game would show.
#include "faceart.h"
#include "svgfaces.h"

#include "cardcode/card.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <utility>

namespace {

// A card of 100 x 150 at 200 % on a screen of twice the density: every other
// size is scaled from it as the game runs. One set at the largest size
// rather than one at each size the game draws: 2.7 MB in the program
// against 9 MB, and scaled down it stays within a fifth of a one-pixel shift
// of QtSvg's own rendering at each size (test_faces.cpp).
constexpr QSize kFaceSize(400, 600);

// Written whole or not at all, so an interrupted build leaves no half file
// that looks made; compressed as far as zlib goes, as the files go into the
// program.
bool writePng(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    // For PNG, quality 0 is zlib's smallest output.
    writer.setQuality(0);
    return writer.write(image) && file.commit();
}

// How much of each pixel the face covers, 0 to 255.
QImage coverage(const QImage& onClear)
{
    QImage grey(onClear.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < onClear.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(onClear.constScanLine(y));
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < onClear.width(); ++x)
            to[x] = uchar(qAlpha(from[x]));
    }
    return grey;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kolbrix-faces DECK FOLDER\n");
        return 2;
    }
    const QString deckPath = args.at(1);
    const QDir folder(args.at(2));

    QSvgRenderer deck(deckPath);
    if (!deck.isValid()) {
        std::fprintf(stderr, "kolbrix-faces: %s is no SVG card deck\n", qPrintable(deckPath));
        return 1;
    }
    for (const char* sub : {"faces", "outlines"}) {
        if (!folder.mkpath(QString::fromLatin1(sub))) {
            std::fprintf(stderr, "kolbrix-faces: cannot make %s/%s\n", qPrintable(folder.path()), sub);
            return 1;
        }
    }

    for (int code = 0; code < card::kCards; ++code) {
        const QString id = faceart::elementId(card::Card::fromCode(code));
        const bool lacking = !deckHasFace(deck, code);
        if (lacking)
            std::fprintf(stderr, "kolbrix-faces: the deck has no face %s; drawing a placeholder\n",
                         qPrintable(id));
        QSvgRenderer* from = lacking ? nullptr : &deck;
        const QImage face = renderSvgFace(from, code, kFaceSize, QColor::fromRgb(faceart::kPaintedOn))
                                .convertToFormat(QImage::Format_RGB32);
        const QImage outline = coverage(renderSvgFace(from, code, kFaceSize, Qt::transparent));
        const QString name = id + QStringLiteral(".png");
        const std::pair<QImage, QString> files[] = {
            {face, folder.filePath(QStringLiteral("faces/") + name)},
            {outline, folder.filePath(QStringLiteral("outlines/") + name)},
        };
        for (const auto& [image, path] : files) {
            if (!writePng(image, path)) {
                std::fprintf(stderr, "kolbrix-faces: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
