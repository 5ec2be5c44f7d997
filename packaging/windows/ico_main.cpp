// kolbrix-ico OUT.ico IN.png...: the program's Windows icon, one image per
// PNG given (square, up to 256 px): the 256 px one as PNG, as Windows Vista
// on reads it (a bitmap that size would add a quarter of a megabyte), every other one as an uncompressed 32-bit bitmap (blue,
// green, red, alpha) with its 1-bit mask, as every Windows reads it.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A bitmap entry: its header, then its pixels and its mask, rows bottom up.
QByteArray bitmap(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width(), h = argb.height();
    const int maskRow = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40); // BITMAPINFOHEADER
    put32(out, quint32(w));
    put32(out, quint32(2 * h)); // the pixels and the mask
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // BI_RGB
    put32(out, quint32(w * h * 4 + maskRow * h));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(row[x])));
            out.append(char(qGreen(row[x])));
            out.append(char(qRed(row[x])));
            out.append(char(qAlpha(row[x])));
        }
    }
    // A set bit lets the background through: only where the icon is clear.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray bits(maskRow, '\0');
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
        out.append(bits);
    }
    return out;
}

// The 256 px entry: a PNG of 32 bits, red, green, blue and alpha, the one
// kind every reader of PNG icons takes.
QByteArray png(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kolbrix-ico OUT.ico IN.png...\n");
        return 2;
    }
    struct Entry {
        int size;
        QByteArray data;
    };
    QList<Entry> entries;
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        const QImage image(path);
        if (image.isNull() || image.width() != image.height()
            || image.width() > 256) {
            std::fprintf(stderr, "kolbrix-ico: %s: not a square picture of 256 px or less\n", argv[i]);
            return 1;
        }
        const int size = image.width();
        entries.append({size, size == 256 ? png(image) : bitmap(image)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.size < b.size; });

    QByteArray out;
    put16(out, 0);
    put16(out, 1); // an icon
    put16(out, quint16(entries.size()));
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (const Entry& e : entries) {
        out.append(char(e.size == 256 ? 0 : e.size)); // 0 stands for 256
        out.append(char(e.size == 256 ? 0 : e.size));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(out, 1);  // planes
        put16(out, 32); // bits per pixel
        put32(out, quint32(e.data.size()));
        put32(out, offset);
        offset += quint32(e.data.size());
    }
    for (const Entry& e : entries)
        out.append(e.data);

    QFile ico(QFile::decodeName(argv[1]));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(out) != out.size() || !ico.flush()) {
        std::fprintf(stderr, "kolbrix-ico: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
