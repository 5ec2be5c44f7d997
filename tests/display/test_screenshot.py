#!/usr/bin/env python3
"""The screenshot software centres show: the game on a real X display after
« Ok » and one pull of the lever, reels at rest, saved as a PNG of the
window's client area to $KOLBRIX_SCREENSHOT (packaging/screenshot.png is one
such picture)."""

import os
import time

from xkit import Run, near, wait_for

run = Run("screenshot")

# Window coordinates: the middle of « Ok » (the panel's button) and a point
# of the lever picture.
OK = (365, 418)
LEVER = (763, 250)
FELT = near("felt", 12)


def settled(game, since, quiet=0.5, timeout=8.0):
    """The client area once it has not changed for `quiet` seconds, no sooner
    than `since` (a monotonic time)."""
    deadline = time.monotonic() + timeout
    shot, still = game.client(), time.monotonic()
    while True:
        time.sleep(0.05)
        now = time.monotonic()
        latest = game.client()
        if latest != shot:
            shot, still = latest, now
        elif now >= since and now - still >= quiet:
            return shot
        if now > deadline:
            raise AssertionError("the window never came to rest")


def ok_and_pull(desk):
    out = os.environ.get("KOLBRIX_SCREENSHOT")
    assert out, "KOLBRIX_SCREENSHOT names no file to write"
    game = run.start(desk)
    game.wait_window()
    first = game.client()
    run.note("at start", first)

    game.click(*OK)
    wait_for("the rules panel to go", lambda: game.client() != first)
    game.press(*LEVER)
    game.release()
    # The reels spin for 1.8 s. A win opens a message box over them: put it
    # away so the picture shows the machine, not the message.
    shot = settled(game, time.monotonic() + 2.0)
    if game.other_windows():
        game.close_message_by_key()
        shot = settled(game, time.monotonic())
    run.note("after a pull", shot)

    assert (shot.width, shot.height) == (810, 512)
    assert shot.share(FELT) > 0.3, "little of the green table shows"
    reels = shot.crop(85, 175, 550, 150)
    assert reels.share(near("white", 8)) > 0.3, "no cards on the reels"
    shot.save_png(out)
    print("  saved %s" % out)


run.case("the game after Ok and one pull", ok_and_pull)
run.finish()
