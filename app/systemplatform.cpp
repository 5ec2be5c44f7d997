#include "app/systemplatform.h"

#include "cards/svgcardlibrary.h"
#include "platform/messagebox.h"
#include "platform/sound.h"
#include "platform/tickcount.h"
#include "platform/timer.h"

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
    ShowMessage(parent, text);
}

void SystemPlatform::playSound(const QString& name)
{
    d->sound.play(name);
}

quint32 SystemPlatform::tickCount()
{
    return systemTickCount();
}
