#!/usr/bin/env python3
"""The game on Wayland: started under weston's headless back end with
QT_QPA_PLATFORM=wayland, it must show its window as a Wayland client does
(an xdg toplevel titled « Kolbrix » with the app id "kolbrix", configured
and drawn), keep running and drawing its idle reels, and end on SIGTERM
with a clean exit, as through its close box. What the client says to the
compositor is read from Qt's Wayland protocol log (WAYLAND_DEBUG=1). In an X
session with a Wayland compositor about, the game still uses X. And played
under sway on its headless back end, with the pointer and keys given through
the compositor itself (swaymsg's seat cursor, wtype's virtual keyboard), each
pull takes one credit and spins the reels wherever the button is let go, win
messages are answered by a click and by Return, and the game writes nothing
at all on stderr."""

import io
import os
import pwd
import re
import signal
import subprocess
import time

import PIL.Image

import board
from board import WAIT, Draws, Reader, button_in, losing, winning
from xkit import Game, Image, Run, run_command, start_process, stop_process, wait_for

run = Run("wayland")

SOCKET = "kolbrix-test"


class Weston:
    """weston 10 on a private socket: on its headless back end, or given
    another back end and its options."""

    def __init__(self, workdir, env, socket=SOCKET, backend="headless-backend.so", options=()):
        self.socket = socket
        self.runtime = os.path.join(workdir, "wl-runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.env = dict(env, XDG_RUNTIME_DIR=self.runtime)
        self.log_path = os.path.join(workdir, "weston.log")
        self.proc = start_process(["weston", "--backend=" + backend, "--socket=" + socket,
                                   "--idle-time=0", *options],
                                  self.log_path, self.env)
        wait_for("weston's socket", lambda: self._ready(), WAIT)

    def _ready(self):
        if self.proc.poll() is not None:
            raise AssertionError("weston ended at start:\n" + self.log())
        return os.path.exists(os.path.join(self.runtime, self.socket))

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def running(self):
        return self.proc.poll() is None

    def close(self):
        stop_process(self.proc)


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def on_wayland(workdir):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    weston = Weston(workdir, env)
    try:
        log_path = os.path.join(workdir, "kolbrix.log")
        game_env = dict(weston.env, WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland",
                        WAYLAND_DEBUG="1", HOME=workdir)
        game = start_process([run.program], log_path, game_env)
        try:
            def shown():
                if game.poll() is not None:
                    raise AssertionError("the game ended at start:\n" + read(log_path)[-3000:])
                log = read(log_path)
                # The toplevel is configured, and a buffer is attached and
                # committed after the acknowledgement.
                ack = log.find(".ack_configure(")
                return ack >= 0 and re.search(r"wl_surface@\d+\.attach\(wl_buffer@\d+",
                                              log[ack:]) and log
            log = wait_for("the game's window on Wayland", shown, WAIT)
            assert 'set_app_id("kolbrix")' in log, "no app id kolbrix"
            assert 'set_title("Kolbrix")' in log, "no title Kolbrix"
            print("  client said: %s" % ", ".join(
                m for m in ('set_title("Kolbrix")', 'set_app_id("kolbrix")', "ack_configure",
                            "attach(wl_buffer") if m in log))

            # It keeps running, and keeps drawing: the idle reels, a second
            # after the start, and the frame callbacks after them.
            def commits():
                if game.poll() is not None:
                    raise AssertionError("the game ended:\n" + read(log_path)[-3000:])
                return len(re.findall(r"wl_surface@\d+\.commit\(\)", read(log_path)))
            first = commits()
            wait_for("a frame drawn after the first", lambda: commits() > first, WAIT)
            print("  running, %d more surface commits" % (commits() - first))

            os.killpg(game.pid, signal.SIGTERM)
            try:
                code = game.wait(WAIT)
            except Exception:
                raise AssertionError("still running %.0f s after SIGTERM" % WAIT)
            # SIGTERM closes the window as its close box would: a clean exit.
            assert code == 0, "ended with %r on SIGTERM" % code
            tail = read(log_path)[-4000:]
            assert "connection broke" not in tail and "Segmentation" not in tail, tail
            assert weston.running(), "the compositor went down with the game"
            print("  SIGTERM: ended with %r, weston still running" % code)
        finally:
            stop_process(game)
    finally:
        weston.close()


def x_session_stays_on_x(desk):
    # An X session sets no WAYLAND_DISPLAY; a compositor on the default
    # socket of the same runtime folder must not draw the game away.
    weston = Weston(desk.workdir, desk.env, socket="wayland-0")
    try:
        game = run.start(desk, Game, env={"XDG_RUNTIME_DIR": weston.runtime,
                                          "XDG_SESSION_TYPE": "x11", "WAYLAND_DEBUG": "1"})
        game.wait_window()
        assert "wl_display" not in game.log(), "the game spoke to the Wayland compositor"
        print("  X session, weston on wayland-0 beside it: the window is on X, no Wayland talk")
    finally:
        weston.close()


# ---------------------------------------------------------------------------
# Played through the compositor. sway on its headless back end draws into
# memory; wayvnc, on a socket of the case's own, gives its seat a pointer and
# a keyboard (a seat without them offers a client neither), and no VNC client
# ever connects. The pointer is moved and its button pressed by sway itself
# (`swaymsg seat - cursor`), keys typed by wtype through the virtual keyboard
# protocol, and the screen read by grim: each click lands where it is aimed,
# whatever the machine's load. The game, a Wayland client with no DISPLAY to
# fall back on, must keep its stderr empty all along: Qt's Wayland plugin
# warns there of any mouse grab outside a popup.

OUTPUT = (1024, 768)
SWAY_CONFIG = """output HEADLESS-1 resolution %dx%d position 0 0 bg #203040 solid_color
default_border none
default_floating_border none
focus_follows_mouse no
xwayland disable
for_window [app_id="kolbrix"] floating enable
""" % OUTPUT


class Sway:
    """sway on its headless back end, in a runtime folder of its own. sway
    will not run as root: as root, it runs as nobody."""

    def __init__(self, workdir):
        self.runtime = os.path.join(workdir, "sway-runtime")
        os.makedirs(self.runtime, mode=0o700)
        with open(os.path.join(self.runtime, "config"), "w") as f:
            f.write(SWAY_CONFIG)
        prefix = []
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            # nobody must reach its folder through the case's.
            os.chmod(workdir, 0o711)
            os.chown(self.runtime, nobody.pw_uid, nobody.pw_gid)
            prefix = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                      "--clear-groups"]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.log_path = os.path.join(workdir, "sway.log")
        self.procs = [start_process(prefix + ["sway", "-c", os.path.join(self.runtime, "config")],
                                    self.log_path, env)]
        self.socket, self.ipc = wait_for("sway's sockets", self._sockets, WAIT)
        # The test's own tools run in a runtime folder of the test's.
        self.client_runtime = os.path.join(workdir, "wl-client-runtime")
        os.makedirs(self.client_runtime, mode=0o700)
        self.env = {"PATH": env["PATH"], "HOME": self.client_runtime,
                    "XDG_RUNTIME_DIR": self.client_runtime,
                    "WAYLAND_DISPLAY": self.socket, "SWAYSOCK": self.ipc}
        self.procs.append(start_process(
            ["wayvnc", "--unix-socket", os.path.join(self.client_runtime, "vnc")],
            os.path.join(workdir, "wayvnc.log"), self.env))
        wait_for("a pointer and a keyboard on sway's seat",
                 lambda: all(s.get("capabilities") == 3 for s in self.msg("-t", "get_seats")),
                 WAIT, seen=lambda: self.msg("-t", "get_seats"))

    def _sockets(self):
        if self.procs[0].poll() is not None:
            raise AssertionError("sway ended at start:\n" + read(self.log_path)[-3000:])
        names = os.listdir(self.runtime)
        display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if display and ipc:
            return os.path.join(self.runtime, display[0]), os.path.join(self.runtime, ipc[0])
        return None

    def msg(self, *args):
        import json
        out = run_command(["swaymsg", "-s", self.ipc, "-r"] + list(args), self.env, check=False)
        return json.loads(out) if out.strip() else None

    def command(self, *words):
        replies = self.msg(*words)
        assert replies and all(r.get("success") for r in replies), \
            "swaymsg %s: %s" % (" ".join(words), replies)

    def windows(self, pid):
        """The mapped windows of process `pid`, oldest first: (sway's id,
        rectangle on the output)."""
        found = []

        def walk(node):
            if node.get("pid") == pid and node.get("visible", True):
                r = node["rect"]
                found.append((node["id"], (r["x"], r["y"], r["width"], r["height"])))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.msg("-t", "get_tree") or {})
        return sorted(found)

    # -- input and pictures

    def move(self, x, y):
        self.command("seat", "-", "cursor", "set", str(x), str(y))

    def button(self, down):
        self.command("seat", "-", "cursor", "press" if down else "release", "button1")

    def click(self, x, y):
        self.move(x, y)
        self.button(True)
        self.button(False)

    def key(self, name):
        run_command(["wtype", "-k", name], self.env)

    def hold_key(self, name, seconds):
        """Presses `name` and lets it go `seconds` later, in one wtype run (a
        virtual keyboard lives as long as its program); returns that run."""
        return subprocess.Popen(["wtype", "-P", name, "-s", str(int(seconds * 1000)), "-p", name],
                                env=self.env, stdin=subprocess.DEVNULL)

    def grab(self, x, y, w, h):
        out = subprocess.run(["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (x, y, w, h), "-"],
                             env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=WAIT, check=True).stdout
        return Image(PIL.Image.open(io.BytesIO(out)))

    def shot(self):
        return self.grab(0, 0, *OUTPUT)

    def close(self):
        for proc in reversed(self.procs):
            stop_process(proc)


class WaylandKolbrix(board.Kolbrix):
    """The game as a client of sway, seen and worked through sway."""

    def __init__(self, desk, program, env=None, log_name="kolbrix.log"):
        self.desk = desk
        self.log_path = os.path.join(desk.workdir, log_name)
        self.env = {k: v for k, v in desk.env.items() if k != "DISPLAY"}
        self.env.update(env or {})
        # The log holds its stderr alone.
        self.proc = start_process([program], self.log_path, self.env, stdout=subprocess.DEVNULL)
        self.wid = None
        self.origin = None
        self.sway = None

    def wait_window(self, sway, timeout=WAIT):
        self.sway = sway

        def window():
            if not self.running():
                raise AssertionError("the game ended at start:\n" + self.log())
            for wid, rect in sway.windows(self.proc.pid):
                if rect[2:] == (self.WIDTH, self.HEIGHT):
                    return wid, rect
            return None
        self.wid, rect = wait_for("the game's window on sway", window, timeout,
                                  seen=lambda: sway.windows(self.proc.pid))
        self.origin = rect[:2]
        wait_for("the table to be painted", lambda: board.TABLE_GREEN(self.point(board.FELT_POINT)),
                 timeout)
        assert self.knob() == "up", "no lever up where the game's window is"

    def client(self, rect=None):
        x, y = self.origin
        rx, ry, w, h = rect or (0, 0, self.WIDTH, self.HEIGHT)
        return self.sway.grab(x + rx, y + ry, w, h)

    def other_windows(self, x=None):
        return [(wid, rect) for wid, rect in self.sway.windows(self.proc.pid) if wid != self.wid]

    def screen_rect(self, rect):
        x, y = self.screen_point(rect[0], rect[1])
        return x, y, rect[2], rect[3]

    def move(self, x, y):
        self.sway.move(*self.screen_point(x, y))

    def press(self, x, y, button=1):
        self.move(x, y)
        self.sway.button(True)

    def release(self, button=1):
        self.sway.button(False)

    def click(self, x, y, button=1):
        self.sway.click(*self.screen_point(x, y))


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def watch_spin(game, released, faces, cards, wins):
    """The distinct pictures the reels showed from the release until they
    rest on the draw's `cards`, or, for a draw that `wins`, until its message
    opens over the middle reels, the outer ones showing the draw's cards."""
    seen = [game.reel_strip()]
    while True:
        strip = game.reel_strip()
        if strip != seen[-1]:
            seen.append(strip)
        shown = [faces.identify(board.reel_of(strip, n)) for n in range(4)]
        if shown == cards:
            return seen
        boxes = game.other_windows() if wins else []
        if boxes:
            # The reels the message leaves uncovered show the draw's cards.
            strip = game.reel_strip()
            clear = [n for n in range(4) if not any(overlap(rect, game.screen_rect(
                board.REELS[n] + (board.CARD_W, board.CARD_H))) for _, rect in boxes)]
            shown = [faces.identify(board.reel_of(strip, n)) for n in clear]
            assert clear and shown == [cards[n] for n in clear], \
                "reels %s show %s beside the message, not %s" % (
                    [n + 1 for n in clear], ", ".join(map(board.card_name, shown)),
                    ", ".join(board.card_name(cards[n]) for n in clear))
            return seen
        assert time.monotonic() < released + WAIT, "the reels never came to rest on %s" % (
            ", ".join(map(board.card_name, cards)))


class Hand:
    """A player's mouse and keys on the game through sway, on known draws."""

    def __init__(self, sway, game, read, draws):
        self.sway, self.game, self.read, self.draws = sway, game, read, draws
        self.pulled = 0
        self.wins = []

    def credit(self):
        value = self.read.credit(self.game.credit_box())
        assert isinstance(value, int), "no credit the game would show: %r" % value
        return value

    def after_pull(self, before, released):
        """One credit taken, the lever up, the reels at rest on the draw; its
        message answered if it wins. Returns the gain."""
        game = self.game
        wait_for("one credit taken", lambda: self.read.credit(game.credit_box()) == before - 1,
                 WAIT, seen=lambda: self.read.credit(game.credit_box()))
        wait_for("the lever to rise", lambda: game.knob() == "up", WAIT, seen=game.knob)
        k = self.pulled
        self.pulled += 1
        pictures = watch_spin(game, released, self.read.faces, self.draws.cards(k),
                              self.draws.gain(k))
        # The test sees the frames it has time to look at: at least one.
        assert len(pictures) >= 2, "the reels showed %d pictures in a spin" % len(pictures)
        gain = self.draws.gain(k)
        if not gain:
            assert not game.other_windows(), "a window opened on %s" % self.draws.describe(k)
            return 0
        return self.answer(before - 1, gain, self.draws.describe(k))

    def key_pull(self):
        """Space held on the lever (it has the focus after Ok and the mouse's
        pulls) and let go: the lever down while held, one credit at the
        release."""
        game = self.game
        before = self.credit()
        typing = self.sway.hold_key("space", 1.0)
        try:
            wait_for("the lever to go down", lambda: game.knob() == "down" or typing.poll()
                     is not None, WAIT)
            assert game.knob() == "down" or self.credit() != before, \
                "the lever did not go down while Space was held"
            if typing.poll() is None:
                assert self.read.credit(game.credit_box()) == before, \
                    "credit taken before the release"
        finally:
            typing.wait(WAIT)
        return self.after_pull(before, time.monotonic())

    def pull(self, release_at):
        """Presses on the lever's grip, takes the pointer to `release_at` (a
        point of the output) or leaves it, and lets go."""
        game = self.game
        before = self.credit()
        game.press(*board.LEVER_GRIP)
        wait_for("the lever to go down", lambda: game.knob() == "down", WAIT, seen=game.knob)
        if release_at:
            self.sway.move(*release_at)
        shot = game.client()
        run.note("held", shot)
        assert game.knob(shot) == "down", "the lever rose before its release"
        assert self.read.credit(game.credit_box(shot)) == before, "credit taken before the release"
        released = time.monotonic()
        game.release()
        return self.after_pull(before, released)

    def answer(self, credit, gain, what):
        """A click on OK for the first message, Return for the next, and so on."""
        game = self.game
        boxes = wait_for("the win message of %s" % what, game.other_windows, WAIT)
        assert len(boxes) == 1, "windows besides the game's: %s" % boxes
        _, (x, y, w, h) = boxes[0]
        inside = wait_for("the message to be drawn", lambda: (
            lambda shot: shot if self.read.gain(shot) is not None else None)(
                self.sway.grab(x, y, w, h)), WAIT)
        run.note("win message", inside)
        assert self.read.gain(inside) == gain, "the message says + %s for %s, which pays %d" % (
            self.read.gain(inside), what, gain)
        assert self.credit() == credit, "the gain credited before the message was answered"
        if len(self.wins) % 2 == 0:
            bx, by, bw, bh = button_in(inside)
            self.sway.click(x + bx + bw // 2, y + by + bh // 2)
            how = "a click on OK"
        else:
            time.sleep(Game.MESSAGE_READ_SECONDS)
            self.sway.key("Return")
            how = "Return"
        wait_for("the message to close after %s" % how, lambda: not game.other_windows(), WAIT)
        # Off the message's place, which the next one takes.
        self.sway.move(*FAR)
        wait_for("the gain credited", lambda: self.credit() == credit + gain, WAIT)
        self.wins.append((gain, how))
        return gain


# Places to let go of the lever, besides on it: on sway's desktop beside the
# game's window, and far from it, at the output's corner.
FAR = (OUTPUT[0] - 2, OUTPUT[1] - 2)
# The draws (board.Draws): the second mouse pull wins and is answered by a
# click, the fifth by Return.
PLAN = losing(1) + [winning(10, "red")] + losing(2) + [winning(5, "black")] + losing(3)
PULLS = 6
KEY_PULLS = 2


def mouse_on_wayland(desk):
    tool = run.args.render_reference
    read = Reader(desk, tool, credits=range(0, 41), faces=True)
    sway = Sway(desk.workdir)
    game = None
    try:
        draws = Draws(PLAN)
        game = run.start(desk, WaylandKolbrix, env=dict(draws.env(), **{
            "WAYLAND_DISPLAY": sway.socket, "QT_QPA_PLATFORM": "wayland"}))
        game.wait_window(sway)
        gx, gy = game.origin
        beside = (gx + game.WIDTH + (OUTPUT[0] - gx - game.WIDTH) // 2, gy + game.HEIGHT // 2)
        assert beside[0] < OUTPUT[0], "no room beside the game's window"
        print("  the game's window at %r on sway's %r output" % (game.origin, OUTPUT))
        game.press_ok()
        hand = Hand(sway, game, read, draws)
        assert hand.credit() == board.START_CREDIT, "credit %r after Ok" % hand.credit()

        places = [("on the lever", None), ("beside its window", beside), ("far from it", FAR)]
        for n in range(PULLS):
            where, point = places[n % len(places)]
            hand.pull(point)
            err = game.log()
            assert err == "", "the game wrote on stderr in pull %d, let go %s:\n%s" % (
                n + 1, where, err)
        print("  %d pulls, one credit each, let go %s; wins %s" % (
            PULLS, ", ".join(name + (" %r" % (point,) if point else "") for name, point in places),
            hand.wins))
        assert [how for _, how in hand.wins] == ["a click on OK", "Return"], hand.wins
        # The keyboard works the lever on Wayland too, and says nothing.
        for n in range(KEY_PULLS):
            hand.key_pull()
            err = game.log()
            assert err == "", "the game wrote on stderr in Space pull %d:\n%s" % (n + 1, err)
        print("  %d pulls with Space, one credit each" % KEY_PULLS)

        assert game.running(), "the game ended:\n" + game.log()
        os.killpg(game.proc.pid, signal.SIGTERM)
        code = game.wait_exit(WAIT)
        assert code == 0, "ended with %r on SIGTERM" % code
        err = game.log()
        assert err == "", "the game wrote on stderr as it ended:\n" + err
        print("  stderr empty while played and at its end")
    except BaseException:
        # The screen as sway showed it, before sway goes.
        try:
            run.note("sway's output at failure", sway.shot())
        except Exception as e:
            print("(no picture of sway's output: %s)" % e)
        raise
    finally:
        # Before the compositor, which it would outlive for a moment otherwise.
        if game:
            game.close()
        sway.close()


def larger_on_wayland(desk):
    """« Taille → 150 % » from the keyboard, with the window where the
    compositor first put it: the larger window lies wholly on the output, its
    lever with it (a compositor keeps a growing window's corner in place)."""
    sway = Sway(desk.workdir)
    game = None
    try:
        game = run.start(desk, WaylandKolbrix, env=dict(Draws(losing(1)).env(), **{
            "WAYLAND_DISPLAY": sway.socket, "QT_QPA_PLATFORM": "wayland"}))
        game.wait_window(sway)
        before = sway.windows(game.proc.pid)[0][1]
        # The menu by its key; « Taille » is its fourth entry, 150 % the
        # third of its own.
        for key in ["Menu", "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Return"]:
            sway.key(key)
            time.sleep(0.08)

        def grown():
            found = sway.windows(game.proc.pid)
            rect = found[0][1] if len(found) == 1 else None
            return rect if rect and rect[2] > before[2] else None
        x, y, w, h = wait_for("the window to grow", grown, WAIT,
                              seen=lambda: sway.windows(game.proc.pid))
        print("  from %r to %r on sway's %r output" % (before, (x, y, w, h), OUTPUT))
        assert x >= 0 and y >= 0 and x + w <= OUTPUT[0] and y + h <= OUTPUT[1], \
            "the larger window %r goes off the %r output" % ((x, y, w, h), OUTPUT)
        assert game.log() == "", "the game wrote on stderr:\n" + game.log()
    finally:
        if game:
            game.close()
        sway.close()


run.case("Wayland: app id kolbrix, keeps running, ends on SIGTERM", on_wayland, desktop=False)
run.case("X session with a Wayland compositor beside it: the game uses X", x_session_stays_on_x)
run.case("Wayland under sway: pulls with the mouse and Space, messages answered, stderr empty",
         mouse_on_wayland)
run.case("Wayland under sway: a larger size keeps the window on the output", larger_on_wayland)
run.finish()
