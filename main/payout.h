#pragma once

#include "main/paytable.h"
#include "main/rankscale.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The draw's random ranks and its payout. The machine decides the payout by
// comparing the decimal texts of the four ranks with keys made from the pay
// table; each key can come from one combination of ranks only, so the text
// comparison is exact in rank terms.
namespace payout {

using Ranks = std::array<card::Rank, 4>; // reels 1..4, left to right

// The keys a draw is decided by, as the machine records them.
struct Decision {
    QString Paire1; // black pair key: reels 1 and 4
    QString Paire2; // red pair key: reels 2 and 3
    QString Cle;    // Paire1 + Paire2
    QString Carre;  // reels 1, 2, 3, 4
    QString Gain;   // "" when nothing is won
    // The line of kPaytable whose key set Gain, -1 when none did.
    int line = -1;
};

// `gain` is what Gain held before; only a matching key replaces it.
Decision decide(const std::array<QString, 4>& rang, QString gain = {});

// The gain the machine decides for these ranks, "" for none.
QString gainFor(const Ranks& ranks);

// The four ranks of a draw seeded with `seed`: the first four outputs of a
// freshly seeded reference Mersenne Twister.
Ranks drawRanks(quint32 seed);

// "Vous avez gagné ! + 15 à votre crédit." for gain "15".
QString winMessage(const QString& gain);

} // namespace payout
