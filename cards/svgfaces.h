#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

class QSvgRenderer;

// Card `code` of the parsed SVG `deck` at `size`, on `fill`: the deck's face,
// or the placeholder where the deck has none (null `deck`: the deck could
// not be read). Shared by the SVG card painter and the program that renders
// the faces at build time, so both draw alike.
QImage renderSvgFace(QSvgRenderer* deck, int code, QSize size, const QColor& fill);

// Whether the deck holds card `code`'s face.
bool deckHasFace(const QSvgRenderer& deck, int code);
