#!/usr/bin/env python3
"""Time per section (tube) per simulation step: tractus against Praat.

Runs Praat's articulatory synthesiser (praat_articulatory.praat: 1 s of a
vowel, 89 tubes, 22050 Hz x 25 steps per sample) and the tractus moving and
steady vowels of the synthesis benchmark (1 s at 10 kHz, three steps per
sample), alternately on one pinned core, and prints the medians. A Pink
Trombone package is not on the npm registry under that name, and
VocalTractLab is not obtainable here: neither is measured.

    bench/synthesis/peer_timing.py [--core 12] [--runs 5] [--bench build/bench/synthesis/synthesis_benchmarks]
"""

import argparse
import json
import statistics
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
TRACTUS_STEPS = 30000  # 1 s at 10 kHz, three network steps per sample


def praat(core):
    out = subprocess.run(["taskset", "-c", str(core), "praat", "--run",
                          str(HERE / "praat_articulatory.praat"), "25"],
                         capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), float(out[1])


def tractus(core, bench, name):
    out = subprocess.run(["taskset", "-c", str(core), bench, f"--benchmark_filter={name}$",
                          "--benchmark_format=json", "--benchmark_min_time=0.5"],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["benchmarks"][0]["real_time"] * 1e-3  # ms -> s


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--core", type=int, default=12)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--bench", default=str(ROOT / "build/bench/synthesis/synthesis_benchmarks"))
    options = parser.parse_args()
    cases = {"tractus moving vowel, nss 17": ("BM_synthesise_one_second_moving/17", 17),
             "tractus moving vowel, nss 40": ("BM_synthesise_one_second_moving/40", 40),
             "tractus steady vowel, nss 17": ("BM_synthesise_one_second/17", 17)}
    times = {name: [] for name in cases}
    praat_times = []
    for _ in range(options.runs):
        praat_times.append(praat(options.core))
        for name, (benchmark, _) in cases.items():
            times[name].append(tractus(options.core, options.bench, benchmark))
    seconds = statistics.median(t for t, _ in praat_times)
    per_tube = statistics.median(p for _, p in praat_times)
    print(f"{'Praat 1 s vowel, 89 tubes, 551250 steps':42} {seconds * 1e3:8.1f} ms  "
          f"{per_tube:6.1f} ns per tube per step")
    for name, (_, sections) in cases.items():
        median = statistics.median(times[name])
        print(f"{name:42} {median * 1e3:8.2f} ms  "
              f"{median / (TRACTUS_STEPS * sections) * 1e9:6.1f} ns per section per step")


if __name__ == "__main__":
    main()
