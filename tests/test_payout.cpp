// The payout rules, the generator behind a draw and the scaling of its
// outputs to ranks: what a player is paid, and whether the cards are fair.
#include "main/payout.h"
#include "payoutoracle.h"
#include "realdraws.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using payout::Ranks;

using enum card::Rank;

std::string toStd(const QString& s)
{
    return s.toStdString();
}

std::string describe(const Ranks& r)
{
    return std::to_string(card::index(r[0])) + "," + std::to_string(card::index(r[1])) + ","
           + std::to_string(card::index(r[2])) + "," + std::to_string(card::index(r[3]));
}

std::array<QString, 4> texts(const Ranks& r)
{
    const auto text = [](card::Rank k) { return QString::number(card::index(k)); };
    return {text(r[0]), text(r[1]), text(r[2]), text(r[3])};
}

TEST(PayoutTable, GainOfEachRowAndEdgeCase)
{
    struct Case {
        const char* what;
        Ranks ranks;
        const char* gain;
    };
    const Case cases[] = {
        {"four Aces", {Ace, Ace, Ace, Ace}, "50"},
        {"four Kings", {King, King, King, King}, "45"},
        {"four Queens", {Queen, Queen, Queen, Queen}, "40"},
        {"four Jacks", {Jack, Jack, Jack, Jack}, "35"},
        {"four Tens", {Ten, Ten, Ten, Ten}, "30"},
        {"four Twos, whose text is the key of two Queens", {Two, Two, Two, Two}, "25"},
        {"four Threes", {Three, Three, Three, Three}, "25"},
        {"four Fours", {Four, Four, Four, Four}, "25"},
        {"four Fives", {Five, Five, Five, Five}, "25"},
        {"four Sixes", {Six, Six, Six, Six}, "25"},
        {"four Sevens", {Seven, Seven, Seven, Seven}, "25"},
        {"four Eights", {Eight, Eight, Eight, Eight}, "25"},
        {"four Nines", {Nine, Nine, Nine, Nine}, "25"},
        {"red Aces", {Three, Ace, Ace, Seven}, "15"},
        {"red Jacks", {Two, Jack, Jack, Five}, "10"},
        {"red Queens", {King, Queen, Queen, Ace}, "10"},
        {"red Kings", {Nine, King, King, Eight}, "10"},
        {"red Tens", {Queen, Ten, Ten, Two}, "5"},
        {"black Aces", {Ace, Four, Six, Ace}, "15"},
        {"black Jacks", {Jack, Two, Three, Jack}, "10"},
        {"black Queens", {Queen, Ace, King, Queen}, "10"},
        {"black Kings", {King, Ten, Nine, King}, "10"},
        {"black Tens", {Ten, Jack, Queen, Ten}, "5"},
        {"black Aces, red Kings: the red pair wins though lower", {Ace, King, King, Ace}, "10"},
        {"black Kings, red Aces", {King, Ace, Ace, King}, "15"},
        {"black Aces, red Tens", {Ace, Ten, Ten, Ace}, "5"},
        {"black Tens, red Queens", {Ten, Queen, Queen, Ten}, "10"},
        {"black Queens, red Twos: a non-paying red pair leaves the black one", {Queen, Two, Two, Queen}, "10"},
        {"three Aces on reels 1, 2 and 4", {Ace, Ace, Five, Ace}, "15"},
        {"three Aces on reels 1, 2 and 3", {Ace, Ace, Ace, Five}, "15"},
        {"red Nines", {Two, Nine, Nine, Three}, ""},
        {"black Twos", {Two, Three, Four, Two}, ""},
        {"Aces on reels 1 and 2 only", {Ace, Ace, Two, Three}, ""},
        {"Aces on reels 1 and 3", {Ace, King, Ace, Queen}, ""},
        {"Kings on reels 3 and 4", {Two, Three, King, King}, ""},
        {"no two alike", {Two, Four, Six, Eight}, ""},
        {"Jacks on reels 1 and 2, Queens on 3 and 4", {Jack, Jack, Queen, Queen}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toStd(payout::gainFor(c.ranks)), c.gain);
    }
}

// The game decides by text keys; a rank whose text is a prefix or a
// concatenation of others could slip through a key meant for another rank.
// Every one of the 13^4 draws is checked against the rules read in rank
// terms: the gain, and the line of the pay table the game says it paid.
TEST(PayoutTable, EveryDrawMatchesTheRulesInRankTerms)
{
    int mismatches = 0;
    for (int draw = 0; draw < card::kRanks * card::kRanks * card::kRanks * card::kRanks; ++draw) {
        const Ranks r = {card::rankAt(draw % 13), card::rankAt(draw / 13 % 13),
                         card::rankAt(draw / 169 % 13), card::rankAt(draw / 2197)};
        const int line = oracle::lineOf(r);
        const std::string expected = line < 0 ? std::string() : std::to_string(oracle::gainOf(r));
        const payout::Decision d = payout::decide(texts(r));
        if ((toStd(d.Gain) != expected || d.line != line) && ++mismatches <= 10)
            ADD_FAILURE() << describe(r) << ": got \"" << toStd(d.Gain) << "\" by line " << d.line
                          << ", want \"" << expected << "\" by line " << line;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PayoutDecision, KeysAsTheMachineBuildsThem)
{
    {
        SCOPED_TRACE("four Twos");
        const auto d = payout::decide({"1", "1", "1", "1"});
        EXPECT_EQ(toStd(d.Paire1), "11");
        EXPECT_EQ(toStd(d.Paire2), "11");
        EXPECT_EQ(toStd(d.Cle), "1111");
        EXPECT_EQ(toStd(d.Carre), "1111");
        EXPECT_EQ(toStd(d.Gain), "25");
    }
    {
        SCOPED_TRACE("black Aces, red Kings");
        const auto d = payout::decide({"0", "12", "12", "0"});
        EXPECT_EQ(toStd(d.Paire1), "00");
        EXPECT_EQ(toStd(d.Paire2), "1212");
        EXPECT_EQ(toStd(d.Cle), "001212");
        EXPECT_EQ(toStd(d.Carre), "012120");
        EXPECT_EQ(toStd(d.Gain), "10");
    }
}

// The previous gain stays unless a key matches, so the caller must clear it.
TEST(PayoutDecision, OnlyAMatchingKeyReplacesThePreviousGain)
{
    EXPECT_EQ(toStd(payout::decide({"3", "4", "5", "6"}, "15").Gain), "15");
    EXPECT_EQ(toStd(payout::decide({"3", "4", "5", "6"}).Gain), "");
    EXPECT_EQ(toStd(payout::decide({"9", "4", "5", "9"}, "15").Gain), "5");
}

TEST(PayoutMessage, ExactTextPerGain)
{
    const std::pair<const char*, const char*> cases[] = {
        {"5", "Vous avez gagn\xC3\xA9 ! + 5 \xC3\xA0 votre cr\xC3\xA9" "dit."},
        {"15", "Vous avez gagn\xC3\xA9 ! + 15 \xC3\xA0 votre cr\xC3\xA9" "dit."},
        {"50", "Vous avez gagn\xC3\xA9 ! + 50 \xC3\xA0 votre cr\xC3\xA9" "dit."},
    };
    for (const auto& [gain, bytes] : cases) {
        SCOPED_TRACE(gain);
        const QString message = payout::winMessage(QString::fromLatin1(gain));
        // Compared as UTF-8 bytes so a mis-encoded accent cannot pass.
        EXPECT_EQ(message.toUtf8().toStdString(), bytes);
    }
}

// The Mersenne Twister written out from its published recurrence, to check
// the library's generator against without relying on it.
class ReferenceTwister {
public:
    explicit ReferenceTwister(std::uint32_t seed)
    {
        m_state[0] = seed;
        for (std::uint32_t i = 1; i < kN; ++i)
            m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
    }

    std::uint32_t next()
    {
        if (m_index == kN)
            twist();
        std::uint32_t y = m_state[m_index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr std::uint32_t kN = 624, kM = 397;

    void twist()
    {
        for (std::uint32_t i = 0; i < kN; ++i) {
            const std::uint32_t y =
                (m_state[i] & 0x80000000u) | (m_state[(i + 1) % kN] & 0x7fffffffu);
            m_state[i] = m_state[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        m_index = 0;
    }

    std::array<std::uint32_t, kN> m_state {};
    std::uint32_t m_index = kN;
};

// The recurrence above must itself be the published one: its first outputs
// for two seeds, as the generator's authors list them.
TEST(ReferenceTwister, GivesThePublishedOutputs)
{
    const std::pair<std::uint32_t, std::array<std::uint32_t, 4>> published[] = {
        {5489u, {3499211612u, 581869302u, 3890346734u, 3586334585u}},
        {1u, {1791095845u, 4282876139u, 3093770124u, 4005303368u}},
    };
    for (const auto& [seed, outputs] : published) {
        SCOPED_TRACE(seed);
        ReferenceTwister reference(seed);
        for (std::uint32_t want : outputs)
            EXPECT_EQ(reference.next(), want);
    }
}

// A draw is seeded afresh with the tick count and takes the first four
// outputs, one per reel from the left, each scaled by multiplying: with the
// published outputs for seed 5489, r × 13 / 2^32 gives 10, 1, 11, 10.
TEST(DrawRanks, PublishedSeedGivesItsRanksInReelOrder)
{
    using enum card::Rank;
    EXPECT_EQ(describe(payout::drawRanks(5489u)), describe({Jack, Two, Queen, Jack}));
    // Seeding again gives the same draw: nothing carries over between draws.
    EXPECT_EQ(describe(payout::drawRanks(5489u)), describe({Jack, Two, Queen, Jack}));
}

// First 32-bit output that scales to rank k: ⌈k × 2^32 / 13⌉, 2^32 for k = 13.
std::uint64_t firstOutputOfRank(int k)
{
    return ((std::uint64_t(k) << 32) + 12) / 13;
}

TEST(RankScaling, EdgesAndBoundaries)
{
    EXPECT_EQ(card::index(payout::rankFromOutput(0u)), 0);
    EXPECT_EQ(card::index(payout::rankFromOutput(0xffffffffu)), 12);
    EXPECT_EQ(card::index(payout::rankFromOutput(330382099u)), 0);
    EXPECT_EQ(card::index(payout::rankFromOutput(330382100u)), 1);
    for (int k = 1; k < 13; ++k) {
        SCOPED_TRACE(k);
        const std::uint64_t first = firstOutputOfRank(k);
        EXPECT_EQ(card::index(payout::rankFromOutput(std::uint32_t(first))), k);
        EXPECT_EQ(card::index(payout::rankFromOutput(std::uint32_t(first - 1))), k - 1);
    }
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(k);
        // Every rank covers 2^32 / 13 outputs, give or take the remainder.
        const std::uint64_t width = firstOutputOfRank(k + 1) - firstOutputOfRank(k);
        EXPECT_TRUE(width == 330382099u || width == 330382100u) << width;
    }
}

TEST(DrawRanks, AreTheFirstFourOutputsScaled)
{
    std::vector<std::uint32_t> seeds = {0xfffffffeu, 0xffffffffu, 0x80000000u, 5489u};
    for (std::uint32_t s = 0; s < 2000; ++s)
        seeds.push_back(s);
    int mismatches = 0;
    for (std::uint32_t seed : seeds) {
        std::mt19937 standard(seed);
        ReferenceTwister reference(seed);
        Ranks fromStandard {}, fromReference {};
        for (int i = 0; i < 4; ++i) {
            fromStandard[i] = payout::rankFromOutput(std::uint32_t(standard()));
            fromReference[i] = payout::rankFromOutput(reference.next());
        }
        const Ranks drawn = payout::drawRanks(seed);
        if ((drawn != fromStandard || drawn != fromReference) && ++mismatches <= 10)
            ADD_FAILURE() << "seed " << seed << ": drew " << describe(drawn) << ", want "
                          << describe(fromReference);
    }
    EXPECT_EQ(mismatches, 0);
}

// The statistical checks below read the million real draws (realdraws.h):
// a draw is seeded with the tick count at the pull, so the seeds a player
// really gets are small consecutive integers.
constexpr double kDraws = RealDraws::kDraws;

// Exact chance of rank k: its share of the 2^32 outputs, not 1/13.
double rankProbability(int k)
{
    return double(firstOutputOfRank(k + 1) - firstOutputOfRank(k)) / 4294967296.0;
}

// Chi-square critical values at p = 0.001 (upper tail): a fair generator
// fails one of these checks about once in a thousand seed ranges.
constexpr double kChiSquare12Dof = 32.909; // one reel, 13 ranks
constexpr double kChiSquare168Dof = 230.383; // two reels, 13 × 13 ranks

TEST(DrawStatistics, EachReelShowsEveryRankEvenly)
{
    for (int reel = 0; reel < 4; ++reel) {
        SCOPED_TRACE(reel + 1);
        double chiSquare = 0;
        for (int k = 0; k < 13; ++k) {
            const double expected = kDraws * rankProbability(k);
            const double diff = double(realDraws().perReel[reel][k]) - expected;
            chiSquare += diff * diff / expected;
        }
        EXPECT_LT(chiSquare, kChiSquare12Dof);
    }
}

TEST(DrawStatistics, ReelsAreIndependentOfEachOther)
{
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            SCOPED_TRACE("reels " + std::to_string(a + 1) + " and " + std::to_string(b + 1));
            double chiSquare = 0;
            for (int x = 0; x < 13; ++x)
                for (int y = 0; y < 13; ++y) {
                    const double expected = kDraws * rankProbability(x) * rankProbability(y);
                    const double diff = double(realDraws().perPair[a][b][x][y]) - expected;
                    chiSquare += diff * diff / expected;
                }
            EXPECT_LT(chiSquare, kChiSquare168Dof);
        }
}

// The pairs that pay: equal ranks on reels 2 and 3, and on reels 1 and 4,
// must come up as often as independent reels would give, within 5 standard
// deviations of a binomial count.
TEST(DrawStatistics, PayingReelsMatchAsOftenAsChanceGives)
{
    double p = 0;
    for (int k = 0; k < 13; ++k)
        p += rankProbability(k) * rankProbability(k);
    const double expected = kDraws * p;
    const double bound = 5 * std::sqrt(kDraws * p * (1 - p));
    const std::pair<int, int> pairs[] = {{1, 2}, {0, 3}};
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE("reels " + std::to_string(a + 1) + " and " + std::to_string(b + 1));
        std::uint64_t equal = 0;
        for (int k = 0; k < 13; ++k)
            equal += realDraws().perPair[a][b][k][k];
        EXPECT_NEAR(double(equal), expected, bound);
    }
}

} // namespace
