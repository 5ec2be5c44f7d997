#include "platform/surface.h"

#include <QPainter>
#include <QPaintEvent>

Surface::Surface(QWidget* parent, QSize logicalSize)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(logicalSize);
}

void Surface::fitToScreen()
{
    const qreal dpr = devicePixelRatioF();
    if (!image_.isNull() && qFuzzyCompare(image_.devicePixelRatio(), dpr))
        return;
    // The window moved to a screen of another density: carry what was
    // painted over, it is repainted crisp on the next paint anyway.
    QImage next(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    next.setDevicePixelRatio(dpr);
    next.fill(Qt::transparent);
    if (!image_.isNull()) {
        QPainter p(&next);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), size()), image_);
    }
    image_ = std::move(next);
}

QImage& Surface::image()
{
    fitToScreen();
    return image_;
}

void Surface::painted(const QRect& logicalRect)
{
    update(logicalRect);
}

void Surface::paintEvent(QPaintEvent* event)
{
    // Until the first card, the layer is all transparent: nothing to draw.
    if (image_.isNull())
        return;
    fitToScreen();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const QRect& r : event->region()) {
        const qreal dpr = image_.devicePixelRatio();
        const QRect source(r.topLeft() * dpr, r.size() * dpr);
        p.drawImage(r, image_, source);
    }
}
