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

// The pictures and icon sizes the generator draws, listed once: the build
// reads them here too as it is configured (every quoted name in kPictures,
// every number in kIconSizes), for the files it makes and builds in.
//
// Every picture the game loads, each also drawn at @2x.
inline constexpr Picture kPictures[] = {
    {"table.png", {720, 515}, drawTable},
    {"lever-up.png", {90, 515}, drawLeverUp},
    {"lever-down.png", {90, 515}, drawLeverDown},
    {"clubs.png", {41, 71}, drawClubs},
    {"diamonds.png", {42, 72}, drawDiamonds},
    {"hearts.png", {43, 70}, drawHearts},
    {"spades.png", {42, 71}, drawSpades},
    {"kolbrix.png", {64, 64}, drawIcon},
};
// The desktop icon at the sizes of the hicolor icon theme, drawn from the
// same shapes as the window icon (kolbrix.png), plus a scalable SVG.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// drawIcon paints in a square of this many units.
inline constexpr int kIconDesign = 64;

} // namespace art
