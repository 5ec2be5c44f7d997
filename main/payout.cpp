#include "main/payout.h"

#include <random>

namespace payout {

namespace {

struct Key {
    const char16_t* key;
    const char16_t* gain;
};

// Compared in this order; the first match of a step sets the gain.
constexpr Key kPairKeys[] = {
    {u"00", u"15"}, {u"99", u"5"}, {u"1010", u"10"}, {u"1111", u"10"}, {u"1212", u"10"},
};
constexpr Key kHighFourKeys[] = {
    {u"0000", u"50"},     {u"12121212", u"45"}, {u"11111111", u"40"},
    {u"10101010", u"35"}, {u"9999", u"30"},
};
constexpr const char16_t* kLowFourKeys[] = {
    u"1111", u"2222", u"3333", u"4444", u"5555", u"6666", u"7777", u"8888",
};

void matchFirst(const QString& text, const Key (&keys)[5], QString& gain)
{
    for (const Key& k : keys) {
        if (text == QStringView(k.key)) {
            gain = QString::fromUtf16(k.gain);
            return;
        }
    }
}

} // namespace

Decision decide(const std::array<QString, 4>& rang, QString gain)
{
    Decision d;
    d.Gain = std::move(gain);
    d.Paire1 = rang[0] + rang[3];
    matchFirst(d.Paire1, kPairKeys, d.Gain);
    d.Paire2 = rang[1] + rang[2];
    matchFirst(d.Paire2, kPairKeys, d.Gain);
    d.Cle = d.Paire1 + d.Paire2;
    matchFirst(d.Cle, kHighFourKeys, d.Gain);
    d.Carre = rang[0] + rang[1] + rang[2] + rang[3];
    for (const char16_t* key : kLowFourKeys)
        if (d.Carre == QStringView(key))
            d.Gain = QStringLiteral("25");
    return d;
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
    for (int& r : ranks)
        r = rankFromOutput(quint32(mt()));
    return ranks;
}

QString winMessage(const QString& gain)
{
    return QStringLiteral("Vous avez gagné ! + %1 à votre crédit.").arg(gain);
}

} // namespace payout
