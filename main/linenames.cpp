/*
 * Builds a pay-table line's French label from the names of its ranks, taken in card::kAllRanks
 * order and worded by where the line pays.
 */
#include "main/linenames.h"

#include "main/paytable.h"

#include <QStringList>

QString lineName(int line)
{
    const payout::Line& l = payout::kPaytable[line];
    QStringList ranks;
    for (card::Rank r : card::kAllRanks)
        if (l.ranks.contains(r)) {
            const std::string_view n = card::frenchName(r);
            ranks << QString::fromUtf8(n.data(), qsizetype(n.size()));
        }
    switch (l.where) {
    case payout::Where::FourReels:
        // A line naming several ranks shows only the first and last, as a range.
        return ranks.size() == 1 ? QStringLiteral("Carré : ") + ranks.first()
                                 : QStringLiteral("Carré : %1 à %2").arg(ranks.first(), ranks.last());
    case payout::Where::RedPair:
    case payout::Where::BlackPair:
        break;
    }
    // The last name is split off so a pair label ends « …, Dame ou Roi »; one rank stands alone.
    const QString last = ranks.takeLast();
    return (l.where == payout::Where::RedPair ? QStringLiteral("Paire rouge : ")
                                              : QStringLiteral("Paire noire : "))
           + (ranks.isEmpty() ? last : ranks.join(QStringLiteral(", ")) + QStringLiteral(" ou ") + last);
}
