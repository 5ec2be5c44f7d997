#!/usr/bin/env python3
"""The game under a dark desktop colour scheme, as a KDE Plasma session
gives it: a dark kdeglobals in the user's configuration, read by Qt's own
KDE theme when XDG_CURRENT_DESKTOP is KDE (and KDE_SESSION_VERSION 5, as
Plasma sets it). Every text must still read on its ground: the WCAG
contrast ratio of each, measured on the X server's pixels, is at least
4.5:1. The scheme is first seen to have reached the game (its buttons turn
dark), so the check cannot pass on a light window."""

import os

import board
from board import Kolbrix
from xkit import Run

run = Run("dark")

# Plasma's dark scheme, in the colour groups Qt reads.
KDEGLOBALS = """[General]
ColorScheme=BreezeDark

[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=239,240,241

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
"""
KDE_ENV = {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5", "KDE_FULL_SESSION": "true"}
AA = 4.5


def luminance(rgb):
    def channel(v):
        s = v / 255.0
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def text_contrast(img):
    """The ground of a text box is its commonest colour; the text's colour
    is the pixel that stands out most from it."""
    counts = {}
    for p in img.pixels():
        counts[p] = counts.get(p, 0) + 1
    ground = max(counts, key=counts.get)
    ink = max(counts, key=lambda p: contrast(p, ground))
    return contrast(ink, ground), ground, ink


def inset(rect, by):
    x, y, w, h = rect
    return x + by, y + by, w - 2 * by, h - 2 * by


def dark_scheme(desk):
    config = desk.env["XDG_CONFIG_HOME"]
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kdeglobals"), "w") as f:
        f.write(KDEGLOBALS)
    game = run.start(desk, Kolbrix, env=KDE_ENV)
    game.wait_window()
    figures = []

    def measure(what, rect, shot):
        ratio, ground, ink = text_contrast(shot.crop(*rect))
        figures.append((what, ratio, ground, ink))
        return ratio

    before = game.client()
    run.note("before Ok", before)
    # The scheme reached the game: « Ok » is drawn on a dark face.
    face = text_contrast(before.crop(*inset(board.OK_BUTTON, 4)))[1]
    assert max(face) < 100, "the dark scheme did not reach the game (Ok face %s)" % (face,)
    measure("rules on pale yellow", board.RULES, before)
    measure("Ok", inset(board.OK_BUTTON, 3), before)

    game.press_ok()
    desk.move_pointer(*board.OUTSIDE)
    after = game.client()
    run.note("after Ok", after)
    measure("credit digits on white", inset(board.CREDIT_BOX, 2), after)
    measure("CREDIT on the green table", (496, 38, 103, 45), after)
    measure("QUITTER", inset(board.QUITTER, 4), after)

    for what, ratio, ground, ink in figures:
        print("  %-26s %5.1f:1  (text %s on %s)" % (what, ratio, ink, ground))
    low = [(what, round(ratio, 2)) for what, ratio, _, _ in figures if ratio < AA]
    assert not low, "below %.1f:1: %s" % (AA, low)


run.case("dark KDE colour scheme: every text reads on its ground", dark_scheme)
run.finish()
