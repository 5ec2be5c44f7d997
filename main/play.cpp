// The player's side: game start, the pull, replay and crediting a win. The
// credit is the text of LblCred: every step that needs it as a number reads
// and parses that text, every step that changes it writes it.
#include "main/formappli.h"

#include "main/lever.h"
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

#include <functional>
#include <optional>

void TFormAppli::BtnOkClick()
{
    // Once only: with another mouse button held, Qt can hand a later click
    // to the hidden « Ok » that the first press went to.
    if (Pan1->isHidden())
        return;
    BtnQuit->setEnabled(true);
    ImgLev0->setEnabled(true);
    Vitesse = QLatin1String(machine::kSpeed);
    writeCredit(QLatin1String(machine::kStartCredit));
    platform_.cards().cdtInit(&LargCarte, &HautCarte);
    // Playing goes on at the lever: the panel takes « Ok » and the focus with
    // it, and the tab order (« QUITTER », « Ok », the lever) hands the focus
    // on to the lever, enabled by now.
    Pan1->hide();
    announceCredit();
}

void TFormAppli::writeCredit(const QString& text)
{
    const QString before = LblCred->text();
    LblCred->setText(text);
    a11y::textChanged(LblCred, before, text);
}

void TFormAppli::hideRejouer()
{
    // Hidden with the focus, « REJOUER » would hand it on to « QUITTER ».
    if (focusWidget() == BtnRejouer)
        lever_->takeFocus();
    BtnRejouer->hide();
}

void TFormAppli::keyPressEvent(QKeyEvent* event)
{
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

namespace {

// A click on one of the window's buttons is a press and a release of the
// left button on it. Qt also clicks a button on a left release that only
// comes back to it through another button's hold, once something else has
// left it armed: a keyboard press sent while the window was in the
// background, or a press whose release a popup menu took. Such a release
// clicks nothing here.
//
// And « Ok » lies over « QUITTER », which its click enables: the second click
// of a double-click on « Ok » would land on « QUITTER » and end the game. So
// a press on « QUITTER » that begins inside the rectangle « Ok » had, less
// than twice the desktop's double-click interval after the mouse release
// that clicked « Ok », is taken for the end of that double-click and
// ignored, with its release. Twice the interval, because players double-
// click slower than the desktop's setting (600 ms apart against the usual
// 400 ms). A press anywhere else on « QUITTER », or later, is deliberate and
// quits at once; « Ok » worked from the keyboard sets no such time.
class ClickGuard final : public QObject {
public:
    ClickGuard(QPushButton* ok, QPushButton* quit, QPushButton* replay,
               std::function<void()> focusToLever)
        : QObject(ok)
        , ok_(ok)
        , quit_(quit)
        , focusToLever_(std::move(focusToLever))
    {
        for (QPushButton* b : {ok, quit, replay})
            b->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
            && type != QEvent::MouseButtonRelease)
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool press = type != QEvent::MouseButtonRelease;
        // Any button's press gives « QUITTER » the focus: each is guarded.
        if (button == quit_ && press && (ignored_ || endsDoubleClickOnOk(*mouse))) {
            ignored_ = true;
            pressedOn_ = nullptr;
            // Qt gave « QUITTER » the focus before the press reached us;
            // playing goes on at the lever, or the next Space would quit.
            if (quit_->window()->focusWidget() == quit_)
                focusToLever_();
            return true;
        }
        if (button == quit_ && !press && std::exchange(ignored_, false))
            return true;
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool on = button->rect().contains(mouse->position().toPoint());
        if (press) {
            pressedOn_ = on ? button : nullptr;
            return false;
        }
        if (std::exchange(pressedOn_, nullptr) != button) {
            // Not the end of a click of its own: it leaves the button up.
            if (button->isDown() && button->window()->focusWidget() != button)
                button->setDown(false);
            return true;
        }
        if (button == ok_ && ok_->isDown() && on)
            okClickedAt_ = mouse->timestamp();
        return false;
    }

private:
    QPushButton* ok_;
    QPushButton* quit_;
    std::function<void()> focusToLever_;
    // The button the left button went down on, if any.
    QPushButton* pressedOn_ = nullptr;
    // Window system time of the mouse release that clicked « Ok », if any.
    std::optional<quint64> okClickedAt_;
    // A press on « QUITTER » taken for the end of a double-click; its
    // release goes with it.
    bool ignored_ = false;

    bool endsDoubleClickOnOk(const QMouseEvent& event) const
    {
        if (!okClickedAt_)
            return false;
        const QWidget* window = ok_->window();
        const QRect okArea(ok_->mapTo(window, QPoint(0, 0)), ok_->size());
        if (!okArea.contains(quit_->mapTo(window, event.position().toPoint())))
            return false;
        const quint64 span = 2 * quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        // Window system times are 32-bit milliseconds and wrap.
        const quint32 since = quint32(event.timestamp()) - quint32(*okClickedAt_);
        return since < span;
    }
};

} // namespace

void TFormAppli::guardClicks()
{
    new ClickGuard(BtnOk, BtnQuit, BtnRejouer, [this] { lever_->takeFocus(); });
}

bool TFormAppli::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled control would swallow the right button's menu.
    if (event->type() == QEvent::ContextMenu)
        return contextMenuFromControl(static_cast<QContextMenuEvent*>(event));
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
    writeCredit(QString::number(NbReste));
    stats_->pulled(NbReste);
    Tempo1->setEnabled(true);
    Tempo1->setInterval(StrToInt(Vitesse) * machine::kStepMs);
    Tempo0->setEnabled(false);
    platform_.playSound(QLatin1String(sounds::kSpin));
}

void TFormAppli::BtnRejouerClick()
{
    const bool refill = LblCred->text() == QLatin1String(machine::kNoCredit);
    if (refill) {
        writeCredit(QLatin1String(machine::kStartCredit));
        stats_->refilled(StrToInt(LblCred->text()));
    }
    hideRejouer();
    if (refill)
        announceCredit();
}

void TFormAppli::Calcul()
{
    // The win goes onto the credit as it stands now: a refill or an earlier
    // win made while this spin ran is kept.
    const int NbGain = StrToInt(Gain);
    const int NbCredit = StrToInt(LblCred->text());
    const int NbTotal = NbCredit + NbGain;
    writeCredit(QString::number(NbTotal));
    Gain.clear();
}
