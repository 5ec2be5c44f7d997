// What the measuring tools that watch the X server share: one monotonic
// clock (the one the sound tool and the kernel's tick count use too), an
// event pump that notes when each event left the server's socket, damage
// coverage of a rectangle, and window lookup.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace xwatch {

inline int64_t nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline void sleepUntil(int64_t ns)
{
    timespec ts {time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

inline double ms(int64_t ns) { return double(ns) / 1e6; }

// Nearest rank.
inline double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(q * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool intersects(int ox, int oy, int ow, int oh) const
    {
        return ox < x + w && x < ox + ow && oy < y + h && y < oy + oh;
    }
};

// Which pixels of a rectangle the damage so far has covered.
class Coverage {
public:
    void reset(const Rect& r)
    {
        rect_ = r;
        cells_.assign(size_t(r.w) * size_t(r.h), 0);
        left_ = cells_.size();
    }
    bool complete() const { return left_ == 0; }
    const Rect& rect() const { return rect_; }
    bool touches(int x, int y, int w, int h) const { return rect_.intersects(x, y, w, h); }
    // Marks the part of (x, y, w, h) inside the rectangle; true when that
    // completed it.
    bool add(int x, int y, int w, int h)
    {
        if (left_ == 0)
            return false;
        const int x0 = std::max(x, rect_.x) - rect_.x, x1 = std::min(x + w, rect_.x + rect_.w) - rect_.x;
        const int y0 = std::max(y, rect_.y) - rect_.y, y1 = std::min(y + h, rect_.y + rect_.h) - rect_.y;
        for (int row = y0; row < y1; ++row)
            for (int col = x0; col < x1; ++col) {
                unsigned char& c = cells_[size_t(row) * size_t(rect_.w) + size_t(col)];
                if (!c) {
                    c = 1;
                    --left_;
                }
            }
        return left_ == 0;
    }

private:
    Rect rect_;
    std::vector<unsigned char> cells_;
    size_t left_ = 0;
};

// Hands out X events with the time they were read from the server's
// socket. Waiting is always done here, so no event sits unread in the
// socket while the tool sleeps and gets a late time.
class Pump {
public:
    explicit Pump(Display* dpy) : dpy_(dpy) {}

    // The next event, or false once `deadline` has passed with none.
    bool next(XEvent* ev, int64_t* arrival, int64_t deadline)
    {
        for (;;) {
            if (XEventsQueued(dpy_, QueuedAlready) > 0) {
                XNextEvent(dpy_, ev);
                *arrival = readAt_;
                return true;
            }
            const int64_t now = nowNs();
            if (now >= deadline)
                return false;
            pollfd p {ConnectionNumber(dpy_), POLLIN, 0};
            const int timeoutMs = int(std::min<int64_t>((deadline - now + 999999) / 1000000, 1000));
            if (poll(&p, 1, timeoutMs) > 0) {
                readAt_ = nowNs();
                XEventsQueued(dpy_, QueuedAfterReading);
            }
        }
    }
    // Before a round trip: events it reads on the way count from here.
    void roundTripStarts() { readAt_ = nowNs(); }

private:
    Display* dpy_;
    int64_t readAt_ = 0;
};

// The part of a rectangle of the root window that is on the screen.
inline Rect onScreen(Display* dpy, const Rect& r)
{
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, DisplayWidth(dpy, DefaultScreen(dpy)));
    const int y1 = std::min(r.y + r.h, DisplayHeight(dpy, DefaultScreen(dpy)));
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Writes what a rectangle of a drawable shows to a PPM file: with
// KOLBRIX_BENCH_SHOTS=DIR the tools keep pictures of what they timed, to
// check by eye that they time what they say.
inline void savePicture(Display* dpy, Drawable d, const Rect& r, const std::string& path)
{
    XImage* img = XGetImage(dpy, d, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
    if (!img) {
        std::fprintf(stderr, "no picture for %s (%d,%d %dx%d)\n", path.c_str(), r.x, r.y, r.w, r.h);
        return;
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", r.w, r.h);
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8),
                                              (unsigned char)p};
                std::fwrite(rgb, 1, 3, f);
            }
        std::fclose(f);
    }
    XDestroyImage(img);
}

inline const char* picturesFolder() { return std::getenv("KOLBRIX_BENCH_SHOTS"); }

inline std::string windowName(Display* dpy, Window w)
{
    static const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(dpy, w, netName, 0, 256, False, utf8, &type, &format, &items, &after,
                           &data) == Success && data) {
        name.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
        return name;
    }
    char* legacy = nullptr;
    if (XFetchName(dpy, w, &legacy) && legacy) {
        name = legacy;
        XFree(legacy);
    }
    return name;
}

// A viewable window of that name, looked for down to the children of the
// root's children (a window manager's frames), or 0.
inline Window findWindow(Display* dpy, const std::string& name, int depth = 2, Window under = 0)
{
    if (!under)
        under = DefaultRootWindow(dpy);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, under, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = count; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (windowName(dpy, children[i]) == name)
            found = children[i];
        else if (depth > 1)
            found = findWindow(dpy, name, depth - 1, children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

// A window may go away between an event and a request about it (a program
// ended, a message closed): Xlib's default would end the tool for that.
inline int ignoreError(Display*, XErrorEvent*) { return 0; }
inline Display* openDisplay()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy)
        XSetErrorHandler(ignoreError);
    else
        std::fprintf(stderr, "cannot open the X display\n");
    return dpy;
}

// Refuses to go on without an extension the measurement rests on.
inline int damageEventBase(Display* dpy)
{
    int event = 0, error = 0;
    if (!XDamageQueryExtension(dpy, &event, &error)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return -1;
    }
    int major = 1, minor = 1;
    XDamageQueryVersion(dpy, &major, &minor);
    return event;
}

} // namespace xwatch
