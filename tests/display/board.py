"""What the game window looks like and how a player works it, in window
(client-area) coordinates: the places of the controls, the colours the tests
recognise them by (the game's own palette), the cards on the reels, and the
player's actions with the checks that each one took effect."""

import os
import subprocess
import tempfile
import threading
import time

from xkit import Game, Timeout, dark, exactly, near, read_ppm, wait_for

TABLE_GREEN = near("felt", 12)
RIM_GREY = near("rim_grey", 12)
BLACK = near("black", 12)
PANEL_GREY = exactly("panel_grey")
RULES_YELLOW = exactly("rules_yellow")
KNOB_RED = near("knob_red", 30)
WHITE = exactly("white")

PANEL = (208, 38, 320, 402)
RULES = (216, 46, 304, 352)
OK_BUTTON = (328, 406, 75, 25)
CREDIT_BOX = (616, 32, 80, 53)
QUITTER = (268, 416, 195, 50)
REJOUER = (271, 344, 192, 50)
LEVER_GRIP = (763, 250)  # anywhere on the lever picture, x 720..809
KNOB_UP = (763, 48)
KNOB_DOWN = (763, 101)
REELS = [(85, 175), (235, 175), (385, 175), (535, 175)]
CARD_W, CARD_H = 100, 150
REEL_STRIP = (85, 175, 550, 150)  # all four reels
# A point of the screen outside the window, where a held lever is let go.
OUTSIDE = (5, 5)

# The game's gains (the rules panel lists them).
GAINS = (5, 10, 15, 25, 30, 35, 40, 45, 50)
SPIN_SECONDS = 1.8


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
    return "Vous avez gagné ! + %d à votre crédit." % gain


class Kolbrix(Game):
    """The game window and a player's hand on it."""

    def wait_window(self, timeout=10.0):
        super().wait_window(timeout)
        # Mapped is not yet painted: wait for the table picture.
        wait_for("the table to be painted", lambda: TABLE_GREEN(self.point((30, 250))), timeout)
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
        return PANEL_GREY(self.point((210, 200), shot)) and \
            RULES_YELLOW(self.point((220, 50), shot))

    # -- actions

    def press_ok(self):
        self.click(*centre(OK_BUTTON))
        wait_for("the information panel to go", lambda: not self.panel_shown())
        wait_for("the credit box to fill", lambda: self.credit_box().count(dark()) > 20)

    def pull(self, drag=True):
        """Press on the lever, drag outside the window, let go there, in one
        quick gesture (or, with drag=False, a click in place); returns the
        moment of the release once the credit box has changed."""
        before = self.credit_box()
        if drag:
            x, y = self.screen_point(*LEVER_GRIP)
            self.desk.xdotool("mousemove", "--sync", x, y, "mousedown", 1,
                              "mousemove", "--sync", *OUTSIDE, "mouseup", 1)
            released = time.monotonic()
        else:
            self.click(*LEVER_GRIP)
            released = time.monotonic()
            # Where a drag starts from: `mousemove --sync` to where the
            # pointer already is would wait forever.
            self.desk.move_pointer(*OUTSIDE)
        wait_for("the credit to change after a pull", lambda: self.credit_box() != before, 2.0)
        return released

    def follow_spin(self, released, quiet=0.35, timeout=8.0):
        """Watches the reels until the spin started at `released` is over:
        its time is up and the reels have not changed for `quiet` seconds.
        Returns each new picture of the four reels with its time since the
        release, and whether it stopped early because a message box opened
        (the box hides part of the reels).

        Looking for a message box takes a few programs' time, so it is done
        beside the watch of the reels rather than between two looks at
        them: on a busy machine the reels would otherwise move on by more
        than one frame between looks."""
        message, done = threading.Event(), threading.Event()

        def watch_windows():
            while not done.is_set():
                if self.other_windows():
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
                elif now >= released + SPIN_SECONDS and now - since >= quiet:
                    break
                if now > deadline:
                    raise Timeout("the reels never came to rest")
                time.sleep(0.01)
        finally:
            done.set()
            watcher.join()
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

    def __init__(self, desk, tool, credits=range(0, 301)):
        self._credits = {img: n for n, img in zip(credits, render_reference(
            desk, tool, "credit", [str(n) for n in credits]))}
        self._blank_credit = render_reference(desk, tool, "credit", [""])[0]
        self._messages = dict(zip(GAINS, render_reference(
            desk, tool, "message", [win_message(g) for g in GAINS])))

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
# Cards, numbered as the card library numbers them: rank × 4 + suit.

SUITS = ("clubs", "diamonds", "hearts", "spades")
RANKS = ("Ace", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten",
         "Jack", "Queen", "King")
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


def frame_card(frame, n):
    """What frame `frame` of the reels shows on reel n (0..3): the reel's own
    suit, and ranks that run on by one from reel to reel and from frame to
    frame, King followed by Ace. Frame 0 is the idle display."""
    return card((frame + n) % len(RANKS), n)


def frame_of(code, n):
    """The frame in which reel n shows card `code` (of reel n's suit)."""
    return (rank_of(code) - n) % len(RANKS)


IDLE_CARDS = [frame_card(0, n) for n in range(len(REELS))]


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


# Playing on with a random draw (test_play, test_keyboard): the lever is
# pulled in bursts, pulls SPACING s apart (the game ignores a pull within
# 150 ms of the last), all let go within BURST_WINDOW s of the first, so
# before the first of their draws is due (1.8 s after its pull) and no pull
# ever races a win message; then the burst's draws are waited for and their
# messages answered. While the credit has not once run out, a game whose
# credit climbed past FRESH_GAME_ABOVE is ended and a new one started.
# Bounds far out in the tail: no win in MAX_DRAWS draws is one run in
# 170 000; a game climbs past 12 before running out about once in 5,
# MAX_GAMES in a row never.
SPACING = 0.22
BURST_WINDOW = 1.55
FRESH_GAME_ABOVE = 12
MAX_DRAWS = 200
MAX_GAMES = 12


class Tally:
    """What a played session has seen so far."""

    def __init__(self):
        self.wins = []
        self.refills = 0
        self.draws = 0
        self.games = 0

    def done(self):
        return self.wins and self.refills

    def summary(self):
        return "%d draws in %d games, wins %s, %d refills" % (
            self.draws, self.games, self.wins, self.refills)


class Table:
    """One game being played, with the credit the test last saw. A subclass
    says how a win message is answered (answer_win)."""

    def __init__(self, desk, read, tally, game):
        self.desk, self.read, self.tally, self.game = desk, read, tally, game
        self.credit = None
        tally.games += 1

    def shown_credit(self):
        return self.read.credit(self.game.credit_box())

    def expect_credit(self, value, what, timeout=1.0):
        try:
            wait_for("the credit", lambda: self.shown_credit() == value, timeout)
        except Timeout:
            raise AssertionError("credit %r after %s, not %d" % (self.shown_credit(), what, value))
        self.credit = value

    def burst(self, pull, go_on=lambda: True):
        """Calls `pull` (which pulls once and returns its release time) while
        `go_on` and the burst's time allow; returns the last release."""
        first = last = None
        while go_on():
            if first is not None:
                due = last + SPACING
                if due - first > BURST_WINDOW:
                    break
                while time.monotonic() < due:
                    time.sleep(0.005)
            last = pull()
            first = first or last
            self.tally.draws += 1
        return last

    # A draw that comes due while a win message is open waits for it and
    # runs as soon as it is closed, so closing one message can open the next
    # at once; on a busy machine it shows some time after the reels stopped.
    QUIET_AFTER_MESSAGE = SPIN_SECONDS + 0.5

    def settle(self, last):
        """Waits for the draws of the burst, answering every win message;
        once one was answered, until no other opens for a spin's time."""
        answered = False
        while True:
            _, message = self.game.follow_spin(last)
            if not message and answered:
                message = self.message_opens(self.QUIET_AFTER_MESSAGE)
            if not message:
                return
            self.answer_win()
            answered = True

    def message_opens(self, within):
        try:
            return wait_for("a win message", lambda: bool(self.game.other_windows()), within)
        except Timeout:
            return False


class MouseTable(Table):
    """One game played with the mouse: Ok, the lever dragged out of the
    window and let go there, or clicked in place, and REJOUER whenever the
    credit is out. A win message is checked and read, then closed by
    close_message (a click on its OK button here; a subclass answers it
    another way), and its gain must be credited once it is closed."""

    def __init__(self, run, desk, read, tally):
        super().__init__(desk, read, tally, run.start(desk, Kolbrix))
        self.run = run
        # Each pull's release lies between these two moments.
        self.pulls = []
        self.game.wait_window()
        self.game.press_ok()
        self.expect_credit(10, "Ok")

    def pull(self, drag=True):
        """One pull: it takes one credit and the lever comes back up."""
        how = "dragged out" if drag else "clicked"
        before = time.monotonic()
        released = self.game.pull(drag)
        self.pulls.append((before, released))
        self.expect_credit(self.credit - 1, "a pull, the lever " + how)
        wait_for("the lever to come up after a pull, the lever " + how,
                 lambda: self.game.knob() == "up", 1.0)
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
            self.expect_credit(10, "REJOUER")
            wait_for("REJOUER to go", lambda: not self.game.rejouer_shown())
            self.tally.refills += 1

    def answer_win(self):
        game, desk = self.game, self.desk
        boxes = game.other_windows()
        assert len(boxes) == 1, "%d windows besides the game's" % len(boxes)
        box = boxes[0]
        assert desk.prop(box, "WM_NAME") == '"Kolbrix"', desk.prop(box, "WM_NAME")
        transient = desk.prop(box, "WM_TRANSIENT_FOR") or ""
        assert transient.endswith(hex(game.wid)), "message not over the game: %s" % transient
        assert "_NET_WM_STATE_MODAL" in desk.prop_words(box, "_NET_WM_STATE")

        # Until the window manager has placed it and Qt has drawn it.
        self._last_look = None
        try:
            info, inside = wait_for("the message to be drawn", lambda: self._drawn(box), 2.0)
        except Exception:
            if self._last_look:
                self.run.note("message as last seen", self._last_look)
            raise
        self.run.note("win message", inside)
        gain = self.read.gain(inside)
        assert gain is not None, "the message is no 'Vous avez gagné ! + N à votre crédit.'"
        # The gain is credited once the message is closed, not before.
        assert self.shown_credit() == self.credit, "credit changed under the message"

        how = self.close_message(box, info, inside)
        wait_for("the message to close (%s)" % how, lambda: box not in game.other_windows(), 3.0)
        self.expect_credit(self.credit + gain, "a win of %d, the message closed %s" % (gain, how))
        self.tally.wins.append(gain)

    def close_message(self, box, info, inside):
        """Closes the open message `box` (placed at `info`, showing `inside`);
        returns how, for the failure messages."""
        x, y, w, h = button_in(inside)
        self.desk.move_pointer(info["x"] + x + w // 2, info["y"] + y + h // 2)
        self.desk.xdotool("click", 1)
        # Off the button: the next message may open in the same place, and a
        # hovered button would not look like the reference.
        self.desk.move_pointer(*OUTSIDE)
        return "by a click on OK"

    def _drawn(self, box):
        info = self.desk.window_info(box)
        inside = self.desk.x.grab(info["x"], info["y"], info["width"], info["height"])
        self._last_look = inside
        return (info, inside) if self.read.gain(inside) is not None else None
