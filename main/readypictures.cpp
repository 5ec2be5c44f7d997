#include "main/readypictures.h"

#include "resources/art/pixels.h"

#include <QImage>
#include <QResource>

#include <cstring>

namespace {

quint32 word(const uchar* at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

} // namespace

QPixmap readyPicture(QStringView fileName)
{
    // Built in uncompressed (main/CMakeLists.txt), so its bytes are there to
    // be read in place.
    const QResource resource(QStringLiteral(":/ready/%1.pixels").arg(fileName));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    const uchar* bytes = resource.data();
    const auto size = std::size_t(resource.size());
    constexpr std::size_t kHeader = art::kPixelsHeaderBytes;
    if (size < kHeader || std::memcmp(bytes, art::kPixelsMagic, 4) != 0)
        return {};
    const quint32 width = word(bytes + 4), height = word(bytes + 8), bytesPerLine = word(bytes + 12);
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || bytesPerLine < width * 4
        || bytesPerLine % 4 != 0 || size - kHeader != std::size_t(bytesPerLine) * height)
        return {};
    const QImage pixels(bytes + kHeader, int(width), int(height), qsizetype(bytesPerLine),
                        QImage::Format_RGB32);
    // Read-only pixels, shared rather than copied by the pixmap; a copy only
    // where they would not lie on 32-bit bounds, as an image needs.
    if (quintptr(bytes + kHeader) % alignof(quint32) != 0)
        return QPixmap::fromImage(pixels.copy());
    return QPixmap::fromImage(pixels);
}
