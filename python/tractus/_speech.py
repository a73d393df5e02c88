"""Speech from phonemes, the presets and the speakers."""

import numpy as np

from . import _tractus
from ._arguments import _model_dir, _number, _root, _speaker


def presets(model_dir=None, speaker=None):
    """Named articulatory vectors (8 values: 7 parameters and the nasal
    coupling area) from data/presets.json, in name order. The file is read
    as the command line and Octave read it: one that is missing or
    malformed raises ValueError naming the file and the fault."""
    return _tractus.presets(_model_dir(model_dir, speaker))


def say(
    text, voice="modal", f0=None, tempo=1.0, sections=17, model_dir=None, speaker=None, rate=10000
):
    """Speaks a phoneme string: ARPAbet symbols with stress digits (AH0,
    OW1) and durations (AA:300, ms), or preset names, apart by spaces.

    voice: "modal", "breathy" or "pressed". f0: None for the speaker's
    declination (the male's is that of data/phonemes.json), else breakpoints
    "0:120,400:140" or pairs [(0, 120), (400, 140)] of ms and Hz (40 to
    1000 Hz). tempo: 2 speaks twice as fast; given durations are kept.
    speaker: "male" (None, the default), "female" or "child", whose model,
    presets, size and voice speak, as in `tractus say --speaker`. rate: the
    rate the signal is synthesised at natively, Hz (10000, 16000, 22050,
    44100 or 48000).

    Returns (signal, rate, score): the float32 signal, its rate in Hz and
    the score as a dict in the form of a score file, which `json.dump`
    writes for `tractus synth`. A refused text or setting raises ValueError
    naming the word and its position.
    """
    if f0 is None:
        contour = ""
    elif isinstance(f0, str):
        contour = f0
    else:
        pairs = np.asarray(f0, dtype=np.float64)
        if pairs.ndim != 2 or pairs.shape[1] != 2 or pairs.shape[0] == 0:
            raise ValueError("f0 must be a string or a list of (ms, Hz) pairs")
        contour = ",".join(f"{t!r}:{hz!r}" for t, hz in pairs.tolist())
    rate = _number(rate, "rate")
    if not rate.is_integer():
        raise ValueError(f"rate must be a whole number of Hz, not {rate!r}")
    signal, score = _tractus.say(
        str(text),
        str(voice),
        contour,
        float(tempo),
        int(sections),
        int(rate),
        _speaker(speaker),
        _root(model_dir),
    )
    return signal, int(rate), score


def speaker_info(speaker=None, model_dir=None):
    """The speaker's data/speaker.json, read and checked by the core as every
    front end reads it: its name, description, size (the length of its
    neutral tract relative to the adult male's) and default voice
    (f0_start_hz, f0_end_hz, vocal_fold_length, slow_area_cm2,
    pulse_area_cm2). A data folder without a speaker file is the male's. A
    missing speaker folder, or a speaker file that is refused (not a regular
    file, over 16 MB, malformed), raises ValueError naming the file."""
    return _tractus.speaker_info(_speaker(speaker), _root(model_dir))
