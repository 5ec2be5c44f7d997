#!/usr/bin/env python3
"""A whole game as a screen reader plays it, through the real accessibility
bus: a private session bus with the AT-SPI bus and registry on it, the game
started with Qt's accessibility bridge on, and nothing but accessibility
actions and keys sent through AT-SPI. Controls are found by role and name;
the cards drawn, the credit and the win message are read as text, and what
the game announces is heard as AT-SPI events. No pixels are read.

The draws are fixed for the test (board.Draws): two wins, one message
closed by Return and one by its button's action, then losing draws until
the credit is out. The lever is pulled in bursts, each pull 0.25 s after the
last, and a burst ends with the pull whose draw wins, so no pull comes
while a win message is open; then the burst's draws are heard, one
announcement of the four cards planned each, and the win message answered.
Play goes on until both wins have been answered and the credit has run out
and been refilled with REJOUER; then QUITTER ends the program.
"""

import importlib.util
import os
import sys

# pyatspi comes with Debian's Python, which may not be the one that ran us.
if importlib.util.find_spec("pyatspi") is None and os.path.exists("/usr/bin/python3") \
        and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
    os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)

import time

from atspi import Bus, gain_of, read_cards
from board import START_CREDIT, WAIT, Draws, spending_plan, win_message, winning
from xkit import Game, Run, Timeout

run = Run("accessibility")

SPACING = 0.25
RETURN_KEYSYM = 0xFF0D
PLAN = spending_plan([winning(10, "red"), winning(5, "black")])

class Reader:
    """The screen reader's side: the game's accessible tree and its events."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.pyatspi, self.app = pyatspi, None
        self.context = GLib.MainContext.default()
        self.heard = []  # (source name, source description, inserted text)
        pyatspi.Registry.registerEventListener(self._hear, "object:text-changed:insert")

    def _hear(self, event):
        try:
            source = (event.source.name, event.source.description)
        except Exception:
            source = (None, None)
        self.heard.append(source + (event.any_data,))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def until(self, what, probe, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            value = probe()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
            time.sleep(0.01)

    def walk(self, root=None):
        stack = [root or self.app]
        while stack:
            node = stack.pop()
            try:
                children = [child for child in node if child is not None]
            except Exception:
                continue  # gone while we looked (a message being closed)
            for child in children:
                yield child
                stack.append(child)

    def find(self, role, name=None, description=None, root=None):
        for node in self.walk(root):
            try:
                found = node.getRoleName() == role and (name is None or node.name == name) \
                    and (description is None or node.description == description)
            except Exception:
                continue  # gone while we looked
            if found:
                return node
        return None

    def need(self, role, name=None, description=None, root=None):
        node = self.find(role, name, description, root)
        assert node is not None, "no %s %r in the game's tree" % (role, name or description)
        return node

    @staticmethod
    def text(node):
        return node.queryText().getText(0, -1)

    def press(self, node):
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        assert "Press" in names, "%r has no Press action: %s" % (node.name, names)
        action.doAction(names.index("Press"))

    def key(self, keysym):
        self.pyatspi.Registry.generateKeyboardEvent(keysym, None, self.pyatspi.KEY_SYM)

    def message(self):
        """The open win message box, if any."""
        for role in ("alert", "dialog"):
            box = self.find(role)
            if box is not None:
                return box
        return None

    def heard_from(self, name=None, description=None, since=0):
        """What was announced from the control so named or described."""
        return [text for n, d, text in self.heard[since:]
                if (name is None or n == name) and (description is None or d == description)]

    def credit_news(self, since):
        return self.heard_from(description="Crédit", since=since)


class Table:
    """One game, through the reader, with the credit ledger kept."""

    def __init__(self, read, draws):
        self.read = read
        self.draws = draws
        self.ledger = None
        self.pulls = 0
        self.wins = []
        self.refills = 0
        self.closed_by_key = 0
        self.draws_heard = 0
        r = read
        self.ok = r.need("push button", "Ok")
        self.lever = r.need("push button", "Levier")
        self.reels = r.need("label", "Rouleaux")
        self.credit = r.need("label", description="Crédit")
        self.rules = r.need("label", "Règles du jeu")
        self.quitter = r.need("push button", "QUITTER")
        self.rejouer = r.need("push button", "REJOUER")

    def credit_text(self):
        return self.read.text(self.credit)

    def expect_credit(self, value, what, timeout=WAIT):
        try:
            self.read.until("credit %d" % value, lambda: self.credit_text() == str(value), timeout)
        except Timeout:
            raise AssertionError("credit %r after %s, not %d" % (self.credit_text(), what, value))
        self.ledger = value

    def start(self):
        lines = self.read.text(self.rules).split("\r\n")
        assert len(lines) == 20 and lines[1] == " " * 37 + "INFORMATION", lines[:2]
        assert lines[3] == "Au démarrage, vous bénéficiez d'un crédit de 10 essais.", lines[3]
        print("  rules read: %d lines, %r" % (len(lines), lines[3]))
        since = len(self.read.heard)
        self.read.press(self.ok)
        self.expect_credit(START_CREDIT, "Ok")
        self.read.until("the credit to be announced",
                        lambda: str(START_CREDIT) in self.read.credit_news(since))
        print("  Ok -> credit %d (announced)" % START_CREDIT)

    def burst(self):
        """Pulls until the credit is out or a pull whose draw wins; returns
        how many draws are coming."""
        last = None
        pulls = 0
        while self.ledger > 0:
            if last is not None:
                time.sleep(max(0.0, last + SPACING - time.monotonic()))
            since = len(self.read.heard)
            self.read.press(self.lever)
            last = time.monotonic()
            pulls += 1
            self.pulls += 1
            self.expect_credit(self.ledger - 1, "a pull")
            self.read.until("the credit to be announced",
                            lambda: str(self.ledger) in self.read.credit_news(since))
            print("  pull -> credit %d" % self.ledger)
            if self.draws.gain(self.pulls - 1):
                break
        return pulls

    def settle(self, coming, since):
        """Hears the burst's draws, each the cards planned, and answers the
        win message of the last when it wins."""
        for heard in range(coming):
            k = self.draws_heard
            cards = self.read.until(
                "%s to be announced" % self.draws.describe(k),
                lambda: self.read.heard_from("Rouleaux", since=since)[heard:])
            text = cards[0]
            self.draws_heard += 1
            ranks = read_cards(text)
            assert ranks == self.draws[k]["ranks"], "heard %r for %s" % (
                text, self.draws.describe(k))
            assert self.read.text(self.reels) in self.read.heard_from("Rouleaux", since=since), \
                "the reels read other cards than announced"
            gain = gain_of(ranks)
            assert gain == self.draws.gain(k), "%s pays %d by the rules read" % (text, gain)
            if not gain:
                print("  draw: %s" % text)
                continue
            assert heard == coming - 1, "a win before the burst's last draw"
            print("  draw: %s -> pays %d" % (text, gain))
            self.answer(gain)
        # Nothing opened on a losing last draw.
        assert self.read.message() is None, "a message open after %s" % self.draws.describe(
            self.draws_heard - 1)

    def answer(self, gain):
        box = self.read.until("the win message", self.read.message)
        said = self.read.until("its words", lambda: next(
            (self.read.text(n) for n in self.read.walk(box)
             if n.getRoleName() == "label" and self.read.text(n)), None))
        assert said == win_message(gain), said
        assert self.credit_text() == str(self.ledger), "credit changed under the message"
        # Every other message is closed with the Return key, the others with
        # their button's action.
        since = len(self.read.heard)
        if len(self.wins) % 2 == 0:
            # As a listener does: press Return once the box has the keyboard.
            button = self.read.need("push button", root=box)
            focused = self.read.pyatspi.STATE_FOCUSED
            self.read.until("the message's button to have the focus",
                            lambda: button.getState().contains(focused))
            # Keys in the message's first moments are taken for keys meant
            # before it opened: a listener answers once it has heard it.
            time.sleep(Game.MESSAGE_READ_SECONDS)
            self.read.key(RETURN_KEYSYM)
            how = "Return"
            self.closed_by_key += 1
        else:
            self.read.press(self.read.need("push button", root=box))
            how = "its OK button"
        # A draw that waited under it may open the next message at once,
        # sooner than a look at the tree: the gain credited shows it closed.
        self.read.until("the message to close",
                        lambda: self.read.message() is None
                        or self.credit_text() == str(self.ledger + gain))
        self.expect_credit(self.ledger + gain, "a win of %d" % gain)
        self.read.until("the new credit to be announced",
                        lambda: str(self.ledger) in self.read.credit_news(since))
        self.wins.append(gain)
        print("  message %r closed with %s -> credit %d" % (said, how, self.ledger))

    def refill(self):
        since = len(self.read.heard)
        self.read.press(self.rejouer)
        self.expect_credit(START_CREDIT, "REJOUER")
        self.read.until("REJOUER to go", lambda: not self.rejouer_showing())
        self.read.until("the refill to be announced",
                        lambda: str(START_CREDIT) in self.read.credit_news(since))
        self.refills += 1
        print("  REJOUER -> credit %d" % START_CREDIT)

    def rejouer_showing(self):
        return self.read.pyatspi.STATE_SHOWING in self.rejouer.getState().getStates()


def whole_game(desk):
    bus = Bus(desk)
    try:
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["DISPLAY"] = desk.env["DISPLAY"]
        import pyatspi

        draws = Draws(PLAN)
        game = run.start(desk, Game, env=dict(draws.env(), **{
            "DBUS_SESSION_BUS_ADDRESS": bus.env["DBUS_SESSION_BUS_ADDRESS"],
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}))

        def app():
            if not game.running():
                raise AssertionError("the game ended at start:\n" + game.log())
            desktop = pyatspi.Registry.getDesktop(0)
            for a in desktop:
                if a is not None and a.name == "kolbrix" and a.childCount:
                    return a
            return None

        read = Reader(pyatspi)
        read.app = read.until("the game on the accessibility bus", app)
        table = Table(read, draws)
        table.start()
        while not (len(table.wins) >= 2 and table.refills):
            assert table.pulls <= len(PLAN), "wins %s and %d refills in the %d draws planned" % (
                table.wins, table.refills, len(PLAN))
            since = len(read.heard)
            coming = table.burst()
            table.settle(coming, since)
            if table.ledger == 0:
                assert table.rejouer_showing(), "REJOUER not shown at credit 0"
                table.refill()
        # The ledger, step by step above and in sum here: ten to start, one
        # less a pull, each gain, ten for each refill of an empty credit.
        expected = START_CREDIT - table.pulls + sum(table.wins) + START_CREDIT * table.refills
        assert table.credit_text() == str(expected), \
            "credit %s, ledger %d" % (table.credit_text(), expected)
        read.press(table.quitter)
        code = game.wait_exit(WAIT)
        assert code == 0, "QUITTER: ended with %r" % code
        print("  %d pulls, %d draws heard, wins %s (%d closed by Return), %d refills; "
              "QUITTER ended the program" % (table.pulls, table.draws_heard, table.wins,
                                              table.closed_by_key, table.refills))
    finally:
        bus.close()


run.case("a whole game by accessibility actions and keys", whole_game)
run.finish()
