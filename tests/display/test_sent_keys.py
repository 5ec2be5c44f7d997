#!/usr/bin/env python3
"""Keys sent to a window (XSendEvent), as automation and some input tools
send them: a win message closed by a Return sent to the message's own
window leaves a lever that still pulls, dragged out of the window or clicked
in place, and every press of it ends in a pull with the lever back up. So
too when a draw was waiting under the message: it runs once the message is
closed, and its own message opens at once, answered the same way.

The draws are fixed for the test (board.Draws): the first two win. The
lever is pulled twice, well within a spin, so the second draw comes due
while the first one's message is open; that message is held open until the
reels show the last frame of the second spin, the moment that draw came due
and began to wait. The key goes out through XSendEvent itself, not `xdotool
key --window`: given the window that has the focus, xdotool presses the key
on the server's keyboard, and once that press has closed the message it
sends the release to the closed window only, so Return stays down on the
server and repeats for good."""

import time

import board
from board import (FRAMES, REELS, SPACING, WAIT, Draws, MouseTable, Reader, Tally, losing,
                   reel_of, winning)
from xkit import Run, wait_for

suite = Run("sent_keys")

FIRST, SECOND = winning(10, "red"), winning(5, "black")
PLAN = [FIRST, SECOND] + losing(5)
LAST_ON_REEL_1 = FRAMES[-1][0]
assert board.drawn_cards(FIRST["ranks"])[0] != LAST_ON_REEL_1, \
    "the first draw shows on reel 1 what the last frame shows"


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


class SentReturnTable(MouseTable):
    """The mouse game, its win messages closed by a Return sent to them."""

    def __init__(self, *args):
        super().__init__(*args)
        # Draws waiting under the next message to close; for each message
        # closed, how many waited.
        self.waiting = 0
        self.closes = []

    def close_message(self, box, info, inside):
        game = self.game
        if self.waiting:
            # Reel 1, beside the message, shows the last frame again once
            # the next spin's draw has come due and waits.
            x, y = game.screen_point(*REELS[0])
            assert not overlap((info["x"], info["y"], info["width"], info["height"]),
                               (x, y, board.CARD_W, board.CARD_H)), "the message covers reel 1"
            faces = self.read.faces
            wait_for("the second spin's last frame under the first message",
                     lambda: faces.identify(game.reel(0)) == LAST_ON_REEL_1, WAIT,
                     seen=lambda: board.card_name(faces.identify(game.reel(0))))
        # Keys are held back in a message's first moment: one reads it first.
        time.sleep(game.MESSAGE_READ_SECONDS)
        assert box in game.other_windows(), "the message closed by itself"
        self.desk.x.send_key(box, "Return")
        self.closes.append(self.waiting)
        return "by a Return sent to it, %d draws waiting" % self.waiting

    def lever_works(self):
        """No message open and no draw to come: the lever pulls and comes
        back up each time, dragged out and clicked in place."""
        assert not self.game.other_windows(), "a message is still open"
        assert self.game.knob() == "up", "the lever is %s" % self.game.knob()
        for drag in (True, False, True):
            self.pulled += 1
            self.tally.draws += 1
            self.settle(self.pull(drag))


def lever_after_sent_returns(desk):
    read = Reader(desk, suite.args.render_reference, credits=range(0, 41), faces=True)
    tally = Tally()
    draws = Draws(PLAN)
    table = SentReturnTable(suite, desk, read, tally, draws)
    first = table.pull(True)
    table.pulled += 1
    while time.monotonic() < first + SPACING:
        time.sleep(0.005)
    try:
        table.pull(False)
    except AssertionError:
        if table.game.other_windows():
            raise AssertionError("the second pull came %.2f s after the first, once its message "
                                 "was open: the machine stalled for most of a spin"
                                 % (time.monotonic() - first))
        raise
    table.pulled += 1
    tally.draws += 2
    table.waiting = 1
    table.answer_win(FIRST["gain"], draws.describe(0))
    table.waiting = 0
    table.answer_win(SECOND["gain"], draws.describe(1) + ", after it waited")
    table.lever_works()
    print("  %s; %d messages closed by a sent Return, draws waiting under them: %s"
          % (tally.summary(), len(table.closes), table.closes))


suite.case("sent keys: the lever works after a Return sent to a win message, with a draw"
           " waiting under it too", lever_after_sent_returns)
suite.finish()
