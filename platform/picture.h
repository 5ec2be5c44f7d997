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
    const QPixmap& picture() const { return picture_; }

    std::function<void(QMouseEvent*)> onMouseDown;
    std::function<void(QMouseEvent*)> onMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
};
