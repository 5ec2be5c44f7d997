/*
 * Supplies the card painter that draws faces from the SVG deck.
 */
#include "cards/makecards.h"

#include "cards/svgcardlibrary.h"

std::unique_ptr<FaceCardLibrary> makeCardLibrary()
{
    return std::make_unique<SvgCardLibrary>();
}
