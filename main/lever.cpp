// The lever: two pictures at one place, the lever up over the lever down.
// A press lowers it; its release raises it again and pulls, wherever the
// pointer then is.
#include "main/formappli.h"

#include <QMouseEvent>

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

void TFormAppli::LeverPressed(QMouseEvent* event)
{
    // One press at a time holds the lever; its own release lets it go.
    if (leverButton_ != Qt::NoButton)
        return;
    leverButton_ = event->button();
    ImgLev0MouseDown();
    // The press hides the lever picture, and Qt would then deliver the
    // release to no widget at all: hold the mouse for the whole window.
    grabMouse();
}

void TFormAppli::mouseReleaseEvent(QMouseEvent* event)
{
    if (leverButton_ == Qt::NoButton || event->button() != leverButton_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    leverButton_ = Qt::NoButton;
    releaseMouse();
    ImgLev0MouseUp();
}

bool TFormAppli::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowBlocked:
        // A win message opening under a held lever takes the mouse, and the
        // release would never reach us: give the mouse up to the message.
        if (leverButton_ != Qt::NoButton) {
            leverButton_ = Qt::NoButton;
            leverReleasedUnseen_ = true;
            releaseMouse();
        }
        break;
    case QEvent::WindowUnblocked:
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
