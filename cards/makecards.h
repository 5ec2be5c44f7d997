#pragma once

#include "platform/cardlibrary.h"

#include <memory>

// The card painter the program uses, the one the build chose
// (KOLBRIX_CARD_FACES): the SVG deck rendered as the game runs, or its faces
// rendered at build time, for a Qt without SVG support.
std::unique_ptr<CardLibrary> makeCardLibrary();
