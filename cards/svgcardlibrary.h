#pragma once

#include "platform/cardlibrary.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

// Card faces from the Paris-pattern SVG deck built into the program. The
// deck is parsed on a worker (a thread pool of one) just after the program's
// first frame is shown (or from the first call that needs it, if sooner),
// not at start-up. The worker renders each face once per size in device
// pixels, the rest of the deck ahead of need once one face is asked for at a
// size, then lets the parsed deck go until another size is wanted; the
// painting thread only blits. A face not made yet is never waited for: its
// place gets a plain card in the card's colours, and the face is put there,
// and the surface told, as soon as the worker has it, unless a newer card
// was painted there meanwhile.
class SvgCardLibrary final : public CardLibrary {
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
    ~SvgCardLibrary() override;

    bool cdtInit(int* width, int* height) override;
    bool cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                    quint32 background) override;
    void cdtTerm() override;

    // Whether a paint still shows a stand-in, its face not made yet. The
    // face comes through the event loop of the thread that painted.
    bool awaitingFaces() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
