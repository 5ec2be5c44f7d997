#pragma once

// Sound files for the sound tests, written byte by byte.
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A wave file image: `format` 1 for PCM, 3 for floating point; samples of
// `bits` bits, little-endian, taken from `values`.
inline QByteArray waveFile(int format, int bits, int channels, const QList<qint32>& values)
{
    QByteArray data;
    for (qint32 v : values)
        for (int byte = 0; byte < bits / 8; ++byte)
            data += char((v >> (8 * byte)) & 0xff);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int rate = 22050;
    const int frameBytes = channels * bits / 8;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(format) << quint16(channels) << quint32(rate)
        << quint32(rate * frameBytes) << quint16(frameBytes) << quint16(bits);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));
    return bytes;
}
