// The window's size: 100 % to 200 %, or as large as the screen allows, kept
// between runs. Whatever was chosen, the window opens inside the screen's
// available area, all of it shown smaller where it would not fit; the game
// plays the same at every size, only drawn larger or smaller.
#include "main/formappli.h"

#include "main/lever.h"
#include "main/places.h"
#include "main/settings.h"
#include "main/statistics.h"
#include "platform/surface.h"
#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

namespace {


bool isSizeChoice(int percent)
{
    return std::ranges::find(TFormAppli::kSizeChoices, percent) != TFormAppli::kSizeChoices.end();
}

// Below this, the game could no longer be read or played.
constexpr qreal kSmallestScale = 0.25;

} // namespace

void TFormAppli::setSizeChoice(int percent)
{
    if (!isSizeChoice(percent))
        return;
    sizeChoice_ = percent;
    stats_->keepSetting(settings::kSize, percent);
    const QSize before = size();
    applySize();
    if (!isVisible())
        return;
    if (!windowsPlacedBySystem()) {
        keepOnScreen();
    } else if (size() != before) {
        // A Wayland compositor keeps a window's corner where it was as it
        // grows, and lets no client move it: the lever would go off the
        // screen. Shown afresh, the window is placed anew by the compositor,
        // wholly on the screen where the screen can hold it.
        hide();
        show();
    }
}

namespace {

QRect availableArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

namespace {

// Calls `then` once, when the window is first shown on the screen: by then
// the window manager has framed it, and the frame is known.
class OnFirstExpose final : public QObject {
public:
    OnFirstExpose(QWindow* window, std::function<void()> then)
        : QObject(window)
        , then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()
            && then_) {
            watched->removeEventFilter(this);
            deleteLater();
            std::exchange(then_, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

void TFormAppli::showEvent(QShowEvent* event)
{
    // Before the window is first mapped: its screen is known now, and its
    // place can still be mended before anyone sees it. Once it is framed,
    // the real frame may ask for a little more or less room than the guess.
    if (!placedOnScreen_) {
        placedOnScreen_ = true;
        lever_->watch(windowHandle());
        applySize();
        keepOnScreen();
        if (QWindow* handle = windowHandle())
            new OnFirstExpose(handle, [this] {
                applySize();
                keepOnScreen();
            });
    }
    QWidget::showEvent(event);
}


void TFormAppli::readSizeChoice()
{
    bool read = false;
    const int kept = settings::open().value(QLatin1String(settings::kSize), 100).toInt(&read);
    sizeChoice_ = read && isSizeChoice(kept) ? kept : 100;
}

namespace {

// The factor at which the game fills `room` at most.
qreal fitting(QSize room)
{
    return std::min(qreal(room.width()) / place::kClient.width(),
                    qreal(room.height()) / place::kClient.height());
}

} // namespace

bool TFormAppli::maximized() const
{
    return windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

void TFormAppli::applySize()
{
    qreal scale;
    if (maximized()) {
        // The window offers no maximize, but some desktops maximize it all
        // the same (openbox, weston): the game is then fitted to it, as
        // « Ajuster à l'écran » fits it to the screen, rather than left small
        // in a corner of an empty frame.
        scale = std::max(kSmallestScale, fitting(size()));
    } else {
        // The largest size whose window, frame and all, fits the available area.
        qreal fit = 1.0;
        if (const QRect area = availableArea(*this); !area.isEmpty())
            fit = fitting(area.size().shrunkBy(frameMargins(*this)));
        const qreal wanted = sizeChoice_ == kSizeFit ? fit : sizeChoice_ / 100.0;
        scale = std::max(kSmallestScale, std::min(wanted, fit));
    }
    if (laidOut_ && qFuzzyCompare(scale, scale_))
        return;
    laidOut_ = true;
    scale_ = scale;
    layOut();
    // The cards on the reels, painted afresh at the new size.
    bool painted = false;
    for (int reel = 1; reel <= 4; ++reel)
        if (const auto card = shownCards_[reel - 1]) {
            paintCard(reel, *card);
            painted = true;
        }
    if (painted)
        canvas().showPainted();
}

void TFormAppli::keepOnScreen()
{
    // Not centred with no limit: the whole frame, title bar included, lies
    // inside the available area wherever it can.
    const QRect area = availableArea(*this);
    if (area.isEmpty())
        return;
    const QPoint at = placeInside(geometry(), frameMargins(*this), area);
    if (at != geometry().topLeft())
        setGeometry(QRect(at, size()));
}

void TFormAppli::changeEvent(QEvent* event)
{
    // Maximized, or back from it: the game fits the window, or takes its
    // chosen size again.
    if (event->type() == QEvent::WindowStateChange && laidOut_)
        applySize();
    QWidget::changeEvent(event);
}

void TFormAppli::resizeEvent(QResizeEvent* event)
{
    // The desktop gives a maximized window its size after its state.
    if (maximized() && laidOut_)
        applySize();
    QWidget::resizeEvent(event);
}
