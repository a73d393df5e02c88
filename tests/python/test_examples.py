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
