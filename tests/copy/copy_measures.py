"""The measures of copies of real speech, which the test of the copy and the
table of recordings share: the recordings of Debian's pocketsphinx-testdata
with what they say, their copies made by `tractus copy` into one folder,
Praat's F0 and formants of a copy against those of its recording, and the
words that pocketsphinx recognises in each."""

import csv
import math
import os
import subprocess
import sys
import time
import wave
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "recording"))
sys.path.insert(0, str(ROOT / "bench" / "intelligibility"))
from recording_tracks import (CONFIDENT_BANDWIDTH_HZ, CONFIDENT_RANGE_DB,  # noqa: E402
                              agreement, our_tracks, praat_tracks, read_recording, write_wav)

SPEECH = Path(os.environ.get("POCKETSPHINX_DATA", "/usr/share/pocketsphinx/test/data"))

# The recordings of real speakers and what they say, where it is known: the
# package's transcriptions (cards, librivox) and the sentences its tests
# recognise (goforward, something). What numbers.raw says is not given.
_LIBRIVOX = "librivox/sense_and_sensibility_01_austen_64kb-0{}.wav"
RECORDINGS = {
    "goforward.raw": "go forward ten meters",
    "numbers.raw": None,
    "something.raw": "go somewhere and do something",
    "cards/001.wav": "ten of clubs",
    "cards/002.wav": "four queen of clubs",
    "cards/003.wav": "seven of clubs",
    "cards/004.wav": "five five",
    "cards/005.wav": "eight of spades four of clubs seven of hearts",
    _LIBRIVOX.format(870): "and mister john dashwood had then leisure to consider how much there "
                           "might be prudently in his power to do for them",
    _LIBRIVOX.format(880): "he was not an ill disposed young man",
    _LIBRIVOX.format(890): "unless to be rather cold hearted and rather selfish is to be ill "
                           "disposed",
    _LIBRIVOX.format(920): "had he married a more a amiable woman he might have been made still "
                           "more respectable than he was",
    _LIBRIVOX.format(930): "he might even have been made amiable himself",
}


def short_name(name):
    """cards/001.wav -> cards_001; the librivox names by their numbers."""
    stem = Path(name).stem.replace("sense_and_sensibility_01_austen_64kb-", "")
    parent = Path(name).parent.name
    return f"{parent}_{stem}" if parent else stem


def present_recordings():
    """The recordings that are there, as (name, samples, rate, transcript)."""
    found = []
    for name, transcript in RECORDINGS.items():
        if (SPEECH / name).is_file():
            samples, rate = read_recording(SPEECH / name)
            found.append((name, samples, rate, transcript))
    return found


def copy_corpus(tool, recordings, folder, jobs=None):
    """Writes the recordings as WAV files into folder/recordings and copies
    them all with `tractus copy --out-dir folder/copies`; returns the paths
    of each recording and its copy, and the seconds the copy took."""
    originals = folder / "recordings"
    copies = folder / "copies"
    originals.mkdir(parents=True, exist_ok=True)
    pairs = []
    for name, samples, rate, _ in recordings:
        path = originals / f"{short_name(name)}.wav"
        write_wav(path, samples, rate)
        pairs.append((path, copies / path.name))
    start = time.perf_counter()
    subprocess.run([tool, "copy", str(originals), "--out-dir", str(copies), "--quiet"]
                   + (["--jobs", str(jobs)] if jobs else []), check=True, capture_output=True)
    return pairs, time.perf_counter() - start


def copy_summary(folder):
    """The speaker and size found for each recording, from summary.csv."""
    with open(folder / "copies" / "summary.csv", newline="") as table:
        return {row["recording"]: row for row in csv.DictReader(table)}


def median_percent(values):
    return 100 * float(np.median(values)) if values else float("nan")


def agreement_of_analysis(tracks_tool, recording):
    """Our analysis of the recording against Praat's (recording_tracks.agreement)."""
    samples, rate = read_recording(recording)
    ours, ceiling = our_tracks(tracks_tool, samples, rate)
    return agreement(ours, praat_tracks(recording, len(ours), ceiling))


def praat_copy_agreement(tracks_tool, recording, copy):
    """Praat's F1-F3 and F0 of the copy against the recording's: the relative
    differences over the frames where Praat is confident on both (voiced in
    both within 25 dB of the recording's loudest, bandwidths below 400 Hz),
    and over the frames voiced in both for F0. Lists, pooled by the caller."""
    samples, rate = read_recording(recording)
    ours, ceiling = our_tracks(tracks_tool, samples, rate)
    before = praat_tracks(recording, len(ours), ceiling)
    after = praat_tracks(copy, len(ours), ceiling)
    loudest = max(f["intensity_db"] for f in before if math.isfinite(f["intensity_db"]))
    f0, formants = [], {1: [], 2: [], 3: []}
    for a, b in zip(before, after):
        if not (math.isfinite(a["f0_hz"]) and math.isfinite(b["f0_hz"])):
            continue
        f0.append(abs(b["f0_hz"] / a["f0_hz"] - 1))
        if a["intensity_db"] < loudest - CONFIDENT_RANGE_DB:
            continue
        for i in (1, 2, 3):
            values = (a["formants"][i - 1], b["formants"][i - 1], a["bandwidths"][i - 1],
                      b["bandwidths"][i - 1])
            if all(math.isfinite(v) for v in values) and max(values[2:]) < CONFIDENT_BANDWIDTH_HZ:
                formants[i].append(abs(values[1] / values[0] - 1))
    return f0, formants


def pcm16_bytes(path):
    """The samples of a 16-bit mono WAV at 16 kHz, as the recognizer takes them."""
    with wave.open(str(path)) as sound:
        assert (sound.getframerate(), sound.getnchannels(), sound.getsampwidth()) == (16000, 1, 2)
        return sound.readframes(sound.getnframes())


def words_recognised(heard, transcript):
    """How many words of the transcript the recognizer heard, in order: the
    words an alignment of least edits matches."""
    wanted = transcript.split()
    # The longest common subsequence of words.
    lengths = [[0] * (len(heard) + 1) for _ in range(len(wanted) + 1)]
    for i, word in enumerate(wanted, start=1):
        for j, other in enumerate(heard, start=1):
            lengths[i][j] = (lengths[i - 1][j - 1] + 1 if word == other
                             else max(lengths[i - 1][j], lengths[i][j - 1]))
    return lengths[-1][-1]
