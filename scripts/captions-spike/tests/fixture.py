"""Spoken fixtures made at test time with an installed speech synthesiser, and word accuracy."""

import difflib
import re
import subprocess

SENTENCES = [
    "Good evening and welcome to the news.",
    "The weather today is sunny and warm.",
    "Tomorrow brings rain in the north.",
]
VOICE = "kal"


def speak(text, wav_path, voice=VOICE):
    subprocess.run(["flite", "-voice", voice, "-t", text, "-o", wav_path], check=True, timeout=120)
    return wav_path


def words(text):
    return re.findall(r"[a-z']+", text.lower())


def word_accuracy(reference, heard):
    """Share of the reference's words found, in order, in what was heard."""
    expected = words(reference)
    matcher = difflib.SequenceMatcher(a=expected, b=words(heard), autojunk=False)
    found = sum(block.size for block in matcher.get_matching_blocks())
    return found / len(expected) if expected else 1.0
