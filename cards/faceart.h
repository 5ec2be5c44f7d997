#pragma once

#include "cardcode/card.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// What the card painters share about the deck's faces, whichever way they
// are made: the deck's names for them, its natural card size, the colour
// the faces made ahead of time are drawn on, and the placeholder for a face
// the deck lacks.
namespace faceart {

// The deck's cards have the proportions of 72 x 112 (its ace measures
// 60.35 x 93.96 units, 0.642 wide per high). cdtInit answers without
// reading the deck, so the size is known here rather than measured.
inline constexpr int kNaturalWidth = 72;
inline constexpr int kNaturalHeight = 112;

// The colour the game paints its cards on (the table's white shows at
// their rounded corners): faces pre-rendered at build time are drawn on it.
inline constexpr quint32 kPaintedOn = 0xFFFFFF;

// How the deck names a face, "1_club" … "king_spade".
QString elementId(card::Card c);

// Stands in for a face the deck lacks: still says which card it is.
void paintPlaceholder(QPainter& p, card::Card c, const QRectF& bounds);

// The placeholder for card `code` at `size`, on `background`, opaque.
QImage placeholderFace(int code, QSize size, quint32 background);

} // namespace faceart
