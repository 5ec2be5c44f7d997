#include "cards/makecards.h"

#include "cards/pngcardlibrary.h"

std::unique_ptr<CardLibrary> makeCardLibrary()
{
    return std::make_unique<PngCardLibrary>();
}
