// When a sound starts at the sound server, seen from outside the program
// that plays it: the monitor of the server's sink is recorded with each
// sample placed on CLOCK_MONOTONIC (the clock the X tools time input with),
// and a wave file's start is found in the recording by its shape, so it does
// not matter how the player feeds the server (one stream per sound or one
// stream for all, clicks with gaps of silence, a sound cut by the next).
//
//   sound_onset record DIR [--floor FILE --plays N --gap-ms G]
//       Records the default sink's monitor into DIR until SIGINT or SIGTERM
//       (time nothing in its first 3 s: "recording T" in events; an idle
//       sink takes a while to mix in the small blocks asked for), and notes when the server gains or loses a playback stream. With
//       --floor it is also the floor to compare a player with: a client
//       connected from the start, holding FILE in memory, that plays it N
//       times, G ms apart, each on a stream of its own made when asked; it
//       then stops by itself. DIR gets monitor.s16 (mono, 16 bits), clock
//       (rate, the time of sample 0) and events ("trigger T N" for each
//       play, "input-new T INDEX APP | MEDIA", "input-remove T INDEX").
//   sound_onset find DIR
//       Reads lines "LABEL FILE FROM_NS TO_NS" and prints for each
//       "onset LABEL T NCC": T the time at which FILE's first audible
//       sample was played between FROM (less 50 ms, the clock's margin)
//       and TO, NCC how well it matched
//       (1 is the file itself); "onset LABEL none NCC" when it is not there.
//
// A sample's time is when the server's sink played it: the monitor hands
// out what the sink has played, block by block (held back by as much as the
// server may still rewind, so the recording is what was really played), and
// the recording's n-th sample is placed at t0 + n / rate, t0 taken from the
// earliest that samples were delivered around it (the lower envelope of
// arrival time less position). Good to a millisecond or two.
#include <pulse/pulseaudio.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int64_t kMsNs = 1'000'000;
// How well a stretch of the recording must match a sound's start to be it.
constexpr double kMatch = 0.9;

int64_t nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Wave {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> interleaved;
    std::vector<float> mono;
};

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// A 16-bit PCM wave file, or rate 0.
Wave readWave(const std::string& path)
{
    Wave w;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return w;
    int bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t len = le32(&b[at + 4]);
        const unsigned char* body = &b[at + 8];
        if (at + 8 + len > b.size())
            break;
        if (!std::memcmp(&b[at], "fmt ", 4) && len >= 16) {
            if (le16(body) != 1)
                return w;
            w.channels = le16(body + 2);
            w.rate = int(le32(body + 4));
            bits = le16(body + 14);
        } else if (!std::memcmp(&b[at], "data", 4) && bits == 16 && w.channels > 0) {
            w.interleaved.resize(len / 2);
            std::memcpy(w.interleaved.data(), body, w.interleaved.size() * 2);
        }
        at += 8 + len + (len & 1);
    }
    if (bits != 16 || w.interleaved.empty()) {
        w.rate = 0;
        return w;
    }
    w.mono.resize(w.interleaved.size() / size_t(w.channels));
    for (size_t i = 0; i < w.mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < w.channels; ++c)
            sum += w.interleaved[i * size_t(w.channels) + size_t(c)];
        w.mono[i] = sum / float(w.channels) / 32768.0f;
    }
    return w;
}

// --- record ---------------------------------------------------------------

struct Recorder {
    pa_mainloop* loop = nullptr;
    pa_context* ctx = nullptr;
    pa_context* floorCtx = nullptr;
    pa_stream* rec = nullptr;
    std::string dir;
    FILE* events = nullptr;
    std::vector<int16_t> samples;
    int64_t t0 = INT64_MAX;
    std::vector<double> lagMs; // each delivery's lateness over the envelope, filled at the end
    std::vector<std::pair<int64_t, size_t>> deliveries;
    unsigned overflows = 0;
    bool started = false;

    // The floor.
    Wave floorWave;
    int plays = 0, played = 0, gapMs = 2500;
    bool floorReady = false;

    void event(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(events, fmt, ap);
        va_end(ap);
        std::fflush(events);
    }
    void quit(int rc) { pa_mainloop_quit(loop, rc); }
};

void onRead(pa_stream* s, size_t, void* ud)
{
    auto* r = static_cast<Recorder*>(ud);
    const int64_t at = nowNs();
    const void* data;
    size_t n;
    while (pa_stream_readable_size(s) > 0) {
        if (pa_stream_peek(s, &data, &n) < 0 || n == 0)
            break;
        const size_t count = n / 2;
        if (data) {
            const auto* p = static_cast<const int16_t*>(data);
            r->samples.insert(r->samples.end(), p, p + count);
        } else {
            r->samples.insert(r->samples.end(), count, 0); // a hole: silence
        }
        pa_stream_drop(s);
    }
    const size_t end = r->samples.size();
    r->deliveries.emplace_back(at, end);
    r->t0 = std::min(r->t0, at - int64_t(double(end) * 1e9 / kRate));
}

void onOverflow(pa_stream*, void* ud) { ++static_cast<Recorder*>(ud)->overflows; }

void onInputInfo(pa_context*, const pa_sink_input_info* i, int eol, void* ud)
{
    if (eol || !i)
        return;
    auto* r = static_cast<Recorder*>(ud);
    const char* app = pa_proplist_gets(i->proplist, PA_PROP_APPLICATION_NAME);
    const char* media = pa_proplist_gets(i->proplist, PA_PROP_MEDIA_NAME);
    r->event("input-info %u %s | %s\n", i->index, app ? app : "?", media ? media : "?");
}

void onSubscribe(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* ud)
{
    auto* r = static_cast<Recorder*>(ud);
    const int64_t at = nowNs();
    if ((t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
        return;
    switch (t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
    case PA_SUBSCRIPTION_EVENT_NEW:
        r->event("input-new %lld %u\n", (long long)at, index);
        pa_operation_unref(pa_context_get_sink_input_info(c, index, onInputInfo, r));
        break;
    case PA_SUBSCRIPTION_EVENT_REMOVE:
        r->event("input-remove %lld %u\n", (long long)at, index);
        break;
    default:
        break;
    }
}

void schedulePlay(Recorder* r, int delayMs);

struct FloorPlay {
    Recorder* r;
    size_t pos = 0;
};

void onFloorDrained(pa_stream* s, int, void* ud)
{
    delete static_cast<FloorPlay*>(ud);
    pa_stream_disconnect(s);
    pa_stream_unref(s);
}

void onFloorWrite(pa_stream* s, size_t nbytes, void* ud)
{
    auto* f = static_cast<FloorPlay*>(ud);
    const auto& pcm = f->r->floorWave.interleaved;
    const size_t left = (pcm.size() - f->pos) * 2;
    const size_t n = std::min(nbytes, left);
    if (n > 0) {
        pa_stream_write(s, pcm.data() + f->pos, n, nullptr, 0, PA_SEEK_RELATIVE);
        f->pos += n / 2;
    }
    if (f->pos >= pcm.size()) {
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_operation_unref(pa_stream_drain(s, onFloorDrained, f));
    }
}

// One play of the floor: the connected client makes a stream and fills it
// from memory, as a light player does for each sound.
void playFloor(pa_mainloop_api*, pa_time_event* e, const struct timeval*, void* ud)
{
    auto* r = static_cast<Recorder*>(ud);
    (void)e;
    const int64_t at = nowNs();
    ++r->played;
    r->event("trigger %lld %d\n", (long long)at, r->played);
    pa_sample_spec format {PA_SAMPLE_S16LE, uint32_t(r->floorWave.rate), uint8_t(r->floorWave.channels)};
    pa_stream* s = pa_stream_new(r->floorCtx, "floor", &format, nullptr);
    auto* f = new FloorPlay {r};
    pa_stream_set_write_callback(s, onFloorWrite, f);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(40 * PA_USEC_PER_MSEC, &format));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    pa_stream_connect_playback(s, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    if (r->played < r->plays)
        schedulePlay(r, r->gapMs);
    else
        schedulePlay(r, -(r->gapMs + 1500)); // then stop
}

void stopLater(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* ud)
{
    static_cast<Recorder*>(ud)->quit(0);
}

void schedulePlay(Recorder* r, int delayMs)
{
    const bool stop = delayMs < 0;
    const pa_usec_t when = pa_rtclock_now() + pa_usec_t(std::abs(delayMs)) * PA_USEC_PER_MSEC;
    pa_time_event* e = pa_context_rttime_new(r->floorCtx, when, stop ? stopLater : playFloor, r);
    (void)e;
}

void maybeStartFloor(Recorder* r)
{
    if (r->plays > 0 && r->floorReady && r->started && r->played == 0)
        // An idle sink mixes in blocks of up to 2 s, and takes the small
        // blocks the recording asks for only after its current one: give it
        // those and a second of silence on record first.
        schedulePlay(r, 3000);
}

void onRecordState(pa_stream* s, void* ud)
{
    auto* r = static_cast<Recorder*>(ud);
    if (pa_stream_get_state(s) == PA_STREAM_READY) {
        r->started = true;
        r->event("recording %lld %s\n", (long long)nowNs(), pa_stream_get_device_name(s));
        maybeStartFloor(r);
    } else if (pa_stream_get_state(s) == PA_STREAM_FAILED) {
        std::fprintf(stderr, "sound_onset: recording failed: %s\n",
                     pa_strerror(pa_context_errno(r->ctx)));
        r->quit(1);
    }
}

void onServerInfo(pa_context* c, const pa_server_info* info, void* ud)
{
    auto* r = static_cast<Recorder*>(ud);
    const std::string monitor = std::string(info->default_sink_name) + ".monitor";
    pa_sample_spec format {PA_SAMPLE_S16LE, kRate, 1};
    r->rec = pa_stream_new(c, "monitor", &format, nullptr);
    pa_stream_set_read_callback(r->rec, onRead, r);
    pa_stream_set_overflow_callback(r->rec, onOverflow, r);
    pa_stream_set_state_callback(r->rec, onRecordState, r);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    // Small deliveries place each sample closely in time; the sink then
    // mixes in blocks as small.
    attr.fragsize = uint32_t(pa_usec_to_bytes(5 * PA_USEC_PER_MSEC, &format));
    if (pa_stream_connect_record(r->rec, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        std::fprintf(stderr, "sound_onset: cannot record %s\n", monitor.c_str());
        r->quit(1);
    }
    pa_context_set_subscribe_callback(c, onSubscribe, r);
    pa_operation_unref(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
}

void onContextState(pa_context* c, void* ud)
{
    auto* r = static_cast<Recorder*>(ud);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        if (c == r->ctx) {
            pa_operation_unref(pa_context_get_server_info(c, onServerInfo, r));
        } else {
            r->floorReady = true;
            maybeStartFloor(r);
        }
        break;
    case PA_CONTEXT_FAILED:
        std::fprintf(stderr, "sound_onset: no sound server: %s\n", pa_strerror(pa_context_errno(c)));
        r->quit(1);
        break;
    default:
        break;
    }
}

void onSignal(pa_mainloop_api*, pa_signal_event*, int, void* ud) { static_cast<Recorder*>(ud)->quit(0); }

bool writeOutputs(Recorder& r)
{
    FILE* f = std::fopen((r.dir + "/monitor.s16").c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(r.samples.data(), 2, r.samples.size(), f);
    std::fclose(f);
    std::vector<double> lag;
    for (auto [at, end] : r.deliveries)
        lag.push_back(double(at - r.t0) / 1e6 - double(end) * 1000.0 / kRate);
    std::sort(lag.begin(), lag.end());
    FILE* c = std::fopen((r.dir + "/clock").c_str(), "w");
    if (!c)
        return false;
    std::fprintf(c, "rate %d\nt0_ns %lld\nsamples %zu\ndeliveries %zu\noverflows %u\n", kRate,
                 (long long)r.t0, r.samples.size(), r.deliveries.size(), r.overflows);
    if (!lag.empty())
        std::fprintf(c, "delivery_lag_ms_median %.3f\ndelivery_lag_ms_p95 %.3f\n",
                     lag[lag.size() / 2], lag[lag.size() * 95 / 100]);
    std::fclose(c);
    FILE* d = std::fopen((r.dir + "/deliveries").c_str(), "w");
    if (!d)
        return false;
    for (auto [at, end] : r.deliveries)
        std::fprintf(d, "%lld %zu\n", (long long)at, end);
    std::fclose(d);
    return true;
}

int record(int argc, char** argv)
{
    Recorder r;
    r.dir = argv[2];
    std::string floorFile;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--floor"))
            floorFile = argv[i + 1];
        else if (!std::strcmp(argv[i], "--plays"))
            r.plays = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--gap-ms"))
            r.gapMs = std::atoi(argv[i + 1]);
    }
    if (!floorFile.empty()) {
        r.floorWave = readWave(floorFile);
        if (!r.floorWave.rate) {
            std::fprintf(stderr, "sound_onset: %s is not a 16-bit PCM wave file\n", floorFile.c_str());
            return 1;
        }
        r.plays = std::max(r.plays, 1);
    } else {
        r.plays = 0;
    }
    r.events = std::fopen((r.dir + "/events").c_str(), "w");
    if (!r.events) {
        std::fprintf(stderr, "sound_onset: cannot write in %s\n", r.dir.c_str());
        return 1;
    }
    r.samples.reserve(size_t(kRate) * 240);
    r.loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(r.loop);
    pa_signal_init(api);
    pa_signal_new(SIGINT, onSignal, &r);
    pa_signal_new(SIGTERM, onSignal, &r);
    r.ctx = pa_context_new(api, "kolbrix-bench-monitor");
    pa_context_set_state_callback(r.ctx, onContextState, &r);
    if (pa_context_connect(r.ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        std::fprintf(stderr, "sound_onset: no sound server\n");
        return 1;
    }
    if (r.plays > 0) {
        r.floorCtx = pa_context_new(api, "kolbrix-bench-floor");
        pa_context_set_state_callback(r.floorCtx, onContextState, &r);
        pa_context_connect(r.floorCtx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    }
    int rc = 0;
    pa_mainloop_run(r.loop, &rc);
    if (r.rec)
        pa_stream_disconnect(r.rec);
    const bool written = writeOutputs(r);
    std::fclose(r.events);
    return written ? rc : 1;
}

// --- find -----------------------------------------------------------------

int find(int, char** argv)
{
    const std::string dir = argv[2];
    std::ifstream clock(dir + "/clock");
    std::map<std::string, std::string> kv;
    for (std::string k, v; clock >> k >> v;)
        kv[k] = v;
    const int rate = std::atoi(kv["rate"].c_str());
    const int64_t t0 = std::atoll(kv["t0_ns"].c_str());
    std::ifstream raw(dir + "/monitor.s16", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), {});
    std::vector<float> m(bytes.size() / 2);
    for (size_t i = 0; i < m.size(); ++i) {
        int16_t s;
        std::memcpy(&s, &bytes[i * 2], 2);
        m[i] = float(s) / 32768.0f;
    }
    if (rate <= 0 || m.empty()) {
        std::fprintf(stderr, "sound_onset: no recording in %s\n", dir.c_str());
        return 1;
    }
    // Where the server's delivery delay changed (a stream asking for
    // another latency changes the sink's blocks), one t0 for the whole
    // recording is off by a little: each onset takes the envelope of the
    // deliveries around it.
    std::vector<std::pair<int64_t, int64_t>> deliveries; // arrival, that less end / rate
    {
        std::ifstream in(dir + "/deliveries");
        long long at;
        size_t end;
        while (in >> at >> end)
            deliveries.emplace_back(at, at - int64_t(double(end) * 1e9 / rate));
    }
    const auto localT0 = [&](int64_t near) {
        int64_t best = INT64_MAX;
        for (auto [at, base] : deliveries)
            if (at > near - 1000 * kMsNs && at < near + 1000 * kMsNs)
                best = std::min(best, base);
        return best == INT64_MAX ? t0 : best;
    };

    // Running energy, for the norm of each window of the recording.
    std::vector<double> energy(m.size() + 1, 0.0);
    for (size_t i = 0; i < m.size(); ++i)
        energy[i + 1] = energy[i] + double(m[i]) * m[i];

    struct Template {
        std::vector<float> t;
        double norm = 0;
    };
    std::map<std::string, Template> templates;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string label, file;
        long long from = 0, to = 0;
        if (!(in >> label >> file >> from >> to))
            continue;
        auto it = templates.find(file);
        if (it == templates.end()) {
            Template tp;
            const Wave w = readWave(file);
            if (w.rate == rate) {
                // From the first audible sample, 60 ms of the sound: a
                // sound of repeated clicks would match at each click with
                // less.
                size_t j0 = 0;
                while (j0 < w.mono.size() && std::fabs(w.mono[j0]) < 0.02f)
                    ++j0;
                const size_t len = std::min(size_t(rate) * 60 / 1000, w.mono.size() - j0);
                if (j0 + len <= w.mono.size())
                    tp.t.assign(w.mono.begin() + long(j0), w.mono.begin() + long(j0 + len));
                for (float x : tp.t)
                    tp.norm += double(x) * x;
                tp.norm = std::sqrt(tp.norm);
            } else {
                std::fprintf(stderr, "sound_onset: %s: not a 16-bit wave file at %d Hz\n",
                             file.c_str(), rate);
            }
            it = templates.emplace(file, std::move(tp)).first;
        }
        const Template& tp = it->second;
        const auto index = [&](long long ns) {
            return std::clamp<long long>((ns - t0) * rate / 1000000000, 0, (long long)m.size());
        };
        const size_t len = tp.t.size();
        // The clock is good to a millisecond or two: look a little before.
        const long long lo = index(from - 50 * kMsNs);
        const long long hi = std::min<long long>(index(to), (long long)m.size() - (long long)len);
        // The earliest place that matches as well as the best: a sound of
        // like clicks matches at each, but its start comes first; a tone
        // matches a period early almost as well, but not as well.
        std::vector<std::pair<long long, double>> scores;
        double best = 0;
        const float lead = 0.25f * std::fabs(len ? tp.t[0] : 0.0f);
        for (long long i = lo; len > 0 && i < hi; ++i) {
            const float* x = &m[size_t(i)];
            if (std::fabs(x[0]) < lead)
                continue;
            const double e = energy[size_t(i) + len] - energy[size_t(i)];
            if (e < 1e-9)
                continue;
            double dot = 0;
            for (size_t k = 0; k < len; ++k)
                dot += double(tp.t[k]) * x[k];
            const double ncc = dot / (tp.norm * std::sqrt(e));
            scores.emplace_back(i, ncc);
            best = std::max(best, ncc);
        }
        long long at = -1;
        for (auto [i, ncc] : scores)
            if (ncc >= best - 0.002) {
                at = i;
                break;
            }
        const int64_t roughly = t0 + at * 1000000000LL / rate;
        if (at >= 0 && best >= kMatch)
            std::printf("onset %s %lld %.3f\n", label.c_str(),
                        (long long)(localT0(roughly) + at * 1000000000LL / rate), best);
        else
            std::printf("onset %s none %.3f\n", label.c_str(), best);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && !std::strcmp(argv[1], "record"))
        return record(argc, argv);
    if (argc >= 3 && !std::strcmp(argv[1], "find"))
        return find(argc, argv);
    std::fprintf(stderr, "usage: %s record DIR [--floor FILE --plays N --gap-ms G]\n"
                 "       %s find DIR < LABEL FILE FROM_NS TO_NS lines\n", argv[0], argv[0]);
    return 2;
}
