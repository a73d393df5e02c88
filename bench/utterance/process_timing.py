#!/usr/bin/env python3
"""Whole processes where a user waits: tractus say against espeak-ng, and start-up.

Times, with hyperfine on one pinned core, the commands below as processes
(no shell between), in rounds that take every command in turn, and prints
the median of each command's per-round medians and the ratios:

- `/bin/true`, the floor of starting any process;
- `tractus analyse --preset AA`, start-up and one analysis;
- `tractus say` of "the cat sat on the mat" in phonemes at --tempo 0.7
  (3.05 s of speech) at 10000 Hz and at 22050 Hz, the WAV written;
- `espeak-ng -s 90` of "the cat sat on the mat" (3.03 s at its own
  22050 Hz), the WAV written.

The compute of the analysis alone comes from `BM_analyse/0` of the analysis
benchmark, so that start-up can be told from the work.

--before names another build's tool, whose commands join every round, so
that two builds are compared side by side.

    bench/utterance/process_timing.py [--core 12] [--rounds 5] [--tractus build/bin/tractus]
                                      [--before other/build/bin/tractus]
"""

import argparse
import json
import statistics
import subprocess
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SENTENCE_PHONEMES = "DH AH0 K AE1 T S AE1 T AA1 N DH AH0 M AE1 T"
SENTENCE_TEXT = "the cat sat on the mat"


def commands(tractus, scratch):
    say = [tractus, "say", "--tempo", "0.7", SENTENCE_PHONEMES, "-o"]
    return {
        "/bin/true": ["/bin/true"],
        "tractus analyse --preset AA": [tractus, "analyse", "--preset", "AA"],
        "tractus say, 3 s, 10000 Hz": say + [f"{scratch}/say10000.wav", "--rate", "10000"],
        "tractus say, 3 s, 22050 Hz": say + [f"{scratch}/say22050.wav", "--rate", "22050"],
        "espeak-ng, 3 s, 22050 Hz": ["espeak-ng", "-s", "90", "-w", f"{scratch}/espeak.wav",
                                     SENTENCE_TEXT],
    }


def one_round(core, cases, scratch):
    """Each command's median of one hyperfine run, in seconds."""
    report = Path(scratch) / "round.json"
    argv = ["taskset", "-c", str(core), "hyperfine", "-N", "--warmup", "5", "--runs", "40",
            "--style", "none", "--export-json", str(report)]
    # hyperfine -N splits a command at its spaces: quote the words that hold spaces.
    for words in cases.values():
        argv.append(" ".join(f"'{w}'" if " " in w else w for w in words))
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    results = json.loads(report.read_text())["results"]
    return {name: result["median"] for name, result in zip(cases, results)}


def analysis_compute(core, bench):
    out = subprocess.run(["taskset", "-c", str(core), bench, "--benchmark_filter=BM_analyse/0$",
                          "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    medians = [b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[medians[0]["time_unit"]]
    return medians[0]["real_time"] * scale


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--core", type=int, default=12)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--tractus", default=str(ROOT / "build/bin/tractus"))
    parser.add_argument("--before", help="another build's tool, timed beside this one")
    parser.add_argument("--analysis-bench", default=str(ROOT / "build/bench/analysis/analysis_bench"))
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        cases = commands(options.tractus, scratch)
        if options.before:
            for name, words in commands(options.before, f"{scratch}/before").items():
                if words[0] == options.before:
                    cases[f"before: {name}"] = words
            Path(scratch, "before").mkdir()
        rounds = [one_round(options.core, cases, scratch) for _ in range(options.rounds)]
    median = {name: statistics.median(r[name] for r in rounds) for name in cases}
    for name, seconds in median.items():
        print(f"{name:32} {seconds * 1e3:7.2f} ms")
    espeak = median["espeak-ng, 3 s, 22050 Hz"]
    for name in median:
        if " say, " in name:
            print(f"{name} / espeak-ng: {median[name] / espeak:5.2f}")
    compute = analysis_compute(options.core, options.analysis_bench)
    floor = median["/bin/true"] + compute
    print(f"analysis compute (BM_analyse/0): {compute * 1e3:.3f} ms")
    for name in median:
        if "analyse" in name:
            print(f"{name} / (/bin/true + compute): {median[name] / floor:.2f}")


if __name__ == "__main__":
    main()
