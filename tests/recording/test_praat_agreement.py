"""Our analysis of recordings beside Praat's on the same recordings: real
speakers (the pocketsphinx test recordings: read speech, digits, commands)
and our own `tractus say`. Where both are confident (voiced frames within
25 dB of the loudest, bandwidths below 400 Hz in both), F1-F3 agree within
5% and F0 (frames voiced in both) within 2%: the medians over the frames,
and most frames on their own."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

from recording_tracks import agreement, our_tracks, praat_tracks, read_recording, write_wav

TRACKS = os.environ["RECORDING_TRACKS"]
TOOL = os.environ.get("TRACTUS_TOOL", "")
DATA = os.environ.get("TRACTUS_DATA", "")
SPEECH = Path(os.environ.get("POCKETSPHINX_DATA", "/usr/share/pocketsphinx/test/data"))

pytestmark = pytest.mark.skipif(shutil.which("praat") is None, reason="Praat is not installed")

RECORDINGS = [
    "goforward.raw", "numbers.raw", "something.raw",
    "cards/001.wav", "cards/002.wav", "cards/003.wav", "cards/004.wav", "cards/005.wav",
    "librivox/sense_and_sensibility_01_austen_64kb-0870.wav",
    "librivox/sense_and_sensibility_01_austen_64kb-0880.wav",
    "librivox/sense_and_sensibility_01_austen_64kb-0890.wav",
    "librivox/sense_and_sensibility_01_austen_64kb-0920.wav",
    "librivox/sense_and_sensibility_01_austen_64kb-0930.wav",
]

# The shares of frames that must agree on their own: F3 of the raw
# recordings is where a tracked F3 and Praat's third resonance part most,
# at an F3 that Praat finds among close candidates.
MOST_F0_FRAMES = 0.9
MOST_FORMANT_FRAMES = {1: 0.9, 2: 0.8, 3: 0.6}


def check_agreement(tmp_path, samples, rate):
    wav = tmp_path / "recording.wav"
    write_wav(wav, samples, rate)
    ours, ceiling = our_tracks(TRACKS, samples, rate)
    measured = agreement(ours, praat_tracks(wav, len(ours), ceiling))
    assert measured["f0_frames"] >= 20
    assert measured["f0"] <= 0.02, measured
    assert measured["f0_within"] >= MOST_F0_FRAMES, measured
    for formant in (1, 2, 3):
        assert measured["formant_frames"][formant] >= 20, measured
        assert measured["formants"][formant] <= 0.05, (formant, measured)
        assert measured["formants_within"][formant] >= MOST_FORMANT_FRAMES[formant], (formant,
                                                                                       measured)


@pytest.mark.parametrize("name", RECORDINGS)
def test_real_speakers(tmp_path, name):
    path = SPEECH / name
    if not path.is_file():
        pytest.skip(f"{path} is missing (Debian package pocketsphinx-testdata)")
    samples, rate = read_recording(path)
    check_agreement(tmp_path, samples, rate)


@pytest.mark.parametrize("speaker", ["male", "female", "child"])
def test_our_speech(tmp_path, speaker):
    if not TOOL:
        pytest.skip("the tractus tool is not built")
    path = tmp_path / f"{speaker}.wav"
    subprocess.run([TOOL, "--data", DATA, "say", "HH AH0 L OW1 W ER1 L D", "--speaker", speaker,
                    "--rate", "16000", "-o", str(path)], check=True)
    samples, rate = read_recording(path)
    check_agreement(tmp_path, samples, rate)
