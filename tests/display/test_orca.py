#!/usr/bin/env python3
"""A blind player's game with Debian's own screen reader. Orca runs on a
private session bus and accessibility bus, with its debug log as the record
of what it speaks; the player uses the keyboard alone, as typed keys.

What must be heard: the credit after « Ok », and after every pull the four
cards and the credit that follows the draw, win or not; a win message is
read out and closed with Return. The credits heard are checked against a
ledger kept from the cards heard and the pay table on the rules panel.
"""

import os
import re
import shutil
import subprocess
import threading
import time
import tty

from atspi import Bus, gain_of, read_cards
from board import START_CREDIT, WAIT, Draws, losing, winning
from pulse import PulseServer
from xkit import Game, Run, Timeout, start_process, stop_process

run = Run("orca")

# The draws are fixed for the test (board.Draws): the third pull wins.
PLAN = losing(2) + [winning(10, "black")] + losing(5)
PULLS = len(PLAN)
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{")
CARDS_AND_CREDIT = re.compile(r"(\w+ de trèfle, \w+ de carreau, \w+ de cœur, \w+ de pique)"
                              r"\. Crédit : (\d+)")
CREDIT_ALONE = re.compile(r"(?<!\. )Crédit : (\d+)")
WIN = re.compile(r"Vous avez gagné ! \+ (\d+) à votre crédit\.")


def private_pids():
    """A command prefix that runs a program as the first of a set of
    processes of its own, where it sees no other: Orca will not start while
    another Orca of the same user runs anywhere on the machine (and with
    --replace kills it), so two tests at once, or a player's own Orca, would
    stop one another. None where the system does not let us."""
    prefix = ["unshare", "--pid", "--mount", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        prefix[1:1] = ["--user", "--map-root-user"]
    try:
        ok = subprocess.run(prefix + ["true"], stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=WAIT).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        ok = False
    return prefix if ok else []


class Orca:
    """Orca with a home of its own, on a set of processes of its own; what it
    said is read off its debug log."""

    def __init__(self, desk, bus, sound):
        home = os.path.join(desk.workdir, "home")
        runtime = os.path.join(desk.workdir, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(bus.env, **sound.client_env)
        # Orca starts its speech server there; it speaks into a null sink.
        env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache")})
        # Orca writes its debug log through a buffer that it flushes only
        # when full, unless the log is a terminal: give it one, and keep what
        # comes through (also in a file, for a failing case).
        master, slave = os.openpty()
        tty.setraw(slave)
        self.lines, self._master = [], master
        self.log = open(os.path.join(desk.workdir, "orca-debug.log"), "w", encoding="utf-8")
        self._drainer = threading.Thread(target=self._drain, daemon=True)
        self._drainer.start()
        self.proc = start_process(private_pids() + ["orca", "--debug-file=" + os.ttyname(slave)],
                                  os.path.join(desk.workdir, "orca.log"), env)
        # Held open here too: with no slave end open, reading the master fails.
        self._slave = slave
        self.read_upto = 0
        self.hear("Orca starting", lambda said: "Screen reader on." in said, 60.0)

    def _drain(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return  # Orca has gone
            if not chunk:
                return
            pending += chunk
            *whole, pending = pending.split(b"\n")
            for raw in whole:
                line = raw.decode("utf-8", errors="replace")
                self.log.write(line + "\n")
                said = SPOKEN.search(line)
                if said:
                    self.lines.append(said.group(1))
            self.log.flush()

    def close(self):
        stop_process(self.proc)
        os.close(self._slave)
        self._drainer.join(5.0)
        self.log.close()

    def spoken(self):
        return list(self.lines)

    def hear(self, what, probe, timeout=WAIT):
        """Waits until something said since the last hearing satisfies probe;
        returns it, and later hearings start after it."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.spoken()
            for i in range(self.read_upto, len(lines)):
                if probe(lines[i]):
                    self.read_upto = i + 1
                    return lines[i]
            assert self.proc.poll() is None, "Orca ended"
            if time.monotonic() > deadline:
                raise Timeout("Orca did not say %s within %.0f s; it said: %r"
                              % (what, timeout, lines[self.read_upto:]))
            time.sleep(0.05)


def orca_hears_the_game(desk):
    sound = PulseServer(desk.workdir)
    bus = Bus(desk)
    orca = None
    try:
        orca = Orca(desk, bus, sound)
        # No switch for the game: a running screen reader turns its bridge on.
        draws = Draws(PLAN)
        game = run.start(desk, Game, env=dict(draws.env(), **{
            "DBUS_SESSION_BUS_ADDRESS": bus.env["DBUS_SESSION_BUS_ADDRESS"]}))
        game.wait_window()
        desk.xdotool("windowactivate", "--sync", game.wid, check=False)
        orca.hear("the game's window", lambda said: said.startswith("Kolbrix"))
        # The player listens before acting: Return once Ok has the focus.
        orca.hear("« Ok » to have the focus", lambda said: said.startswith("Ok "))

        desk.key("Return")
        credit = int(CREDIT_ALONE.search(
            orca.hear("the credit after Ok", CREDIT_ALONE.search)).group(1))
        assert credit == START_CREDIT, "credit %d after Ok" % credit

        wins = []
        for pull in range(1, PULLS + 1):
            desk.key("space")
            said = orca.hear("the cards of pull %d" % pull,
                             lambda s: CARDS_AND_CREDIT.search(s) or WIN.search(s))
            won = WIN.search(said)
            if won:
                wins.append(int(won.group(1)))
                # The player has heard it (so it has been open a moment);
                # Return closes it.
                time.sleep(Game.MESSAGE_READ_SECONDS)
                desk.key("Return")
                said = orca.hear("the cards after the win", CARDS_AND_CREDIT.search)
            drawn = CARDS_AND_CREDIT.search(said)
            ranks = read_cards(drawn.group(1))
            assert ranks == draws[pull - 1]["ranks"], "heard %s for %s" % (
                drawn.group(1), draws.describe(pull - 1))
            gain = gain_of(ranks)
            if won:
                assert gain == wins[-1], "message of %d for %s" % (wins[-1], drawn.group(1))
            credit += gain - 1
            assert int(drawn.group(2)) == credit, \
                "heard credit %s after %s; the ledger says %d" % (drawn.group(2), drawn.group(1),
                                                                 credit)
        planned = [d["gain"] for d in PLAN if d["gain"]]
        assert wins == planned, "win messages heard: %s; the draws pay %s" % (wins, planned)
        print("heard %d draws, %d won (%s), credit %d" % (PULLS, len(wins), wins, credit))
    finally:
        if orca:
            orca.close()
        bus.close()
        sound.close()


assert shutil.which("orca"), "orca is not installed: scripts/deps.sh test installs it"
run.case("a keyboard player hears the credit and every draw with Orca", orca_hears_the_game)
run.finish()
