"""The example scripts: the Dask batch on a LocalCluster of worker processes
equals the local batch; the vowel plot writes a PNG."""

import importlib.util
import os
import subprocess
import sys

import numpy as np
import pytest

import tractus
from conftest import examples


def load_example(name):
    spec = importlib.util.spec_from_file_location(name, examples / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_dask_batch_on_a_local_cluster_equals_the_local_batch():
    pytest.importorskip("dask.distributed")
    from dask.distributed import Client, LocalCluster

    dask_batch = load_example("dask_batch")
    rows = dask_batch.spread_rows(3000, seed=4)
    rows[::5, 7] = 0.3
    expected = tractus.analyse_batch(rows, nasal=True)
    with LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        result = dask_batch.analyse_on_cluster(client, rows, chunk_rows=700, threads=2,
                                               nasal=True)
    for name in ("formants", "bandwidths", "amplitudes"):
        np.testing.assert_array_equal(getattr(result, name), getattr(expected, name))
    np.testing.assert_array_equal(result.counts, expected.counts)
    np.testing.assert_array_equal(result.closed, expected.closed)


def test_dask_copies_a_corpus_on_a_local_cluster_as_each_recording_alone():
    pytest.importorskip("dask.distributed")
    from dask.distributed import Client, LocalCluster

    dask_batch = load_example("dask_batch")
    corpus = [tractus.say(text, speaker=speaker, rate=16000)[:2]
              for text, speaker in (("AY1 W UH1 D", "male"), ("HH AW1 AA1 R Y UW1", "female"),
                                    ("T AH0 D EY1", "child"), ("M AY1 L AA1 R", "male"))]
    corpus.insert(2, (np.zeros(8000, dtype=np.float32), 16000))
    with LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        copies = dask_batch.copy_on_cluster(client, corpus)
    assert len(copies) == len(corpus)
    assert isinstance(copies[2], tractus.CopyRefused) and copies[2].index == 2
    for copy, (signal, rate) in zip(copies[:2] + copies[3:], corpus[:2] + corpus[3:]):
        alone = tractus.copy(signal, rate, threads=1)
        assert copy.score == alone.score
        np.testing.assert_array_equal(copy.signal, alone.signal)
        for name in alone.frames:
            np.testing.assert_array_equal(copy.frames[name], alone.frames[name])
        assert (copy.speaker, copy.size) == (alone.speaker, alone.size)


def test_plot_vowel_writes_a_png(tmp_path):
    output = tmp_path / "vowel.png"
    completed = subprocess.run(
        [sys.executable, str(examples / "plot_vowel.py"), "--preset", "IY", "--output",
         str(output)],
        capture_output=True, text=True, env=os.environ.copy(), timeout=120,
    )
    assert completed.returncode == 0, completed.stderr
    assert output.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert output.stat().st_size > 10000
    assert "formants" in completed.stdout
