#!/usr/bin/env python3
"""Playing on: pulls until the credit runs out and REJOUER refills it, and
until a draw wins and its message, closed with a click on its OK button,
adds the gain to the credit; and all the while the game prints nothing, no
warning of Qt's or ours.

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

from board import FRESH_GAME_ABOVE, MAX_DRAWS, MAX_GAMES, MouseTable, Reader, Tally
from xkit import Run

suite = Run("play")


def win_and_replay(desk):
    read = Reader(desk, suite.args.render_reference)
    tally = Tally()
    while not tally.done():
        assert tally.games < MAX_GAMES, "credit never ran out in %d games" % tally.games
        table = MouseTable(suite, desk, read, tally)
        while not tally.done():
            assert tally.draws < MAX_DRAWS, "no win in %d draws" % tally.draws
            if not tally.refills and table.credit > FRESH_GAME_ABOVE:
                break
            table.settle(table.burst(table.pull))
            assert not table.game.rejouer_shown(), "REJOUER shown at credit %d" % table.credit
        table.game.close()
        # A game played through on X11, ended as a desktop ends it, prints
        # nothing: any line is a warning, Qt's (a failed grab, a widget or
        # window misused, anything of qt.*) or our own.
        printed = table.game.log()
        assert not printed.strip(), "game %d printed:\n%s" % (tally.games, printed)
    print("  " + tally.summary())


suite.case("play: win message closed by a click, REJOUER at credit 0", win_and_replay)
suite.finish()
