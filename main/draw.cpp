// The draw at the end of a spin: four random cards, the gain, the win
// message and the crediting.
#include "main/formappli.h"

#include "main/payout.h"
#include "platform/platform.h"

#include <QLabel>
#include <QPushButton>

void TFormAppli::Tempo12Timer()
{
    PaintFrame(12);
    if (drawing_) {
        // An earlier draw's win message is open. This draw waits for it and
        // then runs whole, so no win is lost or counted twice; it keeps the
        // tick count of the moment it came due, so no two draws share a seed.
        Tempo12->setEnabled(false);
        waitingDraws_.push_back(platform_.tickCount());
        return;
    }
    Tirage(platform_.tickCount(), true);
    while (!waitingDraws_.empty() && !closing_) {
        const quint32 seed = waitingDraws_.front();
        waitingDraws_.pop_front();
        Tirage(seed, false);
    }
}

void TFormAppli::Tirage(quint32 seed, bool cameDue)
{
    drawing_ = true;
    const payout::Ranks ranks = payout::drawRanks(seed);
    int* const tirage[4] = {&Tirage1, &Tirage2, &Tirage3, &Tirage4};
    QString* const rang[4] = {&Rang1, &Rang2, &Rang3, &Rang4};
    for (int k = 0; k < 4; ++k) {
        *tirage[k] = ranks[k];
        *rang[k] = QString::number(ranks[k]);
        PaintCard(k + 1, ranks[k] * 4 + k);
    }
    // A draw that waited switched its timer off when it came due; by now the
    // timer may belong to another spin.
    if (cameDue)
        Tempo12->setEnabled(false);

    payout::Decision d = payout::decide({Rang1, Rang2, Rang3, Rang4}, Gain);
    Paire1 = d.Paire1;
    Paire2 = d.Paire2;
    Cle = d.Cle;
    Carre = d.Carre;
    Gain = d.Gain;

    if (!Gain.isEmpty()) {
        platform_.playSound(QStringLiteral("Songain.wav"));
        if (!closing_)
            platform_.showMessage(this, payout::winMessage(Gain));
        Calcul();
    }
    if (LblCred->text() != u"0")
        BtnRejouer->hide();
    drawing_ = false;
}
