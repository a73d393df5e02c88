"""Measurements of spoken phonemes from the sound alone: frame energy and
spectral centroid with numpy, voicing, pitch and formants with Praat."""

import subprocess
import wave
from pathlib import Path

import numpy as np

PRAAT_SCRIPT = Path(__file__).with_name("measure_speech.praat")
HARMONICITY_SCRIPT = Path(__file__).with_name("harmonicity.praat")
HELD_VOWEL_SCRIPT = Path(__file__).with_name("held_vowel_formants.praat")
FRAME_S = 0.005
# Voicing that lasts this long (s) is taken for the vowel.
SUSTAINED_S = 0.025


def read_wav(path):
    with wave.open(str(path)) as w:
        assert w.getsampwidth() == 2
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
        return samples / 32768.0, w.getframerate()


def frame_levels_db(signal, rate, frame_s=FRAME_S):
    """Level of each frame in dB (rms, 20 ms window centred on the frame)."""
    hop = int(round(frame_s * rate))
    half = int(0.01 * rate)
    levels = []
    for centre in range(0, len(signal), hop):
        chunk = signal[max(0, centre - half): centre + half]
        rms = np.sqrt(np.mean(chunk * chunk)) if len(chunk) else 0.0
        levels.append(20 * np.log10(max(rms, 1e-9)))
    return np.array(levels)


def low_stretch(levels, reference_db, drop_db, frame_s=FRAME_S):
    """The longest run of frames at least drop_db below reference_db: (start s, end s)."""
    low = levels <= reference_db - drop_db
    best, start = (0, 0), None
    for i, flag in enumerate(list(low) + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            if i - start > best[1] - best[0]:
                best = (start, i)
            start = None
    return best[0] * frame_s, best[1] * frame_s


def spectral_centroid(signal, rate, start_s, end_s):
    chunk = signal[int(start_s * rate): int(end_s * rate)]
    chunk = chunk * np.hanning(len(chunk))
    power = np.abs(np.fft.rfft(chunk)) ** 2
    freqs = np.fft.rfftfreq(len(chunk), 1.0 / rate)
    return float(np.sum(freqs * power) / np.sum(power))


def energy_share_above(signal, rate, start_s, end_s, above_hz):
    """The share of the power of a stretch that lies above `above_hz`."""
    chunk = signal[int(start_s * rate): int(end_s * rate)]
    chunk = chunk * np.hanning(len(chunk))
    power = np.abs(np.fft.rfft(chunk)) ** 2
    freqs = np.fft.rfftfreq(len(chunk), 1.0 / rate)
    return float(np.sum(power[freqs > above_hz]) / np.sum(power))


def harmonicity_db(path, start_s, end_s):
    """Praat's mean harmonics-to-noise ratio (dB, cross-correlation) of a stretch."""
    out = subprocess.run(
        ["praat", "--run", str(HARMONICITY_SCRIPT), str(path), str(start_s), str(end_s)],
        check=True, capture_output=True, text=True).stdout
    return float(out.split()[0])


def rms_db(signal, rate, start_s, end_s):
    chunk = signal[int(start_s * rate): int(end_s * rate)]
    return 10 * np.log10(np.mean(chunk * chunk) + 1e-20)


def praat(path, start_s=0.0, end_s=0.0):
    """Praat's pitch frames [(t, f0 or nan)] and, for end_s > start_s, the mean F1-F3."""
    out = subprocess.run(
        ["praat", "--run", str(PRAAT_SCRIPT), str(path), str(start_s), str(end_s)],
        check=True, capture_output=True, text=True).stdout
    pitch, formants = [], []
    for line in out.splitlines():
        words = line.split()
        if words[0] == "pitch":
            value = float("nan") if words[2].startswith("--") else float(words[2])
            pitch.append((float(words[1]), value))
        elif words[0] == "formant":
            formants.append(float(words[2]))
    return np.array(pitch), formants


def held_vowel_formants(path, start_s, end_s, ceiling_hz):
    """Praat's median F1-F3 (Hz) over a stretch, five formants below ceiling_hz."""
    out = subprocess.run(
        ["praat", "--run", str(HELD_VOWEL_SCRIPT), str(path), str(start_s), str(end_s),
         str(ceiling_hz)], check=True, capture_output=True, text=True).stdout
    return [float(line.split()[2]) for line in out.splitlines() if line.startswith("formant")]


def voiced_runs(pitch):
    """(start, end) in s of each run of voiced pitch frames."""
    runs, start = [], None
    step = pitch[1, 0] - pitch[0, 0]
    for t, f in pitch:
        if not np.isnan(f) and start is None:
            start = t
        elif np.isnan(f) and start is not None:
            runs.append((start, t - step))
            start = None
    if start is not None:
        runs.append((start, pitch[-1, 0]))
    return runs


def unvoiced_gaps(pitch):
    """(start, end) in s of each stretch between two voiced runs."""
    runs = voiced_runs(pitch)
    return [(a[1], b[0]) for a, b in zip(runs, runs[1:])]


def stop_closure_and_vot(path, drop_db=25.0):
    """From the sound of vowel-stop-vowel: the closure (s, e) as the longest
    stretch drop_db below the vowels' level, the release as the first frame
    after its middle 10 dB above the closure's level, and the voice onset time (s)
    from the release to the start of the first sustained voicing after
    it (a burst's noise can pass for a few voiced frames); 0 when the
    voicing of the closure goes on through the release."""
    signal, rate = read_wav(path)
    levels = frame_levels_db(signal, rate)
    vowel_db = np.percentile(levels, 90)
    skip = int(0.05 / FRAME_S)  # leave out the onset and offset of the utterance
    start, end = low_stretch(levels[skip:-skip], vowel_db, drop_db)
    start, end = start + skip * FRAME_S, end + skip * FRAME_S
    closure_db = np.median(levels[int(start / FRAME_S): int(end / FRAME_S)])
    middle = int(0.5 * (start + end) / FRAME_S)
    release = next(i for i in range(middle, len(levels)) if levels[i] > closure_db + 10) * FRAME_S
    pitch, _ = praat(path)
    onset = next(max(a, release) for a, b in voiced_runs(pitch)
                 if b - max(a, release) >= SUSTAINED_S)
    return (start, end), vowel_db - closure_db, release, onset - release


def fricative_measures(path):
    """From the sound of vowel-fricative-vowel: the longest unvoiced stretch
    between two voiced runs (s, e), and the spectral centroid (Hz) of its
    middle half."""
    signal, rate = read_wav(path)
    pitch, _ = praat(path)
    start, end = max(unvoiced_gaps(pitch), key=lambda gap: gap[1] - gap[0])
    quarter = 0.25 * (end - start)
    return (start, end), spectral_centroid(signal, rate, start + quarter, end - quarter)


def nasal_murmur(path, middle_s, drop_db=5.0):
    """From the sound of vowel-nasal-vowel: the murmur (s, e) as the stretch
    around middle_s at least drop_db below the vowels' level, how far its
    median level lies below them (dB), the spectral centroid (Hz) of its
    middle half, and the share of Praat's pitch frames in it that are
    voiced."""
    signal, rate = read_wav(path)
    levels = frame_levels_db(signal, rate)
    vowel_db = np.percentile(levels, 90)
    low = levels <= vowel_db - drop_db
    first = last = int(round(middle_s / FRAME_S))
    if not low[first]:
        return (middle_s, middle_s), 0.0, 0.0, 0.0
    while first > 0 and low[first - 1]:
        first -= 1
    while last + 1 < len(levels) and low[last + 1]:
        last += 1
    start, end = first * FRAME_S, (last + 1) * FRAME_S
    depth_db = vowel_db - np.median(levels[first: last + 1])
    quarter = 0.25 * (end - start)
    centroid = spectral_centroid(signal, rate, start + quarter, end - quarter)
    pitch, _ = praat(path)
    inside = (pitch[:, 0] >= start) & (pitch[:, 0] <= end)
    voiced = float(np.mean(~np.isnan(pitch[inside, 1])))
    return (start, end), depth_db, centroid, voiced
