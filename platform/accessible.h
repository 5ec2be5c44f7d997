#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

class QWidget;

// What screen readers need from the game's own controls that Qt's widgets
// do not give by themselves in Qt 6.4 (Debian 12): a QLabel offers no text
// interface there, so labels and the card layer get one here, and a word
// when their text changes. Worth checking again when Debian's Qt moves.
namespace a11y {

// A widget whose whole content is one plain text, read-only, with no
// selection and no caret, as a screen reader reads a label.
class TextWidget : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TextWidget(QWidget* w, QAccessible::Role role);

    // The text as read; by default the widget's "text" property.
    virtual QString plainText() const;

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override;
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
};

// Every QLabel reads as text (the rules, the credit, a message's words).
void installLabelText();

// Tells screen readers that the text of `w` went from `before` to `after`
// (the same text again is news too: another draw of the same cards): the
// text and the name that it gives are both announced as changed.
void textChanged(QWidget* w, const QString& before, const QString& after);

// News that no focused control carries (the cards a spin stopped on, the
// credit): screen readers present a label's or the surface's new text only
// while it has the focus, but speak a notification as it shows, wherever
// the focus is. It draws nothing and takes no mouse or focus.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);
    void say(const QString& text);
    const QString& said() const { return said_; }

signals:
    // Each piece of news as it goes out.
    void announced(const QString& text);

private:
    QString said_;
};

} // namespace a11y
