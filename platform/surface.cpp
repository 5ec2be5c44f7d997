#include "platform/surface.h"

#include "platform/accessible.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>

#include <utility>

namespace {

// The layer reads as the words it was given; they are also its description,
// which screen readers speak after its name.
class SurfaceAccessible final : public a11y::TextWidget {
public:
    explicit SurfaceAccessible(Surface* s) : a11y::TextWidget(s, QAccessible::StaticText) {}
    QString plainText() const override { return static_cast<Surface*>(widget())->spokenText(); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return plainText();
        return a11y::TextWidget::text(t);
    }
};

QAccessibleInterface* surfaceFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Surface") && object)
        return new SurfaceAccessible(static_cast<Surface*>(object));
    return nullptr;
}

} // namespace

Surface::Surface(QWidget* parent, QSize logicalSize)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(logicalSize);
    static const bool accessible = [] {
        QAccessible::installFactory(surfaceFactory);
        return true;
    }();
    Q_UNUSED(accessible);
}

void Surface::setSpokenText(const QString& text)
{
    const QString before = std::exchange(spokenText_, text);
    a11y::textChanged(this, before, text);
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
}

void Surface::fitToScreen()
{
    const qreal dpr = devicePixelRatioF();
    if (!image_.isNull() && qFuzzyCompare(image_.devicePixelRatio(), dpr)
        && image_.size() == size() * dpr)
        return;
    // The window moved to a screen of another density, or was made larger
    // or smaller: carry what was painted over, it is repainted crisp on the
    // next paint anyway.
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

void Surface::painted(const QRect& rect)
{
    const QRect own = rect.translated(-origin());
    pending_ += own;
    update(own);
}

void Surface::showPainted()
{
    // Painted onto a window, cards are on screen at once: a queued repaint
    // would come only with the next pass of the event loop, and a draw's
    // result after the win message it opens. One repaint for the lot, as
    // each one waits for the window system to take the one before.
    if (pending_.isEmpty())
        return;
    const QRegion shown = std::exchange(pending_, QRegion());
    repaint(shown);
    sentSinceWait_ = true;
    readyForNext(shown);
}

void Surface::readyForNext(const QRegion& shown)
{
    // On X with shared memory (Qt 6.4's xcb backing store), Qt makes sure
    // the server has read a part of the window before it paints over it
    // again, with a round trip to the server as that paint begins: for the
    // reels, as every frame falls due.
    // Begun now, right after a frame went out and with nothing due, that
    // wait is over before the next frame, which then only paints. (An
    // opaque window's backing store paints nothing at its beginning.)
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QWidget* top = window();
    QBackingStore* store = top->backingStore();
    if (!store || !top->windowHandle() || top->windowHandle()->format().hasAlpha())
        return;
    store->beginPaint(shown.translated(mapTo(top, QPoint(0, 0))));
    store->endPaint();
}

void Surface::waitUntilShown()
{
    QGuiApplication::sync();
    sentSinceWait_ = false;
}

void Surface::paintEvent(QPaintEvent* event)
{
    pending_ -= event->region();
    sentSinceWait_ = true;
    // Until the first card, the layer is all transparent: nothing to draw.
    if (image_.isNull())
        return;
    fitToScreen();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const QRect& r : event->region()) {
        const qreal dpr = image_.devicePixelRatio();
        const QRect source(r.topLeft() * dpr, r.size() * dpr);
        // Clipped to the one rectangle, Qt blends it straight away on this
        // thread; under the event's region of several, it hands the rows
        // to worker threads and waits for them, which on a busy machine
        // can hold a frame back for milliseconds.
        p.setClipRect(r);
        p.drawImage(r, image_, source);
    }
}
