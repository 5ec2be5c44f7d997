#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

// The window's own drawing surface: what is painted "straight onto the
// window" goes here. It lies above the pictures and labels and below the
// buttons and the panel, lets the mouse through, and keeps what was painted,
// so a window that was covered or minimised shows its cards again. It need
// cover only the part of the window painted on: painters still use the
// window's coordinates, and origin() places them on its image.
class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(QWidget* parent, QSize logicalSize);

    // The backing image, in device pixels for the screen the window is on
    // and the layer's size; its devicePixelRatio maps logical coordinates
    // onto it.
    QImage& image();
    // Where the image's top left lies in the coordinates painters use, its
    // parent's (none for a surface that is a window of its own).
    QPoint origin() const { return isWindow() ? QPoint() : pos(); }
    // Tell the surface that a rectangle, in painters' coordinates, was painted.
    // It is shown by showPainted(), or with the next pass of the event loop
    // at the latest.
    void painted(const QRect& rect);
    // Puts on the screen at once all that was painted since the last call:
    // the four cards of a frame go out together, as one picture.
    void showPainted();
    // Returns once the window system has everything sent so far, so that
    // what follows (a sound, a message) comes after the picture.
    void waitUntilShown();
    // Whether anything painted is still waiting to be shown.
    bool hasUnshown() const { return !pending_.isEmpty(); }
    // Whether all that was painted is shown and the window system has it:
    // nothing waits to be shown, nor has been sent since waitUntilShown().
    bool allShown() const { return pending_.isEmpty() && !sentSinceWait_; }

    // What the painting shows, in words, for screen readers: the layer reads
    // as this text, and a new one is announced.
    void setSpokenText(const QString& text);
    const QString& spokenText() const { return spokenText_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QString spokenText_;
    QRegion pending_;
    bool sentSinceWait_ = false;
    void fitToScreen();
    void readyForNext(const QRegion& shown);
};
