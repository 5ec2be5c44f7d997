#pragma once

#include "cardcode/card.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

class QPainter;

// The game's built-in pictures. Each draw function paints its whole picture
// in the picture's own pixel coordinates; the caller scales the painter for
// the high-density (@2x) variant, so both come from the same shapes.
namespace art {

using card::Suit;

// A suit symbol filling `box` edge to edge (stem included).
QPainterPath suitShape(Suit suit, const QRectF& box);
QColor suitColour(Suit suit);

void drawTable(QPainter& p);
void drawLeverUp(QPainter& p);
void drawLeverDown(QPainter& p);
void drawClubs(QPainter& p);
void drawDiamonds(QPainter& p);
void drawHearts(QPainter& p);
void drawSpades(QPainter& p);
void drawIcon(QPainter& p);

struct Picture {
    const char* fileName; // the 1x name; the @2x variant inserts "@2x" before the extension
    QSize size;           // at 1x
    void (*draw)(QPainter&);
};

// Every picture the game loads, in one list so the generator and its
// callers agree on names and sizes.
inline constexpr int kPictureCount = 8;
extern const Picture kPictures[kPictureCount];

// The icon for desktops, at the sizes of the hicolor icon theme, drawn from
// the same shapes as the window icon (kolbrix.png), plus a scalable SVG.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// drawIcon paints in a square of this many units.
inline constexpr int kIconDesign = 64;

} // namespace art
