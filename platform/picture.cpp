#include "platform/picture.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    densePath_.clear();
    dense_ = QPixmap();
    update();
}

void TImage::setPictureFile(const QString& path)
{
    // QPixmap makes no "@2x" lookup of its own; a file so named loads with
    // pixel ratio 2 and paints at the same logical size.
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString dense = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
    picture_ = QPixmap(path);
    densePath_ = QFile::exists(dense) ? dense : QString();
    dense_ = QPixmap();
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!densePath_.isEmpty() && devicePixelRatioF() > 1.0) {
        if (dense_.isNull())
            dense_ = QPixmap(densePath_);
        p.drawPixmap(QPoint(0, 0), dense_);
        return;
    }
    p.drawPixmap(QPoint(0, 0), picture_);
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
