// kolbrix-art OUTDIR: draws every built-in picture, at 1x and @2x, into OUTDIR.
// kolbrix-art --icons OUTDIR: draws the desktop icon into OUTDIR as an icon
// theme lays it out: <size>x<size>/apps/kolbrix.png and scalable/apps/kolbrix.svg.
#include "pictures.h"
#include "pixels.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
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

// Paints `draw`, scaled by `scale`, into an image of `size` pixels saved at `path`.
bool render(QSize size, double scale, void (*draw)(QPainter&), const QString& path)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        draw(p);
    }
    QImageWriter writer(path);
    if (path.endsWith(QLatin1String(".jpg"))) {
        // High quality keeps flat colours within a unit or two of the palette.
        writer.setQuality(95);
    } else {
        // Opaque 8-bit RGB: no alpha channel in the file.
        image = image.convertToFormat(QImage::Format_RGB888);
    }
    if (!writer.write(image)) {
        std::fprintf(stderr, "kolbrix-art: %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// The picture as the game paints it, decoded ahead (laid out as pixels.h
// says). Built into the program as it is, it is painted from where it lies,
// with no decoding and no fresh memory at start-up.
bool writePixels(const QString& picturePath)
{
    const QImage image = QImage(picturePath).convertToFormat(QImage::Format_RGB32);
    QFile file(picturePath + QStringLiteral(".pixels"));
    if (image.isNull() || !file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "kolbrix-art: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    QByteArray header(art::kPixelsMagic);
    for (const qsizetype v : {qsizetype(image.width()), qsizetype(image.height()), image.bytesPerLine()})
        for (int byte = 0; byte < 4; ++byte)
            header.append(char((quint32(v) >> (8 * byte)) & 0xff));
    Q_ASSERT(header.size() == art::kPixelsHeaderBytes);
    file.write(header);
    for (int y = 0; y < image.height(); ++y)
        file.write(reinterpret_cast<const char*>(image.constScanLine(y)), image.bytesPerLine());
    return file.error() == QFile::NoError;
}

bool render(const art::Picture& picture, int scale, const QDir& out)
{
    const QString path = out.filePath(variantName(picture.fileName, scale));
    if (!render(picture.size * scale, scale, picture.draw, path))
        return false;
    // What the window shows as it opens: every picture at 1x, and the icon
    // at both sizes. The rest is read from its file when a dense screen
    // needs it.
    const bool shownAtStart = scale == 1 || picture.draw == art::drawIcon;
    return !shownAtStart || writePixels(path);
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
            || !render(QSize(size, size), double(size) / art::kIconDesign, art::drawIcon,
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
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "kolbrix-art: cannot write %s\n", qPrintable(svg.fileName()));
        return false;
    }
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
