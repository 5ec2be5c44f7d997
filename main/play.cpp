// The player's side: game start, the lever, the pull, replay, crediting a win,
// and the end of the program.
#include "main/formappli.h"

#include "platform/cardlibrary.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <charconv>
#include <stdexcept>

int StrToInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    int value = 0;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (bytes.isEmpty() || ec != std::errc() || end != last)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
    return value;
}

void TFormAppli::FormClose()
{
    closing_ = true;
    QCoreApplication::quit();
}

void TFormAppli::FormDestroy()
{
    platform_.cards().cdtTerm();
}

void TFormAppli::BtnQuitClick()
{
    close();
}

void TFormAppli::BtnOkClick()
{
    BtnQuit->setEnabled(true);
    ImgLev0->setEnabled(true);
    Vitesse = QStringLiteral("1");
    LblCred->setText(QStringLiteral("10"));
    platform_.cards().cdtInit(&LargCarte, &HautCarte);
    Pan1->hide();
}

void TFormAppli::ImgLev0MouseDown()
{
    ImgLev0->hide();
    ImgLev1->show();
}

void TFormAppli::ImgLev0MouseUp()
{
    ImgLev0->show();
    ImgLev1->hide();
    Essai();
}

void TFormAppli::Essai()
{
    // While the first step of a spin still waits, a new spin would only merge
    // into it: no cards and no draw of its own for the credit it took. Such a
    // pull takes nothing.
    if (Tempo1->enabled())
        return;
    NbEssais = StrToInt(LblCred->text());
    NbReste = NbEssais - 1;
    if (NbEssais == 0)
        return;
    if (NbEssais == 1)
        BtnRejouer->show();
    LblCred->setText(QString::number(NbReste));
    Tempo1->setEnabled(true);
    Tempo1->setInterval(StrToInt(Vitesse) * 150);
    Tempo0->setEnabled(false);
    platform_.playSound(QStringLiteral("Sonrotation.wav"));
}

void TFormAppli::BtnRejouerClick()
{
    if (LblCred->text() == u"0")
        LblCred->setText(QStringLiteral("10"));
    BtnRejouer->hide();
}

void TFormAppli::Calcul()
{
    // The win goes onto the credit as it stands now: a refill or an earlier
    // win made while this spin ran is kept.
    NbGain = StrToInt(Gain);
    NbCredit = StrToInt(LblCred->text());
    NbTotal = NbCredit + NbGain;
    LblCred->setText(QString::number(NbTotal));
    Gain.clear();
}
