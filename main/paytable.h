#pragma once

#include "cardcode/card.h"

#include <initializer_list>

// What the machine pays, in rank terms: the one table that the draw, the
// par sheet and the tests read. A draw pays the first line it matches, so a
// four of a kind replaces the pairs it holds, and when both colour pairs
// pay, the red pair's line stands. The rules text on the information panel
// tells the same in French.
namespace payout {

// Where a line looks: all four reels alike, or one colour pair.
enum class Where {
    FourReels,
    RedPair,   // reels 2 and 3: diamonds and hearts
    BlackPair, // reels 1 and 4: clubs and spades
};

// A set of ranks, one bit per rank.
class RankSet {
public:
    constexpr RankSet(std::initializer_list<card::Rank> ranks)
    {
        for (card::Rank r : ranks)
            bits_ |= 1u << card::index(r);
    }
    constexpr bool contains(card::Rank r) const { return bits_ & (1u << card::index(r)); }
    constexpr int size() const { return __builtin_popcount(bits_); }

private:
    unsigned bits_ = 0;
};

struct Line {
    const char* outcome; // in English, for the par sheet
    int gain;
    Where where;
    RankSet ranks; // the four reels, or the pair, all show one of these
};

using enum card::Rank;

inline constexpr Line kPaytable[] = {
    {"Four Aces", 50, Where::FourReels, {Ace}},
    {"Four Kings", 45, Where::FourReels, {King}},
    {"Four Queens", 40, Where::FourReels, {Queen}},
    {"Four Jacks", 35, Where::FourReels, {Jack}},
    {"Four Tens", 30, Where::FourReels, {Ten}},
    {"Four of one rank, Two to Nine", 25, Where::FourReels,
     {Two, Three, Four, Five, Six, Seven, Eight, Nine}},
    {"Aces on reels 2 and 3", 15, Where::RedPair, {Ace}},
    {"Jacks, Queens or Kings on reels 2 and 3", 10, Where::RedPair, {Jack, Queen, King}},
    {"Tens on reels 2 and 3", 5, Where::RedPair, {Ten}},
    {"Aces on reels 1 and 4", 15, Where::BlackPair, {Ace}},
    {"Jacks, Queens or Kings on reels 1 and 4", 10, Where::BlackPair, {Jack, Queen, King}},
    {"Tens on reels 1 and 4", 5, Where::BlackPair, {Ten}},
};

} // namespace payout
