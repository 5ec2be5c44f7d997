#pragma once

#include "cardcode/card.h"

#include <QPoint>
#include <QSize>

// The fixed numbers of the machine: where the reels are, how fast they
// turn, what each frame of a spin shows, the credit a game starts with.
namespace machine {

// Reels are numbered 1..4 from left to right; reel k always shows suit
// k - 1, so reels 1 and 4 are the black pair and reels 2 and 3 the red one.
inline constexpr int kReels = 4;
constexpr card::Suit reelSuit(int reel)
{
    return card::suitAt(reel - 1);
}

// Every card is this size at 100 %, its top-left corner at reelPlace(); the
// window's size scales both (place::scaled).
inline constexpr QSize kCardSize(100, 150);
inline constexpr int kReelTop = 175;
inline constexpr int kFirstReelLeft = 85;
inline constexpr int kReelPitch = 150;
constexpr QPoint reelPlace(int reel)
{
    return {kFirstReelLeft + kReelPitch * (reel - 1), kReelTop};
}

// Frame 0 is the idle display; frames 1..12 are a spin, one every step.
// Each frame moves every reel on by one rank (King is followed by Ace), so
// the four reels always show four consecutive ranks.
inline constexpr int kIdleFrame = 0;
inline constexpr int kLastFrame = 12;
constexpr card::Card frameCard(int frame, int reel)
{
    return {card::rankAt((frame + reel - 1) % card::kRanks), reelSuit(reel)};
}

// One step of a spin lasts the speed factor times this.
inline constexpr int kStepMs = 150;
// The speed factor, as decimal text, from game start on.
inline constexpr char kSpeed[] = "1";

// The credit a game starts with, and that REJOUER refills an empty one to.
inline constexpr char kStartCredit[] = "10";
inline constexpr char kNoCredit[] = "0";

} // namespace machine
