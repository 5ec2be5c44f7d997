#!/usr/bin/env python3
"""The game's sound, heard where it ends up: recorded from the monitor of a
null sink on a PulseAudio server of the test's own. The spin sound plays
after a pull and shows in the mixer as the game's; the M key mutes it, for
the next run too; a sound server that hangs, dies or was never there costs
the sound only, never the game; a restarted one is used again."""

import os
import re

import board
from board import Kolbrix, Reader
from pulse import RATE, PulseServer, Recorder
from xkit import Run, wait_for

run = Run("sound")

# The mute's mark, in the table's top left corner.
MARK = (26, 22, 34, 28)
# Credits the box may show: no case here pulls more than four times, and a
# draw pays at most the biggest gain.
CREDITS = range(0, 10 + 4 * max(board.GAINS) + 1)
# Time allowed for the game to answer a player while its sound server hangs:
# no more than without one.
ANSWER_SECONDS = 1.0


def rms(samples):
    return (sum(s * s for s in samples) / max(1, len(samples))) ** 0.5 / 32768


def peak(samples):
    return max((abs(s) for s in samples), default=0) / 32768


def first_loud(samples, start):
    for i in range(start, len(samples)):
        if abs(samples[i]) > 0.03 * 32768:
            return i
    return None


class Player:
    """A player at one game: pulls, follows each spin to its end, answers
    win messages, and keeps the ledger the credit box must agree with."""

    def __init__(self, desk, game, read, credit=10):
        self.desk, self.game, self.read, self.credit = desk, game, read, credit

    def start(self):
        self.game.wait_window()
        self.game.press_ok()
        assert self.read.credit(self.game.credit_box()) == self.credit

    def pull(self):
        """One pull: its credit taken within ANSWER_SECONDS; returns the
        release time."""
        released = self.game.pull()
        self.credit -= 1
        wait_for("the credit %d after the pull" % self.credit,
                 lambda: self.read.credit(self.game.credit_box()) == self.credit,
                 ANSWER_SECONDS)
        return released

    def spin(self, released):
        """Follows the spin to its end: the reels turn, and a win message,
        if any, is closed and its gain credited."""
        seen, message = self.game.follow_spin(released)
        reel1 = {board.reel_of(strip, 0) for _, strip in seen}
        assert len(reel1) >= 6, "reels did not spin: %d pictures" % len(reel1)
        if message:
            self.game.close_message_by_key()
            before = self.credit
            self.credit = wait_for(
                "the gain credited", lambda: self.read.credit(self.game.credit_box()) != before
                and self.read.credit(self.game.credit_box()), 2.0)
            assert self.credit - before in board.GAINS, "credit %d after %d" % (self.credit,
                                                                               before)

    def play(self):
        self.spin(self.pull())

    def quit(self, how):
        how(self.desk, self.game)
        code = self.game.wait_exit(ANSWER_SECONDS)
        assert code == 0, "still running, or ended badly (%r), after the request" % code


def click_quitter(desk, game):
    game.click(*board.centre(board.QUITTER))


def click_close_box(desk, game):
    # The corner of the frame's close box in each window manager's theme.
    dx, dy = {"icewm": (18, 14), "openbox": (11, 10)}[desk.wm]
    left, right, top, bottom = [int(v) for v in desk.prop_words(game.wid, "_NET_FRAME_EXTENTS")]
    x, y = game.origin
    desk.move_pointer(x + game.WIDTH + right - dx, y - top + dy)
    desk.xdotool("click", 1)


def sink_inputs(server):
    """The properties of each stream the server plays, as dicts."""
    streams = []
    for block in server.pactl("list", "sink-inputs").split("Sink Input #")[1:]:
        streams.append(dict(re.findall(r'^\s*([\w.]+) = "(.*)"$', block, re.M)))
    return streams


def connected(server, game):
    """Whether the game is among the server's clients."""
    out = server.pactl("list", "clients")
    return 'application.process.id = "%d"' % game.proc.pid in out


def mark_shown(game):
    """The mute's mark: a dark badge where the felt is otherwise green."""
    return game.client().crop(*MARK).share(board.TABLE_GREEN) < 0.5


# ---------------------------------------------------------------------------


def spin_sound_plays(desk):
    server = PulseServer(desk.workdir)
    try:
        rec = Recorder(server, os.path.join(desk.workdir, "monitor.raw"))
        try:
            game = run.start(desk, Kolbrix, env=server.client_env)
            read = Reader(desk, run.args.render_reference, credits=CREDITS)
            player = Player(desk, game, read)
            player.start()
            at_pull = rec.samples_so_far()
            released = player.pull()
            # While it plays, the mixer shows it as the game's.
            streams = wait_for("the spin sound's stream", lambda: sink_inputs(server), 1.5)
            player.spin(released)
            rec.wait_samples(at_pull + 2 * RATE, 5.0)
        finally:
            samples = rec.stop()
    finally:
        server.close()

    assert len(streams) == 1, streams
    for key, value in (("application.name", "Kolbrix"), ("application.id", "kolbrix"),
                       ("application.icon_name", "kolbrix"), ("media.role", "game")):
        assert streams[0].get(key) == value, "%s: %r" % (key, streams[0].get(key))
    before = samples[:at_pull]
    assert peak(before) < 0.005, "sound before the pull: peak %.3f" % peak(before)
    start = first_loud(samples, at_pull)
    assert start is not None, "no sound at all after the pull (peak %.4f)" % peak(samples)
    onset = (start - at_pull) / RATE
    assert onset <= 0.8, "spin sound starts %.2f s after the pull" % onset
    first = samples[start:start + RATE // 2]
    late = samples[start + RATE:start + 3 * RATE // 2]
    assert rms(first) > 0.02, "spin sound too quiet: RMS %.4f" % rms(first)
    # It plays through, not cut short (it lasts as long as the spin).
    assert rms(late) > 0.005, "spin sound gone after 1 s: RMS %.4f" % rms(late)
    print("  onset %.2f s after the pull, RMS %.3f then %.3f" % (onset, rms(first), rms(late)))


def mute_silences_and_is_kept(desk):
    server = PulseServer(desk.workdir)
    heard = []  # (what, peak during the 2 s after its pull)
    try:
        rec = Recorder(server, os.path.join(desk.workdir, "monitor.raw"))
        read = Reader(desk, run.args.render_reference, credits=CREDITS)

        def pull_and_listen(player, what):
            at = rec.samples_so_far()
            player.play()
            rec.wait_samples(at + 2 * RATE, 5.0)
            heard.append((what, at))

        try:
            game = run.start(desk, Kolbrix, env=server.client_env)
            player = Player(desk, game, read)
            player.start()
            assert not mark_shown(game), "a mute mark while the sound is on"
            desk.xdotool("key", "m")
            wait_for("the mute's mark", lambda: mark_shown(game), 2.0)
            pull_and_listen(player, "muted")
            player.quit(click_quitter)

            # The next run starts muted.
            game = run.start(desk, Kolbrix, env=server.client_env, log_name="kolbrix-2.log")
            player = Player(desk, game, read)
            player.start()
            assert mark_shown(game), "the mute was not kept for the next run"
            pull_and_listen(player, "muted, next run")
            desk.xdotool("key", "m")
            wait_for("the mark to go", lambda: not mark_shown(game), 2.0)
            pull_and_listen(player, "unmuted")
        finally:
            samples = rec.stop()
    finally:
        server.close()

    for what, at in heard:
        window = samples[at:at + 2 * RATE]
        if what.startswith("muted"):
            assert peak(window) < 0.005, "%s: sound with peak %.3f" % (what, peak(window))
        else:
            assert rms(window) > 0.01, "%s: no sound (RMS %.4f)" % (what, rms(window))


def hung_under_game(desk, server, read):
    """A game started and played once, so that it is surely the server's
    client; then the server hangs. Returns the game's player."""
    game = run.start(desk, Kolbrix, env=server.client_env)
    player = Player(desk, game, read)
    player.start()
    player.play()
    wait_for("the game connected", lambda: connected(server, game), 5.0)
    server.hang()
    return player


def hung_server_holds_nothing(desk):
    """A server that stops answering: the game that was connected to it, and
    one started while it hangs, each pull, spin and quit as without sound."""
    server = PulseServer(desk.workdir)
    try:
        read = Reader(desk, run.args.render_reference, credits=CREDITS)
        player = hung_under_game(desk, server, read)
        player.play()
        player.play()
        # Mid-spin, as a player in a hurry would.
        player.pull()
        player.quit(click_quitter)

        game = run.start(desk, Kolbrix, env=server.client_env, log_name="kolbrix-2.log")
        player = Player(desk, game, read)
        player.start()
        player.play()
        player.quit(click_close_box)
    finally:
        server.close()


def killed_server_comes_back(desk):
    """A hung server that is then killed costs nothing either; once a new
    one runs, the game's next sound is heard again."""
    server = PulseServer(desk.workdir)
    rec = None
    try:
        read = Reader(desk, run.args.render_reference, credits=CREDITS)
        player = hung_under_game(desk, server, read)
        player.play()
        server.kill()
        player.play()

        server.start()
        rec = Recorder(server, os.path.join(desk.workdir, "monitor.raw"))
        at = rec.samples_so_far()
        player.play()
        rec.wait_samples(at + 2 * RATE, 5.0)
        player.quit(click_quitter)
    finally:
        samples = rec.stop() if rec else None
        server.close()

    window = samples[at:at + 2 * RATE]
    start = first_loud(samples, at)
    assert start is not None and rms(window) > 0.01, \
        "no sound after the restart (RMS %.4f)" % rms(window)
    print("  after the restart: onset %.2f s after the pull" % ((start - at) / RATE))


def plays_without_sound_server(desk):
    nowhere = {"PULSE_SERVER": "unix:" + os.path.join(desk.workdir, "no-server"),
               "PULSE_CLIENTCONFIG": os.path.join(desk.workdir, "client.conf")}
    with open(nowhere["PULSE_CLIENTCONFIG"], "w") as f:
        f.write("autospawn = no\n")
    read = Reader(desk, run.args.render_reference, credits=CREDITS)
    game = run.start(desk, Kolbrix, env=nowhere)
    player = Player(desk, game, read)
    player.start()
    player.play()
    player.play()
    assert game.running()


run.case("spin sound recorded from the sound server, shown as the game's", spin_sound_plays)
run.case("M mutes the sound, for the next run too, and M brings it back",
         mute_silences_and_is_kept)
run.case("hung sound server: pulls, spins and quitting unaffected", hung_server_holds_nothing)
run.case("sound server hung, killed and restarted: sound comes back", killed_server_comes_back)
run.case("no sound server: the game plays on", plays_without_sound_server)
run.finish()
