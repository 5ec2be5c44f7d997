/*
 * Implements the recording card library and the fake platform. Each card-library call is logged,
 * then passed to a real library or faked. Each sound and message goes into one event log, and can
 * also be played, or shown in a real modal box that closes itself.
 */
#include "fakeplatform.h"

#include "platform/messagebox.h"
#include "platform/surface.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QTimer>

namespace {

using Clock = std::chrono::steady_clock;

QStringList entriesAfter(const QStringList& events, const QString& prefix)
{
    QStringList out;
    for (const QString& e : events)
        if (e.startsWith(prefix))
            out.push_back(e.mid(prefix.size()));
    return out;
}

// Closes the message box once it is open, as a player would.
void closeMessageBox()
{
    // The timer is armed before ShowMessage blocks, so it fires inside the box's modal loop. Until
    // a dialog is active, it tries again every 20 ms.
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        box->done(0);
    else
        QTimer::singleShot(20, qApp, closeMessageBox);
}

} // namespace

bool RecordingCards::cdtInit(int* width, int* height)
{
    ++inits;
    calls.push_back(QStringLiteral("init"));
    if (real_)
        return real_->cdtInit(width, height);
    *width = 71;
    *height = 96;
    return true;
}

bool RecordingCards::cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                                quint32 background)
{
    const Clock::time_point began = Clock::now();
    bool ok = true;
    if (real_) {
        ok = real_->cdtDrawExt(dc, x, y, dx, dy, card, mode, background);
    } else {
        QPainter p(&dc.image());
        // The patch is filled in the surface image's own coordinates, shifted by its origin, while
        // painted() is told the unshifted rectangle.
        p.fillRect(QRect(x, y, dx, dy).translated(-dc.origin()), QColor::fromRgb(background));
        p.end();
        dc.painted(QRect(x, y, dx, dy));
    }
    // at is manual-clock time; began and ended are real time, spanning the actual paint.
    paints.push_back({clock_.now(), x, y, dx, dy, card, mode, background, began, Clock::now()});
    return ok;
}

void RecordingCards::cdtTerm()
{
    ++terms;
    calls.push_back(QStringLiteral("term"));
    if (real_)
        real_->cdtTerm();
}

FakePlatform::FakePlatform(Options options)
    : cardLib(clock, options.cards)
    , options_(std::move(options))
{
}

TimerEngine& FakePlatform::timers()
{
    return options_.timers ? *options_.timers : clock;
}

void FakePlatform::showMessage(QWidget* parent, const QString& text, const QRect& keepInView)
{
    messageKeepsInView = keepInView;
    events.push_back(messageEvent(text));
    // whileMessageOpen runs before any real box opens, so a test acts while the message is still
    // up.
    if (whileMessageOpen)
        whileMessageOpen(text);
    if (options_.showMessagesMs >= 0) {
        QTimer::singleShot(options_.showMessagesMs, qApp, closeMessageBox);
        ShowMessage(parent, text, keepInView);
    }
}

void FakePlatform::playSound(const QString& name)
{
    events.push_back(soundEvent(name));
    if (onSound)
        onSound(name);
    if (options_.play)
        options_.play(name);
}

QStringList FakePlatform::sounds() const
{
    return entriesAfter(events, soundEvent({}));
}

QStringList FakePlatform::messages() const
{
    return entriesAfter(events, messageEvent({}));
}
