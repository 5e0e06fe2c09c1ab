"""Live captions sidecar: hears what the application plays, recognises the speech on the device,
optionally translates it, and prints one JSON value per line.

Command line: --model=<tiny|base|small|medium> --to=<target> --context=<text> --device=<source>
(each also as "--name value"). Input: lines {"context": "..."}; the sidecar ends when its input
closes. Output: {"type": "caption", "text": ..., "tr": ...} per recognised segment, and
{"type": "error", "msg": ...} for problems it carries on through.

Threads: the main thread captures, recognises and translates; one thread reads the input.
"""

import io
import json
import sys
import threading
import time

import sound_source
import translator as translation

# How long the sidecar waits before trying a sound server that was not there again.
RECONNECT_SECONDS = 2.0
READ_BYTES = 3200  # 100 ms of audio
MAX_CONTEXT_CHARS = 2000
OPTIONS = ("model", "to", "context", "device")


def parse_arguments(argv):
    """The options of the command line; unknown words are ignored, a value may start with "-"."""
    values = {"model": "small", "to": "", "context": "", "device": "auto"}
    index = 0
    while index < len(argv):
        word = argv[index]
        index += 1
        if not word.startswith("--"):
            continue
        name, separator, value = word[2:].partition("=")
        if name not in OPTIONS:
            continue
        if not separator:
            if index >= len(argv):
                break
            value = argv[index]
            index += 1
        values[name] = value
    values["to"] = values["to"].strip().lower()
    values["context"] = clean_context(values["context"])
    return values


def clean_context(text):
    """Context text without control characters, cut to a bounded length."""
    text = "".join(" " if ord(character) < 32 or 127 <= ord(character) < 160 else character for character in text)
    return " ".join(text.split())[:MAX_CONTEXT_CHARS]


class Output:
    """JSON lines to the host; safe from any thread. A closed output ends the sidecar quietly."""

    def __init__(self, stream):
        self._stream = stream
        self._lock = threading.Lock()
        self.closed = threading.Event()

    def send(self, value):
        line = json.dumps(value, ensure_ascii=False) + "\n"
        with self._lock:
            try:
                self._stream.write(line)
                self._stream.flush()
            except (OSError, ValueError):
                self.closed.set()

    def caption(self, text, translated=None):
        value = {"type": "caption", "text": text}
        if translated is not None:
            value["tr"] = translated
        self.send(value)

    def error(self, message):
        self.send({"type": "error", "msg": message})


class ContextInput(threading.Thread):
    """Reads context lines until the input closes, then stops the sidecar."""

    def __init__(self, stream, on_end):
        super().__init__(name="context-input", daemon=True)
        self._stream = stream
        self._on_end = on_end
        self._lock = threading.Lock()
        self._context = ""

    @property
    def context(self):
        with self._lock:
            return self._context

    def run(self):
        try:
            for line in self._stream:
                try:
                    value = json.loads(line)
                except ValueError:
                    continue
                if isinstance(value, dict) and isinstance(value.get("context"), str):
                    with self._lock:
                        self._context = clean_context(value["context"])
        except (OSError, ValueError):
            pass
        self._on_end()


class Sidecar:
    def __init__(self, options, output, input_stream):
        self.options = options
        self.output = output
        self.stopping = threading.Event()
        self._source = None
        self._source_lock = threading.Lock()
        self.input = ContextInput(input_stream, self.stop)

    def stop(self):
        """Ends the sidecar from any thread: the capture is closed so the main loop wakes up."""
        self.stopping.set()
        with self._source_lock:
            source = self._source
        if source is not None:
            source.close()

    def make_translator(self):
        target = self.options["to"]
        if not translation.needs_translation(target):
            return None
        mode = translation.find_mode(target)
        if mode is None:
            self.output.error(translation.missing_pair_message(target))
            return None
        translator = translation.Translator(mode)
        try:
            translator.start()
        except (OSError, ValueError) as error:
            self.output.error(f"translation unavailable: {error}")
            return None
        return translator

    def emit(self, text, translator):
        translated = translator.translate(text) if translator is not None else None
        self.output.caption(text, translated)

    def run(self):
        self.input.start()
        try:
            from recogniser import Recogniser

            recogniser = Recogniser(self.options["model"])
        except Exception as error:  # the engine or its model is missing or broken
            self.output.error(f"speech recognition unavailable: {error}")
            self.stopping.wait()
            return 0
        translator = self.make_translator()
        try:
            self.listen(recogniser, translator)
        finally:
            if translator is not None:
                translator.close()
        return 0

    def listen(self, recogniser, translator):
        reported = False
        while not self.stopping.is_set() and not self.output.closed.is_set():
            source = sound_source.SoundSource(self.options["device"])
            with self._source_lock:
                self._source = source
            if self.stopping.is_set():
                break
            try:
                source.open()
            except OSError as error:
                if not reported:
                    self.output.error(f"no sound server: {error}")
                    reported = True
                self.stopping.wait(RECONNECT_SECONDS)
                continue
            started = time.monotonic()
            while not self.stopping.is_set():
                samples = source.read(READ_BYTES)
                if not samples:
                    break
                for text in recogniser.feed(samples):
                    self.emit(text, translator)
            if self.stopping.is_set():
                break
            failure = source.failure()
            source.close()
            text = recogniser.flush()
            if text:
                self.emit(text, translator)
            # A capture that ends at once means the server is not there; report that once.
            if time.monotonic() - started < RECONNECT_SECONDS and not reported:
                self.output.error(f"no sound server: {failure}")
                reported = True
            self.stopping.wait(RECONNECT_SECONDS)


def main(argv=None):
    options = parse_arguments(sys.argv[1:] if argv is None else argv)
    output = Output(io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8", line_buffering=True))
    # Input that is not UTF-8 must not end the sidecar early.
    input_stream = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", errors="replace")
    return Sidecar(options, output, input_stream).run()


if __name__ == "__main__":
    sys.exit(main())
