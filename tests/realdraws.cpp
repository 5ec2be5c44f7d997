/*
 * Counts what the game's own draw and payout give for seeds 0 to kDraws - 1, and hands every
 * caller that one tally.
 */
#include "realdraws.h"

#include "main/payout.h"

namespace {

RealDraws tally()
{
    RealDraws t;
    for (std::uint32_t seed = 0; seed < RealDraws::kDraws; ++seed) {
        const payout::Ranks r = payout::drawRanks(seed);
        for (int a = 0; a < 4; ++a) {
            ++t.perReel[a][card::index(r[a])];
            for (int b = a + 1; b < 4; ++b)
                ++t.perPair[a][b][card::index(r[a])][card::index(r[b])];
        }
        const QString gain = payout::gainFor(r);
        if (gain.isEmpty())
            continue;
        ++t.perGain[gain.toInt()];
        ++t.hits;
        t.totalGain += std::uint64_t(gain.toInt());
    }
    return t;
}

} // namespace

const RealDraws& realDraws()
{
    // A function-local static, so tally() runs on the first call only, even when several threads
    // call at once.
    static const RealDraws draws = tally();
    return draws;
}
