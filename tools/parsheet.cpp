#include "tools/parsheet.h"

#include "main/paytable.h"
#include "main/rankscale.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace parsheet {

namespace {

constexpr u128 kTwo64 = u128(1) << 64;

// frac × k = carry × 2^128 + result; k × 2^64 must fit in 128 bits.
u128 mulSmall(u128 frac, std::uint32_t k, std::uint64_t& carry)
{
    const u128 lo = u128(std::uint64_t(frac)) * k;
    const u128 hi = u128(std::uint64_t(frac >> 64)) * k + (lo >> 64);
    carry = std::uint64_t(hi >> 64);
    return (hi << 64) | std::uint64_t(lo);
}

std::string toDecimal(u128 v)
{
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}

// Adds one unit in the last place of a "123.456" string.
void roundUp(std::string& s)
{
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        if (*it == '.')
            continue;
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    s.insert(s.begin(), '1');
}

// a + b mod m for a, b < m, without overflowing; true when it wrapped.
bool addMod(u128& a, u128 b, u128 m)
{
    if (a >= m - b) {
        a -= m - b;
        return true;
    }
    a += b;
    return false;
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

Fixed& Fixed::operator+=(const Fixed& other)
{
    const u128 sum = frac + other.frac;
    whole += other.whole + (sum < frac ? 1 : 0);
    frac = sum;
    return *this;
}

Fixed Fixed::times(std::uint32_t k) const
{
    std::uint64_t carry = 0;
    const u128 f = mulSmall(frac, k, carry);
    return {whole * k + carry, f};
}

double Fixed::toDouble() const
{
    return double(whole) + double(std::uint64_t(frac >> 64)) * 0x1p-64 + double(std::uint64_t(frac)) * 0x1p-128;
}

std::string Fixed::toString(int decimals) const
{
    std::string s = std::to_string(whole);
    if (decimals > 0)
        s += '.';
    u128 rest = frac;
    for (int i = 0; i < decimals; ++i) {
        std::uint64_t digit = 0;
        rest = mulSmall(rest, 10, digit);
        s += char('0' + int(digit));
    }
    if (rest >> 127)
        roundUp(s);
    return s;
}

std::string oneIn(u128 count, int decimals)
{
    // 2^128 = (2^128 - 1) + 1, the only way to divide it in 128 bits.
    u128 quotient = ~u128(0) / count;
    u128 rest = ~u128(0) % count + 1;
    bool overflow = false; // the quotient is 2^128 itself
    if (rest == count) {
        rest = 0;
        overflow = ++quotient == 0;
    }
    std::string s = overflow ? "340282366920938463463374607431768211456" : toDecimal(quotient);
    if (decimals > 0)
        s += '.';
    for (int i = 0; i < decimals; ++i) {
        // rest × 10 / count by ten wrapping additions: rest × 10 may not fit.
        u128 next = 0;
        int digit = 0;
        for (int j = 0; j < 10; ++j)
            digit += addMod(next, rest, count) ? 1 : 0;
        s += char('0' + digit);
        rest = next;
    }
    if (rest >= count - rest)
        roundUp(s);
    return s;
}

Sheet compute()
{
    Sheet sheet;
    for (int k = 0; k < 13; ++k)
        sheet.rankCount[k] = firstOutputOf(k + 1) - firstOutputOf(k);

    // A pair of rank k on two given reels: count(k)^2 of the 2^64 ways.
    auto pair = [&](int k) { return u128(sheet.rankCount[k]) * sheet.rankCount[k]; };
    u128 payingRedPairs = 0;
    for (card::Rank k : payingRedPairRanks())
        payingRedPairs += pair(card::index(k));

    // Each line of the pay table pays only draws that no line above it
    // pays, and the counts follow that order.
    for (const payout::Line& row : payout::kPaytable) {
        u128 count = 0;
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

    std::map<int, u128, std::greater<>> byGain;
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
    const u128 losses = -sheet.hits; // 2^128 - hits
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
