#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// A picture control: its image at natural size from the top-left corner,
// clipped to the control, never scaled, and drawn the same whether enabled
// or not (a disabled picture only ignores the mouse). Where the image is
// smaller than the control, what lies below shows through.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    void setPicture(const QPixmap& picture);
    // Loads `path` and, when there is one, its twice-as-dense "@2x" sibling,
    // painted instead on screens of pixel ratio above 1. `ready`, when not
    // null, is the picture at `path` already decoded, shown instead of
    // reading it.
    void setPictureFile(const QString& path, const QPixmap& ready = {});
    const QPixmap& picture() const { return picture_; }

    std::function<void(QMouseEvent*)> onMouseDown;
    std::function<void(QMouseEvent*)> onMouseUp;
    // Set, the picture works as a push button for screen readers, whose
    // "press" calls it; unset, it is a plain graphic.
    std::function<void()> onPress;

    // The focus mark, a thin dotted frame inside the visible edge, is shown
    // while the picture has the keyboard focus, or while it stands in for a
    // control that has (a second picture shown in the first one's place).
    void setFocusMarked(bool marked);
    bool focusMarked() const { return focusMarked_ || hasFocus(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
    // Read on the first paint that needs it: a screen of ratio 1 never does.
    QString densePath_;
    QPixmap dense_;
    bool focusMarked_ = false;
};
