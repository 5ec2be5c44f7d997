/*
 * Gives the game window the real system's services: the card library and sound player live in Impl
 * as long as the object does, while timers and ticks come from process-wide sources.
 */
#include "platform/platform.h"

#include "cards/svgcardlibrary.h"
#include "platform/sound.h"
#include "platform/tickcount.h"
#include "platform/timer.h"

#include <QMessageBox>

struct SystemPlatform::Impl {
    SvgCardLibrary cards;
    SoundPlayer sound;
};

SystemPlatform::SystemPlatform()
    : d(std::make_unique<Impl>())
{
}

SystemPlatform::~SystemPlatform() = default;

TimerEngine& SystemPlatform::timers()
{
    return TimerEngine::system();
}

CardLibrary& SystemPlatform::cards()
{
    return d->cards;
}

void SystemPlatform::showMessage(QWidget* parent, const QString& text)
{
    // exec() runs the box's own event loop and returns only after the player closes it.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kolbrix"), text, QMessageBox::Ok, parent);
    box.exec();
}

void SystemPlatform::playSound(const QString& name)
{
    d->sound.play(name);
}

quint32 SystemPlatform::tickCount()
{
    return systemTickCount();
}
