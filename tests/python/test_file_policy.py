"""The data files are read by the core's file policy, as every front end
reads them: a device, a FIFO or a file far larger than any data file in
their place is refused at once with its path, under a 2 GB address space
and well within 2 s, and the next good call is right."""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import textwrap

import pytest

import tractus

here = pathlib.Path(__file__).resolve().parent

# A fresh interpreter under a 2 GB address space: where a reader read a
# device or a huge file whole, it would run out of memory there.
limited_child = """
    import json, resource, sys, time
    import tractus
    folder, call = sys.argv[1], sys.argv[2]
    calls = {
        "speaker_info": lambda: tractus.speaker_info(model_dir=folder),
        "presets": lambda: tractus.presets(model_dir=folder),
        "say": lambda: tractus.say("AA", model_dir=folder),
        "analyse": lambda: tractus.analyse([0.0] * 7, model_dir=folder),
    }
    expected = tractus.presets()["AA"]
    resource.setrlimit(resource.RLIMIT_AS, (2 << 30, resource.RLIM_INFINITY))
    started = time.monotonic()
    try:
        calls[call]()
        outcome = "accepted"
    except ValueError as error:  # the file errors and AnalysisError are ValueErrors
        outcome = str(error)
    except MemoryError:
        outcome = "out of memory"
    print(json.dumps([time.monotonic() - started, outcome]))
    assert (tractus.presets()["AA"] == expected).all()
    print("went on")
"""


def data_folder(tmp_path, relative, stand_in):
    """A copy of the package's data with `relative` replaced by `stand_in`:
    a link to a device, a FIFO or a huge sparse file."""
    folder = tmp_path / "model"
    shutil.copytree(pathlib.Path(tractus.default_model_dir) / "data", folder / "data")
    path = folder / relative
    path.unlink()
    if stand_in == "fifo":
        os.mkfifo(path)
    elif stand_in == "huge":
        with open(path, "wb") as file:
            file.truncate(3 << 30)  # sparse: nothing is written
    else:
        path.symlink_to(stand_in)
    return folder, path


@pytest.mark.parametrize(
    "call, relative, stand_in, reason",
    [
        ("speaker_info", "data/speaker.json", "/dev/zero", "is not a regular file but a device"),
        ("speaker_info", "data/speaker.json", "huge", "is larger than 16 MB"),
        ("presets", "data/presets.json", "/dev/urandom", "is not a regular file but a device"),
        ("presets", "data/presets.json", "fifo", "is not a regular file but a FIFO"),
        ("say", "data/phonemes.json", "huge", "is larger than 16 MB"),
        ("say", "data/phonemes.json", "/dev/zero", "is not a regular file but a device"),
        ("analyse", "data/specdata/trelm_spec.dat", "huge", "is larger than 16 MB"),
    ],
)
def test_a_data_file_that_is_no_file_or_too_large_is_refused_at_once(
    tmp_path, call, relative, stand_in, reason
):
    folder, path = data_folder(tmp_path, relative, stand_in)
    child = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(limited_child), str(folder), call],
        capture_output=True, text=True, timeout=60, env=os.environ.copy(),
    )
    assert child.returncode == 0, child.stderr
    refusal, went_on = child.stdout.splitlines()
    seconds, message = json.loads(refusal)
    assert f"{path} {reason}" in message
    assert seconds < 2.0
    assert went_on == "went on"


def test_every_error_the_package_raises_is_public(tmp_path):
    errors = sorted(n for n in dir(tractus._tractus) if n.endswith("Error"))
    assert "SpeakerFileError" in errors
    for name in errors:
        assert name in tractus.__all__ and name in dir(tractus)
        assert getattr(tractus, name) is getattr(tractus._tractus, name)
        assert issubclass(getattr(tractus, name), ValueError)
    (tmp_path / "data").mkdir()
    with pytest.raises(tractus.SpeakerFileError, match="no data/speakers/female/data in"):
        tractus.speaker_info("female", model_dir=tmp_path)
