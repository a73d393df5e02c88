"""A score, as a score file holds it, into sound."""

import json

import numpy as np

from ._arguments import _number, _speaker
from ._speech import _session


def _plain(value):
    """numpy values as the numbers and lists json writes."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, np.generic):
        return value.item()
    raise TypeError(f"{type(value).__name__} is not a number or a list")


def synthesise_score(score, rate=10000, model_dir=None, speaker=None):
    """Synthesises a score: a dict with the keys of a score file
    (docs/score_format.md), as say returns it and json.load reads one:
    nss, dx, the tracks TAg0, TAgP, TF0 and, optional, velum as lists of
    [time_ms, value, kind], and area_functions as a list of dicts with
    time_ms, kind, areas and, optional, noise_offset; numpy arrays may stand
    for the lists. The score is read by the core's score reader, as
    `tractus synth` reads a file: a malformed one raises ScoreError (a
    ValueError) whose matrix, column and place name the fault, e.g.
    "TAg0", 3, "TAg0[2]". An open velum couples the nasal tract of the
    speaker ("male", None, the default; "female" or "child", as
    `tractus synth --speaker`) below model_dir (default: the package's
    data); the score holds all else of its speaker. Returns the float32 signal at
    `rate` Hz, the radiated pressure as it is (not scaled), from a fresh
    synthesiser: the samples `tractus synth --raw --format float` writes."""
    if not isinstance(score, dict):
        raise ValueError("the score must be a dict with the keys of a score file")
    try:
        text = json.dumps(score, default=_plain, allow_nan=True)
    except (TypeError, ValueError) as error:
        raise ValueError(f"the score holds a value that is no number, text or list: {error}") \
            from None
    return _session(model_dir).synthesise_score(text, _number(rate, "rate"), _speaker(speaker))
