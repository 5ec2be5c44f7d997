// Sound through Qt Multimedia, built as a module that the game loads on
// its first sound.
#include "platform/soundoutput.h"

#include <QSoundEffect>
#include <QUrl>

#include <memory>

namespace {

class QtSoundOutput final : public SoundOutput {
public:
    void play(const QString& path) override
    {
        if (current_)
            current_->stop();
        current_.reset();
        if (path.isEmpty())
            return;
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(path));
        // QSoundEffect loads asynchronously; play() before the load completes
        // starts the sound as soon as it is ready. A bad file or no audio
        // device plays nothing.
        effect->play();
        current_ = std::move(effect);
    }

private:
    std::unique_ptr<QSoundEffect> current_;
};

} // namespace

extern "C" Q_DECL_EXPORT SoundOutput* kolbrixCreateSoundOutput()
{
    return new QtSoundOutput;
}
