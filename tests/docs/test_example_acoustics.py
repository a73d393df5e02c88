"""The examples voice their vowels as `tractus say` does, so that Praat
reads in their sound the formants the analysis gives their shapes: the
example scores, the tollvex examples of the README, getting_started.md and
tollvex.md (run as the docs test runs them), and the score that
`tractus fit --track` writes of examples/formants.txt. A glottis left open
between the pulses (TAg0 above 0) lowers the F1 that Praat reads of [a] by
almost a fifth."""

import csv
import json
import os
import statistics
import subprocess
from pathlib import Path

import pytest

from doc_blocks import Runner, runnable_blocks

SOURCE = Path(os.environ["TRACTUS_SOURCE_DIR"])
BUILD = Path(os.environ["TRACTUS_BUILD_DIR"])
TOOL = BUILD / "bin" / "tractus"
OCTAVE = os.environ.get("TRACTUS_OCTAVE")
HELD_VOWEL_SCRIPT = SOURCE / "tests" / "utterance" / "held_vowel_formants.praat"
TOLERANCE = 0.08


def tool(*arguments, cwd=None):
    return subprocess.run([str(TOOL), *arguments], check=True, capture_output=True, text=True,
                          cwd=cwd).stdout


def praat_formants(sound, start_s, end_s):
    """Praat's median F1-F3 over a stretch (Burg, five formants below 5000 Hz)."""
    out = subprocess.run(["praat", "--run", str(HELD_VOWEL_SCRIPT), str(sound), str(start_s),
                          str(end_s), "5000"], check=True, capture_output=True, text=True).stdout
    return [float(line.split()[2]) for line in out.splitlines() if line.startswith("formant")]


def expect_formants(sound, start_s, end_s, expected, what):
    measured = praat_formants(sound, start_s, end_s)
    assert len(measured) == 3, what
    for number, (got, want) in enumerate(zip(measured, expected), start=1):
        assert abs(got / want - 1) <= TOLERANCE, \
            f"{what}: F{number} {got:.0f} Hz against {want:.0f} Hz from the analysis"


def tube_formants(tmp_path, areas, dx):
    tube = tmp_path / "tube.txt"
    tube.write_text("".join(f"{dx} {area}\n" for area in areas))
    return json.loads(tool("analyse", "--areas", str(tube), "--json"))["formants"][
        "frequencies_hz"][:3]


def preset_formants(name):
    return json.loads(tool("analyse", "--preset", name, "--json"))["formants"]["frequencies_hz"][:3]


# The score, the area function held (its index in the score), and a stretch
# (s) inside the hold where the pulses are full and the port closed.
SCORE_VOWELS = [
    ("steady_vowel.json", 0, 0.10, 0.40),
    ("diphthong.json", 0, 0.07, 0.20),
    ("diphthong.json", -1, 0.40, 0.53),
    ("nasalised_vowel.json", 0, 0.06, 0.14),
]


@pytest.mark.parametrize("name, shape, start_s, end_s", SCORE_VOWELS)
def test_example_scores_have_the_formants_of_their_shapes(tmp_path, name, shape, start_s, end_s):
    path = SOURCE / "examples" / "scores" / name
    score = json.loads(path.read_text())
    sound = tmp_path / "score.wav"
    tool("synth", str(path), "-o", str(sound))
    expected = tube_formants(tmp_path, score["area_functions"][shape]["areas"], score["dx"])
    expect_formants(sound, start_s, end_s, expected, f"{name} at {start_s}-{end_s} s")


def run_octave_blocks(tmp_path, doc, last_block_holding):
    """Runs the doc's Octave blocks as the docs test does, up to the first
    that holds `last_block_holding`; returns the folder they ran in."""
    blocks = runnable_blocks((SOURCE / doc).read_text(encoding="utf-8"), doc)
    octave = [b for b in blocks if b.language == "matlab"]
    last = next(i for i, b in enumerate(octave) if last_block_holding in b.text)
    runner = Runner(SOURCE, BUILD, tmp_path / "scratch", octave=OCTAVE)
    runner.prepare()
    runner.run_octave(octave[:last + 1])
    return runner.scratch


# The sound a doc's tollvex example makes (played_1.wav is what it would
# play), and the vowels in it: preset, stretch (s).
OCTAVE_EXAMPLES = [
    ("README.md", "played_1.wav", [("AA", 0.10, 0.40)]),
    ("docs/getting_started.md", "aa.wav", [("AA", 0.10, 0.40)]),
    ("docs/tollvex.md", "played_1.wav", [("AA", 0.06, 0.19), ("IY", 0.31, 0.49),
                                         ("UW", 0.61, 0.74)]),
]


@pytest.mark.skipif(not OCTAVE, reason="Octave is not built")
@pytest.mark.parametrize("doc, sound, vowels", OCTAVE_EXAMPLES)
def test_tollvex_examples_have_the_formants_of_their_presets(tmp_path, doc, sound, vowels):
    folder = run_octave_blocks(tmp_path, doc, "tollvex(")
    for preset, start_s, end_s in vowels:
        expect_formants(folder / sound, start_s, end_s, preset_formants(preset),
                        f"{doc}: {preset} at {start_s}-{end_s} s")


def test_a_fitted_track_resynthesises_the_formants_it_reached(tmp_path):
    # The AA and the IY of examples/formants.txt, where each is held.
    table = tool("fit", "--track", str(SOURCE / "examples" / "formants.txt"), "--score-out",
                 str(tmp_path / "track.json"))
    frames = list(csv.DictReader(table.splitlines()))
    tool("synth", str(tmp_path / "track.json"), "-o", str(tmp_path / "track.wav"))
    # The score's first area function is the first frame's.
    score = json.loads((tmp_path / "track.json").read_text())
    shift_s = score["area_functions"][0]["time_ms"] / 1000 - float(frames[0]["time_s"])
    for start_s, end_s in [(0.06, 0.20), (0.33, 0.46)]:
        held = [f for f in frames if start_s <= float(f["time_s"]) <= end_s]
        reached = [statistics.median(float(f[f"F{i}_hz"]) for f in held) for i in (1, 2, 3)]
        expect_formants(tmp_path / "track.wav", start_s + shift_s, end_s + shift_s, reached,
                        f"the track at {start_s}-{end_s} s")
