#pragma once

#include "cards/facecardlibrary.h"

#include <QString>

#include <functional>
#include <optional>

// Card faces rendered from the Paris-pattern SVG deck at build time and
// built into the program as PNG files, for a program whose Qt has no SVG
// support: one set at the largest size the game draws (200 % on a screen of
// twice the density), each face scaled down on the worker to the size it is
// painted at. The faces are drawn on the game's white; with each face comes
// its outline's coverage, so a paint on another background still shows it
// at the corners.
class PngCardLibrary final : public FaceCardLibrary {
public:
    struct Options {
        // The folder holding faces/<id>.png and outlines/<id>.png (id as the
        // deck names its faces, "1_club" … "king_spade"); the built-in set
        // when none.
        std::optional<QString> folder;
        // Run on the worker before each face it makes, with the face's code:
        // lets a test hold the worker back or slow it down.
        std::function<void(int card)> beforeEachFace;
    };

    PngCardLibrary();
    explicit PngCardLibrary(Options options);
};
