#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The payout of a draw, decided as the machine has always decided it: by
// comparing the decimal texts of the four ranks (0 Ace .. 12 King) with fixed
// keys. Each key can come from one combination of ranks only, so the text
// comparison is exact in rank terms.
namespace payout {

using Ranks = std::array<int, 4>; // reels 1..4, left to right

struct Decision {
    QString Paire1; // black pair key: reels 1 and 4
    QString Paire2; // red pair key: reels 2 and 3
    QString Cle;    // Paire1 + Paire2
    QString Carre;  // reels 1, 2, 3, 4
    QString Gain;   // "" when nothing is won
};

// `gain` is what Gain held before; only a matching key replaces it.
Decision decide(const std::array<QString, 4>& rang, QString gain = {});
// The gain of four ranks, "" for none.
QString gainFor(const Ranks& ranks);

// ⌊r × 13 / 2^32⌋: one 32-bit generator output scaled to a rank, 0..12.
constexpr int rankFromOutput(quint32 r)
{
    return int((quint64(r) * 13u) >> 32);
}
// The four ranks of a draw seeded with `seed`: the first four outputs of a
// freshly seeded reference Mersenne Twister.
Ranks drawRanks(quint32 seed);

// "Vous avez gagné ! + 15 à votre crédit." for gain "15".
QString winMessage(const QString& gain);

} // namespace payout
