#!/usr/bin/env python3
"""The context menu on a real display: a right-click on the table or on the
lever, the Menu key and Shift+F10 each open one menu, which Escape closes;
a right-click on the lever pulls nothing; « Statistiques » chosen from the
keyboard opens its window."""

import board
from board import WAIT, CardFaces, Draws, Kolbrix, losing, reel_of
from xkit import Run, wait_for

suite = Run("menu")

# Known draws that pay nothing (board.Draws): the reels rest on the first
# after the first pull.
PLAN = losing(2)


def popups(game):
    """The program's visible windows other than the game's own: the menu,
    or a window it opened."""
    return [w for w in game.desk.x.windows_of(game.proc.pid, managed=False) if w != game.wid]


def started(desk):
    game = suite.start(desk, Kolbrix, env=Draws(PLAN).env())
    game.wait_window()
    desk.xdotool("windowactivate", "--sync", game.wid, check=False)
    game.press_ok()
    return game


def opens_once(game, ask, what):
    assert popups(game) == [], "a window is open before %s" % what
    ask()
    wait_for("the menu after %s" % what, lambda: popups(game), WAIT)
    assert len(popups(game)) == 1, "%s opened %d windows" % (what, len(popups(game)))
    # Escape comes after all that the request did: one menu was open if
    # none is left.
    game.desk.key("Escape")
    wait_for("the menu to close after Escape", lambda: popups(game) == [], WAIT,
             seen=lambda: "windows %s" % popups(game))


def right_click_and_keys(desk):
    game = started(desk)
    cases = [
        ("a right-click on the table", lambda: game.click(300, 470, button=3)),
        ("a right-click on the credit", lambda: game.click(650, 60, button=3)),
        ("the Menu key", lambda: desk.key("Menu")),
        ("Shift+F10", lambda: desk.key("shift+F10")),
    ]
    for what, ask in cases:
        opens_once(game, ask, what)
        print("  %s: one menu, closed by Escape" % what)


def right_click_on_lever_pulls_nothing(desk):
    faces = CardFaces(desk, suite.args.render_reference)
    game = started(desk)

    def cards():
        strip = game.reel_strip()
        return [faces.identify(reel_of(strip, n)) for n in range(4)]
    wait_for("the idle frame", lambda: cards() == board.IDLE_CARDS, WAIT)
    credit = game.credit_box()
    opens_once(game, lambda: game.click(*board.LEVER_GRIP, button=3), "a right-click on the lever")
    assert game.knob() == "up", "the lever went down"
    # The right-click was handled before the menu closed: it took nothing
    # and turned nothing.
    assert game.credit_box() == credit, "the credit changed"
    assert cards() == board.IDLE_CARDS, "the reels turned"
    # The lever still works with the left button, and that pull is the
    # game's first: one credit taken, the first draw's cards at rest.
    released = game.pull(drag=False)
    draws = Draws(PLAN)
    seen, message = game.follow_spin(released, rest=lambda strip: [
        faces.identify(reel_of(strip, n)) for n in range(4)] == draws.cards(0))
    assert not message, "a window opened on a draw that pays nothing"
    assert game.credit_box() != credit


def statistics_from_the_keyboard(desk):
    game = started(desk)
    desk.key("Menu")
    wait_for("the menu", lambda: popups(game), WAIT)
    desk.key("Down", "Down", "Return", delay_ms=80)

    def statistics_window():
        for wid in popups(game):
            if "Statistiques" in (desk.property(wid, "_NET_WM_NAME")
                                  or desk.property(wid, "WM_NAME") or ""):
                return wid
        return None

    wait_for("the statistics window", statistics_window, WAIT)


suite.case("right-click, Menu key and Shift+F10 open one menu", right_click_and_keys)
suite.case("a right-click on the lever pulls nothing", right_click_on_lever_pulls_nothing)
suite.case("« Statistiques » from the keyboard", statistics_from_the_keyboard)
suite.finish()
