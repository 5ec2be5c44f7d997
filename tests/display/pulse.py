"""A private PulseAudio server for tests that make sound: nothing reaches
the machine's own speakers, and nothing starts a server behind our back."""

import array
import os
import signal
import subprocess
import wave

from xkit import run_command, start_process, stop_process, wait_for

SINK = "kolbrix_null"
# The recorder's rate, the game's sounds' own.
RATE = 44100


class PulseServer:
    """A private PulseAudio server whose only sink is a null sink. It can be
    hung (SIGSTOP), killed, and started again on the same socket."""

    def __init__(self, workdir):
        self.dir = os.path.join(workdir, "pulse")
        os.makedirs(os.path.join(self.dir, "runtime"), mode=0o700, exist_ok=True)
        self.socket = os.path.join(self.dir, "native")
        self.script = os.path.join(self.dir, "server.pa")
        with open(self.script, "w") as f:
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
        self.server_env = dict(os.environ, HOME=self.dir,
                               XDG_RUNTIME_DIR=os.path.join(self.dir, "runtime"),
                               XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                               PULSE_STATE_PATH=os.path.join(self.dir, "state"),
                               PULSE_RUNTIME_PATH=os.path.join(self.dir, "runtime"),
                               PULSE_CLIENTCONFIG=client_conf)
        self.server_env.pop("PULSE_SERVER", None)
        self.env = dict(os.environ, **self.client_env)
        self.log = os.path.join(workdir, "pulseaudio.log")
        self.proc = None
        self.start()

    def start(self):
        # As root, --system=false only warns; the server runs as for a user.
        self.proc = start_process(["pulseaudio", "-n", "--daemonize=no", "--system=false",
                                   "--exit-idle-time=-1", "--use-pid-file=no",
                                   "--log-target=stderr", "-F", self.script],
                                  self.log, self.server_env)
        wait_for("the sound server", self._answers, 10.0, 0.05)

    def _answers(self):
        if self.proc.poll() is not None:
            raise AssertionError("pulseaudio ended with %d" % self.proc.returncode)
        out = run_command(["pactl", "info"], self.env, check=False)
        return "Default Sink: " + SINK in out

    def pactl(self, *args):
        return run_command(["pactl"] + list(args), self.env, check=False)

    def hang(self):
        os.kill(self.proc.pid, signal.SIGSTOP)

    def kill(self):
        os.kill(self.proc.pid, signal.SIGKILL)
        self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGCONT)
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
        # The null sink mixes ahead by the latency it had before the recorder
        # asked for less (seconds): a sound shows late until that has run out.
        self.wait_samples(RATE * 5 // 2, 10.0)

    def samples_so_far(self):
        return os.path.getsize(self.path) // 2

    def wait_samples(self, count, timeout=30.0):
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
