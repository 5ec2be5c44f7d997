#!/usr/bin/env python3
"""Playing on: pulls until a draw wins and its message, closed with a click
on its OK button, adds the gain to the credit, and until the credit runs out
and REJOUER refills it; and all the while the game prints nothing, no
warning of Qt's or ours.

The draws are fixed for the test (KOLBRIX_TEST_TICKS, see board.Draws): two
that pay nothing, one that pays, then as many that pay nothing as it takes
to spend the credit, so both come in a known number of pulls whatever the
machine's speed. The lever is pulled in bursts, each ending with the pull
whose draw wins, so no pull ever comes while a win message is open.
"""

from board import START_CREDIT, Draws, MouseTable, Reader, Tally, losing, winning
from xkit import Run

suite = Run("play")

WIN = winning(5, "red")
# Ten credits, two pulls and one that wins: the credit then runs out after
# as many pulls again as it holds.
PLAN = losing(2) + [WIN] + losing(START_CREDIT - 3 + WIN["gain"])


def win_and_replay(desk):
    read = Reader(desk, suite.args.render_reference, credits=range(0, 41), faces=True)
    tally = Tally()
    table = MouseTable(suite, desk, read, tally, Draws(PLAN))
    while not (tally.wins and tally.refills):
        assert tally.draws <= len(PLAN), "no win and refill in the %d draws planned (%s)" % (
            len(PLAN), tally.summary())
        table.settle(table.burst(table.pull, lambda: not tally.refills))
        assert not table.game.rejouer_shown(), "REJOUER shown at credit %d" % table.credit
    table.game.close()
    # A game played through on X11, ended as a desktop ends it, prints
    # nothing: any line is a warning, Qt's (a failed grab, a widget or
    # window misused, anything of qt.*) or our own.
    printed = table.game.log()
    assert not printed.strip(), "the game printed:\n%s" % printed
    print("  " + tally.summary())


suite.case("play: win message closed by a click, REJOUER at credit 0", win_and_replay)
suite.finish()
