#!/usr/bin/env python3
"""A screen smaller than the game (640 x 480): the whole window, frame and
lever included, opens on the screen, smaller and at the game's proportions,
and the game is played there with the real mouse."""

import board
import xkit
from board import WAIT, Draws, Kolbrix, losing
from xkit import Run, wait_for

# Every case of this file runs on the small screen.
xkit.Desktop.SIZE = (640, 480)

suite = Run("small_screen")


class SmallKolbrix(Kolbrix):
    """The game window at whatever size it opened; places are the 100 %
    ones, scaled."""

    def is_game_window(self, info):
        return info.get("width", 0) > 100

    def wait_window(self, timeout=WAIT):
        super().wait_window(timeout)
        # Once framed, the game may put itself back inside the screen: until
        # its frame is wholly on the screen, at the game's proportions.
        left, right, top, bottom = self.desk.frame_extents(self.wid)
        screen_w, screen_h = self.desk.SIZE

        def settled():
            now = self.desk.window_info(self.wid)
            on_screen = (now["x"] - left >= 0 and now["y"] - top >= 0
                         and now["x"] + now["width"] + right <= screen_w
                         and now["y"] + now["height"] + bottom <= screen_h
                         and abs(now["width"] / now["height"] - 810 / 512) < 0.01)
            return now if on_screen else None
        info = wait_for("the window, framed, wholly on the screen", settled, timeout,
                        seen=lambda: "%s, frame %s" % (self.desk.window_info(self.wid),
                                                       (left, right, top, bottom)))
        self.origin = (info["x"], info["y"])
        self.WIDTH, self.HEIGHT = info["width"], info["height"]
        self.scale = self.WIDTH / 810.0
        wait_for("the table to be painted",
                 lambda: board.TABLE_GREEN(self.client(self.at_rect((30, 250, 1, 1))).pixel(0, 0)),
                 timeout)
        return self.wid

    def at(self, point):
        return tuple(int(round(v * self.scale)) for v in point)

    def at_rect(self, rect):
        x, y, w, h = rect
        left, top = self.at((x, y))
        right, bottom = self.at((x + w, y + h))
        return left, top, max(1, right - left), max(1, bottom - top)

    def look(self, point):
        return self.client(self.at_rect((point[0], point[1], 1, 1))).pixel(0, 0)

    def knob_at(self):
        up = board.KNOB_RED(self.look(board.KNOB_UP))
        down = board.KNOB_RED(self.look(board.KNOB_DOWN))
        return "up" if up and not down else "down" if down and not up else None


def whole_window_on_screen_and_a_mouse_pull(desk):
    # A draw that pays nothing (board.Draws): the reels show it, uncovered.
    game = suite.start(desk, SmallKolbrix, env=Draws(losing(1)).env())
    wid = game.wait_window()
    info = desk.window_info(wid)
    left, right, top, bottom = desk.frame_extents(wid)
    screen_w, screen_h = desk.SIZE
    print("  window %dx%d at %d,%d, frame %d/%d/%d/%d" % (
        info["width"], info["height"], info["x"], info["y"], left, right, top, bottom))
    assert info["x"] - left >= 0 and info["y"] - top >= 0, "frame off the top left: %s" % info
    assert info["x"] + info["width"] + right <= screen_w, "frame off the right: %s" % info
    assert info["y"] + info["height"] + bottom <= screen_h, "frame off the bottom: %s" % info
    assert game.scale < 1.0, "not made smaller: %s" % info
    assert abs(info["width"] / info["height"] - 810 / 512) < 0.01, "proportions: %s" % info

    # The game's pictures where they belong at this size.
    shot = game.client()
    suite.note("opened", shot)
    assert game.knob_at() == "up", "no lever knob where the lever should be"
    assert board.PANEL_GREY(game.look(board.PANEL_POINT)), "no information panel"

    # Ok, then a pull with the mouse on the lever.
    ok_x, ok_y = game.at(board.centre(board.OK_BUTTON))
    game.click(ok_x, ok_y)
    wait_for("the information panel to go",
             lambda: not board.PANEL_GREY(game.look(board.PANEL_POINT)), WAIT)
    credit = game.at_rect(board.CREDIT_BOX)
    wait_for("the credit box to fill", lambda: game.client(credit).count(xkit.dark()) > 10, WAIT)
    before = game.client(credit)

    game.press(*game.at(board.LEVER_GRIP))
    wait_for("the lever to go down", lambda: game.knob_at() == "down", WAIT)
    game.release()
    wait_for("the credit to change after the pull", lambda: game.client(credit) != before, WAIT)
    wait_for("the lever to rise", lambda: game.knob_at() == "up", WAIT)

    # The reels show cards once the spin is over.
    def at_rest():
        assert not game.other_windows(), "a window opened on a draw that pays nothing"
        for x, y in board.REELS:
            rx, ry, rw, rh = game.at_rect((x, y, board.CARD_W, board.CARD_H))
            # Clear of the rounded corners, which fall between pixels here.
            face = game.client((rx + 4, ry + 4, rw - 8, rh - 8))
            if not (0.1 <= face.share(board.WHITE) <= 0.98
                    and face.share(board.TABLE_GREEN) < 0.02):
                return False
        return True
    wait_for("cards on the reels", at_rest, WAIT)
    suite.note("after the pull", game.client())


suite.case("small screen: whole window on screen, smaller, a mouse pull works",
           whole_window_on_screen_and_a_mouse_pull)
suite.finish()
