#!/usr/bin/env python3
"""Formants of many articulatory vectors, or copies of a corpus of
recordings, on a Dask cluster.

The rows of parameters form a Dask array cut into chunks of rows; every
chunk is one tractus.analyse_batch on a worker (map_blocks), which spreads
its rows over the worker's cores. A corpus is one task per recording, each
a tractus.copy on one thread of a worker. The workers need the tractus
package (PYTHONPATH or an installed copy) and read the data files of their
own copy.

    python3 dask_batch.py --rows 100000                  # a LocalCluster
    python3 dask_batch.py --address tcp://host:8786      # a running cluster
    python3 dask_batch.py --copy corpus/ --check         # copy every .wav of a folder
"""

import argparse
import os
import pathlib
import time
import wave

import dask.array as da
import numpy as np
from dask.distributed import Client, LocalCluster

import tractus

# Columns of the table one chunk returns: 8 formants, 8 bandwidths, 8
# amplitudes, the formant count and the closed-tract flag.
_columns = 3 * 8 + 2


def _analyse_chunk(block, threads, options):
    result = tractus.analyse_batch(block, threads=threads, **options)
    return np.hstack(
        [
            result.formants,
            result.bandwidths,
            result.amplitudes,
            result.counts[:, None],
            result.closed[:, None],
        ]
    )


def analyse_on_cluster(client, rows, chunk_rows=10000, threads=None, **options):
    """tractus.analyse_batch(rows, **options) computed chunk by chunk on the
    workers of `client`; `threads` per chunk (None: all cores of a worker).
    Returns a tractus.BatchResult equal to the local batch."""
    rows = np.asarray(rows, dtype=np.float64)
    if rows.ndim != 2 or rows.shape[1] != 8:
        raise ValueError(f"rows must be an N x 8 array, not of shape {rows.shape}")
    parameters = da.from_array(rows, chunks=(chunk_rows, 8))
    table = parameters.map_blocks(
        _analyse_chunk,
        threads,
        options,
        dtype=np.float64,
        chunks=(parameters.chunks[0], (_columns,)),
    )
    values = client.compute(table).result()
    return tractus.BatchResult(
        formants=values[:, 0:8],
        bandwidths=values[:, 8:16],
        amplitudes=values[:, 16:24],
        counts=values[:, 24].astype(np.int32),
        closed=values[:, 25].astype(bool),
    )


def _copy_one(index, signal, rate, options):
    try:
        return tractus.copy(signal, rate, threads=1, **options)
    except ValueError as refusal:
        return tractus.CopyRefused(str(refusal), index)


def copy_on_cluster(client, recordings, **options):
    """tractus.copy of every (signal, rate) pair of `recordings`, one task
    per recording on the workers of `client`, each on one thread. Returns a
    list in the order of the recordings, as tractus.copy_batch returns it:
    a CopyResult each, equal to the copy made alone, or a CopyRefused for a
    recording refused."""
    futures = [
        client.submit(_copy_one, index, np.asarray(signal, dtype=np.float32), rate, options,
                      pure=False)
        for index, (signal, rate) in enumerate(recordings)
    ]
    return client.gather(futures)


def read_recording(path):
    """A WAV file of 16-bit PCM as (samples, rate), its channels averaged."""
    with wave.open(str(path)) as sound:
        if sound.getsampwidth() != 2:
            raise ValueError(f"{path}: not 16-bit PCM")
        samples = np.frombuffer(sound.readframes(sound.getnframes()), dtype="<i2")
        samples = samples.reshape(-1, sound.getnchannels()).mean(axis=1) / 32768.0
        return samples.astype(np.float32), sound.getframerate()


def corpus_files(paths):
    """The .wav files the paths name: files as they are, folders' by name."""
    files = []
    for path in map(pathlib.Path, paths):
        files.extend(sorted(path.glob("*.wav")) if path.is_dir() else [path])
    return files


def spread_rows(count, seed=1):
    """Rows spread over the useful range of the seven parameters, port shut."""
    rows = np.random.default_rng(seed).uniform(-2.0, 2.0, size=(count, 8))
    rows[:, 7] = 0.0
    return rows


def copy_corpus(client, files, check):
    """Copies the files on the cluster and prints a line for each."""
    recordings = [read_recording(path) for path in files]
    start = time.perf_counter()
    copies = copy_on_cluster(client, recordings)
    seconds = time.perf_counter() - start
    speech = sum(len(signal) / rate for signal, rate in recordings)
    for path, copy in zip(files, copies):
        if isinstance(copy, Exception):
            print(f"{path.name:40s} refused: {copy}")
        else:
            print(f"{path.name:40s} {copy.duration:6.2f} s  {copy.speaker:6s} size {copy.size:.3f}")
    print(f"{len(files)} recordings, {speech:.1f} s of speech, copied in {seconds:.2f} s")
    if check:
        same = all(
            (isinstance(copy, Exception) and isinstance(alone, Exception)) or
            (not isinstance(copy, Exception) and not isinstance(alone, Exception) and
             copy.score == alone.score and np.array_equal(copy.signal, alone.signal))
            for copy, alone in zip(copies, tractus.copy_batch(recordings, threads=1)))
        print("identical to the copies made alone" if same else "DIFFERENT from the copies alone")
        if not same:
            raise SystemExit(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", help="scheduler of a running cluster (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=4, help="workers of the LocalCluster")
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--chunk-rows", type=int, default=10000)
    parser.add_argument("--copy", nargs="+", metavar="WAV",
                        help="copy these recordings (or folders of them) instead")
    parser.add_argument("--check", action="store_true", help="compare with the local batch")
    arguments = parser.parse_args()

    rows = spread_rows(arguments.rows) if not arguments.copy else None
    if arguments.address:
        client, cluster, threads = Client(arguments.address), None, None
    else:
        # One process per worker, the cores shared out among them.
        threads = max(1, (os.cpu_count() or 1) // arguments.workers)
        cluster = LocalCluster(n_workers=arguments.workers, threads_per_worker=1, processes=True)
        client = Client(cluster)
    try:
        client.run(lambda: __import__("tractus"))  # load the module before timing
        if arguments.copy:
            copy_corpus(client, corpus_files(arguments.copy), arguments.check)
            return
        start = time.perf_counter()
        result = analyse_on_cluster(client, rows, arguments.chunk_rows, threads)
        seconds = time.perf_counter() - start
        print(f"{len(result)} rows in {seconds:.2f} s: {len(result) / seconds:.0f} rows/s")
        if arguments.check:
            local = tractus.analyse_batch(rows)
            same = all(
                np.array_equal(getattr(result, name), getattr(local, name), equal_nan=True)
                for name in ("formants", "bandwidths", "amplitudes", "counts")
            )
            print("identical to the local batch" if same else "DIFFERENT from the local batch")
            if not same:
                raise SystemExit(1)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    main()
