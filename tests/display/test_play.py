#!/usr/bin/env python3
"""Playing on: pulls until the credit runs out and REJOUER refills it, and
until a draw wins and its message, closed with a click on its OK button,
adds the gain to the credit.

The draw is random: a win comes about once in 17 draws, and wins give back
about 60 % of what pulls take, so once wins have topped the credit up it
drains slowly. To get there in bounded time the test pulls in bursts: pulls
0.22 s apart (the game ignores a pull within 150 ms of the last), all let go
within 1.55 s of the burst's first, so before the first of their draws is due
(1.8 s after its pull) and no press ever races a win message. A burst that
starts with at most eight credits always runs them out. Then the test waits
for the burst's draws and answers their messages. While REJOUER has not been
seen yet, a game whose credit climbed past 12 is ended and a new one started.
"""

import board
from board import FRESH_GAME_ABOVE, MAX_DRAWS, MAX_GAMES, Kolbrix, Reader, Tally, button_in
from xkit import Run, wait_for

suite = Run("play")

class Table(board.Table):
    """One game, played with the mouse."""

    def __init__(self, desk, read, tally):
        super().__init__(desk, read, tally, suite.start(desk, Kolbrix))
        self.game.wait_window()
        self.game.press_ok()
        self.expect_credit(10, "Ok")

    def pull(self):
        released = self.game.pull()
        self.expect_credit(self.credit - 1, "a pull")
        self.replay_if_out()
        return released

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
                suite.note("message as last seen", self._last_look)
            raise
        suite.note("win message", inside)
        gain = self.read.gain(inside)
        assert gain is not None, "the message is no 'Vous avez gagné ! + N à votre crédit.'"
        # The gain is credited once the message is closed, not before.
        assert self.shown_credit() == self.credit, "credit changed under the message"

        x, y, w, h = button_in(inside)
        desk.move_pointer(info["x"] + x + w // 2, info["y"] + y + h // 2)
        desk.xdotool("click", 1)
        # Off the button: the next message may open in the same place, and a
        # hovered button would not look like the reference.
        desk.move_pointer(*board.OUTSIDE)
        wait_for("the message to close", lambda: box not in game.other_windows(), 2.0)
        self.expect_credit(self.credit + gain, "a win of %d" % gain)
        self.tally.wins.append(gain)

    def _drawn(self, box):
        info = self.desk.window_info(box)
        inside = self.desk.x.grab(info["x"], info["y"], info["width"], info["height"])
        self._last_look = inside
        return (info, inside) if self.read.gain(inside) is not None else None

    def replay_if_out(self):
        """REJOUER shows exactly when the credit is out, and refills it."""
        shot = self.game.client()
        shown = self.game.rejouer_shown(shot)
        assert shown == (self.credit == 0), \
            "REJOUER %s at credit %d" % ("shown" if shown else "hidden", self.credit)
        if shown:
            suite.note("credit out", shot)
            self.game.click(*board.centre(board.REJOUER))
            self.expect_credit(10, "REJOUER")
            wait_for("REJOUER to go", lambda: not self.game.rejouer_shown())
            self.tally.refills += 1


def win_and_replay(desk):
    read = Reader(desk, suite.args.render_reference)
    tally = Tally()
    while not tally.done():
        assert tally.games < MAX_GAMES, "credit never ran out in %d games" % tally.games
        table = Table(desk, read, tally)
        while not tally.done():
            assert tally.draws < MAX_DRAWS, "no win in %d draws" % tally.draws
            if not tally.refills and table.credit > FRESH_GAME_ABOVE:
                break
            table.settle(table.burst(table.pull))
            assert not table.game.rejouer_shown(), "REJOUER shown at credit %d" % table.credit
        table.game.close()
    print("  " + tally.summary())


suite.case("play: win message closed by a click, REJOUER at credit 0", win_and_replay)
suite.finish()
