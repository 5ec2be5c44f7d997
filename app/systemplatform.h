#pragma once

#include "platform/platform.h"

#include <memory>

// The real platform the program runs on: Qt's timers and message box, the
// SVG card deck, the sound player and the monotonic clock. Only the
// program's entry knows these concrete pieces.
class SystemPlatform final : public Platform {
public:
    // The sound player starts its thread at once; it gets the game's sounds
    // ready there once the window is on screen.
    SystemPlatform();
    ~SystemPlatform() override;
    TimerEngine& timers() override;
    CardLibrary& cards() override;
    void showMessage(QWidget* parent, const QString& text, const QRect& keepInView) override;
    void playSound(const QString& name) override;
    void setSoundMuted(bool muted) override;
    quint32 tickCount() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
