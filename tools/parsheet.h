#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The par sheet of the machine: the exact odds of every paying outcome and
// the return to player, worked out from the way a generator output is scaled
// to a rank, so no figure relies on the ranks being exactly 1/13 each.
namespace parsheet {

// Counts of draws, exact at any size on every architecture: a 32-bit build
// has no 128-bit integer, and Boost's is header-only.
using Count = boost::multiprecision::cpp_int;

// The four-output draws, all equally likely: 2^128.
inline const Count kDraws = Count(1) << 128;

// A probability or an expected gain, exact: a whole number of 2^-128ths, as
// every probability of four 32-bit outputs is, and so are their sums and
// multiples.
struct Fixed {
    Count units; // of 2^-128

    // count / 2^128
    static Fixed ofCount(Count count) { return {std::move(count)}; }

    Fixed& operator+=(const Fixed& other)
    {
        units += other.units;
        return *this;
    }
    Fixed times(std::uint32_t k) const { return {units * k}; }
    // The nearest double, ties to even.
    double toDouble() const;
    // Rounded half up to `decimals` places, with a decimal point.
    std::string toString(int decimals) const;

    friend bool operator==(const Fixed& a, const Fixed& b) { return a.units == b.units; }
};

// 2^128 / count, rounded half up to `decimals` places; count must not be 0.
std::string oneIn(const Count& count, int decimals);

struct Line {
    std::string outcome; // empty in the per-gain summary
    int gain = 0;
    Count count = 0; // of the 2^128 equally likely four-output draws
};

struct Sheet {
    // How many of the 2^32 generator outputs scale to each rank.
    std::array<std::uint64_t, 13> rankCount {};
    // One line per paying row of the payout table, in its order.
    std::vector<Line> rows;
    // One line per distinct gain, highest first.
    std::vector<Line> byGain;
    Count hits = 0; // draws that win anything
    Fixed returnToPlayer; // expected gain of a one-credit pull
};

Sheet compute();
std::string format(const Sheet& sheet);

} // namespace parsheet
