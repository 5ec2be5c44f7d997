// The sound output on libcanberra. Each sound file is handed to the sound
// server's sample cache once per connection, so that a play is one short
// message the server acts on at once, and a sound is stopped by the id it
// was started with. libcanberra's calls wait for the server's answer (up to
// libpulse's 30 s when it hangs), which the sound player's own thread takes;
// a server that died is connected to afresh at the next sound.
#include "platform/soundout/canberraoutput.h"
#include "platform/soundout/systemoutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <canberra.h>

#include <cctype>

#include <vector>

namespace {

// The one sound of ours that may be playing: a new one stops it.
constexpr uint32_t kPlaying = 1;

class CanberraOutput final : public SoundOutput {
public:
    ~CanberraOutput() override;
    void prepare(const QString& path) override;
    void play(const QString& path, Clock::time_point startBy) override;

private:
    struct Sound {
        QString path;
        QByteArray file;
        // The sample cache's name for it, and the mixer's.
        QByteArray cacheName;
        QByteArray mediaName;
    };

    ca_context* context_ = nullptr;
    // Every sound asked for, to hand to each new connection's cache.
    std::vector<Sound> sounds_;

    const Sound& sound(const QString& path);
    bool connect();
    void drop();
    void cache(const Sound& s);
};

// The server no longer serves this connection; a new one may.
bool lost(int error)
{
    return error == CA_ERROR_DISCONNECTED || error == CA_ERROR_STATE;
}

CanberraOutput::~CanberraOutput()
{
    // The server would play the sound under way to its end without us.
    if (context_)
        ca_context_cancel(context_, kPlaying);
    drop();
}

const CanberraOutput::Sound& CanberraOutput::sound(const QString& path)
{
    for (const Sound& s : sounds_)
        if (s.path == path)
            return s;
    Sound s;
    s.path = path;
    s.file = path.toUtf8();
    s.mediaName = QFileInfo(path).fileName().toUtf8();
    // One cache entry per file name: a later run, or another copy of the
    // game, takes the same place instead of adding to the server's cache.
    // The server takes letters, digits, '.', '_' and '-' in a cache name.
    s.cacheName = QCoreApplication::applicationName().toUtf8() + '-' + s.mediaName;
    for (char& c : s.cacheName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            c = '_';
    sounds_.push_back(std::move(s));
    return sounds_.back();
}

bool CanberraOutput::connect()
{
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return false;
    }
    // How the program shows in the desktop's sound mixer: under the name,
    // id and icon the application gave itself, as a game's sound.
    const QByteArray name = QGuiApplication::applicationDisplayName().toUtf8();
    const QByteArray id = QCoreApplication::applicationName().toUtf8();
    const QByteArray icon = QGuiApplication::desktopFileName().isEmpty()
        ? id
        : QGuiApplication::desktopFileName().toUtf8();
    // Only a sound server: no other driver knows of a mixer or a cache,
    // and one that fell back to them would stay there once a server ran.
    if (ca_context_set_driver(context_, "pulse") != CA_SUCCESS
        || ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, name.constData(),
                                   CA_PROP_APPLICATION_ID, id.constData(),
                                   CA_PROP_APPLICATION_ICON_NAME, icon.constData(),
                                   CA_PROP_MEDIA_ROLE, "game", nullptr)
            != CA_SUCCESS
        || ca_context_open(context_) != CA_SUCCESS) {
        drop();
        return false;
    }
    for (const Sound& s : sounds_)
        cache(s);
    return context_ != nullptr;
}

void CanberraOutput::drop()
{
    if (context_)
        ca_context_destroy(context_);
    context_ = nullptr;
}

void CanberraOutput::cache(const Sound& s)
{
    // A file it cannot read is refused again at each play, at no cost.
    if (lost(ca_context_cache(context_, CA_PROP_EVENT_ID, s.cacheName.constData(),
                              CA_PROP_MEDIA_FILENAME, s.file.constData(), nullptr)))
        drop();
}

void CanberraOutput::prepare(const QString& path)
{
    const Sound& s = sound(path);
    if (!context_)
        connect();
    else
        cache(s);
}

void CanberraOutput::play(const QString& path, Clock::time_point startBy)
{
    if (context_)
        ca_context_cancel(context_, kPlaying);
    if (path.isEmpty())
        return;
    const Sound& s = sound(path);
    // Once more on a new connection when the server turns out gone: it may
    // have been started again since.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!context_ && !connect())
            return;
        if (Clock::now() > startBy)
            return;
        // The volume is left to the server, which keeps the player's
        // setting for the game's sounds.
        const int result = ca_context_play(
            context_, kPlaying, CA_PROP_EVENT_ID, s.cacheName.constData(), CA_PROP_MEDIA_FILENAME,
            s.file.constData(), CA_PROP_MEDIA_NAME, s.mediaName.constData(), CA_PROP_MEDIA_ROLE,
            "game", CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
        // A file it cannot read, or a server that did not answer in time,
        // is not tried again.
        if (!lost(result))
            return;
        drop();
    }
}

} // namespace

std::unique_ptr<SoundOutput> makeCanberraOutput()
{
    return std::make_unique<CanberraOutput>();
}

std::unique_ptr<SoundOutput> makeSystemSoundOutput()
{
    return makeCanberraOutput();
}
