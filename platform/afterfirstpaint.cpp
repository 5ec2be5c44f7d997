/*
 * Waits for the application's first paint event, then calls then_ once, kMomentMs later.
 */
#include "platform/afterfirstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

AfterFirstPaint::AfterFirstPaint(std::function<void()> then)
    : then_(std::move(then))
{
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == thread())
        app->installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // Removed at the first paint, so later paints schedule nothing more.
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(kMomentMs, this, then_);
    }
    return false;
}
