// The player's side: game start, the pull, replay and crediting a win. The
// credit is the text of LblCred: every step that needs it as a number reads
// and parses that text, every step that changes it writes it.
#include "main/formappli.h"

#include "main/machine.h"
#include "main/sounds.h"
#include "main/statistics.h"
#include "platform/accessible.h"
#include "platform/cardlibrary.h"
#include "platform/platform.h"
#include "platform/strtoint.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QWindow>

void TFormAppli::BtnOkClick()
{
    // Once only: with another mouse button held, Qt can hand a later click
    // to the hidden « Ok » that the first press went to.
    if (Pan1->isHidden())
        return;
    BtnQuit->setEnabled(true);
    ImgLev0->setEnabled(true);
    Vitesse = QLatin1String(machine::kSpeed);
    WriteCredit(QLatin1String(machine::kStartCredit));
    platform_.cards().cdtInit(&LargCarte, &HautCarte);
    // Playing goes on at the lever: it takes the focus before the panel goes,
    // which would otherwise hand it on to « QUITTER ».
    ImgLev0->setFocus(Qt::OtherFocusReason);
    Pan1->hide();
    AnnounceCredit();
}

void TFormAppli::WriteCredit(const QString& text)
{
    const QString before = LblCred->text();
    LblCred->setText(text);
    a11y::textChanged(LblCred, before, text);
}

void TFormAppli::HideRejouer()
{
    // Hidden with the focus, « REJOUER » would hand it on to « QUITTER ».
    if (focusWidget() == BtnRejouer)
        FocusToLever();
    BtnRejouer->hide();
}

void TFormAppli::FocusToLever()
{
    if (ImgLev0->isVisible()) {
        ImgLev0->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The lever is down: the focus waits aside until it is up again.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    leverHadFocus_ = true;
}

void TFormAppli::keyPressEvent(QKeyEvent* event)
{
    if (LeverKey(event))
        return;
    // Return works the focused button as Space does. (Making them default
    // buttons instead would change how they are drawn.)
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button && button->isEnabled() && button->isVisible()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// « Ok » lies over « QUITTER », which its click enables: the second click of
// a double-click on « Ok » would land on « QUITTER » and end the game. So a
// press on « QUITTER » that begins inside the rectangle « Ok » had, less
// than twice the desktop's double-click interval after the mouse release
// that clicked « Ok », is taken for the end of that double-click and
// ignored, with its release. Twice the interval, because players double-
// click slower than the desktop's setting (600 ms apart against the usual
// 400 ms). A press anywhere else on « QUITTER », or later, is deliberate and
// quits at once; « Ok » worked from the keyboard sets no such time.
bool TFormAppli::QuitPressIsDoubleClickOnOk(const QMouseEvent* event) const
{
    if (!okClickedAt_)
        return false;
    const QRect okArea(BtnOk->mapTo(this, QPoint(0, 0)), BtnOk->size());
    if (!okArea.contains(BtnQuit->mapTo(this, event->position().toPoint())))
        return false;
    const quint64 window = 2 * quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // X server times are 32-bit milliseconds and wrap.
    const quint32 since = quint32(event->timestamp()) - quint32(*okClickedAt_);
    return since < window;
}

bool TFormAppli::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == static_cast<QObject*>(windowHandle())) {
        if (LeverReleaseAtWindow(event))
            return true;
        // Every key reaches the window before its controls: the lever's key,
        // while it holds the lever, and every other key meanwhile are its.
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return QWidget::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (leverKey_ != 0)
            return LeverKey(key);
        // A held key's repeat that Qt did not mark: a key held since « Ok »
        // or a win message must not lower the lever, nor click a button.
        if (type == QEvent::KeyPress && !key->isAutoRepeat()
            && keyReleases_.justReleased(key->key(), platform_.timers().ticks()))
            return true;
    }
    if (event->type() == QEvent::ContextMenu)
        return ContextMenuFromControl(static_cast<QContextMenuEvent*>(event));
    if (watched == BtnOk && event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (BtnOk->isDown() && BtnOk->rect().contains(me->position().toPoint()))
            okClickedAt_ = me->timestamp();
    } else if (watched == BtnQuit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (quitPressIgnored_ || QuitPressIsDoubleClickOnOk(static_cast<QMouseEvent*>(event))) {
                quitPressIgnored_ = true;
                // Qt gave « QUITTER » the focus before the press reached us;
                // playing goes on at the lever, or the next Space would quit.
                if (focusWidget() == BtnQuit)
                    FocusToLever();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (std::exchange(quitPressIgnored_, false))
                return true;
            break;
        case QEvent::FocusIn:
            // The window came back (a win message closed) with no control
            // focused, the lever down: Qt hands the focus to the first that
            // takes it, but the player never chose « QUITTER ». The lever has
            // it, once it is up.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                QMetaObject::invokeMethod(this, [this] {
                    if (focusWidget() == BtnQuit)
                        FocusToLever();
                }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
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
    WriteCredit(QString::number(NbReste));
    stats_->Pulled(NbReste);
    Tempo1->setEnabled(true);
    Tempo1->setInterval(StrToInt(Vitesse) * machine::kStepMs);
    Tempo0->setEnabled(false);
    platform_.playSound(QLatin1String(sounds::kSpin));
}

void TFormAppli::BtnRejouerClick()
{
    if (LblCred->text() == QLatin1String(machine::kNoCredit)) {
        WriteCredit(QLatin1String(machine::kStartCredit));
        stats_->Refilled(StrToInt(LblCred->text()));
        AnnounceCredit();
    }
    HideRejouer();
}

void TFormAppli::Calcul()
{
    // The win goes onto the credit as it stands now: a refill or an earlier
    // win made while this spin ran is kept.
    const int NbGain = StrToInt(Gain);
    const int NbCredit = StrToInt(LblCred->text());
    const int NbTotal = NbCredit + NbGain;
    WriteCredit(QString::number(NbTotal));
    Gain.clear();
}
