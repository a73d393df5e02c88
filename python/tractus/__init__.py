"""Vocal-tract analysis and synthesis.

analyse(params, ...)          one articulatory vector -> area function,
                              transfer function, formants, outline
analyse_batch(P, ...)         N vectors -> N x 8 formants, bandwidths and
                              amplitudes, on all cores
Synthesiser().synthesise(...) control tracks -> speech signal at 10000 Hz
synthesise_batch(calls)       many syntheses, each on a fresh synthesiser
presets()                     named articulatory vectors
say(text, ...)                phonemes ("HH AH0 L OW1") -> signal, rate, score
speaker_info(speaker)         a speaker's size and voice

speaker= ("male", "female" or "child") chooses the speaker's model and
presets in analyse, analyse_batch and presets; the male is the default.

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
    "Synthesiser",
    "analyse",
    "analyse_batch",
    "default_constants",
    "default_model_dir",
    "output_rate",
    "presets",
    "say",
    "speaker_info",
    "speakers",
    "synthesise_batch",
]

#: Folder holding the data/ tree that the analysis reads by default: the copy
#: that comes with the package.
default_model_dir = os.path.dirname(os.path.abspath(__file__))

#: Rate of every synthesised signal, Hz.
output_rate = 10000

#: The speakers a name chooses: the adult male of data/ and the speakers of
#: data/speakers, each a complete data folder.
speakers = ("male", "female", "child")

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


def _finite(values, name):
    """`values` unchanged when every element is finite."""
    bad = np.flatnonzero(~np.isfinite(values))
    if bad.size:
        raise ValueError(
            f"{name} must hold finite numbers; element {bad[0]} is {values.flat[bad[0]]}"
        )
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
    if isinstance(radiation, bool) or radiation not in (0, 1, 2):
        raise ValueError(
            "radiation must be 0 (ideal open end), 1 (piston formula) or 2 (table), "
            f"not {radiation!r}"
        )
    walls = _switch(walls, "walls")
    nasal = _switch(nasal, "nasal")
    return np.array([radiation, 1 if walls else 0, 1 if nasal else 0, 0], dtype=np.float64)


def _nasal_area(value):
    """The nasal coupling area as one finite float (cm^2)."""
    array = _real_array(value, "nasal_area")
    if array.ndim != 0:
        raise ValueError(
            "nasal_area must be one number, the coupling area in cm^2, "
            f"not an array of shape {array.shape}"
        )
    return float(_finite(array, "nasal_area"))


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
        return values
    values = _real_array(constants, "constants").ravel()
    if values.size != 5:
        raise ValueError(
            f"constants needs 5 values {list(constant_names)}, it has {values.size}"
        )
    return _finite(values, "constants")


def _model_dir(folder, speaker=None):
    """The folder holding the speaker's data/: the male's is `folder` itself,
    the others' data/speakers/<name> below it."""
    root = os.fspath(default_model_dir if folder is None else folder)
    if speaker is None or (isinstance(speaker, str) and speaker == speakers[0]):
        return root
    if not isinstance(speaker, str) or speaker not in speakers:
        raise ValueError(f"unknown speaker {speaker!r}; known speakers: {', '.join(speakers)}")
    return os.path.join(root, "data", "speakers", speaker)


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


class AnalysisResult:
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

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields[name])

    def __repr__(self):
        return f"AnalysisResult(formants={np.array2string(self.formants, precision=1)})"


class BatchResult:
    """The outputs of a batch of N analyses.

    formants, bandwidths, amplitudes  N x 8 arrays (Hz, Hz, dB), NaN past
                                      each row's count
    counts                            N formant counts (int)
    areas, lengths                    N x 17 area functions (cm^2, cm), or
                                      None unless asked for
    """

    __slots__ = ("formants", "bandwidths", "amplitudes", "counts", "areas", "lengths")

    def __init__(self, formants, bandwidths, amplitudes, counts, areas=None, lengths=None):
        self.formants = formants
        self.bandwidths = bandwidths
        self.amplitudes = amplitudes
        self.counts = counts
        self.areas = areas
        self.lengths = lengths

    def __len__(self):
        return len(self.counts)

    def __repr__(self):
        return f"BatchResult({len(self)} rows)"


def _p3cfg(params, nasal_area, name="params"):
    values = _finite(_real_array(params, name).ravel(), name)
    nasal_area = _nasal_area(nasal_area)
    if values.size == 7:
        return np.append(values, nasal_area)
    if values.size == 8:
        if nasal_area != 0:
            raise ValueError(
                "the nasal coupling area is given twice: as the 8th parameter and as nasal_area"
            )
        return values
    raise ValueError(
        f"{name} needs the 7 articulatory parameters (or 8 with the nasal coupling area), "
        f"it has {values.size}"
    )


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
    nasal       couple the nasal tract at section 9 (True, False, 1 or 0)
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
    return [np.asfortranarray(_real_array(v, n)) for n, v in zip(_synthesis_inputs, call)]


class Synthesiser:
    """A synthesiser whose noise carries over from one call to the next, as
    it does within one host process; a new object starts afresh.

    synthesise(nss, TAg0, TAgP, TF0, TAF1, TAF2, dx, rate=10000) -> float32
    signal at `rate` Hz (10000, 16000, 22050, 44100 or 48000), synthesised
    natively at that rate; breakpoint times are in ms at any rate. The tracks are 3 x N matrices (time in ms, value, transition
    kind; TAF1: time, kind, noise offset); TAF2 holds nss areas (cm^2) per
    TAF1 column; dx is the section length (cm). Matrices are read by columns;
    a 1-D sequence is one column.
    """

    def __init__(self):
        self._core = _tractus.Synthesiser()

    def synthesise(self, nss, TAg0, TAgP, TF0, TAF1, TAF2, dx, rate=10000):
        return self._core.synthesise(
            _synthesis_arrays([nss, TAg0, TAgP, TF0, TAF1, TAF2, dx]), int(rate)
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


def presets(model_dir=None, speaker=None):
    """Named articulatory vectors (8 values: 7 parameters and the nasal
    coupling area) from data/presets.json, in name order. The file is read
    as the command line and Octave read it: one that is missing or
    malformed raises ValueError naming the file and the fault."""
    return _tractus.presets(_model_dir(model_dir, speaker))


def say(text, voice="modal", f0=None, tempo=1.0, sections=17, model_dir=None):
    """Speaks a phoneme string: ARPAbet symbols with stress digits (AH0,
    OW1) and durations (AA:300, ms), or preset names, apart by spaces.

    voice: "modal", "breathy" or "pressed". f0: None for the declination of
    data/phonemes.json, else breakpoints "0:120,400:140" or pairs
    [(0, 120), (400, 140)] of ms and Hz (40 to 1000 Hz). tempo: 2 speaks
    twice as fast; given durations are kept.

    Returns (signal, rate, score): the float32 signal, its rate (10000 Hz)
    and the score as a dict in the form of a score file, which
    `json.dump` writes for `tractus synth`. A refused text or setting
    raises ValueError naming the word and its position.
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
    signal, score = _tractus.say(str(text), str(voice), contour, float(tempo), int(sections),
                                 _model_dir(model_dir))
    return signal, output_rate, score


def speaker_info(speaker=None, model_dir=None):
    """The speaker's data/speaker.json: its name, description, size (the
    length of its neutral tract relative to the adult male's) and default
    voice (f0_start_hz, f0_end_hz, slow_area_cm2, pulse_area_cm2)."""
    path = os.path.join(_model_dir(model_dir, speaker), "data", "speaker.json")
    with open(path, encoding="utf-8") as file:
        return json.load(file)
