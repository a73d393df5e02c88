"""The table of copied recordings: for each of the pocketsphinx test
recordings (real speakers) and our own `tractus say` speech, its duration,
the speaker and size the copy finds, our analysis against Praat's (median
F1-F3 and F0 differences where both are confident), the copy's sound against
the recording, both measured by Praat (the same medians), and the words of
what it says that the recognizer of the intelligibility benchmark hears in
the recording and in its copy. The copies are made by `tractus copy` of the
whole folder; its time is printed. Prints; asserts nothing.

    /usr/bin/python3 bench/copy/recordings_table.py --build build
"""

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "copy"))
from copy_measures import (agreement_of_analysis, copy_corpus, copy_summary,  # noqa: E402
                           median_percent, pcm16_bytes, praat_copy_agreement, present_recordings,
                           read_recording, words_recognised)

SENTENCE = "HH AH0 L OW1 W ER1 L D _ HH AW1 AA1 R Y UW1 T AH0 D EY1"
SENTENCE_WORDS = "hello world how are you today"


def our_speech(tool, folder):
    """The sentence spoken by each speaker, as recordings."""
    spoken = []
    for speaker in ("male", "female", "child"):
        path = folder / f"say_{speaker}.wav"
        subprocess.run([tool, "--data", str(ROOT), "say", SENTENCE, "--speaker", speaker, "--rate",
                        "16000", "-o", str(path), "--quiet"], check=True)
        samples, rate = read_recording(path)
        spoken.append((f"say ({speaker})", samples, rate, SENTENCE_WORDS))
    return spoken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--jobs", type=int, help="recordings copied at once (default: all cores)")
    arguments = parser.parse_args()
    build = arguments.build.resolve()
    tool = str(build / "bin" / "tractus")
    tracks = str(build / "tests" / "recording" / "recording_tracks")
    try:
        sys.path.insert(0, str(ROOT / "bench" / "intelligibility"))
        import recognizer
        judge = recognizer.Recognizer()
    except ImportError:
        judge = None
        print("pocketsphinx is missing: no words are recognised")
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        recordings = present_recordings() + our_speech(tool, folder)
        pairs, seconds = copy_corpus(tool, recordings, folder, arguments.jobs)
        found = copy_summary(folder)
        speech = sum(len(samples) / rate for _, samples, rate, _ in recordings)
        print(f"{len(recordings)} recordings, {speech:.1f} s, copied by tractus copy in "
              f"{seconds:.2f} s ({arguments.jobs or 'all'} jobs)\n")
        print("recording         dur s  found   size  | ours vs Praat: F1 F2 F3 %  F0 % | "
              "copy vs recording (Praat): F1 F2 F3 %  F0 % | words heard: recording copy")
        pooled = {"f0": [], 1: [], 2: [], 3: []}
        said = heard = heard_copy = 0
        for (name, samples, rate, transcript), (recording, copy) in zip(recordings, pairs):
            row = found[recording.name]
            ours = agreement_of_analysis(tracks, recording)
            f0, formants = praat_copy_agreement(tracks, recording, copy)
            if not name.startswith("say"):
                pooled["f0"] += f0
                for i in (1, 2, 3):
                    pooled[i] += formants[i]
            words = "      (no transcript)"
            if judge is not None and transcript is not None:
                count = len(transcript.split())
                original = words_recognised(judge.words(pcm16_bytes(recording)), transcript)
                copied = words_recognised(judge.words(pcm16_bytes(copy)), transcript)
                words = f"{original:6d}/{count:<3d} {copied:3d}/{count:<3d}"
                if not name.startswith("say"):
                    said, heard, heard_copy = said + count, heard + original, heard_copy + copied
            f = ours["formants"]
            print(f"{Path(name).stem[-16:]:16s} {len(samples) / rate:5.2f}  {row['speaker']:6s} "
                  f"{float(row['size']):5.3f} | {100 * f[1]:4.1f} {100 * f[2]:4.1f} "
                  f"{100 * f[3]:4.1f} {100 * ours['f0']:5.2f} | "
                  f"{median_percent(formants[1]):5.1f} {median_percent(formants[2]):5.1f} "
                  f"{median_percent(formants[3]):5.1f} {median_percent(f0):5.2f} | {words}",
                  flush=True)
        print(f"\nreal speakers together: copy vs recording (Praat) F1 "
              f"{median_percent(pooled[1]):.1f} %, F2 {median_percent(pooled[2]):.1f} %, F3 "
              f"{median_percent(pooled[3]):.1f} %, F0 {median_percent(pooled['f0']):.2f} %")
        if said:
            print(f"words heard of {said}: {heard} in the recordings ({100 * heard / said:.0f} %), "
                  f"{heard_copy} in the copies ({100 * heard_copy / said:.0f} %); the copies' rate "
                  f"is {heard_copy / heard:.2f} of the recordings' (wanted: at least 0.5)")


if __name__ == "__main__":
    main()
