#!/usr/bin/env python3
"""The window as it first comes up on a real X display, and a start with no
display at all."""

import os
import subprocess
import time

import board
from board import CardFaces, Kolbrix, WHITE
from xkit import HONOURS_MOTIF_FUNCTIONS, Run, dark, wait_for

suite = Run("first_look")

MWM_HINTS_FUNCTIONS = 0x1
MWM_FUNC_ALL = 0x1
MWM_FUNC_MAXIMIZE = 0x10

# Points of the table picture (a JPEG): black margin, grey rim, green cloth.
TABLE_POINTS = [
    ((4, 250), board.BLACK, "left margin"),
    ((400, 2), board.BLACK, "top margin"),
    ((400, 508), board.BLACK, "bottom margin"),
    ((12, 250), board.RIM_GREY, "left rim"),
    ((400, 500), board.RIM_GREY, "bottom rim"),
    ((30, 250), board.TABLE_GREEN, "cloth on the left"),
    ((680, 400), board.TABLE_GREEN, "cloth on the right"),
]


def window_properties(desk):
    game = suite.start(desk, Kolbrix)
    wid = game.wait_window()
    info = desk.window_info(wid)
    assert (info["width"], info["height"]) == (game.WIDTH, game.HEIGHT), info
    assert desk.property(wid, "WM_NAME") == "Kolbrix", desk.property(wid, "WM_NAME")
    assert desk.property(wid, "_NET_WM_NAME") == "Kolbrix", desk.property(wid, "_NET_WM_NAME")

    # Centred on the screen: the program puts its frame's top-left corner
    # where a window of its size would be centred, and the window manager
    # says how far in from there the window lies.
    left, right, top, bottom = desk.frame_extents(wid)
    sw, sh = desk.SIZE
    frame_x, frame_y = info["x"] - left, info["y"] - top
    assert abs(frame_x - (sw - game.WIDTH) // 2) <= 1 and \
        abs(frame_y - (sh - game.HEIGHT) // 2) <= 1, \
        "frame at %d,%d (frame %s)" % (frame_x, frame_y, (left, right, top, bottom))

    hints = desk.property(wid, "_MOTIF_WM_HINTS") or []
    assert hints, "no _MOTIF_WM_HINTS"
    assert hints[0] & MWM_HINTS_FUNCTIONS, "Motif hints name no functions: %s" % hints
    assert not hints[1] & MWM_FUNC_ALL, "Motif functions are 'all but': %s" % hints
    assert not hints[1] & MWM_FUNC_MAXIMIZE, "Motif functions allow maximize: %s" % hints

    actions = desk.prop_words(wid, "_NET_WM_ALLOWED_ACTIONS")
    assert "_NET_WM_ACTION_CLOSE" in actions, actions
    assert "_NET_WM_ACTION_MINIMIZE" in actions, actions
    if desk.wm in HONOURS_MOTIF_FUNCTIONS:
        maximize = [a for a in actions if "MAXIMIZE" in a]
        assert not maximize, "%s still offers %s" % (desk.wm, maximize)
    else:
        print("  (%s ignores Motif function hints: allowed actions not checked)" % desk.wm)


def first_display(desk):
    faces = CardFaces(desk, suite.args.render_reference)
    launched = time.monotonic()
    game = suite.start(desk, Kolbrix)
    game.wait_window()
    shot = game.client()
    suite.note("at start", shot)

    for point, looks_right, what in TABLE_POINTS:
        assert looks_right(shot.pixel(*point)), "%s at %s is %s" % (
            what, point, shot.pixel(*point))

    # The information panel on top, rules box pale yellow, "Ok" on it.
    assert game.panel_shown(shot)
    x, y, w, h = board.PANEL
    assert board.PANEL_GREY(shot.pixel(x + 3, y + h - 5))
    rules = shot.crop(*board.RULES)
    assert rules.share(board.RULES_YELLOW) > 0.7, "rules box not pale yellow"
    assert rules.count(dark()) > 500, "no rules text"
    ok = shot.crop(*board.OK_BUTTON)
    assert ok.share(board.PANEL_GREY) < 0.1 and ok.count(dark()) > 10, "no Ok button"

    # Credit box white and empty, its caption beside it.
    assert shot.crop(*board.CREDIT_BOX).share(WHITE) == 1.0, "credit box not empty"
    assert shot.crop(*board.CREDIT_CAPTION, 110, 34).count(dark()) > 100, "no CREDIT caption"
    assert game.knob(shot) == "up"

    # The idle frame comes a second after start on the two uncovered
    # reels, Ace of clubs and Four of spades; reels 2 and 3 stay under the
    # panel.
    wait_for("cards on reels 1 and 4",
             lambda: all(board.is_card_face(game.reel(n)) for n in (0, 3)), board.WAIT)
    painted = time.monotonic() - launched
    assert painted >= 0.95, "idle frame after %.2f s, before its 1 s timer" % painted
    # A card whose face is still being made shows a stand-in until it comes.
    wait_for("the faces of the idle cards on reels 1 and 4",
             lambda: all(faces.identify(board.reel_of(game.reel_strip(game.client()), n))
                         == board.IDLE_CARDS[n] for n in (0, 3)), board.WAIT)
    shot = game.client()
    suite.note("idle frame", shot)
    faces.expect(game.reel_strip(shot), {n: board.IDLE_CARDS[n] for n in (0, 3)},
                 "before Ok")
    for n in (1, 2):
        assert game.reel(n, shot).count(WHITE) == 0, "reel %d shows" % (n + 1)

    # QUITTER is greyed: only the bottom of it shows below the panel,
    # its caption light grey, and a click on it does nothing.
    assert quitter_caption_darkest(shot) > 150, "QUITTER caption not greyed"
    game.click(365, 458)
    game.press_ok()
    assert game.running(), "QUITTER closed the game before Ok"

    wait_for("the faces of the four idle cards",
             lambda: all(faces.identify(board.reel_of(game.reel_strip(game.client()), n))
                         == board.IDLE_CARDS[n] for n in range(4)), board.WAIT)
    shot = game.client()
    suite.note("after Ok", shot)
    assert quitter_caption_darkest(shot) < 60, "QUITTER still greyed after Ok"
    assert all(board.is_card_face(game.reel(n, shot)) for n in range(4)), \
        "not four cards once the panel is gone"
    # Ace of clubs, Two of diamonds, Three of hearts, Four of spades.
    faces.expect(game.reel_strip(shot), dict(enumerate(board.IDLE_CARDS)), "after Ok")
    assert shot.crop(*board.CREDIT_BOX).count(dark()) > 20, "no credit after Ok"
    assert not game.rejouer_shown(shot)


def quitter_caption_darkest(shot):
    # Rows of the caption that the panel leaves uncovered (from y 440).
    caption = shot.crop(300, 440, 130, 6)
    return min(sum(p) // 3 for p in caption.pixels())


def no_display(workdir):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    res = subprocess.run([suite.program], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=20)
    err = res.stderr.decode(errors="replace")
    assert res.returncode != 0, "started without a display (exit 0)"
    assert "display" in err.lower(), "message does not mention the display: %r" % err


suite.case("window title, size, place and hints", window_properties)
suite.case("first display: panel, empty credit, idle reels, greyed QUITTER", first_display)
suite.case("no display: clear message and failure", no_display, desktop=False)
suite.finish()
