#!/usr/bin/env python3
"""Starting on displays that are not what the game expects: a screen number
the X server does not have, a Wayland compositor with no Qt module for the
platform named, and an X server that resets as its last client leaves
(xvfb-run's, as a packager tries the game). Each either starts, or says so
in a sentence and exits 2: never Qt's abort (exit 134)."""

import os
import subprocess

from xkit import Run, start_process, stop_process, wait_for

suite = Run("start")

NO_DISPLAY = "aucun écran n'est disponible"
STARTS = 20


class Weston:
    """weston on its headless back end, on a private socket."""

    def __init__(self, workdir, env, socket="kolbrix-start"):
        self.socket = socket
        runtime = os.path.join(workdir, "wl-runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(env, XDG_RUNTIME_DIR=runtime)
        self.proc = start_process(["weston", "--backend=headless-backend.so",
                                   "--socket=" + socket, "--idle-time=0"],
                                  os.path.join(workdir, "weston.log"), self.env)
        wait_for("weston's socket", lambda: os.path.exists(os.path.join(runtime, socket)), 10.0)

    def close(self):
        stop_process(self.proc)


def run_game(env, timeout=20):
    proc = subprocess.run([suite.program], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=timeout)
    return proc.returncode, proc.stderr


def missing_screen(desk):
    env = dict(desk.env, DISPLAY=desk.env["DISPLAY"] + ".5")
    rc, err = run_game(env)
    assert rc == 2 and NO_DISPLAY in err and ".5" in err, "exit %d: %s" % (rc, err)


def missing_wayland_module(workdir):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    weston = Weston(workdir, env)
    try:
        env = dict(weston.env, WAYLAND_DISPLAY=weston.socket, QT_QPA_PLATFORM="wayland-nosuch")
        rc, err = run_game(env)
        assert rc == 2 and NO_DISPLAY in err and "wayland-nosuch" in err, \
            "exit %d: %s" % (rc, err)
    finally:
        weston.close()


def xvfb_run_starts(workdir):
    """Each start under a fresh xvfb-run: the game is the server's only
    client, up for a moment, then ended as a session ends it."""
    script = '"$0" & p=$!; sleep 3; kill -TERM $p; wait $p'
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = workdir
    failures = []
    for n in range(STARTS):
        proc = subprocess.run(["xvfb-run", "-a", "sh", "-c", script, suite.program], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=60)
        if proc.returncode != 0:
            failures.append("start %d: exit %d: %s" % (n + 1, proc.returncode,
                                                        proc.stderr.strip()[-300:]))
    print("  %d starts under xvfb-run, %d failed" % (STARTS, len(failures)))
    assert not failures, "\n".join(failures)


suite.case("start: a screen number the server does not have", missing_screen)
suite.case("start: Wayland without the Qt module named", missing_wayland_module, desktop=False)
suite.case("start: %d starts under xvfb-run" % STARTS, xvfb_run_starts, desktop=False)
suite.finish()
