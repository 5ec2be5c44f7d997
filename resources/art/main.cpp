// kolbrix-art OUTDIR: draws every built-in picture, at 1x and @2x, into OUTDIR.
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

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

bool render(const art::Picture& picture, int scale, const QDir& out)
{
    QImage image(picture.size * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        picture.draw(p);
    }
    const QString path = out.filePath(variantName(picture.fileName, scale));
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kolbrix-art OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "kolbrix-art: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const art::Picture& picture : art::kPictures)
        for (const int scale : {1, 2})
            if (!render(picture, scale, out))
                return 1;
    return 0;
}
