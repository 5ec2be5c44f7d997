/*
 * Names the deck's face elements and draws the placeholder for a face the deck lacks.
 * placeholderFace fills an opaque image with the background, then gives its whole rectangle to
 * paintPlaceholder, which draws a rounded white card with the rank's corner label over the suit
 * symbol, red or black.
 */
#include "faceart.h"

#include "resources/art/palette.h"

#include <QColor>
#include <QFont>
#include <QLatin1String>
#include <QPainter>
#include <QPen>

#include <iterator>
#include <string_view>

namespace faceart {

namespace {

// Indexed by rank, then by suit.
constexpr const char* kRankIds[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "jack", "queen", "king"};
constexpr const char* kSuitIds[] = {"club", "diamond", "heart", "spade"};
// Ordered as card::Suit, so a suit's number picks its symbol.
constexpr char16_t kSuitSymbols[] = {u'\u2663', u'\u2666', u'\u2665', u'\u2660'};
static_assert(std::size(kRankIds) == card::kRanks);
static_assert(std::size(kSuitIds) == card::kSuits && std::size(kSuitSymbols) == card::kSuits);

} // namespace

QString elementId(card::Card c)
{
    // The Queen of Hearts, rank 11 and suit 2, gives "queen_heart".
    return QLatin1String(kRankIds[card::index(c.rank)]) + u'_' + QLatin1String(kSuitIds[card::index(c.suit)]);
}

void paintPlaceholder(QPainter& p, card::Card c, const QRectF& bounds)
{
    // The pen is at least 1 pixel, wider on cards over 50 pixels; the rectangle is inset by half
    // of it so the stroke stays inside bounds.
    const qreal penWidth = qMax<qreal>(1.0, bounds.width() / 50.0);
    const qreal radius = bounds.width() * 0.08;
    p.setPen(QPen(art::kPlaceholderEdge, penWidth));
    p.setBrush(art::kWhite);
    p.drawRoundedRect(bounds.adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2),
                      radius, radius);

    QFont font;
    // At least 1 pixel, so a tiny card still gets a valid font size.
    font.setPixelSize(qMax(1, qRound(bounds.height() * 0.22)));
    p.setFont(font);
    p.setPen(c.isRed() ? art::kCardRed : art::kBlack);
    const std::string_view index = card::indexLabel(c.rank);
    const QString label = QLatin1String(index.data(), qsizetype(index.size())) + u'\n'
                          + QChar(kSuitSymbols[card::index(c.suit)]);
    p.drawText(bounds, Qt::AlignCenter, label);
}

QImage placeholderFace(int code, QSize size, quint32 background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgb(background));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintPlaceholder(p, card::Card::fromCode(code), QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return image;
}

} // namespace faceart
