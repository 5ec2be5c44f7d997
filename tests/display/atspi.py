"""What the screen-reader tests share: a private session bus with the
accessibility bus on it, and how a French player's cards and the pay table
are read from what is spoken."""

import os
import re
import subprocess

from board import gain_of  # noqa: F401 (the pay table, for what is heard)
from xkit import FACTS, start_process, stop_process

ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# The names a French player reads (cardcode/card.h).
RANKS = {name: n for n, name in enumerate(FACTS["cards"]["french_ranks"])}
SUITS = FACTS["cards"]["french_suits"]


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
