/*
 * Gives screen readers text for labels and a spoken channel for news. textFactory, registered once
 * by installLabelText (which every Announcer's constructor calls), answers Qt's requests with a
 * TextWidget for a QLabel and an AnnouncerAccessible for an Announcer. A TextWidget serves the
 * widget's "text" property as read-only text with no selection or caret. Announcer::say stores its
 * news, then raises a name change and a show so the notification is spoken. textChanged reports a
 * widget's old and new text.
 */
#include "platform/accessible.h"

#include <QLabel>
#include <QWidget>

namespace a11y {

TextWidget::TextWidget(QWidget* w, QAccessible::Role role)
    : QAccessibleWidget(w, role)
{
}

QString TextWidget::plainText() const
{
    // A widget with no "text" property reads as an empty string.
    return widget()->property("text").toString();
}

QString TextWidget::text(QAccessible::Text t) const
{
    // Without a name of its own, a label is named by what it says.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return plainText();
    return QAccessibleWidget::text(t);
}

void* TextWidget::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// There is never a selection, so both ends sit at zero.
void TextWidget::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
}

QString TextWidget::text(int startOffset, int endOffset) const
{
    const QString all = plainText();
    // A negative or too large end means the end of the text: for "Hello", text(2, -1) gives "llo";
    // the start is then clamped into 0..end, so a start past the end gives an empty string.
    if (endOffset < 0 || endOffset > all.size())
        endOffset = all.size();
    startOffset = qBound(0, startOffset, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int TextWidget::characterCount() const
{
    return int(plainText().size());
}

QRect TextWidget::characterRect(int) const
{
    // Where each letter lies is not worked out; the whole box stands for it.
    return rect();
}

QString TextWidget::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    // Every character shares one empty run; an offset outside the text gets an empty run at that
    // offset, e.g. offset 5 of a 5-letter text gives 5..5.
    if (offset < 0 || offset >= *endOffset)
        *startOffset = *endOffset = offset;
    return {};
}

namespace {

class AnnouncerAccessible final : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer* a) : QAccessibleWidget(a, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override
    {
        // The notification's name is the last news said, which is what a screen reader speaks when
        // it shows.
        if (t == QAccessible::Name)
            return static_cast<Announcer*>(widget())->said();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* textFactory(const QString& className, QObject* object)
{
    // Both interfaces wrap a QWidget, so any other object is left to Qt's own factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QLabel"))
        return new TextWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    if (className == QLatin1String("a11y::Announcer"))
        return new AnnouncerAccessible(static_cast<Announcer*>(object));
    return nullptr;
}

} // namespace

void installLabelText()
{
    // The lambda runs once, on the first call, so later calls register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(textFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

Announcer::Announcer(QWidget* parent)
    : QWidget(parent)
{
    installLabelText();
    // It must never catch a click or the focus meant for the game, and at zero size it covers
    // nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
}

void Announcer::say(const QString& text)
{
    said_ = text;
    // A notification is spoken when it shows: show it again, with its news
    // as its name.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    // The name change goes out before the show, so the reader already has the new words when the
    // notification appears.
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit announced(text);
}

void textChanged(QWidget* w, const QString& before, const QString& after)
{
    // Offset 0: the whole text is reported as replaced from its start.
    QAccessibleTextUpdateEvent text(w, 0, before, after);
    QAccessible::updateAccessibility(&text);
    // The name follows the text only when no accessible name is set, as TextWidget::text does.
    if (w->accessibleName().isEmpty()) {
        QAccessibleEvent name(w, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
    }
}

} // namespace a11y
