"""Fitting the articulatory vector to formants, alone or along a track."""

import warnings

import numpy as np

from . import _tractus
from ._arguments import (
    _Fields,
    _constants,
    _finite,
    _nasal_area,
    _number,
    _real_array,
    _refuse,
    _root,
    _speaker,
    _switches,
    _vector,
)
from ._defaults import parameter_names


class FitWarning(UserWarning):
    """A fit that ended with a parameter at its limit or a formant missed by
    more than 5%: the targets may be beyond the model's reach."""


class FitResult(_Fields):
    """The articulatory vector of a fit and how close it came.

    parameters      the 7 parameters (standard deviations), in the order of
                    parameter_names
    named           the same as a dict by name
    targets, reached, relative_error
                    F1-F3: Hz asked for, Hz reached (NaN where not found),
                    (reached - target) / target
    warnings        the sentences of the warnings (also issued as FitWarning)
    cost, evaluations, length, smallest_area, largest_area, plausible
                    the search's cost and analyses; the tract's length (cm),
                    its area range (cm^2) and whether its shape is plausible
    """

    __slots__ = (
        "parameters",
        "targets",
        "reached",
        "relative_error",
        "warnings",
        "cost",
        "evaluations",
        "length",
        "smallest_area",
        "largest_area",
        "plausible",
    )

    @property
    def named(self):
        return dict(zip(parameter_names, (float(p) for p in self.parameters)))

    def __repr__(self):
        return f"FitResult(reached={np.array2string(self.reached, precision=1)})"


def _fit_arguments(radiation, walls, nasal, nasal_area, constants, starts, speaker, speaker_size):
    # The limit and its words are the core's.
    if isinstance(starts, (bool, np.bool_)) or not isinstance(starts, (int, np.integer)):
        raise ValueError(f"{_tractus.start_count_problem(0.5)}, not {starts!r}")
    _refuse(_tractus.start_count_problem(float(starts)))
    size = None if speaker_size is None else _number(speaker_size, "speaker_size")
    return (
        _switches(radiation, walls, nasal),
        _constants(constants),
        _nasal_area(nasal_area),
        int(starts),
        _speaker(speaker),
        size,
    )


def _warn_fit(warnings_of_fit, place=""):
    for warning in warnings_of_fit:
        warnings.warn(place + warning, FitWarning, stacklevel=3)


def fit(
    formants,
    radiation=1,
    walls=True,
    nasal=False,
    nasal_area=0,
    constants=None,
    starts=8,
    speaker_size=None,
    model_dir=None,
    speaker=None,
):
    """Finds the articulatory parameters of the speaker's model whose F1-F3
    match `formants` (Hz, 3 values rising), as `tractus fit --speaker` does.
    starts is the number of starting points, a whole number from 1 to 1000. speaker is "male"
    (None, the default), "female" or "child"; the shape limits of the fit
    and of `plausible` scale with its size, or with speaker_size (the tract
    length relative to the adult male's) when that is given, which changes
    those limits only, not the model. The other arguments are those of analyse(). Issues a
    FitWarning for a parameter at its limit or a formant missed by more than
    5%. Returns a FitResult."""
    targets = _finite(_vector(formants, "formants"), "formants")
    fields = _tractus.fit(
        targets,
        *_fit_arguments(
            radiation, walls, nasal, nasal_area, constants, starts, speaker, speaker_size
        ),
        _root(model_dir),
    )
    _warn_fit(fields["warnings"])
    return FitResult(**fields)


class TrackFitResult:
    """The fit of every frame of a formant track.

    times           N frame times (s)
    parameters      N x 7 parameters, columns in the order of parameter_names
    targets, reached, relative_error
                    N x 3 (Hz, Hz, share)
    warnings        N lists of the frames' warnings
    frames          the N FitResults
    """

    __slots__ = ("times", "parameters", "targets", "reached", "relative_error", "warnings", "frames")

    def __init__(self, times, frames):
        self.times = times
        self.frames = frames
        self.parameters = np.array([f.parameters for f in frames]).reshape(-1, 7)
        self.targets = np.array([f.targets for f in frames]).reshape(-1, 3)
        self.reached = np.array([f.reached for f in frames]).reshape(-1, 3)
        self.relative_error = np.array([f.relative_error for f in frames]).reshape(-1, 3)
        self.warnings = [f.warnings for f in frames]

    def __len__(self):
        return len(self.frames)

    def __repr__(self):
        return f"TrackFitResult({len(self)} frames)"


def fit_track(
    times,
    formants,
    smoothness=0.01,
    radiation=1,
    walls=True,
    nasal=False,
    nasal_area=0,
    constants=None,
    starts=8,
    speaker_size=None,
    model_dir=None,
    speaker=None,
):
    """Fits every frame of a formant track: `times` (N, s, rising) and
    `formants` (N x 3 Hz, one row per frame: F1, F2, F3), each frame pulled
    toward both its neighbours with weight `smoothness`, on the model and
    with the limits that speaker and speaker_size choose as in fit(). The
    ends (and up to four frames where the formants turn) are fitted as fit()
    does, the frames between them start interpolated, and every frame is
    fitted again with the pull. Issues one FitWarning per frame that needs
    one. Returns a TrackFitResult."""
    times = _vector(times, "times")
    targets = _real_array(formants, "formants")
    if targets.ndim != 2 or targets.shape[1] != 3:
        raise ValueError(
            "formants must be an N x 3 array, one row (F1, F2, F3) per frame, "
            f"not of shape {targets.shape}"
        )
    if targets.shape[0] != times.size:
        raise ValueError(
            f"times has {times.size} frames and formants {targets.shape[0]}; give one time per row"
        )
    weight = _number(smoothness, "smoothness")
    frames = np.ascontiguousarray(np.column_stack([times, targets]))
    fields = _tractus.fit_track(
        frames,
        *_fit_arguments(
            radiation, walls, nasal, nasal_area, constants, starts, speaker, speaker_size
        ),
        weight,
        _root(model_dir),
    )
    results = [FitResult(**f) for f in fields]
    for time, result in zip(times, results):
        _warn_fit(result.warnings, f"frame at {time:g} s: ")
    return TrackFitResult(times, results)
