#!/usr/bin/env python3
"""The game on Wayland: started under weston's headless back end with
QT_QPA_PLATFORM=wayland, it must show its window as a Wayland client does
(an xdg toplevel titled « Kolbrix » with the app id "kolbrix", configured
and drawn), keep running and drawing its idle reels, and end on SIGTERM
with a clean exit, as through its close box. What the client says to the compositor is read from
Qt's Wayland protocol log (WAYLAND_DEBUG=1). And in an X session with a
Wayland compositor about, the game still uses X."""

import os
import re
import signal
import time

from xkit import Game, Run, start_process, stop_process, wait_for

run = Run("wayland")

SOCKET = "kolbrix-test"


class Weston:
    """weston 10 on its headless back end, on a private socket."""

    def __init__(self, workdir, env, socket=SOCKET):
        self.socket = socket
        self.runtime = os.path.join(workdir, "wl-runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.env = dict(env, XDG_RUNTIME_DIR=self.runtime)
        self.log_path = os.path.join(workdir, "weston.log")
        self.proc = start_process(["weston", "--backend=headless-backend.so",
                                   "--socket=" + socket, "--idle-time=0"],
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


run.case("Wayland: app id kolbrix, keeps running, ends on SIGTERM", on_wayland, desktop=False)
run.case("X session with a Wayland compositor beside it: the game uses X", x_session_stays_on_x)
run.finish()
