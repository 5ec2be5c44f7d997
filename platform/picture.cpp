#include "platform/picture.h"

#include <QAccessibleWidget>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// A picture for screen readers: a graphic, or a push button whose press
// action does what the picture's owner says.
class PictureAccessible final : public QAccessibleWidget {
public:
    explicit PictureAccessible(TImage* image)
        : QAccessibleWidget(image, image->onPress ? QAccessible::Button : QAccessible::Graphic)
    {
    }
    TImage* image() const { return static_cast<TImage*>(widget()); }
    QAccessible::Role role() const override
    {
        return image()->onPress ? QAccessible::Button : QAccessible::Graphic;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (image()->onPress)
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // A disabled control does nothing, as for the mouse.
        if (image()->onPress && image()->isEnabled() && image()->isVisible())
            image()->onPress();
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction() && image()->onPress)
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface* pictureFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TImage") && object)
        return new PictureAccessible(static_cast<TImage*>(object));
    return nullptr;
}

} // namespace

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    static const bool accessible = [] {
        QAccessible::installFactory(pictureFactory);
        return true;
    }();
    Q_UNUSED(accessible);
}

void TImage::setFocusMarked(bool marked)
{
    if (focusMarked_ == marked)
        return;
    focusMarked_ = marked;
    update();
}

void TImage::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TImage::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TImage::setPictureFile(const QString& path, const QPixmap& ready)
{
    // QPixmap makes no "@2x" lookup of its own; a file so named loads with
    // pixel ratio 2 and paints at the same logical size.
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString dense = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
    picture_ = ready.isNull() ? QPixmap(path) : ready;
    densePath_ = QFile::exists(dense) ? dense : QString();
    dense_ = QPixmap();
    prepare();
}

void TImage::setScale(qreal scale)
{
    if (scale <= 0 || qFuzzyCompare(scale, scale_))
        return;
    scale_ = scale;
    prepare();
}

void TImage::prepare()
{
    const qreal dpr = devicePixelRatioF();
    const qreal pixels = scale_ * dpr;
    // The denser picture wherever the plain one would be enlarged.
    const QPixmap* source = &picture_;
    if (pixels > 1.0 + 1e-9 && !densePath_.isEmpty()) {
        if (dense_.isNull())
            dense_ = QPixmap(densePath_);
        if (!dense_.isNull())
            source = &dense_;
    }
    const QSizeF natural = picture_.deviceIndependentSize();
    const QSize device(qRound(natural.width() * pixels), qRound(natural.height() * pixels));
    if (source->isNull() || device.isEmpty()) {
        shown_ = QPixmap();
    } else if (source->size() == device) {
        // Already the right pixels: shared, not copied.
        shown_ = *source;
        shown_.setDevicePixelRatio(dpr);
    } else {
        shown_ = source->scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shown_.setDevicePixelRatio(dpr);
    }
    update();
}

bool TImage::event(QEvent* event)
{
    // Moved to a screen of another density: made again for it, before the
    // repaint the move brings at once. Qt 6.4 (Debian 12) tells a widget so
    // only by this internal event, sent just before that repaint; a slot on
    // its window's public screenChanged signal would run after it, and the
    // paint below would stretch that first frame. Qt 6.6 sends the public
    // QEvent::DevicePixelRatioChange: take that once the oldest Qt built
    // with is 6.6.
    if (event->type() == QEvent::ScreenChangeInternal)
        prepare();
    return QWidget::event(event);
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!qFuzzyCompare(shown_.devicePixelRatio(), devicePixelRatioF())) {
        // The screen changed unannounced: this paint stretches what it has,
        // and the picture is made anew for the next one, not here.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QMetaObject::invokeMethod(this, &TImage::prepare, Qt::QueuedConnection);
    }
    const QSizeF natural = picture_.deviceIndependentSize() * scale_;
    p.drawPixmap(QRectF(QPointF(0, 0), natural), shown_, QRectF(shown_.rect()));
    if (focusMarked()) {
        // One pixel in from the part of the control its parent shows (more
        // on a larger window), black dots on white so it reads on any
        // picture, and thin enough to leave the picture as it is.
        QRect visible = rect();
        if (parentWidget())
            visible &= QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size());
        const qreal width = std::max<qreal>(1.0, scale_);
        const QRectF frame = QRectF(visible).adjusted(width / 2 + 0.5, width / 2 + 0.5,
                                                      -width / 2 - 1.5, -width / 2 - 1.5);
        p.setPen(QPen(Qt::white, width));
        p.drawRect(frame);
        p.setPen(QPen(Qt::black, width, Qt::DotLine));
        p.drawRect(frame);
    }
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown)
        onMouseDown(event);
    else
        QWidget::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (onMouseUp)
        onMouseUp(event);
    else
        QWidget::mouseReleaseEvent(event);
}
