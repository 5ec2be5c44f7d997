#pragma once

#include "cardcode/card.h"

#include <array>

// What the rules on the information panel pay, read in rank terms and
// written apart from the game's text keys, for the tests to check the game
// and the par sheet against. Reels are 0..3 here.
namespace oracle {

// The line of the pay table these ranks win, in the table's order (0 four
// Aces … 5 four of Two to Nine, 6..8 the red pair's Aces, high cards and
// Tens, 9..11 the black pair's), or -1 for no win.
inline int lineOf(const std::array<card::Rank, 4>& r)
{
    using enum card::Rank;
    if (r[0] == r[1] && r[1] == r[2] && r[2] == r[3]) {
        switch (r[0]) {
        case Ace: return 0;
        case King: return 1;
        case Queen: return 2;
        case Jack: return 3;
        case Ten: return 4;
        default: return 5;
        }
    }
    // A colour pair: Aces first, then Jacks, Queens or Kings, then Tens.
    const auto pair = [](card::Rank a, card::Rank b, int first) {
        if (a != b)
            return -1;
        if (a == Ace)
            return first;
        if (a == Jack || a == Queen || a == King)
            return first + 1;
        if (a == Ten)
            return first + 2;
        return -1;
    };
    // When both pairs pay, the red one's line stands.
    const int red = pair(r[1], r[2], 6);
    return red >= 0 ? red : pair(r[0], r[3], 9);
}

inline constexpr int kGainOfLine[] = {50, 45, 40, 35, 30, 25, 15, 10, 5, 15, 10, 5};

// The gain these ranks win, 0 for none.
inline int gainOf(const std::array<card::Rank, 4>& r)
{
    const int line = lineOf(r);
    return line < 0 ? 0 : kGainOfLine[line];
}

} // namespace oracle
