#include "tools/parsheet.h"

#include "main/paytable.h"
#include "main/rankscale.h"

#include <charconv>
#include <map>
#include <vector>

namespace parsheet {

namespace {

const Count kTwo64 = Count(1) << 64;

// num / den rounded half up to `places` decimals, as "123.456".
std::string decimal(const Count& num, const Count& den, int places)
{
    const Count scale = boost::multiprecision::pow(Count(10), unsigned(places));
    std::string s = Count((2 * num * scale + den) / (2 * den)).str();
    if (places <= 0)
        return s;
    if (s.size() <= std::size_t(places))
        s.insert(0, std::size_t(places) + 1 - s.size(), '0');
    s.insert(s.size() - std::size_t(places), 1, '.');
    return s;
}

// First output of the generator that scales to `rank` or above, found from
// the game's own scaling so the sheet follows it.
std::uint64_t firstOutputOf(int rank)
{
    std::uint64_t lo = 0, hi = std::uint64_t(1) << 32;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (card::index(payout::rankFromOutput(std::uint32_t(mid))) >= rank)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Ranks whose pair on reels 2 and 3 pays.
std::vector<card::Rank> payingRedPairRanks()
{
    std::vector<card::Rank> ranks;
    for (const payout::Line& line : payout::kPaytable)
        for (card::Rank r : card::kAllRanks)
            if (line.where == payout::Where::RedPair && line.ranks.contains(r))
                ranks.push_back(r);
    return ranks;
}


std::string padLeft(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string padRight(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

constexpr int kProbabilityDecimals = 15;

std::string percent(const Fixed& f)
{
    return f.times(100).toString(6) + " %";
}

} // namespace

double Fixed::toDouble() const
{
    // The exact decimal (2^-128 has 128 places), read back by the standard
    // library, which rounds correctly whatever the digits; Boost's own
    // conversion adds the limbs up one by one and may be one bit off.
    const std::string exact = toString(128);
    double d = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), d);
    return d;
}

std::string Fixed::toString(int decimals) const
{
    return decimal(units, kDraws, decimals);
}

std::string oneIn(const Count& count, int decimals)
{
    return decimal(kDraws, count, decimals);
}

Sheet compute()
{
    Sheet sheet;
    for (int k = 0; k < 13; ++k)
        sheet.rankCount[k] = firstOutputOf(k + 1) - firstOutputOf(k);

    // A pair of rank k on two given reels: count(k)^2 of the 2^64 ways.
    auto pair = [&](int k) { return Count(sheet.rankCount[k]) * sheet.rankCount[k]; };
    Count payingRedPairs = 0;
    for (card::Rank k : payingRedPairRanks())
        payingRedPairs += pair(card::index(k));

    // Each line of the pay table pays only draws that no line above it
    // pays, and the counts follow that order.
    for (const payout::Line& row : payout::kPaytable) {
        Count count = 0;
        for (int k = 0; k < card::kRanks; ++k) {
            if (!row.ranks.contains(card::rankAt(k)))
                continue;
            switch (row.where) {
            case payout::Where::FourReels:
                count += pair(k) * pair(k);
                break;
            case payout::Where::RedPair:
                // Reels 1 and 4 must not complete four of a kind.
                count += pair(k) * (kTwo64 - pair(k));
                break;
            case payout::Where::BlackPair:
                // Reels 2 and 3 must not hold a paying pair, which also
                // rules out four of a kind.
                count += pair(k) * (kTwo64 - payingRedPairs);
                break;
            }
        }
        sheet.rows.push_back({row.outcome, row.gain, count});
        sheet.hits += count;
        sheet.returnToPlayer += Fixed::ofCount(count).times(std::uint32_t(row.gain));
    }

    std::map<int, Count, std::greater<>> byGain;
    for (const Line& line : sheet.rows)
        byGain[line.gain] += line.count;
    for (const auto& [gain, count] : byGain)
        sheet.byGain.push_back({{}, gain, count});
    return sheet;
}

std::string format(const Sheet& sheet)
{
    std::string out;
    auto line = [&out](const std::string& s) { out += s + '\n'; };
    const std::size_t outcomeWidth = 41;
    const std::size_t probWidth = kProbabilityDecimals + 4;

    line("Kolbrix par sheet, one credit per pull");
    line("");
    line("Each reel takes one 32-bit output r of the generator and shows rank");
    line("floor(13 r / 2^32), so a rank comes up for 330382099 or 330382100 of");
    line("the 2^32 outputs rather than exactly 1 in 13:");
    for (card::Rank r : card::kAllRanks)
        line("  " + padRight(std::string(card::englishName(r)), 6)
             + padLeft(std::to_string(sheet.rankCount[card::index(r)]), 11) + " / 2^32");
    line("");
    line("Probabilities are exact fractions of 2^128, rounded to " +
         std::to_string(kProbabilityDecimals) + " places.");
    line("A draw pays one line only: the first line below that it matches.");
    line("");

    line(padRight("Outcome", outcomeWidth) + padLeft("Gain", 5) + padLeft("Probability", probWidth) +
         padLeft("1 in", 14));
    line(std::string(outcomeWidth + 5 + probWidth + 14, '-'));
    for (const Line& l : sheet.rows)
        line(padRight(l.outcome, outcomeWidth) + padLeft(std::to_string(l.gain), 5) +
             padLeft(Fixed::ofCount(l.count).toString(kProbabilityDecimals), probWidth) +
             padLeft(oneIn(l.count, 2), 14));
    const Count losses = kDraws - sheet.hits;
    line(padRight("No win", outcomeWidth) + padLeft("0", 5) +
         padLeft(Fixed::ofCount(losses).toString(kProbabilityDecimals), probWidth) +
         padLeft(oneIn(losses, 2), 14));
    line("");

    const std::size_t contributionWidth = 14;
    line(padLeft("Gain", 5) + padLeft("Probability", probWidth) + padLeft("1 in", 14) +
         padLeft("Return", contributionWidth));
    line(std::string(5 + probWidth + 14 + contributionWidth, '-'));
    for (const Line& l : sheet.byGain)
        line(padLeft(std::to_string(l.gain), 5) +
             padLeft(Fixed::ofCount(l.count).toString(kProbabilityDecimals), probWidth) +
             padLeft(oneIn(l.count, 2), 14) +
             padLeft(percent(Fixed::ofCount(l.count).times(std::uint32_t(l.gain))),
                     contributionWidth));
    line("");

    const Fixed hits = Fixed::ofCount(sheet.hits);
    line("Hit frequency (any win):      " + hits.toString(kProbabilityDecimals) + "  (1 in " +
         oneIn(sheet.hits, 4) + ", " + percent(hits) + ")");
    line("Return to player per credit:  " +
         sheet.returnToPlayer.toString(kProbabilityDecimals) + "  (" +
         percent(sheet.returnToPlayer) + ")");
    return out;
}

} // namespace parsheet
