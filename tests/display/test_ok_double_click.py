#!/usr/bin/env python3
"""A double-click on « Ok », which lies over « QUITTER »: its first click
starts the game and brings « QUITTER » to life under the pointer, and its
second click must not end the game, whether the clicks come 80 or 600 ms
apart. A deliberate click on « QUITTER » afterwards still quits at once, and
so does one made at once elsewhere on it."""

import time

import board
from board import WAIT, Kolbrix
from xkit import Run, wait_for

run = Run("ok_double_click")

OK = board.centre(board.OK_BUTTON)  # on « QUITTER » too, once the panel is gone
QUITTER_ELSEWHERE = (300, 455)      # « QUITTER » away from where « Ok » was
# The game ignores such a click up to twice the desktop's double-click
# interval (400 ms here) after the click on « Ok ».
AFTER_GUARD = 1.0


def started(game):
    game.wait_window()
    assert game.panel_shown()


def double_click(gap_ms):
    def body(desk):
        game = run.start(desk, Kolbrix)
        started(game)
        game.move(*OK)
        desk.click(1, repeat=2, delay_ms=gap_ms)
        clicked = time.monotonic()
        wait_for("Ok to start the game", lambda: not game.panel_shown() or not game.running(),
                 WAIT)
        assert game.running(), "the double-click ended the game"
        # Past the guard, a deliberate click on the same spot.
        time.sleep(max(0.0, clicked + AFTER_GUARD - time.monotonic()))
        assert game.running(), "the double-click ended the game"
        desk.click(1)
        code = game.wait_exit(WAIT)
        assert code == 0, "a deliberate click on QUITTER: %r" % code
    return body


def quitter_elsewhere_at_once(desk):
    game = run.start(desk, Kolbrix)
    started(game)
    game.click(*OK)
    time.sleep(0.15)
    game.click(*QUITTER_ELSEWHERE)
    code = game.wait_exit(WAIT)
    assert code == 0, "QUITTER clicked away from Ok: %r" % code


for gap in (80, 200, 400, 600):
    run.case("double-click on Ok, clicks %d ms apart, then QUITTER" % gap, double_click(gap))
run.case("QUITTER clicked away from Ok right after it", quitter_elsewhere_at_once)
run.finish()
