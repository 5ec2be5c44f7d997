// The sound output on Windows: winmm's PlaySoundW, given the file's full
// path. It reads and plays the file on a thread of winmm's own and returns
// at once; a program plays one such sound at a time, so each new one stops
// the one under way, as the game wants. No default sound stands in for a
// file it cannot play: that plays nothing.
#include "platform/soundout/systemoutput.h"

#include <QDir>

#include <windows.h>

#include <mmsystem.h>

#include <string>

namespace {

class WinmmOutput final : public SoundOutput {
public:
    ~WinmmOutput() override { stop(); }

    // The file is read as it starts: nothing to get ready.
    void prepare(const QString&) override {}

    void play(const QString& path, Clock::time_point startBy) override
    {
        if (path.isEmpty() || Clock::now() > startBy) {
            stop();
            return;
        }
        const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
        PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    }

private:
    static void stop() { PlaySoundW(nullptr, nullptr, 0); }
};

} // namespace

std::unique_ptr<SoundOutput> makeSystemSoundOutput()
{
    return std::make_unique<WinmmOutput>();
}
