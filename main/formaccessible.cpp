// The game's window as screen readers see it: a window whose "show menu"
// action opens the game's menu.
#include "main/formaccessible.h"

#include "main/formappli.h"

#include <QAccessibleWidget>

namespace {

// Wraps the game window for screen readers and adds one action to those the Qt widget interface
// already offers.
class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(TFormAppli* form)
        : QAccessibleWidget(form, form->isWindow() ? QAccessible::Window : QAccessible::Client)
    {
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& name) override
    {
        // The action opens the menu the way the keyboard does; any other name goes to the base
        // class.
        if (name == showMenuAction())
            static_cast<TFormAppli*>(widget())->showContextMenuFromKeyboard();
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == showMenuAction())
            return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

} // namespace

QAccessibleInterface* formAccessibleFactory(const QString& className, QObject* object)
{
    // Only a widget whose class name is TFormAppli is wrapped, which makes the static_cast valid;
    // any other object gets null, so Qt asks its other factories.
    if (className == QLatin1String("TFormAppli") && object && object->isWidgetType())
        return new FormAccessible(static_cast<TFormAppli*>(object));
    return nullptr;
}
