// Start-up as the X server sees it, for programs compared side by side:
// from the moment a program is started to the moment its window's first
// whole frame of pixels has reached the X server (the window mapped, then
// damage covering all of it, with more than one colour in it), and its
// resident memory a while after the start. The programs run unchanged and
// in turn (A B A B ...), so a busy machine weighs on each alike.
//
//   first_frame [--runs N] [--warmup W] [--rss-runs R] [--rss-at MS]
//               -- NAME PROGRAM [ARGS...] [-- NAME PROGRAM [ARGS...]] ...
//
// Prints one line per run and a summary per program:
//   run NAME I frame_ms F map_ms M
//   rss NAME I rss_kib K hwm_kib H anon_kib A   (A: anonymous, the program's own)
//   result NAME.frame.median ... (and .min, .max, .mean, rss.median)
// Needs an X server without a window manager (one is started for it by
// bench/report.sh), so that the program's window is a child of the root.
#include "xwatch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

using namespace xwatch;

namespace {

constexpr int64_t kMsNs = 1'000'000;

struct Program {
    std::string name;
    std::vector<char*> argv; // null-terminated
    std::vector<double> frameMs, mapMs, rssKib, anonKib;
};

struct Sample {
    double frameMs = NAN, mapMs = NAN;
    long rssKib = -1, hwmKib = -1, anonKib = -1;
};

long procField(pid_t pid, const char* file, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// Whether the window shows more than one colour: a window the server only
// filled with its background is not the program's frame yet.
bool hasContent(Display* dpy, const Rect& r)
{
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, unsigned(r.w), unsigned(r.h),
                            AllPlanes, ZPixmap);
    if (!img)
        return false;
    const unsigned long first = XGetPixel(img, 0, 0);
    bool varied = false;
    for (int y = 0; y < r.h && !varied; y += 3)
        for (int x = 0; x < r.w && !varied; x += 3)
            varied = XGetPixel(img, x, y) != first;
    XDestroyImage(img);
    return varied;
}

class Watcher {
public:
    explicit Watcher(Display* dpy)
        : dpy_(dpy), pump_(dpy)
    {
        damageBase_ = damageEventBase(dpy);
        const Window root = DefaultRootWindow(dpy);
        XSelectInput(dpy, root, SubstructureNotifyMask);
        // Damage anywhere on the screen: a window's own damage object could
        // only be made once the window exists, and might miss its first paint.
        XDamageCreate(dpy, root, XDamageReportRawRectangles);
        XSync(dpy, False);
        // Windows there before (the X server's own, a leftover) are not ours.
        Window r, p, *children = nullptr;
        unsigned count = 0;
        XQueryTree(dpy, root, &r, &p, &children, &count);
        for (unsigned i = 0; i < count; ++i)
            known_.insert(children[i]);
        if (children)
            XFree(children);
    }
    bool ok() const { return damageBase_ >= 0; }

    Sample measure(Program& prog, int rssAtMs)
    {
        Sample s;
        drain();
        const int64_t start = nowNs();
        const pid_t pid = fork();
        if (pid == 0) {
            execvp(prog.argv[0], prog.argv.data());
            std::perror("exec");
            _exit(127);
        }
        Window win = 0;
        Coverage cover;
        int width = 0, height = 0;
        XEvent ev;
        int64_t at;
        const int64_t deadline = start + 20'000 * kMsNs;
        static const bool debug = std::getenv("KOLBRIX_BENCH_DEBUG");
        while (std::isnan(s.frameMs) && pump_.next(&ev, &at, deadline)) {
            if (debug) {
                if (ev.type == damageBase_ + XDamageNotify) {
                    const XRectangle& r = reinterpret_cast<XDamageNotifyEvent&>(ev).area;
                    std::fprintf(stderr, "%8.2f damage %d,%d %dx%d\n", ms(at - start), r.x, r.y,
                                 r.width, r.height);
                } else {
                    std::fprintf(stderr, "%8.2f event %d window %lx\n", ms(at - start), ev.type,
                                 ev.xany.window);
                }
            }
            if (ev.type == MapNotify && !win && !known_.count(ev.xmap.window)
                && ev.xmap.event == DefaultRootWindow(dpy_)) {
                win = ev.xmap.window;
                s.mapMs = ms(at - start);
                XWindowAttributes a;
                pump_.roundTripStarts();
                XGetWindowAttributes(dpy_, win, &a);
                width = a.width;
                height = a.height;
                cover.reset(coverRect(win, width, height));
            } else if (ev.type == damageBase_ + XDamageNotify && win) {
                const XRectangle& r = reinterpret_cast<XDamageNotifyEvent&>(ev).area;
                if (cover.add(r.x, r.y, r.width, r.height)) {
                    pump_.roundTripStarts();
                    if (hasContent(dpy_, cover.rect())) {
                        s.frameMs = ms(at - start);
                        if (const char* dir = picturesFolder())
                            savePicture(dpy_, DefaultRootWindow(dpy_), cover.rect(),
                                        std::string(dir) + "/first-" + prog.name + ".ppm");
                    }
                    else
                        cover.reset(cover.rect());
                }
            }
        }
        if (std::isnan(s.frameMs))
            std::fprintf(stderr, "%s: no whole frame within 20 s\n", prog.name.c_str());
        if (rssAtMs > 0) {
            sleepUntil(start + rssAtMs * kMsNs);
            s.rssKib = procField(pid, "status", "VmRSS:");
            s.hwmKib = procField(pid, "status", "VmHWM:");
            // What is the program's own (heap, images) rather than libraries.
            s.anonKib = procField(pid, "smaps_rollup", "Anonymous:");
        }
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        // Let the server take the window down before the next start.
        XSync(dpy_, False);
        sleepUntil(nowNs() + 100 * kMsNs);
        return s;
    }

private:
    Display* dpy_;
    Pump pump_;
    int damageBase_ = -1;
    std::set<Window> known_;

    // The window's part of the screen: only that can be damaged.
    Rect coverRect(Window win, int width, int height)
    {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy_, win, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        return onScreen(dpy_, {x, y, width, height});
    }
    void drain()
    {
        XSync(dpy_, False);
        XEvent ev;
        while (XPending(dpy_))
            XNextEvent(dpy_, &ev);
    }
};

int usage(const char* self)
{
    std::fprintf(stderr, "usage: %s [--runs N] [--warmup W] [--rss-runs R] [--rss-at MS] "
                 "-- NAME PROGRAM [ARGS...] [-- NAME PROGRAM [ARGS...]]...\n", self);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 20, warmup = 2, rssRuns = 5, rssAt = 3000;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc)
            return usage(argv[0]);
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--warmup"))
            warmup = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rss-runs"))
            rssRuns = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rss-at"))
            rssAt = std::atoi(argv[++i]);
        else
            return usage(argv[0]);
    }
    std::vector<Program> programs;
    while (i < argc) {
        ++i; // "--"
        if (i + 1 >= argc)
            return usage(argv[0]);
        Program p;
        p.name = argv[i++];
        for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
            p.argv.push_back(argv[i]);
        p.argv.push_back(nullptr);
        programs.push_back(std::move(p));
    }
    if (programs.empty())
        return usage(argv[0]);

    Display* dpy = openDisplay();
    if (!dpy)
        return 1;
    Watcher watcher(dpy);
    if (!watcher.ok())
        return 1;
    for (int run = -warmup; run < runs; ++run)
        for (Program& p : programs) {
            const Sample s = watcher.measure(p, 0);
            if (run < 0)
                continue;
            std::printf("run %s %d frame_ms %.2f map_ms %.2f\n", p.name.c_str(), run + 1,
                        s.frameMs, s.mapMs);
            if (!std::isnan(s.frameMs)) {
                p.frameMs.push_back(s.frameMs);
                p.mapMs.push_back(s.mapMs);
            }
        }
    for (int run = 0; run < rssRuns; ++run)
        for (Program& p : programs) {
            const Sample s = watcher.measure(p, rssAt);
            std::printf("rss %s %d rss_kib %ld hwm_kib %ld anon_kib %ld frame_ms %.2f\n",
                        p.name.c_str(), run + 1, s.rssKib, s.hwmKib, s.anonKib, s.frameMs);
            if (s.rssKib > 0) {
                p.rssKib.push_back(double(s.rssKib));
                p.anonKib.push_back(double(s.anonKib));
            }
        }
    for (const Program& p : programs) {
        const char* n = p.name.c_str();
        const auto& f = p.frameMs;
        const double mean = f.empty() ? NAN : std::accumulate(f.begin(), f.end(), 0.0) / double(f.size());
        std::printf("result %s.frame.n %zu\n", n, f.size());
        std::printf("result %s.frame.mean %.2f\n", n, mean);
        std::printf("result %s.frame.median %.2f\n", n, quantile(f, 0.5));
        std::printf("result %s.frame.min %.2f\n", n, f.empty() ? NAN : *std::min_element(f.begin(), f.end()));
        std::printf("result %s.frame.max %.2f\n", n, f.empty() ? NAN : *std::max_element(f.begin(), f.end()));
        std::printf("result %s.map.median %.2f\n", n, quantile(p.mapMs, 0.5));
        std::printf("result %s.rss.median %.0f\n", n, quantile(p.rssKib, 0.5));
        std::printf("result %s.anon.median %.0f\n", n, quantile(p.anonKib, 0.5));
    }
    XCloseDisplay(dpy);
    return 0;
}
