#include "svgfaces.h"

#include "faceart.h"

#include "cardcode/card.h"

#include <QPainter>
#include <QSvgRenderer>

QImage renderSvgFace(QSvgRenderer* deck, int code, QSize size, const QColor& fill)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Opaque on an opaque fill, so that a paint fully replaces the card
    // painted before it.
    image.fill(fill);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                     | QPainter::TextAntialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    const card::Card c = card::Card::fromCode(code);
    if (deck)
        deck->render(&p, faceart::elementId(c), bounds);
    else
        faceart::paintPlaceholder(p, c, bounds);
    p.end();
    // The image painted on keeps its paint engine, whose buffers grow to the
    // deck's largest path; a copy of the picture alone is what stays.
    return image.copy();
}

bool deckHasFace(const QSvgRenderer& deck, int code)
{
    return deck.elementExists(faceart::elementId(card::Card::fromCode(code)));
}
