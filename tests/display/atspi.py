"""What the screen-reader tests share: a private session bus with the
accessibility bus on it, and how a French player's cards and the pay table
are read from what is spoken."""

import os
import re
import subprocess

from xkit import start_process, stop_process

ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

RANKS = {"As": 0, "Deux": 1, "Trois": 2, "Quatre": 3, "Cinq": 4, "Six": 5, "Sept": 6, "Huit": 7,
         "Neuf": 8, "Dix": 9, "Valet": 10, "Dame": 11, "Roi": 12}
SUITS = ["trèfle", "carreau", "cœur", "pique"]


def gain_of(ranks):
    """What the rules on the information panel pay for four ranks (reels
    1..4); 0 for nothing. A four of a kind comes first, then the red pair
    (reels 2 and 3), then the black pair (reels 1 and 4)."""
    ace, ten, jack, queen, king = 0, 9, 10, 11, 12
    if len(set(ranks)) == 1:
        return {ace: 50, king: 45, queen: 40, jack: 35, ten: 30}.get(ranks[0], 25)
    for a, b in ((ranks[1], ranks[2]), (ranks[0], ranks[3])):
        if a == b:
            if a == ace:
                return 15
            if a in (jack, queen, king):
                return 10
            if a == ten:
                return 5
    return 0


def read_cards(text):
    """Four ranks out of "As de trèfle, Dix de carreau, ...", checking that
    reel k shows suit k."""
    names = text.split(", ")
    assert len(names) == 4, "not four cards: %r" % text
    ranks = []
    for reel, name in enumerate(names):
        m = re.fullmatch(r"(\w+) de (\w+)", name)
        assert m and m.group(1) in RANKS and m.group(2) == SUITS[reel], "not a card: %r" % name
        ranks.append(RANKS[m.group(1)])
    return ranks


class Bus:
    """A private session bus with the accessibility bus launched on it."""

    def __init__(self, desk):
        env = dict(desk.env)
        self.procs = []
        daemon = start_process(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               os.path.join(desk.workdir, "dbus.log"), env,
                               stdout=subprocess.PIPE)
        self.procs.append(daemon)
        address = daemon.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.procs.append(start_process([ATSPI_LAUNCHER, "--launch-immediately"],
                                        os.path.join(desk.workdir, "atspi.log"), env))
        self.env = env

    def close(self):
        for proc in reversed(self.procs):
            stop_process(proc)
