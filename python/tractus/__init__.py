"""Vocal-tract analysis and synthesis.

analyse(params, ...)          one articulatory vector -> area function,
                              transfer function, formants, outline
analyse_tube(areas, lengths)  any tube -> transfer function (level and
                              phase), formants
fit(formants, ...)            the articulatory vector whose F1-F3 match
fit_track(times, formants)    the same for every frame of a formant track
analyse_batch(P, ...)         N vectors -> N x 8 formants, bandwidths and
                              amplitudes, on all cores
Synthesiser().synthesise(...) control tracks -> speech signal at 10000 Hz
synthesise_score(score)       a score (as say returns it or a score file
                              holds it) -> speech signal
synthesise_batch(calls)       many syntheses, each on a fresh synthesiser
presets()                     named articulatory vectors
say(text, ...)                phonemes ("HH AH0 L OW1") -> signal, rate, score
speaker_info(speaker)         a speaker's size and voice

speaker= ("male", "female" or "child") chooses the speaker's model and
presets in analyse, analyse_batch, presets, fit and fit_track, and its model,
size and voice in say; the male is the default.

Units are CGS: cm, cm^2, g/cm^3, cm/s; frequencies in Hz, levels in dB,
times of the control tracks in ms. Every refused call raises ValueError
(AnalysisError, a ValueError, when the data files refuse it); a batch whose
threads the system cannot start raises RuntimeError. Ctrl-C stops a long
call with KeyboardInterrupt.
"""

import json
import os
import sys
import warnings

import numpy as np

from . import _tractus
from ._tractus import AnalysisError

__all__ = [
    "AnalysisError",
    "AnalysisResult",
    "BatchResult",
    "FitResult",
    "FitWarning",
    "Synthesiser",
    "TrackFitResult",
    "TubeResult",
    "analyse",
    "analyse_batch",
    "analyse_tube",
    "fit",
    "fit_track",
    "parameter_names",
    "default_constants",
    "default_model_dir",
    "output_rate",
    "presets",
    "say",
    "speaker_info",
    "speakers",
    "synthesise_batch",
    "synthesise_score",
]

#: Folder holding the data/ tree that the analysis reads by default: the copy
#: that comes with the package.
default_model_dir = os.path.dirname(os.path.abspath(__file__))

#: The rate of a synthesised signal unless a call asks for another, Hz.
output_rate = 10000

#: The speakers a name chooses: the adult male of data/ and the speakers of
#: data/speakers, each a complete data folder.
speakers = _tractus.speaker_names

#: What the seven articulatory parameters move, in the order of `params`.
parameter_names = _tractus.parameter_names

#: Names of the five physical constants, in the order of the `phycons` input.
constant_names = ("air_density", "sound_velocity", "wall_resi", "wall_mass", "wall_comp")

#: Their values at rest air: g/cm^3, cm/s, then the wall resistance, mass and
#: compliance parameters per unit wall area.
default_constants = {
    "air_density": 0.00114,
    "sound_velocity": 35000.0,
    "wall_resi": 1600.0,
    "wall_mass": 1.5,
    "wall_comp": 300000.0,
}


def _real_array(value, name):
    """`value` as a float64 array; integers and float32 are converted, other
    kinds (bool, complex, object, text) refused."""
    try:
        array = np.asarray(value)
    except ValueError as error:  # ragged nested lists
        raise ValueError(f"{name} is not a numeric array: {error}") from None
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{name} must hold real numbers, not {array.dtype} values")
    return array.astype(np.float64, copy=False)


def _refuse(problem):
    """Raises ValueError with the core's reason, when there is one."""
    if problem is not None:
        raise ValueError(problem)


def _finite(values, name):
    """`values` unchanged when every element is finite (the core's policy)."""
    _refuse(_tractus.finite_problem(name, np.ravel(values)))
    return values


def _switch(value, name):
    """A switch given as a bool or as 0 or 1; anything else is refused, since
    a text such as 'no' would otherwise turn the switch on."""
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    if isinstance(value, (int, np.integer)) and value in (0, 1):
        return bool(value)
    raise ValueError(f"{name} must be True or False (or 1 or 0), not {value!r}")


def _switches(radiation, walls, nasal):
    # A text or a bool is no radiation load; the values are the core's to judge.
    if isinstance(radiation, (bool, np.bool_)) or not isinstance(
        radiation, (int, float, np.integer, np.floating)
    ):
        raise ValueError(
            "radiation must be 0 (ideal open end), 1 (piston formula) or 2 (table), "
            f"not {radiation!r}"
        )
    walls = _switch(walls, "walls")
    nasal = _switch(nasal, "nasal")
    tractcfg = np.array([radiation, 1 if walls else 0, 1 if nasal else 0, 0], dtype=np.float64)
    _refuse(_tractus.switches_problem("tractcfg", tractcfg))
    return tractcfg


def _number(value, name):
    """One finite float."""
    array = _real_array(value, name)
    if array.ndim != 0:
        raise ValueError(f"{name} must be one number, not an array of shape {array.shape}")
    return float(_finite(array, name))


def _nasal_area(value):
    """The nasal coupling area as one finite float (cm^2)."""
    array = _real_array(value, "nasal_area")
    if array.ndim != 0:
        raise ValueError(
            "nasal_area must be one number, the coupling area in cm^2, "
            f"not an array of shape {array.shape}"
        )
    area = float(_finite(array, "nasal_area"))
    _refuse(_tractus.nasal_area_problem("the nasal coupling area", area))
    return area


def _constants(constants):
    if constants is None:
        return np.array([default_constants[n] for n in constant_names])
    if isinstance(constants, dict):
        unknown = set(constants) - set(constant_names)
        if unknown:
            raise ValueError(
                f"unknown constants {sorted(unknown)}; the names are {list(constant_names)}"
            )
        values = [constants.get(n, default_constants[n]) for n in constant_names]
        values = _real_array(values, "constants")
        bad = [n for n, v in zip(constant_names, values) if not np.isfinite(v)]
        if bad:
            raise ValueError(f"constants must be finite numbers; {bad[0]} is not")
    else:
        values = _real_array(constants, "constants").ravel()
        if values.size != 5:
            raise ValueError(
                f"constants needs 5 values {list(constant_names)}, it has {values.size}"
            )
    _refuse(_tractus.constants_problem("constants", values))
    return values


def _root(folder):
    """The folder holding data/ (the package's own copy for None)."""
    return os.fspath(default_model_dir if folder is None else folder)


def _speaker(speaker):
    """The speaker's name for the core, which refuses an unknown one; None is
    the male."""
    if speaker is None:
        return speakers[0]
    if not isinstance(speaker, str):
        raise ValueError(f"unknown speaker {speaker!r}; known speakers: {', '.join(speakers)}")
    return speaker


def _model_dir(folder, speaker=None):
    """The folder holding the speaker's data/, found by the core: the male's
    is `folder` itself, the others' data/speakers/<name> below it."""
    return _tractus.speaker_folder(_speaker(speaker), _root(folder))


def _thread_count(threads):
    """The worker count for the core: None becomes 0, one per core."""
    if threads is None:
        return 0
    if (
        isinstance(threads, bool)
        or not isinstance(threads, (int, np.integer))
        or not 1 <= threads <= _tractus.max_threads
    ):
        raise ValueError(
            f"threads must be a whole number from 1 to {_tractus.max_threads}, "
            f"or None for one per core; not {threads!r}"
        )
    return int(threads)


def _report(messages):
    """The data-file readers' messages (one a line) become warnings: the call
    went on."""
    if messages:
        warnings.warn(messages.rstrip("\n"), RuntimeWarning, stacklevel=3)


class _Fields:
    """A result whose fields, its __slots__, are given by name."""

    __slots__ = ()

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields[name])


class AnalysisResult(_Fields):
    """The outputs of one analysis, as numpy arrays of float64.

    areas, lengths      area (cm^2) and length (cm) of the 17 sections,
                        glottis first, after the nasal coupling adjustment
    frequencies, levels the transfer function: scan frequencies (Hz) and
                        levels (dB), in scan order
    formants, bandwidths, amplitudes
                        Hz, Hz and dB of each formant found (at most 8)
    inner, outer        29 x 2 outline points (x, y) in model units, larynx
                        to lips; rows past outline_point_count are zero
    outline_point_count points of the outline in use
    lip_half_width, lip_half_height
                        half-sizes of the lip opening, model units
    """

    __slots__ = (
        "areas",
        "lengths",
        "frequencies",
        "levels",
        "formants",
        "bandwidths",
        "amplitudes",
        "inner",
        "outer",
        "outline_point_count",
        "lip_half_width",
        "lip_half_height",
    )

    def __repr__(self):
        return f"AnalysisResult(formants={np.array2string(self.formants, precision=1)})"


class BatchResult:
    """The outputs of a batch of N analyses.

    formants, bandwidths, amplitudes  N x 8 arrays (Hz, Hz, dB), NaN past
                                      each row's count. A bandwidth is 0
                                      where neither side of the peak falls
                                      3 dB below it before the neighbouring
                                      peak (or 0 or 5000 Hz): too flat a
                                      peak to have one; where one side has
                                      no -3 dB point it is twice the other
                                      side's half-width
    counts                            N formant counts (int)
    closed                            N flags (bool): some section of the
                                      row's area function is closed (area
                                      at most 0.0001 cm^2), so its peaks
                                      are not the formants of an open tract
    areas, lengths                    N x 17 area functions (cm^2, cm), or
                                      None unless asked for
    """

    __slots__ = ("formants", "bandwidths", "amplitudes", "counts", "closed", "areas", "lengths")

    def __init__(
        self, formants, bandwidths, amplitudes, counts, closed, areas=None, lengths=None
    ):
        self.formants = formants
        self.bandwidths = bandwidths
        self.amplitudes = amplitudes
        self.counts = counts
        self.closed = closed
        self.areas = areas
        self.lengths = lengths

    def __len__(self):
        return len(self.counts)

    def __repr__(self):
        return f"BatchResult({len(self)} rows)"


def _p3cfg(params, nasal_area, name="params"):
    values = _real_array(params, name).ravel()
    _refuse(_tractus.parameters_problem(name, values))
    nasal_area = _nasal_area(nasal_area)
    if values.size == 7:
        return np.append(values, nasal_area)
    if values.size == 8:
        if nasal_area != 0:
            raise ValueError(
                "the nasal coupling area is given twice: as the 8th parameter and as nasal_area"
            )
    return values


def analyse(
    params,
    nasal_area=0,
    radiation=1,
    walls=True,
    nasal=False,
    constants=None,
    model_dir=None,
    verbose=False,
    speaker=None,
):
    """Analyses one articulatory vector.

    params      the 7 articulatory parameters (or 8, the last the nasal
                coupling area in cm^2)
    nasal_area  velopharyngeal coupling area, cm^2 (used with nasal=True)
    radiation   lip radiation load: 0 ideal open end, 1 piston formula,
                2 the radiation table of the data files
    walls       yielding walls (True) or rigid walls (False); 1 and 0 as well
    nasal       couple the nasal tract after the first 9 sections, in front
                of section 10 (areas[9]); True, False, 1 or 0
    constants   None, 5 values or a dict by name (see constant_names)
    model_dir   folder holding data/ (default: the package's own copy)
    verbose     print the input trace of the call on sys.stdout
    speaker     "male" (None, the default), "female" or "child": the model of
                data/speakers/<speaker> below model_dir

    Returns an AnalysisResult.
    """
    tractcfg = _switches(radiation, walls, nasal)
    outputs, console, messages = _tractus.analyse(
        tractcfg,
        _constants(constants),
        _p3cfg(params, nasal_area),
        _model_dir(model_dir, speaker),
    )
    if verbose:
        sys.stdout.write(console)
    _report(messages)
    return AnalysisResult(**outputs)


def analyse_batch(
    P,
    nasal_area=0,
    radiation=1,
    walls=True,
    nasal=False,
    constants=None,
    model_dir=None,
    threads=None,
    area_functions=False,
    speaker=None,
):
    """Analyses N articulatory vectors on all cores (or `threads` of them),
    reading the data files once; the interpreter lock is released meanwhile.

    P is N x 8 (7 parameters and the nasal coupling area per row) or N x 7
    (then every row takes `nasal_area`). The other arguments are those of
    analyse(); area_functions=True keeps the N x 17 area functions as well.
    threads is a whole number from 1 to 1024 or None; no more threads start
    than the batch keeps busy (one per 32 rows).
    Row r equals analyse(P[r], ...) exactly. Returns a BatchResult.
    """
    rows = _real_array(P, "P")
    if rows.ndim == 1:
        rows = rows.reshape(1, -1)
    if rows.ndim != 2 or rows.shape[1] not in (7, 8):
        raise ValueError(f"P must be an N x 8 (or N x 7) array, not of shape {rows.shape}")
    bad = np.argwhere(~np.isfinite(rows))
    if bad.size:
        row, column = bad[0]
        raise ValueError(
            f"P must hold finite numbers; row {row}, column {column} is {rows[row, column]}"
        )
    nasal_area = _nasal_area(nasal_area)
    if rows.shape[1] == 8:
        for row in np.flatnonzero(rows[:, 7] < 0)[:1]:
            problem = _tractus.nasal_area_problem("the nasal coupling area", rows[row, 7])
            raise ValueError(f"P row {row}: {problem}")
    if rows.shape[1] == 7:
        column = np.full((rows.shape[0], 1), nasal_area)
        rows = np.hstack([rows, column])
    elif nasal_area != 0:
        raise ValueError(
            "the nasal coupling area is given twice: as the 8th column and as nasal_area"
        )
    outputs, messages = _tractus.analyse_batch(
        _switches(radiation, walls, nasal),
        _constants(constants),
        np.ascontiguousarray(rows),
        _model_dir(model_dir, speaker),
        _thread_count(threads),
        _switch(area_functions, "area_functions"),
    )
    _report(messages)
    return BatchResult(**outputs)


class TubeResult(_Fields):
    """The outputs of a tube analysis, as numpy arrays of float64.

    frequencies, levels, phases   the transfer function on the adaptive
                                  scan: Hz, dB (floored at -40) and the
                                  phase of U_out / U_glottis in radians
    grid_frequencies, grid_levels, grid_phases
                                  the same at the frequencies asked for
    formants, bandwidths, amplitudes
                                  Hz, Hz and dB of each formant (at most 8);
                                  a bandwidth is 0 where neither side of the
                                  peak falls 3 dB below it
    """

    __slots__ = (
        "frequencies",
        "levels",
        "phases",
        "grid_frequencies",
        "grid_levels",
        "grid_phases",
        "formants",
        "bandwidths",
        "amplitudes",
    )

    def __repr__(self):
        return f"TubeResult(formants={np.array2string(self.formants, precision=1)})"


def _vector(value, name):
    """A 1-D float64 array; a matrix is refused rather than flattened."""
    array = _real_array(value, name)
    if array.ndim != 1:
        raise ValueError(f"{name} must be a 1-D sequence, not an array of shape {array.shape}")
    return np.ascontiguousarray(array)


def _section_values(value, name):
    """The areas or lengths of a tube as a 1-D array; a tube file's two
    columns given as one array are refused with the hint to give them
    apart, any other matrix as _vector refuses it."""
    array = _real_array(value, name)
    if array.ndim == 2:
        _refuse(_tractus.tube_columns_problem(name, array.shape[0], array.shape[1]))
    return _vector(array, name)


def analyse_tube(
    areas,
    lengths,
    radiation=1,
    walls=True,
    nasal=False,
    nasal_area=0,
    coupling_section=9,
    constants=None,
    freqs=None,
    model_dir=None,
):
    """Analyses any tube of 1 to 200 sections.

    areas             area of every section, cm^2, glottis first (1-D; a
                      matrix is refused, never flattened)
    lengths           length of every section, cm (1-D), or one number for
                      sections of equal length
    radiation, walls, nasal, constants, model_dir
                      as in analyse()
    nasal_area        area of the velopharyngeal port, cm^2 (nasal=True);
                      the areas are taken as the oral passage beside it
    coupling_section  sections from the glottis to the coupling point
                      (1 .. N-1 with nasal=True)
    freqs             frequencies (Hz, 1-D) at which to report the transfer
                      function as well, e.g. np.arange(50, 5001, 10)

    Only the nasal branch and the radiation table read data files. Returns
    a TubeResult.
    """
    areas = _section_values(areas, "areas")
    lengths = _real_array(lengths, "lengths")
    if lengths.ndim == 0:
        lengths = np.full(areas.shape, float(lengths))
    lengths = _section_values(lengths, "lengths")
    if isinstance(coupling_section, (bool, np.bool_)) or not isinstance(
        coupling_section, (int, np.integer)
    ):
        raise ValueError(f"coupling_section must be a whole number, not {coupling_section!r}")
    grid = np.zeros(0) if freqs is None else _vector(freqs, "freqs")
    outputs, messages = _tractus.analyse_tube(
        lengths,
        areas,
        _switches(radiation, walls, nasal),
        _constants(constants),
        _nasal_area(nasal_area),
        int(coupling_section),
        grid,
        _root(model_dir),
    )
    _report(messages)
    return TubeResult(**outputs)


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
    if isinstance(starts, (bool, np.bool_)) or not isinstance(starts, (int, np.integer)) or not (
        1 <= starts <= 1000
    ):
        raise ValueError(f"starts must be a whole number from 1 to 1000, not {starts!r}")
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
    starts is the number of starting points (1 to 1000). speaker is "male"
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


_synthesis_inputs = ("nss", "TAg0", "TAgP", "TF0", "TAF1", "TAF2", "dx")


def _synthesis_arrays(call):
    """The seven inputs of a call, from a dict by name or a sequence."""
    if isinstance(call, dict):
        missing = [n for n in _synthesis_inputs if n not in call]
        unknown = sorted(set(call) - set(_synthesis_inputs))
        if missing or unknown:
            raise ValueError(
                f"a synthesis needs the inputs {list(_synthesis_inputs)}; "
                f"missing {missing}, unknown {unknown}"
            )
        call = [call[n] for n in _synthesis_inputs]
    call = list(call)
    if len(call) != 7:
        raise ValueError(
            f"a synthesis takes the 7 inputs {list(_synthesis_inputs)}; {len(call)} were given"
        )
    arrays = [np.asfortranarray(_real_array(v, n)) for n, v in zip(_synthesis_inputs, call)]
    _check_layouts(arrays)
    return arrays


_track_rows = {
    "TAg0": "time ms, area cm^2, kind",
    "TAgP": "time ms, area cm^2, kind",
    "TF0": "time ms, Hz, kind",
    "TAF1": "time ms, kind, noise offset",
}


def _check_layouts(arrays):
    """Refuses a track or area matrix laid out another way than the
    synthesis reads it (see Synthesiser), instead of misreading it."""
    named = dict(zip(_synthesis_inputs, arrays))
    for name, rows in _track_rows.items():
        array = named[name]
        if array.ndim in (1, 2):
            shape = array.shape + (1,) * (2 - array.ndim)
            _refuse(_tractus.track_shape_problem(name, array.ndim, shape[0], shape[1], rows))
    nss, areas = named["nss"], named["TAF2"]
    if nss.size == 1 and float(nss.flat[0]).is_integer() and 0 < nss.flat[0] <= 1000:
        if areas.ndim in (1, 2):
            shape = areas.shape + (1,) * (2 - areas.ndim)
            _refuse(
                _tractus.area_matrix_shape_problem(
                    int(nss.flat[0]), areas.ndim, shape[0], shape[1]
                )
            )


class Synthesiser:
    """A synthesiser whose noise carries over from one call to the next, as
    it does within one host process; a new object starts afresh.

    synthesise(nss, TAg0, TAgP, TF0, TAF1, TAF2, dx, rate=10000) -> float32
    signal at `rate` Hz (10000, 16000, 22050, 44100 or 48000), synthesised
    natively at that rate; breakpoint times are in ms at any rate. The
    tracks are 3 x N matrices, one column per breakpoint (time in ms, value,
    transition kind; TAF1: time, kind, noise offset); a 1-D sequence of 3
    values is one breakpoint. TAF2 is nss x K: one column of nss areas
    (cm^2, glottis first) per TAF1 column; a 1-D TAF2 is read as K
    consecutive area functions of nss areas. An N x 3 track or a K x nss
    TAF2 (one row per breakpoint or shape, numpy's natural layout) is
    refused with the hint to pass its transpose, never misread. dx is the
    section length (cm).


    velum: None, or a 3 x N track of the velopharyngeal port area (time
    ms, cm^2, kind) laid out like TAg0; where it opens the port, the nasal
    tract of data/area/Nt.are below model_dir (default: the package's)
    joins the tract and radiates at the nostrils. Without velum, or with
    the port closed throughout, the signal is the oral one bit for bit.
    """

    def __init__(self):
        self._core = _tractus.Synthesiser()

    def synthesise(self, nss, TAg0, TAgP, TF0, TAF1, TAF2, dx, rate=10000, velum=None,
                   model_dir=None):
        port = None
        if velum is not None:
            port = np.asfortranarray(_real_array(velum, "velum"))
            if port.ndim in (1, 2):
                shape = port.shape + (1,) * (2 - port.ndim)
                _refuse(_tractus.track_shape_problem("velum", port.ndim, shape[0], shape[1],
                                                     "time ms, area cm^2, kind"))
        return self._core.synthesise(
            _synthesis_arrays([nss, TAg0, TAgP, TF0, TAF1, TAF2, dx]), int(rate), port,
            _model_dir(model_dir)
        )

    @property
    def noise_offset(self):
        """The noise offset now in force (1 for a new synthesiser)."""
        return self._core.noise_offset


def synthesise_batch(calls, threads=None):
    """Synthesises every call on a fresh synthesiser, on all cores (or
    `threads` of them). Each call is a dict with the seven inputs by name or
    a sequence of them in order. Returns the float32 signals in order; every
    input is tested first, and a refused one raises ValueError naming it."""
    arrays = []
    for i, call in enumerate(calls):
        try:
            arrays.append(_synthesis_arrays(call))
        except ValueError as error:
            raise ValueError(f"input {i}: {error}") from None
    return _tractus.synthesise_batch(arrays, _thread_count(threads))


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
    """The speaker's data/speaker.json: its name, description, size (the
    length of its neutral tract relative to the adult male's) and default
    voice (f0_start_hz, f0_end_hz, slow_area_cm2, pulse_area_cm2)."""
    path = os.path.join(_model_dir(model_dir, speaker), "data", "speaker.json")
    with open(path, encoding="utf-8") as file:
        return json.load(file)
