"""The copy of a recording: its speaker, articulation, voicing and F0 fitted
by the core, as a score and its sound; alone or many at once."""

import json
import numbers

import numpy as np

from . import _tractus
from ._arguments import _Fields, _real_array, _thread_count
from ._speech import _session

#: The speaker choices of a copy: "auto" finds the speaker and the talker's
#: size from the recording.
copy_speakers = ("auto", "male", "female", "child")


class CopyResult(_Fields):
    """The copy of a recording.

    score       the score that speaks the copy, a dict in the form of a
                score file (json.dump writes it for `tractus synth`)
    signal      the copy's sound, float32, its peak scaled to 0.9, as
                `tractus copy -o` writes it
    rate        the rate of the signal, Hz: the recording's where the
                synthesis offers it, else the nearest offered rate
    frames      the frame table of `tractus copy --tracks`, one 10 ms
                frame per element: a float64 array per column (time_s,
                f0_hz, intensity_db, noise_centroid_hz, F1_hz..F4_hz,
                copy_F1_hz..copy_F3_hz, the seven parameters by name,
                constriction_cm, TAg0_cm2, TAgP_cm2; NaN where a frame has
                no value) and "label", an array of "voiced", "unvoiced" and
                "silence"
    speaker     "male", "female" or "child"
    size        the size of the talker's tract found (relative to the
                adult male's), or the named speaker's
    model_size  the size of the model the parameters are of
    duration    the recording's duration (and the score's), s
    warnings    what a user should know, one sentence each
    """

    __slots__ = ("score", "signal", "rate", "frames", "speaker", "size", "model_size", "duration",
                 "warnings")

    def __repr__(self):
        return (f"CopyResult(speaker={self.speaker!r}, size={self.size:.3f}, "
                f"frames={len(self.frames['time_s'])}, rate={self.rate})")


class CopyRefused(ValueError):
    """A recording of a batch that the copy refused; `index` is its place in
    the batch."""

    def __init__(self, message, index):
        super().__init__(message)
        self.index = index

    def __reduce__(self):
        # Sent between processes (a cluster's workers) with its index.
        return (CopyRefused, (str(self), self.index))


def _result(fields):
    frames = dict(fields["frames"])
    frames["label"] = np.array(fields["labels"], dtype="<U8")
    return CopyResult(score=json.loads(fields["score"]), signal=fields["signal"],
                      rate=int(fields["rate"]), frames=frames, speaker=fields["speaker"],
                      size=float(fields["size"]), model_size=float(fields["model_size"]),
                      duration=float(fields["duration"]), warnings=list(fields["warnings"]))


def _recording(signal, rate, name="signal"):
    """The samples as a 1-D float32 array and the rate as a whole number;
    the core refuses what lies outside its limits."""
    samples = _real_array(signal, name)
    if samples.ndim != 1:
        raise ValueError(
            f"{name} must be a 1-D array of samples (mono, full scale +-1), not an array of "
            f"shape {samples.shape}; average the channels first, e.g. signal.mean(axis=1)")
    if isinstance(rate, (bool, np.bool_)) or not isinstance(rate, numbers.Real) or \
            not float(rate).is_integer():
        raise ValueError(f"rate must be a whole number of Hz, not {rate!r}")
    return np.ascontiguousarray(samples, dtype=np.float32), int(rate)


def _settings(speaker, sections):
    if speaker not in copy_speakers:
        raise ValueError(f"unknown speaker {speaker!r} for a copy; the choices are "
                         f"{', '.join(copy_speakers)}")
    if isinstance(sections, (bool, np.bool_)) or not isinstance(sections, numbers.Integral) or \
            not 1 <= sections <= _tractus.max_sections:
        raise ValueError(f"sections must be a whole number from 1 to {_tractus.max_sections}, "
                         f"not {sections!r}")
    return speaker, int(sections)


def copy(signal, rate, *, speaker="auto", sections=17, threads=None, model_dir=None):
    """Copies a recording, as `tractus copy` does: the speaker and the size
    of the talker's tract found (or the speaker named), the articulation of
    every voiced frame fitted to its formants, noise made where the
    recording's is, silence kept, F0 and level followed; then the score
    spoken.

    signal     the recording's samples, mono, full scale +-1 (a 1-D array)
    rate       its rate, 8000 to 96000 Hz; it lasts 0.05 s to 10 min
    speaker    "auto" (default), "male", "female" or "child"
    sections   tube sections of the score, 1 to 40 (17)
    threads    threads of the size fit (None: one per core)
    model_dir  the folder holding data/ (default: the package's, with the
               models of every size the size fit uses)

    Returns a CopyResult. A recording out of range (rate, length, samples
    that are not finite), one that holds only silence or nothing voiced, and
    a setting out of range raise ValueError with the core's reason; a
    clipped recording is copied with a warning. Ctrl-C stops the copy with
    KeyboardInterrupt. The same recording and settings give the same copy.
    """
    samples, rate = _recording(signal, rate)
    speaker, sections = _settings(speaker, sections)
    return _result(_session(model_dir).copy(samples, rate, speaker, sections,
                                            _thread_count(threads)))


def copy_batch(recordings, rate=None, *, speaker="auto", sections=17, threads=None,
               model_dir=None):
    """Copies many recordings at once on `threads` workers (None: one per
    core), each recording on one thread; each copy is what copy() gives for
    it alone.

    recordings  a list of signals at `rate`, or of (signal, rate) pairs
                when `rate` is None

    Returns a list with an entry per recording: its CopyResult, or, for a
    recording the copy refused (out of range, silence only, nothing
    voiced), a CopyRefused (a ValueError, not raised) whose message says
    why and whose `index` is the recording's place. A bad argument raises
    ValueError at once; Ctrl-C stops the batch with KeyboardInterrupt.
    """
    pairs = []
    for index, recording in enumerate(recordings):
        if rate is None:
            if not (isinstance(recording, (tuple, list)) and len(recording) == 2):
                raise ValueError(f"recording {index}: give (signal, rate) pairs, or every signal "
                                 "and one rate")
            signal, own_rate = recording
        else:
            signal, own_rate = recording, rate
        pairs.append(_recording(signal, own_rate, f"recording {index}"))
    speaker, sections = _settings(speaker, sections)
    entries = _session(model_dir).copy_batch(pairs, speaker, sections, _thread_count(threads))
    return [CopyRefused(entry, index) if isinstance(entry, str) else _result(entry)
            for index, entry in enumerate(entries)]
