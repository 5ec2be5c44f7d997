#pragma once

#include <QtGlobal>

class Surface;

// What the game asks of a card face library: the three calls of the card
// library that the game was first written against, nothing more.
//  - cdtInit: ready the library; the two sizes it returns are the natural
//    card size and are never relied on.
//  - cdtDrawExt: paint card `card` (a card::Code, 0..51) into the
//    rectangle (x, y, dx, dy) of `dc`, scaled to fill it, `background`
//    (0xRRGGBB) filling what the face leaves uncovered. Mode 0 is the face.
//    Works before cdtInit too; a code outside 0..51 paints nothing.
//  - cdtTerm: release; harmless without cdtInit.
class CardLibrary {
public:
    virtual ~CardLibrary() = default;
    virtual bool cdtInit(int* width, int* height) = 0;
    virtual bool cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                            quint32 background)
        = 0;
    virtual void cdtTerm() = 0;
};
