#!/usr/bin/env python3
"""Keys sent to a window (XSendEvent), as automation and some input tools
send them: a win message closed by a Return sent to the message's own
window leaves a lever that still pulls, dragged out of the window or clicked
in place, and every press of it ends in a pull with the lever back up. So
too when draws were waiting under the message: they run once it is closed,
and may open further messages at once, answered the same way.

The mouse game of test_play.py, in bursts of pulls; each message is held
open until every pull made so far has come due, so the draws of the later
pulls of its burst wait under it. The key goes out through XSendEvent
itself, not `xdotool key --window`: given the window that has the focus,
xdotool presses the key on the server's keyboard, and once that press has
closed the message it sends the release to the closed window only, so
Return stays down on the server and repeats for good."""

import time

from board import MAX_DRAWS, SPIN_SECONDS, MouseTable, Reader, Tally
from xkit import Run

suite = Run("sent_keys")

# A draw comes due SPIN_SECONDS after its pull's release; at most this much
# later on a busy machine.
LATE = 0.6


class SentReturnTable(MouseTable):
    """The mouse game, its win messages closed by a Return sent to them."""

    def __init__(self, *args):
        super().__init__(*args)
        # For each message closed: how many draws were waiting under it.
        self.closes = []

    def close_message(self, box, info, inside):
        game = self.game
        drawn = time.monotonic()  # the message was open by then
        # A pull whose draw cannot have come due before this moment made a
        # draw that waits for the message.
        waiting = [released for earliest, released in self.pulls
                   if earliest + SPIN_SECONDS > drawn]
        hold = max([r + SPIN_SECONDS + LATE for r in waiting], default=0)
        # Keys are held back in a message's first moment: one reads it first.
        time.sleep(max(game.MESSAGE_READ_SECONDS, hold - time.monotonic()))
        assert box in game.other_windows(), "the message closed by itself"
        self.desk.x.send_key(box, "Return")
        self.closes.append(len(waiting))
        return "by a Return sent to it, %d draws waiting" % len(waiting)

    def lever_works(self):
        """No message open and no draw to come: the lever pulls and comes
        back up each time, dragged out and clicked in place."""
        assert not self.game.other_windows(), "a message is still open"
        assert self.game.knob() == "up", "the lever is %s" % self.game.knob()
        for drag in (True, False, True):
            self.settle(self.pull(drag))
            self.tally.draws += 1


def lever_after_sent_returns(desk):
    read = Reader(desk, suite.args.render_reference)
    tally = Tally()
    table = SentReturnTable(suite, desk, read, tally)
    while not any(table.closes):
        assert tally.draws < MAX_DRAWS, "no win with a draw waiting under it in %d draws" \
            % tally.draws
        closed = len(table.closes)
        table.settle(table.burst(table.pull))
        if len(table.closes) > closed:
            table.lever_works()
    print("  %s; %d messages closed by a sent Return, draws waiting under them: %s"
          % (tally.summary(), len(table.closes), table.closes))


suite.case("sent keys: the lever works after a Return sent to a win message, with draws"
           " waiting under it too", lever_after_sent_returns)
suite.finish()
