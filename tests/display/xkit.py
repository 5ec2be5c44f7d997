"""Kit for the real-display tests: a private X server with a window manager,
the built game started on it, real input through xdotool (XTEST), and
screenshots read straight from the X server.

Screenshots go through libX11 with ctypes, so the tests need nothing beyond
the Python standard library and the Debian packages in scripts/deps.sh.
"""

import ctypes
import ctypes.util
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

# ---------------------------------------------------------------------------
# Waiting


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=5.0, interval=0.02):
    """Polls probe() until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------------------
# Images


class Image:
    """An RGB picture: rows of 3-byte pixels."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, w, h):
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                for r in range(h)]
        return Image(w, h, b"".join(rows))

    def pixels(self):
        rgb = self.rgb
        return (tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3))

    def count(self, predicate):
        return sum(1 for p in self.pixels() if predicate(p))

    def share(self, predicate):
        return self.count(predicate) / (self.width * self.height)

    def __eq__(self, other):
        return (isinstance(other, Image) and self.width == other.width
                and self.height == other.height and self.rgb == other.rgb)

    def __hash__(self):
        return hash(self.rgb)

    def differing(self, other):
        """How many pixels differ from a picture of the same size."""
        assert (self.width, self.height) == (other.width, other.height)
        a, b = self.rgb, other.rgb
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

    def save_png(self, path):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[r * stride:(r + 1) * stride] for r in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def read_ppm(path):
    """A binary PPM with 8-bit samples, as Qt writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    # Exactly one whitespace byte ends the header.
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM: " + path)
    w, h = int(fields[1]), int(fields[2])
    return Image(w, h, data[pos:pos + w * h * 3])


class Palette:
    """The game's colours by name, read from the JSON file that the build
    writes from the game's own definition of them ({"name": [r, g, b]})."""

    def __init__(self):
        self._colours = None

    def load(self, path):
        with open(path) as f:
            self._colours = {name: tuple(rgb) for name, rgb in json.load(f).items()}

    def __getitem__(self, name):
        if self._colours is None:
            raise RuntimeError("no palette loaded: the test needs --palette")
        return self._colours[name]


PALETTE = Palette()


def rgb(colour):
    """An (r, g, b) triple, or the palette's colour of that name."""
    return PALETTE[colour] if isinstance(colour, str) else colour


def near(colour, tolerance):
    """Predicate: a pixel within `tolerance` of `colour` on every channel
    (the table and the lever are JPEG pictures, so never exact). A colour
    given by name is looked up each time the predicate is used, so
    predicates can be made before the palette is loaded."""
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, rgb(colour)))


def exactly(colour):
    return lambda p: p == rgb(colour)


def dark(limit=80):
    return lambda p: max(p) <= limit


# ---------------------------------------------------------------------------
# libX11 through ctypes: screenshots


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


class _XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
                ("state", ctypes.c_uint), ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("xkey", _XKeyEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ZPIXMAP = 2
_KEY_PRESS, _KEY_RELEASE = 2, 3
_KEY_PRESS_MASK, _KEY_RELEASE_MASK = 1, 2


def _load_x11():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    lib.XSetErrorHandler.restype = ctypes.c_void_p
    lib.XStringToKeysym.restype = ctypes.c_ulong
    lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    lib.XKeysymToKeycode.restype = ctypes.c_ubyte
    lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return lib


class XConnection:
    """One client connection of the test's own to its X server."""

    def __init__(self, display):
        self._x = _load_x11()
        # The default handler would end the test process on any X error.
        self._on_error = _ERROR_HANDLER(lambda dpy, err: 0)
        self._x.XSetErrorHandler(self._on_error)
        self._dpy = self._x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise RuntimeError("cannot open X display " + display)
        self.root = self._x.XDefaultRootWindow(self._dpy)

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def send_key(self, window, key):
        """A press and a release of `key` (a keysym name) sent to `window`
        with XSendEvent, as some automation tools send keys: the X server's
        keyboard is never touched, so nothing is left held down whatever
        the window does with the press. (xdotool key --window sends the
        press through XTEST when the window has the focus, and then the
        release to the window alone: once the press has closed the window,
        the key stays down in the server and repeats.)"""
        keycode = self._x.XKeysymToKeycode(self._dpy, self._x.XStringToKeysym(key.encode()))
        if not keycode:
            raise ValueError("no key for " + key)
        for kind, mask in ((_KEY_PRESS, _KEY_PRESS_MASK), (_KEY_RELEASE, _KEY_RELEASE_MASK)):
            event = _XEvent()
            k = event.xkey
            k.type, k.display, k.window, k.root = kind, self._dpy, window, self.root
            k.time, k.keycode, k.same_screen = 0, keycode, 1  # CurrentTime
            # A window that is gone takes no event: the error handler drops it.
            self._x.XSendEvent(self._dpy, window, 1, mask, ctypes.byref(event))
            self._x.XSync(self._dpy, 0)

    def grab(self, x, y, w, h):
        """What the screen shows in a rectangle of the root window."""
        img = self._x.XGetImage(self._dpy, self.root, x, y, w, h, ~0 & 0xFFFFFFFF, _ZPIXMAP)
        if not img:
            raise RuntimeError("XGetImage failed")
        try:
            xi = img.contents
            if xi.bits_per_pixel != 32:
                raise RuntimeError("unsupported screen format: %d bpp" % xi.bits_per_pixel)
            raw = ctypes.string_at(xi.data, xi.bytes_per_line * h)
            stride = xi.bytes_per_line
        finally:
            self._x.XDestroyImage(img)
        # 32-bit little-endian BGRX rows to RGB.
        out = bytearray(w * h * 3)
        for r in range(h):
            row = raw[r * stride:r * stride + w * 4]
            out[r * w * 3 + 0:(r + 1) * w * 3:3] = row[2::4]
            out[r * w * 3 + 1:(r + 1) * w * 3:3] = row[1::4]
            out[r * w * 3 + 2:(r + 1) * w * 3:3] = row[0::4]
        return Image(w, h, out)


# ---------------------------------------------------------------------------
# Processes


_PR_SET_PDEATHSIG = 1


def die_with_parent():
    """For preexec_fn: the child is killed if the test dies, even by SIGKILL
    (a ctest time-out), so no X server or game outlives its test."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def start_process(argv, log_path, env, stdout=None, **kw):
    with open(log_path, "ab") as log:
        # A session of its own, so the child and anything it forks end together.
        return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=stdout or log, stderr=log,
                                env=env, start_new_session=True, preexec_fn=die_with_parent,
                                **kw)


def stop_process(proc, grace=2.0):
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def run_command(argv, env, check=True, timeout=10):
    res = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=timeout)
    if check and res.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), res.returncode,
                                                    res.stderr.decode(errors="replace")))
    return res.stdout.decode(errors="replace")


# ---------------------------------------------------------------------------
# The desktop: X server and window manager

WINDOW_MANAGERS = ("icewm", "openbox")
# Window managers that take a window's Motif function hints into account for
# its allowed actions (openbox drops maximize only for fixed-size windows).
HONOURS_MOTIF_FUNCTIONS = {"icewm"}


def pick_window_manager():
    wanted = os.environ.get("KOLBRIX_TEST_WM")
    if wanted:
        return wanted
    for wm in WINDOW_MANAGERS:
        if shutil.which(wm):
            return wm
    raise RuntimeError("no window manager found (tried %s)" % ", ".join(WINDOW_MANAGERS))


class Desktop:
    """A private Xvfb on a free display number with a window manager on it."""

    SIZE = (1024, 768)

    def __init__(self, workdir, wm=None):
        self.workdir = workdir
        self.wm = wm or pick_window_manager()
        self.procs = []
        self.env = None
        self.x = None

    def __enter__(self):
        try:
            self._start_x()
            self._start_wm()
            self.x = XConnection(self.env["DISPLAY"])
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.x:
            self.x.close()
            self.x = None
        for proc in reversed(self.procs):
            stop_process(proc)
        self.procs = []

    def _start_x(self):
        read_end, write_end = os.pipe()
        w, h = self.SIZE
        try:
            xvfb = start_process(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                  "%dx%dx24" % (w, h), "-nolisten", "tcp", "-noreset"],
                                 os.path.join(self.workdir, "xvfb.log"), os.environ.copy(),
                                 pass_fds=(write_end,))
        finally:
            os.close(write_end)
        self.procs.append(xvfb)
        # Xvfb writes the display number it took once it accepts clients.
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip().decode()
        if not number.isdigit():
            raise RuntimeError("Xvfb did not start; see %s/xvfb.log" % self.workdir)
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "SESSION_MANAGER",
                            "DBUS_SESSION_BUS_ADDRESS")}
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        home = os.path.join(self.workdir, "home")
        os.makedirs(home, exist_ok=True)
        env.update(DISPLAY=":" + number, XDG_RUNTIME_DIR=runtime, HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.env = env

    def _start_wm(self):
        env = dict(self.env)
        if self.wm == "icewm":
            # No task bar: it would take screen space and pop up on its own.
            conf = os.path.join(self.workdir, "icewm")
            os.makedirs(conf, exist_ok=True)
            with open(os.path.join(conf, "preferences"), "w") as f:
                f.write("ShowTaskBar=0\n")
            env["ICEWM_PRIVCFG"] = conf
        self.procs.append(start_process([self.wm], os.path.join(self.workdir, "wm.log"), env))

        def wm_ready():
            out = run_command(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env,
                              check=False)
            return "window id" in out
        wait_for("the window manager " + self.wm, wm_ready, timeout=10)

    def shot(self):
        w, h = self.SIZE
        return self.x.grab(0, 0, w, h)

    def xdotool(self, *args, check=True):
        return run_command(["xdotool"] + [str(a) for a in args], self.env, check=check)

    def move_pointer(self, x, y):
        # `--sync` waits for the pointer to move, forever if it is there already.
        where = self.xdotool("getmouselocation", "--shell")
        if "X=%d\n" % x in where and "Y=%d\n" % y in where:
            return
        self.xdotool("mousemove", "--sync", x, y)

    def window_info(self, wid):
        """Absolute position, size and map state of a window (xwininfo)."""
        out = run_command(["xwininfo", "-id", str(wid)], self.env, check=False)
        info = {}
        for key, name in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                          ("width", "Width"), ("height", "Height")):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(name), out, re.M)
            if m:
                info[key] = int(m.group(1))
        m = re.search(r"Map State:\s*(\w+)", out)
        info["mapped"] = bool(m and m.group(1) == "IsViewable")
        return info

    def prop(self, wid, name):
        """One property of a window as xprop prints it, or None when unset."""
        out = run_command(["xprop", "-id", str(wid), name], self.env, check=False).strip()
        if not out or "not found" in out or "no such atom" in out:
            return None
        return out.split("=", 1)[1].strip() if "=" in out else out

    def prop_words(self, wid, name):
        value = self.prop(wid, name)
        return [] if value is None else [w.strip() for w in value.split(",")]

    def frame_extents(self, wid, timeout=2.0):
        """How far the window manager's frame reaches past the window on each
        side, as the window manager announces it: (left, right, top, bottom)."""
        def announced():
            words = self.prop_words(wid, "_NET_FRAME_EXTENTS")
            return tuple(int(w) for w in words) if len(words) == 4 else None
        return wait_for("the frame extents of window %#x" % wid, announced, timeout)


# ---------------------------------------------------------------------------
# The game


class Game:
    """The built program running on a Desktop, seen through its window."""

    WIDTH, HEIGHT = 810, 512

    def __init__(self, desktop, program, env=None, log_name="kolbrix.log"):
        self.desk = desktop
        self.log_path = os.path.join(desktop.workdir, log_name)
        self.env = dict(desktop.env)
        self.env.update(env or {})
        self.proc = start_process([program], self.log_path, self.env)
        self.wid = None
        self.origin = None

    def close(self):
        stop_process(self.proc)

    def running(self):
        return self.proc.poll() is None

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def top_windows(self):
        """The program's visible windows that the window manager manages."""
        out = self.desk.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check=False)
        found = []
        for line in out.split():
            wid = int(line)
            if self.desk.prop(wid, "WM_STATE") is not None:
                found.append(wid)
        return found

    def is_game_window(self, info):
        """Whether a mapped window of the program is the game's own."""
        return (info["width"], info["height"]) == (self.WIDTH, self.HEIGHT)

    def wait_window(self, timeout=10.0):
        def main_window():
            if not self.running():
                raise AssertionError("the program ended at start:\n" + self.log())
            for wid in self.top_windows():
                info = self.desk.window_info(wid)
                if info.get("mapped") and self.is_game_window(info):
                    return wid, info
            return None

        self.wid, info = wait_for("the game window", main_window, timeout)
        self.origin = (info["x"], info["y"])
        return self.wid

    def other_windows(self):
        return [w for w in self.top_windows() if w != self.wid]

    # A win message ignores keys in its first 0.3 s (taken for keys meant
    # before it opened): a player reads it first.
    MESSAGE_READ_SECONDS = 0.5

    def close_message_by_key(self, key="Return"):
        time.sleep(self.MESSAGE_READ_SECONDS)
        self.desk.xdotool("key", key)
        wait_for("the message to close", lambda: not self.other_windows())

    # -- pictures in client coordinates

    def client(self, rect=None):
        """What the window shows, or only a rectangle (x, y, w, h) of it:
        a small grab is much quicker than a whole one on a busy machine."""
        x, y = self.origin
        if rect is None:
            return self.desk.x.grab(x, y, self.WIDTH, self.HEIGHT)
        rx, ry, w, h = rect
        return self.desk.x.grab(x + rx, y + ry, w, h)

    def screen_point(self, x, y):
        return self.origin[0] + x, self.origin[1] + y

    # -- input in client coordinates

    def move(self, x, y):
        self.desk.move_pointer(*self.screen_point(x, y))

    def press(self, x, y, button=1):
        self.move(x, y)
        self.desk.xdotool("mousedown", button)

    def release(self, button=1):
        self.desk.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.desk.xdotool("click", button)

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None


# ---------------------------------------------------------------------------
# Running the cases of one test file


class Run:
    """Runs the named cases of one test file, each in a fresh work folder and,
    unless told otherwise, on a desktop of its own. A failing case leaves a
    screenshot taken at the failure, the pictures noted on the way and the
    logs under <out>/<test name>/<case>/."""

    def __init__(self, name):
        import argparse
        parser = argparse.ArgumentParser()
        parser.add_argument("program", help="the built game")
        parser.add_argument("out", help="folder for what failing cases leave behind")
        parser.add_argument("--render-reference",
                            help="kolbrix-render-reference, to read the screen with")
        parser.add_argument("--palette", required=True,
                            help="the game's colours as JSON, written by the build")
        self.args = parser.parse_args()
        PALETTE.load(self.args.palette)
        self.name = name
        self.program = os.path.abspath(self.args.program)
        self.out = os.path.join(os.path.abspath(self.args.out), name)
        shutil.rmtree(self.out, ignore_errors=True)
        self.passed = self.failed = 0

    def case(self, label, body, desktop=True):
        """Runs body(desktop) or, with desktop=False, body(workdir); any
        exception fails the case."""
        started = time.monotonic()
        workdir = tempfile.mkdtemp(prefix="kolbrix-display-")
        self._shots, self._games = [], []
        try:
            if desktop:
                with Desktop(workdir) as desk:
                    try:
                        body(desk)
                    except BaseException:
                        # Photograph the screen while it is still there.
                        self._keep(label, workdir, desk)
                        raise
                    finally:
                        for game in self._games:
                            game.close()
            else:
                try:
                    body(workdir)
                except BaseException:
                    self._keep(label, workdir, None)
                    raise
        except Exception:
            self.failed += 1
            print("FAIL %s (%.1f s)" % (label, time.monotonic() - started))
            traceback.print_exc(file=sys.stdout)
        else:
            self.passed += 1
            print("ok   %s (%.1f s)" % (label, time.monotonic() - started))
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
        sys.stdout.flush()

    def start(self, desk, cls=None, env=None, log_name="kolbrix.log"):
        """Starts the game on the case's desktop; it is ended with the case."""
        game = (cls or Game)(desk, self.program, env, log_name)
        self._games.append(game)
        return game

    def note(self, label, image):
        """Keeps an intermediate picture, written out only if the case fails."""
        self._shots.append((label, image))

    def _keep(self, label, workdir, desk):
        folder = os.path.join(self.out, re.sub(r"[^A-Za-z0-9_.-]+", "_", label).strip("_"))
        os.makedirs(folder, exist_ok=True)
        if desk is not None:
            try:
                desk.shot().save_png(os.path.join(folder, "screen-at-failure.png"))
            except Exception as e:  # the X server may be what failed
                print("(no screenshot: %s)" % e)
        for n, (what, image) in enumerate(self._shots):
            image.save_png(os.path.join(folder, "%02d-%s.png" % (n, re.sub(r"\W+", "_", what))))
        for name in os.listdir(workdir):
            if name.endswith((".log", ".wav")):
                shutil.copy(os.path.join(workdir, name), folder)
        print("kept in %s" % folder)

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)
