#!/usr/bin/env python3
"""The spin sound really plays: recorded from the monitor of a null sink on
a PulseAudio server of the test's own, silent before the pull, loud after
it. And with no sound server at all the game plays on."""

import array
import os
import signal
import subprocess
import wave

import board
from board import Kolbrix, Reader
from xkit import Run, run_command, start_process, stop_process, wait_for

run = Run("sound")

RATE = 44100
SINK = "kolbrix_null"


class PulseServer:
    """A private PulseAudio server whose only sink is a null sink."""

    def __init__(self, workdir):
        self.dir = os.path.join(workdir, "pulse")
        os.makedirs(os.path.join(self.dir, "runtime"), mode=0o700)
        self.socket = os.path.join(self.dir, "native")
        script = os.path.join(self.dir, "server.pa")
        with open(script, "w") as f:
            f.write("load-module module-null-sink sink_name=%s\n" % SINK)
            f.write("load-module module-native-protocol-unix socket=%s auth-anonymous=1\n"
                    % self.socket)
            f.write("set-default-sink %s\n" % SINK)
        client_conf = os.path.join(self.dir, "client.conf")
        with open(client_conf, "w") as f:
            # Never start a server behind the tests' back.
            f.write("autospawn = no\n")
        self.client_env = {"PULSE_SERVER": "unix:" + self.socket,
                           "PULSE_CLIENTCONFIG": client_conf}
        # Cookie, state and runtime files all stay in the test's folder.
        env = dict(os.environ, HOME=self.dir, XDG_RUNTIME_DIR=os.path.join(self.dir, "runtime"),
                   XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                   PULSE_STATE_PATH=os.path.join(self.dir, "state"),
                   PULSE_RUNTIME_PATH=os.path.join(self.dir, "runtime"),
                   PULSE_CLIENTCONFIG=client_conf)
        env.pop("PULSE_SERVER", None)
        # As root, --system=false only warns; the server runs as for a user.
        self.proc = start_process(["pulseaudio", "-n", "--daemonize=no", "--system=false",
                            "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
                            "-F", script],
                           os.path.join(workdir, "pulseaudio.log"), env)
        self.env = dict(os.environ, **self.client_env)
        wait_for("the sound server", self._answers, 10.0, 0.05)

    def _answers(self):
        if self.proc.poll() is not None:
            raise AssertionError("pulseaudio ended with %d" % self.proc.returncode)
        out = run_command(["pactl", "info"], self.env, check=False)
        return "Default Sink: " + SINK in out

    def close(self):
        stop_process(self.proc)


class Recorder:
    """Records the null sink's monitor: 16-bit mono samples to a file."""

    def __init__(self, server, path):
        self.path = path
        self.out = open(path, "wb")
        self.proc = start_process(
            ["parec", "-d", SINK + ".monitor", "--format=s16le", "--rate=%d" % RATE,
             "--channels=1", "--latency-msec=20"],
            path + ".log", server.env, stdout=self.out)

    def samples_so_far(self):
        return os.path.getsize(self.path) // 2

    def wait_samples(self, count, timeout):
        wait_for("%d recorded samples" % count, lambda: self.samples_so_far() >= count, timeout)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(3)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()
        with open(self.path, "rb") as f:
            samples = array.array("h", f.read())
        # Kept beside the logs should the case fail.
        with wave.open(self.path + ".wav", "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(samples.tobytes())
        return samples


def rms(samples):
    return (sum(s * s for s in samples) / max(1, len(samples))) ** 0.5 / 32768


def peak(samples):
    return max((abs(s) for s in samples), default=0) / 32768


def spin_sound_plays(desk):
    server = PulseServer(desk.workdir)
    try:
        rec = Recorder(server, os.path.join(desk.workdir, "monitor.raw"))
        try:
            game = run.start(desk, Kolbrix, env=server.client_env)
            read = Reader(desk, run.args.render_reference, credits=range(0, 11))
            game.wait_window()
            game.press_ok()
            # Some silence on record before the pull, the game idle.
            rec.wait_samples(RATE // 2, 5.0)
            at_pull = rec.samples_so_far()
            game.pull()
            assert read.credit(game.credit_box()) == 9
            rec.wait_samples(at_pull + 2 * RATE, 5.0)
        finally:
            samples = rec.stop()
    finally:
        server.close()

    before = samples[:at_pull]
    assert peak(before) < 0.005, "sound before the pull: peak %.3f" % peak(before)
    loud = [i for i, s in enumerate(samples) if abs(s) > 0.03 * 32768]
    assert loud, "no sound at all after the pull (peak %.4f)" % peak(samples)
    onset = (loud[0] - at_pull) / RATE
    assert -0.05 <= onset <= 0.8, "spin sound starts %.2f s after the pull" % onset
    start = loud[0]
    first = samples[start:start + RATE // 2]
    late = samples[start + RATE:start + 3 * RATE // 2]
    assert rms(first) > 0.02, "spin sound too quiet: RMS %.4f" % rms(first)
    # It plays through, not cut short (it lasts as long as the spin).
    assert rms(late) > 0.005, "spin sound gone after 1 s: RMS %.4f" % rms(late)
    print("  onset %.2f s after the pull, RMS %.3f then %.3f" % (onset, rms(first), rms(late)))


def plays_without_sound_server(desk):
    nowhere = {"PULSE_SERVER": "unix:" + os.path.join(desk.workdir, "no-server"),
               "PULSE_CLIENTCONFIG": os.path.join(desk.workdir, "client.conf")}
    with open(nowhere["PULSE_CLIENTCONFIG"], "w") as f:
        f.write("autospawn = no\n")
    read = Reader(desk, run.args.render_reference, credits=range(0, 11))
    game = run.start(desk, Kolbrix, env=nowhere)
    game.wait_window()
    game.press_ok()
    for expected in (9, 8):
        released = game.pull()
        assert read.credit(game.credit_box()) == expected
        seen, message = game.follow_spin(released)
        reel1 = {board.reel_of(strip, 0) for _, strip in seen}
        assert len(reel1) >= 6, "reels did not spin: %d pictures" % len(reel1)
        if message:
            desk.xdotool("key", "Return")
            wait_for("the message to close", lambda: not game.other_windows())
    assert game.running()


run.case("spin sound recorded from the sound server", spin_sound_plays)
run.case("no sound server: the game plays on", plays_without_sound_server)
run.finish()
