#!/usr/bin/env python3
"""A pull of the lever with the real mouse: the lever goes down while held,
the credit drops by one on release wherever it happens, the reels spin
through the frames of the frame table, none before its step is due, and
come to rest on the cards drawn, a card of each reel's own suit.

The draws are fixed for the test (board.Draws), two that pay nothing, so no
message hides the reels and the cards they rest on are known. The test sees
the frames it has time to look at: on a loaded machine fewer, never one
early or out of turn."""

import time

import board
from board import (EARLY, SPIN_SECONDS, STEP_SECONDS, WAIT, CardFaces, Draws, Kolbrix, Reader,
                   card_name, losing, reel_of)
from xkit import Run, wait_for

suite = Run("pull")

PLAN = losing(2)


def check_spin(seen, faces, expected):
    """The reel pictures seen during one spin, each with its time since the
    release. Each picture, from the one at the pull to the one at rest, is a
    card of the reel's own suit. Between them the reels show frames of the
    frame table, one after the other and none before its step is due. A
    picture taken while the game was still putting a frame on the screen
    may show some reels a paint ahead of the others; every reel in it then
    shows what it showed just before or just after. The last is the draw."""
    cards = [[faces.identify(reel_of(strip, n)) for n in range(4)] for _, strip in seen]
    for (t, strip), row in zip(seen, cards):
        for n, code in enumerate(row):
            if code is None or board.suit_of(code) != n:
                suite.note("reels at %.2f s" % t, strip)
                raise AssertionError("reel %d at %.2f s shows %s, not one of %s" % (
                    n + 1, t, card_name(code), board.SUITS[n]))
    assert cards[-1] == expected, "the reels rest on %s, not the draw's %s" % (
        ", ".join(map(card_name, cards[-1])), ", ".join(map(card_name, expected)))
    rest = seen[-1][0]
    print("  reels at rest %.3f s after the release" % rest)
    assert rest >= SPIN_SECONDS - EARLY, "the draw showed %.2f s after the release" % rest

    frames = []
    for i in range(1, len(seen) - 1):
        t, strip = seen[i]
        shown = {board.frame_of(code, n) if code in [f[n] for f in board.FRAMES] else None
                 for n, code in enumerate(cards[i])}
        if len(shown) == 1 and None not in shown:
            frames.append((t, shown.pop()))
            continue
        if not all(cards[i][n] in (cards[i - 1][n], cards[i + 1][n]) for n in range(4)):
            suite.note("reels at %.2f s" % t, strip)
            raise AssertionError("reels at %.2f s show %s: no frame of the spin" % (
                t, ", ".join(card_name(code) for code in cards[i])))
    print("  frames seen: %s" % " ".join("%d@%.2f" % (f, t) for t, f in frames))
    assert frames, "no frame of the spin seen between the pull and the draw"
    for (t, frame), (_, before) in zip(frames, [(0, 0)] + frames):
        assert frame > before, "frame %d at %.2f s after frame %d" % (frame, t, before)
        assert t >= frame * STEP_SECONDS - EARLY, \
            "frame %d at %.2f s, before its step was due" % (frame, t)


def pull_and_release(desk):
    read = Reader(desk, suite.args.render_reference, credits=range(0, 11))
    faces = CardFaces(desk, suite.args.render_reference)
    draws = Draws(PLAN)
    game = suite.start(desk, Kolbrix, env=draws.env())
    game.wait_window()
    game.press_ok()
    assert read.credit(game.credit_box()) == 10
    wait_for("the idle frame", lambda: all(board.is_card_face(game.reel(n)) for n in range(4)),
             WAIT)
    faces.expect(game.reel_strip(), dict(enumerate(board.IDLE_CARDS)),
                 "before the first pull")

    # Held: the lever is down, nothing is taken yet, and it stays down when
    # the pointer leaves the window.
    game.press(*board.LEVER_GRIP)
    wait_for("the lever to go down", lambda: game.knob() == "down", WAIT, seen=game.knob)
    desk.move_pointer(*board.OUTSIDE)
    shot = game.client()
    suite.note("held outside", shot)
    assert game.knob(shot) == "down", "lever rose when the pointer left the window"
    assert read.credit(game.credit_box(shot)) == 10, "credit taken before the release"

    # Let go outside the window: the pull happens. Timed as the release is
    # sent, so that no frame can come before its due time counted from here.
    released = time.monotonic()
    game.release()
    wait_for("one credit taken", lambda: read.credit(game.credit_box()) == 9, WAIT)
    wait_for("the lever to rise", lambda: game.knob() == "up", WAIT, seen=game.knob)
    spin(game, faces, released, draws.cards(0))

    # Pressed and let go on the lever itself: a pull too.
    game.press(*board.LEVER_GRIP)
    released = time.monotonic()
    game.release()
    wait_for("a credit taken", lambda: read.credit(game.credit_box()) == 8, WAIT)
    spin(game, faces, released, draws.cards(1))


def spin(game, faces, released, expected):
    def at_rest(strip):
        return [faces.identify(reel_of(strip, n)) for n in range(4)] == expected
    seen, message = game.follow_spin(released, rest=at_rest)
    assert not message, "a window opened on a draw that pays nothing"
    suite.note("at rest", game.client())
    check_spin(seen, faces, expected)


suite.case("pull: held down, released outside, reels spin and rest", pull_and_release)
suite.finish()
