// The lever: two pictures at one place, the lever up over the lever down.
// A press lowers it; its release raises it again and pulls, wherever the
// pointer then is. Space or Return on the focused lever works it the same
// way, as does a screen reader's press.
#include "main/formappli.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

void TFormAppli::ImgLev0MouseDown()
{
    // Hidden with the keyboard focus, the lever would hand it on to the next
    // control, « QUITTER », and the next Space would end the game. The focus
    // is put aside instead (keys then go to the window) and the lever down
    // shows the focus mark until the lever is up again.
    leverHadFocus_ = focusWidget() == ImgLev0;
    if (leverHadFocus_)
        ImgLev0->clearFocus();
    ImgLev0->hide();
    ImgLev1->show();
    ImgLev1->setFocusMarked(leverHadFocus_);
}

void TFormAppli::ImgLev0MouseUp()
{
    ImgLev0->show();
    ImgLev1->hide();
    ImgLev1->setFocusMarked(false);
    // Back to the lever, unless the player has put the focus elsewhere since.
    if (std::exchange(leverHadFocus_, false) && !focusWidget())
        ImgLev0->setFocus(Qt::OtherFocusReason);
    Essai();
}

void TFormAppli::LeverAction()
{
    // A screen reader's press: down and up at once, unless a hand holds it
    // or a win message is open (the mouse cannot reach the lever then).
    if (leverHeld() || blocked_)
        return;
    ImgLev0MouseDown();
    ImgLev0MouseUp();
}

void TFormAppli::LeverPressed(QMouseEvent* event)
{
    // One press at a time holds the lever; its own release lets it go.
    if (leverHeld())
        return;
    leverButton_ = event->button();
    ImgLev0MouseDown();
    // The press hides the lever picture, and Qt then gives the release to
    // no widget at all: it is taken where it reaches the window, which the
    // press's implicit grab brings it to wherever the pointer is. No grab of
    // our own: Wayland grants those only to popups.
    WatchWindow();
}

namespace {
// Notes each key let go anywhere in the program, over a win message too.
class KeyReleaseWatch final : public QObject {
public:
    KeyReleaseWatch(QObject* owner, KeyReleases& releases, TimerEngine& clock)
        : QObject(owner)
        , releases_(releases)
        , clock_(clock)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            releases_.note(*static_cast<QKeyEvent*>(event), clock_.ticks());
        return false;
    }

private:
    KeyReleases& releases_;
    TimerEngine& clock_;
};
} // namespace

void TFormAppli::WatchWindow()
{
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    if (!keyReleaseWatch_)
        keyReleaseWatch_ = new KeyReleaseWatch(this, keyReleases_, platform_.timers());
}

bool TFormAppli::LeverReleaseAtWindow(QEvent* event)
{
    // A double-click event only follows the press that took the lever.
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((!press && event->type() != QEvent::MouseButtonRelease) || leverButton_ == Qt::NoButton)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != leverButton_)
        return false;
    // A press of the button that holds the lever: its release went astray
    // (to another window, or nowhere). The button was up in between, so the
    // lever comes up and pulls, and this press is the next one.
    mouseReleaseEvent(mouse);
    return !press;
}

void TFormAppli::mouseReleaseEvent(QMouseEvent* event)
{
    if (leverButton_ == Qt::NoButton || event->button() != leverButton_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    leverButton_ = Qt::NoButton;
    // The spin is timed from the release as the player made it.
    countFromInput(event->timestamp(), [this] { ImgLev0MouseUp(); });
}

// Space or Return: its press on the focused lever lowers it, its release
// raises it and pulls. While it holds the lever the window takes every key
// as it reaches it, ahead of its controls, so the release cannot go astray
// (to a button the player clicked meanwhile); the key's auto-repeat, and
// any key or the mouse meanwhile, do nothing. No keyboard grab: X would keep
// other programs from the keyboard, and platforms without one have Qt warn
// at every pull. Returns whether the event was the lever's.
bool TFormAppli::LeverKey(QKeyEvent* event)
{
    const bool leverKey = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
                          || event->key() == Qt::Key_Enter;
    if (leverKey_ != 0) {
        // Qt marks the server's repeats only when it has already read the
        // press that follows the release; when it has not, the release looks
        // real. So a release lets the lever go only if the key stays up.
        if (event->key() == leverKey_) {
            if (event->type() == QEvent::KeyRelease && !event->isAutoRepeat())
                leverKeyUp_->setEnabled(true);
            else if (event->type() == QEvent::KeyPress)
                leverKeyUp_->setEnabled(false);
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress || !leverKey || event->isAutoRepeat()
        || focusWidget() != ImgLev0 || !ImgLev0->isEnabled())
        return false;
    if (leverButton_ != Qt::NoButton)
        return true; // the mouse holds it already
    leverKey_ = event->key();
    ImgLev0MouseDown();
    WatchWindow();
    return true;
}

void TFormAppli::LeverKeyUp()
{
    leverKeyUp_->setEnabled(false);
    leverKey_ = 0;
    ImgLev0MouseUp();
}

bool TFormAppli::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // The key holding the lever will come up in another window, unseen:
        // the lever comes up now, as if it had.
        if (leverKey_ != 0)
            leverKeyUp_->setEnabled(true);
        break;
    case QEvent::WindowBlocked:
        blocked_ = true;
        // A win message opening under a held lever takes the mouse and the
        // keyboard, and the release would never reach us: give them up to
        // the message.
        if (leverHeld()) {
            leverKeyUp_->setEnabled(false);
            leverButton_ = Qt::NoButton;
            leverKey_ = 0;
            leverReleasedUnseen_ = true;
        }
        break;
    case QEvent::WindowUnblocked:
        blocked_ = false;
        // Every press of the lever ends in its release and pull: this one
        // once the draw that showed the message is over.
        if (leverReleasedUnseen_) {
            leverReleasedUnseen_ = false;
            QMetaObject::invokeMethod(this, &TFormAppli::ImgLev0MouseUp, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
