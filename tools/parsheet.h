#pragma once

#include "tools/wideint.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The par sheet of the machine: the exact odds of every paying outcome and
// the return to player, worked out from the way a generator output is scaled
// to a rank, so no figure relies on the ranks being exactly 1/13 each.
namespace parsheet {

// Exact counts out of 2^128, on every architecture.
using u128 = U128;

// whole + frac / 2^128. Every probability of four 32-bit outputs is a whole
// number of 2^-128ths, so sums and small multiples of them stay exact.
struct Fixed {
    std::uint64_t whole = 0;
    u128 frac = 0;

    // count / 2^128
    static Fixed ofCount(u128 count) { return {0, count}; }

    Fixed& operator+=(const Fixed& other);
    Fixed times(std::uint32_t k) const;
    double toDouble() const;
    // Rounded half up to `decimals` places.
    std::string toString(int decimals) const;

    friend bool operator==(const Fixed&, const Fixed&) = default;
};

// 2^128 / count, rounded half up to `decimals` places; count must not be 0.
std::string oneIn(u128 count, int decimals);

struct Line {
    std::string outcome; // empty in the per-gain summary
    int gain = 0;
    u128 count = 0; // of the 2^128 equally likely four-output draws
};

struct Sheet {
    // How many of the 2^32 generator outputs scale to each rank.
    std::array<std::uint64_t, 13> rankCount {};
    // One line per paying row of the payout table, in its order.
    std::vector<Line> rows;
    // One line per distinct gain, highest first.
    std::vector<Line> byGain;
    u128 hits = 0; // draws that win anything
    Fixed returnToPlayer; // expected gain of a one-credit pull
};

Sheet compute();
std::string format(const Sheet& sheet);

} // namespace parsheet
