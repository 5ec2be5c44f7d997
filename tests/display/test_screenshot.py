#!/usr/bin/env python3
"""The screenshot software centres show: the game on a real X display after
« Ok » and one pull of the lever, reels at rest, saved as a PNG of the
window's client area to $KOLBRIX_SCREENSHOT (packaging/screenshot.png is one
such picture). The draw is fixed for the test (board.Draws): one that pays
nothing, so no message covers the machine and the picture is the same on
every run."""

import os

import board
from board import WAIT, CardFaces, Draws, Kolbrix, losing, reel_of
from xkit import Run, near

run = Run("screenshot")

FELT = near("felt", 12)
PLAN = losing(1)


def ok_and_pull(desk):
    out = os.environ.get("KOLBRIX_SCREENSHOT")
    assert out, "KOLBRIX_SCREENSHOT names no file to write"
    faces = CardFaces(desk, run.args.render_reference)
    draws = Draws(PLAN)
    game = run.start(desk, Kolbrix, env=draws.env())
    game.wait_window()
    run.note("at start", game.client())

    game.press_ok()
    game.move(*board.OUTSIDE)
    released = game.pull(drag=False)
    seen, message = game.follow_spin(released, timeout=WAIT, rest=lambda strip: [
        faces.identify(reel_of(strip, n)) for n in range(4)] == draws.cards(0))
    assert not message, "a window opened on a draw that pays nothing"
    # At rest: the lever up, the draw on the reels, nothing more to come.
    board.wait_for("the lever up", lambda: game.knob() == "up", WAIT)
    shot = game.client()
    run.note("after a pull", shot)

    assert (shot.width, shot.height) == (game.WIDTH, game.HEIGHT)
    assert shot.share(FELT) > 0.3, "little of the green table shows"
    reels = shot.crop(*board.REEL_STRIP)
    assert reels.share(near("white", 8)) > 0.3, "no cards on the reels"
    shot.save_png(out)
    print("  saved %s" % out)


run.case("the game after Ok and one pull", ok_and_pull)
run.finish()
