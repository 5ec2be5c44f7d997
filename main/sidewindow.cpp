// The menu's windows: one frame, one way to close them, one way to put them
// on the screen.
#include "main/sidewindow.h"

#include "main/menu.h"
#include "platform/windowplace.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// Asks for the whole of its content: the window is made smaller only where
// the screen is.
class WholeScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        QSize s = widget()->sizeHint();
        // Text that wraps may need more lines than it hints; and as long as
        // a scroll bar shows, the area lays it out one bar narrower: with
        // room for that, the bar goes once it is not needed.
        if (widget()->hasHeightForWidth()) {
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
            s.setHeight(std::max(s.height(), widget()->heightForWidth(s.width() - bar)));
        }
        const int f = 2 * frameWidth();
        return s + QSize(f, f);
    }
};

} // namespace

SideWindow::SideWindow(QWidget* game, const char* objectName, const QString& name)
    : QDialog(game)
    , game_(game)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(name + QStringLiteral(" — Kolbrix"));
    setPalette(menuPalette());
    setAutoFillBackground(true);

    scroll_ = new WholeScroll(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // A titled group labels each text on it: a screen reader then finds no
    // loose text to read as the window opens, and reads its description.
    page_ = new QGroupBox(name);
    page_->setFlat(true);
    page_->setAutoFillBackground(false);
    scroll_->setWidget(page_);

    close_ = new QPushButton(QStringLiteral("Fermer"), this);
    close_->setObjectName(QStringLiteral("BtnFermer"));
    // Return closes the window wherever the focus is, but on another button.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    buttons_->addWidget(close_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(scroll_, 1);
    column->addLayout(buttons_);
}

QWidget* SideWindow::page() const
{
    return page_;
}

QPushButton* SideWindow::addButton(const QString& text, const char* objectName)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(objectName));
    // Before the stretch that keeps « Fermer » at the right.
    buttons_->insertWidget(buttons_->count() - 2, b);
    return b;
}

void SideWindow::setSpokenText(const QString& text)
{
    // One line: a screen reader makes no more of a line break than a space.
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    setAccessibleDescription(lines.join(u' '));
}

void SideWindow::bringUp()
{
    if (!isVisible()) {
        emit aboutToShow();
        fit();
        close_->setFocus();
        if (!windowHandle()) {
            create();
            // Once the window manager has framed it, its frame is known.
            windowHandle()->installEventFilter(this);
        }
    }
    show();
    raise();
    activateWindow();
}

void SideWindow::done(int result)
{
    const bool active = isActiveWindow();
    QDialog::done(result);
    if (active && game_)
        game_->activateWindow();
}

QMargins SideWindow::frame() const
{
    // Its own frame once it has been shown, else the game's.
    const QWidget* framed = windowHandle() && windowHandle()->isExposed() ? this : game_;
    return frameMargins(framed ? *framed : *this);
}

void SideWindow::fit()
{
    QScreen* screen = game_ ? game_->screen() : this->screen();
    if (!screen)
        return;
    setScreen(screen);
    const QRect area = screen->availableGeometry();
    const QMargins frame = this->frame();
    const QSize room = area.size().shrunkBy(frame);

    QSize size = sizeHint();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const bool tall = size.height() > room.height();
    if (tall)
        size.rwidth() += bar;
    const bool wide = size.width() > room.width();
    if (wide)
        size.rheight() += bar;
    size = size.boundedTo(room);
    // Scrolled by the keyboard too, where there is anything to scroll.
    scroll_->setFocusPolicy(tall || wide ? Qt::StrongFocus : Qt::NoFocus);

    // Centred on the game, and inside the area, frame and all.
    QRect client(QPoint(), size);
    client.moveCenter(game_ ? game_->window()->geometry().center() : area.center());
    setGeometry(QRect(placeInside(client, frame, area), size));
    fittedFrame_ = frame;
}

bool SideWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()
        && frame() != fittedFrame_)
        fit();
    return QDialog::eventFilter(watched, event);
}
