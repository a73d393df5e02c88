"""English text as `tractus say --text` speaks and labels it, measured on the sound: Praat reads
the TextGrid with the WAV; each stop's closure and each sibilant's noise lie inside the phone
the TextGrid gives it; a stressed vowel is longer and higher than the same vowel unstressed; a
question rises over its last word and a statement falls."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

from speech_acoustics import read_wav

TOOL = os.environ["TRACTUS_TOOL"]
DATA = os.environ["TRACTUS_DATA"]
READ_LABELS = Path(__file__).with_name("read_labels.praat")
SPEAKERS = ["male", "female", "child"]
# Frames of the level and the spectrum: 10 ms windows every 2 ms, so that a
# boundary is found within about 5 ms.
HOP_S = 0.002
WINDOW_S = 0.010
# What a window straddling a boundary may blur it by.
BLUR_S = 0.010
STOPS = {"P", "B", "T", "D", "K", "G"}
# The fricatives whose noise stands out of the sound: the voiceless
# sibilants. (The voiced ones' noise lies under their voicing, and F, TH and
# HH are as faint as a pause, so a band's share cannot find them.)
SIBILANTS = {"S", "SH"}


def say(tmp_path, text, *options):
    """The WAV and the TextGrid of the text."""
    stem = tmp_path / "".join(c for c in text if c.isalpha())
    wav, grid = stem.with_suffix(".wav"), stem.with_suffix(".TextGrid")
    subprocess.run([TOOL, "--data", DATA, "say", "--text", text, "-o", str(wav), "--textgrid",
                    str(grid), "--quiet", *options], check=True)
    return wav, grid


def praat_labels(wav, grid):
    """The tiers of the TextGrid as Praat reads it with the sound: {name: [(start s, end s,
    label)]} (a point tier's items have start == end), the sound's duration and Praat's pitch
    frames [(t, f0 or nan)]."""
    out = subprocess.run(["praat", "--run", str(READ_LABELS), str(wav), str(grid)],
                         check=True, capture_output=True, text=True).stdout
    tiers, pitch, duration, tier = {}, [], None, None
    for line in out.splitlines():
        words = line.split(" ")
        if words[0] == "tier":
            tier = tiers.setdefault(words[2], [])
        elif words[0] == "interval":
            tier.append((float(words[2]), float(words[3]), " ".join(words[4:])))
        elif words[0] == "point":
            tier.append((float(words[2]), float(words[2]), " ".join(words[3:])))
        elif words[0] == "duration":
            duration = float(words[1])
        elif words[0] == "pitch":
            pitch.append((float(words[1]),
                          float("nan") if words[2].startswith("--") else float(words[2])))
    return tiers, duration, np.array(pitch)


def labelled(intervals):
    return [(start, end, label) for start, end, label in intervals if label]


def frames(wav):
    """Per frame: its time (s), its level (dB) and the share of its power above 2 kHz."""
    signal, rate = read_wav(wav)
    half, hop = int(WINDOW_S * rate / 2), int(HOP_S * rate)
    times, levels, high = [], [], []
    for centre in range(half, len(signal) - half, hop):
        chunk = signal[centre - half: centre + half]
        power = np.abs(np.fft.rfft(chunk * np.hanning(len(chunk)))) ** 2
        freqs = np.fft.rfftfreq(len(chunk), 1.0 / rate)
        times.append(centre / rate)
        levels.append(10 * np.log10(max(np.mean(chunk * chunk), 1e-18)))
        high.append(power[freqs > 2000].sum() / max(power.sum(), 1e-30))
    return np.array(times), np.array(levels), np.array(high)


def longest_run(times, flags, start, end):
    """The longest run of flagged frames between start and end (s), as (first, last) times."""
    best, first = None, None
    inside = [(t, f) for t, f in zip(times, flags) if start <= t <= end] + [(end, False)]
    for t, flag in inside:
        if flag and first is None:
            first = last = t
        elif flag:
            last = t
        elif first is not None:
            if best is None or last - first > best[1] - best[0]:
                best = (first, last)
            first = None
    return best


def test_hello_world_opens_in_praat_with_its_words_and_phones(tmp_path):
    wav, grid = say(tmp_path, "Hello, world.")
    tiers, duration, _ = praat_labels(wav, grid)
    assert list(tiers) == ["words", "phones", "releases"]
    assert [label for _, _, label in labelled(tiers["words"])] == ["hello", "world"]
    assert " ".join(label for _, _, label in labelled(tiers["phones"])) == "HH AH0 L OW1 W ER1 L D"
    assert [label for _, _, label in tiers["releases"]] == ["D"]
    # The grid covers the sound, and each word its phones.
    assert tiers["phones"][-1][1] == pytest.approx(duration, abs=1e-4)
    world = labelled(tiers["words"])[1]
    assert (world[0], world[1]) == (labelled(tiers["phones"])[4][0], labelled(tiers["phones"])[-1][1])


# Sentences whose stops and sibilants stand between vowels or sonorants, or at the ends (two
# stops in a row would share one closure).
STOP_SENTENCES = ["Kitty taught a fishy topic.", "Bobby saw a shaggy puppy.", "Hello, world.",
                  "We saw a fishy ship."]
# Sibilants at the start and the end of words, between vowels, after a pause ("We saw") and
# before a nasal ("sang", "song").
SIBILANT_SENTENCES = ["Kitty taught a fishy topic.", "Bobby saw a shaggy puppy.",
                      "Messy Cassie is bossy.", "We saw a fishy ship.", "She sang a song."]


@pytest.mark.parametrize("text", STOP_SENTENCES)
def test_each_stop_closes_inside_its_phone_and_releases_where_the_grid_says(tmp_path, text):
    wav, grid = say(tmp_path, text)
    tiers, _, _ = praat_labels(wav, grid)
    releases = [time for time, _, _ in tiers["releases"]]
    stops = [p for p in labelled(tiers["phones"]) if p[2] in STOPS]
    assert len(stops) == len(releases) > 0
    times, levels, _ = frames(wav)
    vowel_db = np.percentile(levels, 90)
    for (start, end, phone), release in zip(stops, releases):
        # The closure: the longest stretch 25 dB below the vowels, looked for
        # well beyond the phone.
        closure = longest_run(times, levels <= vowel_db - 25, start - 0.05, end + 0.05)
        assert closure is not None, f"{phone} at {start:.3f} s: no closure"
        assert start - BLUR_S <= closure[0] and closure[1] <= end + BLUR_S, \
            f"{phone} [{start:.3f}, {end:.3f}] s: closure {closure}"
        assert start < release < end
        assert closure[1] - closure[0] >= 0.5 * (release - start), \
            f"{phone}: closure {closure} is short of its release at {release:.3f} s"


@pytest.mark.parametrize("text", SIBILANT_SENTENCES)
def test_each_sibilants_noise_lies_inside_its_phone(tmp_path, text):
    # Noise: most of the power above 2 kHz, at most 50 dB below the vowels.
    wav, grid = say(tmp_path, text)
    tiers, _, _ = praat_labels(wav, grid)
    times, levels, high = frames(wav)
    vowel_db = np.percentile(levels, 90)
    noisy = (high >= 0.5) & (levels >= vowel_db - 50)
    checked = 0
    for start, end, phone in labelled(tiers["phones"]):
        if phone not in SIBILANTS:
            continue
        checked += 1
        noise = longest_run(times, noisy, start - 0.05, end + 0.05)
        assert noise is not None, f"{phone} at {start:.3f} s: no noise"
        assert start - BLUR_S <= noise[0] and noise[1] <= end + BLUR_S, \
            f"{phone} [{start:.3f}, {end:.3f}] s: noise {noise}"
        assert noise[1] - noise[0] >= 0.5 * (end - start), f"{phone}: noise {noise} is short"
    assert checked > 0


def vowel_pitch(pitch, start, end):
    """Praat's mean F0 over the middle half of a stretch."""
    quarter = 0.25 * (end - start)
    inside = (pitch[:, 0] >= start + quarter) & (pitch[:, 0] <= end - quarter)
    return np.nanmean(pitch[inside, 1])


@pytest.mark.parametrize("speaker", SPEAKERS)
def test_a_stressed_vowel_is_longer_and_higher_than_the_same_vowel_unstressed(tmp_path, speaker):
    # "above": AH0 B AH1 V, in one phrase; the AH0 of "the" follows.
    wav, grid = say(tmp_path, "Look above the door.", "--speaker", speaker)
    tiers, _, pitch = praat_labels(wav, grid)
    vowels = [p for p in labelled(tiers["phones"]) if p[2] in ("AH0", "AH1")]
    assert [label for _, _, label in vowels] == ["AH0", "AH1", "AH0"]
    (s0, e0, _), (s1, e1, _), (s2, e2, _) = vowels
    assert e1 - s1 > 1.3 * max(e0 - s0, e2 - s2)
    stressed = vowel_pitch(pitch, s1, e1)
    unstressed = max(vowel_pitch(pitch, s0, e0), vowel_pitch(pitch, s2, e2))
    assert stressed > 1.05 * unstressed
    print(f"{speaker}: AH1 {1000 * (e1 - s1):.0f} ms at {stressed:.0f} Hz, AH0 "
          f"{1000 * (e0 - s0):.0f} and {1000 * (e2 - s2):.0f} ms, at most {unstressed:.0f} Hz")


def last_word_pitch(tiers, pitch):
    """Praat's voiced F0 frames from the first vowel of the last word to its end."""
    start, end, _ = labelled(tiers["words"])[-1]
    first_vowel = next(s for s, e, label in labelled(tiers["phones"])
                       if s >= start and label[-1].isdigit())
    inside = (pitch[:, 0] >= first_vowel) & (pitch[:, 0] <= end) & ~np.isnan(pitch[:, 1])
    return pitch[inside, 1]


@pytest.mark.parametrize("speaker", SPEAKERS)
def test_a_question_rises_over_its_last_word_and_a_statement_falls(tmp_path, speaker):
    question = last_word_pitch(*praat_labels(*say(tmp_path, "Is it here?", "--speaker",
                                                  speaker))[::2])
    assert question[-1] >= 1.2 * question.min(), f"{question}"
    statement = last_word_pitch(*praat_labels(*say(tmp_path, "It is here.", "--speaker",
                                                   speaker))[::2])
    # Its start: the median of the first 25 ms, past a stray frame at the voicing onset.
    start = np.median(statement[:5])
    assert statement[-1] < 0.95 * start and statement[-1] <= statement.min() + 1.0, f"{statement}"
    print(f"{speaker}: the question's last word rises by {question[-1] / question.min() - 1:.0%} "
          f"({question.min():.0f} to {question[-1]:.0f} Hz), the statement's falls by "
          f"{1 - statement[-1] / start:.0%} ({start:.0f} to {statement[-1]:.0f} Hz)")
