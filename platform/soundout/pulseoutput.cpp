// The sound output on libpulse. Each wave file is decoded once per
// connection and handed to the server's sample cache, so that a sound
// starts with one short message and no stream to set up: the server plays
// it at once. All of it runs on the sound player's thread, on a main loop
// of its own that never waits on the server; a server that hangs only
// leaves our messages unanswered, one that dies is reconnected to when the
// next sound is asked for.
#include "platform/soundout/pulseoutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <pulse/pulseaudio.h>
#include <sndfile.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <deque>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A sound asked for before the server was ready for it (connecting, still
// taking the sounds) starts if it can within this; later it would be out of
// step with the game, and is dropped.
constexpr auto kStartWithin = std::chrono::milliseconds(500);
// A connection not up after this long is given up when the next sound is
// asked for, and a new one tried.
constexpr auto kConnectWithin = std::chrono::seconds(3);
// The game's sounds last a second or two; nothing much longer is kept.
constexpr int kLongestSeconds = 30;

// How the program shows in the desktop's sound mixer: under the name, id
// and icon the application gave itself, as a game's sound.
pa_proplist* gameProperties()
{
    const QByteArray id = QCoreApplication::applicationName().toUtf8();
    pa_proplist* p = pa_proplist_new();
    pa_proplist_sets(p, PA_PROP_APPLICATION_NAME,
                     QGuiApplication::applicationDisplayName().toUtf8().constData());
    pa_proplist_sets(p, PA_PROP_APPLICATION_ID, id.constData());
    pa_proplist_sets(p, PA_PROP_APPLICATION_ICON_NAME,
                     QGuiApplication::desktopFileName().isEmpty()
                         ? id.constData()
                         : QGuiApplication::desktopFileName().toUtf8().constData());
    pa_proplist_sets(p, PA_PROP_MEDIA_ROLE, "game");
    return p;
}

class PulseOutput final : public SoundOutput {
public:
    PulseOutput();
    ~PulseOutput() override;
    bool usable() const { return loop_ && wakeEvent_; }

    void prepare(const QString& path) override;
    void play(const QString& path) override;
    void wait() override;
    void wake() override;

private:
    // One wave file and its place in the server's sample cache.
    struct Sound {
        QString path;
        std::string cacheName;
        std::string mediaName;
        enum State { NotSent, Sending, Held, Bad } state = NotSent;
        pa_stream* upload = nullptr;
        std::vector<std::int16_t> data; // while it is being sent
        size_t sent = 0;                 // bytes
        PulseOutput* owner = nullptr;
    };

    pa_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    int wakeFd_ = -1;
    pa_io_event* wakeEvent_ = nullptr;
    bool woken_ = false;

    pa_context* context_ = nullptr;
    Clock::time_point connectStarted_;
    bool contextEnded_ = false;

    std::vector<std::unique_ptr<Sound>> sounds_;
    // The sound asked for that waits for the server, and since when.
    Sound* pending_ = nullptr;
    Clock::time_point pendingSince_;
    // Each play and stop counts one; a sound whose start is answered after
    // a later one was asked for is stopped at once.
    quint32 serial_ = 0;
    std::deque<quint32> startsUnanswered_;
    // The server's stream of the latest sound started.
    quint32 playing_ = PA_INVALID_INDEX;

    bool ready() const
    {
        return context_ && !contextEnded_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    Sound& sound(const QString& path);
    void connect();
    void dropContext();
    void send(Sound& s);
    void start(Sound& s);
    void stopCurrent();
    void sent(Sound& s, bool held);

    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
    static void onContextState(pa_context* c, void* self);
    static void onUploadState(pa_stream* stream, void* sound);
    static void onUploadWritable(pa_stream* stream, size_t bytes, void* sound);
    static void onStarted(pa_context* c, uint32_t index, void* self);
};

PulseOutput::PulseOutput()
    : loop_(pa_mainloop_new())
{
    if (!loop_)
        return;
    api_ = pa_mainloop_get_api(loop_);
    // Our own wake-up rather than the loop's: that one is cleared as each
    // round begins, and a sound asked for just then would wait for the next.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ >= 0)
        wakeEvent_ = api_->io_new(api_, wakeFd_, PA_IO_EVENT_INPUT, onWake, this);
}

PulseOutput::~PulseOutput()
{
    if (ready()) {
        // The sound under way would outlive us on the server: stop it, and
        // let the loop write that out, without waiting for any answer.
        stopCurrent();
        for (int round = 0; round < 3; ++round)
            pa_mainloop_iterate(loop_, 0, nullptr);
    }
    dropContext();
    if (wakeEvent_)
        api_->io_free(wakeEvent_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    if (loop_)
        pa_mainloop_free(loop_);
}

void PulseOutput::wake()
{
    const std::uint64_t one = 1;
    // Never blocks: the counter cannot fill up.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void PulseOutput::onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
    static_cast<PulseOutput*>(self)->woken_ = true;
}

void PulseOutput::wait()
{
    while (!woken_) {
        if (pa_mainloop_iterate(loop_, 1, nullptr) < 0)
            break;
        // A connection is let go of here, outside its own callbacks.
        if (contextEnded_)
            dropContext();
    }
    woken_ = false;
}

PulseOutput::Sound& PulseOutput::sound(const QString& path)
{
    for (auto& s : sounds_)
        if (s->path == path)
            return *s;
    auto s = std::make_unique<Sound>();
    s->path = path;
    s->owner = this;
    // One cache entry per file name: a later run, or another copy of the
    // game, takes the same place instead of adding to the server's cache.
    s->mediaName = QFileInfo(path).fileName().toStdString();
    // The server takes letters, digits, '.', '_' and '-' in a cache name.
    s->cacheName = QCoreApplication::applicationName().toStdString() + '-' + s->mediaName;
    for (char& c : s->cacheName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            c = '_';
    sounds_.push_back(std::move(s));
    return *sounds_.back();
}

void PulseOutput::connect()
{
    pa_proplist* props = gameProperties();
    context_ = pa_context_new_with_proplist(
        api_, QGuiApplication::applicationDisplayName().toUtf8().constData(), props);
    pa_proplist_free(props);
    if (!context_)
        return;
    contextEnded_ = false;
    connectStarted_ = Clock::now();
    pa_context_set_state_callback(context_, onContextState, this);
    // A game does not start a sound server of its own accord.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        dropContext();
}

void PulseOutput::dropContext()
{
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    for (auto& s : sounds_) {
        if (s->upload) {
            pa_stream_set_state_callback(s->upload, nullptr, nullptr);
            pa_stream_set_write_callback(s->upload, nullptr, nullptr);
            pa_stream_unref(s->upload);
            s->upload = nullptr;
        }
        s->data.clear();
        s->data.shrink_to_fit();
        // A new connection may be to a new server, with an empty cache.
        if (s->state != Sound::Bad)
            s->state = Sound::NotSent;
    }
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    contextEnded_ = false;
    startsUnanswered_.clear();
    playing_ = PA_INVALID_INDEX;
}

void PulseOutput::onContextState(pa_context* c, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        for (auto& s : out->sounds_)
            if (s->state == Sound::NotSent)
                out->send(*s);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        out->contextEnded_ = true;
        break;
    default:
        break;
    }
}

void PulseOutput::prepare(const QString& path)
{
    Sound& s = sound(path);
    if (!context_)
        connect();
    else if (ready() && s.state == Sound::NotSent)
        send(s);
}

void PulseOutput::play(const QString& path)
{
    stopCurrent();
    pending_ = nullptr;
    if (path.isEmpty())
        return;
    Sound& s = sound(path);
    if (s.state == Sound::Bad)
        return;
    if (ready() && s.state == Sound::Held) {
        start(s);
        return;
    }
    // Not ready for it yet: it starts once the server holds it, if soon.
    pending_ = &s;
    pendingSince_ = Clock::now();
    if (context_ && !ready() && Clock::now() - connectStarted_ > kConnectWithin)
        dropContext();
    if (!context_)
        connect();
    else if (ready() && s.state == Sound::NotSent)
        send(s);
}

void PulseOutput::send(Sound& s)
{
    std::optional<Wave> wave = readWave(s.path);
    if (!wave) {
        s.state = Sound::Bad;
        return;
    }
    const pa_sample_spec format {PA_SAMPLE_S16NE, std::uint32_t(wave->rate),
                               std::uint8_t(wave->channels)};
    if (!pa_sample_spec_valid(&format)) {
        s.state = Sound::Bad;
        return;
    }
    pa_proplist* props = gameProperties();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, s.mediaName.c_str());
    s.upload = pa_stream_new_with_proplist(context_, s.cacheName.c_str(), &format, nullptr, props);
    pa_proplist_free(props);
    if (!s.upload)
        return;
    s.data = std::move(wave->samples);
    s.sent = 0;
    s.state = Sound::Sending;
    pa_stream_set_state_callback(s.upload, onUploadState, &s);
    pa_stream_set_write_callback(s.upload, onUploadWritable, &s);
    if (pa_stream_connect_upload(s.upload, s.data.size() * sizeof(std::int16_t)) < 0)
        sent(s, false);
}

void PulseOutput::onUploadWritable(pa_stream* stream, size_t bytes, void* sound)
{
    auto& s = *static_cast<Sound*>(sound);
    const size_t total = s.data.size() * sizeof(std::int16_t);
    const size_t n = std::min(bytes, total - s.sent);
    if (n > 0) {
        pa_stream_write(stream, reinterpret_cast<const char*>(s.data.data()) + s.sent, n, nullptr,
                        0, PA_SEEK_RELATIVE);
        s.sent += n;
    }
    if (s.sent == total) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_finish_upload(stream);
    }
}

void PulseOutput::onUploadState(pa_stream* stream, void* sound)
{
    auto& s = *static_cast<Sound*>(sound);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_TERMINATED: // the server has taken it whole
        s.owner->sent(s, true);
        break;
    case PA_STREAM_FAILED:
        s.owner->sent(s, false);
        break;
    default:
        break;
    }
}

void PulseOutput::sent(Sound& s, bool held)
{
    if (s.upload) {
        pa_stream_set_state_callback(s.upload, nullptr, nullptr);
        pa_stream_set_write_callback(s.upload, nullptr, nullptr);
        pa_stream_unref(s.upload);
        s.upload = nullptr;
    }
    s.data.clear();
    s.data.shrink_to_fit();
    // A refusal may be this server's alone: tried again on the next one.
    s.state = held ? Sound::Held : Sound::NotSent;
    if (pending_ == &s) {
        pending_ = nullptr;
        if (held && Clock::now() - pendingSince_ <= kStartWithin)
            start(s);
    }
}

void PulseOutput::start(Sound& s)
{
    pa_proplist* props = gameProperties();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, s.mediaName.c_str());
    // The volume is left to the server, which keeps the player's setting.
    pa_operation* op = pa_context_play_sample_with_proplist(
        context_, s.cacheName.c_str(), nullptr, PA_VOLUME_INVALID, props, onStarted, this);
    pa_proplist_free(props);
    if (op) {
        startsUnanswered_.push_back(serial_);
        pa_operation_unref(op);
    }
}

void PulseOutput::onStarted(pa_context* c, uint32_t index, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    // Answers come in the order asked.
    if (out->startsUnanswered_.empty())
        return;
    const quint32 serial = out->startsUnanswered_.front();
    out->startsUnanswered_.pop_front();
    if (index == PA_INVALID_INDEX)
        return;
    if (serial == out->serial_)
        out->playing_ = index;
    else
        pa_operation_unref(pa_context_kill_sink_input(c, index, nullptr, nullptr));
}

void PulseOutput::stopCurrent()
{
    ++serial_;
    if (playing_ != PA_INVALID_INDEX && ready()) {
        // It may have ended already; the server then just says so.
        if (pa_operation* op = pa_context_kill_sink_input(context_, playing_, nullptr, nullptr))
            pa_operation_unref(op);
    }
    playing_ = PA_INVALID_INDEX;
}

} // namespace

std::unique_ptr<SoundOutput> makePulseOutput()
{
    auto out = std::make_unique<PulseOutput>();
    if (!out->usable())
        return nullptr;
    return out;
}

std::optional<Wave> readWave(const QString& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    std::optional<Wave> wave;
    if (info.channels >= 1 && info.channels <= int(PA_CHANNELS_MAX) && info.samplerate >= 1
        && info.samplerate <= int(PA_RATE_MAX) && info.frames > 0
        && info.frames <= sf_count_t(kLongestSeconds) * info.samplerate) {
        wave.emplace();
        wave->rate = info.samplerate;
        wave->channels = info.channels;
        wave->samples.resize(size_t(info.frames) * size_t(info.channels));
        const sf_count_t frames = sf_readf_short(file, wave->samples.data(), info.frames);
        if (frames <= 0)
            wave.reset();
        else
            wave->samples.resize(size_t(frames) * size_t(info.channels));
    }
    sf_close(file);
    return wave;
}
