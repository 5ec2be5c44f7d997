#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// A picture control: its image at natural size (times the window's size
// factor) from the top-left corner, clipped to the control, and drawn the
// same whether enabled or not (a disabled picture only ignores the mouse).
// Where the image is smaller than the control, what lies below shows
// through. What is painted is made ready beforehand, at the screen's real
// pixel size: a paint only copies it.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    // Loads `path` and, when there is one, its twice-as-dense "@2x" sibling,
    // used instead where the picture is shown on more pixels than its own
    // (a dense screen, a larger size). `ready`, when not null, is the
    // picture at `path` already decoded, shown instead of reading it.
    void setPictureFile(const QString& path, const QPixmap& ready = {});
    // The picture shown `scale` times its natural size.
    void setScale(qreal scale);
    // What a paint copies: the picture at the size and density shown.
    const QPixmap& shown() const { return shown_; }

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
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
    // Read only when a size or screen needs it: at 100 % on a screen of
    // ratio 1, never.
    QString densePath_;
    QPixmap dense_;
    qreal scale_ = 1.0;
    QPixmap shown_;
    bool focusMarked_ = false;
    // Makes shown_ for the current size and screen.
    void prepare();
};
