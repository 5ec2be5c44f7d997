#pragma once

#include <QStringView>

// The pictures built into the program decoded (made by the build from the
// pictures it draws): each one's name, and its bytes as
// resources/art/pixels.h lays them out.
struct ReadyPixels {
    QStringView name;
    const unsigned char* begin;
    const unsigned char* end;
};
extern const ReadyPixels kReadyPixels[];
extern const int kReadyPixelsCount;
