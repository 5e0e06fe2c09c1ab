"""The captions sidecar on its own: real speech through a private sound server, its command line,
its input and its exits."""

import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.dirname(HERE)
sys.path.insert(0, FOLDER)
sys.path.insert(0, HERE)

import captions_sidecar  # noqa: E402
import fixture  # noqa: E402
import translator  # noqa: E402
from sound_server import SoundServer  # noqa: E402

INTERPRETER = os.path.join(FOLDER, ".venv", "bin", "python")
SPANISH_WORDS = {"el", "la", "los", "las", "y", "es", "de", "hoy", "tiempo", "bienvenido", "noticias", "mañana", "lluvia"}


class RunningSidecar:
    """The sidecar as the host runs it, with its printed lines collected as they arrive."""

    def __init__(self, arguments, environment):
        self.process = subprocess.Popen(
            [INTERPRETER, "captions_sidecar.py", *arguments],
            cwd=FOLDER,
            env=environment,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        self.lines = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.append((time.monotonic(), json.loads(raw)))

    def send(self, value):
        self.process.stdin.write((value + "\n").encode("utf-8", "surrogateescape"))
        self.process.stdin.flush()

    def wait_for(self, predicate, timeout_s):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if any(predicate(value) for _, value in self.lines):
                return True
            time.sleep(0.05)
        return False

    def wait_until_quiet(self, quiet_s, timeout_s, last_word):
        """Waits until a line holds last_word, or no line has come for quiet_s."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if any(last_word in value.get("text", "") for _, value in self.lines):
                time.sleep(1)
                return
            last = self.lines[-1][0] if self.lines else 0.0
            if time.monotonic() - max(last, deadline - timeout_s) >= quiet_s:
                return
            time.sleep(0.1)

    def close(self, timeout_s=90):
        """Closes the input; answers the exit code."""
        self.process.stdin.close()
        code = self.process.wait(timeout=timeout_s)
        self._reader.join(timeout=5)
        self.process.stdout.close()
        return code

    def captions(self):
        return [value for _, value in self.lines if value.get("type") == "caption"]

    def errors(self):
        return [value["msg"] for _, value in self.lines if value.get("type") == "error"]


class SpeechTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tavio-captions-")
        cls.speech = fixture.speak(" ".join(fixture.SENTENCES), os.path.join(cls.folder, "speech.wav"))
        cls.server = SoundServer().start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def hear(self, arguments):
        sidecar = RunningSidecar(arguments, self.server.environment)
        self.addCleanup(lambda: sidecar.process.poll() is None and sidecar.process.kill())
        self.assertTrue(self.server.wait_for_listener())
        self.server.play(self.speech).wait(timeout=60)
        # A busy machine may lag far behind the audio: wait for the last word, or for silence.
        sidecar.wait_until_quiet(quiet_s=45, timeout_s=240, last_word="north")
        self.assertEqual(sidecar.close(), 0)
        return sidecar

    def test_transcribes_the_words_played(self):
        sidecar = self.hear(["--model=small", "--to=", "--context=Evening news", "--device", "auto"])
        heard = " ".join(caption["text"] for caption in sidecar.captions())
        accuracy = fixture.word_accuracy(" ".join(fixture.SENTENCES), heard)
        print(f"\nword accuracy {accuracy:.0%}: {heard!r}", file=sys.stderr)
        # Most of the words: a majority of them, in order.
        self.assertGreater(accuracy, 0.5)
        self.assertEqual(sidecar.errors(), [])
        self.assertTrue(all("tr" not in caption for caption in sidecar.captions()))

    def test_translates_into_spanish(self):
        sidecar = self.hear(["--model=base", "--to=es", "--context=", "--device=auto"])
        translated = " ".join(caption.get("tr", "") for caption in sidecar.captions())
        print(f"\nSpanish: {translated!r}", file=sys.stderr)
        self.assertGreaterEqual(len(set(fixture.words(translated)) & SPANISH_WORDS), 3)

    def test_target_without_a_pair_reports_once_and_goes_on_transcribing(self):
        sidecar = self.hear(["--model=tiny", "--to=fi", "--context=\x01\x1b[2J" + "x" * 100_000, "--device=auto"])
        self.assertEqual(len(sidecar.errors()), 1)
        self.assertIn("Finnish", sidecar.errors()[0])
        self.assertTrue(sidecar.captions())
        self.assertTrue(all("tr" not in caption for caption in sidecar.captions()))


class WithoutSpeechTest(unittest.TestCase):
    def test_without_a_sound_server_reports_once_and_ends_when_its_input_closes(self):
        folder = tempfile.mkdtemp(prefix="tavio-nopulse-")
        environment = {**os.environ, "PULSE_SERVER": f"unix:{folder}/absent", "XDG_RUNTIME_DIR": folder}
        sidecar = RunningSidecar(["--model=tiny", "--to=", "--context=", "--device=auto"], environment)
        self.assertTrue(sidecar.wait_for(lambda value: value.get("type") == "error", 30))
        # Garbage and huge context lines on the input change nothing.
        sidecar.send("not json")
        sidecar.send("\udcff\udcfe")
        sidecar.send(json.dumps({"context": "y" * 100_000}))
        sidecar.send(json.dumps({"context": 7}))
        time.sleep(RECONNECT_WAIT_S)
        self.assertEqual(sidecar.close(), 0)
        self.assertEqual(len(sidecar.errors()), 1)
        self.assertIn("no sound server", sidecar.errors()[0])

    def test_command_line(self):
        cases = [
            (["--model=tiny", "--to=ES", "--context=-x news", "--device", "auto"], ("tiny", "es", "-x news", "auto")),
            (["--model", "base", "--to", "", "--context", "--device"], ("base", "", "--device", "auto")),
            (["--context=a\x00b\x1b[2Jc\nd"], ("small", "", "a b [2Jc d", "auto")),
            (["--unknown", "--model"], ("small", "", "", "auto")),
        ]
        for argv, expected in cases:
            with self.subTest(argv=argv):
                options = captions_sidecar.parse_arguments(argv)
                self.assertEqual((options["model"], options["to"], options["context"], options["device"]), expected)
        long = captions_sidecar.parse_arguments(["--context=" + "z" * 100_000])["context"]
        self.assertEqual(len(long), captions_sidecar.MAX_CONTEXT_CHARS)

    def test_translation_stream_format(self):
        self.assertEqual(translator.escape("a [b] $c^ <d>/@\\"), "a \\[b\\] \\$c\\^ \\<d\\>\\/\\@\\\\")
        self.assertEqual(translator.unformat("El tiempo \\[hoy\\] es soleado.[][\n]"), "El tiempo [hoy] es soleado")
        self.assertIsNone(translator.find_mode("fi", FOLDER))
        self.assertFalse(translator.needs_translation("en"))
        self.assertFalse(translator.needs_translation(""))


RECONNECT_WAIT_S = captions_sidecar.RECONNECT_SECONDS + 0.5

if __name__ == "__main__":
    unittest.main()
