#include "pictures.h"

#include "palette.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace art {

namespace {

// Shapes are built this many times larger than their natural size and
// scaled down afterwards: path unions flatten curves with a fixed absolute
// tolerance, which would leave visible facets at the @2x scale otherwise.
constexpr double kDetail = 16.0;

QPainterPath disc(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre * kDetail, radius * kDetail, radius * kDetail);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPolygonF poly;
    for (const QPointF& point : points)
        poly << point * kDetail;
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

QPainterPath unite(std::initializer_list<QPainterPath> parts)
{
    QPainterPath all;
    for (const QPainterPath& part : parts)
        all = all.united(part);
    return all;
}

// Where a line from `from` touches the circle (centre, radius) on the side
// facing away from the shape's middle: `leftSide` picks the touch point with
// the smaller x.
QPointF tangentPoint(QPointF from, QPointF centre, double radius, bool leftSide)
{
    const QPointF v = from - centre;
    const double distance = std::hypot(v.x(), v.y());
    const double towards = std::atan2(v.y(), v.x());
    const double spread = std::acos(radius / distance);
    const QPointF a = centre + radius * QPointF(std::cos(towards + spread), std::sin(towards + spread));
    const QPointF b = centre + radius * QPointF(std::cos(towards - spread), std::sin(towards - spread));
    return (a.x() < b.x()) == leftSide ? a : b;
}

// A stem that flares into a foot, bowing inwards: top corners at y = top,
// the foot spanning footLeft..footRight on y = bottom.
QPainterPath stem(double middle, double halfWidth, double top, double footLeft, double footRight,
                  double bottom)
{
    const double k = kDetail;
    const double bend = top + (bottom - top) * 0.82;
    QPainterPath path;
    path.moveTo((middle - halfWidth) * k, top * k);
    path.lineTo((middle + halfWidth) * k, top * k);
    path.quadTo((middle + halfWidth + 0.2) * k, bend * k, footRight * k, bottom * k);
    path.lineTo(footLeft * k, bottom * k);
    path.quadTo((middle - halfWidth - 0.2) * k, bend * k, (middle - halfWidth) * k, top * k);
    path.closeSubpath();
    return path;
}

// Each suit is designed in its own natural size (the size it has on the
// reel pictures), touching all four sides of that box.
struct Design {
    QSizeF natural;
    QPainterPath path; // at kDetail scale
};

Design clubsDesign()
{
    const double lobe = 7.6;
    const QSizeF size(30, 29);
    return {size, unite({
                      disc({15, lobe}, lobe),                      // top lobe
                      disc({lobe, 15.6}, lobe),                    // left lobe
                      disc({size.width() - lobe, 15.6}, lobe),     // right lobe
                      disc({15, 14.5}, 5.0),                       // hub joining the lobes
                      stem(15, 1.6, 16, 8.5, 21.5, size.height()), // stem and foot
                  })};
}

Design diamondsDesign()
{
    const QSizeF size(24, 30);
    const double midX = size.width() / 2, midY = size.height() / 2;
    return {size, polygon({{midX, 0}, {size.width(), midY}, {midX, size.height()}, {0, midY}})};
}

Design heartsDesign()
{
    const QSizeF size(27, 28);
    const double lobe = 7.2;
    const QPointF left(lobe, lobe), right(size.width() - lobe, lobe);
    const QPointF tip(size.width() / 2, size.height());
    return {size, unite({
                      disc(left, lobe),
                      disc(right, lobe),
                      // the body: from the tip up to where its sides meet the lobes
                      polygon({tip, tangentPoint(tip, left, lobe, true), left, right,
                               tangentPoint(tip, right, lobe, false)}),
                  })};
}

Design spadesDesign()
{
    const QSizeF size(28, 29);
    const double lobe = 7.0;
    const QPointF left(lobe, 15.2), right(size.width() - lobe, 15.2);
    const QPointF tip(size.width() / 2, 0);
    return {size, unite({
                      disc(left, lobe),
                      disc(right, lobe),
                      polygon({tip, tangentPoint(tip, left, lobe, true), left, right,
                               tangentPoint(tip, right, lobe, false)}),
                      stem(14, 1.1, 15.2, 8.2, 19.8, size.height()), // from between the lobes
                  })};
}

Design design(Suit suit)
{
    switch (suit) {
    case Suit::Clubs:
        return clubsDesign();
    case Suit::Diamonds:
        return diamondsDesign();
    case Suit::Hearts:
        return heartsDesign();
    case Suit::Spades:
        return spadesDesign();
    }
    Q_UNREACHABLE();
    return {};
}

void fillRoundedRect(QPainter& p, const QRectF& rect, double radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, colour);
}

// The base of both levers: a grey-bordered block split into three columns
// by two grooves running from its top border to its bottom border.
void drawLeverBase(QPainter& p)
{
    const QRectF outer(1, 400, 80, 101); // x 1..80, y 400..500
    const double border = 5;
    fillRoundedRect(p, outer, 14, kRimGrey);
    const QRectF inner = outer.adjusted(border, border, -border, -border);
    fillRoundedRect(p, inner, 14 - border, kLightGrey);
    for (const double grooveX : {28.0, 49.0})
        p.fillRect(QRectF(grooveX, inner.top(), border, inner.height()), kRimGrey);
}

// The lever's shaft: light grey between two mid-grey side bands.
constexpr double kShaftLeft = 16, kShaftWidth = 53, kShaftBand = 5;

// A reel symbol picture: the suit alone on the table's green.
void drawPicturedSuit(QPainter& p, QSize size, Suit suit, QPoint topLeft)
{
    p.fillRect(QRectF(QPointF(0, 0), size), kFelt);
    const Design d = design(suit);
    p.fillPath(suitShape(suit, QRectF(topLeft, d.natural)), suitColour(suit));
}

// Tiny stroked lettering for the icon, on a 2 × 4 grid per glyph, so the
// icon does not depend on which fonts the build machine has.
QPainterPath glyph(char c)
{
    using Stroke = std::vector<QPointF>;
    std::vector<Stroke> strokes;
    switch (c) {
    case 'A':
        strokes = {{{0, 4}, {1, 0}, {2, 4}}, {{0.45, 2.7}, {1.55, 2.7}}};
        break;
    case '2':
        strokes = {{{0.05, 0.9}, {0.45, 0.1}, {1.0, 0}, {1.6, 0.15}, {1.95, 0.85}, {1.7, 1.7},
                    {0, 4}, {2, 4}}};
        break;
    case '3':
        strokes = {{{0.05, 0.4}, {0.55, 0}, {1.45, 0}, {1.95, 0.5}, {1.95, 1.4}, {1.4, 1.95},
                    {0.7, 1.95}},
                   {{1.4, 1.95}, {2, 2.55}, {2, 3.5}, {1.5, 4}, {0.5, 4}, {0, 3.6}}};
        break;
    case '4':
        strokes = {{{1.5, 4}, {1.5, 0}, {0, 2.8}, {2, 2.8}}};
        break;
    case '8':
        strokes = {{{1, 1.9}, {0.2, 1.5}, {0.15, 0.5}, {0.6, 0}, {1.4, 0}, {1.85, 0.5}, {1.8, 1.5},
                    {1, 1.9}, {0.1, 2.5}, {0.1, 3.5}, {0.6, 4}, {1.4, 4}, {1.9, 3.5}, {1.9, 2.5},
                    {1, 1.9}}};
        break;
    case 'C':
        strokes = {{{2, 0.5}, {1.5, 0}, {0.5, 0}, {0, 0.6}, {0, 3.4}, {0.5, 4}, {1.5, 4}, {2, 3.5}}};
        break;
    case 'R':
        strokes = {{{0, 4}, {0, 0}, {1.4, 0}, {2, 0.5}, {2, 1.5}, {1.4, 2}, {0, 2}}, {{1, 2}, {2, 4}}};
        break;
    case 'E':
        strokes = {{{2, 0}, {0, 0}, {0, 4}, {2, 4}}, {{0, 2}, {1.5, 2}}};
        break;
    case 'D':
        strokes = {{{0, 0}, {0, 4}, {1.1, 4}, {2, 3.2}, {2, 0.8}, {1.1, 0}, {0, 0}}};
        break;
    case 'I':
        strokes = {{{1, 0}, {1, 4}}, {{0.4, 0}, {1.6, 0}}, {{0.4, 4}, {1.6, 4}}};
        break;
    case 'T':
        strokes = {{{0, 0}, {2, 0}}, {{1, 0}, {1, 4}}};
        break;
    default:
        break;
    }
    QPainterPath path;
    for (const Stroke& stroke : strokes) {
        path.moveTo(stroke.front());
        for (std::size_t i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke[i]);
    }
    return path;
}

// Writes `text` with its first glyph's top-left at `origin`, each glyph
// `height` tall and half as wide.
void drawLettering(QPainter& p, const char* text, QPointF origin, double height, double stroke,
                   const QColor& colour)
{
    const double scale = height / 4;
    const double advance = 2.9 * scale;
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int i = 0; text[i] != '\0'; ++i) {
        const QTransform place = QTransform::fromTranslate(origin.x() + i * advance, origin.y())
                                     .scale(scale, scale);
        p.strokePath(place.map(glyph(text[i])), pen);
    }
}

// One playing card of the icon (Ace to Four): white face, rank in the
// corner, its pips.
void drawIconCard(QPainter& p, const QRectF& face, card::Card c)
{
    const Suit suit = c.suit;
    QPainterPath outline;
    outline.addRoundedRect(face, 1.0, 1.0);
    p.fillPath(outline, kWhite);
    p.strokePath(outline, QPen(kRimGrey, 0.35));

    const QColor ink = suitColour(suit);
    const std::string corner(card::indexLabel(c.rank));
    drawLettering(p, corner.c_str(), face.topLeft() + QPointF(0.9, 0.9), 3.0, 0.6, ink);

    // Pip centres as fractions of the face, as a card lays out 1 to 4 pips.
    std::vector<QPointF> pips;
    double pipWidth = 2.6;
    switch (c.rank) {
    case card::Rank::Ace:
        pips = {{0.5, 0.55}};
        pipWidth = 6.0;
        break;
    case card::Rank::Two:
        pips = {{0.55, 0.33}, {0.55, 0.75}};
        break;
    case card::Rank::Three:
        pips = {{0.55, 0.3}, {0.55, 0.55}, {0.55, 0.8}};
        break;
    default:
        pips = {{0.33, 0.36}, {0.72, 0.36}, {0.33, 0.76}, {0.72, 0.76}};
        break;
    }
    const QSizeF natural = design(suit).natural;
    const QSizeF pip(pipWidth, pipWidth * natural.height() / natural.width());
    for (const QPointF& at : pips) {
        const QPointF centre(face.left() + at.x() * face.width(), face.top() + at.y() * face.height());
        p.fillPath(suitShape(suit, QRectF(centre - QPointF(pip.width(), pip.height()) / 2, pip)), ink);
    }
}

} // namespace

QPainterPath suitShape(Suit suit, const QRectF& box)
{
    const Design d = design(suit);
    const QTransform fit = QTransform::fromTranslate(box.left(), box.top())
                               .scale(box.width() / (d.natural.width() * kDetail),
                                      box.height() / (d.natural.height() * kDetail));
    return fit.map(d.path);
}

QColor suitColour(Suit suit)
{
    return card::isRed(suit) ? kSuitRed : kBlack;
}

void drawTable(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 720, 515), kBlack);
    const QRectF rim(10, 8, 708, 499);      // outer edge x 10..717, y 8..506
    const QRectF felt(17, 16, 690, 483);    // green x 17..706, y 16..498
    fillRoundedRect(p, rim, 16, kRimGrey);
    fillRoundedRect(p, felt, 10, kFelt);
}

void drawLeverUp(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 90, 515), kBlack);
    drawLeverBase(p);

    // Shaft from under the knob down to the base's top border.
    const QRectF shaft(kShaftLeft, 94, kShaftWidth, 400 - 94);
    p.fillRect(shaft, kRimGrey);
    p.fillRect(shaft.adjusted(kShaftBand, 0, -kShaftBand, 0), kLightGrey);

    // Knob: a slightly tall disc cut flat where it rests on the shaft.
    QPainterPath knob;
    knob.addEllipse(QRectF(0, 8, 86, 88));
    QPainterPath aboveShaft;
    aboveShaft.addRect(QRectF(0, 0, 90, 94));
    p.fillPath(knob.intersected(aboveShaft), kKnobRed);
}

void drawLeverDown(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 90, 515), kBlack);
    drawLeverBase(p);

    // Pulled down, the shaft reaches into the base and ends in a half-disc,
    // hiding the base's top border and the grooves' upper ends.
    const double top = 100; // behind the knob
    const double radius = kShaftWidth / 2;
    const double middle = kShaftLeft + radius;
    const double roundStart = 433 - radius; // lowest point at y = 432
    auto shaftPath = [&](double inset) {
        QPainterPath path;
        path.moveTo(kShaftLeft + inset, top);
        path.lineTo(kShaftLeft + kShaftWidth - inset, top);
        path.lineTo(kShaftLeft + kShaftWidth - inset, roundStart);
        const double r = radius - inset;
        path.arcTo(QRectF(middle - r, roundStart - r, 2 * r, 2 * r), 0, -180);
        path.closeSubpath();
        return path;
    };
    p.fillPath(shaftPath(0), kRimGrey);
    p.fillPath(shaftPath(kShaftBand), kLightGrey);

    p.setPen(Qt::NoPen);
    p.setBrush(kKnobRed);
    p.drawEllipse(QRectF(0, 58, 87, 94)); // x 0..86, y 58..151
}

// Symbol boxes, as the reels show them: each a little left of the middle.
void drawClubs(QPainter& p)
{
    drawPicturedSuit(p, {41, 71}, Suit::Clubs, {4, 21});
}

void drawDiamonds(QPainter& p)
{
    drawPicturedSuit(p, {42, 72}, Suit::Diamonds, {7, 21});
}

void drawHearts(QPainter& p)
{
    drawPicturedSuit(p, {43, 70}, Suit::Hearts, {5, 23});
}

void drawSpades(QPainter& p)
{
    drawPicturedSuit(p, {42, 71}, Suit::Spades, {5, 21});
}

// The window in miniature just after a game: table, four cards with their
// suits above, the credit, the play button and the pulled lever.
void drawIcon(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 64, 64), kBlack);

    const QRectF rim(1, 1.5, 51, 61);
    const double rimWidth = 1.25;
    const QRectF felt = rim.adjusted(rimWidth, rimWidth, -rimWidth, -rimWidth);
    fillRoundedRect(p, rim, 3.0, kRimGrey);
    fillRoundedRect(p, felt, 2.0, kFelt);

    // The lever picture itself, scaled to the icon's height at its right.
    p.save();
    const double leverScale = 64.0 / 515.0;
    p.translate(64 - 90 * leverScale, 0);
    p.scale(leverScale, leverScale);
    drawLeverDown(p);
    p.restore();

    // Credit, top right of the table.
    const QRectF creditBox(41.5, 4.6, 7.0, 5.6);
    drawLettering(p, "CREDIT", {23.0, 5.8}, 3.2, 0.6, kWhite);
    fillRoundedRect(p, creditBox, 0.6, kWhite);
    drawLettering(p, "8", creditBox.center() - QPointF(0.8, 1.6), 3.2, 0.6, kBlack);

    // The four reels as they idle: a card each, its suit above it.
    using enum card::Rank;
    const card::Card reels[] = {{Ace, Suit::Clubs}, {Two, Suit::Diamonds}, {Three, Suit::Hearts},
                                {Four, Suit::Spades}};
    const QSizeF card(10.4, 16.0);
    const double gap = 1.8;
    const double rowLeft = felt.center().x() - (4 * card.width() + 3 * gap) / 2;
    const double cardTop = 23.5, suitMiddle = 17.4, suitHeight = 5.8;
    for (int i = 0; i < 4; ++i) {
        const QRectF face(QPointF(rowLeft + i * (card.width() + gap), cardTop), card);
        const QSizeF natural = design(reels[i].suit).natural;
        const QSizeF symbol(suitHeight * natural.width() / natural.height(), suitHeight);
        const QRectF above(QPointF(face.center().x() - symbol.width() / 2, suitMiddle - suitHeight / 2),
                           symbol);
        p.fillPath(suitShape(reels[i].suit, above), suitColour(reels[i].suit));
        drawIconCard(p, face, reels[i]);
    }

    // The play button under the cards.
    QPainterPath button;
    button.addRoundedRect(QRectF(felt.center().x() - 6.5, 46.0, 13.0, 5.0), 1.2, 1.2);
    p.fillPath(button, kLightGrey);
    p.strokePath(button, QPen(kRimGrey, 0.5));
}

} // namespace art
