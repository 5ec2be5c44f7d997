#include "main/readypictures.h"

#include "main/readypictures_data.h"
#include "resources/art/pixels.h"

#include <QImage>

#include <cstring>

namespace {

quint32 word(const unsigned char* at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

} // namespace

QPixmap readyPicture(QStringView fileName)
{
    constexpr std::size_t kHeader = art::kPixelsHeaderBytes;
    for (int i = 0; i < kReadyPixelsCount; ++i) {
        const ReadyPixels& p = kReadyPixels[i];
        if (p.name != fileName)
            continue;
        const std::size_t size = std::size_t(p.end - p.begin);
        if (size < kHeader || std::memcmp(p.begin, art::kPixelsMagic, 4) != 0)
            return {};
        const quint32 width = word(p.begin + 4), height = word(p.begin + 8),
                      bytesPerLine = word(p.begin + 12);
        if (width == 0 || height == 0 || width > 4096 || height > 4096 || bytesPerLine < width * 4
            || bytesPerLine % 4 != 0 || size - kHeader != std::size_t(bytesPerLine) * height)
            return {};
        // Read-only pixels, shared rather than copied by the pixmap.
        return QPixmap::fromImage(QImage(p.begin + kHeader, int(width), int(height),
                                         qsizetype(bytesPerLine), QImage::Format_RGB32));
    }
    return {};
}
