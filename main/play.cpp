// The player's side: game start, the pull, replay and crediting a win. The
// credit is the text of LblCred: every step that needs it as a number reads
// and parses that text, every step that changes it writes it.
#include "main/formappli.h"

#include "main/machine.h"
#include "main/sounds.h"
#include "platform/cardlibrary.h"
#include "platform/platform.h"
#include "platform/strtoint.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

void TFormAppli::BtnOkClick()
{
    BtnQuit->setEnabled(true);
    ImgLev0->setEnabled(true);
    Vitesse = QLatin1String(machine::kSpeed);
    LblCred->setText(QLatin1String(machine::kStartCredit));
    platform_.cards().cdtInit(&LargCarte, &HautCarte);
    Pan1->hide();
}

void TFormAppli::Essai()
{
    // While the first step of a spin still waits, a new spin would only merge
    // into it: no cards and no draw of its own for the credit it took. Such a
    // pull takes nothing.
    if (Tempo1->enabled())
        return;
    const int NbEssais = StrToInt(LblCred->text());
    const int NbReste = NbEssais - 1;
    if (NbEssais == 0)
        return;
    if (NbEssais == 1)
        BtnRejouer->show();
    LblCred->setText(QString::number(NbReste));
    Tempo1->setEnabled(true);
    Tempo1->setInterval(StrToInt(Vitesse) * machine::kStepMs);
    Tempo0->setEnabled(false);
    platform_.playSound(QLatin1String(sounds::kSpin));
}

void TFormAppli::BtnRejouerClick()
{
    if (LblCred->text() == QLatin1String(machine::kNoCredit))
        LblCred->setText(QLatin1String(machine::kStartCredit));
    BtnRejouer->hide();
}

void TFormAppli::Calcul()
{
    // The win goes onto the credit as it stands now: a refill or an earlier
    // win made while this spin ran is kept.
    const int NbGain = StrToInt(Gain);
    const int NbCredit = StrToInt(LblCred->text());
    const int NbTotal = NbCredit + NbGain;
    LblCred->setText(QString::number(NbTotal));
    Gain.clear();
}
