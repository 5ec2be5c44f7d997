#!/usr/bin/env python3
"""QUITTER and the window manager's close box each end the program at once,
also while the reels spin."""

import time

import board
from board import WAIT, Draws, Kolbrix, losing
from xkit import Run, wait_for

suite = Run("quit")

# Where the close box is in each window manager's default theme, from the top
# right corner of the window's frame; the frame itself is as wide as the
# window manager says.
CLOSE_BOX = {"icewm": (18, 14), "openbox": (11, 10)}


def click_quitter(desk, game):
    game.click(*board.centre(board.QUITTER))


def click_close_box(desk, game):
    left, right, top, bottom = desk.frame_extents(game.wid)
    dx, dy = CLOSE_BOX[desk.wm]
    assert dx > right and dy < top, \
        "the close box (%d, %d) is not on the title bar of a frame %s" % (
            dx, dy, (left, right, top, bottom))
    x, y = game.origin
    desk.move_pointer(x + game.WIDTH + right - dx, y - top + dy)
    desk.click(1)


def quits(how, mid_spin):
    def body(desk):
        # A draw that pays nothing, should the spin end before the quit.
        game = suite.start(desk, Kolbrix, env=Draws(losing(1)).env())
        game.wait_window()
        game.press_ok()
        if mid_spin:
            wait_for("the idle frame", lambda: board.is_card_face(game.reel(0)), WAIT)
            before = game.reel_strip()
            game.pull()
            wait_for("the reels to turn", lambda: game.reel_strip() != before, WAIT)
        acted = time.monotonic()
        how(desk, game)
        code = game.wait_exit(WAIT)
        assert code is not None, "still running %.0f s after the request" % WAIT
        assert code == 0, "ended with %d after %.2f s" % (code, time.monotonic() - acted)
    return body


CASES = [
    ("QUITTER", click_quitter),
    ("close box", click_close_box),
]
for label, how in CASES:
    suite.case("%s, reels at rest" % label, quits(how, mid_spin=False))
    suite.case("%s, mid-spin" % label, quits(how, mid_spin=True))
suite.finish()
