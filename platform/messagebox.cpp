#include "platform/messagebox.h"

#include "platform/keyrepeat.h"
#include "platform/windowplace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

#include <set>

namespace {

// Holds back the keys a player cannot have meant for the box: those pressed
// before it opened or too soon after. Watches the whole application, since
// a key goes to whichever of the box's widgets has the focus.
class KeyGate final : public QObject {
public:
    explicit KeyGate(QWidget* box)
        : box_(box)
        , opened_(releases_.now())
    {
        qApp->installEventFilter(this);
    }
    ~KeyGate() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease
            && type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != box_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys the box does not answer to (the game's own M, say) pass.
        if (!answers(key->key()))
            return false;
        const bool seen = pressed_.count(key->key()) != 0;
        const quint32 now = releases_.now();
        // A press (or its shortcut check) the player made afresh.
        const bool fresh = releases_.freshPress(*key);
        switch (type) {
        case QEvent::ShortcutOverride:
            if (seen || (fresh && opened(now)))
                return false;
            // Held back: no shortcut may act on it either.
            key->accept();
            return true;
        case QEvent::KeyPress:
            if (seen && !fresh)
                return false;
            if (!fresh || !opened(now))
                return true;
            pressed_.insert(key->key());
            return false;
        default: // a release counts only after a press that did
            if (key->isAutoRepeat())
                return !seen;
            pressed_.erase(key->key());
            return !seen;
        }
    }

private:
    // The keys that work the box: its close and default keys, and the
    // letters of its buttons' mnemonics, which a message box takes alone.
    bool answers(int key) const
    {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Escape:
        case Qt::Key_Select:
            return true;
        default:
            break;
        }
        for (const QAbstractButton* b : box_->findChildren<QAbstractButton*>()) {
            const QKeySequence mnemonic = b->shortcut();
            if (!mnemonic.isEmpty() && mnemonic[0].key() == key)
                return true;
        }
        return false;
    }

    // The box has been open long enough to have been seen.
    bool opened(quint32 now) const { return quint32(now - opened_) >= quint32(kMessageKeyGraceMs); }

    const KeyReleases& releases_ = KeyReleases::instance();
    QWidget* box_;
    quint32 opened_;
    std::set<int> pressed_;
};

// The box placed clear of what its parent wants kept in view: below it,
// centred on it, where the screen has room; else above it; else where Qt
// would put it. Placed as it is shown, once Qt has sized it and before the
// window system maps it, so it never shows elsewhere first.
class Box final : public QMessageBox {
public:
    Box(const QString& caption, const QString& text, QWidget* parent, const QRect& keepInView)
        : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent)
        , keepInView_(keepInView)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        QWidget* over = parentWidget();
        const QScreen* screen = over ? over->screen() : nullptr;
        if (!over || !screen || keepInView_.isEmpty())
            return;
        const QRect area = screen->availableGeometry();
        const QRect keep(over->mapToGlobal(keepInView_.topLeft()), keepInView_.size());
        // The box's frame is not known before it is mapped: its parent's,
        // framed by the same window manager, is taken for it.
        constexpr int kGap = 8;
        const QMargins frame = frameMargins(*over->window());
        const QSize outer = size().grownBy(frame);
        int top = keep.bottom() + 1 + kGap;
        if (top + outer.height() > area.bottom() + 1) {
            top = keep.top() - kGap - outer.height();
            if (top < area.top())
                return;
        }
        const QRect wanted(QPoint(keep.center().x() - width() / 2, top + frame.top()), size());
        move(placeInside(wanted, frame, area));
    }

private:
    QRect keepInView_;
};

} // namespace

void ShowMessage(QWidget* parent, const QString& text, const QRect& keepInView)
{
    const QString caption = parent ? parent->window()->windowTitle()
                                   : QGuiApplication::applicationDisplayName();
    Box box(caption, text, parent, keepInView);
    KeyGate gate(&box);
    box.exec();
}
