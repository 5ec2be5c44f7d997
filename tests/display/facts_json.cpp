// kolbrix-facts FILE
//
// Writes the facts of the game that the real-display tests look for to FILE
// as JSON, each from its one definition: the palette, the places of the
// controls, the reels and their frames, the step length, the credit a game
// starts with, the win message, the pay table, the cards' names, and draws
// whose cards the tests know (seeds for KOLBRIX_TEST_TICKS, see
// platform/tickcount.h, and what each draws).
#include "cardcode/card.h"
#include "main/machine.h"
#include "main/payout.h"
#include "main/paytable.h"
#include "main/places.h"
#include "platform/messagebox.h"
#include "resources/art/palette.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>

namespace {

QJsonArray rect(const QRect& r, QPoint offset = {})
{
    return {r.x() + offset.x(), r.y() + offset.y(), r.width(), r.height()};
}

QString utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QJsonObject palette()
{
    QJsonObject colours;
    for (const art::NamedColour& named : art::kNamed) {
        const QColor& c = named.colour;
        colours.insert(QLatin1String(named.name), QJsonArray{c.red(), c.green(), c.blue()});
    }
    return colours;
}

// In the window's client area; « Ok » and the rules sit in the panel, and are
// given in the window's coordinates too.
QJsonObject places()
{
    const QPoint panel = place::Pan1.topLeft();
    return {
        {"ImgLev0", rect(place::ImgLev0)},
        {"ImgLev1", rect(place::ImgLev1)},
        {"ImgFond", rect(place::ImgFond)},
        {"BtnRejouer", rect(place::BtnRejouer)},
        {"BtnQuit", rect(place::BtnQuit)},
        {"LbCredit", QJsonArray{place::LbCredit.x(), place::LbCredit.y()}},
        {"LblCred", rect(place::LblCred)},
        {"Pan1", rect(place::Pan1)},
        {"BtnOk", rect(place::BtnOk, panel)},
        {"LbInfo", rect(place::LbInfo, panel)},
        {"ImgSonCoupe", rect(place::ImgSonCoupe)},
    };
}

QJsonArray ranksOf(const payout::Ranks& ranks)
{
    QJsonArray out;
    for (card::Rank r : ranks)
        out.append(card::index(r));
    return out;
}

// The pay table line a draw pays by, -1 for none, decided as the game does.
int lineOf(const payout::Ranks& ranks)
{
    const auto text = [](card::Rank r) { return QString::number(card::index(r)); };
    return payout::decide({text(ranks[0]), text(ranks[1]), text(ranks[2]), text(ranks[3])}).line;
}

const char* whereName(payout::Where where)
{
    switch (where) {
    case payout::Where::FourReels:
        return "four";
    case payout::Where::RedPair:
        return "red";
    case payout::Where::BlackPair:
        return "black";
    }
    return "?";
}

QJsonArray paytable()
{
    QJsonArray lines;
    for (const payout::Line& line : payout::kPaytable) {
        QJsonArray ranks;
        for (card::Rank r : card::kAllRanks)
            if (line.ranks.contains(r))
                ranks.append(card::index(r));
        lines.append(QJsonObject{{"outcome", QLatin1String(line.outcome)}, {"gain", line.gain},
                                 {"where", QLatin1String(whereName(line.where))}, {"ranks", ranks}});
    }
    return lines;
}

// The first seeds from 1 on that draw nothing, and for each line of the pay
// table the first seed that draws it.
constexpr int kLosingSeeds = 64;

bool draws(QJsonObject& out)
{
    constexpr int lines = int(std::size(payout::kPaytable));
    QJsonArray losing;
    QJsonObject wins[lines];
    int found = 0;
    for (quint32 seed = 1; losing.size() < kLosingSeeds || found < lines; ++seed) {
        if (seed > 100'000'000u) {
            std::fprintf(stderr, "no seed below 10^8 draws every line of the pay table\n");
            return false;
        }
        const payout::Ranks ranks = payout::drawRanks(seed);
        const int line = lineOf(ranks);
        const QJsonObject draw{{"seed", qint64(seed)}, {"ranks", ranksOf(ranks)},
                               {"gain", payout::gainFor(ranks).toInt()}};
        if (line < 0 && losing.size() < kLosingSeeds)
            losing.append(draw);
        if (line >= 0 && wins[line].isEmpty()) {
            wins[line] = draw;
            wins[line].insert("line", line);
            ++found;
        }
    }
    QJsonArray winning;
    for (const QJsonObject& w : wins)
        winning.append(w);
    out.insert("losing", losing);
    out.insert("winning", winning);
    return true;
}

QJsonArray frames()
{
    QJsonArray all;
    for (int frame = machine::kIdleFrame; frame <= machine::kLastFrame; ++frame) {
        QJsonArray codes;
        for (int reel = 1; reel <= machine::kReels; ++reel)
            codes.append(machine::frameCard(frame, reel).code());
        all.append(codes);
    }
    return all;
}

QJsonObject cards()
{
    QJsonArray ranksFr, suitsFr, ranksEn;
    for (card::Rank r : card::kAllRanks) {
        ranksFr.append(utf8(card::frenchName(r)));
        ranksEn.append(utf8(card::englishName(r)));
    }
    for (int s = 0; s < card::kSuits; ++s)
        suitsFr.append(utf8(card::frenchName(card::suitAt(s))));
    return {{"ranks", card::kRanks}, {"suits", card::kSuits}, {"french_ranks", ranksFr},
            {"french_suits", suitsFr}, {"english_ranks", ranksEn}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QJsonArray reels;
    for (int reel = 1; reel <= machine::kReels; ++reel) {
        const QPoint at = machine::reelPlace(reel);
        reels.append(QJsonArray{at.x(), at.y()});
    }
    QJsonObject facts{
        {"palette", palette()},
        {"client", QJsonArray{place::kClient.width(), place::kClient.height()}},
        {"places", places()},
        {"reels", reels},
        {"card_size", QJsonArray{machine::kCardSize.width(), machine::kCardSize.height()}},
        {"frames", frames()},
        {"step_ms", machine::kStepMs * QByteArray(machine::kSpeed).toInt()},
        {"start_credit", QByteArray(machine::kStartCredit).toInt()},
        {"message_key_grace_ms", kMessageKeyGraceMs},
        // "%1" stands for the gain.
        {"win_message", payout::winMessage(QStringLiteral("%1"))},
        {"paytable", paytable()},
        {"cards", cards()},
    };
    QJsonObject known;
    if (!draws(known))
        return 1;
    facts.insert("draws", known);

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(facts).toJson()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
