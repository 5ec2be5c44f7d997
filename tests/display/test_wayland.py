#!/usr/bin/env python3
"""The game on Wayland: started under weston's headless back end with
QT_QPA_PLATFORM=wayland, it must show its window as a Wayland client does
(an xdg toplevel titled « Kolbrix » with the app id "kolbrix", configured
and drawn), keep running and drawing its idle reels, and end on SIGTERM
with a clean exit, as through its close box. What the client says to the compositor is read from
Qt's Wayland protocol log (WAYLAND_DEBUG=1). In an X session with a
Wayland compositor about, the game still uses X. And played with a real
mouse under weston's X11 back end, each pull takes one credit and spins the
reels wherever the button is let go, win messages are answered, and the game
writes nothing at all on stderr."""

import os
import re
import signal
import subprocess
import time

import board
from board import Reader, button_in, render_reference
from xkit import Game, Run, Timeout, start_process, stop_process, wait_for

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
        wait_for("weston's socket", lambda: self._ready(), 10.0)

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
            log = wait_for("the game's window on Wayland", shown, 15.0)
            assert 'set_app_id("kolbrix")' in log, "no app id kolbrix"
            assert 'set_title("Kolbrix")' in log, "no title Kolbrix"
            print("  client said: %s" % ", ".join(
                m for m in ('set_title("Kolbrix")', 'set_app_id("kolbrix")', "ack_configure",
                            "attach(wl_buffer") if m in log))

            # It keeps running, and keeps drawing: the idle reels every second.
            commits = len(re.findall(r"wl_surface@\d+\.commit\(\)", read(log_path)))
            time.sleep(3.0)
            assert game.poll() is None, "the game ended:\n" + read(log_path)[-3000:]
            later = len(re.findall(r"wl_surface@\d+\.commit\(\)", read(log_path)))
            assert later > commits, "no frame drawn in 3 s"
            print("  running after 3 s, %d more surface commits" % (later - commits))

            os.killpg(game.pid, signal.SIGTERM)
            try:
                code = game.wait(3.0)
            except Exception:
                raise AssertionError("still running 3 s after SIGTERM")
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
# Played with a real mouse. weston on its X11 back end is a window on the
# case's X display: it shows its desktop there and takes the X pointer and
# keys as its seat's, so xdotool plays the game through the compositor. The
# game, a Wayland client with no DISPLAY to fall back on, must keep its stderr
# empty all along: Qt's Wayland plugin warns there of any mouse grab outside
# a popup.

NESTED_OUTPUT = (940, 660)


class WaylandKolbrix(board.Kolbrix):
    """The game as a client of the nested weston, seen and worked through
    weston's window on the X display. Nothing on X tells where its window
    is: it is found on the screen by the card reel 1 shows at start."""

    def __init__(self, desk, program, env=None, log_name="kolbrix.log"):
        self.desk = desk
        self.log_path = os.path.join(desk.workdir, log_name)
        self.env = {k: v for k, v in desk.env.items() if k != "DISPLAY"}
        self.env.update(env or {})
        # The log holds its stderr alone.
        self.proc = start_process([program], self.log_path, self.env, stdout=subprocess.DEVNULL)
        self.wid = None
        self.origin = None

    def wait_window(self, output, first_card, timeout=15.0):
        """`output`: weston's window on the screen (x, y, w, h)."""
        ox, oy, w, h = output

        def card_shown():
            if not self.running():
                raise AssertionError("the game ended at start:\n" + self.log())
            return board.find_picture(self.desk.x.grab(ox, oy, w, h), first_card)
        x, y = wait_for("the game's first card in weston's window", card_shown, timeout)
        self.origin = (ox + x - board.REELS[0][0], oy + y - board.REELS[0][1])
        gx, gy = self.origin
        assert ox <= gx and gx + self.WIDTH <= ox + w and oy <= gy and gy + self.HEIGHT <= oy + h, \
            "the game's window at %r reaches out of weston's %r" % (self.origin, output)
        wait_for("the table to be painted", lambda: board.TABLE_GREEN(self.point((30, 250))))
        assert self.knob() == "up", "no lever up where the game's window was found"

    def screen_rect(self, rect):
        x, y = self.screen_point(rect[0], rect[1])
        return x, y, rect[2], rect[3]

    def other_windows(self):
        raise AssertionError("no X windows of the game's to list on Wayland")


def weston_window(desk, weston):
    """weston's window on the X screen, once mapped: its id and where its
    output shows (x, y, w, h). weston logs the id."""
    m = re.search(r"x11 output \d+x\d+, window id (\d+)", weston.log())
    if not m:
        return None
    wid = int(m.group(1))
    info = desk.window_info(wid)
    if not info.get("mapped"):
        return None
    assert (info["width"], info["height"]) == NESTED_OUTPUT, "weston's window is %r" % info
    return wid, (info["x"], info["y"], info["width"], info["height"])


def off_weston(desk, wid, output):
    """A corner of the X screen away from weston's window and its frame."""
    x, y, w, h = output
    left, right, top, bottom = desk.frame_extents(wid)
    frame = (x - left - 10, y - top - 10, w + left + right + 20, h + top + bottom + 20)
    sw, sh = desk.SIZE
    for corner in ((sw - 5, sh - 5), (5, sh - 5), (sw - 5, 5), (5, 5)):
        if not overlap(frame, corner + (1, 1)):
            return corner
    raise AssertionError("weston's window %r covers the X screen" % (frame,))


def beside_the_game(game, output):
    """A point of weston's desktop well away from the game's window, where
    its decorations end too."""
    ox, oy, w, h = output
    gx, gy = game.origin
    left, right = gx - ox, ox + w - (gx + game.WIDTH)
    bottom = oy + h - (gy + game.HEIGHT)
    room = max(left, right, bottom)
    assert room >= 40, "no room beside the game in weston's output: %d px" % room
    if room == bottom:
        return gx + game.WIDTH // 2, gy + game.HEIGHT + bottom // 2
    if room == left:
        return ox + left // 2, gy + game.HEIGHT // 2
    return gx + game.WIDTH + right // 2, gy + game.HEIGHT // 2


def watch_spin(game, released, quiet=0.35, timeout=8.0):
    """The distinct pictures the reels showed from the release until at rest."""
    seen = [game.reel_strip()]
    since = time.monotonic()
    while True:
        now = time.monotonic()
        strip = game.reel_strip()
        if strip != seen[-1]:
            seen.append(strip)
            since = now
        elif now >= released + board.SPIN_SECONDS and now - since >= quiet:
            return set(seen)
        assert now < released + timeout, "the reels never came to rest"
        time.sleep(0.01)


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def around(rect):
    """A window's inside with room for the title bar and edges that Qt draws
    round it on Wayland."""
    x, y, w, h = rect
    return x - 10, y - 40, w + 20, h + 50


class Hand:
    """A player's mouse (and Return key) on the game through weston."""

    def __init__(self, desk, game, read, output):
        self.desk, self.game, self.read, self.output = desk, game, read, output
        self.wins = []

    def credit(self):
        value = self.read.credit(self.game.credit_box())
        assert isinstance(value, int), "no credit the game would show: %r" % value
        return value

    def message(self):
        """(gain, rectangle on the screen, picture) of an open win message."""
        ox, oy, w, h = self.output
        shot = self.desk.x.grab(ox, oy, w, h)
        found = self.read.find_message(shot)
        if not found:
            return None
        gain, (x, y, mw, mh) = found
        return gain, (ox + x, oy + y, mw, mh), shot.crop(x, y, mw, mh)

    def key_pull(self):
        """Space held on the lever (it has the focus after Ok and the mouse's
        pulls) and let go: the lever down while held, one credit at the
        release. Returns the gain of a win message that opened, or None."""
        game = self.game
        before = self.credit()
        self.desk.xdotool("keydown", "space")
        try:
            wait_for("the lever to go down", lambda: game.knob() == "down", 2.0)
            assert self.read.credit(game.credit_box()) == before, "credit taken before the release"
        finally:
            self.desk.xdotool("keyup", "space")
        released = time.monotonic()
        wait_for("one credit taken", lambda: self.read.credit(game.credit_box()) == before - 1,
                 2.0)
        wait_for("the lever to rise", lambda: game.knob() == "up", 2.0)
        watch_spin(game, released)
        try:
            found = wait_for("a win message", self.message, 1.5)
        except Timeout:
            return None
        return self.answer(before - 1, *found)

    def pull(self, release_at):
        """Presses on the lever's grip, takes the pointer to `release_at` (a
        point of the screen) or leaves it, and lets go. Returns the gain of a
        win message that then opened, once answered, or None."""
        game = self.game
        before = self.credit()
        game.press(*board.LEVER_GRIP)
        try:
            wait_for("the lever to go down", lambda: game.knob() == "down", 2.0)
        except Timeout:
            if self.message():
                raise AssertionError("a win message was late, found only by the next pull")
            raise
        if release_at:
            self.desk.move_pointer(*release_at)
        shot = game.client()
        run.note("held", shot)
        assert game.knob(shot) == "down", "the lever rose before its release"
        assert self.read.credit(game.credit_box(shot)) == before, "credit taken before the release"
        released = time.monotonic()
        game.release()
        wait_for("one credit taken", lambda: self.read.credit(game.credit_box()) == before - 1,
                 2.0)
        wait_for("the lever to rise", lambda: game.knob() == "up", 2.0)
        pictures = watch_spin(game, released)
        # A message opening over the reels is one more picture of them.
        assert len(pictures) >= 4, "the reels showed %d pictures in a spin" % len(pictures)
        try:
            found = wait_for("a win message", self.message, 1.5)
        except Timeout:
            return None
        return self.answer(before - 1, *found)

    def answer(self, credit, gain, rect, inside):
        """A click on OK for the first message, Return for the next, and so on."""
        run.note("win message", inside)
        # weston may put the message over the credit box.
        if not overlap(self.game.screen_rect(board.CREDIT_BOX), around(rect)):
            assert self.credit() == credit, "the gain credited before the message was answered"
        if len(self.wins) % 2 == 0:
            x, y, _, _ = rect
            bx, by, bw, bh = button_in(inside)
            self.desk.move_pointer(x + bx + bw // 2, y + by + bh // 2)
            self.desk.xdotool("click", 1)
            how = "a click on OK"
        else:
            time.sleep(self.game.MESSAGE_READ_SECONDS)
            self.desk.xdotool("key", "Return")
            how = "Return"
        wait_for("the message to close", lambda: not self.message(), 2.0)
        wait_for("the gain credited", lambda: self.credit() == credit + gain, 1.0)
        self.wins.append((gain, how))
        return gain


PULLS = 6
KEY_PULLS = 2


def mouse_on_wayland(desk):
    tool = run.args.render_reference
    read = Reader(desk, tool)
    first_card = render_reference(desk, tool, "cards",
                                  count=board.IDLE_CARDS[0] + 1)[board.IDLE_CARDS[0]]
    w, h = NESTED_OUTPUT
    # No panel: its terminal launcher sits where a stray click at weston's
    # corner opens a terminal over the game.
    config = os.path.join(desk.workdir, "weston.ini")
    with open(config, "w") as f:
        f.write("[shell]\npanel-position=none\n")
    weston = Weston(desk.workdir, desk.env, backend="x11-backend.so",
                    options=["--width=%d" % w, "--height=%d" % h, "--use-pixman",
                             "--config=" + config])
    game = None
    try:
        wid, output = wait_for("weston's window on the X display",
                               lambda: weston_window(desk, weston), 10.0)
        game = run.start(desk, WaylandKolbrix, env={
            "WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland",
            "XDG_RUNTIME_DIR": weston.runtime})
        game.wait_window(output, first_card)
        print("  weston's output at %r, the game's client area at %r" % (output, game.origin))
        # On a loaded machine weston can take the first click where the
        # pointer entered its window: the pointer goes over « Ok » and is
        # given a moment there first, and a click that reached nothing (the
        # panel still up) is made again.
        ok = board.centre(board.OK_BUTTON)
        game.move(*ok)
        time.sleep(0.3)
        game.move(ok[0] + 1, ok[1])
        time.sleep(0.3)
        try:
            game.press_ok()
        except Timeout:
            if not game.panel_shown():
                raise
            game.press_ok()
        hand = Hand(desk, game, read, output)
        assert hand.credit() == 10, "credit %r after Ok" % hand.credit()

        # Let go on the lever; beside the game's window, on weston's desktop;
        # and out of weston's window, where X still gives weston the pointer
        # because a button is down. By turns.
        places = [("on the lever", None), ("beside its window", beside_the_game(game, output)),
                  ("out of weston's window", off_weston(desk, wid, output))]
        for n in range(PULLS):
            where, point = places[n % len(places)]
            hand.pull(point)
            err = game.log()
            assert err == "", "the game wrote on stderr in pull %d, let go %s:\n%s" % (
                n + 1, where, err)
        print("  %d pulls, one credit each, let go %s; wins %s" % (
            PULLS, ", ".join(name + (" %r" % (point,) if point else "") for name, point in places),
            hand.wins or "none"))
        # The keyboard works the lever on Wayland too, and says nothing.
        for n in range(KEY_PULLS):
            hand.key_pull()
            err = game.log()
            assert err == "", "the game wrote on stderr in Space pull %d:\n%s" % (n + 1, err)
        print("  %d pulls with Space, one credit each" % KEY_PULLS)

        assert game.running(), "the game ended:\n" + game.log()
        os.killpg(game.proc.pid, signal.SIGTERM)
        code = game.wait_exit(3.0)
        assert code == 0, "ended with %r on SIGTERM" % code
        err = game.log()
        assert err == "", "the game wrote on stderr as it ended:\n" + err
        print("  stderr empty while played and at its end")
    except BaseException:
        # The screen as weston showed it, before weston goes.
        run.note("screen at failure", desk.shot())
        raise
    finally:
        # Before the compositor, which it would outlive for a moment otherwise.
        if game:
            game.close()
        weston.close()


run.case("Wayland: app id kolbrix, keeps running, ends on SIGTERM", on_wayland, desktop=False)
run.case("X session with a Wayland compositor beside it: the game uses X", x_session_stays_on_x)
run.case("Wayland through weston's X11 back end: pulls with the mouse and Space, stderr empty",
         mouse_on_wayland)
run.finish()
