#pragma once

#include "cards/facecardlibrary.h"

#include <memory>

// The card painter the program uses, the one the build chose
// (KOLBRIX_CARD_FACES): the SVG deck rendered as the game runs, or its faces
// rendered at build time, for a Qt without SVG support. Either tells when a
// face it painted a stand-in for has come (awaitingFaces).
std::unique_ptr<FaceCardLibrary> makeCardLibrary();
