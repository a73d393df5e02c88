"""The judge of the intelligibility benchmark: pocketsphinx with its
US-English acoustic model, asked for one of a few candidate words (a JSGF
grammar), for any words (the en-us language model) or for phones (the
phone language model)."""

import os
import re
import wave

MODEL_DIR = "/usr/share/pocketsphinx/model/en-us"
SAMPLE_RATE = 16000


def model_files(model_dir=MODEL_DIR):
    """The acoustic model, dictionary and language models, by role."""
    return {
        "acoustic": os.path.join(model_dir, "en-us"),
        "dictionary": os.path.join(model_dir, "cmudict-en-us.dict"),
        "words": os.path.join(model_dir, "en-us.lm.bin"),
        "phones": os.path.join(model_dir, "en-us-phone.lm.bin"),
    }


def read_dictionary(path):
    """Pronunciations of the dictionary, word -> list of phone lists."""
    pronunciations = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            fields = line.split()
            if not fields:
                continue
            word = re.sub(r"\(\d+\)$", "", fields[0])
            pronunciations.setdefault(word, []).append(fields[1:])
    return pronunciations


def read_samples(path):
    """16-bit mono samples at 16 kHz, as bytes."""
    with wave.open(path) as sound:
        if (sound.getframerate(), sound.getnchannels(),
                sound.getsampwidth()) != (SAMPLE_RATE, 1, 2):
            raise ValueError(f"{path}: not 16-bit mono at {SAMPLE_RATE} Hz")
        return sound.readframes(sound.getnframes())


def grammar(candidates, before="", after=""):
    """A JSGF grammar: one of the candidates, inside the carrier if one is
    given."""
    choice = "( " + " | ".join(candidates) + " )"
    words = " ".join(part for part in (before, choice, after) if part)
    return f"#JSGF V1.0;\ngrammar closed;\npublic <answer> = {words};\n"


class Recognizer:
    """Three decoders on one acoustic model, made when first asked.

    Each utterance is decoded on its own: the noise estimate and the voice
    activity detection, which would otherwise carry over from one utterance
    to the next, are off, and the cepstral mean is the utterance's own
    (batch). No dither is added. The answers therefore do not depend on
    which utterances a decoder has heard before, nor on how the work is
    shared among processes.
    """

    def __init__(self, model_dir=MODEL_DIR):
        # Imported here so that the benchmark can report a missing module.
        import pocketsphinx
        self._pocketsphinx = pocketsphinx
        self._files = model_files(model_dir)
        self._decoders = {}
        self._grammars = set()

    def _config(self, **settings):
        config = self._pocketsphinx.Decoder.default_config()
        config.set_string("-hmm", self._files["acoustic"])
        config.set_string("-logfn", os.devnull)
        config.set_string("-cmn", "batch")
        config.set_boolean("-remove_noise", False)
        config.set_boolean("-remove_silence", False)
        config.set_boolean("-dither", False)
        config.set_int("-seed", 1)
        for name, value in settings.items():
            if isinstance(value, bool):
                config.set_boolean("-" + name, value)
            elif isinstance(value, float):
                config.set_float("-" + name, value)
            else:
                config.set_string("-" + name, value)
        return config

    def _decoder(self, role):
        if role not in self._decoders:
            if role == "closed":
                # Beams far wider than the defaults: with six words the
                # search stays small, and it reaches the grammar's end, so
                # that a closed item gets an answer as a listener's forced
                # choice does. With the defaults 143 of 1584 closed
                # utterances (tractus' breathy voices and male modal
                # voice, the pitch-shifted references) got none; of the
                # others 1434 kept their answer and 7 changed.
                config = self._config(dict=self._files["dictionary"],
                                      beam=1e-80,
                                      pbeam=1e-80,
                                      wbeam=1e-80)
            elif role == "words":
                config = self._config(dict=self._files["dictionary"],
                                      lm=self._files["words"])
            else:
                # Context-dependent phones with beams of 1e-20 instead of
                # the default 1e-48: on the CVC words and sentences of
                # flite slt and espeak-ng en-us the phone error rate stays
                # within 0.5 points (34.5 and 72.8 % against 34.9 and
                # 73.0 %) at a tenth of the time. Context-independent
                # phones, faster still, lose 6 to 8 points.
                config = self._config(allphone=self._files["phones"],
                                      beam=1e-20,
                                      pbeam=1e-20)
            self._decoders[role] = self._pocketsphinx.Decoder(config)
        return self._decoders[role]

    @staticmethod
    def _decode(decoder, samples):
        decoder.start_utt()
        decoder.process_raw(samples, False, True)
        decoder.end_utt()
        return decoder.hyp()

    def closed(self, samples, candidates, before="", after=""):
        """The candidate heard, or None when the decoder finds none; before
        and after are the carrier's words around it, if any."""
        decoder = self._decoder("closed")
        name = "|".join((before, *candidates, after))
        if name not in self._grammars:
            decoder.set_jsgf_string(name, grammar(candidates, before, after))
            self._grammars.add(name)
        decoder.set_search(name)
        hypothesis = self._decode(decoder, samples)
        if hypothesis is None:
            return None
        heard = [word for word in words_of(hypothesis.hypstr)
                 if word in candidates]
        return heard[0] if heard else None

    def words(self, samples):
        """The words heard, fillers left out."""
        hypothesis = self._decode(self._decoder("words"), samples)
        return [] if hypothesis is None else words_of(hypothesis.hypstr)

    def phones(self, samples):
        """The phones heard, silences and fillers included."""
        decoder = self._decoder("phones")
        self._decode(decoder, samples)
        return [segment.word for segment in decoder.seg()]


def words_of(text):
    """Words of a hypothesis without the dictionary's variant numbers."""
    return [re.sub(r"\(\d+\)$", "", word) for word in text.split()]
