#!/usr/bin/env python3
"""A monkey on the real display: for KOLBRIX_MONKEY_SECONDS (600 by
default) mouse and keyboard at random over the game window, with the credit
read off the screen all along and every change of it accounted for.

The monkey presses, releases, clicks and double-clicks (the left button:
the middle one pops the desktop's window list up wherever the game window
has just gone, on a quit, and the right one opens the game's menu, which
resizes the window) on the lever, the reels, the credit, the felt, « REJOUER » and outside the window,
drags out of the window, types keys (Space, Return, M, Tab, Escape: whole
presses, or a key held down and let go later) and sends them to a window
(XSendEvent), to the game window or to an open win message, and pauses. It
never clicks « QUITTER » or the close box. Tab can still put the focus on
« QUITTER », and a Space or Return then ends the game as a player would
mean it: the monkey accepts such an end (exit status 0, a Tab given since
the game started, Space or Return the last key it gave) and starts a new
game. Any other end fails.

The ledger: a thread reads the credit box every 10 ms and explains each
change by the game's rules: −1 for a pull, 0 → 10 for « REJOUER », + N when
a win message whose "+ N" the monkey read off it closes; a change that
took several of these between two looks is explained by at most three. A
credit that changes otherwise, or that cannot be read for a second, fails,
as does a win message that closes without its gain credited, or whose gain
is credited while it stays open.

At the end the monkey lets go of everything, closes any win message, waits
for the spins to end and pulls the lever once (after « REJOUER » at 0
credit): the credit must go down by one and the lever come back up.

The seed is printed; KOLBRIX_MONKEY_SEED=<seed> replays the same choices
(the game's draw and the machine's timing still differ)."""

import collections
import os
import random
import threading
import time

import board
from board import CREDIT_BOX, GAINS, WAIT, Kolbrix, Reader, button_in, centre
from xkit import Run, XConnection, wait_for

suite = Run("monkey")

DURATION = float(os.environ.get("KOLBRIX_MONKEY_SECONDS") or 600)
SEED = int(os.environ.get("KOLBRIX_MONKEY_SEED") or random.SystemRandom().randrange(2 ** 32))

CREDIT_POLL = 0.01
WINDOW_POLL = 0.01
# How long the credit may read as nothing the game draws (a repaint caught
# half done reads so for one look; a loaded machine may take a while over
# one).
UNREADABLE_FOR = 5.0
# Between a message's close and its gain on the credit, as the two watchers
# see them on a loaded machine.
CREDIT_LAG = 10.0
# The game takes no pull within a step of the last.
PULL_SPACING = board.STEP_SECONDS

KEYS = ("space", "Return", "m", "Tab", "Escape")
KEY_WEIGHTS = (4, 3, 1, 1, 2)
CLOSING_KEYS = {"space", "Return", "Escape"}
QUITTER_KEYS = {"space", "Return"}


class Failure(AssertionError):
    pass


# ---------------------------------------------------------------------------
# The ledger


class Message:
    def __init__(self, wid, opened):
        self.wid, self.opened = wid, opened
        self.gain = None
        self.info = None
        self.picture = None
        self.closed = None
        self.credited = None
        self.closed_by = None


class Ledger:
    """The credit as the game's rules make it from what has happened, and
    the tally. The watchers feed it; the monkey reads it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.failure = None
        self.failure_picture = None
        self.credit = None
        self.last_change = time.monotonic()
        self.messages = {}
        self.checks = 0
        self.pulls = 0
        self.wins = []
        self.refills = 0
        self.games = 0
        self.quits = 0
        self.unread_wins = 0
        self.closed_by = {"click": 0, "typed key": 0, "sent key": 0, "other": 0}
        # The monkey's last action on an open message: (kind, time).
        self.touch = None
        # What happened last, for the report of a failure.
        self.journal = collections.deque(maxlen=80)
        self.started = time.monotonic()

    def note(self, what):
        self.journal.append((time.monotonic() - self.started, what))

    def fail(self, what, picture=None):
        with self.lock:
            if self.failure is None:
                self.failure = what
                self.failure_picture = picture

    def raise_if_failed(self):
        if self.failure is not None:
            if self.failure_picture is not None:
                suite.note("at the failure", self.failure_picture)
            print("  last events (s since the start):")
            for t, what in list(self.journal):
                print("    %7.3f %s" % (t, what))
            raise Failure(self.failure)

    def new_game(self, credit):
        with self.lock:
            self.credit = credit
            self.last_change = time.monotonic()
            self.messages = {}
            self.games += 1
            self.note("game %d, credit %d" % (self.games, credit))

    # -- the credit watcher

    def credit_seen(self, value, picture):
        now = time.monotonic()
        with self.lock:
            self.checks += 1
            if value == self.credit or self.failure is not None:
                return
            # The game takes no pull within a step of the last: since the
            # last change seen, however late the game or this watcher ran.
            pulls = 1 + int((now - self.last_change) / PULL_SPACING)
            self.last_change = now
            steps = self._explain(self.credit, value, pulls)
            if steps is None:
                self.failure = "credit %d -> %d: no pull, refill or win message explains it " \
                               "(open or unclaimed wins: %s)" % (
                                   self.credit, value,
                                   [m.gain for m in self._claimable()] or "none")
                self.failure_picture = picture
                return
            for step in steps:
                if step == "pull":
                    self.pulls += 1
                elif step == "refill":
                    self.refills += 1
                else:
                    m, gain = step
                    m.credited = now
                    if m.gain is None:
                        # Closed before the watcher read it (a click can
                        # land on it as it opens): the gain is inferred.
                        m.gain = gain
                        self.unread_wins += 1
                    self.wins.append(gain)
            self.note("credit %d -> %d: %s" % (self.credit, value, ", ".join(
                s if isinstance(s, str) else "win %d" % s[1] for s in steps)))
            self.credit = value

    def _claimable(self):
        return [m for m in self.messages.values() if m.credited is None]

    def _explain(self, old, new, pulls):
        """The shortest run of at most `pulls` pulls, one refill and each
        unclaimed win once from `old` to `new`; among equally short ones,
        wins first: at 0 credit a win of 10 and « REJOUER » look alike, and
        an unclaimed win is one whose message is open (no « REJOUER » can be
        clicked under it) or has just closed (its gain comes first)."""
        candidates = self._claimable()
        best = None
        frontier = [(old, ())]
        for _ in range(pulls + 1 + len(candidates)):
            grown = []
            for credit, steps in frontier:
                moves = []
                if credit > 0 and steps.count("pull") < pulls:
                    moves.append(("pull", credit - 1))
                elif credit == 0 and "refill" not in steps:
                    moves.append(("refill", 10))
                used = {id(s[0]) for s in steps if isinstance(s, tuple)}
                for m in candidates:
                    if id(m) in used:
                        continue
                    for gain in ([m.gain] if m.gain is not None else GAINS):
                        moves.append(((m, gain), credit + gain))
                for step, after in moves:
                    path = steps + (step,)
                    if after == new:
                        wins = sum(1 for s in path if isinstance(s, tuple))
                        key = -wins
                        if best is None or key < best[0]:
                            best = (key, path)
                    grown.append((after, path))
            if best is not None:
                return list(best[1])
            # Runs that differ only in order lead to the same place.
            frontier = list({(credit, tuple(sorted(map(str, steps)))): (credit, steps)
                             for credit, steps in grown}.values())
        return None

    # -- the window watcher

    def message_opened(self, wid):
        with self.lock:
            if wid not in self.messages:
                self.messages[wid] = Message(wid, time.monotonic())
                self.note("message %#x opens" % wid)

    def message_read(self, wid, gain, info, picture):
        with self.lock:
            m = self.messages.get(wid)
            if m is not None and m.gain is None:
                m.gain, m.info, m.picture = gain, info, picture
                self.note("message %#x reads + %d" % (wid, gain))

    def message_closed(self, wid):
        with self.lock:
            m = self.messages.get(wid)
            if m is None or m.closed is not None:
                return
            m.closed = time.monotonic()
            # Taken for the work of the monkey's last action on it.
            m.closed_by = self.touch[0] if self.touch else "other"
            self.closed_by[m.closed_by] += 1
            self.touch = None
            self.note("message %#x closes (%s)" % (wid, m.closed_by))

    def check_messages(self):
        """Each message's gain goes on the credit when, and only when, it
        closes."""
        now = time.monotonic()
        with self.lock:
            for m in self.messages.values():
                if m.closed is not None and m.credited is None and now - m.closed > CREDIT_LAG:
                    self.failure = self.failure or (
                        "a win message of + %s closed %.1f s ago, the credit (%s) did not "
                        "take its gain" % (m.gain, now - m.closed, self.credit))
                if m.credited is not None and m.closed is None and now - m.credited > CREDIT_LAG:
                    self.failure = self.failure or (
                        "the gain %s was credited %.1f s ago, its message is still open"
                        % (m.gain, now - m.credited))

    def open_message(self):
        with self.lock:
            live = [m for m in self.messages.values() if m.closed is None]
            return live[0] if live else None

    def touched(self, kind):
        """Notes an action that would close a win message: the message may
        have opened a moment before the watcher saw it."""
        with self.lock:
            self.touch = (kind, time.monotonic())


class Clients:
    """The windows the window manager manages and the process of each, read
    off the X server in a round trip or two: quick enough to see a win
    message that is open only a moment."""

    def __init__(self, connection):
        self.x = connection
        self._pids = {}

    def of(self, pid):
        found = []
        for wid in self.x.client_list():
            if wid not in self._pids:
                self._pids[wid] = (self.x.property(wid, "_NET_WM_PID") or [None])[0]
            if self._pids[wid] == pid:
                found.append(wid)
        return found


class Watchers:
    """Two threads: one reads the credit box, the other lists and reads the
    win messages. Each has its own connection to the X server."""

    def __init__(self, desk, game, read, ledger):
        self.desk, self.game, self.read, self.ledger = desk, game, read, ledger
        self.stop = threading.Event()
        self.threads = [threading.Thread(target=self._credit, daemon=True),
                        threading.Thread(target=self._windows, daemon=True)]
        for t in self.threads:
            t.start()

    def close(self):
        self.stop.set()
        for t in self.threads:
            t.join()

    def _credit(self):
        x = XConnection(self.desk.env["DISPLAY"])
        try:
            ox, oy = self.game.origin
            cx, cy, w, h = CREDIT_BOX
            bad_since = None
            while not self.stop.is_set():
                box = x.grab(ox + cx, oy + cy, w, h)
                value = self.read.credit(box)
                if isinstance(value, int):
                    bad_since = None
                    self.ledger.credit_seen(value, box)
                else:
                    now = time.monotonic()
                    bad_since = bad_since or now
                    if now - bad_since > UNREADABLE_FOR and self.game.running():
                        self.ledger.fail("the credit box shows %s for %.1f s" % (
                            "nothing" if value == "" else "no number the game draws",
                            now - bad_since), box)
                self.stop.wait(CREDIT_POLL)
        except Exception as e:
            if self.game.running():
                self.ledger.fail("the credit watcher: %r" % e)
        finally:
            x.close()

    def _windows(self):
        x = XConnection(self.desk.env["DISPLAY"])
        clients = Clients(x)
        seen = set()
        try:
            while not self.stop.is_set():
                if not self.game.running():
                    return
                now_open = set(clients.of(self.game.proc.pid)) - {self.game.wid}
                for wid in now_open - seen:
                    self.ledger.message_opened(wid)
                for wid in seen - now_open:
                    self.ledger.message_closed(wid)
                seen = now_open
                for wid in now_open:
                    m = self.ledger.messages.get(wid)
                    if m is not None and m.gain is None:
                        info = x.info(wid)
                        if info.get("mapped") and "width" in info:
                            picture = x.grab(info["x"], info["y"], info["width"], info["height"])
                            gain = self.read.gain(picture)
                            if gain is not None:
                                self.ledger.message_read(wid, gain, info, picture)
                            else:
                                m.picture = picture
                self.ledger.check_messages()
                self.stop.wait(WINDOW_POLL)
        except Exception as e:
            if self.game.running():
                self.ledger.fail("the window watcher: %r" % e)
        finally:
            x.close()


# ---------------------------------------------------------------------------
# The monkey


class Monkey:
    def __init__(self, desk, read, rng):
        self.desk, self.read, self.rng = desk, read, rng
        self.ledger = Ledger()
        self.game = None
        self.watchers = None
        self.events = 0
        self.held_buttons = set()
        self.held_keys = set()
        # Keys sent down to the game window and not sent up: a Space so
        # holds the lever as a typed one does.
        self.sent_down = set()
        self.tab_given = False
        self.quitter_key = False
        self.played = None

    # -- games

    def start_game(self):
        n = self.ledger.games + 1
        game = suite.start(self.desk, Kolbrix, log_name="kolbrix-%d.log" % n)
        game.wait_window()
        game.press_ok()
        wait_for("the credit of a new game", lambda: self.read.credit(game.credit_box()) == 10,
                 WAIT)
        self.game = game
        self.ledger.new_game(10)
        self.tab_given = False
        self.quitter_key = False
        self.watchers = Watchers(self.desk, game, self.read, self.ledger)
        self.left, self.right, self.top, self.bottom = self.desk.frame_extents(game.wid)

    def stop_watching(self):
        if self.watchers:
            self.watchers.close()
            self.watchers = None

    def game_ended(self):
        """The game has ended under the monkey: a quit by a key on
        « QUITTER » starts a new game, anything else fails."""
        self.stop_watching()
        code = self.game.wait_exit(WAIT)
        if code != 0 or not self.quitter_key:
            raise Failure("the game ended (status %r) with %s" % (
                code, "Space or Return given after a Tab" if self.quitter_key else
                "no Space or Return given after a Tab"))
        self.ledger.quits += 1
        # The keys and buttons the monkey held went with the game's window.
        self.release_all()
        self.start_game()

    # -- places

    def target(self, kind):
        """A point (screen coordinates) of the kind of place asked for."""
        rng, game = self.rng, self.game
        if kind == "lever":
            return game.screen_point(rng.randint(724, 805), rng.randint(8, 500))
        if kind == "reels":
            x, y, w, h = board.REEL_STRIP
            return game.screen_point(rng.randint(x, x + w - 1), rng.randint(y, y + h - 1))
        if kind == "credit":
            x, y, w, h = CREDIT_BOX
            return game.screen_point(rng.randint(x, x + w - 1), rng.randint(y, y + h - 1))
        if kind == "rejouer":
            x, y, w, h = board.REJOUER
            return game.screen_point(rng.randint(x + 4, x + w - 5), rng.randint(y + 4, y + h - 5))
        if kind == "felt":
            while True:
                x, y = rng.randint(2, 712), rng.randint(2, 509)
                qx, qy, qw, qh = board.QUITTER
                if not (qx - 8 <= x < qx + qw + 8 and qy - 8 <= y < qy + qh + 8):
                    return game.screen_point(x, y)
        if kind == "outside":
            return self.outside()
        raise ValueError(kind)

    def outside(self):
        """A point of the bare screen, clear of the window and its frame."""
        sw, sh = self.desk.SIZE
        ox, oy = self.game.origin
        x0, y0 = ox - self.left - 10, oy - self.top - 10
        x1, y1 = ox + self.game.WIDTH + self.right + 10, oy + self.game.HEIGHT + self.bottom + 10
        while True:
            x, y = self.rng.randint(0, sw - 1), self.rng.randint(0, sh - 1)
            if not (x0 <= x < x1 and y0 <= y < y1):
                return x, y

    # -- input

    def xdo(self, *args):
        self.events += 1
        self.ledger.note("xdotool " + " ".join(str(a) for a in args))
        self.desk.xdotool(*args, check=False)

    def release_all(self):
        for button in sorted(self.held_buttons):
            self.desk.xdotool("mouseup", button, check=False)
        for key in sorted(self.held_keys):
            self.desk.xdotool("keyup", key, check=False)
        if self.game is not None and self.game.running():
            for key in sorted(self.sent_down):
                self.desk.xdotool("keyup", "--window", self.game.wid, key, check=False)
        self.held_buttons.clear()
        self.held_keys.clear()
        self.sent_down.clear()

    def key_given(self, key, window_is_game):
        if window_is_game:
            if key == "Tab":
                self.tab_given = True
            elif key in QUITTER_KEYS and self.tab_given:
                self.quitter_key = True

    def message_read(self):
        """The open win message once its gain is read, or None. A message
        is read before the monkey touches anything: its gain is what the
        ledger will expect."""
        m = self.ledger.open_message()
        if m is None or m.gain is not None:
            return m
        deadline = time.monotonic() + WAIT
        moved = False
        while m.gain is None and m.closed is None:
            self.ledger.raise_if_failed()
            if time.monotonic() > deadline:
                if m.picture is not None:
                    suite.note("win message", m.picture)
                raise Failure("a win message that never read as 'Vous avez gagné ! + N à "
                              "votre crédit.'")
            if not moved and time.monotonic() > deadline - WAIT + 1.0:
                # A hovered button does not look like the one drawn alone.
                self.desk.xdotool("mousemove", *self.outside(), check=False)
                moved = True
            time.sleep(0.02)
        return m if m.closed is None else None

    def step(self):
        rng = self.rng
        # The credit has no top but what the wins give it: the reader keeps
        # ahead of it.
        self.read.cover((self.ledger.credit or 0) + 3 * max(GAINS))
        message = self.message_read()
        kinds = ["click", "double", "press", "release", "drag", "move", "key", "keydown",
                 "keyup", "send", "pause"]
        weights = [30, 6, 8, 8, 10, 6, 20, 4, 4, 8, 4]
        if message is not None:
            # Messages closed by the three ways about as often.
            kinds.append("message button")
            weights.append(10)
            weights[kinds.index("send")] = 14
        kind = rng.choices(kinds, weights)[0]
        places = ["lever", "reels", "credit", "felt", "rejouer", "outside"]
        place_weights = [10, 3, 2, 3, 3, 2]

        if kind in ("click", "double", "press", "move"):
            place = rng.choices(places, place_weights)[0]
            x, y = self.target(place)
            button = 1
            if kind == "move":
                self.xdo("mousemove", x, y)
            elif kind == "press":
                if button in self.held_buttons:
                    return
                self.xdo("mousemove", x, y, "mousedown", button)
                self.held_buttons.add(button)
            else:
                if button in self.held_buttons:
                    self.xdo("mousemove", x, y, "mouseup", button)
                    self.held_buttons.discard(button)
                else:
                    repeat = 2 if kind == "double" else 1
                    self.xdo("mousemove", x, y, "click", "--repeat", repeat,
                             "--delay", rng.randint(40, 200), button)
            if kind != "move":
                self.ledger.touched("click")
        elif kind == "release":
            if not self.held_buttons:
                return
            button = rng.choice(sorted(self.held_buttons))
            place = rng.choices(places, place_weights)[0]
            self.xdo("mousemove", *self.target(place), "mouseup", button)
            self.held_buttons.discard(button)
            self.ledger.touched("click")
        elif kind == "drag":
            if 1 in self.held_buttons:
                return
            place = rng.choice(["lever", "lever", "reels", "credit", "felt"])
            self.xdo("mousemove", *self.target(place), "mousedown", 1,
                     "mousemove", *self.outside(), "sleep", rng.choice([0, 0, 0.1, 0.4]),
                     "mouseup", 1)
            self.ledger.touched("click")
        elif kind == "message button":
            x, y, w, h = button_in(message.picture)
            info = message.info
            self.xdo("mousemove", info["x"] + x + rng.randint(2, w - 3),
                     info["y"] + y + rng.randint(2, h - 3), "click", 1)
            self.ledger.touched("click")
            # Off the button, so the next message reads as drawn alone.
            self.xdo("mousemove", *self.outside())
        elif kind in ("key", "keydown", "keyup"):
            key = rng.choices(KEYS, KEY_WEIGHTS)[0]
            if kind == "keyup":
                if not self.held_keys:
                    return
                key = rng.choice(sorted(self.held_keys))
                self.xdo("keyup", key)
                self.held_keys.discard(key)
            elif kind == "keydown":
                if key in self.held_keys:
                    return
                self.xdo("keydown", key)
                self.held_keys.add(key)
                self.key_given(key, message is None)
            else:
                if key in self.held_keys:
                    return
                self.xdo("key", key)
                self.key_given(key, message is None)
            if key in CLOSING_KEYS:
                self.ledger.touched("typed key")
        elif kind == "send":
            key = rng.choices(KEYS, KEY_WEIGHTS)[0]
            to_message = message is not None and rng.random() < 0.7
            wid = message.wid if to_message else self.game.wid
            how = rng.choice(["key", "key", "keydown", "keyup"])
            self.xdo(how, "--window", wid, key)
            if how != "keyup":
                self.key_given(key, not to_message)
            if not to_message:
                if how == "keydown":
                    self.sent_down.add(key)
                elif how == "keyup":
                    self.sent_down.discard(key)
            if to_message and key in CLOSING_KEYS:
                self.ledger.touched("sent key")
        elif kind == "pause":
            time.sleep(rng.uniform(0.2, 2.0))
        time.sleep(rng.choice([0, 0, 0.02, 0.05, 0.1, 0.2]))

    # -- the end

    def settle(self, quiet=2.5, timeout=60.0):
        """Closes every win message (by its button) until none has opened and
        the reels have not moved for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        strip = self.game.reel_strip()
        since = time.monotonic()
        while time.monotonic() - since < quiet:
            self.ledger.raise_if_failed()
            if time.monotonic() > deadline:
                raise Failure("the reels or the messages never came to rest")
            if not self.game.running():
                raise Failure("the game ended while the monkey let go")
            message = self.message_read()
            if message is not None:
                x, y, w, h = button_in(message.picture)
                info = message.info
                self.ledger.touched("click")
                self.xdo("mousemove", info["x"] + x + w // 2, info["y"] + y + h // 2, "click", 1)
                self.xdo("mousemove", *self.outside())
                wait_for("the message to close", lambda: message.closed is not None, WAIT)
                since = time.monotonic()
                continue
            now = self.game.reel_strip()
            if now != strip:
                strip, since = now, time.monotonic()
            time.sleep(0.05)
        # The credit watcher has had the last word on the last change: every
        # message closed has had its gain credited.
        ledger = self.ledger
        try:
            wait_for("the gains of the messages closed to be credited", lambda: ledger.failure
                     or all(m.credited is not None for m in ledger.messages.values()
                            if m.closed is not None), WAIT)
        except Exception:
            ledger.raise_if_failed()
            raise
        ledger.raise_if_failed()

    def last_pull(self):
        game, ledger = self.game, self.ledger
        self.release_all()
        self.xdo("mousemove", *self.outside())
        self.settle()
        assert game.knob() == "up", "the lever is %s once everything is let go" % game.knob()
        if ledger.credit == 0:
            assert game.rejouer_shown(), "« REJOUER » hidden at credit 0"
            game.click(*centre(board.REJOUER))
            wait_for("« REJOUER » to refill the credit", lambda: ledger.credit == 10, WAIT)
        before = ledger.credit
        game.click(*board.LEVER_GRIP)
        self.events += 1
        try:
            wait_for("the last pull to take a credit", lambda: ledger.credit == before - 1, WAIT)
        except Exception:
            ledger.raise_if_failed()
            raise Failure("the last pull: credit %s, not %d" % (ledger.credit, before - 1))
        wait_for("the lever to come up after the last pull", lambda: game.knob() == "up", WAIT)
        self.settle()
        ledger.raise_if_failed()


def monkey(desk):
    print("  seed %d (KOLBRIX_MONKEY_SEED=%d replays it), %.0f s" % (SEED, SEED, DURATION))
    rng = random.Random(SEED)
    read = Reader(desk, suite.args.render_reference)
    m = Monkey(desk, read, rng)
    m.start_game()
    started = time.monotonic()
    try:
        while time.monotonic() - started < DURATION:
            m.ledger.raise_if_failed()
            if not m.game.running():
                m.game_ended()
                continue
            m.step()
        m.played = time.monotonic() - started
        if not m.game.running():
            m.game_ended()
        m.last_pull()
    finally:
        m.stop_watching()
        m.release_all()
        l = m.ledger
        print("  %.0f s of monkey, %d events, %d games (%d quit by a key on QUITTER)"
              % (m.played or time.monotonic() - started, m.events, l.games, l.quits))
        print("  %d pulls, %d wins, %d credits won, %d refills" % (
            l.pulls, len(l.wins), sum(l.wins), l.refills))
        print("  win messages closed by click %d, by typed key %d, by sent key %d, "
              "otherwise %d" % (l.closed_by["click"], l.closed_by["typed key"],
                                l.closed_by["sent key"], l.closed_by["other"]))
        print("  %d ledger checks (credit reads); %d wins credited before their message "
              "was read" % (l.checks, l.unread_wins))


suite.case("monkey: %.0f s at random, the credit accounted for, the lever live after" % DURATION,
           monkey)
suite.finish()
