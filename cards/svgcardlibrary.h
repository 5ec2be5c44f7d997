#pragma once

#include "platform/cardlibrary.h"

#include <memory>

class QByteArray;

// Card faces from the Paris-pattern SVG deck built into the program. The
// deck is parsed on a worker thread just after the program's first frame is
// shown (or from the first call that needs it, if sooner), not at start-up.
// The same thread renders each face once per size in device pixels, the rest
// of the deck ahead of need once one face is asked for at a size, then lets
// the parsed deck go until another size is wanted; the painting thread only
// blits.
class SvgCardLibrary final : public CardLibrary {
public:
    SvgCardLibrary();
    // Uses the given SVG document (plain or gzip'd) as the deck instead of
    // the built-in one, so a deck with missing or broken faces can be tried.
    explicit SvgCardLibrary(const QByteArray& deckSvg);
    ~SvgCardLibrary() override;

    bool cdtInit(int* width, int* height) override;
    bool cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                    quint32 background) override;
    void cdtTerm() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
