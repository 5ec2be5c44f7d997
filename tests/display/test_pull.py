#!/usr/bin/env python3
"""A pull of the lever with the real mouse: the lever goes down while held,
the credit drops by one on release wherever it happens, the reels spin
through their frames and come to rest on four cards."""

import time

import board
from board import Kolbrix, Reader, reel_of
from xkit import Run, wait_for

run = Run("pull")


def check_spin(seen):
    """The reel pictures seen during one spin, each with its time since the
    release: frames change, every one a card, rest after 1.8 s."""
    for t, strip in seen:
        for n in range(4):
            if not board.is_card_face(reel_of(strip, n)):
                run.note("reels at %.2f s" % t, strip)
                raise AssertionError("reel %d at %.2f s is no card" % (n + 1, t))
    reel1 = [reel_of(strip, 0) for _, strip in seen]
    distinct = len(set(reel1))
    assert distinct >= 6, "reel 1 showed %d pictures in a spin of twelve frames" % distinct

    def at(moment):
        return [reel_of(strip, 0) for t, strip in seen if t <= moment][-1]
    assert at(0.3) != at(0.9), "reel 1 the same at 0.3 s and 0.9 s"

    last_change = seen[-1][0]
    print("  reels at rest %.3f s after the release" % last_change)
    assert 1.6 <= last_change <= 2.6, "reels came to rest %.2f s after the release" % last_change


def pull_and_release(desk):
    read = Reader(desk, run.args.render_reference)
    game = run.start(desk, Kolbrix)
    game.wait_window()
    game.press_ok()
    assert read.credit(game.credit_box()) == 10
    wait_for("the idle frame", lambda: all(board.is_card_face(game.reel(n)) for n in range(4)))

    # Held: the lever is down, nothing is taken yet, and it stays down when
    # the pointer leaves the window.
    game.press(*board.LEVER_GRIP)
    wait_for("the lever to go down", lambda: game.knob() == "down", 2.0)
    desk.move_pointer(*board.OUTSIDE)
    shot = game.client()
    run.note("held outside", shot)
    assert game.knob(shot) == "down", "lever rose when the pointer left the window"
    assert read.credit(game.credit_box(shot)) == 10, "credit taken before the release"

    # Let go outside the window: the pull happens.
    game.release()
    released = time.monotonic()
    wait_for("one credit taken", lambda: read.credit(game.credit_box()) == 9, 1.0)
    wait_for("the lever to rise", lambda: game.knob() == "up", 1.0)
    checked = spin_checked(desk, game, released)

    # Pressed and let go on the lever itself: a pull too. More of them if
    # wins kept hiding the reels.
    for _ in range(5):
        before = read.credit(game.credit_box())
        game.press(*board.LEVER_GRIP)
        game.release()
        released = time.monotonic()
        wait_for("a credit taken", lambda: read.credit(game.credit_box()) == before - 1, 1.0)
        checked = spin_checked(desk, game, released) or checked
        if checked:
            break
    assert checked, "every spin ended in a win message"


def spin_checked(desk, game, released):
    """Checks the spin unless a win message came up over the reels; that one
    is put away with the keyboard (test_play clicks it)."""
    seen, message = game.follow_spin(released)
    if message:
        desk.xdotool("key", "Return")
        wait_for("the message to close", lambda: not game.other_windows())
        return False
    run.note("at rest", game.client())
    check_spin(seen)
    return True


run.case("pull: held down, released outside, reels spin and rest", pull_and_release)
run.finish()
