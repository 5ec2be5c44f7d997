#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

// The playing cards: ranks, suits, a card, its code in the card library's
// numbering (rank × 4 + suit, 0..51) and the names a player reads. The
// painter, the game, the par sheet and the picture generator all count
// cards this one way.
namespace card {

enum class Rank : std::uint8_t {
    Ace, Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King,
};
enum class Suit : std::uint8_t { Clubs, Diamonds, Hearts, Spades };

inline constexpr int kRanks = 13;
inline constexpr int kSuits = 4;
inline constexpr int kCards = kRanks * kSuits;

constexpr int index(Rank rank)
{
    return int(rank);
}
constexpr int index(Suit suit)
{
    return int(suit);
}
// Rank number `i`, 0 (Ace) to 12 (King); suit number `i`, 0 to 3.
constexpr Rank rankAt(int i)
{
    return Rank(i);
}
constexpr Suit suitAt(int i)
{
    return Suit(i);
}

inline constexpr std::array<Rank, kRanks> kAllRanks = {
    Rank::Ace,  Rank::Two,  Rank::Three, Rank::Four,  Rank::Five, Rank::Six,  Rank::Seven,
    Rank::Eight, Rank::Nine, Rank::Ten,  Rank::Jack, Rank::Queen, Rank::King,
};

constexpr bool isRed(Suit suit)
{
    return suit == Suit::Diamonds || suit == Suit::Hearts;
}

struct Card {
    Rank rank;
    Suit suit;

    constexpr int code() const { return index(rank) * kSuits + index(suit); }
    static constexpr bool isCode(int code) { return code >= 0 && code < kCards; }
    // `code` must be a code, 0..51.
    static constexpr Card fromCode(int code) { return {rankAt(code / kSuits), suitAt(code % kSuits)}; }
    constexpr bool isRed() const { return card::isRed(suit); }

    friend constexpr bool operator==(Card, Card) = default;
};

// The names, indexed by rank or suit number. Each list is sized by its
// entries, so one too many or too few fails here.
inline constexpr std::string_view kFrenchRankNames[] = {
    "As", "Deux", "Trois", "Quatre", "Cinq", "Six", "Sept", "Huit", "Neuf", "Dix", "Valet",
    "Dame", "Roi",
};
inline constexpr std::string_view kFrenchSuitNames[] = {"trèfle", "carreau", "cœur", "pique"};
inline constexpr std::string_view kEnglishRankNames[] = {
    "Ace", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Jack",
    "Queen", "King",
};
// What the corner of a card shows.
inline constexpr std::string_view kIndexLabels[] = {
    "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K",
};
static_assert(std::size(kFrenchRankNames) == kRanks);
static_assert(std::size(kFrenchSuitNames) == kSuits);
static_assert(std::size(kEnglishRankNames) == kRanks);
static_assert(std::size(kIndexLabels) == kRanks);

// UTF-8.
constexpr std::string_view frenchName(Rank rank)
{
    return kFrenchRankNames[index(rank)];
}
constexpr std::string_view frenchName(Suit suit)
{
    return kFrenchSuitNames[index(suit)];
}
constexpr std::string_view englishName(Rank rank)
{
    return kEnglishRankNames[index(rank)];
}
constexpr std::string_view indexLabel(Rank rank)
{
    return kIndexLabels[index(rank)];
}

} // namespace card
