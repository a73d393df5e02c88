"""Analysis of an articulatory vector, of many at once, and of any tube."""

import sys

import numpy as np

from . import _tractus
from ._arguments import (
    _Fields,
    _constants,
    _model_dir,
    _nasal_area,
    _real_array,
    _refuse,
    _report,
    _root,
    _section_values,
    _switch,
    _switches,
    _text,
    _thread_count,
    _vector,
)


class AnalysisResult(_Fields):
    """The outputs of one analysis, as numpy arrays of float64.

    areas, lengths      area (cm^2) and length (cm) of the 17 sections,
                        glottis first, after the nasal coupling adjustment
    frequencies, levels the transfer function: scan frequencies (Hz) and
                        levels (dB), in scan order
    formants, bandwidths, amplitudes
                        Hz, Hz and dB of each formant found (at most 8)
    inner, outer        P x 2 outline points (x, y) in model units, larynx
                        to lips: only the P points in use
    outline_point_count P, the points of the outline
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
                coupling area in cm^2), or the name of a preset of the
                speaker ("AA"; see presets()), matched exactly or else
                ignoring letter case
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
    folder = _model_dir(model_dir, speaker)
    if isinstance(params, str):
        params = _tractus.preset(_text(params, "the preset name"), folder)
    outputs, console, messages = _tractus.analyse(
        tractcfg,
        _constants(constants),
        _p3cfg(params, nasal_area),
        folder,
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
