"""A private PulseAudio server with one null sink, for tests and benchmarks: what is played into
it can be heard on its monitor, as the sidecar hears the application."""

import os
import shutil
import subprocess
import tempfile
import time


def _urgent():
    """A prefix that runs a program ahead of other work where allowed: on a busy machine the
    server and the player must keep time, or the speech arrives broken."""
    return ["nice", "-n", "-10"] if os.geteuid() == 0 else []


class SoundServer:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tavio-pulse-")
        os.chmod(self.folder, 0o700)
        self.socket = os.path.join(self.folder, "native")
        self.process = None

    @property
    def environment(self):
        """What a client needs to reach this server and only this one."""
        return {
            **os.environ,
            "PULSE_SERVER": f"unix:{self.socket}",
            "PULSE_RUNTIME_PATH": self.folder,
            "XDG_RUNTIME_DIR": self.folder,
        }

    def start(self):
        command = _urgent() + [
            "pulseaudio",
            "--daemonize=no",
            "--system=no",
            "--exit-idle-time=-1",
            "--disallow-exit",
            "--use-pid-file=no",
            "--disable-shm",
            "-n",
            f"--load=module-native-protocol-unix socket={self.socket} auth-anonymous=1",
            "--load=module-null-sink sink_name=captions_test rate=16000 channels=1",
            "--log-target=stderr",
        ]
        environment = {**os.environ, "XDG_RUNTIME_DIR": self.folder, "HOME": self.folder}
        self.process = subprocess.Popen(
            command, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            probe = subprocess.run(
                ["pactl", "info"], env=self.environment, capture_output=True, text=True, timeout=10
            )
            if probe.returncode == 0:
                return self
            if self.process.poll() is not None:
                break
            time.sleep(0.2)
        self.stop()
        raise RuntimeError("the test sound server did not start")

    def wait_for_listener(self, timeout_s=60):
        """Waits until some client records from the server (the sidecar's capture has started)."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            listing = subprocess.run(
                ["pactl", "list", "short", "source-outputs"], env=self.environment, capture_output=True, text=True
            )
            if listing.stdout.strip():
                return True
            time.sleep(0.1)
        return False

    def play(self, wav_path):
        """Plays a file into the null sink; answers the running player."""
        return subprocess.Popen(
            _urgent() + ["paplay", wav_path], env=self.environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
