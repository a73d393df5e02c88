"""Speech from phonemes or English text, the presets and the speakers."""

import json
from collections import namedtuple

import numpy as np

from . import _tractus
from ._arguments import _model_dir, _number, _root, _speaker, _text


#: The speech sessions of the data folders used so far, by folder: each keeps
#: its speakers' data, vowel shapes and nasal tracts between calls.
_sessions = {}


def _session(model_dir):
    root = _root(model_dir)
    if root not in _sessions:
        _sessions[root] = _tractus.SpeechSession(root)
    return _sessions[root]


def presets(model_dir=None, speaker=None):
    """Named articulatory vectors (8 values: 7 parameters and the nasal
    coupling area) from data/presets.json, in name order. The file is read
    as the command line and Octave read it: one that is missing or
    malformed raises ValueError naming the file and the fault."""
    return _tractus.presets(_model_dir(model_dir, speaker))


def _f0_breakpoints(f0):
    """The F0 contour as (ms, Hz) pairs: None for the speaker's declination,
    a text "0:120,400:140" read by the core, or pairs [(0, 120), (400, 140)]
    (an N x 2 array)."""
    if f0 is None:
        return []
    if isinstance(f0, str):
        return _tractus.read_f0_contour(_text(f0, "f0"))
    try:
        pairs = np.asarray(f0, dtype=np.float64)
    except (TypeError, ValueError):
        pairs = np.zeros((0, 0))
    if pairs.ndim != 2 or pairs.shape[1] != 2 or pairs.shape[0] == 0:
        raise ValueError("f0 must be a string or a list of (ms, Hz) pairs")
    return [tuple(pair) for pair in pairs.tolist()]


def _optional_number(value, name):
    return None if value is None else _number(value, name)


#: One phoneme of the speech as synthesised: its ARPAbet label (OW1, "_" for
#: a pause, a held preset's name), where it starts and ends (ms, on the
#: signal's clock), where a stop's or affricate's closure ends and its
#: release begins (ms; None for other phonemes), and its word: as said
#: ("hello"; of phonemes, the run between pauses) and counted from 1 ("" and
#: 0 for a pause).
Segment = namedtuple("Segment", "phone start_ms end_ms release_ms word word_number")


class Speech(tuple):
    """What say gives: unpacked, (signal, rate, score), and by name

    signal       float32 samples at `rate` Hz
    rate         Hz
    score        the score as a dict in the form of a score file
    segments     a list of Segment, one per phoneme, pauses too
    phonemes     the phonemes spoken, each with its duration ("HH:110.5
                 AH0:90 ..."), as say(phonemes) takes them back
    textgrid     the segments as a Praat TextGrid (text): tiers words,
                 phones and releases, in seconds, as `tractus say
                 --textgrid` writes it
    label_table  the segments as the tab-separated table `tractus say
                 --labels` writes
    """

    def __new__(cls, signal, rate, score, segments, phonemes, textgrid, label_table):
        speech = super().__new__(cls, (signal, rate, score))
        speech._labels = (segments, phonemes, textgrid, label_table)
        return speech

    signal = property(lambda self: self[0])
    rate = property(lambda self: self[1])
    score = property(lambda self: self[2])
    segments = property(lambda self: self._labels[0])
    phonemes = property(lambda self: self._labels[1])
    textgrid = property(lambda self: self._labels[2])
    label_table = property(lambda self: self._labels[3])

    def __repr__(self):
        words = len({s.word_number for s in self.segments if s.word_number})
        return (f"Speech({len(self.signal) / self.rate:.3f} s at {self.rate} Hz, "
                f"{words} words, {len(self.segments)} segments)")


def say(
    phonemes=None,
    *,
    text=None,
    speaker=None,
    voice="modal",
    f0=None,
    tempo=1.0,
    rate=22050,
    sections=17,
    vowel_ms=None,
    transition_ms=None,
    raw=False,
    model_dir=None,
):
    """Speaks a phoneme string or English text, as `tractus say` does, with
    the same options under the same names, defaults, ranges and messages.

    phonemes       ARPAbet symbols apart by spaces: stress digits (AH0, OW1),
                   durations (AA:300, ms, 10 to 10000), nasalised vowels
                   (AA~), preset names as held vowels
    text           English text instead (UTF-8, at most 16384 bytes): words,
                   numbers and punctuation, read through the pronouncing
                   dictionary and the letter-to-sound rules, and spoken
                   with the stress, phrasing and intonation of its prosody
                   (docs/text.md)
    speaker        "male" (None, the default), "female" or "child": whose
                   model, presets, size and voice speak
    voice          "modal" (default), "breathy", "pressed" or "whisper"
    f0             None for the speaker's declination (of a text, its
                   prosody's contour), else breakpoints "0:120,400:140" or
                   (ms, Hz) pairs [(0, 120), (400, 140)], F0 40 to 1000 Hz,
                   times rising by at least 1 ms
    tempo          0.25 to 4 (1); 2 speaks twice as fast, given durations
                   are kept
    rate           Hz: 10000, 16000, 22050 (default), 44100 or 48000; the
                   synthesis runs at it natively
    sections       tube sections of the synthesis, a whole number 1 to 40 (17)
    vowel_ms       time per vowel without stress digit, 20 to 10000 ms
                   (default: the phoneme table's); phonemes only, since a
                   text's prosody times its vowels
    transition_ms  the change from one vowel to the next, at least 1 ms and
                   at most half the time per vowel (default: the table's)
    raw            False (default): the signal scaled so that its peak is
                   0.9, as the command line writes it; True: the radiated
                   pressure as the synthesis gives it (1 and 0 as well)
    model_dir      the folder holding data/ (default: the package's)

    Returns a Speech, which unpacks as (signal, rate, score): the float32
    signal, its rate in Hz and the score as a dict in the form of a score
    file, which `json.dump` writes for `tractus synth` and
    synthesise_score(score, rate=rate) sounds again (raw); its .segments, .phonemes, .textgrid and
    .label_table give the labels. The data files are read once per
    model_dir and speaker, the dictionary, rules and prosody once per
    model_dir. A refused text raises TextError, a ValueError whose problem
    ("unknown_character", ...) and character_offset, character_length,
    byte_offset and byte_length (from 0) say what and where; a refused
    phoneme string or setting raises ValueError naming the word and its
    position, or the option and its range; Ctrl-C stops the synthesis with
    KeyboardInterrupt.
    """
    if phonemes is None and text is None:
        raise ValueError("give the phonemes or the text to say: say(\"HH AH0 L OW1\") or "
                         "say(text=\"Hello.\")")
    if phonemes is not None and not isinstance(phonemes, str):
        raise ValueError(f"phonemes must be a string of ARPAbet symbols, not {phonemes!r}")
    if text is not None and not isinstance(text, str):
        raise ValueError(f"text must be a string of English text, not {text!r}")
    if not isinstance(voice, str):
        raise ValueError(f"voice must be a name (modal, breathy, pressed or whisper), not {voice!r}")
    if not (isinstance(raw, (bool, np.bool_))
            or (isinstance(raw, (int, np.integer)) and raw in (0, 1))):
        raise ValueError(_tractus.raw_refusal)
    signal, score, segments, textgrid, label_table, spoken = _session(model_dir).say(
        _text(phonemes or "", "phonemes"),
        text,  # the text reader refuses a NUL as a control character, with its place
        _speaker(speaker),
        _text(voice, "voice"),
        _f0_breakpoints(f0),
        _number(tempo, "tempo"),
        _number(rate, "rate"),
        _number(sections, "sections"),
        _optional_number(vowel_ms, "vowel_ms"),
        _optional_number(transition_ms, "transition_ms"),
        bool(raw),
    )
    return Speech(signal, int(rate), json.loads(score), [Segment(*s) for s in segments], spoken,
                  textgrid, label_table)


def speaker_info(speaker=None, model_dir=None):
    """The speaker's data/speaker.json, read and checked by the core as every
    front end reads it: its name, description, size (the length of its
    neutral tract relative to the adult male's) and default voice
    (f0_start_hz, f0_end_hz, vocal_fold_length, slow_area_cm2,
    pulse_area_cm2). A data folder without a speaker file is the male's. A
    missing speaker folder, or a speaker file that is refused (not a regular
    file, over 16 MB, malformed), raises ValueError naming the file."""
    return _tractus.speaker_info(_speaker(speaker), _root(model_dir))
