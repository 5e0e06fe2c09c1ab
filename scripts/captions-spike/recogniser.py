"""Speech recognition on the device with the installed pocketsphinx US English model.

Audio goes in as raw 16 kHz mono 16-bit samples; finished segments come out as text. A segment
ends at a pause the engine's voice detector hears, or after MAX_SEGMENT_SECONDS of speech, so a
line never waits long for a speaker who does not pause. Used from one thread only.
"""

import os

MODEL_FOLDER = "/usr/share/pocketsphinx/model/en-us"
SAMPLE_RATE = 16_000
# Long speech is cut into segments of at most this length to keep the delay to the line short.
MAX_SEGMENT_SECONDS = 3.0
# Silence is dropped by the engine, but a long run without speech restarts the utterance anyway.
IDLE_RESTART_SECONDS = 30.0

# Search beams per model size: the one installed model, searched more narrowly for the small sizes.
MODEL_BEAMS = {
    "tiny": {"-beam": 1e-30, "-wbeam": 1e-20, "-maxhmmpf": 3000},
    "base": {"-beam": 1e-40, "-wbeam": 1e-25, "-maxhmmpf": 10000},
    "small": {},
    "medium": {"-beam": 1e-60, "-wbeam": 1e-40, "-maxhmmpf": -1},
}
DEFAULT_MODEL = "small"
# The engine adapts its loudness normalisation as it hears speech, so its first segments come out
# poorly; they are decoded a second time once this much speech has been heard.
WARM_UP_SECONDS = 3.0


def model_beams(model):
    """The search settings for a model size; sizes the engine has no use for are read as "small"."""
    return MODEL_BEAMS.get((model or "").strip().lower(), MODEL_BEAMS[DEFAULT_MODEL])


class Recogniser:
    def __init__(self, model, model_folder=MODEL_FOLDER):
        # Imported here so the sidecar can report a missing engine as an error line.
        from pocketsphinx.pocketsphinx import Decoder

        config = Decoder.default_config()
        config.set_string("-hmm", os.path.join(model_folder, "en-us"))
        config.set_string("-lm", os.path.join(model_folder, "en-us.lm.bin"))
        config.set_string("-dict", os.path.join(model_folder, "cmudict-en-us.dict"))
        config.set_string("-logfn", os.devnull)
        config.set_float("-samprate", float(SAMPLE_RATE))
        for name, value in model_beams(model).items():
            if isinstance(value, bool) or value in ("yes", "no"):
                config.set_boolean(name, value in (True, "yes"))
            elif isinstance(value, int):
                config.set_int(name, value)
            else:
                config.set_float(name, value)
        self._decoder = Decoder(config)
        self._in_speech = False
        self._speech_samples = 0
        self._idle_samples = 0
        self._utterance_open = False
        self._heard_samples = 0
        self._segment_audio = bytearray()
        self._open()

    def _open(self):
        self._decoder.start_utt()
        self._utterance_open = True
        self._in_speech = False
        self._speech_samples = 0
        self._idle_samples = 0
        self._segment_audio = bytearray()

    def _hypothesis(self):
        hypothesis = self._decoder.hyp()
        return hypothesis.hypstr.strip() if hypothesis is not None else ""

    def _finish(self):
        self._decoder.end_utt()
        self._utterance_open = False
        text = self._hypothesis()
        if self._heard_samples < WARM_UP_SECONDS * SAMPLE_RATE:
            self._heard_samples += self._speech_samples
            if self._speech_samples:
                # Again, now that the normalisation has heard this segment once.
                self._decoder.start_utt()
                self._decoder.process_raw(bytes(self._segment_audio), False, False)
                self._decoder.end_utt()
                text = self._hypothesis()
        self._open()
        return text

    def feed(self, samples):
        """Takes raw samples; answers the texts of the segments they completed (often none)."""
        count = len(samples) // 2
        self._decoder.process_raw(samples, False, False)
        if self._heard_samples < WARM_UP_SECONDS * SAMPLE_RATE:
            self._segment_audio += samples
            # A segment's speech is at its end: keep the longest segment and a little before it.
            del self._segment_audio[: -int(2 * (MAX_SEGMENT_SECONDS + 2) * SAMPLE_RATE)]
        in_speech = self._decoder.get_in_speech()
        finished = []
        if in_speech:
            self._speech_samples += count
            self._idle_samples = 0
            if self._speech_samples >= MAX_SEGMENT_SECONDS * SAMPLE_RATE:
                finished.append(self._finish())
                # The speaker goes on: the next segment ends at the detector's next pause.
                return [text for text in finished if text]
        elif self._in_speech:
            finished.append(self._finish())
        else:
            self._idle_samples += count
            if self._idle_samples >= IDLE_RESTART_SECONDS * SAMPLE_RATE:
                finished.append(self._finish())
        self._in_speech = in_speech
        return [text for text in finished if text]

    def flush(self):
        """Ends the current segment; answers its text, or an empty string."""
        return self._finish() if self._utterance_open else ""
