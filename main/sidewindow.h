#pragma once

#include <QDialog>
#include <QMargins>
#include <QString>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

// A window the game's menu opens beside the table: the rules, the
// statistics, « À propos ». Titled « … — Kolbrix », in the menu's colours
// whatever the desktop's theme, closed by « Fermer », Escape or Return. It
// opens over the game, centred on it and wholly inside the screen's
// available area, its content scrolling where the screen is too small for
// it; the focus on « Fermer », its text read out to screen readers.
//
// A screen reader presents a dialog as it opens by its title and the texts
// in it that label nothing; where there are none, by its description. Here
// every text is labelled by the page it is on, so what is read is the
// description, one text made to be heard (Orca: « <title> dialog
// <description> », then « Fermer push button »).
class SideWindow : public QDialog {
    Q_OBJECT
public:
    // `name` is the window's own: « Statistiques ».
    SideWindow(QWidget* game, const char* objectName, const QString& name);

    // Where the window's texts go, above its buttons: a page titled with
    // the window's name, scrolled where the screen is too small.
    QWidget* page() const;
    // A button at the left of the button row.
    QPushButton* addButton(const QString& text, const char* objectName);
    QPushButton* closeButton() const { return close_; }

    // What a screen reader reads as the window opens, after its title.
    void setSpokenText(const QString& text);

    // Shows it over the game, raised and active, the focus on « Fermer ».
    void bringUp();
    // Closes it, and gives the keyboard back to the game.
    void done(int result) override;

signals:
    // Just before it shows, for a window whose content follows the game.
    void aboutToShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* game_;
    QScrollArea* scroll_;
    QGroupBox* page_;
    QHBoxLayout* buttons_;
    QPushButton* close_;
    QMargins fittedFrame_;
    // Its size and place for the game's screen and the frame it has or is
    // thought to have.
    void fit();
    QMargins frame() const;
};
