"""Arguments of every call as the core takes them: numeric arrays, switches,
numbers, constants, data folders and thread counts, each refused with the
core's reason; and the base of the result records."""

import os
import warnings

import numpy as np

from . import _tractus
from ._defaults import constant_names, default_constants, default_model_dir, speakers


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


def _text(text, name):
    """A string argument whole: one holding a NUL, where the core's C strings
    would end it, is refused with the position of the NUL."""
    _refuse(_tractus.nul_character_problem(name, text))
    return text


def _root(folder):
    """The folder holding data/ (the package's own copy for None)."""
    folder = os.fspath(default_model_dir if folder is None else folder)
    return _text(folder, "model_dir") if isinstance(folder, str) else folder


def _speaker(speaker):
    """The speaker's name for the core, which refuses an unknown one; None is
    the male."""
    if speaker is None:
        return speakers[0]
    if not isinstance(speaker, str):
        raise ValueError(f"unknown speaker {speaker!r}; known speakers: {', '.join(speakers)}")
    return _text(speaker, "speaker")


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
