// The reels: the idle display, the twelve frames of a spin, and painting a
// card at a reel's place. Which frame comes next is told only by which timer
// is enabled; each step hands over to the next timer.
#include "main/formappli.h"

#include "main/machine.h"
#include "main/places.h"
#include "platform/cardlibrary.h"
#include "platform/platform.h"
#include "platform/strtoint.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

void TFormAppli::paintCard(int reel, card::Card card)
{
    constexpr int kFace = 0;
    // The corners of a card show the table's white behind it.
    const quint32 kBehind = art::kWhite.rgb() & 0xFFFFFF;
    const QRect at = place::scaled(QRect(machine::reelPlace(reel), machine::kCardSize), scale_);
    platform_.cards().cdtDrawExt(canvas(), at.x(), at.y(), at.width(), at.height(), card.code(),
                                 kFace, kBehind);
    shownCards_[reel - 1] = card;
}

void TFormAppli::paintFrame(int frame)
{
    for (int reel = 1; reel <= machine::kReels; ++reel)
        paintCard(reel, machine::frameCard(frame, reel));
    canvas().showPainted();
}

void TFormAppli::Tempo0Timer()
{
    paintFrame(machine::kIdleFrame);
}

void TFormAppli::stepTimer(int n)
{
    paintFrame(n);
    tempo(n + 1)->setEnabled(true);
    tempo(n + 1)->setInterval(StrToInt(Vitesse) * machine::kStepMs);
    tempo(n)->setEnabled(false);
}
