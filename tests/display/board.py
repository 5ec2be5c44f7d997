"""What the game window looks like and how a player works it, in window
(client-area) coordinates: the places of the controls, the colours the tests
recognise them by (the game's own palette), the cards on the reels, and the
player's actions with the checks that each one took effect."""

import os
import subprocess
import tempfile
import threading
import time

from xkit import FACTS, Game, Timeout, dark, exactly, near, read_ppm, wait_for

# How long anything the game does may take on a loaded machine: only a
# failing case waits that long.
WAIT = 30.0

TABLE_GREEN = near("felt", 12)
RIM_GREY = near("rim_grey", 12)
BLACK = near("black", 12)
PANEL_GREY = exactly("panel_grey")
RULES_YELLOW = exactly("rules_yellow")
KNOB_RED = near("knob_red", 30)
WHITE = exactly("white")

# The places of the controls, as the game lays them out (main/places.h).
_PLACES = {name: tuple(rect) for name, rect in FACTS["places"].items()}
PANEL = _PLACES["Pan1"]
RULES = _PLACES["LbInfo"]
OK_BUTTON = _PLACES["BtnOk"]
CREDIT_BOX = _PLACES["LblCred"]
CREDIT_CAPTION = _PLACES["LbCredit"]
QUITTER = _PLACES["BtnQuit"]
REJOUER = _PLACES["BtnRejouer"]
MUTE_MARK = _PLACES["ImgSonCoupe"]
LEVER = _PLACES["ImgLev0"]
# Anywhere on the lever picture will do; its middle.
LEVER_GRIP = (LEVER[0] + LEVER[2] // 2 - 2, 250)
# Where the lever picture paints its red knob, up and pulled down.
KNOB_UP = (LEVER_GRIP[0], 48)
KNOB_DOWN = (LEVER_GRIP[0], 101)
REELS = [tuple(at) for at in FACTS["reels"]]
CARD_W, CARD_H = FACTS["card_size"]
REEL_STRIP = (REELS[0][0], REELS[0][1], REELS[-1][0] + CARD_W - REELS[0][0], CARD_H)
# A point of the screen outside the window, where a held lever is let go.
OUTSIDE = (5, 5)
# Points that tell what shows: the felt left of the reels, the panel's grey
# edge and the rules' yellow ground.
FELT_POINT = (30, 250)
PANEL_POINT = (PANEL[0] + 2, 200)
RULES_POINT = (RULES[0] + 4, RULES[1] + 4)

# The pay table (main/paytable.h): each line's gain, where it looks and the
# ranks it pays for; the gains it can pay.
PAYTABLE = FACTS["paytable"]
GAINS = tuple(sorted({line["gain"] for line in PAYTABLE}))
START_CREDIT = FACTS["start_credit"]
# One step of a spin (main/machine.h), and the whole spin: a frame a step.
STEP_SECONDS = FACTS["step_ms"] / 1000.0
LAST_FRAME = len(FACTS["frames"]) - 1
SPIN_SECONDS = LAST_FRAME * STEP_SECONDS
# A picture is timed as its grab starts, and the grab may take a few
# milliseconds: what it shows may seem that much earlier than it was due.
EARLY = 0.05


def gain_of(ranks):
    """What the pay table pays for four ranks (reels 1..4), 0 for nothing:
    the first line they match."""
    looks = {"four": ranks, "red": (ranks[1], ranks[2]), "black": (ranks[0], ranks[3])}
    for line in PAYTABLE:
        seen = looks[line["where"]]
        if len(set(seen)) == 1 and seen[0] in line["ranks"]:
            return line["gain"]
    return 0


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def is_card_face(img):
    """A card as the reels paint it: white corners around a face that has
    both white ground and drawing on it."""
    w, h = img.width, img.height
    corners = [img.pixel(0, 0), img.pixel(w - 1, 0), img.pixel(0, h - 1), img.pixel(w - 1, h - 1)]
    white = img.share(WHITE)
    return all(WHITE(c) for c in corners) and 0.1 <= white <= 0.98


def win_message(gain):
    """The text of a win message (payout::winMessage)."""
    return FACTS["win_message"].replace("%1", str(gain))


class Kolbrix(Game):
    """The game window and a player's hand on it."""

    def wait_window(self, timeout=30.0):
        super().wait_window(timeout)
        # Mapped is not yet painted: wait for the table picture.
        wait_for("the table to be painted", lambda: TABLE_GREEN(self.point(FELT_POINT)), timeout,
                 seen=lambda: "colour %s" % (self.point(FELT_POINT),))
        return self.wid

    # Each look takes a picture of the whole window (`shot`) or, without one,
    # grabs only what it looks at.

    def area(self, rect, shot=None):
        return shot.crop(*rect) if shot else self.client(rect)

    def point(self, at, shot=None):
        return shot.pixel(*at) if shot else self.client((at[0], at[1], 1, 1)).pixel(0, 0)

    def reel(self, n, shot=None):
        x, y = REELS[n]
        return self.area((x, y, CARD_W, CARD_H), shot)

    def reel_strip(self, shot=None):
        return self.area(REEL_STRIP, shot)

    def credit_box(self, shot=None):
        return self.area(CREDIT_BOX, shot)

    def knob(self, shot=None):
        """'up', 'down' or None from where the lever's red knob is."""
        up, down = KNOB_RED(self.point(KNOB_UP, shot)), KNOB_RED(self.point(KNOB_DOWN, shot))
        if up and not down:
            return "up"
        if down and not up:
            return "down"
        return None

    def rejouer_shown(self, shot=None):
        # The button lies on bare table when hidden.
        return self.area(REJOUER, shot).share(TABLE_GREEN) < 0.2

    def panel_shown(self, shot=None):
        return PANEL_GREY(self.point(PANEL_POINT, shot)) and \
            RULES_YELLOW(self.point(RULES_POINT, shot))

    # -- actions

    def press_ok(self):
        self.click(*centre(OK_BUTTON))
        wait_for("the information panel to go after a click on Ok",
                 lambda: not self.panel_shown(), WAIT)
        wait_for("the credit box to fill", lambda: self.credit_box().count(dark()) > 20, WAIT)

    def pull(self, drag=True):
        """Press on the lever, drag outside the window, let go there, in one
        quick gesture (or, with drag=False, a click in place); returns the
        moment of the release once the credit box has changed."""
        before = self.credit_box()
        self.press(*LEVER_GRIP)
        if drag:
            self.desk.move_pointer(*OUTSIDE)
        self.release()
        released = time.monotonic()
        if not drag:
            self.desk.move_pointer(*OUTSIDE)
        wait_for("the credit to change after a pull", lambda: self.credit_box() != before, WAIT)
        return released

    def follow_spin(self, released, quiet=0.35, timeout=WAIT, rest=None):
        """Watches the reels until the spin started at `released` is over:
        with `rest` (a predicate on a picture of the four reels), until a
        picture satisfies it; otherwise until its time is up and the reels
        have not changed for `quiet` seconds. Returns each new picture of the
        four reels with its time since the release, and whether it stopped
        early because a message box opened (the box hides part of the reels).

        Looking for a message box is done beside the watch of the reels, on
        a connection of its own, rather than between two looks at them: on a
        busy machine the reels would otherwise move on by more than one
        frame between looks."""
        message, done = threading.Event(), threading.Event()
        x = self.desk.connection()

        def watch_windows():
            while not done.is_set():
                if self.other_windows(x):
                    message.set()
                    return
                done.wait(0.02)
        watcher = threading.Thread(target=watch_windows, daemon=True)
        watcher.start()
        try:
            seen = [(time.monotonic() - released, self.reel_strip())]
            since = time.monotonic()
            deadline = since + timeout
            while True:
                if message.is_set():
                    return seen, True
                now = time.monotonic()
                strip = self.reel_strip()
                if strip != seen[-1][1]:
                    seen.append((now - released, strip))
                    since = now
                if rest is not None:
                    if rest(strip):
                        break
                elif now >= released + SPIN_SECONDS and now - since >= quiet:
                    break
                if now > deadline:
                    raise Timeout("the reels never came to rest (%d pictures in %.0f s)"
                                  % (len(seen), timeout))
                time.sleep(0.01)
        finally:
            done.set()
            watcher.join()
            x.close()
        # A message may have opened since the watcher last looked.
        return seen, message.is_set() or bool(self.other_windows())


def reel_of(strip, n):
    """Reel n (0..3) out of a picture of the four."""
    return strip.crop(REELS[n][0] - REELS[0][0], 0, CARD_W, CARD_H)


def button_in(dialog):
    """The rectangle of the bottom button of a dialog picture: the last band
    of rows that holds anything but the dialog's ground colour."""
    ground = dialog.pixel(0, 0)
    rows = [y for y in range(dialog.height)
            if any(dialog.pixel(x, y) != ground for x in range(dialog.width))]
    assert rows, "an empty dialog"
    bottom = top = rows[-1]
    while top - 1 in rows:
        top -= 1
    cols = [x for x in range(dialog.width)
            if any(dialog.pixel(x, y) != ground for y in range(top, bottom + 1))]
    return cols[0], top, cols[-1] - cols[0] + 1, bottom - top + 1


def render_reference(desk, tool, kind, texts=(), count=None):
    """Pictures drawn by kolbrix-render-reference on the desktop's display:
    one per text, or `count` of them for a kind that takes no texts."""
    folder = tempfile.mkdtemp(prefix=kind + "-", dir=desk.workdir)
    subprocess.run([tool, folder, kind] + list(texts), env=desk.env, check=True, timeout=60,
                   stdin=subprocess.DEVNULL, capture_output=True)
    return [read_ppm(os.path.join(folder, "%d.ppm" % i))
            for i in range(len(texts) if count is None else count)]


class Reader:
    """Reads the credit and the win message off the screen by comparing them
    with the game's own way of drawing them, rendered by
    kolbrix-render-reference on the same display."""

    def __init__(self, desk, tool, credits=range(0, 301), faces=False):
        self._desk, self._tool = desk, tool
        self._credits = {}
        self.top = -1
        self._add_credits(credits)
        self._blank_credit = render_reference(desk, tool, "credit", [""])[0]
        self._messages = dict(zip(GAINS, render_reference(
            desk, tool, "message", [win_message(g) for g in GAINS])))
        # The card faces, for tests that know which cards a draw shows.
        self.faces = CardFaces(desk, tool) if faces else None

    def _add_credits(self, credits):
        credits = list(credits)
        pictures = render_reference(self._desk, self._tool, "credit", [str(n) for n in credits])
        # A new dict, so a reader in another thread sees the old or the new.
        known = dict(self._credits)
        known.update({img: n for n, img in zip(credits, pictures)})
        self._credits = known
        self.top = max([self.top] + credits)

    def cover(self, upto):
        """Makes sure every credit up to `upto` can be read: the credit has no
        top but the one the draws give it."""
        if upto > self.top:
            self._add_credits(range(self.top + 1, max(upto, self.top + 300) + 1))

    def credit(self, box):
        """The number the credit box shows, "" when empty, None when it
        shows nothing the game would draw."""
        if box == self._blank_credit:
            return ""
        return self._credits.get(box)

    def gain(self, message):
        """The N of "Vous avez gagné ! + N à votre crédit." in a picture of the
        message box's inside, or None."""
        for gain, ref in self._messages.items():
            if ref == message:
                return gain
        return None

    def find_message(self, shot):
        """Where a win message's inside shows in a picture of the screen, when
        nothing tells the test where its window is (on Wayland): (gain, its
        rectangle in the picture), or None."""
        for gain, ref in self._messages.items():
            at = find_picture(shot, ref)
            if at:
                return gain, (at[0], at[1], ref.width, ref.height)
        return None


_SEARCH_ROWS = {}


def find_picture(shot, picture):
    """The top left corner of the first place where `picture` shows exactly in
    `shot`, or None. One row of it, the most varied, is looked for in the
    whole of `shot`'s pixel bytes, and each place it is found is checked."""
    if picture not in _SEARCH_ROWS:
        def colours(r):
            return len(set(picture.crop(0, r, picture.width, 1).pixels()))
        _SEARCH_ROWS[picture] = max(range(picture.height), key=colours)
    row = _SEARCH_ROWS[picture]
    needle = picture.crop(0, row, picture.width, 1).rgb
    start = 0
    while True:
        i = shot.rgb.find(needle, start)
        if i < 0:
            return None
        start = i + 1
        if i % 3:
            continue
        x, y = (i // 3) % shot.width, (i // 3) // shot.width - row
        if (x + picture.width <= shot.width and 0 <= y <= shot.height - picture.height
                and shot.crop(x, y, picture.width, picture.height) == picture):
            return x, y


# ---------------------------------------------------------------------------
# Cards, numbered as the card library numbers them (cardcode/card.h):
# rank × 4 + suit.

SUITS = ("clubs", "diamonds", "hearts", "spades")
RANKS = tuple(FACTS["cards"]["english_ranks"])
assert len(SUITS) == FACTS["cards"]["suits"]
DECK = len(RANKS) * len(SUITS)


def card(rank, suit):
    return rank * len(SUITS) + suit


def rank_of(code):
    return code // len(SUITS)


def suit_of(code):
    return code % len(SUITS)


def card_name(code):
    if code is None:
        return "no card of the deck"
    return "%s of %s" % (RANKS[rank_of(code)], SUITS[suit_of(code)])


# What each frame of a spin shows on the four reels (main/machine.h): frame
# 0 is the idle display, the last one is shown as the draw comes due.
FRAMES = [tuple(codes) for codes in FACTS["frames"]]


def frame_card(frame, n):
    """What frame `frame` of the reels shows on reel n (0..3)."""
    return FRAMES[frame][n]


def frame_of(code, n):
    """The frame in which reel n shows card `code` (of reel n's suit)."""
    return [f[n] for f in FRAMES].index(code)


IDLE_CARDS = list(FRAMES[0])


def drawn_cards(ranks):
    """The four cards a draw shows: reel n shows its rank in suit n."""
    return [card(rank, n) for n, rank in enumerate(ranks)]


class CardFaces:
    """Tells which card a reel shows by comparing it with the 52 faces as the
    game's own card library paints them at a reel's size, rendered by
    kolbrix-render-reference on the same display: whatever deck is built in,
    each face looks like itself and like no other."""

    def __init__(self, desk, tool):
        faces = render_reference(desk, tool, "cards", count=DECK)
        self._codes = {face: code for code, face in enumerate(faces)}
        assert len(self._codes) == DECK, "two cards of the deck have the same face"

    def identify(self, picture):
        """The code of the card a reel's picture shows, or None."""
        return self._codes.get(picture)

    def expect(self, strip, expected, when):
        """Checks a picture of the four reels (REEL_STRIP) against the cards
        they should show: `expected` maps a reel (0..3) to a card code."""
        for n, code in expected.items():
            shown = self.identify(reel_of(strip, n))
            assert shown == code, "%s, reel %d shows %s, not %s" % (
                when, n + 1, card_name(shown), card_name(code))


# ---------------------------------------------------------------------------
# Draws fixed for a test: the game takes the seeds of its draws, in turn and
# over again, from KOLBRIX_TEST_TICKS (platform/tickcount.h), and the facts
# say what each of these seeds draws.

LOSING = FACTS["draws"]["losing"]    # {"seed", "ranks", "gain": 0}
WINNING = FACTS["draws"]["winning"]  # the same, one for each pay table line


def losing(n):
    """n draws that pay nothing, each showing cards that no frame of a spin
    shows and that differ from the draw before."""
    frames = set(FRAMES)
    found = [d for d in LOSING if tuple(drawn_cards(d["ranks"])) not in frames]
    assert len(found) >= n, "only %d losing draws in the facts" % len(found)
    return found[:n]


def winning(gain, where=None):
    """A draw that pays `gain` (by the pay table line that looks `where`:
    "four", "red" or "black", when given)."""
    for d in WINNING:
        line = PAYTABLE[d["line"]]
        if line["gain"] == gain and where in (None, line["where"]):
            return d
    raise AssertionError("no draw of the facts pays %d" % gain)


def spending_plan(wins, before=2, between=1):
    """Draws for a game that wins `wins` (draws, in turn), `before` losing
    draws ahead of the first and `between` between two, and then loses as
    many times as it takes to spend the credit."""
    plan = losing(before)
    for n, win in enumerate(wins):
        plan += (losing(between) if n else []) + [win]
    credit = START_CREDIT - len(plan) + sum(w["gain"] for w in wins)
    return plan + losing(credit)


class Draws:
    """The draws one game makes, draw k being plan[k % len(plan)]."""

    def __init__(self, plan):
        self.plan = list(plan)

    def env(self):
        return {"KOLBRIX_TEST_TICKS": ",".join(str(d["seed"]) for d in self.plan)}

    def __getitem__(self, k):
        return self.plan[k % len(self.plan)]

    def gain(self, k):
        return self[k]["gain"]

    def cards(self, k):
        return drawn_cards(self[k]["ranks"])

    def describe(self, k):
        return "draw %d (seed %d: %s)" % (k + 1, self[k]["seed"],
                                         ", ".join(card_name(c) for c in self.cards(k)))


# Playing on (test_play, test_keyboard, test_sent_keys): the lever is pulled
# in bursts, pulls SPACING s apart (the game ignores a pull within a step of
# the last), and a burst ends with the first pull whose draw wins, so no pull
# ever comes while a win message is open; then the burst's last draw is
# waited for: its message answered, or its cards shown.
SPACING = STEP_SECONDS + 0.07


class Tally:
    """What a played session has seen so far."""

    def __init__(self):
        self.wins = []
        self.refills = 0
        self.draws = 0
        self.games = 0

    def summary(self):
        return "%d draws in %d games, wins %s, %d refills" % (
            self.draws, self.games, self.wins, self.refills)


class Table:
    """One game being played on known draws, with the credit the test last
    saw. A subclass says how a win message is awaited and answered
    (answer_win) and how the reels are seen to rest (await_rest)."""

    def __init__(self, desk, read, tally, game, draws):
        self.desk, self.read, self.tally, self.game = desk, read, tally, game
        self.draws = draws
        self.pulled = 0  # the game's draws so far, coming or made
        self.credit = None
        tally.games += 1

    def shown_credit(self):
        return self.read.credit(self.game.credit_box())

    def expect_credit(self, value, what, timeout=WAIT):
        try:
            wait_for("the credit", lambda: self.shown_credit() == value, timeout)
        except Timeout:
            raise AssertionError("credit %r after %s, not %d" % (self.shown_credit(), what, value))
        self.credit = value

    def burst(self, pull, go_on=lambda: True):
        """Calls `pull` (which pulls once and returns its release time) while
        `go_on` allows, and stops after a pull whose draw wins; returns the
        last release."""
        last = None
        while go_on():
            if last is not None:
                due = last + SPACING
                while time.monotonic() < due:
                    time.sleep(0.005)
            last = pull()
            self.pulled += 1
            self.tally.draws += 1
            if self.draws.gain(self.pulled - 1):
                break
        return last

    def settle(self, last):
        """Waits for the burst's last draw (the only one that may win):
        answers its message, or sees its cards on the reels."""
        k = self.pulled - 1
        gain = self.draws.gain(k)
        if gain:
            self.answer_win(gain, self.draws.describe(k))
        else:
            self.await_rest(k, last)

    def await_rest(self, k, last):
        """The reels show draw k's cards, and no message opened."""
        faces = self.read.faces
        expected = self.draws.cards(k)

        def shown():
            strip = self.game.reel_strip()
            return [faces.identify(reel_of(strip, n)) for n in range(len(REELS))]
        wait_for("the reels to rest on %s" % self.draws.describe(k),
                 lambda: shown() == expected, WAIT,
                 seen=lambda: ", ".join(card_name(c) for c in shown()))
        assert not self.game.other_windows(), "a window opened on %s, which pays nothing" \
            % self.draws.describe(k)


class MouseTable(Table):
    """One game played with the mouse: Ok, the lever dragged out of the
    window and let go there, or clicked in place, and REJOUER whenever the
    credit is out. A win message is checked and read, then closed by
    close_message (a click on its OK button here; a subclass answers it
    another way), and its gain must be the draw's and be credited once it is
    closed."""

    # Whether the window system marks a modal box so (Wine's own X11 driver
    # does not: the box is modal to Windows, not to the window manager).
    MODAL_MARKED = True

    def __init__(self, run, desk, read, tally, draws):
        super().__init__(desk, read, tally, run.start(desk, Kolbrix, env=draws.env()), draws)
        self.run = run
        # Each pull's release lies between these two moments.
        self.pulls = []
        self.game.wait_window()
        self.game.press_ok()
        self.expect_credit(START_CREDIT, "Ok")

    def pull(self, drag=True):
        """One pull: it takes one credit and the lever comes back up."""
        how = "dragged out" if drag else "clicked"
        before = time.monotonic()
        released = self.game.pull(drag)
        self.pulls.append((before, released))
        self.expect_credit(self.credit - 1, "a pull, the lever " + how)
        wait_for("the lever to come up after a pull, the lever " + how,
                 lambda: self.game.knob() == "up", WAIT, seen=self.game.knob)
        self.replay_if_out()
        return released

    def replay_if_out(self):
        """REJOUER shows exactly when the credit is out, and refills it."""
        shot = self.game.client()
        shown = self.game.rejouer_shown(shot)
        assert shown == (self.credit == 0), \
            "REJOUER %s at credit %d" % ("shown" if shown else "hidden", self.credit)
        if shown:
            self.run.note("credit out", shot)
            self.game.click(*centre(REJOUER))
            self.expect_credit(START_CREDIT, "REJOUER")
            wait_for("REJOUER to go", lambda: not self.game.rejouer_shown(), WAIT)
            self.tally.refills += 1

    def message_box(self, what):
        """The one win message, once open."""
        game = self.game
        boxes = wait_for("the win message of %s" % what, game.other_windows, WAIT)
        assert len(boxes) == 1, "%d windows besides the game's" % len(boxes)
        return boxes[0]

    def answer_win(self, expected, what):
        game, desk = self.game, self.desk
        box = self.message_box(what)
        assert desk.property(box, "WM_NAME") == "Kolbrix", desk.property(box, "WM_NAME")
        transient = desk.property(box, "WM_TRANSIENT_FOR") or []
        assert transient == [game.wid], "message not over the game: %s" % transient
        if self.MODAL_MARKED:
            assert "_NET_WM_STATE_MODAL" in desk.prop_words(box, "_NET_WM_STATE")

        # Until the window manager has placed it and Qt has drawn it.
        self._last_look = None
        try:
            info, inside = wait_for("the message to be drawn", lambda: self._drawn(box), WAIT)
        except Exception:
            if self._last_look:
                self.run.note("message as last seen", self._last_look)
            raise
        self.run.note("win message", inside)
        gain = self.read.gain(inside)
        assert gain is not None, "the message is no %r" % win_message("N")
        assert gain == expected, "the message says + %d for %s, which pays %d" % (
            gain, what, expected)
        # The gain is credited once the message is closed, not before.
        assert self.shown_credit() == self.credit, "credit changed under the message"

        how = self.close_message(box, info, inside)
        wait_for("the message to close (%s)" % how, lambda: box not in game.other_windows(),
                 WAIT)
        self.expect_credit(self.credit + gain, "a win of %d, the message closed %s" % (gain, how))
        self.tally.wins.append(gain)

    def close_message(self, box, info, inside):
        """Closes the open message `box` (placed at `info`, showing `inside`);
        returns how, for the failure messages."""
        x, y, w, h = button_in(inside)
        self.desk.move_pointer(info["x"] + x + w // 2, info["y"] + y + h // 2)
        self.desk.click(1)
        # Off the button: the next message may open in the same place, and a
        # hovered button would not look like the reference.
        self.desk.move_pointer(*OUTSIDE)
        return "by a click on OK"

    def _drawn(self, box):
        info = self.desk.window_info(box)
        if not info.get("mapped"):
            return None
        inside = self.desk.x.grab(info["x"], info["y"], info["width"], info["height"])
        self._last_look = inside
        return (info, inside) if self.read.gain(inside) is not None else None
