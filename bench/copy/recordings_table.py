"""The table of copied recordings: for each of the pocketsphinx test
recordings (real speakers) and our own `tractus say` speech, its duration,
the speaker and size the copy finds, our analysis against Praat's (median
F1-F3 and F0 differences where both are confident), the copy's sound against
the recording, both measured by Praat (the same medians), and the time of
the copy on one core. Prints; asserts nothing.

    /usr/bin/python3 bench/copy/recordings_table.py --build build
"""

import argparse
import math
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "recording"))
from recording_tracks import (CONFIDENT_BANDWIDTH_HZ, CONFIDENT_RANGE_DB, agreement,  # noqa: E402
                              our_tracks, praat_tracks, read_recording, write_wav)

SPEECH = Path("/usr/share/pocketsphinx/test/data")
RECORDINGS = ["goforward.raw", "numbers.raw", "something.raw"] + \
    [f"cards/00{i}.wav" for i in range(1, 6)] + \
    [f"librivox/sense_and_sensibility_01_austen_64kb-0{n}.wav" for n in (870, 880, 890, 920, 930)]
SENTENCE = "HH AH0 L OW1 W ER1 L D _ HH AW1 AA1 R Y UW1 T AH0 D EY1"


def praat_agreement(recording, copy):
    """Median differences of Praat's F1-F3 and F0 of the copy from the
    recording's, over frames where Praat is confident on both."""
    loudest = max(frame["intensity_db"] for frame in recording if math.isfinite(frame["intensity_db"]))
    f0, formants = [], {1: [], 2: [], 3: []}
    for a, b in zip(recording, copy):
        if not (math.isfinite(a["f0_hz"]) and math.isfinite(b["f0_hz"])):
            continue
        f0.append(abs(b["f0_hz"] / a["f0_hz"] - 1))
        if a["intensity_db"] < loudest - CONFIDENT_RANGE_DB:
            continue
        for i in (1, 2, 3):
            values = (a["formants"][i - 1], b["formants"][i - 1], a["bandwidths"][i - 1],
                      b["bandwidths"][i - 1])
            if all(math.isfinite(v) for v in values) and max(values[2:]) < CONFIDENT_BANDWIDTH_HZ:
                formants[i].append(abs(values[1] / values[0] - 1))
    median = lambda v: 100 * float(np.median(v)) if v else float("nan")
    return [median(formants[i]) for i in (1, 2, 3)], median(f0)


def row(name, samples, rate, arguments, folder):
    wav = folder / "recording.wav"
    write_wav(wav, samples, rate)
    ours, ceiling = our_tracks(arguments.build / "tests/recording/recording_tracks", samples, rate)
    praat_recording = praat_tracks(wav, len(ours), ceiling)
    ours_vs_praat = agreement(ours, praat_recording)
    sound = folder / "copy.f32"
    output = subprocess.run(
        [str(arguments.build / "bench/copy/copy_recording_tool"), str(rate), "auto", str(sound),
         str(ROOT), str(arguments.build / "share/tractus")],
        input=np.asarray(samples, dtype=np.float32).tobytes(), capture_output=True, check=True)
    header = output.stdout.decode().splitlines()[0].split()
    speaker, size, seconds = header[2], float(header[4]), float(header[10])
    copy = np.fromfile(sound, dtype=np.float32)[:len(samples)]
    write_wav(folder / "copy.wav", copy, rate)
    copy_formants, copy_f0 = praat_agreement(praat_recording,
                                             praat_tracks(folder / "copy.wav", len(ours), ceiling))
    f = ours_vs_praat["formants"]
    print(f"{name:24s} {len(samples) / rate:5.2f} {speaker:6s} {size:5.3f} "
          f"{100 * f[1]:4.1f} {100 * f[2]:4.1f} {100 * f[3]:4.1f} {100 * ours_vs_praat['f0']:5.2f} | "
          f"{copy_formants[0]:5.1f} {copy_formants[1]:5.1f} {copy_formants[2]:5.1f} {copy_f0:5.2f} | "
          f"{seconds:5.2f}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    arguments = parser.parse_args()
    arguments.build = arguments.build.resolve()
    print("recording                dur s  found  size  | ours vs Praat: F1 F2 F3 % F0 % | "
          "copy vs recording (Praat): F1 F2 F3 % F0 % | copy s")
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        for name in RECORDINGS:
            if (SPEECH / name).is_file():
                samples, rate = read_recording(SPEECH / name)
                row(Path(name).stem[-12:], samples, rate, arguments, folder)
        for speaker in ("male", "female", "child"):
            path = folder / f"say_{speaker}.wav"
            subprocess.run([str(arguments.build / "bin/tractus"), "--data", str(ROOT), "say", SENTENCE,
                            "--speaker", speaker, "--rate", "16000", "-o", str(path)], check=True)
            samples, rate = read_recording(path)
            row(f"say ({speaker})", samples, rate, arguments, folder)


if __name__ == "__main__":
    main()
