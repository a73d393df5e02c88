"""The round trip through the command line: speech of `tractus say` copied
by `tractus copy` comes back with its formants and F0 (our analysis of the
copy's sound, `tractus copy --tracks` of it, against the recording's: the
medians over the frames voiced in both, within 5% and 2%), and the held
vowels AA IY UW AE near the presets that made them (the copy's fitted
parameters in the middle of each vowel, in standard deviations)."""

import csv
import json
import math
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

TOOL = os.environ.get("TRACTUS_TOOL", "")
DATA = Path(os.environ.get("TRACTUS_DATA", Path(__file__).resolve().parents[2]))
PARAMETERS = ("jaw", "tongue_body", "tongue_shape", "tongue_tip", "lip_height", "lip_protrusion",
              "larynx_height")

pytestmark = pytest.mark.skipif(not TOOL, reason="needs the command line (TRACTUS_TOOL)")


def tractus(*words):
    subprocess.run([TOOL, *words, "--quiet"], check=True, capture_output=True)


def frames_of(path):
    with open(path, newline="") as table:
        return [{key: (value if key == "label" else float(value) if value else math.nan)
                 for key, value in row.items()} for row in csv.DictReader(table)]


def test_a_sentence_comes_back_with_its_formants_and_f0(tmp_path):
    said = tmp_path / "said.wav"
    tractus("say", "HH AW1 AA1 R Y UW1 _ T AH0 D EY1", "--rate", "16000", "-o", str(said))
    tractus("copy", str(said), "-o", str(tmp_path / "copy.wav"), "--tracks",
            str(tmp_path / "said.csv"))
    tractus("copy", str(tmp_path / "copy.wav"), "--tracks", str(tmp_path / "copy.csv"))
    recording, copy = frames_of(tmp_path / "said.csv"), frames_of(tmp_path / "copy.csv")
    assert len(copy) == len(recording)
    both = [(a, b) for a, b in zip(recording, copy)
            if a["label"] == "voiced" and b["label"] == "voiced"]
    assert len(both) >= 50
    f0 = np.median([abs(b["f0_hz"] / a["f0_hz"] - 1) for a, b in both])
    assert f0 <= 0.02, f0
    for i in (1, 2, 3):
        key = f"F{i}_hz"
        misses = [abs(b[key] / a[key] - 1) for a, b in both
                  if math.isfinite(a[key]) and math.isfinite(b[key])]
        assert len(misses) >= 50, key
        assert np.median(misses) <= 0.05, (key, np.median(misses))


def test_held_vowels_come_back_near_the_presets_that_made_them(tmp_path):
    vowels = ("AA", "IY", "UW", "AE")
    said = tmp_path / "vowels.wav"
    tractus("say", " _:200 ".join(f"{vowel}:400" for vowel in vowels), "--rate", "16000", "-o",
            str(said))
    tractus("copy", str(said), "--tracks", str(tmp_path / "vowels.csv"))
    frames = frames_of(tmp_path / "vowels.csv")
    presets = json.loads((DATA / "data" / "presets.json").read_text())
    # Each vowel's voiced run; the fitted frames of its middle 160 ms.
    runs, start = [], None
    for k, frame in enumerate(frames + [{"label": "end"}]):
        if frame["label"] == "voiced" and start is None:
            start = k
        elif frame["label"] != "voiced" and start is not None:
            if k - start >= 30:
                runs.append((start, k))
            start = None
    assert len(runs) == len(vowels), runs
    distances = []
    for vowel, (first, last) in zip(vowels, runs):
        middle = (first + last) // 2
        fitted = [frames[k] for k in range(middle - 8, middle + 8)
                  if math.isfinite(frames[k]["copy_F1_hz"])]
        assert len(fitted) >= 12, vowel
        reached = np.median([[frame[name] for name in PARAMETERS] for frame in fitted], axis=0)
        distance = float(np.sqrt(np.mean((reached - np.array(presets[vowel][:7])) ** 2)))
        distances.append(distance)
        # The inversion is not unique: a vowel may come back as another
        # articulation of its formants, but near its own.
        assert distance <= 1.6, (vowel, distance, reached)
    # Two vectors drawn at random lie about 1.4 apart.
    assert np.mean(distances) <= 1.0, distances
