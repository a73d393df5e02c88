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
say(phonemes, ...)            phonemes ("HH AH0 L OW1") -> signal, rate, score,
                              with the segments (Speech)
say(text="Hello, world.")     English text, the same way
speaker_info(speaker)         a speaker's size and voice
copy(signal, rate, ...)       a recording -> its copy: score, sound, frames,
                              speaker and size found
copy_batch(recordings, ...)   many recordings copied at once, on all cores

speaker= ("male", "female" or "child") chooses the speaker's model and
presets in analyse, analyse_batch, presets, fit and fit_track, and its model,
size and voice in say; the male is the default.

Units are CGS: cm, cm^2, g/cm^3, cm/s; frequencies in Hz, levels in dB,
times of the control tracks in ms. Every refused call raises ValueError
(AnalysisError, a ValueError, when the data files refuse it; ScoreError, a
ValueError naming the matrix, column and place, for a score; TextError, a
ValueError naming the problem and the characters at fault, for a text;
RecordingError and CopyError, ValueErrors saying why, for a recording the
analysis or the copy refuses;
SpeakerFileError, PresetsFileError, PhonemesFileError, NasalTractFileError,
EnglishDataError and ProsodyFileError, each a ValueError naming the file,
for a data file that is missing, refused or malformed); a batch whose
threads the system cannot start raises RuntimeError. Ctrl-C stops a long
call with KeyboardInterrupt.
"""

from ._analysis import AnalysisResult, BatchResult, TubeResult, analyse, analyse_batch, analyse_tube
from ._copy import CopyRefused, CopyResult, copy, copy_batch, copy_speakers
from ._defaults import (
    constant_names,
    default_constants,
    default_model_dir,
    output_rate,
    parameter_names,
    speakers,
)
from ._inversion import FitResult, FitWarning, TrackFitResult, fit, fit_track
from ._score import synthesise_score
from ._speech import Segment, Speech, presets, say, speaker_info
from ._synthesis import Synthesiser, synthesise_batch
from ._tractus import (
    AnalysisError,
    CopyError,
    EnglishDataError,
    NasalTractFileError,
    PhonemesFileError,
    PresetsFileError,
    ProsodyFileError,
    RecordingError,
    ScoreError,
    SpeakerFileError,
    TextError,
)

__all__ = [
    "AnalysisError",
    "CopyError",
    "EnglishDataError",
    "NasalTractFileError",
    "PhonemesFileError",
    "PresetsFileError",
    "ProsodyFileError",
    "RecordingError",
    "ScoreError",
    "SpeakerFileError",
    "TextError",
    "Segment",
    "Speech",
    "AnalysisResult",
    "BatchResult",
    "CopyRefused",
    "CopyResult",
    "FitResult",
    "FitWarning",
    "Synthesiser",
    "TrackFitResult",
    "TubeResult",
    "analyse",
    "analyse_batch",
    "analyse_tube",
    "constant_names",
    "copy",
    "copy_batch",
    "copy_speakers",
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
