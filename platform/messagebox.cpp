#include "platform/messagebox.h"

#include "platform/keyrepeat.h"
#include "platform/tickcount.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include <set>

namespace {

// Holds back the keys a player cannot have meant for the box: those pressed
// before it opened or too soon after. Watches the whole application, since
// a key goes to whichever of the box's widgets has the focus.
class KeyGate final : public QObject {
public:
    KeyGate(QWidget* box, std::function<quint32()> tickCount)
        : box_(box)
        , tickCount_(std::move(tickCount))
        , opened_(tickCount_())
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
        const bool seen = pressed_.count(key->key()) != 0;
        const quint32 now = tickCount_();
        // A press (or its shortcut check) the player made afresh.
        const bool fresh = releases_.freshPress(*key, now);
        releases_.note(*key, now);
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
    // The box has been open long enough to have been seen.
    bool opened(quint32 now) const { return quint32(now - opened_) >= quint32(kMessageKeyGraceMs); }

    QWidget* box_;
    std::function<quint32()> tickCount_;
    quint32 opened_;
    std::set<int> pressed_;
    KeyReleases releases_;
};

} // namespace

void ShowMessage(QWidget* parent, const QString& text, const std::function<quint32()>& tickCount)
{
    const QString caption = parent ? parent->window()->windowTitle()
                                   : QGuiApplication::applicationDisplayName();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    KeyGate gate(&box, tickCount ? tickCount : std::function<quint32()>(monotonicTickCount));
    box.exec();
}
