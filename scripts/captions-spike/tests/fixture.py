"""Spoken fixtures made at test time with an installed speech synthesiser, and word accuracy."""

import re
import subprocess

SENTENCES = [
    "Good evening and welcome to the news.",
    "The weather today is sunny and warm.",
    "Tomorrow brings rain in the north.",
]
# The 16 kHz voice: the 8 kHz one loses the high band the recogniser's 16 kHz model listens to,
# and about a third of its words are misheard.
VOICE = "kal16"


def speak(text, wav_path, voice=VOICE):
    subprocess.run(["flite", "-voice", voice, "-t", text, "-o", wav_path], check=True, timeout=120)
    return wav_path


def words(text):
    return re.findall(r"[a-z']+", text.lower())


def word_accuracy(reference, heard):
    """Share of the reference's words found, in order, in what was heard.

    A true longest common subsequence: a greedy matcher misaligns repeated sentences and reports
    a fraction of what was recognised.
    """
    expected = words(reference)
    got = words(heard)
    if not expected:
        return 1.0
    previous = [0] * (len(got) + 1)
    for word in expected:
        current = [0] * (len(got) + 1)
        for index, other in enumerate(got, start=1):
            current[index] = previous[index - 1] + 1 if word == other else max(previous[index], current[index - 1])
        previous = current
    return previous[-1] / len(expected)
