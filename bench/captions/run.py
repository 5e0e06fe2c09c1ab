"""Live captions benchmark: speech-to-line delay and the sidecar's CPU share over a 60 s spoken
fixture played through a private sound server, against the same recogniser run offline on the
same audio in the same run.

Run from the repository root: scripts/captions-spike/.venv/bin/python bench/captions/run.py
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIDECAR = os.path.join(ROOT, "scripts", "captions-spike")
sys.path[:0] = [SIDECAR, os.path.join(SIDECAR, "tests")]

import fixture  # noqa: E402
from recogniser import Recogniser  # noqa: E402
from sound_server import SoundServer  # noqa: E402

FIXTURE_SECONDS = 60
GAP_SECONDS = 1.0
RATE = 16_000
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def make_fixture(folder):
    """A 16 kHz mono WAV of the sentences over and over, and when each occurrence is spoken."""
    clips = []
    for index, sentence in enumerate(fixture.SENTENCES):
        raw = os.path.join(folder, f"s{index}.wav")
        clip = os.path.join(folder, f"c{index}.wav")
        fixture.speak(sentence, raw)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", raw, "-ar", str(RATE), "-ac", "1", clip], check=True)
        with wave.open(clip) as source:
            clips.append((sentence, source.readframes(source.getnframes())))
    gap = b"\0\0" * int(GAP_SECONDS * RATE)
    audio = bytearray(gap)
    spoken = []
    index = 0
    while len(audio) < FIXTURE_SECONDS * RATE * 2:
        sentence, samples = clips[index % len(clips)]
        start = len(audio) / 2 / RATE
        audio += samples
        spoken.append((sentence, start, len(audio) / 2 / RATE))
        audio += gap
        index += 1
    path = os.path.join(folder, "fixture.wav")
    with wave.open(path, "wb") as target:
        target.setnchannels(1)
        target.setsampwidth(2)
        target.setframerate(RATE)
        target.writeframes(bytes(audio))
    return path, bytes(audio), spoken


def tree_cpu_seconds(pid):
    """CPU time of a process and its living descendants."""
    total = 0
    pending = [pid]
    while pending:
        current = pending.pop()
        try:
            with open(f"/proc/{current}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as children:
                    pending += [int(child) for child in children.read().split()]
        except (OSError, IndexError, ValueError):
            continue
    return total / CLOCK_TICKS


def offline(audio):
    recogniser = Recogniser("small")
    started_cpu = time.process_time()
    started = time.monotonic()
    texts = []
    for offset in range(0, len(audio), 3200):
        texts += recogniser.feed(audio[offset : offset + 3200])
    texts.append(recogniser.flush())
    return " ".join(texts), time.process_time() - started_cpu, time.monotonic() - started


def live(server, path, spoken):
    process = subprocess.Popen(
        [os.path.join(SIDECAR, ".venv", "bin", "python"), "captions_sidecar.py", "--model=small", "--to=", "--context=", "--device", "auto"],
        cwd=SIDECAR,
        env=server.environment,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
    )
    lines = []

    def read():
        for raw in process.stdout:
            lines.append((time.monotonic(), json.loads(raw)))

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    if not server.wait_for_listener():
        raise RuntimeError("the sidecar never started listening")
    cpu_before = tree_cpu_seconds(process.pid)
    played = time.monotonic()
    server.play(path).wait()
    cpu_during = tree_cpu_seconds(process.pid) - cpu_before
    wall_during = time.monotonic() - played
    # Lines still on their way once the sound has ended.
    time.sleep(10)
    process.stdin.close()
    process.wait(timeout=60)
    reader.join(timeout=5)

    delays = []
    for arrived, value in lines:
        if value.get("type") != "caption":
            continue
        heard = set(fixture.words(value["text"]))
        # The most recent sentence the line shares words with, ended before the line came.
        candidates = [
            (end, len(heard & set(fixture.words(sentence))))
            for sentence, _, end in spoken
            if played + end <= arrived and arrived - (played + end) < 15
        ]
        matched = [end for end, shared in candidates if shared >= 2]
        if matched:
            delays.append(arrived - (played + max(matched)))
    text = " ".join(value["text"] for _, value in lines if value.get("type") == "caption")
    return text, delays, cpu_during, wall_during


def main():
    folder = tempfile.mkdtemp(prefix="tavio-captions-bench-")
    path, audio, spoken = make_fixture(folder)
    reference = " ".join(sentence for sentence, _, _ in spoken)
    seconds = len(audio) / 2 / RATE
    server = SoundServer().start()
    try:
        live_text, delays, live_cpu, live_wall = live(server, path, spoken)
    finally:
        server.stop()
    offline_text, offline_cpu, offline_wall = offline(audio)

    print(f"fixture: {seconds:.0f} s, {len(spoken)} sentences, load average {os.getloadavg()[0]:.1f}")
    print(f"offline: CPU {offline_cpu:.1f} s ({offline_cpu / seconds:.0%} of the audio's length), "
          f"wall {offline_wall:.1f} s, word accuracy {fixture.word_accuracy(reference, offline_text):.0%}")
    print(f"live:    CPU {live_cpu:.1f} s over {live_wall:.1f} s ({live_cpu / live_wall:.0%} of one core), "
          f"word accuracy {fixture.word_accuracy(reference, live_text):.0%}")
    print(f"live CPU / offline CPU on the same audio: {live_cpu / offline_cpu:.2f}")
    if delays:
        print(f"speech-to-line delay (end of sentence to line): median {statistics.median(delays):.2f} s, "
              f"worst {max(delays):.2f} s over {len(delays)} lines")
    else:
        print("speech-to-line delay: no line matched a sentence")


if __name__ == "__main__":
    main()
