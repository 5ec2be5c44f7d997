#include "main/payout.h"

#include <QList>

#include <random>

namespace payout {

namespace {

struct Key {
    QString key;
    QString gain;
    int line; // in kPaytable
};

// A rank's key text repeated: "1212" is two Kings, "9999" four Tens.
QString repeated(card::Rank rank, int times)
{
    return QString::number(card::index(rank)).repeated(times);
}

// The keys of the pay table's lines of one kind, in the table's order.
// `single` picks the four-of-a-kind lines that name one rank (Aces to Tens)
// or the one that names several (Twos to Nines).
QList<Key> keysOf(Where where, std::optional<bool> single = {})
{
    QList<Key> keys;
    for (int i = 0; i < int(std::size(kPaytable)); ++i) {
        const Line& line = kPaytable[i];
        if (line.where != where || (single && (line.ranks.size() == 1) != *single))
            continue;
        const int times = where == Where::FourReels ? 4 : 2;
        for (card::Rank r : card::kAllRanks)
            if (line.ranks.contains(r))
                keys.push_back({repeated(r, times), QString::number(line.gain), i});
    }
    return keys;
}

// The first equal key of a step sets the gain, and the line it stands for;
// no match leaves them.
void matchFirst(const QString& text, const QList<Key>& keys, Decision& d)
{
    for (const Key& k : keys) {
        if (text == k.key) {
            d.Gain = k.gain;
            d.line = k.line;
            return;
        }
    }
}

} // namespace

Decision decide(const std::array<QString, 4>& rang, QString gain)
{
    static const QList<Key> blackPairKeys = keysOf(Where::BlackPair);
    static const QList<Key> redPairKeys = keysOf(Where::RedPair);
    static const QList<Key> fourHighKeys = keysOf(Where::FourReels, true);
    static const QList<Key> fourLowKeys = keysOf(Where::FourReels, false);

    // Each step may override the one before: the black pair, then the red
    // pair, then four of a kind. Keys are texts joined without separator.
    Decision d;
    d.Gain = std::move(gain);
    d.Paire1 = rang[0] + rang[3];
    matchFirst(d.Paire1, blackPairKeys, d);
    d.Paire2 = rang[1] + rang[2];
    matchFirst(d.Paire2, redPairKeys, d);
    // Four equal ranks give the same text in either key.
    d.Cle = d.Paire1 + d.Paire2;
    matchFirst(d.Cle, fourHighKeys, d);
    d.Carre = rang[0] + rang[1] + rang[2] + rang[3];
    matchFirst(d.Carre, fourLowKeys, d);
    return d;
}

QString gainFor(const Ranks& ranks)
{
    const auto text = [](card::Rank r) { return QString::number(card::index(r)); };
    return decide({text(ranks[0]), text(ranks[1]), text(ranks[2]), text(ranks[3])}).Gain;
}

Ranks drawRanks(quint32 seed)
{
    std::mt19937 mt(seed);
    Ranks ranks {};
    for (card::Rank& r : ranks)
        r = rankFromOutput(quint32(mt()));
    return ranks;
}

QString winMessage(const QString& gain)
{
    return QStringLiteral("Vous avez gagné ! + %1 à votre crédit.").arg(gain);
}

} // namespace payout
