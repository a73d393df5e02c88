"""Shared inputs of the Python tests."""

import pathlib

import numpy as np
import pytest

examples = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"


def vowel_call(area=0.3, duration_ms=50.0, sections=8):
    """The seven synthesis inputs of a steady vowel of a uniform tube."""
    return dict(
        nss=sections,
        TAg0=[[0, duration_ms], [0.2, 0.2], [1, 1]],
        TAgP=[[0, duration_ms], [0.1, 0.1], [1, 1]],
        TF0=[[0, duration_ms], [120, 120], [1, 1]],
        TAF1=[[0, duration_ms], [1, 1], [-1, -1]],
        TAF2=np.full((sections, 2), area),
        dx=17.5 / sections,
    )


def float_wav_samples(path):
    """The samples of a WAV file of float32 samples."""
    data = pathlib.Path(path).read_bytes()
    at = 12
    while data[at : at + 4] != b"data":
        at += 8 + int.from_bytes(data[at + 4 : at + 8], "little")
    size = int.from_bytes(data[at + 4 : at + 8], "little")
    return np.frombuffer(data[at + 8 : at + 8 + size], dtype="<f4")


@pytest.fixture
def spread_rows():
    """Rows over the useful range of the parameters, some with an open port."""
    rows = np.random.default_rng(5).uniform(-2.5, 2.5, size=(60, 8))
    rows[:, 7] = np.where(np.arange(60) % 3 == 0, 0.0, np.abs(rows[:, 7]))
    return rows
