#!/usr/bin/env python3
"""How the cost of `tractus synth` grows with the length of the score.

Prints the median wall time of 30 s and 300 s of speech and their ratio
(linear cost gives 10; also with the time of a 1 s score, start-up and
data files, taken off both), and the peak resident memory of a 600 s synthesis
against its float32 signal, the memory of a 1 s synthesis taken as the
constant part. Each score changes its tract shape every 250 ms, and the
nasal ones open the velum for half of every second.

    bench/synthesis/length_scaling.py [--tool build/bin/tractus] [--runs 3]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
RATE_HZ = 10000
SHAPE_MS = 250.0


def score(seconds, nasal):
    """A score of `seconds` s: voiced throughout, F0 and tract shape moving."""
    steady = json.loads((ROOT / "examples/scores/steady_vowel.json").read_text())
    diphthong = json.loads((ROOT / "examples/scores/diphthong.json").read_text())
    shapes = [steady["area_functions"][0]["areas"], diphthong["area_functions"][-1]["areas"]]
    end_ms = 1000.0 * seconds
    columns = []
    t, k = 0.0, 0
    while t <= end_ms:
        columns.append({"time_ms": t, "kind": 2, "noise_offset": -1, "areas": shapes[k % 2]})
        t, k = t + SHAPE_MS, k + 1
    result = {
        "nss": 17,
        "dx": steady["dx"],
        "TAg0": [[0, 0, 1], [50, 0.05, 2], [end_ms - 50, 0.05, 1], [end_ms, 0, 2]],
        "TAgP": [[0, 0, 1], [50, 0.2, 2], [end_ms - 50, 0.2, 1], [end_ms, 0, 2]],
        "TF0": [[1000.0 * s, 120 if s % 2 == 0 else 100, 2] for s in range(int(seconds) + 1)],
        "area_functions": columns,
    }
    if nasal:
        result["velum"] = [[1000.0 * s + offset, area, 2] for s in range(int(seconds))
                           for offset, area in ((0, 0), (100, 0.3), (500, 0.3), (600, 0))]
    return result


def run(tool, score_path, out_path):
    """Wall time (s) and peak resident memory (bytes) of one synthesis."""
    start = time.perf_counter()
    process = subprocess.Popen([tool, "--data", str(ROOT), "synth", str(score_path), "-o",
                                str(out_path), "--format", "float"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{tool} failed: {process.stderr.read().decode()}")
    return elapsed, usage.ru_maxrss * 1024  # Linux reports kilobytes


def measure(tool, folder, seconds, nasal, runs):
    path = folder / f"score_{seconds}_{int(nasal)}.json"
    path.write_text(json.dumps(score(seconds, nasal)))
    results = [run(tool, path, folder / "out.wav") for _ in range(runs)]
    return statistics.median(t for t, _ in results), max(m for _, m in results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default=str(ROOT / "build/bin/tractus"))
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        for nasal in (False, True):
            kind = "nasal" if nasal else "oral"
            start, _ = measure(options.tool, folder, 1, nasal, options.runs)
            short, _ = measure(options.tool, folder, 30, nasal, options.runs)
            long, _ = measure(options.tool, folder, 300, nasal, options.runs)
            print(f"{kind:5}  30 s: {short:7.3f} s   300 s: {long:7.3f} s   "
                  f"ratio {long / short:5.2f} (linear: 10, target at most 12); "
                  f"less the {start:.3f} s of a 1 s score: {(long - start) / (short - start):5.2f}")
        for nasal in (False, True):
            kind = "nasal" if nasal else "oral"
            _, base = measure(options.tool, folder, 1, nasal, options.runs)
            _, peak = measure(options.tool, folder, 600, nasal, 1)
            signal = 4 * (600 * RATE_HZ + 1)
            print(f"{kind:5}  600 s: peak RSS {peak / 2**20:7.1f} MiB, 1 s: {base / 2**20:6.1f} MiB, "
                  f"signal {signal / 2**20:5.1f} MiB: (peak - 1 s) / signal = "
                  f"{(peak - base) / signal:4.2f} (target at most 1.2)")


if __name__ == "__main__":
    main()
