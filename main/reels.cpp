// The reels: the idle display, the twelve frames of a spin, and painting a
// card at a reel's place.
#include "main/formappli.h"

#include "platform/cardlibrary.h"
#include "platform/platform.h"

int TFormAppli::FrameCard(int frame, int reel)
{
    // Each frame moves every reel on by one rank; reel k keeps suit k - 1.
    return (4 * frame + 5 * (reel - 1)) % 52;
}

QPoint TFormAppli::ReelPlace(int reel)
{
    return {85 + 150 * (reel - 1), 175};
}

void TFormAppli::PaintCard(int reel, int card)
{
    const QPoint at = ReelPlace(reel);
    platform_.cards().cdtDrawExt(FormAppli->Canvas(), at.x(), at.y(), 100, 150, card, 0,
                                 0xFFFFFF);
}

void TFormAppli::PaintFrame(int frame)
{
    for (int reel = 1; reel <= 4; ++reel)
        PaintCard(reel, FrameCard(frame, reel));
}

void TFormAppli::Tempo0Timer()
{
    PaintFrame(0);
}

void TFormAppli::StepTimer(int n)
{
    PaintFrame(n);
    tempo(n + 1)->setEnabled(true);
    tempo(n + 1)->setInterval(StrToInt(Vitesse) * 150);
    tempo(n)->setEnabled(false);
}
