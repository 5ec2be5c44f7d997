#include "main/payout.h"

#include <QList>

#include <random>

namespace payout {

namespace {

struct Key {
    QString key;
    QString gain;
};

// A rank's key text repeated: "1212" is two Kings, "9999" four Tens.
QString repeated(card::Rank rank, int times)
{
    return QString::number(rank).repeated(times);
}

// The keys of the pay table's lines of one kind, in the table's order.
// `single` picks the four-of-a-kind lines that name one rank (Aces to Tens)
// or the one that names several (Twos to Nines).
QList<Key> keysOf(Where where, std::optional<bool> single = {})
{
    QList<Key> keys;
    for (const Line& line : kPaytable) {
        if (line.where != where || (single && (line.ranks.size() == 1) != *single))
            continue;
        const int times = where == Where::FourReels ? 4 : 2;
        for (int r = 0; r < card::kRanks; ++r)
            if (line.ranks.contains(card::Rank(r)))
                keys.push_back({repeated(card::Rank(r), times), QString::number(line.gain)});
    }
    return keys;
}

// The first equal key of a step sets the gain; no match leaves it.
void matchFirst(const QString& text, const QList<Key>& keys, QString& gain)
{
    for (const Key& k : keys) {
        if (text == k.key) {
            gain = k.gain;
            return;
        }
    }
}

bool pairMatches(const Line& line, card::Rank a, card::Rank b)
{
    return a == b && line.ranks.contains(a);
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
    matchFirst(d.Paire1, blackPairKeys, d.Gain);
    d.Paire2 = rang[1] + rang[2];
    matchFirst(d.Paire2, redPairKeys, d.Gain);
    // Four equal ranks give the same text in either key.
    d.Cle = d.Paire1 + d.Paire2;
    matchFirst(d.Cle, fourHighKeys, d.Gain);
    d.Carre = rang[0] + rang[1] + rang[2] + rang[3];
    matchFirst(d.Carre, fourLowKeys, d.Gain);
    return d;
}

std::optional<Line> lineFor(const Ranks& r)
{
    for (const Line& line : kPaytable) {
        switch (line.where) {
        case Where::FourReels:
            if (r[0] == r[1] && r[1] == r[2] && r[2] == r[3] && line.ranks.contains(r[0]))
                return line;
            break;
        case Where::RedPair:
            if (pairMatches(line, r[1], r[2]))
                return line;
            break;
        case Where::BlackPair:
            if (pairMatches(line, r[0], r[3]))
                return line;
            break;
        }
    }
    return std::nullopt;
}

QString gainFor(const Ranks& ranks)
{
    return decide({QString::number(ranks[0]), QString::number(ranks[1]),
                   QString::number(ranks[2]), QString::number(ranks[3])})
        .Gain;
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
