// What a blind player hears without moving the focus: the credit when a game
// starts or is refilled, and after each draw its four cards and the credit
// that follows it, win or not.
#include "main/formappli.h"

#include "platform/accessible.h"
#include "platform/surface.h"

#include <QLabel>
#include <QPushButton>

void TFormAppli::announce(const QString& news)
{
    if (!announcer_) {
        announcer_ = new a11y::Announcer(this);
        announcer_->show();
    }
    announcer_->say(news);
}

QString TFormAppli::creditNews() const
{
    const QString credit = QStringLiteral("Crédit : ") + LblCred->text();
    // « REJOUER » shows where a sighted player sees it: say so.
    if (BtnRejouer->isVisibleTo(this))
        return credit + QStringLiteral(". REJOUER pour recommencer");
    return credit;
}

void TFormAppli::announceCredit()
{
    announce(creditNews());
}
