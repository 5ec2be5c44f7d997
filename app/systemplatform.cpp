#include "app/systemplatform.h"

#include "cards/makecards.h"
#include "main/sounds.h"
#include "platform/afterfirstpaint.h"
#include "platform/messagebox.h"
#include "platform/sound.h"
#include "platform/soundout/systemoutput.h"
#include "platform/tickcount.h"
#include "platform/timer.h"

struct SystemPlatform::Impl {
    std::unique_ptr<CardLibrary> cards = makeCardLibrary();
    SoundPlayer sound {makeSystemSoundOutput};
    // Connected and decoded ahead, so that even the first pull's sound
    // starts at once; but only once the window is on screen, as the
    // connection and the decoding would hold up its first frame. The rules
    // are read and « Ok » clicked long before.
    AfterFirstPaint prepareSounds {[this] {
        sound.prepare({QString::fromLatin1(sounds::kSpin), QString::fromLatin1(sounds::kWin)});
    }};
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
    return *d->cards;
}

void SystemPlatform::showMessage(QWidget* parent, const QString& text, const QRect& keepInView)
{
    ShowMessage(parent, text, keepInView);
}

void SystemPlatform::playSound(const QString& name)
{
    d->sound.play(name);
}

void SystemPlatform::setSoundMuted(bool muted)
{
    d->sound.setMuted(muted);
}

quint32 SystemPlatform::tickCount()
{
    return systemTickCount();
}
