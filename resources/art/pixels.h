#pragma once

// A picture decoded ahead, as the build writes it (kolbrix-art) and the game
// paints it in place (main/readypictures.cpp): the magic "KXP1"; width,
// height and bytes per line, each 32-bit little-endian; then the rows of
// 32-bit pixels as Qt's RGB32 holds them (0xffRRGGBB).
namespace art {

inline constexpr char kPixelsMagic[] = "KXP1"; // 4 bytes, without the NUL
inline constexpr int kPixelsHeaderBytes = 16;

} // namespace art
