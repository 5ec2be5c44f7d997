#pragma once

#include <array>
#include <cstdint>
#include <map>

// What a player really gets: draws seeded with the consecutive tick counts
// 0, 1, 2, ..., through the game's own draw and payout. A million of them
// take seconds, so they are tallied once, on first use, for every
// statistical check of the draw and of the par sheet.
struct RealDraws {
    static constexpr std::uint32_t kDraws = 1'000'000;

    std::array<std::array<std::uint64_t, 13>, 4> perReel {};
    // [reel a][reel b][rank on a][rank on b] for a < b
    std::array<std::array<std::array<std::array<std::uint64_t, 13>, 13>, 4>, 4> perPair {};
    // How often each gain came up, and their sum.
    std::map<int, std::uint64_t> perGain;
    std::uint64_t hits = 0;
    std::uint64_t totalGain = 0;
};

const RealDraws& realDraws();
