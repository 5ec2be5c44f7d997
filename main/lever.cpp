// The lever: two pictures at one place, the lever up over the lever down.
// A press lowers it; its release raises it again and pulls, wherever the
// pointer then is. Space or Return on the focused lever works it the same
// way, as does a screen reader's press.
#include "main/lever.h"

#include "main/formappli.h"
#include "platform/keyrepeat.h"
#include "platform/timer.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <optional>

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

Lever::Lever(TFormAppli& form, TimerEngine& clock)
    : QObject(&form)
    , form_(form)
    , keyUp_(new TTimer(this, clock))
{
    keyUp_->setInterval(kKeyRepeatGapMs);
    keyUp_->onTimer = [this] { keyLetGo(); };
    form.installEventFilter(this);
    // Where the focus may land when the window comes back from a win message.
    form.BtnQuit->installEventFilter(this);
    form.BtnRejouer->installEventFilter(this);
}

void Lever::watch(QWindow* window)
{
    if (window)
        window->installEventFilter(this);
}

void Lever::lower()
{
    // Hidden with the keyboard focus, the lever would hand it on to the next
    // control, « QUITTER », and the next Space would end the game. The focus
    // is put aside instead (keys then go to the window) and the lever down
    // shows the focus mark until the lever is up again.
    hadFocus_ = form_.focusWidget() == form_.ImgLev0;
    if (hadFocus_)
        form_.ImgLev0->clearFocus();
    form_.ImgLev0MouseDown();
    form_.ImgLev1->setFocusMarked(hadFocus_);
}

void Lever::raise()
{
    form_.ImgLev1->setFocusMarked(false);
    // Back to the lever, unless the player has put the focus elsewhere since.
    const bool refocus = std::exchange(hadFocus_, false) && !form_.focusWidget();
    form_.ImgLev0MouseUp();
    if (refocus)
        form_.ImgLev0->setFocus(Qt::OtherFocusReason);
}

void Lever::takeFocus()
{
    if (form_.ImgLev0->isVisible()) {
        form_.ImgLev0->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* focused = form_.focusWidget())
        focused->clearFocus();
    hadFocus_ = true;
}

void Lever::mousePressed(const QMouseEvent& event)
{
    // The right button opens the menu, never the lever; one press at a time
    // holds the lever, and its own release lets it go.
    if (event.button() == Qt::RightButton || held())
        return;
    button_ = event.button();
    lower();
    // The press hides the lever picture, and Qt then gives the release to
    // no widget at all: it is taken where it reaches the window, which the
    // press's implicit grab brings it to wherever the pointer is. No grab of
    // our own: Wayland grants those only to popups.
    watch(form_.windowHandle());
}

void Lever::accessiblePress()
{
    // Down and up at once, unless a win message is open (the mouse cannot
    // reach the lever then). A lever a hand holds is hidden, and a hidden
    // picture takes no screen reader's press.
    if (blocked_)
        return;
    lower();
    raise();
}

bool Lever::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.windowHandle())
        return windowEvent(event);
    if (watched == &form_)
        return formEvent(event);
    // A button the window's return from a win message gave the focus to,
    // while the lever was down with the focus set aside: the player never
    // chose it, and the lever has it once it is up.
    if (event->type() == QEvent::FocusIn && hadFocus_
        && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
        QMetaObject::invokeMethod(this, [this, button = static_cast<QWidget*>(watched)] {
            if (form_.focusWidget() == button)
                takeFocus();
        }, Qt::QueuedConnection);
    return false;
}

bool Lever::windowEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return mouseAtWindow(static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyAtWindow(static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

bool Lever::mouseAtWindow(QMouseEvent* event)
{
    if (button_ == Qt::NoButton || event->button() != button_)
        return false;
    // The button that holds the lever, let go; or pressed again, its release
    // gone astray (to another window, or nowhere): the button was up in
    // between, so the lever comes up and pulls, and this press is the next.
    button_ = Qt::NoButton;
    // The spin is timed from the release as the player made it.
    countFromInput(event->timestamp(), [this] { raise(); });
    return event->type() == QEvent::MouseButtonRelease;
}

// Space or Return: its press on the focused lever lowers it, its release
// raises it and pulls. While it holds the lever the window takes every key
// as it reaches it, ahead of its controls, so the release cannot go astray
// (to a button the player clicked meanwhile); the key's auto-repeat, and
// any key or the mouse meanwhile, do nothing. No keyboard grab: X would keep
// other programs from the keyboard, and platforms without one have Qt warn
// at every pull.
bool Lever::keyAtWindow(QKeyEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (key_ != 0) {
        // Qt marks the server's repeats only when it has already read the
        // press that follows the release; when it has not, the release looks
        // real. So a release lets the lever go only if the key stays up.
        if (event->key() == key_) {
            if (!press && !event->isAutoRepeat())
                keyUp_->setEnabled(true);
            else if (press)
                keyUp_->setEnabled(false);
        }
        return true;
    }
    if (!press || event->isAutoRepeat())
        return false;
    // A held key's repeat that Qt did not mark: a key held since « Ok » or
    // a win message must not lower the lever, nor click a button.
    if (KeyReleases::instance().justReleased(event->key()))
        return true;
    const bool leverKey = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
                          || event->key() == Qt::Key_Enter;
    if (!leverKey || form_.focusWidget() != form_.ImgLev0 || !form_.ImgLev0->isEnabled())
        return false;
    if (button_ == Qt::NoButton) {
        key_ = event->key();
        lower();
    }
    return true;
}

void Lever::keyLetGo()
{
    keyUp_->setEnabled(false);
    key_ = 0;
    raise();
}

bool Lever::formEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // Sent to the window itself rather than through its window system
        // window (a test's or a tool's synthetic click): the same release.
        return mouseAtWindow(static_cast<QMouseEvent*>(event));
    case QEvent::WindowDeactivate:
        // The key holding the lever will come up in another window, unseen:
        // the lever comes up now, as if it had.
        if (key_ != 0)
            keyUp_->setEnabled(true);
        break;
    case QEvent::WindowBlocked:
        blocked_ = true;
        // A win message opening under a held lever takes the mouse and the
        // keyboard, and the release would never reach us: give them up to
        // the message.
        if (held()) {
            keyUp_->setEnabled(false);
            button_ = Qt::NoButton;
            key_ = 0;
            releasedUnseen_ = true;
        }
        break;
    case QEvent::WindowUnblocked:
        blocked_ = false;
        // Every press of the lever ends in its release and pull: this one
        // once the draw that showed the message is over.
        if (std::exchange(releasedUnseen_, false))
            QMetaObject::invokeMethod(this, &Lever::raise, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}
