#pragma once

#include "cards/facecardlibrary.h"

#include <QByteArray>

#include <functional>
#include <optional>

// Card faces from the Paris-pattern SVG deck built into the program. The
// deck is parsed on the worker just after the program's first frame is shown
// (or from the first call that needs it, if sooner), not at start-up; each
// face is rendered at the size it is painted at, and the parsed deck is let
// go once the deck is made at a size, until another size is wanted.
class SvgCardLibrary final : public FaceCardLibrary {
public:
    struct Options {
        // The deck (plain or gzip'd SVG); the built-in one when none.
        std::optional<QByteArray> deck;
        // Run on the worker before each face it makes, with the face's code:
        // lets a test hold the worker back or slow it down.
        std::function<void(int card)> beforeEachFace;
    };

    SvgCardLibrary();
    // Uses the given SVG document (plain or gzip'd) as the deck instead of
    // the built-in one, so a deck with missing or broken faces can be tried.
    explicit SvgCardLibrary(const QByteArray& deckSvg);
    explicit SvgCardLibrary(Options options);
};
