/*
 * Makes the card painter from faces rendered at build time.
 */
#include "cards/makecards.h"

#include "cards/pngcardlibrary.h"

std::unique_ptr<FaceCardLibrary> makeCardLibrary()
{
    return std::make_unique<PngCardLibrary>();
}
