// kolbrix-art OUTDIR: draws every built-in picture, at 1x and @2x, into OUTDIR.
// kolbrix-art --icons OUTDIR: draws the desktop icon into OUTDIR as an icon
// theme lays it out: <size>x<size>/apps/kolbrix.png and scalable/apps/kolbrix.svg.
#include "pictures.h"
#include "pixels.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cstdio>

namespace {

QString variantName(const char* fileName, int scale)
{
    const QString name = QString::fromLatin1(fileName);
    if (scale == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    return name.left(dot) + QStringLiteral("@%1x").arg(scale) + name.mid(dot);
}

// `draw` painted, scaled by `scale`, into an image of `size` pixels.
QImage paint(QSize size, double scale, void (*draw)(QPainter&))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        draw(p);
    }
    return image;
}

bool cannotWrite(const QString& path, const QString& why)
{
    std::fprintf(stderr, "kolbrix-art: %s: %s\n", qPrintable(path), qPrintable(why));
    return false;
}

// Opaque 8-bit RGB PNG, lossless: no alpha channel in the file, and the
// flat colours exactly the palette's.
bool savePng(const QImage& image, const QString& path)
{
    QImageWriter writer(path);
    return writer.write(image.convertToFormat(QImage::Format_RGB888))
        || cannotWrite(path, writer.errorString());
}

// The picture as the game paints it, decoded ahead (laid out as pixels.h
// says), to be built into the program as it is and painted from where it
// lies: no decoding and no fresh memory at start-up.
bool savePixels(const QImage& image, const QString& path)
{
    QByteArray bytes(art::kPixelsMagic);
    for (const qsizetype v : {qsizetype(image.width()), qsizetype(image.height()), image.bytesPerLine()})
        for (int byte = 0; byte < 4; ++byte)
            bytes.append(char((quint32(v) >> (8 * byte)) & 0xff));
    Q_ASSERT(bytes.size() == art::kPixelsHeaderBytes);
    bytes.append(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return cannotWrite(path, file.errorString());
    return true;
}

bool render(const art::Picture& picture, int scale, const QDir& out)
{
    const QImage image = paint(picture.size * scale, scale, picture.draw);
    const QString path = out.filePath(variantName(picture.fileName, scale));
    // What the window shows as it opens: every picture at 1x, and the icon
    // at both sizes. The rest is read from its file when a dense screen
    // needs it.
    const bool shownAtStart = scale == 1 || picture.draw == art::drawIcon;
    return savePng(image, path) && (!shownAtStart || savePixels(image, path + QStringLiteral(".pixels")));
}

bool makeFolder(const QDir& out, const QString& folder)
{
    if (out.mkpath(folder))
        return true;
    std::fprintf(stderr, "kolbrix-art: cannot create %s\n", qPrintable(out.filePath(folder)));
    return false;
}

bool renderIcons(const QDir& out)
{
    for (const int size : art::kIconSizes) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!makeFolder(out, folder)
            || !savePng(paint(QSize(size, size), double(size) / art::kIconDesign, art::drawIcon),
                        out.filePath(folder + QStringLiteral("/kolbrix.png"))))
            return false;
    }

    const QString folder = QStringLiteral("scalable/apps");
    if (!makeFolder(out, folder))
        return false;
    QSvgGenerator svg;
    svg.setFileName(out.filePath(folder + QStringLiteral("/kolbrix.svg")));
    svg.setSize(QSize(art::kIconDesign, art::kIconDesign));
    svg.setViewBox(QRect(0, 0, art::kIconDesign, art::kIconDesign));
    svg.setTitle(QStringLiteral("Kolbrix"));
    svg.setDescription(QStringLiteral("The Kolbrix window in miniature"));
    QPainter p;
    if (!p.begin(&svg))
        return cannotWrite(svg.fileName(), QStringLiteral("cannot write"));
    p.setRenderHint(QPainter::Antialiasing);
    art::drawIcon(p);
    return p.end();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool icons = argc == 3 && qstrcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: kolbrix-art [--icons] OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    if (!makeFolder(out, QStringLiteral(".")))
        return 1;
    if (icons)
        return renderIcons(out) ? 0 : 1;
    for (const art::Picture& picture : art::kPictures)
        for (const int scale : {1, 2})
            if (!render(picture, scale, out))
                return 1;
    return 0;
}
