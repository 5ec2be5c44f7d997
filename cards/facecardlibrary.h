#pragma once

#include "platform/cardlibrary.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

// Where a card painter's faces come from: a deck to render (SVG) or faces
// rendered at build time (PNG). Called on the painter's worker only, one
// call at a time.
class FaceSource {
public:
    virtual ~FaceSource() = default;
    // Gets what making faces needs ready ahead (the SVG deck parsed): run
    // just after the program's first frame, or with the first call that
    // needs it if sooner. make() must not rely on it having run.
    virtual void ready() = 0;
    // Card `code` (0..51) at `size` in device pixels on `background`
    // (0xRRGGBB), opaque. A face the source lacks is drawn as the
    // placeholder, and `lacking` set.
    virtual QImage make(int code, QSize size, quint32 background, bool& lacking) = 0;
    // Once no face is left to make: what ready() and make() took is given back.
    virtual void letGo() = 0;
};

// A card library whose faces are made by a FaceSource on a worker (a thread
// pool of one), once per size in device pixels: the rest of the deck ahead
// of need once one face is asked for at a size, then the source lets go
// until another size is wanted; the painting thread only blits. A face not
// made yet is never waited for: its place gets a plain card in the card's
// colours, and the face is put there, and the surface told, as soon as the
// worker has it, unless a newer card was painted there meanwhile.
class FaceCardLibrary : public CardLibrary {
public:
    ~FaceCardLibrary() override;

    bool cdtInit(int* width, int* height) final;
    bool cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                    quint32 background) final;
    void cdtTerm() final;

    // Whether a paint still shows a stand-in, its face not made yet. The
    // face comes through the event loop of the thread that painted.
    bool awaitingFaces() const;

protected:
    // `beforeEachFace`, when given, runs on the worker before each face it
    // makes, with the face's code: lets a test hold the worker back.
    FaceCardLibrary(std::unique_ptr<FaceSource> source, std::function<void(int card)> beforeEachFace);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
