#!/usr/bin/env python3
"""The context menu on a real display: a right-click on the table or on the
lever, the Menu key and Shift+F10 each open one menu, which Escape closes;
a right-click on the lever pulls nothing; « Statistiques » chosen from the
keyboard opens its window."""

import time

import board
from board import Kolbrix
from xkit import Run, wait_for

suite = Run("menu")


def popups(game):
    """The program's visible windows other than the game's own: the menu,
    or a window it opened."""
    out = game.desk.xdotool("search", "--onlyvisible", "--pid", game.proc.pid, check=False)
    return [int(w) for w in out.split() if int(w) != game.wid]


def started(desk):
    game = suite.start(desk, Kolbrix)
    game.wait_window()
    desk.xdotool("windowactivate", "--sync", game.wid, check=False)
    game.press_ok()
    wait_for("the information panel to go", lambda: not game.panel_shown())
    return game


def opens_once(game, ask, what):
    assert popups(game) == [], "a window is open before %s" % what
    ask()
    wait_for("the menu after %s" % what, lambda: popups(game), 3.0)
    time.sleep(0.3)  # a second menu would have come by now
    assert len(popups(game)) == 1, "%s opened %d windows" % (what, len(popups(game)))
    game.desk.xdotool("key", "Escape")
    wait_for("the menu to close after Escape", lambda: popups(game) == [], 3.0)


def right_click_and_keys(desk):
    game = started(desk)
    cases = [
        ("a right-click on the table", lambda: game.click(300, 470, button=3)),
        ("a right-click on the credit", lambda: game.click(650, 60, button=3)),
        ("the Menu key", lambda: desk.xdotool("key", "Menu")),
        ("Shift+F10", lambda: desk.xdotool("key", "shift+F10")),
    ]
    for what, ask in cases:
        opens_once(game, ask, what)
        print("  %s: one menu, closed by Escape" % what)


def right_click_on_lever_pulls_nothing(desk):
    game = started(desk)
    wait_for("the idle frame", lambda: board.is_card_face(game.reel(0)))
    time.sleep(1.2)  # the idle display settles
    credit = game.credit_box()
    reels = game.reel_strip()
    opens_once(game, lambda: game.click(*board.LEVER_GRIP, button=3), "a right-click on the lever")
    assert game.knob() == "up", "the lever went down"
    time.sleep(board.SPIN_SECONDS + 0.5)
    assert game.credit_box() == credit, "the credit changed"
    assert game.reel_strip() == reels, "the reels turned"
    # The lever still works with the left button.
    game.click(*board.LEVER_GRIP)
    wait_for("the credit to change", lambda: game.credit_box() != credit, 2.0)


def statistics_from_the_keyboard(desk):
    game = started(desk)
    desk.xdotool("key", "Menu")
    wait_for("the menu", lambda: popups(game), 3.0)
    desk.xdotool("key", "--delay", 80, "Down", "Down", "Return")

    def statistics_window():
        for wid in popups(game):
            if "Statistiques" in desk.xdotool("getwindowname", wid, check=False):
                return wid
        return None

    wait_for("the statistics window", statistics_window, 5.0)


suite.case("right-click, Menu key and Shift+F10 open one menu", right_click_and_keys)
suite.case("a right-click on the lever pulls nothing", right_click_on_lever_pulls_nothing)
suite.case("« Statistiques » from the keyboard", statistics_from_the_keyboard)
suite.finish()
