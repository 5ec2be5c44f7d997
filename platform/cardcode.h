#pragma once

// The cards as the card library numbers them: code = rank × 4 + suit, 0..51.
namespace card {

enum Rank : int {
    Ace, Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King,
};
enum Suit : int { Clubs, Diamonds, Hearts, Spades };

inline constexpr int kRanks = 13;
inline constexpr int kSuits = 4;
inline constexpr int kCards = kRanks * kSuits;

// A card code, 0..51.
using Code = int;

constexpr Code code(Rank rank, Suit suit)
{
    return rank * kSuits + suit;
}
constexpr Rank rankOf(Code c)
{
    return Rank(c / kSuits);
}
constexpr Suit suitOf(Code c)
{
    return Suit(c % kSuits);
}
constexpr bool isRed(Suit suit)
{
    return suit == Diamonds || suit == Hearts;
}

} // namespace card
