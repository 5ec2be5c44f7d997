#!/usr/bin/env python3
"""A whole game with the keyboard alone, keys sent to the X server with
xdotool: Return on « Ok », Space on the lever (one pull for a key held
through the server's auto-repeat too), win messages closed with Return,
Space or Escape, the empty credit refilled with Tab and Space on
« REJOUER », and Tab and Space on « QUITTER » to end the program.

The draw is random, so the lever is pulled in bursts as in the mouse game
(test_play.py): pulls 0.22 s apart, all within 1.55 s, then the burst's
draws are waited for and every win message answered. A game whose credit
climbs past 12 before the credit has once run out is quit from the keyboard
and a new one started."""

import time

import board
from board import FRESH_GAME_ABOVE, MAX_DRAWS, MAX_GAMES, Kolbrix, Reader, Tally
from xkit import Run, wait_for

run = Run("keyboard")

CLOSING_KEYS = ("Return", "space", "Escape")


class Table(board.Table):
    """One game, played with the keyboard."""

    def __init__(self, desk, read, tally):
        super().__init__(desk, read, tally, run.start(desk, Kolbrix))
        self.game.wait_window()
        desk.xdotool("windowactivate", "--sync", self.game.wid, check=False)
        desk.move_pointer(*board.OUTSIDE)
        self.key("Return")
        wait_for("the information panel to go", lambda: not self.game.panel_shown())
        self.expect_credit(10, "Return on Ok")
        print("  game %d: Return on Ok -> credit 10" % tally.games)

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
        self.desk.xdotool("key", "--delay", 30, *names)
        self._last_key = time.monotonic()

    def held_pull(self):
        """Space held down through the server's auto-repeat: the lever stays
        down, and its release is one pull."""
        self.desk.xdotool("keydown", "space")
        try:
            wait_for("the lever to go down", lambda: self.game.knob() == "down", 1.0)
            time.sleep(1.2)  # the server repeats a key held 0.66 s and more
            assert self.game.knob() == "down", "the lever came up while Space was held"
            assert self.shown_credit() == self.credit, "a pull before the release"
        finally:
            self.desk.xdotool("keyup", "space")
        released = self._last_key = time.monotonic()
        self.expect_credit(self.credit - 1, "Space held and let go")
        wait_for("the lever to come up", lambda: self.game.knob() == "up", 1.0)
        self.tally.draws += 1
        print("  Space held 1.2 s and let go -> one pull, credit %d" % self.credit)
        return released

    def pull(self):
        self._apart()
        self.desk.xdotool("keydown", "space", "keyup", "space")
        self._last_key = time.monotonic()
        self.expect_credit(self.credit - 1, "Space on the lever")
        # A key pulls a moment after its release is handled, later still on
        # a loaded machine: the next pull is spaced from the pull seen, or
        # two could fall within one step of the reels, where the second
        # takes nothing.
        released = time.monotonic()
        print("  Space -> credit %d" % self.credit)
        return released

    def answer_win(self):
        game, desk = self.game, self.desk
        box = game.other_windows()[0]
        info = None

        def drawn():
            nonlocal info
            info = desk.window_info(box)
            inside = desk.x.grab(info["x"], info["y"], info["width"], info["height"])
            return self.read.gain(inside)
        gain = wait_for("the win message to be drawn", drawn, 2.0)
        assert self.shown_credit() == self.credit, "credit changed under the message"
        closing = CLOSING_KEYS[len(self.tally.wins) % len(CLOSING_KEYS)]
        # The message ignores keys in its first 0.3 s, taken for keys meant
        # before it opened: the player reads it first.
        time.sleep(0.5)
        self.key(closing)
        wait_for("the message to close", lambda: box not in game.other_windows(), 2.0)
        self.expect_credit(self.credit + gain, "a win of %d" % gain)
        # Credited once: nothing more comes of the key.
        time.sleep(0.3)
        assert self.shown_credit() == self.credit, "the gain was credited twice"
        self.tally.wins.append(gain)
        print("  message 'Vous avez gagné ! + %d à votre crédit.' closed with %s -> credit %d"
              % (gain, closing, self.credit))

    def refill(self):
        assert self.game.rejouer_shown(), "REJOUER not shown at credit 0"
        self.key("Tab", "space")
        self.expect_credit(10, "Tab and Space on REJOUER")
        wait_for("REJOUER to go", lambda: not self.game.rejouer_shown())
        self.tally.refills += 1
        print("  Tab, Space on REJOUER -> credit 10")

    def quit(self):
        # From the lever, Tab reaches QUITTER (REJOUER is hidden).
        assert not self.game.rejouer_shown()
        self.key("Tab", "space")
        code = self.game.wait_exit(2.0)
        assert code == 0, "Tab, Space on QUITTER: %r" % code
        print("  Tab, Space on QUITTER -> the program ended")


def whole_game(desk):
    read = Reader(desk, run.args.render_reference)
    tally = Tally()
    table = None
    while not tally.done():
        assert tally.games < MAX_GAMES, "credit never ran out in %d games" % tally.games
        table = Table(desk, read, tally)
        if tally.games == 1:
            table.settle(table.held_pull())
        while not tally.done():
            assert tally.draws < MAX_DRAWS, "no win in %d draws" % tally.draws
            if not tally.refills and table.credit > FRESH_GAME_ABOVE:
                break
            table.settle(table.burst(table.pull, lambda: table.credit > 0))
            if table.credit == 0:
                table.refill()
        table.quit()
    print("  " + tally.summary())


run.case("a whole game with the keyboard alone", whole_game)
run.finish()
