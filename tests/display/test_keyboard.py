#!/usr/bin/env python3
"""A whole game with the keyboard alone, keys typed on the X server's
keyboard (XTEST): Return on « Ok », Space on the lever (one pull for a key
held through the server's auto-repeat too), win messages closed with
Return, Space and Escape, the empty credit refilled with Tab and Space on
« REJOUER », and Tab and Space on « QUITTER » to end the program.

The draws are fixed for the test (board.Draws): three wins, one for each
closing key, then losing draws until the credit is out. The lever is pulled
in bursts that end with a winning pull, so no key meant for the lever comes
while a message is open."""

import time

import board
from board import WAIT, Draws, Kolbrix, Reader, Tally, spending_plan, winning
from xkit import Run, wait_for

run = Run("keyboard")

CLOSING_KEYS = ("Return", "space", "Escape")
PLAN = spending_plan([winning(5, "red"), winning(5, "black"), winning(5, "red")])
# The server repeats a key held this long and more (Xvfb: 660 ms, then 25
# a second): a key held HOLD_SECONDS repeats a dozen times.
HOLD_SECONDS = 1.2


class Table(board.Table):
    """One game, played with the keyboard."""

    def __init__(self, desk, read, tally):
        draws = Draws(PLAN)
        super().__init__(desk, read, tally, run.start(desk, Kolbrix, env=draws.env()), draws)
        self.game.wait_window()
        desk.xdotool("windowactivate", "--sync", self.game.wid, check=False)
        desk.move_pointer(*board.OUTSIDE)
        self.key("Return")
        wait_for("the information panel to go after Return on Ok",
                 lambda: not self.game.panel_shown(), WAIT)
        self.expect_credit(board.START_CREDIT, "Return on Ok")
        print("  game %d: Return on Ok -> credit %d" % (tally.games, self.credit))

    # The game takes a key pressed again within 40 ms of its release for
    # the server's repeat of a key still held: keys go apart as a hand's do.
    KEYS_APART = 0.1
    _last_key = 0.0

    def _apart(self):
        wait = self._last_key + self.KEYS_APART - time.monotonic()
        if wait > 0:
            time.sleep(wait)

    def key(self, *names):
        self._apart()
        self.desk.key(*names)
        self._last_key = time.monotonic()

    def held_pull(self):
        """Space held down through the server's auto-repeat: the lever stays
        down all along, and its release is one pull."""
        self._apart()
        self.desk.key_down("space")
        try:
            wait_for("the lever to go down", lambda: self.game.knob() == "down", WAIT,
                     seen=self.game.knob)
            held = time.monotonic()
            while time.monotonic() < held + HOLD_SECONDS:
                knob = self.game.knob()
                assert knob == "down", "the lever is %s while Space is held" % knob
                assert self.shown_credit() == self.credit, "a pull before the release"
        finally:
            self.desk.key_up("space")
        released = self._last_key = time.monotonic()
        self.expect_credit(self.credit - 1, "Space held and let go")
        wait_for("the lever to come up", lambda: self.game.knob() == "up", WAIT)
        self.pulled += 1
        self.tally.draws += 1
        print("  Space held %.1f s and let go -> one pull, credit %d" % (HOLD_SECONDS,
                                                                        self.credit))
        return released

    def pull(self):
        self._apart()
        self.desk.key("space")
        self._last_key = time.monotonic()
        self.expect_credit(self.credit - 1, "Space on the lever")
        # A key pulls a moment after its release is handled, later still on
        # a loaded machine: the next pull is spaced from the pull seen, or
        # two could fall within one step of the reels, where the second
        # takes nothing.
        released = time.monotonic()
        print("  Space -> credit %d" % self.credit)
        return released

    def answer_win(self, expected, what):
        game, desk = self.game, self.desk
        box = wait_for("the win message of %s" % what, game.other_windows, WAIT)[0]

        def drawn():
            info = desk.window_info(box)
            if not info.get("mapped"):
                return None
            inside = desk.x.grab(info["x"], info["y"], info["width"], info["height"])
            return self.read.gain(inside)
        gain = wait_for("the win message to be drawn", drawn, WAIT)
        assert gain == expected, "the message says + %d for %s, which pays %d" % (
            gain, what, expected)
        assert self.shown_credit() == self.credit, "credit changed under the message"
        closing = CLOSING_KEYS[len(self.tally.wins) % len(CLOSING_KEYS)]
        # The message ignores keys in its first moments, taken for keys meant
        # before it opened: the player reads it first.
        time.sleep(game.MESSAGE_READ_SECONDS)
        self.key(closing)
        wait_for("the message to close on %s" % closing,
                 lambda: box not in game.other_windows(), WAIT)
        # Credited once: a second credit would show at the next pull.
        self.expect_credit(self.credit + gain, "a win of %d" % gain)
        self.tally.wins.append(gain)
        print("  message %r closed with %s -> credit %d"
              % (board.win_message(gain), closing, self.credit))

    def refill(self):
        assert self.game.rejouer_shown(), "REJOUER not shown at credit 0"
        self.key("Tab", "space")
        self.expect_credit(board.START_CREDIT, "Tab and Space on REJOUER")
        wait_for("REJOUER to go", lambda: not self.game.rejouer_shown(), WAIT)
        self.tally.refills += 1
        print("  Tab, Space on REJOUER -> credit %d" % self.credit)

    def quit(self):
        # From the lever, Tab reaches QUITTER (REJOUER is hidden).
        assert not self.game.rejouer_shown()
        self.key("Tab", "space")
        code = self.game.wait_exit(WAIT)
        assert code == 0, "Tab, Space on QUITTER: %r" % code
        print("  Tab, Space on QUITTER -> the program ended")


def whole_game(desk):
    read = Reader(desk, run.args.render_reference, credits=range(0, 41), faces=True)
    tally = Tally()
    table = Table(desk, read, tally)
    table.settle(table.held_pull())
    while not (len(tally.wins) >= len(CLOSING_KEYS) and tally.refills):
        assert tally.draws <= len(PLAN), "%d wins and %d refills in the %d draws planned" % (
            len(tally.wins), tally.refills, len(PLAN))
        table.settle(table.burst(table.pull, lambda: table.credit > 0))
        if table.credit == 0:
            table.refill()
    assert tally.wins == [d["gain"] for d in PLAN if d["gain"]], tally.wins
    table.quit()
    print("  " + tally.summary())


run.case("a whole game with the keyboard alone", whole_game)
run.finish()
