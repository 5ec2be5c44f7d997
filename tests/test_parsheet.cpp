// The par sheet against the game itself: its odds must be those of the real
// payout rules under the real scaling, and the real draws must bear them out.
#include "tools/odds.h"
#include "tools/parsheet.h"

#include "main/payout.h"
#include "payoutoracle.h"
#include "realdraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using parsheet::Count;
using parsheet::Fixed;
using parsheet::kDraws;
using payout::Ranks;

const Count kHalf = kDraws / 2;

// Calls f(ranks, weight) for each of the 13^4 draws, weight being its number
// of the 2^128 four-output draws.
template <typename F>
void forEveryDraw(const parsheet::Sheet& sheet, F f)
{
    const auto& c = sheet.rankCount;
    for (int draw = 0; draw < 13 * 13 * 13 * 13; ++draw) {
        const Ranks r = {card::rankAt(draw % 13), card::rankAt(draw / 13 % 13),
                         card::rankAt(draw / 169 % 13), card::rankAt(draw / 2197)};
        const auto n = [&c](card::Rank k) { return Count(c[card::index(k)]); };
        f(r, n(r[0]) * n(r[1]) * n(r[2]) * n(r[3]));
    }
}

TEST(ParSheetArithmetic, FixedPointDecimals)
{
    struct Case {
        Fixed value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {Fixed::ofCount(kHalf), 3, "0.500"},
        {Fixed::ofCount(kHalf >> 1), 2, "0.25"},
        {Fixed::ofCount(kHalf >> 2), 2, "0.13"}, // 0.125 rounds half up
        {Fixed::ofCount(1), 5, "0.00000"},
        {Fixed::ofCount(kDraws - 1), 3, "1.000"}, // the carry reaches the whole part
        {Fixed::ofCount(10 * kDraws - 1), 2, "10.00"},
        {Fixed::ofCount(2 * kDraws + kHalf / 2), 0, "2"},
        {Fixed::ofCount(kHalf).times(3), 2, "1.50"},
        {Fixed::ofCount(kDraws - 1).times(50), 4, "50.0000"},
        {Fixed::ofCount(Count(1) << 64).times(100), 20, "0.00000000000000000542"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.toString(c.decimals), c.text);
    }

    Fixed sum = Fixed::ofCount(kHalf + 1);
    sum += Fixed::ofCount(kHalf);
    EXPECT_EQ(sum, Fixed::ofCount(kDraws + 1));
}

// The probabilities the statistics window multiplies: the nearest double,
// ties to even, as reading the exact decimal would give.
TEST(ParSheetArithmetic, NearestDouble)
{
    // Just above 1/2, a double steps by 2^-53: 2^75 of the 2^-128ths.
    const Count step = Count(1) << 75;
    struct Case {
        Count units;
        double value;
        const char* what;
    };
    const Case cases[] = {
        {kHalf * 3, 1.5, "exact"},
        {kDraws - 1, 1.0, "just below 1"},
        {Count(1), 0x1p-128, "the smallest"},
        {kHalf + step / 2, 0.5, "halfway, to the even side below"},
        {kHalf + step / 2 + 1, 0.5 + 0x1p-53, "just past halfway"},
        {kHalf + step * 3 / 2, 0.5 + 0x1p-52, "halfway, to the even side above"},
        {kHalf + step * 3 / 2 - 1, 0.5 + 0x1p-53, "just short of halfway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Fixed::ofCount(c.units).toDouble(), c.value);
    }
}

TEST(ParSheetArithmetic, OneInN)
{
    struct Case {
        Count count;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {kDraws / 4, 2, "4.00"},
        {kDraws / 4 * 3, 2, "1.33"},
        {kDraws / 8 * 3, 2, "2.67"}, // 8/3 rounds up
        {kDraws / 8 * 3, 0, "3"},
        {1, 0, "340282366920938463463374607431768211456"},
        {3, 2, "113427455640312821154458202477256070485.33"},
        {kDraws - 1, 3, "1.000"},
        {(kDraws - 1) / 7 * 6, 4, "1.1667"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsheet::oneIn(c.count, c.decimals), c.text);
    }
}

TEST(ParSheet, RankCountsFollowTheGameScaling)
{
    const parsheet::Sheet sheet = parsheet::compute();
    std::uint64_t first = 0;
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(k);
        const std::uint64_t count = sheet.rankCount[k];
        EXPECT_TRUE(count == 330382099u || count == 330382100u) << count;
        EXPECT_EQ(card::index(payout::rankFromOutput(quint32(first))), k);
        if (k > 0) {
            EXPECT_EQ(card::index(payout::rankFromOutput(quint32(first - 1))), k - 1);
        }
        first += count;
    }
    EXPECT_EQ(first, std::uint64_t(1) << 32);
}

// The sheet works the odds out row by row; the game decides by text keys.
// Weighting each of the 13^4 draws by its exact chance, the game's own
// decision must give the sheet's figures to the last of the 2^128ths.
TEST(ParSheet, OddsPerGainAreThoseOfTheGameRules)
{
    const parsheet::Sheet sheet = parsheet::compute();
    std::map<int, Count> enumerated;
    Fixed expectedReturn;
    forEveryDraw(sheet, [&](const Ranks& r, const Count& weight) {
        const QString gain = payout::gainFor(r);
        if (gain.isEmpty())
            return;
        enumerated[gain.toInt()] += weight;
        expectedReturn += Fixed::ofCount(weight).times(gain.toUInt());
    });

    std::map<int, Count> listed;
    for (const parsheet::Line& line : sheet.byGain)
        listed[line.gain] = line.count;
    ASSERT_EQ(listed.size(), enumerated.size());
    Count hits = 0;
    for (const auto& [gain, count] : enumerated) {
        SCOPED_TRACE(gain);
        ASSERT_TRUE(listed.count(gain));
        EXPECT_TRUE(listed[gain] == count) << Fixed::ofCount(listed[gain]).toString(30) << " vs "
                                           << Fixed::ofCount(count).toString(30);
        hits += count;
    }
    EXPECT_TRUE(sheet.hits == hits);
    EXPECT_EQ(sheet.returnToPlayer, expectedReturn)
        << sheet.returnToPlayer.toString(30) << " vs " << expectedReturn.toString(30);
}

// Rows sharing a gain (reels 2 and 3 against reels 1 and 4) are summed in the
// check above; each row's own figure is checked here by sorting every draw
// into the first row of the table it matches.
TEST(ParSheet, OddsPerRowOfTheTable)
{
    const parsheet::Sheet sheet = parsheet::compute();
    std::vector<Count> enumerated(12, 0);
    forEveryDraw(sheet, [&](const Ranks& r, const Count& weight) {
        const int row = oracle::lineOf(r);
        if (row >= 0)
            enumerated[std::size_t(row)] += weight;
    });
    ASSERT_EQ(sheet.rows.size(), enumerated.size());
    for (std::size_t i = 0; i < enumerated.size(); ++i) {
        SCOPED_TRACE(sheet.rows[i].outcome);
        EXPECT_EQ(sheet.rows[i].gain, oracle::kGainOfLine[i]);
        EXPECT_TRUE(sheet.rows[i].count == enumerated[i])
            << Fixed::ofCount(sheet.rows[i].count).toString(30) << " vs "
            << Fixed::ofCount(enumerated[i]).toString(30);
    }
}

// What a player really gets: draws seeded with consecutive tick counts,
// through the game's own draw and payout. The hit count, the total gain and
// the count of each gain must lie within 5 standard deviations of the sheet.
TEST(ParSheet, RealDrawsBearOutTheSheet)
{
    const parsheet::Sheet sheet = parsheet::compute();
    const RealDraws& draws = realDraws();
    const std::map<int, std::uint64_t>& perGain = draws.perGain;
    const std::uint64_t hits = draws.hits, totalGain = draws.totalGain;
    auto countOf = [&perGain](int gain) {
        const auto it = perGain.find(gain);
        return it == perGain.end() ? std::uint64_t(0) : it->second;
    };

    const double n = RealDraws::kDraws;
    auto expectBinomial = [n](std::uint64_t observed, double p) {
        EXPECT_NEAR(double(observed), n * p, 5 * std::sqrt(n * p * (1 - p)));
    };
    {
        SCOPED_TRACE("hit frequency");
        expectBinomial(hits, Fixed::ofCount(sheet.hits).toDouble());
    }
    double meanGain = 0, meanSquare = 0;
    for (const parsheet::Line& line : sheet.byGain) {
        SCOPED_TRACE(line.gain);
        const double p = Fixed::ofCount(line.count).toDouble();
        expectBinomial(countOf(line.gain), p);
        meanGain += p * line.gain;
        meanSquare += p * line.gain * line.gain;
    }
    EXPECT_NEAR(meanGain, sheet.returnToPlayer.toDouble(), 1e-12);
    {
        SCOPED_TRACE("mean gain");
        const double sd = std::sqrt(meanSquare - meanGain * meanGain);
        EXPECT_NEAR(double(totalGain) / n, meanGain, 5 * sd / std::sqrt(n));
    }
    // Gains the sheet does not list must never come up.
    for (const auto& [gain, count] : perGain) {
        bool listed = false;
        for (const parsheet::Line& line : sheet.byGain)
            listed = listed || line.gain == gain;
        EXPECT_TRUE(listed) << "gain " << gain << " came up " << count << " times";
    }
}

// The statistics window takes the odds from a header that kolbrix-odds made
// at build time: the sheet's own figures, rounded as the window shows them,
// one probability per line of the pay table.
static_assert(std::size(odds::kLineProbability) == std::size(payout::kPaytable));

TEST(ParSheet, OddsHeaderHoldsTheSheetsFigures)
{
    const parsheet::Sheet sheet = parsheet::compute();
    const auto french = [](std::string s) {
        std::replace(s.begin(), s.end(), '.', ',');
        return s;
    };
    EXPECT_EQ(odds::kReturnPercent, french(sheet.returnToPlayer.times(100).toString(2)));
    EXPECT_EQ(odds::kHitOneIn, french(parsheet::oneIn(sheet.hits, 2)));
    EXPECT_EQ(odds::kHitRate, Fixed::ofCount(sheet.hits).toDouble());
    ASSERT_EQ(sheet.rows.size(), std::size(odds::kLineProbability));
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        SCOPED_TRACE(sheet.rows[i].outcome);
        EXPECT_EQ(odds::kLineProbability[i], Fixed::ofCount(sheet.rows[i].count).toDouble());
    }
}

} // namespace
