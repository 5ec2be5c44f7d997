#include "cards/makecards.h"

#include "cards/svgcardlibrary.h"

std::unique_ptr<CardLibrary> makeCardLibrary()
{
    return std::make_unique<SvgCardLibrary>();
}
