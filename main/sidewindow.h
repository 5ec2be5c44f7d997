#pragma once

#include <QDialog>
#include <QMargins>
#include <QString>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
namespace a11y {
class Announcer;
}

// A window the game's menu opens beside the table: the rules, the
// statistics, « À propos ». Titled « … — Kolbrix », in the menu's colours
// whatever the desktop's theme, closed by « Fermer », Escape or Return. It
// opens over the game, centred on it and wholly inside the screen's
// available area, its content scrolling where the screen is too small for
// it; the focus on « Fermer », its text read out to screen readers.
class SideWindow : public QDialog {
    Q_OBJECT
public:
    // `name` is the window's own: « Statistiques ».
    SideWindow(QWidget* game, const char* objectName, const QString& name);

    // What the window shows above its buttons; the window takes it.
    void setContent(QWidget* content);
    QWidget* content() const;
    // A button at the left of the button row.
    QPushButton* addButton(const QString& text, const char* objectName);
    QPushButton* closeButton() const { return close_; }

    // What a screen reader reads as the window opens, after its title: its
    // accessible description, and news told as it comes up.
    void setSpokenText(const QString& text);

    // Shows it over the game, raised and active, the focus on « Fermer ».
    void bringUp();
    // Closes it, and gives the keyboard back to the game.
    void done(int result) override;

signals:
    // Just before it shows, for a window whose content follows the game.
    void aboutToShow();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* game_;
    QScrollArea* scroll_;
    QHBoxLayout* buttons_;
    QPushButton* close_;
    a11y::Announcer* voice_;
    bool tellOnActivation_ = false;
    QMargins fittedFrame_;
    // Its size and place for the game's screen and the frame it has or is
    // thought to have.
    void Fit();
    QMargins Frame() const;
};
