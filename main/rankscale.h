#pragma once

#include "cardcode/card.h"

#include <cstdint>

// How the draw turns one 32-bit output of its generator into a rank: the
// upper 32 bits of r × 13, ⌊r × 13 / 2^32⌋, with no modulo and no output
// thrown away. The par sheet works its odds out from this same rule.
namespace payout {

constexpr card::Rank rankFromOutput(std::uint32_t r)
{
    return card::rankAt(int((std::uint64_t(r) * card::kRanks) >> 32));
}

} // namespace payout
