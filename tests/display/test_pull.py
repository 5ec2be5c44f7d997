#!/usr/bin/env python3
"""A pull of the lever with the real mouse: the lever goes down while held,
the credit drops by one on release wherever it happens, the reels spin
through the frames of the frame table and come to rest on a card of each
reel's own suit."""

import time

import board
from board import CardFaces, Kolbrix, Reader, card_name, reel_of
from xkit import Run, wait_for

suite = Run("pull")

STEP_SECONDS = 0.15
# A picture is timed as its grab starts, and the grab may take a few
# milliseconds: a frame may seem that much earlier than its step was due.
EARLY = 0.05


def check_spin(seen):
    """The reel pictures seen during one spin, each with its time since the
    release: frames change, every one a card, rest after 1.8 s."""
    for t, strip in seen:
        for n in range(4):
            if not board.is_card_face(reel_of(strip, n)):
                suite.note("reels at %.2f s" % t, strip)
                raise AssertionError("reel %d at %.2f s is no card" % (n + 1, t))
    reel1 = [reel_of(strip, 0) for _, strip in seen]
    distinct = len(set(reel1))
    assert distinct >= 6, "reel 1 showed %d pictures in a spin of twelve frames (%s)" % (
        distinct, "changes at " + " ".join("%.2f" % t for t, _ in seen))

    def at(moment):
        return [reel_of(strip, 0) for t, strip in seen if t <= moment][-1]
    assert at(0.3) != at(0.9), "reel 1 the same at 0.3 s and 0.9 s"

    last_change = seen[-1][0]
    print("  reels at rest %.3f s after the release" % last_change)
    assert 1.6 <= last_change <= 2.6, "reels came to rest %.2f s after the release" % last_change


def check_spin_cards(seen, faces):
    """Which cards the reels showed during one spin. Each picture, from the
    one at the pull to the one at rest, is a card of the reel's own suit.
    Between them the reels show frames of the frame table, one after the
    other and none before its step is due. A picture taken while the game
    was still putting a frame on the screen may show some reels a paint
    ahead of the others; every reel in it then shows what it showed just
    before or just after."""
    cards = [[faces.identify(reel_of(strip, n)) for n in range(4)] for _, strip in seen]
    for (t, strip), row in zip(seen, cards):
        for n, code in enumerate(row):
            if code is None or board.suit_of(code) != n:
                suite.note("reels at %.2f s" % t, strip)
                raise AssertionError("reel %d at %.2f s shows %s, not one of %s" % (
                    n + 1, t, card_name(code), board.SUITS[n]))

    frames = []
    for i in range(1, len(seen) - 1):
        t, strip = seen[i]
        shown = {board.frame_of(code, n) for n, code in enumerate(cards[i])}
        if len(shown) == 1:
            frames.append((t, shown.pop()))
            continue
        if not all(cards[i][n] in (cards[i - 1][n], cards[i + 1][n]) for n in range(4)):
            suite.note("reels at %.2f s" % t, strip)
            raise AssertionError("reels at %.2f s show %s: no frame of the spin" % (
                t, ", ".join(card_name(code) for code in cards[i])))
    print("  frames seen: %s" % " ".join("%d@%.2f" % (f, t) for t, f in frames))
    assert len(frames) >= 4, "only %d frames of the spin seen whole" % len(frames)
    for (t, frame), (_, before) in zip(frames, [(0, 0)] + frames):
        assert frame > before, "frame %d at %.2f s after frame %d" % (frame, t, before)
        assert t >= frame * STEP_SECONDS - EARLY, \
            "frame %d at %.2f s, before its step was due" % (frame, t)


def pull_and_release(desk):
    read = Reader(desk, suite.args.render_reference)
    faces = CardFaces(desk, suite.args.render_reference)
    game = suite.start(desk, Kolbrix)
    game.wait_window()
    game.press_ok()
    assert read.credit(game.credit_box()) == 10
    wait_for("the idle frame", lambda: all(board.is_card_face(game.reel(n)) for n in range(4)))
    faces.expect(game.reel_strip(), dict(enumerate(board.IDLE_CARDS)),
                 "before the first pull")

    # Held: the lever is down, nothing is taken yet, and it stays down when
    # the pointer leaves the window.
    game.press(*board.LEVER_GRIP)
    wait_for("the lever to go down", lambda: game.knob() == "down", 2.0)
    desk.move_pointer(*board.OUTSIDE)
    shot = game.client()
    suite.note("held outside", shot)
    assert game.knob(shot) == "down", "lever rose when the pointer left the window"
    assert read.credit(game.credit_box(shot)) == 10, "credit taken before the release"

    # Let go outside the window: the pull happens. Timed as the release is
    # sent, so that no frame can come before its due time counted from here.
    released = time.monotonic()
    game.release()
    wait_for("one credit taken", lambda: read.credit(game.credit_box()) == 9, 1.0)
    wait_for("the lever to rise", lambda: game.knob() == "up", 1.0)
    checked = spin_checked(desk, game, faces, released)

    # Pressed and let go on the lever itself: a pull too. More of them if
    # wins kept hiding the reels.
    for _ in range(5):
        before = read.credit(game.credit_box())
        game.press(*board.LEVER_GRIP)
        released = time.monotonic()
        game.release()
        wait_for("a credit taken", lambda: read.credit(game.credit_box()) == before - 1, 1.0)
        checked = spin_checked(desk, game, faces, released) or checked
        if checked:
            break
    assert checked, "every spin ended in a win message"


def spin_checked(desk, game, faces, released):
    """Checks the spin unless a win message came up over the reels; that one
    is put away with the keyboard (test_play clicks it)."""
    seen, message = game.follow_spin(released)
    if message:
        game.close_message_by_key()
        return False
    suite.note("at rest", game.client())
    check_spin(seen)
    check_spin_cards(seen, faces)
    return True


suite.case("pull: held down, released outside, reels spin and rest", pull_and_release)
suite.finish()
