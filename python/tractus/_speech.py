"""Speech from phonemes, the presets and the speakers."""

import json

import numpy as np

from . import _tractus
from ._arguments import _model_dir, _number, _root, _speaker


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
        return _tractus.read_f0_contour(f0)
    try:
        pairs = np.asarray(f0, dtype=np.float64)
    except (TypeError, ValueError):
        pairs = np.zeros((0, 0))
    if pairs.ndim != 2 or pairs.shape[1] != 2 or pairs.shape[0] == 0:
        raise ValueError("f0 must be a string or a list of (ms, Hz) pairs")
    return [tuple(pair) for pair in pairs.tolist()]


def _optional_number(value, name):
    return None if value is None else _number(value, name)


def say(
    phonemes,
    *,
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
    """Speaks a phoneme string, as `tractus say` does, with the same options
    under the same names, defaults, ranges and messages.

    phonemes       ARPAbet symbols apart by spaces: stress digits (AH0, OW1),
                   durations (AA:300, ms, 10 to 10000), nasalised vowels
                   (AA~), preset names as held vowels
    speaker        "male" (None, the default), "female" or "child": whose
                   model, presets, size and voice speak
    voice          "modal" (default), "breathy", "pressed" or "whisper"
    f0             None for the speaker's declination, else breakpoints
                   "0:120,400:140" or (ms, Hz) pairs [(0, 120), (400, 140)],
                   F0 40 to 1000 Hz, times rising by at least 1 ms
    tempo          0.25 to 4 (1); 2 speaks twice as fast, given durations
                   are kept
    rate           Hz: 10000, 16000, 22050 (default), 44100 or 48000; the
                   synthesis runs at it natively
    sections       tube sections of the synthesis, a whole number 1 to 40 (17)
    vowel_ms       time per vowel without stress digit, 20 to 10000 ms
                   (default: the phoneme table's)
    transition_ms  the change from one vowel to the next, at least 1 ms and
                   at most half the time per vowel (default: the table's)
    raw            False (default): the signal scaled so that its peak is
                   0.9, as the command line writes it; True: the radiated
                   pressure as the synthesis gives it
    model_dir      the folder holding data/ (default: the package's)

    Returns (signal, rate, score): the float32 signal, its rate in Hz and
    the score as a dict in the form of a score file, which `json.dump`
    writes for `tractus synth` and synthesise_score sounds again (raw). The
    data files are read once per model_dir and speaker. A refused text or
    setting raises ValueError naming the word and its position, or the
    option and its range; Ctrl-C stops the synthesis with
    KeyboardInterrupt.
    """
    if not isinstance(phonemes, str):
        raise ValueError(f"phonemes must be a string of ARPAbet symbols, not {phonemes!r}")
    if not isinstance(voice, str):
        raise ValueError(f"voice must be a name (modal, breathy, pressed or whisper), not {voice!r}")
    if not isinstance(raw, (bool, np.bool_)):
        raise ValueError(f"raw must be True or False, not {raw!r}")
    signal, score = _session(model_dir).say(
        phonemes,
        _speaker(speaker),
        voice,
        _f0_breakpoints(f0),
        _number(tempo, "tempo"),
        _number(rate, "rate"),
        _number(sections, "sections"),
        _optional_number(vowel_ms, "vowel_ms"),
        _optional_number(transition_ms, "transition_ms"),
        bool(raw),
    )
    return signal, int(rate), json.loads(score)


def speaker_info(speaker=None, model_dir=None):
    """The speaker's data/speaker.json, read and checked by the core as every
    front end reads it: its name, description, size (the length of its
    neutral tract relative to the adult male's) and default voice
    (f0_start_hz, f0_end_hz, vocal_fold_length, slow_area_cm2,
    pulse_area_cm2). A data folder without a speaker file is the male's. A
    missing speaker folder, or a speaker file that is refused (not a regular
    file, over 16 MB, malformed), raises ValueError naming the file."""
    return _tractus.speaker_info(_speaker(speaker), _root(model_dir))
