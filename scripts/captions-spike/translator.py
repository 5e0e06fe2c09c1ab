"""On-device translation of recognised English lines with the installed Apertium pairs.

One translation pipeline runs for the sidecar's life in null-flush mode: each line is written
followed by a NUL byte and the pipeline answers with the translation followed by a NUL byte, so a
line costs milliseconds instead of starting a dozen programs. Used from the main thread only.
"""

import os
import re
import shutil
import subprocess

MODES_FOLDER = "/usr/share/apertium/modes"

# The overlay's language codes and the names Apertium pairs use for them, two-letter and
# three-letter forms alike. Recognition is English, so "en" needs no translation.
APERTIUM_NAMES = {
    "sv": ("sv", "swe"),
    "da": ("da", "dan"),
    "nb": ("nb", "nob"),
    "de": ("de", "deu"),
    "fr": ("fr", "fra"),
    "es": ("es", "spa"),
    "it": ("it", "ita"),
    "nl": ("nl", "nld"),
    "pt": ("pt", "por"),
    "pl": ("pl", "pol"),
    "fi": ("fi", "fin"),
    "tr": ("tr", "tur"),
    "ru": ("ru", "rus"),
    "ar": ("ar", "ara"),
    "uk": ("uk", "ukr"),
    "zh": ("zh", "zho"),
}
LANGUAGE_NAMES = {
    "sv": "Swedish",
    "da": "Danish",
    "nb": "Norwegian",
    "de": "German",
    "fr": "French",
    "es": "Spanish",
    "it": "Italian",
    "nl": "Dutch",
    "pt": "Portuguese",
    "pl": "Polish",
    "fi": "Finnish",
    "tr": "Turkish",
    "ru": "Russian",
    "ar": "Arabic",
    "uk": "Ukrainian",
    "zh": "Chinese",
}
_SPECIAL = re.compile(r"([\\\[\]{}^$/@<>])")
_SUPERBLANK = re.compile(r"(?<!\\)\[[^\]]*\]")
_ESCAPE = re.compile(r"\\(.)")
_LINE_END = ".[][\n]"


def needs_translation(target):
    return target not in ("", "en")


def find_mode(target, modes_folder=MODES_FOLDER):
    """The installed English→target mode file, or None."""
    for source in ("en", "eng"):
        for name in APERTIUM_NAMES.get(target, ()):
            path = os.path.join(modes_folder, f"{source}-{name}.mode")
            if os.path.isfile(path):
                return path
    return None


def missing_pair_message(target):
    language = LANGUAGE_NAMES.get(target, target)
    return f"no on-device translation from English to {language} installed; showing the English text"


def escape(text):
    return _SPECIAL.sub(r"\\\1", text)


def unformat(output):
    """Plain text from the pipeline's stream format."""
    text = _SUPERBLANK.sub(" ", output)
    text = _ESCAPE.sub(r"\1", text)
    text = re.sub(r"\s+", " ", text).strip()
    return text[:-1].rstrip() if text.endswith(".") else text


class Translator:
    """English into one target through an installed pair; `translate` answers None on failure."""

    def __init__(self, mode_path):
        self._mode_path = mode_path
        self._process = None

    def start(self):
        """Starts the pipeline; raises OSError when it cannot run."""
        program = shutil.which("apertium-wblank-mode")
        if program is None:
            raise OSError("apertium is not installed")
        script = subprocess.run(
            [program, "-z", self._mode_path], capture_output=True, text=True, check=True, timeout=30
        ).stdout
        # $1 is the generator's unknown-word option, $2 the tagger's (none).
        self._process = subprocess.Popen(
            ["bash", "-c", script.replace("$2", ""), "translate", "-n"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            start_new_session=True,
        )

    def translate(self, text):
        process = self._process
        if process is None or process.poll() is not None:
            return None
        try:
            process.stdin.write((escape(text) + _LINE_END + "\0").encode("utf-8"))
            process.stdin.flush()
            answer = b""
            while not answer.endswith(b"\0"):
                piece = process.stdout.read1(65536)
                if not piece:
                    return None
                answer += piece
        except (OSError, ValueError):
            return None
        return unformat(answer[:-1].decode("utf-8", "replace"))

    def close(self):
        process = self._process
        self._process = None
        if process is None:
            return
        try:
            process.stdin.close()
        except OSError:
            pass
        try:
            process.wait(timeout=2)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, 9)
            process.wait()
