"""Our tracks of a recording beside Praat's: the recordings read, our
analysis run by the `recording_tracks` table tool, Praat's by
praat_tracks.praat, and the measures of agreement between them."""

import math
import os
import subprocess
import wave
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent


def read_recording(path, raw_rate=16000):
    """Samples (float32, full scale 1) and rate of a 16-bit WAV, or of raw
    16-bit little-endian samples at `raw_rate`."""
    path = Path(path)
    if path.suffix == ".raw":
        return np.fromfile(path, dtype="<i2").astype(np.float32) / 32768.0, raw_rate
    with wave.open(str(path)) as sound:
        assert sound.getsampwidth() == 2, path
        data = np.frombuffer(sound.readframes(sound.getnframes()), dtype="<i2")
        data = data.reshape(-1, sound.getnchannels())[:, 0]
        return data.astype(np.float32) / 32768.0, sound.getframerate()


def write_wav(path, samples, rate):
    pcm = np.clip(np.round(np.asarray(samples) * 32768.0), -32768, 32767).astype("<i2")
    with wave.open(str(path), "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(rate)
        sound.writeframes(pcm.tobytes())


def our_tracks(tool, samples, rate, ceiling=None):
    """Our frames as a list of dicts, and the formant ceiling used."""
    arguments = [tool, str(rate)] + ([str(ceiling)] if ceiling else [])
    output = subprocess.run(arguments, input=np.asarray(samples, dtype=np.float32).tobytes(),
                            check=True, capture_output=True).stdout.decode()
    lines = output.splitlines()
    ceiling_used = float(lines[0].split()[-1])
    body = [line for line in lines if not line.startswith("#")]
    names = body[0].split(",")
    frames = []
    for line in body[1:]:
        values = line.split(",")
        frame = {name: (value if name == "label" else float(value))
                 for name, value in zip(names, values)}
        frames.append(frame)
    return frames, ceiling_used


def praat_tracks(wav_path, frame_count, ceiling):
    """Praat's values at our frame times: a list of dicts with NaN where
    Praat has none."""
    output = subprocess.run(["praat", "--run", str(HERE / "praat_tracks.praat"),
                             str(Path(wav_path).resolve()), str(frame_count), str(ceiling)],
                            check=True, capture_output=True, text=True).stdout
    frames = []
    for line in output.splitlines():
        values = [float("nan") if v.startswith("--") else float(v) for v in line.split()]
        frames.append({"time_s": values[0], "f0_hz": values[1], "formants": values[2:6],
                       "bandwidths": values[6:10], "intensity_db": values[10]})
    return frames


# Both analyses are confident of a formant in a voiced frame where both
# find it with a bandwidth below this, and the frame is within 25 dB of the
# recording's loudest.
CONFIDENT_BANDWIDTH_HZ = 400.0
CONFIDENT_RANGE_DB = 25.0


def agreement(ours, praat, formant_share=0.05, f0_share=0.02):
    """Median relative differences of F0 (frames voiced in both) and of
    F1-F3 (frames where both are confident), the shares of those frames
    within `f0_share` and `formant_share`, and the frame counts."""
    loudest = max(frame["intensity_db"] for frame in ours)
    f0 = []
    formants = {1: [], 2: [], 3: []}
    for mine, theirs in zip(ours, praat):
        if mine["label"] != "voiced" or not math.isfinite(theirs["f0_hz"]):
            continue
        f0.append(abs(mine["f0_hz"] / theirs["f0_hz"] - 1))
        if mine["intensity_db"] < loudest - CONFIDENT_RANGE_DB:
            continue
        for i in (1, 2, 3):
            ours_hz, ours_bw = mine[f"F{i}_hz"], mine[f"B{i}_hz"]
            theirs_hz, theirs_bw = theirs["formants"][i - 1], theirs["bandwidths"][i - 1]
            if all(math.isfinite(v) for v in (ours_hz, ours_bw, theirs_hz, theirs_bw)) and \
                    ours_bw < CONFIDENT_BANDWIDTH_HZ and theirs_bw < CONFIDENT_BANDWIDTH_HZ:
                formants[i].append(abs(ours_hz / theirs_hz - 1))
    median = lambda values: float(np.median(values)) if values else float("nan")
    within = lambda values, share: float(np.mean(np.array(values) <= share)) if values else 0.0
    return {"f0": median(f0), "f0_within": within(f0, f0_share), "f0_frames": len(f0),
            "formants": {i: median(v) for i, v in formants.items()},
            "formants_within": {i: within(v, formant_share) for i, v in formants.items()},
            "formant_frames": {i: len(v) for i, v in formants.items()}}
