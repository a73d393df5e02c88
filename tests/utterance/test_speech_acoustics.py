"""What `tractus say` sounds like, measured from the sound alone: stop
closures and voice onset times, voiceless fricatives and their spectra,
nasal murmurs, the formants of held vowels, the three speakers' among them,
and a requested F0 contour."""

import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

from speech_acoustics import (energy_share_above, fricative_measures, harmonicity_db,
                              held_vowel_formants, nasal_murmur, praat, read_wav, rms_db,
                              stop_closure_and_vot, unvoiced_gaps)

TOOL = os.environ["TRACTUS_TOOL"]
DATA = os.environ["TRACTUS_DATA"]


def say(tmp_path, text, *options):
    path = tmp_path / (text.replace(" ", "_").replace(":", "-") + ".wav")
    subprocess.run([TOOL, "--data", DATA, "say", text, "-o", str(path), *options], check=True)
    return path


@pytest.mark.parametrize("stop", ["P", "T", "K", "B", "D", "G"])
def test_stops_close_then_release_with_their_voice_onset(tmp_path, stop):
    (start, end), depth_db, _, vot_s = stop_closure_and_vot(say(tmp_path, f"AA {stop} AA"))
    assert end - start >= 0.040
    assert depth_db >= 25.0
    if stop in "PTK":
        assert vot_s >= 0.035
    else:
        assert round(vot_s, 4) <= 0.025  # Praat frames: 25 ms is 0.025000000000000022


def test_voiceless_fricatives_are_unvoiced_and_sibilants_are_high(tmp_path):
    centroids = {}
    for fricative in ["S", "SH", "F"]:
        (start, end), centroids[fricative] = fricative_measures(say(tmp_path, f"AA {fricative} AA"))
        assert end - start >= 0.050, fricative
    assert centroids["S"] > 2500.0
    assert centroids["SH"] > 2500.0
    assert centroids["S"] > centroids["SH"]


@pytest.mark.parametrize("vowel", ["AA", "IY", "UW", "AE", "ER"])
def test_held_vowels_have_the_formants_of_their_presets(tmp_path, vowel):
    analysis = json.loads(subprocess.run(
        [TOOL, "--data", DATA, "analyse", "--preset", vowel, "--json"],
        check=True, capture_output=True, text=True).stdout)
    expected = analysis["formants"]["frequencies_hz"][:3]
    # Held on a low F0: the LPC reads an F1 that lies between the second and
    # third harmonic toward them (IY's 272 Hz is read 296 Hz over the male's
    # 120 to 100 Hz, 272 Hz over 70 Hz), which is the measure's error, not
    # the sound's.
    _, measured = praat(say(tmp_path, f"{vowel}:600", "--f0", "0:90,600:90"), 0.15, 0.45)
    assert len(measured) == 3
    for number, (got, want) in enumerate(zip(measured, expected), start=1):
        assert abs(got / want - 1) <= 0.08, f"F{number}: {got:.0f} Hz against {want:.0f} Hz"


def test_a_held_vowel_at_44100_hz_has_the_formants_it_has_at_10000_hz(tmp_path):
    # The network is stepped at three times each rate; the tract is the same.
    at_rate = {}
    for rate in ["10000", "44100"]:
        folder = tmp_path / rate
        folder.mkdir()
        at_rate[rate] = held_vowel_formants(say(folder, "AA:600", "--rate", rate), 0.15, 0.45,
                                            5000)
    for number, (high, low) in enumerate(zip(at_rate["44100"], at_rate["10000"]), start=1):
        assert abs(high / low - 1) <= 0.04, f"F{number}: {high:.0f} Hz against {low:.0f} Hz"


def test_frication_at_44100_hz_reaches_above_the_10000_hz_band(tmp_path):
    path = say(tmp_path, "AA S AA", "--rate", "44100")
    signal, rate = read_wav(path)
    pitch, _ = praat(path)
    start, end = max(unvoiced_gaps(pitch), key=lambda gap: gap[1] - gap[0])
    quarter = 0.25 * (end - start)
    assert energy_share_above(signal, rate, start + quarter, end - quarter, 5500.0) >= 0.20


# Praat's standard formant ceilings: 5000 Hz for an adult male, 5500 Hz for an
# adult female, 8000 Hz for a child.
SPEAKER_CEILINGS_HZ = {"male": 5000, "female": 5500, "child": 8000}


@pytest.mark.parametrize("speaker", SPEAKER_CEILINGS_HZ)
def test_each_speakers_held_vowels_have_the_formants_of_its_presets(tmp_path, speaker):
    # Each speaker in its own voice (F0 120, 210 and 240 Hz at the start).
    # The analysis formants are those of the tract with the glottis closed;
    # the open glottis of every cycle raises F1 in speech, the more the
    # shorter the closed phase and the larger the glottis against the tract.
    # The native 22050 Hz rate leaves room above every ceiling.
    for vowel in ["AA", "IY", "UW"]:
        analysis = json.loads(subprocess.run(
            [TOOL, "--data", DATA, "analyse", "--speaker", speaker, "--preset", vowel, "--json"],
            check=True, capture_output=True, text=True).stdout)
        expected = analysis["formants"]["frequencies_hz"][:3]
        path = say(tmp_path, f"{vowel}:600", "--speaker", speaker, "--rate", "22050")
        measured = held_vowel_formants(path, 0.15, 0.45, SPEAKER_CEILINGS_HZ[speaker])
        assert len(measured) == 3
        for number, (got, want) in enumerate(zip(measured, expected), start=1):
            assert abs(got / want - 1) <= 0.10, \
                f"{vowel} F{number}: {got:.0f} Hz against {want:.0f} Hz"


def test_a_requested_f0_contour_is_followed(tmp_path):
    pitch, _ = praat(say(tmp_path, "AA:1000", "--f0", "0:120,400:140,900:90"))
    inside = (pitch[:, 0] > 0.1) & (pitch[:, 0] < 0.9)
    requested = np.interp(pitch[inside, 0] * 1000, [0, 400, 900], [120, 140, 90])
    assert not np.isnan(pitch[inside, 1]).any()
    assert np.max(np.abs(pitch[inside, 1] / requested - 1)) <= 0.03


@pytest.mark.parametrize("nasal", ["M", "N", "NG"])
def test_nasals_hold_a_voiced_low_murmur_below_the_vowels(tmp_path, nasal):
    timing = json.loads((Path(DATA) / "data" / "phonemes.json").read_text())["timing"]
    middle_s = (timing["vowel"]["duration_ms"] + 0.5 * timing["nasal"]["duration_ms"]) / 1000
    (start, end), depth_db, centroid, voiced = nasal_murmur(
        say(tmp_path, f"AA {nasal} AA"), middle_s)
    assert end - start >= 0.050
    assert 5.0 <= depth_db <= 25.0
    assert centroid < 800.0
    assert voiced == 1.0


@pytest.mark.parametrize("speaker", ["male", "female", "child"])
def test_affricates_and_fricatives_in_a_long_phrase_close_without_a_spike(tmp_path, speaker):
    # A closure that shut the tract in one step, with the flow behind it,
    # once rang 27 times above the speech around it.
    path = say(tmp_path, "CH IY1 Z JH AH1 JH M EH1 ZH ER0 CH AA1 R JH IY1 ZH AH0 N CH UW1 JH IH1 Z",
               "--speaker", speaker)
    signal, _ = read_wav(path)
    magnitude = np.abs(signal)
    assert magnitude.max() <= 3.0 * np.percentile(magnitude, 99)


@pytest.mark.parametrize("stop", ["P", "T", "K"])
def test_voiceless_stops_aspirate_through_their_voice_onset(tmp_path, stop):
    # The 30 ms after the release (found in 20 ms frames, so up to 10 ms
    # early; 5 ms in): noise from the open glottis, well below the vowel but
    # far above silence, and aperiodic.
    path = say(tmp_path, f"AA {stop} AA")
    _, _, release, _ = stop_closure_and_vot(path)
    start, end = release + 0.005, release + 0.035
    signal, rate = read_wav(path)
    below_vowel_db = rms_db(signal, rate, 0.05, 0.15) - rms_db(signal, rate, start, end)
    assert 10.0 <= below_vowel_db <= 35.0
    assert harmonicity_db(path, start, end) < 3.0


@pytest.mark.parametrize("speaker", ["male", "female", "child"])
def test_stop_bursts_lie_6_db_below_the_vowel_peaks(tmp_path, speaker):
    for stop in ["P", "T", "K", "B", "D", "G"]:
        path = say(tmp_path, f"AA {stop} AA", "--speaker", speaker)
        _, _, release, _ = stop_closure_and_vot(path)
        signal, rate = read_wav(path)
        vowel_peak = np.max(np.abs(signal[int(0.03 * rate): int(0.15 * rate)]))
        burst_peak = np.max(np.abs(signal[int((release - 0.005) * rate): int((release + 0.01) * rate)]))
        assert 20 * np.log10(burst_peak / vowel_peak) <= -6.0, stop


@pytest.mark.parametrize("speaker", ["male", "female", "child"])
def test_a_breathy_voice_holds_more_noise_than_a_modal_one(tmp_path, speaker):
    hnr = {voice: harmonicity_db(say(tmp_path, "AA:600", "--speaker", speaker, "--voice", voice),
                                 0.15, 0.45)
           for voice in ["modal", "breathy"]}
    assert hnr["breathy"] <= hnr["modal"] - 10.0


def test_f2_onsets_of_voiced_stops_follow_their_place(tmp_path):
    # F2 10 ms into the vowel: the lips lower it before every vowel, the
    # tongue tip raises it toward its locus near 1800 Hz before back vowels,
    # and the tongue body before a front vowel meets the vowel's own F2.
    onset = {}
    for vowel in ["IY", "AA", "UW"]:
        for stop in ["B", "D", "G"]:
            path = say(tmp_path, f"AH0 {stop} {vowel}1:300")
            _, _, release, _ = stop_closure_and_vot(path)
            onset[stop, vowel] = praat(path, release + 0.005, release + 0.015)[1][1]
    for vowel in ["IY", "AA", "UW"]:
        assert onset["B", vowel] < min(onset["D", vowel], onset["G", vowel]), vowel
    for vowel in ["AA", "UW"]:
        assert onset["D", vowel] > onset["G", vowel], vowel
    assert onset["G", "IY"] > onset["D", "IY"] - 150.0


def test_sibilants_at_22050_hz_have_the_spectra_of_speech(tmp_path):
    centroids = {fricative: fricative_measures(say(tmp_path, f"AA {fricative} AA",
                                                   "--rate", "22050"))[1]
                 for fricative in ["S", "SH"]}
    assert 3000.0 <= centroids["SH"] <= 4500.0
    assert centroids["S"] > centroids["SH"] + 300.0


def test_a_whispered_vowel_is_noise_without_voicing(tmp_path):
    path = say(tmp_path, "AA:600", "--voice", "whisper")
    pitch, _ = praat(path)
    assert np.all(np.isnan(pitch[:, 1]))
    assert harmonicity_db(path, 0.15, 0.45) < 3.0
