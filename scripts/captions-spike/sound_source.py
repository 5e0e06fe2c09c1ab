"""The audio the application is playing, read from the sound server's monitor of the output.

Runs `parec` (PulseAudio, or PipeWire's Pulse interface) and yields raw 16 kHz mono signed
16-bit little-endian samples. A drain thread empties the capture's pipe at once into a backlog, so
a recogniser that falls behind on a busy machine loses no audio (the pipe would hold only two
seconds, after which the server drops what it records). `read` runs on the sidecar's main thread;
`close` may be called from any thread to end a waiting read.
"""

import collections
import ctypes
import shutil
import signal
import subprocess
import threading

SAMPLE_RATE = 16_000
BYTES_PER_SAMPLE = 2
# The default sink's monitor: what the application is playing.
DEFAULT_MONITOR = "@DEFAULT_MONITOR@"
# The backlog keeps at most this much audio; older audio is dropped first.
MAX_BACKLOG_SECONDS = 30

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A sidecar ended by force must not leave the capture running behind it.
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    except OSError:
        pass


def capture_source(device):
    """The Pulse source to capture for a --device value: "auto" (or empty) is the output's monitor."""
    device = (device or "").strip()
    return DEFAULT_MONITOR if device in ("", "auto") else device


class SoundSource:
    """One capture of the monitor; `read` answers b"" when the capture has ended."""

    def __init__(self, device):
        self._source = capture_source(device)
        self._process = None
        self._lock = threading.Lock()
        self._closed = False
        self._backlog = collections.deque()
        self._backlog_bytes = 0
        self._ended = False
        self._arrived = threading.Condition(self._lock)

    def open(self):
        """Starts the capture; raises OSError with a readable reason when it cannot run."""
        program = shutil.which("parec")
        if program is None:
            raise OSError("parec is not installed")
        with self._lock:
            if self._closed:
                raise OSError("closed")
            self._process = subprocess.Popen(
                [
                    program,
                    "--raw",
                    "--format=s16le",
                    f"--rate={SAMPLE_RATE}",
                    "--channels=1",
                    "--latency-msec=100",
                    f"--device={self._source}",
                    "--client-name=captions",
                    "--stream-name=captions",
                ],
                stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                preexec_fn=_die_with_parent,
            )
        threading.Thread(target=self._drain, name="capture-drain", daemon=True).start()

    def _drain(self):
        limit = MAX_BACKLOG_SECONDS * SAMPLE_RATE * BYTES_PER_SAMPLE
        while True:
            try:
                piece = self._process.stdout.read1(65536)
            except (OSError, ValueError):
                piece = b""
            with self._lock:
                if not piece:
                    self._ended = True
                    self._arrived.notify_all()
                    return
                self._backlog.append(piece)
                self._backlog_bytes += len(piece)
                while self._backlog_bytes > limit:
                    self._backlog_bytes -= len(self._backlog.popleft())
                self._arrived.notify_all()

    def read(self, size):
        """Waits for audio; answers up to size bytes, or b"" once the capture has ended or closed."""
        with self._lock:
            while self._backlog_bytes < BYTES_PER_SAMPLE and not self._ended and not self._closed:
                self._arrived.wait()
            if self._closed or self._backlog_bytes < BYTES_PER_SAMPLE:
                return b""
            chunks = []
            taken = 0
            while self._backlog and taken < size:
                piece = self._backlog.popleft()
                if taken + len(piece) > size:
                    self._backlog.appendleft(piece[size - taken :])
                    piece = piece[: size - taken]
                chunks.append(piece)
                taken += len(piece)
            audio = b"".join(chunks)
            if taken % BYTES_PER_SAMPLE:
                # Whole samples only: the odd byte waits for the rest of its sample.
                self._backlog.appendleft(audio[-1:])
                audio = audio[:-1]
                taken -= 1
            self._backlog_bytes -= taken
            return audio

    def failure(self):
        """Why the capture ended (the capture program's own words), after `read` answered b""."""
        process = self._process
        if process is None:
            return "not started"
        try:
            process.wait(timeout=2)
            detail = process.stderr.read().decode("utf-8", "replace").strip() if process.stderr else ""
        except (OSError, ValueError, subprocess.TimeoutExpired):
            detail = ""
        return detail.splitlines()[-1] if detail else f"capture ended ({process.returncode})"

    def close(self):
        """Ends the capture; safe from any thread and more than once."""
        with self._lock:
            self._closed = True
            self._arrived.notify_all()
            process = self._process
        if process is None:
            return
        if process.poll() is None:
            process.terminate()
        try:
            process.wait(timeout=2)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
