#!/usr/bin/env python3
"""Starting on displays that are not what the game expects: a screen number
the X server does not have, a Wayland compositor that is not there or has no
Qt module for the platform named, and X servers that reset or end as their
last client leaves (xvfb-run's, as a packager tries the game, and
Xvfb -terminate). Qt's own rules pick the platform; the game either starts,
or says so in a sentence with Qt's reason and exits 2: never Qt's abort
(exit 134) nor its last words."""

import array
import os
import shutil
import signal
import struct
import subprocess
import tempfile

from xkit import Run, die_with_parent, start_process, stop_process, wait_for

suite = Run("start")

NO_DISPLAY = "aucun écran n'est disponible"
QT_FATAL = "Reinstalling the application"
XVFB_RUN_STARTS = 20
TERMINATE_STARTS = 10
SCREEN = (1024, 768)


def without_displays(env):
    return {k: v for k, v in env.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                         "XAUTHORITY")}


def run_game(env, args=(), program=None, timeout=20):
    proc = subprocess.run([program or suite.program, *args], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=timeout,
                          preexec_fn=die_with_parent)
    return proc.returncode, proc.stderr


def assert_refused(label, rc, err, *reasons):
    """The sentence, exit 2, and Qt's reason naming what it could not use."""
    assert rc == 2 and NO_DISPLAY in err, "%s: exit %d: %s" % (label, rc, err)
    assert QT_FATAL not in err, "%s: Qt's fatal message shown: %s" % (label, err)
    for reason in reasons:
        assert reason in err, "%s: %r not given as the reason: %s" % (label, reason, err)


def catches_term(pid):
    """Whether the program has set up its close on SIGTERM, which it does
    once its window is made (the bit of SIGTERM in SigCgt)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)) != 0
    except OSError:
        pass
    return False


def end_by_term(proc, log):
    """Ends a started game as a session's end does: a clean exit 0."""
    proc.send_signal(signal.SIGTERM)
    rc = proc.wait(10)
    assert rc == 0, "exit %d after SIGTERM: %s" % (rc, log())


def lone_copy(workdir):
    """The program copied alone beside a qt.conf that points Qt at an empty
    plugin folder: as if no platform module were installed."""
    folder = os.path.join(workdir, "noplugins")
    os.makedirs(os.path.join(folder, "plugins"))
    program = os.path.join(folder, "kolbrix")
    shutil.copy(suite.program, program)
    with open(os.path.join(folder, "qt.conf"), "w") as f:
        f.write("[Paths]\nPlugins=%s\n" % os.path.join(folder, "plugins"))
    return program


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


def missing_screen(desk):
    """Screens 1 and 5 of a one-screen server: libxcb refuses the connection
    and Qt's xcb module gives up; no check of the game's own in between."""
    for screen in (".1", ".5"):
        display = desk.env["DISPLAY"] + screen
        rc, err = run_game(dict(desk.env, DISPLAY=display))
        assert_refused("DISPLAY=" + display, rc, err, display)


def no_compositor(desk):
    """WAYLAND_DISPLAY naming no compositor, or a Wayland session said: Qt
    tries Wayland first and goes on to X; with Wayland named it stops there."""
    cases = [
        ({"WAYLAND_DISPLAY": "wayland-987"}, None),
        ({"XDG_SESSION_TYPE": "wayland"}, None),
        ({"WAYLAND_DISPLAY": "wayland-987", "XDG_SESSION_TYPE": "wayland"}, None),
        ({"WAYLAND_DISPLAY": "wayland-987", "QT_QPA_PLATFORM": "wayland"}, '"wayland"'),
        ({"WAYLAND_DISPLAY": "wayland-987", "XDG_SESSION_TYPE": "wayland",
          "QT_QPA_PLATFORM": "wayland"}, '"wayland"'),
    ]
    for n, (extra, refused) in enumerate(cases):
        label = " ".join("%s=%s" % kv for kv in extra.items())
        if refused:
            rc, err = run_game(dict(desk.env, **extra))
            assert_refused(label, rc, err, refused)
            continue
        game = suite.start(desk, env=extra, log_name="kolbrix-%d.log" % n)
        game.wait_window()
        assert NO_DISPLAY not in game.log(), label + ": " + game.log()
        end_by_term(game.proc, game.log)


def wayland_modules(workdir):
    """On a compositor that answers: a platform Qt has no module for, or no
    Wayland module at all, is refused with Qt's reason; a plugin folder added
    by -platformpluginpath hides none of Qt's own, and the game starts."""
    weston = Weston(workdir, without_displays(os.environ))
    try:
        env = dict(weston.env, WAYLAND_DISPLAY=weston.socket, HOME=workdir)
        rc, err = run_game(dict(env, QT_QPA_PLATFORM="wayland-nosuch"))
        assert_refused("QT_QPA_PLATFORM=wayland-nosuch", rc, err, '"wayland-nosuch"')
        rc, err = run_game(env, ["-platform", "wayland"], program=lone_copy(workdir))
        assert_refused("no Qt module", rc, err, 'find the Qt platform plugin "wayland"')

        empty = tempfile.mkdtemp(dir=workdir)
        log_path = os.path.join(workdir, "kolbrix.log")
        game = start_process([suite.program, "-platform", "wayland", "-platformpluginpath", empty],
                             log_path, env)

        def log():
            with open(log_path, errors="replace") as f:
                return f.read()

        try:
            def up():
                if game.poll() is not None:
                    raise AssertionError("ended at start, exit %d: %s" % (game.returncode, log()))
                return catches_term(game.pid)

            wait_for("the game on Wayland", up, 10.0)
            end_by_term(game, log)
        finally:
            stop_process(game)
    finally:
        weston.close()


def framebuffer_shows_window(path):
    """Whether Xvfb's screen (its -fbdir file, XWD: the pixels last), black
    with -br, shows at least half a game window: read without connecting, so
    the game stays the server's only client."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return False
    if len(data) < 100:
        return False
    bytes_per_line = struct.unpack(">I", data[48:52])[0]
    height = struct.unpack(">I", data[20:24])[0]
    pixels = array.array("I", data[len(data) - bytes_per_line * height:])
    lit = len(pixels) - pixels.count(0) - pixels.count(0xff000000)
    return lit > 810 * 512 // 2


def watch_start(game, fbfile, log):
    """Waits until the game's window is on the server's screen."""
    def shown():
        if game.poll() is not None:
            raise AssertionError("ended at start, exit %d: %s" % (game.returncode, log()[-300:]))
        return framebuffer_shows_window(fbfile)

    wait_for("the game window on the screen", shown, 20.0)


def read_pid(path):
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    # Whole once the shell's line is written.
    return text.strip() if text.endswith("\n") else None


def xvfb_run_starts(workdir):
    """Each start under a fresh xvfb-run, whose server resets as its last
    client leaves: the game is its only client, shows its window, then is
    ended as a session ends it."""
    env = without_displays(os.environ)
    env["HOME"] = workdir
    failures = []
    for n in range(XVFB_RUN_STARTS):
        fbdir = os.path.join(workdir, "fb-run-%d" % n)
        os.makedirs(fbdir)
        pidfile = os.path.join(workdir, "game-%d.pid" % n)
        log_path = os.path.join(workdir, "xvfb-run-%d.log" % n)
        server = "-br -fbdir %s -screen 0 %dx%dx24 -nolisten tcp" % ((fbdir,) + SCREEN)
        # The shell becomes the game, so the pid it writes is the game's.
        runner = start_process(["xvfb-run", "-a", "-s", server, "sh", "-c",
                                'echo $$ >"$1"; exec "$0"', suite.program, pidfile],
                               log_path, env)

        def log():
            with open(log_path, errors="replace") as f:
                return f.read()

        try:
            pid = int(wait_for("the game's pid", lambda: read_pid(pidfile), 20.0))
            watch_start(runner, os.path.join(fbdir, "Xvfb_screen0"), log)
            os.kill(pid, signal.SIGTERM)
            rc = runner.wait(20)
            if rc != 0:
                failures.append("start %d: exit %d: %s" % (n + 1, rc, log().strip()[-300:]))
        except AssertionError as e:
            failures.append("start %d: %s" % (n + 1, e))
        finally:
            stop_process(runner)
    print("  %d starts under xvfb-run, %d failed" % (XVFB_RUN_STARTS, len(failures)))
    assert not failures, "\n".join(failures)


def terminating_server_starts(workdir):
    """Starts in a row, each on a fresh Xvfb -terminate, which ends as soon
    as its last client leaves: a connection of the game's own that closed
    before Qt's opened would end the server under it every time. The game
    shows its window, ends on SIGTERM with exit 0, and the server ends with
    it, the game having been its only client."""
    env = without_displays(os.environ)
    env["HOME"] = workdir
    failures = []
    for n in range(TERMINATE_STARTS):
        fbdir = os.path.join(workdir, "fb-terminate-%d" % n)
        os.makedirs(fbdir)
        read_end, write_end = os.pipe()
        try:
            xvfb = start_process(["Xvfb", "-displayfd", str(write_end), "-terminate", "-br",
                                  "-fbdir", fbdir, "-screen", "0", "%dx%dx24" % SCREEN,
                                  "-nolisten", "tcp"],
                                 os.path.join(workdir, "xvfb-%d.log" % n), env,
                                 pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip().decode()
        log_path = os.path.join(workdir, "kolbrix-terminate-%d.log" % n)
        game = None

        def log():
            with open(log_path, errors="replace") as f:
                return f.read()

        try:
            assert number.isdigit(), "Xvfb did not start"
            game = start_process([suite.program], log_path, dict(env, DISPLAY=":" + number))
            watch_start(game, os.path.join(fbdir, "Xvfb_screen0"), log)
            end_by_term(game, log)
            try:
                xvfb.wait(10)
            except subprocess.TimeoutExpired:
                raise AssertionError("the server outlived its only client")
        except AssertionError as e:
            failures.append("start %d: %s" % (n + 1, e))
        finally:
            stop_process(game)
            stop_process(xvfb)
    print("  %d starts under Xvfb -terminate, %d failed" % (TERMINATE_STARTS, len(failures)))
    assert not failures, "\n".join(failures)


suite.case("start: a screen number the server does not have", missing_screen)
suite.case("start: no Wayland compositor, with X there", no_compositor)
suite.case("start: Wayland without the Qt module named", wayland_modules, desktop=False)
suite.case("start: %d starts under xvfb-run" % XVFB_RUN_STARTS, xvfb_run_starts, desktop=False)
suite.case("start: %d starts under Xvfb -terminate" % TERMINATE_STARTS,
           terminating_server_starts, desktop=False)
suite.finish()
