"""Kit for the real-display tests: a private X server with a window manager,
the built game started on it, real input through the X server's XTEST
extension, window properties and screenshots read straight from the X
server (python3-xlib), pictures as Pillow images (python3-pil), and the
game's own facts (its colours, places, texts and known draws) read from the
JSON file the build writes from their one definition.
"""

import importlib.util
import os
import sys

# Pillow and python-xlib come with Debian's Python (scripts/deps.sh), which
# may not be the one that ran us.
if (importlib.util.find_spec("PIL") is None or importlib.util.find_spec("Xlib") is None) \
        and os.path.exists("/usr/bin/python3") \
        and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
    os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)

import ctypes
import json
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import traceback

import PIL.Image
import Xlib.display
import Xlib.error
import Xlib.protocol.event
from Xlib import X, XK
from Xlib.ext import xtest

# ---------------------------------------------------------------------------
# Waiting


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=10.0, interval=0.02, seen=None):
    """Polls probe() until it returns something true and returns that. On a
    time-out the message says what was awaited and, when `seen` is given,
    what seen() shows instead."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            instead = ""
            if seen is not None:
                try:
                    instead = "; seen instead: %s" % (seen(),)
                except Exception as e:  # what failed may be what we look at
                    instead = "; (nothing to see: %r)" % e
            raise Timeout("timed out after %.1f s waiting for %s%s" % (timeout, what, instead))
        time.sleep(interval)


# ---------------------------------------------------------------------------
# The game's facts, written by the build (kolbrix-facts, facts_json.cpp)


class Facts:
    """The JSON file named by --facts on the command line; read on first use,
    so modules can take their constants from it as they are imported."""

    def __init__(self):
        self._data = None

    def path(self):
        argv = sys.argv
        for i, arg in enumerate(argv):
            if arg == "--facts" and i + 1 < len(argv):
                return argv[i + 1]
            if arg.startswith("--facts="):
                return arg.split("=", 1)[1]
        raise RuntimeError("no --facts FILE on the command line: the build writes it "
                           "(tests/display/game.json in the build folder)")

    def __getitem__(self, key):
        if self._data is None:
            with open(self.path(), encoding="utf-8") as f:
                self._data = json.load(f)
        return self._data[key]


FACTS = Facts()


# ---------------------------------------------------------------------------
# Images


class Image:
    """An RGB picture (a Pillow image underneath), compared by its pixels."""

    def __init__(self, picture):
        self.im = picture if picture.mode == "RGB" else picture.convert("RGB")
        self.width, self.height = self.im.size
        self._bytes = None

    @property
    def rgb(self):
        if self._bytes is None:
            self._bytes = self.im.tobytes()
        return self._bytes

    def pixel(self, x, y):
        return self.im.getpixel((x, y))

    def crop(self, x, y, w, h):
        return Image(self.im.crop((x, y, x + w, y + h)))

    def pixels(self):
        return iter(self.im.getdata())

    def count(self, predicate):
        # By colour: a picture has far fewer colours than pixels.
        return sum(n for n, colour in self.colours() if predicate(colour))

    def colours(self):
        """(count, (r, g, b)) for each colour of the picture."""
        return self.im.getcolors(self.width * self.height)

    def share(self, predicate):
        return self.count(predicate) / (self.width * self.height)

    def __eq__(self, other):
        return (isinstance(other, Image) and self.im.size == other.im.size
                and self.rgb == other.rgb)

    def __hash__(self):
        return hash(self.rgb)

    def differing(self, other):
        """How many pixels differ from a picture of the same size."""
        assert self.im.size == other.im.size
        a, b = self.rgb, other.rgb
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])

    def save_png(self, path):
        self.im.save(path, "PNG")


def read_ppm(path):
    """A picture file (the reference painter writes PPM)."""
    with PIL.Image.open(path) as im:
        return Image(im.convert("RGB"))


class Palette:
    """The game's colours by name, from the facts ({"name": [r, g, b]})."""

    def __getitem__(self, name):
        return tuple(FACTS["palette"][name])


PALETTE = Palette()


def rgb(colour):
    """An (r, g, b) triple, or the palette's colour of that name."""
    return PALETTE[colour] if isinstance(colour, str) else colour


def near(colour, tolerance):
    """Predicate: a pixel within `tolerance` of `colour` on every channel
    (the table and the lever are JPEG pictures, so never exact). A colour
    given by name is looked up each time the predicate is used."""
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, rgb(colour)))


def exactly(colour):
    return lambda p: p == rgb(colour)


def dark(limit=80):
    return lambda p: max(p) <= limit


# ---------------------------------------------------------------------------
# The X server through python-xlib: screenshots, windows, input


class XConnection:
    """One client connection of the test's own to its X server. Each thread
    that talks to the server uses a connection of its own."""

    def __init__(self, display):
        try:
            self.dpy = Xlib.display.Display(display)
        except Xlib.error.DisplayError as e:
            raise RuntimeError("cannot open X display %s: %s" % (display, e))
        # A window that went while we looked at it is no error of the test's.
        self.dpy.set_error_handler(lambda *args: None)
        self.root = self.dpy.screen().root
        self._atoms = {}
        self._names = {}
        if not self.dpy.has_extension("XTEST"):
            raise RuntimeError("the X server has no XTEST extension")

    def close(self):
        if self.dpy is not None:
            self.dpy.close()
            self.dpy = None

    # -- pictures

    def grab(self, x, y, w, h):
        """What the screen shows in a rectangle of the root window."""
        reply = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        if reply.depth not in (24, 32):
            raise RuntimeError("unsupported screen depth %d" % reply.depth)
        return Image(PIL.Image.frombytes("RGB", (w, h), reply.data, "raw", "BGRX"))

    # -- windows

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.dpy.intern_atom(name)
        return self._atoms[name]

    def atom_name(self, atom):
        if atom not in self._names:
            self._names[atom] = self.dpy.get_atom_name(atom)
        return self._names[atom]

    def window(self, wid):
        return self.dpy.create_resource_object("window", wid)

    def property(self, wid, name):
        """A window's property as Python values: text as a str, atoms as
        their names, numbers and windows as ints (a list unless text); None
        when it is unset or the window is gone."""
        try:
            prop = self.window(wid).get_full_property(self.atom(name), X.AnyPropertyType)
        except (Xlib.error.BadWindow, Xlib.error.BadDrawable):
            return None
        if prop is None:
            return None
        kind = self.atom_name(prop.property_type)
        if kind in ("STRING", "UTF8_STRING", "COMPOUND_TEXT"):
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        if kind == "ATOM":
            return [self.atom_name(a) for a in prop.value]
        return list(prop.value)

    def info(self, wid):
        """Absolute position, size and map state of a window."""
        try:
            w = self.window(wid)
            geometry = w.get_geometry()
            at = w.translate_coords(self.root, 0, 0)
            mapped = w.get_attributes().map_state == X.IsViewable
        except (Xlib.error.BadWindow, Xlib.error.BadDrawable):
            return {"mapped": False}
        # translate_coords gives where the root's origin is in the window.
        return {"x": -at.x, "y": -at.y, "width": geometry.width, "height": geometry.height,
                "mapped": mapped}

    def client_list(self):
        """The windows the window manager manages, oldest first."""
        return self.property(self.root.id, "_NET_CLIENT_LIST") or []

    def windows_of(self, pid, managed=True):
        """The mapped windows of process `pid`: those the window manager
        manages, or (managed=False) every mapped window of the process's
        anywhere in the tree, its menus included."""
        found = []
        if managed:
            candidates = self.client_list()
        else:
            candidates, stack = [], [self.root]
            while stack:
                try:
                    children = stack.pop().query_tree().children
                except (Xlib.error.BadWindow, Xlib.error.BadDrawable):
                    continue
                candidates += [c.id for c in children]
                stack += children
        for wid in candidates:
            if (self.property(wid, "_NET_WM_PID") or [None])[0] == pid \
                    and self.info(wid).get("mapped"):
                found.append(wid)
        return found

    # -- input: XTEST, as the X server's own pointer and keyboard

    MODIFIERS = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L", "super": "Super_L"}

    def keycode(self, name):
        keysym = XK.string_to_keysym(self.MODIFIERS.get(name.lower(), name))
        if not keysym and len(name) == 1:
            keysym = ord(name)
        keycode = self.dpy.keysym_to_keycode(keysym)
        if not keycode:
            raise ValueError("no key for %r" % name)
        return keycode

    def motion(self, x, y):
        xtest.fake_input(self.dpy, X.MotionNotify, x=x, y=y)
        self.dpy.sync()

    def button(self, button, down):
        xtest.fake_input(self.dpy, X.ButtonPress if down else X.ButtonRelease, button)
        self.dpy.sync()

    def key(self, name, down):
        xtest.fake_input(self.dpy, X.KeyPress if down else X.KeyRelease, self.keycode(name))
        self.dpy.sync()

    def pointer(self):
        p = self.root.query_pointer()
        return p.root_x, p.root_y

    def send_key(self, window, key):
        """A press and a release of `key` (a keysym name) sent to `window`
        with XSendEvent, as some automation tools send keys: the X server's
        keyboard is never touched, so nothing is left held down whatever
        the window does with the press. (xdotool key --window sends the
        press through XTEST when the window has the focus, and then the
        release to the window alone: once the press has closed the window,
        the key stays down in the server and repeats.)"""
        keycode = self.keycode(key)
        target = self.window(window)
        for kind, mask in ((Xlib.protocol.event.KeyPress, X.KeyPressMask),
                           (Xlib.protocol.event.KeyRelease, X.KeyReleaseMask)):
            event = kind(time=X.CurrentTime, root=self.root, window=target, same_screen=1,
                         child=X.NONE, root_x=0, root_y=0, event_x=0, event_y=0, state=0,
                         detail=keycode)
            # A window that is gone takes no event: the error handler drops it.
            target.send_event(event, event_mask=mask, propagate=True)
            self.dpy.sync()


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


def stop_process(proc, grace=5.0):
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


def run_command(argv, env, check=True, timeout=30):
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
        self._lock = threading.Lock()

    def __enter__(self):
        try:
            self._start_x()
            self.x = XConnection(self.env["DISPLAY"])
            self._start_wm()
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

    def connection(self):
        """A connection of its own to the server, for another thread."""
        return XConnection(self.env["DISPLAY"])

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
                            "DBUS_SESSION_BUS_ADDRESS", "KOLBRIX_TEST_TICKS")}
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
            return self.x.property(self.x.root.id, "_NET_SUPPORTING_WM_CHECK")
        wait_for("the window manager " + self.wm, wm_ready, timeout=30)

    def shot(self):
        w, h = self.SIZE
        return self.x.grab(0, 0, w, h)

    def xdotool(self, *args, check=True):
        return run_command(["xdotool"] + [str(a) for a in args], self.env, check=check)

    # -- input through XTEST, each step done by the server when it returns

    def move_pointer(self, x, y):
        with self._lock:
            self.x.motion(x, y)

    def button(self, button=1, down=True):
        with self._lock:
            self.x.button(button, down)

    def click(self, button=1, repeat=1, delay_ms=0):
        for n in range(repeat):
            if n:
                time.sleep(delay_ms / 1000.0)
            self.button(button, True)
            self.button(button, False)

    def key_down(self, name):
        with self._lock:
            self.x.key(name, True)

    def key_up(self, name):
        with self._lock:
            self.x.key(name, False)

    def key(self, *names, delay_ms=30):
        """Types each of `names`, a key or keys held together ("shift+F10"),
        `delay_ms` apart."""
        for n, name in enumerate(names):
            if n:
                time.sleep(delay_ms / 1000.0)
            keys = name.split("+")
            for k in keys:
                self.key_down(k)
            for k in reversed(keys):
                self.key_up(k)

    # -- windows

    def window_info(self, wid):
        """Absolute position, size and map state of a window."""
        return self.x.info(wid)

    def property(self, wid, name):
        """A window's property as Python values (XConnection.property)."""
        return self.x.property(wid, name)

    def prop(self, wid, name):
        """One property of a window as text, or None when unset."""
        value = self.x.property(wid, name)
        if value is None or isinstance(value, str):
            return value
        return ", ".join(str(v) for v in value)

    def prop_words(self, wid, name):
        """A property as a list of words: atom names, numbers in decimal."""
        value = self.x.property(wid, name)
        if value is None:
            return []
        return [value] if isinstance(value, str) else [str(v) for v in value]

    def frame_extents(self, wid, timeout=10.0):
        """How far the window manager's frame reaches past the window on each
        side, as the window manager announces it: (left, right, top, bottom)."""
        def announced():
            words = self.x.property(wid, "_NET_FRAME_EXTENTS") or []
            return tuple(words) if len(words) == 4 else None
        return wait_for("the frame extents of window %#x" % wid, announced, timeout)


# ---------------------------------------------------------------------------
# The game


class Game:
    """The built program running on a Desktop, seen through its window."""

    WIDTH, HEIGHT = FACTS["client"]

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
        return self.desk.x.windows_of(self.proc.pid)

    def is_game_window(self, info):
        """Whether a mapped window of the program is the game's own."""
        return (info["width"], info["height"]) == (self.WIDTH, self.HEIGHT)

    def wait_window(self, timeout=30.0):
        def main_window():
            if not self.running():
                raise AssertionError("the program ended at start:\n" + self.log())
            for wid in self.top_windows():
                info = self.desk.window_info(wid)
                if info.get("mapped") and self.is_game_window(info):
                    return wid, info
            return None

        self.wid, info = wait_for("the game window", main_window, timeout,
                                  seen=lambda: "windows %s" % [
                                      self.desk.window_info(w) for w in self.top_windows()])
        self.origin = (info["x"], info["y"])
        return self.wid

    def other_windows(self, x=None):
        """The program's managed windows besides the game's (a win message),
        looked up on connection `x` (the desktop's by default)."""
        return [w for w in (x or self.desk.x).windows_of(self.proc.pid) if w != self.wid]

    # A win message ignores keys in its first moments (taken for keys meant
    # before it opened): a player reads it first. Counted from when the test
    # saw it, which is after it opened.
    MESSAGE_READ_SECONDS = FACTS["message_key_grace_ms"] / 1000.0 + 0.2

    def close_message_by_key(self, key="Return"):
        time.sleep(self.MESSAGE_READ_SECONDS)
        self.desk.key(key)
        wait_for("the message to close after %s" % key, lambda: not self.other_windows(),
                 10.0, seen=lambda: "windows %s open" % self.other_windows())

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
        self.desk.button(button, True)

    def release(self, button=1):
        self.desk.button(button, False)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.desk.click(button)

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
        parser.add_argument("--facts", required=True,
                            help="the game's facts as JSON (game.json), written by the build")
        self.args = parser.parse_args()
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
