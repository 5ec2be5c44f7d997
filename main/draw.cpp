// The draw at the end of a spin: four random cards, the gain, the win sound
// and message, and the crediting.
#include "main/formappli.h"

#include "main/machine.h"
#include "main/payout.h"
#include "main/places.h"
#include "main/sounds.h"
#include "main/statistics.h"
#include "platform/strtoint.h"
#include "platform/platform.h"
#include "platform/surface.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace {

// "As de trèfle", "Dix de carreau": a card as a French player names it.
QString cardName(card::Card c)
{
    const auto utf8 = [](std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
    return utf8(card::frenchName(c.rank)) + QStringLiteral(" de ") + utf8(card::frenchName(c.suit));
}

} // namespace

void TFormAppli::Tempo12Timer()
{
    paintFrame(machine::kLastFrame);
    if (drawing_) {
        // An earlier draw's win message is open. This draw waits for it and
        // then runs whole, so no win is lost or counted twice; it keeps the
        // tick count of the moment it came due, so no two draws share a seed.
        Tempo12->setEnabled(false);
        waitingDraws_.push_back(platform_.tickCount());
        return;
    }
    runDraw(platform_.tickCount(), true);
    while (!waitingDraws_.empty() && !closing_) {
        const quint32 seed = waitingDraws_.front();
        waitingDraws_.pop_front();
        runDraw(seed, false);
    }
}

void TFormAppli::runDraw(quint32 seed, bool cameDue)
{
    drawing_ = true;
    const payout::Ranks ranks = payout::drawRanks(seed);
    int* const tirage[] = {&Tirage1, &Tirage2, &Tirage3, &Tirage4};
    QString* const rang[] = {&Rang1, &Rang2, &Rang3, &Rang4};
    QStringList names;
    for (int reel = 1; reel <= machine::kReels; ++reel) {
        const card::Card drawn {ranks[reel - 1], machine::reelSuit(reel)};
        *tirage[reel - 1] = card::index(drawn.rank);
        *rang[reel - 1] = QString::number(card::index(drawn.rank));
        paintCard(reel, drawn);
        names << cardName(drawn);
    }
    canvas().showPainted();
    // Screen readers are told the cards as they show.
    canvas().setSpokenText(names.join(QStringLiteral(", ")));
    // A draw that waited switched its timer off when it came due; by now the
    // timer may belong to another spin.
    if (cameDue)
        Tempo12->setEnabled(false);

    const payout::Decision d = payout::decide({Rang1, Rang2, Rang3, Rang4}, Gain);
    Paire1 = d.Paire1;
    Paire2 = d.Paire2;
    Cle = d.Cle;
    Carre = d.Carre;
    Gain = d.Gain;

    const QString cards = names.join(QStringLiteral(", "));
    if (!Gain.isEmpty()) {
        // The player sees the cards that won before hearing or reading of
        // it, and a screen reader says them before it reads the message.
        canvas().waitUntilShown();
        if (!closing_)
            announce(cards + QStringLiteral("."));
        platform_.playSound(QLatin1String(sounds::kWin));
        if (!closing_)
            platform_.showMessage(this, payout::winMessage(Gain), keptInViewOfMessages());
        Calcul();
    }
    stats_->drawn(d.line, StrToInt(LblCred->text()));
    if (LblCred->text() != QLatin1String(machine::kNoCredit))
        hideRejouer();
    if (!closing_)
        announce(d.line < 0 ? cards + QStringLiteral(". ") + creditNews() : creditNews());
    drawing_ = false;
}

QRect TFormAppli::keptInViewOfMessages() const
{
    // The four cards that won, and the credit their gain goes onto.
    const QRect reels(machine::reelPlace(1),
                      QPoint(machine::reelPlace(machine::kReels).x() + machine::kCardSize.width() - 1,
                             machine::kReelTop + machine::kCardSize.height() - 1));
    return place::scaled(reels, scale_) | LblCred->geometry();
}

