"""A score, as a score file holds it, into sound."""

import numpy as np

from ._arguments import _real_array
from ._synthesis import Synthesiser


_score_keys = ("description", "nss", "dx", "TAg0", "TAgP", "TF0", "velum", "area_functions")


def _score_track(score, name):
    track = _real_array(score[name], name)
    if track.size == 0:
        return np.zeros((3, 0))
    if track.ndim != 2 or track.shape[1] != 3:
        raise ValueError(f"{name} must be a list of [time_ms, value, kind] breakpoints")
    return track.T


def synthesise_score(score, rate=10000, model_dir=None):
    """Synthesises a score: a dict with the keys of a score file
    (docs/score_format.md), as say returns it and json.load reads one:
    nss, dx, the tracks TAg0, TAgP, TF0 and, optional, velum as lists of
    [time_ms, value, kind], and area_functions as a list of dicts with
    time_ms, kind, areas and, optional, noise_offset. An open velum couples
    the nasal tract of model_dir (default: the package's data). Returns the
    float32 signal at `rate` Hz, from a fresh synthesiser."""
    if not isinstance(score, dict):
        raise ValueError("the score must be a dict with the keys of a score file")
    unknown = sorted(set(score) - set(_score_keys))
    missing = [k for k in _score_keys if k not in ("description", "velum") and k not in score]
    if unknown or missing:
        raise ValueError(f"the score has unknown keys {unknown} and lacks {missing}")
    columns = score["area_functions"]
    try:
        TAF1 = np.array([[c["time_ms"], c["kind"], c.get("noise_offset", -1)] for c in columns],
                        dtype=np.float64).reshape(-1, 3).T
        TAF2 = np.array([c["areas"] for c in columns], dtype=np.float64).T
    except (KeyError, TypeError, ValueError) as error:
        raise ValueError(f"area_functions must be dicts with time_ms, kind and areas: {error}") \
            from None
    velum = _score_track(score, "velum") if "velum" in score else None
    return Synthesiser().synthesise(
        score["nss"], _score_track(score, "TAg0"), _score_track(score, "TAgP"),
        _score_track(score, "TF0"), TAF1, TAF2, score["dx"], rate=rate, velum=velum,
        model_dir=model_dir)
