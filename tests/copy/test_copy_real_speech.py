"""Copies of real speech: the recordings of real speakers that Debian's
pocketsphinx-testdata ships (read speech, digits, commands), copied by
`tractus copy` into one folder. Praat reads the copies' F1-F3 within 8% of
the recordings' (the median over the frames where it is confident on both,
of all recordings together) and their F0 within 3%.
bench/copy/recordings_table.py prints the same measures per recording, and
the words the recognizer of the intelligibility benchmark hears in each
recording and its copy."""

import os
import shutil

import pytest

from copy_measures import copy_corpus, median_percent, praat_copy_agreement, present_recordings

TOOL = os.environ.get("TRACTUS_TOOL", "")
TRACKS = os.environ.get("RECORDING_TRACKS", "")

pytestmark = [
    pytest.mark.skipif(shutil.which("praat") is None, reason="Praat is not installed"),
    pytest.mark.skipif(not TOOL or not TRACKS, reason="needs the tool and recording_tracks"),
]


@pytest.fixture(scope="module")
def copied(tmp_path_factory):
    recordings = present_recordings()
    if not recordings:
        pytest.skip("the recordings of pocketsphinx-testdata are missing")
    folder = tmp_path_factory.mktemp("copies")
    pairs, _ = copy_corpus(TOOL, recordings, folder)
    return recordings, pairs


def test_praat_reads_the_copies_formants_and_f0_near_the_recordings(copied):
    recordings, pairs = copied
    f0, formants = [], {1: [], 2: [], 3: []}
    for recording, copy in pairs:
        more_f0, more_formants = praat_copy_agreement(TRACKS, recording, copy)
        f0 += more_f0
        for i in formants:
            formants[i] += more_formants[i]
    assert len(f0) >= 100 * len(recordings) // 2
    assert median_percent(f0) <= 3.0, median_percent(f0)
    for i, differences in formants.items():
        assert len(differences) >= 500, (i, len(differences))
        assert median_percent(differences) <= 8.0, (i, median_percent(differences))

