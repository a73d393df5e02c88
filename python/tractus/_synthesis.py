"""Synthesis of the control tracks, one call at a time or many on all cores."""

import numpy as np

from . import _tractus
from ._arguments import _model_dir, _real_array, _refuse, _thread_count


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

    turbulence: the law of the noise sources, "cubic" (the default, the
    sources of tollvex) or "reynolds" (sources where the flow turns
    turbulent: aspiration at an open glottis and in a breathy voice,
    frication at a release), as a score's "turbulence" names it.
    """

    def __init__(self):
        self._core = _tractus.Synthesiser()

    def synthesise(self, nss, TAg0, TAgP, TF0, TAF1, TAF2, dx, rate=10000, velum=None,
                   model_dir=None, turbulence="cubic"):
        port = None
        if velum is not None:
            port = np.asfortranarray(_real_array(velum, "velum"))
            if port.ndim in (1, 2):
                shape = port.shape + (1,) * (2 - port.ndim)
                _refuse(_tractus.track_shape_problem("velum", port.ndim, shape[0], shape[1],
                                                     "time ms, area cm^2, kind"))
        return self._core.synthesise(
            _synthesis_arrays([nss, TAg0, TAgP, TF0, TAF1, TAF2, dx]), int(rate), port,
            _model_dir(model_dir), str(turbulence)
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
