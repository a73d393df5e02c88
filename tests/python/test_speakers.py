"""speaker=: the female and child models and presets beside the male's, the
same through analyse, analyse_batch and presets; say and fit by a speaker
give what the command line gives; an unknown name is refused with the
list."""

import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import tractus
from conftest import float_wav_samples

tool = os.environ.get("TRACTUS_TOOL")
needs_tool = pytest.mark.skipif(tool is None, reason="TRACTUS_TOOL names no command-line tool")

# The size of each speaker and the F1 of a uniform tube of its neutral
# length (500 Hz for the male's 17.5 cm); the length of its vocal folds.
sizes = {"male": 1.0, "female": 0.84, "child": 0.72}
folds = {"male": 1.0, "female": 0.62, "child": 0.5}


@pytest.mark.parametrize("speaker", tractus.speakers)
def test_each_speaker_has_its_own_model_presets_and_size(speaker):
    info = tractus.speaker_info(speaker)
    assert info["name"] == speaker and info["size"] == sizes[speaker]
    assert info["voice"]["vocal_fold_length"] == folds[speaker]
    assert info["voice"]["pulse_area_cm2"] == pytest.approx(0.2 * folds[speaker] ** 2, abs=1e-4)
    neutral = tractus.analyse([0.0] * 7, speaker=speaker)
    male = tractus.analyse([0.0] * 7)
    assert neutral.lengths.sum() / male.lengths.sum() == pytest.approx(sizes[speaker], abs=0.01)
    presets = tractus.presets(speaker=speaker)
    assert set(presets) == set(tractus.presets())
    rows = np.array([presets[name] for name in ("AA", "IY", "UW")])
    batch = tractus.analyse_batch(rows, speaker=speaker)
    for row, values in enumerate(rows):
        one = tractus.analyse(values, speaker=speaker)
        np.testing.assert_array_equal(batch.formants[row, : len(one.formants)], one.formants)


def test_each_speakers_presets_reach_its_own_targets():
    for speaker in tractus.speakers:
        folder = tractus._arguments._model_dir(None, speaker)
        with open(os.path.join(folder, "data", "vowel_targets.json"), encoding="utf-8") as file:
            targets = json.load(file)
        presets = tractus.presets(speaker=speaker)
        for vowel in ("AA", "IY", "UW"):
            reached = tractus.analyse(presets[vowel], speaker=speaker).formants[:3]
            np.testing.assert_allclose(reached, targets[vowel], rtol=0.1, err_msg=speaker + vowel)
    assert tractus.speaker_info()["size"] == 1.0


@pytest.mark.parametrize("bad", ["giant", "Female", 1, ["child"]])
def test_an_unknown_speaker_is_refused_with_the_list(bad):
    for call in (lambda: tractus.analyse([0.0] * 7, speaker=bad),
                 lambda: tractus.analyse_batch(np.zeros((2, 8)), speaker=bad),
                 lambda: tractus.presets(speaker=bad),
                 lambda: tractus.say("AA", speaker=bad),
                 lambda: tractus.fit([437, 2761, 3372], starts=1, speaker=bad),
                 lambda: tractus.fit_track([0], [[437, 2761, 3372]], starts=1, speaker=bad)):
        with pytest.raises(ValueError, match="known speakers: male, female, child"):
            call()
    assert len(tractus.analyse([0.0] * 7, speaker="child").formants) >= 3
    assert tractus.say("AA:100", speaker="child")[2]["TF0"][0][1] == tractus.speaker_info(
        "child")["voice"]["f0_start_hz"]


def test_a_folder_without_the_speaker_is_refused_naming_it(tmp_path):
    (tmp_path / "data").mkdir()
    for call in (lambda: tractus.say("AA", speaker="female", model_dir=tmp_path),
                 lambda: tractus.fit([437, 2761, 3372], speaker="female", model_dir=tmp_path),
                 lambda: tractus.analyse([0.0] * 7, speaker="female", model_dir=tmp_path)):
        with pytest.raises(ValueError, match="no data/speakers/female/data in"):
            call()


def command_line(*arguments):
    """The tool's output for `arguments`, on the package's data."""
    done = subprocess.run([tool, "--data", tractus.default_model_dir, *arguments],
                          capture_output=True, text=True, check=True)
    return done.stdout


@needs_tool
@pytest.mark.parametrize("speaker, rate", [(None, 10000), ("female", 10000), ("child", 22050)])
def test_say_by_a_speaker_gives_the_command_lines_samples_and_score(tmp_path, speaker, rate):
    text = "AA IY UW"
    signal, given_rate, score = tractus.say(text, speaker=speaker, rate=rate, raw=True)
    assert given_rate == rate
    sound, score_file = tmp_path / "say.wav", tmp_path / "say.json"
    command_line("say", text, "--speaker", speaker or "male", "--rate", str(rate), "--raw",
                 "--format", "float", "-o", str(sound), "--score-out", str(score_file))
    np.testing.assert_array_equal(signal, float_wav_samples(sound))
    expected = json.loads(score_file.read_text())
    assert json.loads(json.dumps({**score, "description": ""})) == {**expected, "description": ""}
    # The speaker's own declination, not the male's.
    voice = tractus.speaker_info(speaker)["voice"]
    assert score["TF0"][0][1] == voice["f0_start_hz"]
    if speaker is not None:
        assert score["TF0"][0][1] != tractus.speaker_info("male")["voice"]["f0_start_hz"]


def test_the_male_by_name_is_the_default_speaker():
    default = tractus.say("AA P AA", f0="0:110,300:90")
    named = tractus.say("AA P AA", f0="0:110,300:90", speaker="male")
    np.testing.assert_array_equal(named[0], default[0])
    assert named[2] == default[2]
    targets = [437, 2761, 3372]
    np.testing.assert_array_equal(tractus.fit(targets, starts=2, speaker="male").parameters,
                                  tractus.fit(targets, starts=2).parameters)


@needs_tool
def test_fit_by_a_speaker_gives_the_command_lines_parameters():
    targets = [437, 2761, 3372]  # the female's IY
    expected = json.loads(command_line("fit", "--formants", "437,2761,3372", "--speaker",
                                       "female", "--json"))
    female = tractus.fit(targets, speaker="female")
    np.testing.assert_array_equal(female.parameters, expected["parameters"])
    np.testing.assert_array_equal(female.reached, expected["reached_hz"])
    assert female.plausible == expected["shape"]["plausible"]
    assert np.all(np.abs(female.relative_error) < 0.05)
    # The male's model misses the female's IY.
    with pytest.warns(tractus.FitWarning, match="misses its target"):
        assert not np.array_equal(tractus.fit(targets).parameters, female.parameters)
    # A frame of a track is fitted on the same model as fit().
    track = tractus.fit_track([0.0], [targets], speaker="female")
    np.testing.assert_array_equal(track.parameters[0], female.parameters)


@pytest.mark.filterwarnings("ignore::tractus.FitWarning")
def test_an_explicit_size_changes_the_limits_not_the_model():
    targets = [437, 2761, 3372]
    male_model = tractus.fit(targets, starts=2, speaker_size=0.84)
    female_model = tractus.fit(targets, starts=2, speaker="female", speaker_size=0.84)
    np.testing.assert_array_equal(female_model.parameters,
                                  tractus.fit(targets, starts=2, speaker="female").parameters)
    assert not np.array_equal(male_model.parameters, female_model.parameters)
    # The size given replaces the speaker's in the fit's shape limits.
    assert not np.array_equal(
        tractus.fit(targets, starts=2, speaker="female", speaker_size=1.0).parameters,
        female_model.parameters)


def test_the_command_line_docs_give_each_speakers_size_and_voice():
    """The speaker table of docs/cli.md holds what each speaker file holds."""
    docs = (pathlib.Path(__file__).resolve().parents[2] / "docs" / "cli.md").read_text()
    for speaker in tractus.speakers:
        info = tractus.speaker_info(speaker)
        row = next(line for line in docs.splitlines() if line.startswith(f"| {speaker} |"))
        size, f0, slow, pulse = [cell.strip() for cell in row.strip("|").split("|")[1:]]
        voice = info["voice"]
        assert float(size) == info["size"], speaker
        assert f0 == f"{voice['f0_start_hz']:g} → {voice['f0_end_hz']:g}", speaker
        assert float(slow) == voice["slow_area_cm2"], speaker
        assert float(pulse) == voice["pulse_area_cm2"], speaker
