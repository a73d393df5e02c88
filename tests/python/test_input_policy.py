"""One input policy: the same bad input gets the same refusal from the
command line and from Python, and the next good call is right."""

import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import tractus

tool = os.environ.get("TRACTUS_TOOL")
aa = tractus.presets()["AA"]
constants = [0.00114, 35000, 1600, 1.5, 300000]


def tube_file(folder, areas, lengths):
    path = pathlib.Path(folder) / "tube.txt"
    path.write_text("".join(f"{l!r} {a!r}\n" for l, a in zip(lengths, areas)))
    return str(path)


def track_file(folder, rows):
    path = pathlib.Path(folder) / "track.csv"
    path.write_text("time,F1,F2,F3\n" + "".join(",".join(map(str, r)) + "\n" for r in rows))
    return str(path)


def with_constant(index, value):
    changed = list(constants)
    changed[index] = value
    return changed


# Each case: the command line (a function of a scratch folder, or None where
# the command line reads a file instead), the Python call, and the refusal
# both must give. The Octave functions are sent the
# same cases from the shared table, which must hold these very words.
cases = [
    (
        "radiation 5",
        lambda d: ["analyse", "--preset", "AA", "--tractcfg", "5,1,0,0"],
        lambda: tractus.analyse(aa, radiation=5),
        "radiation must be 0 (ideal open end), 1 (piston formula) or 2 (table), not 5",
    ),
    (
        "radiation 1.5",
        lambda d: ["analyse", "--preset", "AA", "--tractcfg", "1.5,1,0,0"],
        lambda: tractus.analyse(aa, radiation=1.5),
        "radiation must be 0 (ideal open end), 1 (piston formula) or 2 (table), not 1.5",
    ),
    (
        "radiation -1 on a tube",
        lambda d: ["analyse", "--areas", tube_file(d, [2, 2], [1, 1]), "--tractcfg=-1,1,0,0"],
        lambda: tractus.analyse_tube([2, 2], [1, 1], radiation=-1),
        "radiation must be 0 (ideal open end), 1 (piston formula) or 2 (table), not -1",
    ),
    (
        "sound velocity 0",
        lambda d: ["analyse", "--preset", "AA", "--phycons", "0.00114,0,1600,1.5,300000"],
        lambda: tractus.analyse(aa, constants=with_constant(1, 0)),
        "the sound velocity (cm/s) must be above 0, not 0",
    ),
    (
        "negative air density",
        lambda d: ["analyse", "--preset", "AA", "--phycons=-0.001,35000,1600,1.5,300000"],
        lambda: tractus.analyse(aa, constants=with_constant(0, -0.001)),
        "the air density (g/cm^3) must be above 0, not -0.001",
    ),
    (
        "negative wall mass in a fit",
        lambda d: ["fit", "--formants", "700,1200,2600", "--phycons",
                   "0.00114,35000,1600,-1.5,300000"],
        lambda: tractus.fit([700, 1200, 2600], constants=with_constant(3, -1.5)),
        "the wall mass must be at least 0, not -1.5",
    ),
    (
        "negative nasal area",
        lambda d: ["analyse", "--preset", "AA", "--nasal-area=-0.5"],
        lambda: tractus.analyse(aa[:7], nasal_area=-0.5),
        "the nasal coupling area must be a finite number of at least 0 cm^2, not -0.5",
    ),
    (
        "parameters beyond a finite shape",
        lambda d: ["analyse", "--params", "1e308,0,0,0,0,0,0"],
        lambda: tractus.analyse([1e308, 0, 0, 0, 0, 0, 0]),
        "the area function is not finite: section 1 from the glottis has the area nan cm^2 and "
        "the length inf cm",
    ),
    (
        "negative tube area",
        lambda d: ["analyse", "--areas", tube_file(d, [2, -1, 2], [1, 1, 1])],
        lambda: tractus.analyse_tube([2, -1, 2], [1, 1, 1]),
        "section 2 from the glottis has an area of -1 cm^2; every area must be at least 0",
    ),
    (
        "zero tube length",
        lambda d: ["analyse", "--areas", tube_file(d, [2, 2], [1, 0])],
        lambda: tractus.analyse_tube([2, 2], [1, 0]),
        "section 2 from the glottis has a length of 0 cm; every length must be above 0",
    ),
    (
        "201 sections",
        lambda d: ["analyse", "--areas", tube_file(d, [1] * 201, [0.1] * 201)],
        lambda: tractus.analyse_tube([1] * 201, 0.1),
        "a tube has 1 to 200 sections, not 201",
    ),
    (
        "coupling past the lips",
        lambda d: ["analyse", "--areas", tube_file(d, [2] * 4, [1] * 4), "--tractcfg", "1,1,1,0",
                   "--coupling-section", "4"],
        lambda: tractus.analyse_tube([2] * 4, 1, nasal=True, coupling_section=4),
        "the nasal branch joins after section 1 to 3 of this tube",
    ),
    (
        "a tube file's two columns as the areas",
        None,
        lambda: tractus.analyse_tube([[1, 2]] * 4, 1),
        "areas is 4 x 2, a matrix; give the areas and the lengths as two vectors, glottis first "
        "(a tube file's columns are length, area)",
    ),
    (
        "falling targets",
        lambda d: ["fit", "--formants", "700,600,2600"],
        lambda: tractus.fit([700, 600, 2600]),
        "the targets must rise from F1 to F3, but F2 (600 Hz) is not above F1 (700 Hz)",
    ),
    (
        "track going back in time",
        lambda d: ["fit", "--track", track_file(d, [[0.02, 700, 1200, 2600],
                                                   [0.01, 700, 1200, 2600]])],
        lambda: tractus.fit_track([0.02, 0.01], [[700, 1200, 2600]] * 2),
        "frame 2: the time does not rise from the frame before",
    ),
]


@pytest.mark.skipif(tool is None, reason="the command-line tool is not built")
@pytest.mark.parametrize("command, call, message", [c[1:] for c in cases],
                         ids=[c[0] for c in cases])
def test_every_front_end_refuses_alike(tmp_path, command, call, message):
    expected = tractus.analyse(aa)
    if command is not None:
        run = subprocess.run([tool, *command(tmp_path)], capture_output=True, text=True)
        assert run.returncode in (2, 4), run.stderr
        assert message in run.stderr
        assert run.stdout == ""
    with pytest.raises(ValueError) as refusal:
        call()
    assert message in str(refusal.value)
    assert np.array_equal(tractus.analyse(aa).levels, expected.levels)


def test_the_shared_table_holds_these_cases():
    table = pathlib.Path(__file__).parent.parent / "input_policy_refusals.json"
    shared = json.loads(table.read_text())["cases"]
    assert [(c["name"], c["message"]) for c in shared] == [(c[0], c[3]) for c in cases]
