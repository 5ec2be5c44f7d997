#include "cards/pngcardlibrary.h"

#include "faceart.h"
#include "freememory.h"

#include "cardcode/card.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QResource>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString kBuiltIn = QStringLiteral(":/cards");

// `image` at `size`: scaled down by area averaging, which keeps the
// deck's fine lines as the SVG renderer draws them at that size.
QImage fitted(const QImage& image, QSize size)
{
    return image.size() == size ? image
                                : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The faces were drawn on the game's white, which shows through where a
// face leaves its outline (the rounded corners, the edge's antialiasing) by
// as much as the outline leaves uncovered: there that much white is traded
// for the background asked for.
void putOn(QImage& face, const QImage& coverage, quint32 background)
{
    const int wanted[3] = {qRed(background), qGreen(background), qBlue(background)};
    for (int y = 0; y < face.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(face.scanLine(y));
        const uchar* covered = coverage.constScanLine(y);
        for (int x = 0; x < face.width(); ++x) {
            const int uncovered = 255 - covered[x];
            if (uncovered == 0)
                continue;
            const auto channel = [&](int value, int to) {
                return std::clamp(value - (uncovered * (255 - to) + 127) / 255, 0, 255);
            };
            row[x] = qRgb(channel(qRed(row[x]), wanted[0]), channel(qGreen(row[x]), wanted[1]),
                          channel(qBlue(row[x]), wanted[2]));
        }
    }
}

// The faces, read and scaled on the worker as each is made. Nothing to get
// ready: the built-in files are read where the program holds them.
class PngFaces final : public FaceSource {
public:
    explicit PngFaces(std::optional<QString> folder)
        : folder_(std::move(folder))
    {
    }

    void ready() override {}

    QImage make(int code, QSize size, quint32 background, bool& lacking) override
    {
        const QString id = faceart::elementId(card::Card::fromCode(code));
        QImage face = read(QStringLiteral("faces/"), id);
        lacking = face.isNull();
        if (lacking)
            return faceart::placeholderFace(code, size, background);
        if (face.hasAlphaChannel()) {
            // Opaque, so that a paint fully replaces the card painted before it.
            QImage opaque(face.size(), QImage::Format_RGB32);
            opaque.fill(QColor::fromRgb(faceart::kPaintedOn));
            QPainter(&opaque).drawImage(0, 0, face);
            face = opaque;
        }
        QImage image = fitted(face, size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (background != faceart::kPaintedOn) {
            // Without its outline, a face keeps the white it was drawn on.
            const QImage outline = read(QStringLiteral("outlines/"), id);
            if (!outline.isNull())
                putOn(image, fitted(outline.convertToFormat(QImage::Format_Grayscale8), size)
                                 .convertToFormat(QImage::Format_Grayscale8),
                      background);
        }
        return image;
    }

    // The built-in files read through stay resident, and come back from the
    // program's file should they be read again; the decoded full-size faces
    // freed are handed back.
    void letGo() override
    {
        if (!folder_) {
            for (int code = 0; code < card::kCards; ++code) {
                const QString id = faceart::elementId(card::Card::fromCode(code));
                for (const QString& kind : {QStringLiteral("faces/"), QStringLiteral("outlines/")}) {
                    const QResource file(path(kind, id));
                    if (file.isValid() && file.compressionAlgorithm() == QResource::NoCompression)
                        forgetReadPages(file.data(), std::size_t(file.size()));
                }
            }
        }
        giveBackFreeMemory();
    }

private:
    QString path(const QString& kind, const QString& id) const
    {
        return folder_.value_or(kBuiltIn) + u'/' + kind + id + QStringLiteral(".png");
    }

    // Null when the file is missing or is no PNG.
    QImage read(const QString& kind, const QString& id) const
    {
        QImageReader reader(path(kind, id), "png");
        return reader.read();
    }

    std::optional<QString> folder_;
};

} // namespace

PngCardLibrary::PngCardLibrary()
    : PngCardLibrary(Options{})
{
}

PngCardLibrary::PngCardLibrary(Options options)
    : FaceCardLibrary(std::make_unique<PngFaces>(std::move(options.folder)),
                      std::move(options.beforeEachFace))
{
}
