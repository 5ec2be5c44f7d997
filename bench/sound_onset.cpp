// How soon the spin sound reaches the sound server after the lever's
// release, against an already-connected client playing the same file.
//
//   sound_onset KOLBRIX SOUND.wav [--games N] [--pulls K]
//
// Needs an X server (DISPLAY) and a PulseAudio server (PULSE_SERVER) whose
// default sink is a null sink that nothing else plays to, as bench/report.sh
// sets up. Everything is timed on one clock, against the sound as the null
// sink's monitor gets it: the sink renders each stream as it mixes it, so a
// sound's first sample shows there as soon as the server plays it.
//
// The game is started N times (default 3) and pulled K times each (default
// 5): its first pull and its later ones are told apart. A pull is real X
// input (XTEST) and timed from the moment the X server has the release.
// Between pulls, with the same server and the same recorder, the reference
// client plays the same file in two ways, each timed from its call:
//   warm stream  a client connected with its playback stream open (as after
//                pa_simple_new, or a paplay waiting for input) writes the
//                whole file and starts it (as pa_simple_write + drain do);
//   warm sample  a client connected with the file already in the server's
//                sample cache asks for it to be played.
// The game must start within 15 ms of the warm stream.
#include "platform/soundout/pulseoutput.h"

#include <pulse/pulseaudio.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = 44100;
// Any sample this far from silence; the null sink's silence is exact zeros.
constexpr int kLoud = 64;
// Window, credit box and lever places, in the window's own pixels.
constexpr int kWindowWidth = 810, kWindowHeight = 512;
constexpr int kOkX = 208 + 120 + 37, kOkY = 38 + 368 + 12;
constexpr int kLeverX = 765, kLeverY = 256;

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "sound_onset: %s\n", what);
    std::exit(1);
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// --- The sound server side -------------------------------------------------

// One threaded main loop for the recorder and the reference client.
class Pulse {
public:
    Pulse()
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_ || pa_threaded_mainloop_start(loop_) < 0)
            die("cannot start a PulseAudio main loop");
    }
    ~Pulse()
    {
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    pa_threaded_mainloop* loop() { return loop_; }
    pa_mainloop_api* api() { return pa_threaded_mainloop_get_api(loop_); }

    // Waits, the loop locked, until `done` holds or the time is up.
    template <class Done>
    bool waitLocked(Done done, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(1ms);
            pa_threaded_mainloop_lock(loop_);
        }
        return true;
    }

    pa_context* connect(const char* name)
    {
        pa_context* c = pa_context_new(api(), name);
        pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        const bool ok = waitLocked([c] {
            const auto s = pa_context_get_state(c);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        }, 5000ms);
        if (!ok || pa_context_get_state(c) != PA_CONTEXT_READY)
            die("cannot connect to the sound server (is PULSE_SERVER set?)");
        return c;
    }

private:
    pa_threaded_mainloop* loop_;
};

// Records the default sink's monitor and notes when sound shows up.
class Monitor {
public:
    explicit Monitor(Pulse& pulse) : pulse_(pulse)
    {
        context_ = pulse.connect("sound_onset monitor");
        const pa_sample_spec spec {PA_SAMPLE_S16NE, kRate, 1};
        stream_ = pa_stream_new(context_, "monitor", &spec, nullptr);
        pa_stream_set_read_callback(stream_, onRead, this);
        // Small fragments, so the sink mixes and hands over in small steps.
        pa_buffer_attr attr {};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(pa_usec_to_bytes(2000, &spec));
        if (pa_stream_connect_record(stream_, "@DEFAULT_MONITOR@", &attr,
                                     PA_STREAM_ADJUST_LATENCY) < 0)
            die("cannot record the default sink's monitor");
        pulse.waitLocked([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                         5000ms);
    }

    // From now on, the first sound heard is the one waited for.
    void arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        onset_.reset();
    }
    std::optional<Clock::time_point> onset(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return onset_.has_value(); });
        armed_ = false;
        return onset_;
    }
    // Waits until nothing has sounded for `quiet`.
    bool waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        std::unique_lock lock(mutex_);
        while (Clock::now() - lastLoud_ < quiet) {
            if (Clock::now() > deadline)
                return false;
            changed_.wait_for(lock, 10ms);
        }
        return true;
    }

private:
    Pulse& pulse_;
    pa_context* context_;
    pa_stream* stream_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    std::optional<Clock::time_point> onset_;
    Clock::time_point lastLoud_ {};

    static void onRead(pa_stream* s, size_t, void* self)
    {
        auto* m = static_cast<Monitor*>(self);
        const auto now = Clock::now();
        const void* data;
        size_t bytes;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0
               && bytes > 0) {
            if (data) {
                const auto* samples = static_cast<const std::int16_t*>(data);
                const size_t n = bytes / 2;
                std::lock_guard lock(m->mutex_);
                for (size_t i = 0; i < n; ++i) {
                    if (std::abs(int(samples[i])) < kLoud)
                        continue;
                    // The chunk has just come; its later samples are the newer.
                    const auto at = now - std::chrono::microseconds((n - i) * 1000000 / kRate);
                    m->lastLoud_ = std::max(m->lastLoud_, at);
                    if (m->armed_ && !m->onset_)
                        m->onset_ = at;
                }
                m->changed_.notify_all();
            }
            pa_stream_drop(s);
        }
    }
};

// A client of its own, connected ahead, that plays the same file.
class Reference {
public:
    Reference(Pulse& pulse, const Wave& wave) : pulse_(pulse), wave_(wave)
    {
        context_ = pulse.connect("sound_onset reference");
        const pa_sample_spec spec {PA_SAMPLE_S16NE, std::uint32_t(wave.rate),
                                   std::uint8_t(wave.channels)};
        bytes_ = wave.samples.size() * 2;

        stream_ = pa_stream_new(context_, "reference stream", &spec, nullptr);
        pa_stream_connect_playback(stream_, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr,
                                   nullptr);
        pulse.waitLocked([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                         5000ms);

        pa_stream* upload = pa_stream_new(context_, kSample, &spec, nullptr);
        pa_stream_connect_upload(upload, bytes_);
        pulse.waitLocked([upload] { return pa_stream_get_state(upload) == PA_STREAM_READY; },
                         5000ms);
        pa_stream_write(upload, wave.samples.data(), bytes_, nullptr, 0, PA_SEEK_RELATIVE);
        pa_stream_finish_upload(upload);
        pulse.waitLocked([upload] { return pa_stream_get_state(upload) == PA_STREAM_TERMINATED; },
                         5000ms);
        pa_stream_unref(upload);
    }

    Clock::time_point playStream()
    {
        const auto at = Clock::now();
        pa_stream_write(stream_, wave_.samples.data(), bytes_, nullptr, 0, PA_SEEK_RELATIVE);
        pa_operation_unref(pa_stream_trigger(stream_, nullptr, nullptr));
        return at;
    }
    Clock::time_point playSample()
    {
        const auto at = Clock::now();
        pa_operation_unref(
            pa_context_play_sample(context_, kSample, nullptr, PA_VOLUME_NORM, nullptr, nullptr));
        return at;
    }

private:
    static constexpr const char* kSample = "sound_onset-reference";
    Pulse& pulse_;
    const Wave& wave_;
    pa_context* context_;
    pa_stream* stream_;
    size_t bytes_ = 0;
};

// --- The game on the X server -------------------------------------------

class Desk {
public:
    Desk()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_))
            die("cannot open the X display (is DISPLAY set?)");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        pidAtom_ = atom("_NET_WM_PID");
        protocolsAtom_ = atom("WM_PROTOCOLS");
        deleteAtom_ = atom("WM_DELETE_WINDOW");
    }
    ~Desk() { xcb_disconnect(conn_); }

    // The viewable windows of a process, its main window first.
    std::vector<xcb_window_t> windowsOf(pid_t pid)
    {
        std::vector<xcb_window_t> found;
        collect(root_, pid, 0, found);
        std::stable_partition(found.begin(), found.end(), [this](xcb_window_t w) {
            auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
            const bool main = g && g->width == kWindowWidth && g->height == kWindowHeight;
            free(g);
            return main;
        });
        return found;
    }
    void origin(xcb_window_t w, int& x, int& y)
    {
        auto* t = xcb_translate_coordinates_reply(
            conn_, xcb_translate_coordinates(conn_, w, root_, 0, 0), nullptr);
        x = t ? t->dst_x : 0;
        y = t ? t->dst_y : 0;
        free(t);
    }
    void move(int x, int y) { xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, 0, root_, x, y, 0); }
    void button(bool down)
    {
        const std::uint8_t type = down ? std::uint8_t(XCB_BUTTON_PRESS) : std::uint8_t(XCB_BUTTON_RELEASE);
        xcb_test_fake_input(conn_, type, 1, 0, root_, 0, 0, 0);
    }
    // A round trip: the X server has handled everything sent before.
    void sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }
    // Closes a window as its close box would.
    void close(xcb_window_t w)
    {
        xcb_client_message_event_t ev {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = protocolsAtom_;
        ev.data.data32[0] = deleteAtom_;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(conn_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        sync();
    }

private:
    xcb_connection_t* conn_;
    xcb_window_t root_;
    xcb_atom_t pidAtom_, protocolsAtom_, deleteAtom_;

    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    // Window managers put a frame around each window: look two levels down.
    void collect(xcb_window_t parent, pid_t pid, int depth, std::vector<xcb_window_t>& found)
    {
        auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, parent), nullptr);
        if (!tree)
            return;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = kids[i];
            auto* attr = xcb_get_window_attributes_reply(
                conn_, xcb_get_window_attributes(conn_, w), nullptr);
            const bool viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attr);
            if (!viewable)
                continue;
            auto* prop = xcb_get_property_reply(
                conn_, xcb_get_property(conn_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool ours = prop && xcb_get_property_value_length(prop) == 4
                && *static_cast<const std::uint32_t*>(xcb_get_property_value(prop))
                    == std::uint32_t(pid);
            free(prop);
            if (ours)
                found.push_back(w);
            else if (depth < 2)
                collect(w, pid, depth + 1, found);
        }
        free(tree);
    }
};

class Game {
public:
    Game(const char* program, Desk& desk) : desk_(desk)
    {
        char* argv[] = {const_cast<char*>(program), nullptr};
        if (posix_spawn(&pid_, program, nullptr, nullptr, argv, environ) != 0)
            die("cannot start the game");
        const auto deadline = Clock::now() + 20s;
        for (;;) {
            auto windows = desk_.windowsOf(pid_);
            if (!windows.empty()) {
                window_ = windows.front();
                break;
            }
            if (Clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_)
                die("the game's window did not show");
            std::this_thread::sleep_for(20ms);
        }
        desk_.origin(window_, x_, y_);
    }
    ~Game()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    void click(int x, int y)
    {
        desk_.move(x_ + x, y_ + y);
        desk_.button(true);
        desk_.button(false);
        desk_.sync();
    }
    // Returns when the X server has the release.
    Clock::time_point pull()
    {
        desk_.move(x_ + kLeverX, y_ + kLeverY);
        desk_.button(true);
        desk_.sync();
        std::this_thread::sleep_for(60ms);
        desk_.button(false);
        desk_.sync();
        return Clock::now();
    }
    // Closes a win message, if one is open; says whether one was.
    bool closeMessages()
    {
        bool any = false;
        for (xcb_window_t w : desk_.windowsOf(pid_))
            if (w != window_) {
                desk_.close(w);
                any = true;
            }
        return any;
    }

private:
    Desk& desk_;
    pid_t pid_ = 0;
    xcb_window_t window_ = 0;
    int x_ = 0, y_ = 0;
};

// --- Figures ----------------------------------------------------------------

struct Series {
    explicit Series(const char* l) : label(l) {}
    const char* label;
    std::vector<double> ms;
    int missed = 0;

    double median() const
    {
        if (ms.empty())
            return -1;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    void print() const
    {
        if (ms.empty()) {
            std::printf("   %-34s %4d %8s %8s %8s  (%d without sound)\n", label, 0, "-", "-", "-",
                        missed);
            return;
        }
        std::printf("   %-34s %4zu %8.1f %8.1f %8.1f", label, ms.size(), median(),
                    *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
        if (missed)
            std::printf("  (%d without sound)", missed);
        std::printf("\n");
    }
};

void measure(Monitor& monitor, Series& series, const std::function<Clock::time_point()>& trigger)
{
    if (!monitor.waitQuiet(200ms, 5s))
        die("the sink never fell quiet");
    monitor.arm();
    const Clock::time_point at = trigger();
    if (auto onset = monitor.onset(1500ms))
        series.ms.push_back(ms(*onset - at));
    else
        ++series.missed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_onset KOLBRIX SOUND.wav [--games N] [--pulls K]\n");
        return 2;
    }
    const char* program = argv[1];
    int games = 3, pulls = 5;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--games"))
            games = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--pulls"))
            pulls = std::clamp(std::atoi(argv[i + 1]), 1, 9);
    }
    const std::optional<Wave> wave = readWave(QString::fromLocal8Bit(argv[2]));
    if (!wave)
        die("cannot read the sound file");

    Pulse pulse;
    pa_threaded_mainloop_lock(pulse.loop());
    Monitor monitor(pulse);
    Reference reference(pulse, *wave);
    pa_threaded_mainloop_unlock(pulse.loop());
    Desk desk;

    Series stream("reference, warm stream"), sample("reference, warm cached sample");
    Series first("kolbrix, first pull"), later("kolbrix, later pulls");
    auto locked = [&pulse](auto play) {
        return [&pulse, play]() {
            pa_threaded_mainloop_lock(pulse.loop());
            const Clock::time_point at = play();
            pa_threaded_mainloop_unlock(pulse.loop());
            return at;
        };
    };
    const auto playStream = locked([&reference] { return reference.playStream(); });
    const auto playSample = locked([&reference] { return reference.playSample(); });

    // The null sink renders ahead by whatever latency it had before the
    // recorder asked for less: a sound before that has run out shows late.
    // One sound to be sure of it, not counted.
    std::this_thread::sleep_for(2500ms);
    Series warmUp("warm-up");
    measure(monitor, warmUp, playSample);

    for (int g = 0; g < games; ++g) {
        std::fprintf(stderr, "game %d of %d ...\n", g + 1, games);
        Game game(program, desk);
        // As quick as a player: Ok as the window shows, the lever just after.
        std::this_thread::sleep_for(100ms);
        game.click(kOkX, kOkY);
        std::this_thread::sleep_for(200ms);
        for (int p = 0; p < pulls; ++p) {
            measure(monitor, p == 0 ? first : later, [&game] { return game.pull(); });
            // The spin ends with the draw; a win opens its message.
            std::this_thread::sleep_for(2200ms);
            if (game.closeMessages())
                std::this_thread::sleep_for(300ms);
            measure(monitor, stream, playStream);
            measure(monitor, sample, playSample);
        }
    }

    std::printf("Sound onset: from the lever's release (the reference's call) to the first\n"
                "sample at the null sink's monitor, ms. %d games of %d pulls.\n",
                games, pulls);
    std::printf("   %-34s %4s %8s %8s %8s\n", "", "n", "median", "min", "max");
    for (const Series* s : {&stream, &sample, &first, &later})
        s->print();
    const double floor = stream.median();
    for (const Series* s : {&first, &later}) {
        const double over = s->median() - floor;
        std::printf("   aim: %s within 15 ms of the warm stream: %+.1f ms -> %s\n", s->label, over,
                    !s->ms.empty() && s->missed == 0 && over <= 15 ? "ok" : "OVER");
    }
    return 0;
}
