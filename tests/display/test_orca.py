#!/usr/bin/env python3
"""A blind player's game with Debian's own screen reader. Orca runs on a
private session bus and accessibility bus, with its debug log as the record
of what it speaks; the player uses the keyboard alone, as typed keys.

What must be heard: the rules with « Ok » as the window opens; the credit
after « Ok » and after a refill; after every losing pull the four cards and
the credit that follows; on a win the cards that won before its message,
the message, and the credit once it is closed; « REJOUER » when the credit
runs out; the mute and its end (M); and the text of each of the menu's
windows as it opens. The credits heard are checked against a ledger kept
from the cards heard and the pay table.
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
from xkit import Game, Run, Timeout, start_process, stop_process, wait_for

run = Run("orca")

# The draws are fixed for the test (board.Draws): the credit runs out on
# losses, « REJOUER » refills it, then a win and a loss.
PLAN = losing(START_CREDIT) + [winning(10, "black")] + losing(1)
CARDS = r"(\w+ de trèfle, \w+ de carreau, \w+ de cœur, \w+ de pique)"
CARDS_AND_CREDIT = re.compile(CARDS + r"\. Crédit : (\d+)")
CARDS_ALONE = re.compile(CARDS + r"\.$")
CREDIT_ALONE = re.compile(r"(?<!\. )Crédit : (\d+)")
REJOUER = re.compile(r"Crédit : 0\. REJOUER pour recommencer")
WIN = re.compile(r"Vous avez gagné ! \+ (\d+) à votre crédit\.")
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{")
# The first words of each menu window's text, read as it opens.
# The keys that reach each one's entry in the menu, which opens with none
# chosen: Down to the first, Up to the last.
WINDOWS = [
    ("Règles du jeu", ["Down"], "Au démarrage, vous bénéficiez d'un crédit de 10 essais."),
    ("Statistiques", ["Down", "Down"], "Cette partie :"),
    ("À propos", ["Up"], "Kolbrix 1.0"),
]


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
        # The player listens before acting: Return once Ok has the focus,
        # read with the rules.
        orca.hear("« Ok » to have the focus", lambda said: said.startswith("Ok "))
        orca.hear("the rules with « Ok »",
                  lambda said: "Au démarrage, vous bénéficiez d'un crédit de 10 essais." in said)

        desk.key("Return")
        credit = int(CREDIT_ALONE.search(
            orca.hear("the credit after Ok", CREDIT_ALONE.search)).group(1))
        assert credit == START_CREDIT, "credit %d after Ok" % credit

        # The mute, and back.
        desk.key("m")
        orca.hear("the sound cut by M", lambda said: "Son coupé" in said)
        desk.key("m")
        orca.hear("the sound back by M", lambda said: "Son rétabli" in said)

        wins = []
        for pull in range(1, len(PLAN) + 1):
            desk.key("space")
            said = orca.hear("the cards of pull %d" % pull,
                             lambda s: CARDS_AND_CREDIT.search(s) or CARDS_ALONE.search(s))
            drawn = CARDS_AND_CREDIT.search(said) or CARDS_ALONE.search(said)
            ranks = read_cards(drawn.group(1))
            assert ranks == draws[pull - 1]["ranks"], "heard %s for %s" % (
                drawn.group(1), draws.describe(pull - 1))
            gain = gain_of(ranks)
            credit += gain - 1
            if CARDS_ALONE.search(said):
                # A win: its cards first, then its message, then the credit
                # once it is closed.
                won = WIN.search(orca.hear("the win message of pull %d" % pull, WIN.search))
                wins.append(int(won.group(1)))
                assert wins[-1] == gain, "message of %d for %s" % (wins[-1], drawn.group(1))
                # The player has heard it (so it has been open a moment);
                # Return closes it.
                time.sleep(Game.MESSAGE_READ_SECONDS)
                desk.key("Return")
                heard = int(CREDIT_ALONE.search(
                    orca.hear("the credit after the win", CREDIT_ALONE.search)).group(1))
            else:
                assert gain == 0, "no message for %s" % drawn.group(1)
                heard = int(drawn.group(2))
            assert heard == credit, "heard credit %d after %s; the ledger says %d" % (
                heard, drawn.group(1), credit)
            if credit == 0:
                assert REJOUER.search(said), "« REJOUER » not said at 0: %r" % said
                # Tab reaches « REJOUER »; Return refills.
                desk.key("Tab")
                orca.hear("« REJOUER » to have the focus", lambda s: s.startswith("REJOUER"))
                desk.key("Return")
                credit = int(CREDIT_ALONE.search(
                    orca.hear("the credit after the refill", CREDIT_ALONE.search)).group(1))
                assert credit == START_CREDIT, "credit %d after a refill" % credit
        planned = [d["gain"] for d in PLAN if d["gain"]]
        assert wins == planned, "win messages heard: %s; the draws pay %s" % (wins, planned)

        # Each of the menu's windows, its text read as it opens; Escape
        # closes it.
        for title, keys, first_words in WINDOWS:
            desk.key("Menu")
            wait_for("the menu", lambda: [w for w in desk.x.windows_of(game.proc.pid, managed=False)
                                          if w != game.wid], WAIT)
            desk.key(*keys, delay_ms=80)
            orca.hear("its entry in the menu", lambda s: s.startswith(title))
            desk.key("Return")
            said = orca.hear("« %s » opening" % title, lambda s: s.startswith(title))
            assert first_words in said, "« %s » opened without its text: %r" % (title, said)
            desk.key("Escape")
            orca.hear("the game again after « %s »" % title,
                      lambda s: s.startswith("Kolbrix") or s.startswith("Levier"))
        print("heard %d draws, %d won (%s), credit %d, the rules, the mute, « REJOUER » and "
              "the menu's three windows" % (len(PLAN), len(wins), wins, credit))
    finally:
        if orca:
            orca.close()
        bus.close()
        sound.close()


assert shutil.which("orca"), "orca is not installed: scripts/deps.sh test installs it"
run.case("a keyboard player hears the credit and every draw with Orca", orca_hears_the_game)
run.finish()
