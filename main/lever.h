#pragma once

#include <QObject>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWindow;
class TFormAppli;
class TimerEngine;
class TTimer;

// The lever's input. One press at a time holds the lever down — a mouse
// button pressed on it, Space, Return or Enter on the focused lever — and
// its own release raises it and pulls, wherever the release comes
// (the window's handlers ImgLev0MouseDown and ImgLev0MouseUp do the game's
// part). A screen reader's press is a press and release at once. While the
// lever is down the keyboard focus waits aside, so that no button takes it
// meanwhile.
class Lever final : public QObject {
public:
    Lever(TFormAppli& form, TimerEngine& clock);

    // A hand (a mouse button or a key) holds the lever down.
    bool held() const { return button_ != Qt::NoButton || key_ != 0; }
    // A win message is open: the mouse and keyboard are the message's.
    bool blocked() const { return blocked_; }

    // A mouse press on the lever picture.
    void mousePressed(const QMouseEvent& event);
    // A screen reader's press.
    void accessiblePress();
    // Takes the window's input from here on: the window exists once shown.
    void watch(QWindow* window);
    // The focus goes to the lever; while it is down, once it is up.
    void takeFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormAppli& form_;
    // The mouse button, or else the key, that holds the lever down.
    Qt::MouseButton button_ = Qt::NoButton;
    int key_ = 0;
    // Runs out once the key holding the lever has stayed up a moment: the
    // server repeats a held key as a release and a press sent together.
    TTimer* keyUp_;
    bool blocked_ = false;
    // Held when a win message took the mouse and keyboard: its release
    // counts once the message is closed.
    bool releasedUnseen_ = false;
    // The lever had the keyboard focus when it went down.
    bool hadFocus_ = false;

    void lower();
    void raise();
    void keyLetGo();
    bool windowEvent(QEvent* event);
    bool mouseAtWindow(QMouseEvent* event);
    bool keyAtWindow(QKeyEvent* event);
    bool formEvent(QEvent* event);
};
