#!/usr/bin/env python3
"""Keys sent to a window (XSendEvent), as automation and some input tools
send them: a win message closed by a Return sent to the message's own
window leaves a lever that still pulls, with the mouse as with the keys,
and every press of it ends in a pull or with the lever back up."""

import subprocess
import time

import board
from board import FRESH_GAME_ABOVE, MAX_DRAWS, MAX_GAMES, Kolbrix, Reader, Tally
from xkit import Run, wait_for

suite = Run("sent_keys")


class Table(board.Table):
    """One game played with the mouse; win messages answered by a sent key."""

    def __init__(self, desk, read, tally):
        super().__init__(desk, read, tally, suite.start(desk, Kolbrix))
        self.game.wait_window()
        self.game.press_ok()
        self.expect_credit(10, "Ok")
        self.answered = 0

    def pull(self):
        released = self.game.pull()
        self.expect_credit(self.credit - 1, "a pull")
        if self.credit == 0:
            self.game.click(*board.centre(board.REJOUER))
            self.expect_credit(10, "REJOUER")
            self.tally.refills += 1
        return released

    def answer_win(self):
        game, desk = self.game, self.desk
        boxes = game.other_windows()
        assert len(boxes) == 1, "%d windows besides the game's" % len(boxes)
        box = boxes[0]
        # Until Qt has drawn it: a key sent before the box is ready is lost.
        wait_for("the message to be drawn",
                 lambda: self.read.gain(desk.x.grab(*_rect(desk.window_info(box)))) is not None,
                 2.0)
        credit = self.credit
        inside = desk.x.grab(*_rect(desk.window_info(box)))
        gain = self.read.gain(inside)
        # A moment past the time the game gives a player to see the message.
        time.sleep(0.5)
        # The window list can name a closed message's window a moment longer:
        # a window that is gone is no message; its gain is credited all the
        # same.
        if box in game.other_windows():
            subprocess.run(["xdotool", "key", "--window", str(box), "Return"], env=desk.env,
                           capture_output=True)
        wait_for("the message to close", lambda: box not in game.other_windows(), 3.0)
        self.expect_credit(credit + gain, "a win of %d" % gain)
        self.tally.wins.append(gain)
        self.answered += 1


def _rect(info):
    return info["x"], info["y"], info["width"], info["height"]


def lever_pulls_after_a_sent_return(desk):
    read = Reader(desk, suite.args.render_reference)
    tally = Tally()
    while not tally.wins:
        assert tally.games < MAX_GAMES, "no win in %d games" % tally.games
        table = Table(desk, read, tally)
        while not tally.wins:
            assert tally.draws < MAX_DRAWS, "no win in %d draws" % tally.draws
            if table.credit > FRESH_GAME_ABOVE:
                break
            table.settle(table.burst(table.pull))
        if not tally.wins:
            table.game.close()
    # The lever after the message: pulled with the mouse, dragged out and
    # clicked in place, it pulls and comes back up each time.
    for n, how in enumerate(("drag", "click", "drag")):
        if how == "drag":
            table.game.pull()
        else:
            table.game.click(*board.LEVER_GRIP)
        wait_for("the lever to be up", lambda: table.game.knob() == "up", 1.0)
        table.expect_credit(table.credit - 1, "pull %d (%s) after the sent Return" % (n + 1, how))
        time.sleep(board.SPIN_SECONDS + 0.4)
        while table.game.other_windows():
            table.answer_win()
    print("  " + tally.summary())


suite.case("sent keys: a Return sent to the win message leaves the lever live",
           lever_pulls_after_a_sent_return)
suite.finish()
