#!/usr/bin/env python3
"""The Windows game as a player gets it, under Wine on a private X server
with a window manager, its sound going to a PulseAudio null sink of the
test's own:

- the setup program, run silently, installs for the player alone (no
  administrator) with a Start menu entry and an entry in Windows' list of
  programs; the installed game plays on known draws (KOLBRIX_TEST_TICKS): Ok,
  the lever pulled with the mouse, the credit read off the screen against a
  ledger, a win message answered, both sounds heard to their end, and
  QUITTER ends it; the uninstaller, run silently, leaves nothing but the
  player's settings; asked to, the setup installs for the whole machine, and
  its uninstaller removes that;
- the zip, unpacked into a folder whose path has a space and a letter beyond
  ASCII, plays from there with its sounds;
- the end of the session (Wine's wineboot --end-session, WM_ENDSESSION)
  closes the game as its close box would: exit 0.

usage: test_setup.py SETUP.EXE OUT --zip ZIP --render-reference TOOL.EXE --facts game.json
"""

import array
import math
import os
import subprocess
import sys
import tempfile
import time
import wave
import zipfile

import board
from board import Draws, MouseTable, Reader, Tally, centre, losing, winning
from pulse import RATE, PulseServer, Recorder
from xkit import Run, Timeout, run_command, start_process, wait_for


def button_band(inside):
    """Where the band of a Windows message box's button begins: the box sets
    it below the text, in a colour of its own."""
    ground = inside.pixel(0, inside.height - 1)
    top = inside.height - 1
    while top > 0 and inside.pixel(0, top - 1) == ground:
        top -= 1
    return top


class WineReader(Reader):
    """Reads a win message by its text alone: the focus mark on its button
    comes as Windows activates the box, sooner or later than on the
    painter's own box."""

    def gain(self, message):
        text = message.crop(0, 0, message.width, button_band(message))
        for gain, ref in self._messages.items():
            if (ref.width, ref.height) == (message.width, message.height) and \
                    ref.crop(0, 0, ref.width, button_band(ref)) == text:
                return gain
        return None


class WineTable(MouseTable):
    """A game played with the mouse under Wine, whose X11 driver marks no
    box modal to the window manager (the box is modal to Windows)."""

    MODAL_MARKED = False
    # Wine may put the box where Windows placed it once the window manager
    # has mapped it elsewhere: it is looked at once it has held still.
    STILL = 0.5

    def _drawn(self, box):
        got = super()._drawn(box)
        place = (box, got[0]["x"], got[0]["y"], got[0]["width"], got[0]["height"]) if got else None
        now = time.monotonic()
        if place != getattr(self, "_place", None):
            self._place, self._since = place, now
        return got if place and now - self._since >= self.STILL else None

    def close_message(self, box, info, inside):
        # As a player does: a click on OK once Wine has made the box the
        # active window (before, a click only makes it so), again where the
        # box then is should a click go astray. Under Wine and openbox a
        # box now and then takes no click at all (about one run in ten
        # here): it is then answered with Return, and the run says so.
        root = self.desk.x.root.id
        for attempt in range(1, 4):
            wait_for("the message to be the active window",
                     lambda: (self.desk.property(root, "_NET_ACTIVE_WINDOW") or [None])[0] == box,
                     board.WAIT)
            if attempt > 1:
                info = self.desk.window_info(box)
                inside = self.desk.x.grab(info["x"], info["y"], info["width"], info["height"])
            top = button_band(inside)
            x, y, w, h = board.button_in(inside.crop(0, top, inside.width, inside.height - top))
            self.desk.move_pointer(info["x"] + x + w // 2, info["y"] + top + y + h // 2)
            self.desk.click(1)
            self.desk.move_pointer(*board.OUTSIDE)
            try:
                wait_for("the message to close", lambda: box not in self.game.other_windows(),
                         5.0)
                return "by a click on OK"
            except Timeout:
                print("  the message stayed open after click %d at %+d%+d"
                      % (attempt, info["x"], info["y"]))
        self.desk.key("Return")
        return "by Return, after three clicks on OK that Wine did not deliver"


# icewm leaves a Wine message box unfocused as it opens and keeps the
# clicks on it; openbox hands them on.
os.environ.setdefault("KOLBRIX_TEST_WM", "openbox")
ZIP = sys.argv[sys.argv.index("--zip") + 1]
del sys.argv[sys.argv.index("--zip"):sys.argv.index("--zip") + 2]
SOUNDS = ("Sonrotation.wav", "Songain.wav")
VERSION = os.path.basename(sys.argv[1]).split("-")[1]
# The player Wine runs as, and where Windows keeps the player's things.
USER = os.environ.get("USER") or "root"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolbrix"


class WineRun(Run):
    """The cases of this file, each on a desktop of its own, the game run
    under Wine in a prefix made once for all of them."""

    def __init__(self):
        super().__init__("windows")
        self.prefix = os.path.join(tempfile.mkdtemp(prefix="kolbrix-wine-"), "prefix")
        self.env = {"WINEPREFIX": self.prefix, "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "mscoree,mshtml="}
        # Made with no display, as the tests' Wine always starts afresh.
        env = dict(os.environ, **self.env)
        env.pop("DISPLAY", None)
        subprocess.run(["wineboot", "--init"], env=env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        self.drive_c = os.path.join(self.prefix, "drive_c")
        # What the case starts: the game, and the sound server it is heard by.
        self.program = None
        self.sound_env = {}
        self.tool = os.path.abspath(self.args.render_reference)

    def wine_env(self, desk, more=None):
        """The environment of a Windows program on the case's desktop."""
        env = dict(desk.env, **self.env)
        env.update(more or {})
        return env

    def wine(self, desk, *argv, check=True, timeout=120):
        """Runs a Windows program to its end on the desktop; its output."""
        return run_command(["wine"] + list(argv), self.wine_env(desk), check=check,
                           timeout=timeout)

    def new_desktop(self, desk):
        """Wine's own processes follow the display they were started on: a
        new desktop starts them afresh."""
        subprocess.run(["wineserver", "--kill"], env=self.wine_env(desk),
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=self.wine_env(desk),
                       stderr=subprocess.DEVNULL)
        # kolbrix-render-reference.exe draws on the desktop as the game does.
        script = os.path.join(desk.workdir, "render-reference")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nexec wine "%s" "$@"\n' % self.tool)
        os.chmod(script, 0o755)
        for k, v in self.env.items():
            desk.env[k] = v
        return script

    def start(self, desk, cls=None, env=None, log_name="kolbrix.log"):
        game = WineGame(desk, self.program, dict(self.env, **self.sound_env, **(env or {})),
                        log_name)
        self._games.append(game)
        return game

    def close(self):
        subprocess.run(["wineserver", "--kill"], env=dict(os.environ, **self.env),
                       stderr=subprocess.DEVNULL)


class WineGame(board.Kolbrix):
    """The game started by Wine: the window's process is Wine's process."""

    def __init__(self, desktop, program, env=None, log_name="kolbrix.log"):
        self.desk = desktop
        self.log_path = os.path.join(desktop.workdir, log_name)
        self.env = dict(desktop.env)
        self.env.update(env or {})
        self.proc = start_process(["wine", program], self.log_path, self.env)
        self.wid = None
        self.origin = None

    def wait_window(self, timeout=board.WAIT):
        return super().wait_window(timeout)


run = WineRun()


# --- Sound ----------------------------------------------------------------

WINDOW = RATE // 20  # 50 ms


def envelope(samples, start, count):
    """Loudness (RMS, 0..1) of each 50 ms from `start`."""
    out = []
    for at in range(start, start + count - WINDOW + 1, WINDOW):
        part = samples[at:at + WINDOW]
        out.append(math.sqrt(sum(s * s for s in part) / max(1, len(part))) / 32768)
    return out


def sound_file(folder, name):
    with wave.open(os.path.join(folder, name)) as w:
        assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE), name
        return array.array("h", w.readframes(w.getnframes()))


STEP = RATE // 200  # 5 ms


def rms(part):
    return math.sqrt(sum(s * s for s in part) / max(1, len(part))) / 32768


# How far ahead of the moment it was read the recording's length may run:
# the null sink mixes a little ahead, so a sound started just after a look
# at the length may lie a little before it.
AHEAD = 3 * RATE // 10


FINE = RATE // 1000  # 1 ms: a sound's 5 ms loudness steps are matched to 1 ms


def locate(samples, after, sound, what, within=8 * RATE):
    """Where `sound` begins in the recording, within `within` samples after
    `after` (less AHEAD): the place, to 1 ms, whose loudness 5 ms by 5 ms
    follows the sound's first 300 ms most closely (another sound may still
    be fading out). A coarser search would match its sharp onsets against
    windows straddling them, by chance."""
    after = max(0, after - AHEAD)
    pattern = [rms(sound[i:i + STEP]) for i in range(0, 3 * RATE // 10, STEP)]
    end = min(len(samples), after + within + 3 * RATE // 10 + STEP)
    squares = [0]
    for v in samples[after:end]:
        squares.append(squares[-1] + v * v)
    span = [math.sqrt((squares[i + STEP] - squares[i]) / STEP) / 32768
            for i in range(0, len(squares) - STEP, FINE)]
    per = STEP // FINE
    mb = sum(pattern) / len(pattern)
    spread_b = math.sqrt(sum((b - mb) ** 2 for b in pattern))

    def likeness(k):
        seen = span[k:k + per * len(pattern):per]
        if len(seen) < len(pattern):
            return -1.0
        ma = sum(seen) / len(seen)
        num = sum((a - ma) * (b - mb) for a, b in zip(seen, pattern))
        den = math.sqrt(sum((a - ma) ** 2 for a in seen)) * spread_b
        return num / den if den else -1.0
    best = max(range(len(span)), key=likeness)
    assert likeness(best) > 0.9, "%s: not heard (the best likeness %.2f)" % (what, likeness(best))
    return after + best * FINE


def heard_whole(samples, after, sound, what):
    """The sound `sound` (its samples) begins in the recording after sample
    `after` and plays to its end: every 50 ms of it is heard at its own
    loudness (the mixer may scale it), none left out or cut short. Returns
    where it began."""
    start = locate(samples, after, sound, what)
    print("  %s: heard %+.2f s from its cause's look" % (what, (start - after) / RATE))
    assert start + len(sound) <= len(samples), "%s: the recording ends before it" % what
    want = envelope(sound, 0, len(sound))
    got = envelope(samples, start, len(sound))
    loud = [(w, g) for w, g in zip(want, got) if w > 0.01]
    scale = sorted(g / w for w, g in loud)[len(loud) // 2]
    assert scale > 0.3, "%s: heard at %.2f of its loudness" % (what, scale)
    for n, (w, g) in enumerate(zip(want, got)):
        if w > 0.01:
            assert g > 0.5 * scale * w, "%s: the 50 ms at %.2f s are missing (%.4f for %.4f)" % (
                what, n * 0.05, g, w * scale)
    return start


# --- Wine's Windows ----------------------------------------------------------

def windows_path(unix):
    return "Z:" + unix.replace("/", "\\")


def user_folder(*parts):
    return os.path.join(run.drive_c, "users", USER, *parts)


def registry_has(desk, root, key):
    out = run.wine(desk, "reg", "query", "%s\\%s" % (root, key), check=False)
    return "DisplayName" in out, out


def settings_file():
    return user_folder("AppData", "Roaming", "kolbrix", "kolbrix.ini")


def uninstall(desk, folder):
    """Runs the uninstaller silently; it copies itself out of the folder and
    goes on from there: done once the folder has gone."""
    run.wine(desk, os.path.join(folder, "uninstall.exe"), "/S")
    wait_for("the uninstaller to remove %s" % folder, lambda: not os.path.exists(folder),
             board.WAIT)


# --- The cases ------------------------------------------------------------

# Ten credits: a pull that pays nothing, then one whose draw pays 15.
WIN = winning(15)
PLAN = losing(1) + [WIN] + losing(board.START_CREDIT + WIN["gain"])


def setup_played_and_uninstalled(desk):
    tool = run.new_desktop(desk)
    setup = os.path.abspath(run.args.program)
    out = run.wine(desk, setup, "/S")
    installed = user_folder("AppData", "Local", "Programs", "Kolbrix")
    for name in ("kolbrix.exe", "uninstall.exe", "LICENSE.txt") + SOUNDS:
        assert os.path.isfile(os.path.join(installed, name)), "not installed: %s (%s)" % (
            name, out)
    shortcut = user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                           "Programs", "Kolbrix.lnk")
    assert os.path.isfile(shortcut), "no Start menu entry"
    listed, seen = registry_has(desk, "HKCU", UNINSTALL_KEY)
    assert listed, "not in the list of programs: %s" % seen
    assert "uninstall.exe" in seen and VERSION in seen, seen
    assert not os.path.exists(os.path.join(run.drive_c, "Program Files", "Kolbrix")), \
        "installed for the machine without being asked"

    server = PulseServer(desk.workdir)
    run.sound_env = server.client_env
    try:
        rec = Recorder(server, os.path.join(desk.workdir, "monitor.raw"))
        try:
            run.program = windows_path(os.path.join(installed, "kolbrix.exe"))
            # The reference painter on the same display, before the game.
            read = WineReader(desk, tool, credits=range(0, 41), faces=True)
            tally = Tally()
            table = WineTable(run, desk, read, tally, Draws(PLAN))
            # A pull that pays nothing: its cards, and the spin sound to its end.
            at_spin = rec.samples_so_far()
            table.settle(table.burst(table.pull, lambda: table.pulled < 1))
            rec.wait_samples(at_spin + 3 * RATE)
            # One that pays: its message read and answered, its gain credited.
            at_win = rec.samples_so_far()
            table.settle(table.burst(table.pull))
            assert tally.wins == [WIN["gain"]], tally.summary()
            # The win sound plays on after the message; QUITTER would stop it.
            rec.wait_samples(at_win + 4 * RATE)
            game = table.game
            game.click(*centre(board.QUITTER))
            code = game.wait_exit(board.WAIT)
            assert code == 0, "still running, or ended badly (%r), after QUITTER" % code
        finally:
            samples = rec.stop()
    finally:
        server.close()
    spin = sound_file(installed, SOUNDS[0])
    heard_whole(samples, at_spin, spin, "the spin sound")
    # The winning pull's own spin sound comes first (the win sound may cut
    # its last moments), then the win's from its draw on.
    second = heard_whole(samples, at_win, spin[:len(spin) * 3 // 4], "the winning pull's spin")
    heard_whole(samples, second + len(spin) // 2, sound_file(installed, SOUNDS[1]),
                "the win sound")

    # The settings, an INI file where the player finds it, hold the game.
    with open(settings_file(), encoding="utf-8") as f:
        settings = f.read()
    assert "[stats]" in settings and "pulls=2" in settings, settings

    uninstall(desk, installed)
    assert not os.path.exists(shortcut), "the Start menu entry stays"
    listed, seen = registry_has(desk, "HKCU", UNINSTALL_KEY)
    assert not listed, "still in the list of programs: %s" % seen
    assert os.path.isfile(settings_file()), "the player's settings went with the game"

    # For the whole machine when asked (Wine's player is an administrator).
    run.wine(desk, setup, "/S", "/ALLUSERS")
    machine = os.path.join(run.drive_c, "Program Files", "Kolbrix")
    assert os.path.isfile(os.path.join(machine, "kolbrix.exe")), "not installed for the machine"
    common = os.path.join(run.drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                          "Programs", "Kolbrix.lnk")
    assert os.path.isfile(common), "no Start menu entry for everyone"
    listed, seen = registry_has(desk, "HKLM", UNINSTALL_KEY)
    assert listed, "not in the machine's list of programs: %s" % seen
    uninstall(desk, machine)
    assert not os.path.exists(common), "the machine's Start menu entry stays"
    assert not registry_has(desk, "HKLM", UNINSTALL_KEY)[0], "still in the machine's list"
    print("  " + tally.summary())


def zip_played_from_any_folder(desk):
    tool = run.new_desktop(desk)
    folder = os.path.join(desk.workdir, "Jeux à essayer")
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(folder)
    (unpacked,) = os.listdir(folder)
    game_dir = os.path.join(folder, unpacked)
    server = PulseServer(desk.workdir)
    run.sound_env = server.client_env
    try:
        rec = Recorder(server, os.path.join(desk.workdir, "monitor.raw"))
        try:
            run.program = os.path.join(game_dir, "kolbrix.exe")
            read = WineReader(desk, tool, credits=range(0, 11), faces=True)
            table = WineTable(run, desk, read, Tally(), Draws(losing(2)))
            at = rec.samples_so_far()
            table.settle(table.burst(table.pull, lambda: table.pulled < 1))
            rec.wait_samples(at + 3 * RATE)
            table.game.click(*centre(board.QUITTER))
            code = table.game.wait_exit(board.WAIT)
            assert code == 0, "still running, or ended badly (%r), after QUITTER" % code
        finally:
            samples = rec.stop()
    finally:
        server.close()
    # Its sound came from beside it, in that folder.
    heard_whole(samples, at, sound_file(game_dir, SOUNDS[0]), "the spin sound")


def session_end_closes_the_game(desk):
    tool = run.new_desktop(desk)
    run.sound_env = {}
    folder = os.path.join(desk.workdir, "kolbrix")
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(folder)
    (unpacked,) = os.listdir(folder)
    run.program = os.path.join(folder, unpacked, "kolbrix.exe")
    read = WineReader(desk, tool, credits=range(0, 11), faces=True)
    table = WineTable(run, desk, read, Tally(), Draws(losing(2)))
    table.settle(table.burst(table.pull, lambda: table.pulled < 1))
    # Windows asks every top-level window whether the session may end, then
    # tells it that it does; the program may be ended once it has answered.
    run.wine(desk, "wineboot", "--end-session", check=False)
    code = table.game.wait_exit(board.WAIT)
    assert code == 0, "still running, or ended badly (%r), at the session's end" % code


try:
    run.case("setup: installed for the player, played, heard, uninstalled; for the machine",
             setup_played_and_uninstalled)
    run.case("zip: played from a folder with a space and a letter beyond ASCII",
             zip_played_from_any_folder)
    run.case("the session's end closes the game as its close box would",
             session_end_closes_the_game)
finally:
    run.close()
run.finish()
