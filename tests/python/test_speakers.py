"""speaker=: the female and child models and presets beside the male's, the
same through analyse, analyse_batch and presets, and an unknown name refused
with the list."""

import json
import os

import numpy as np
import pytest

import tractus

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
        folder = tractus._model_dir(None, speaker)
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
                 lambda: tractus.presets(speaker=bad)):
        with pytest.raises(ValueError, match="known speakers: male, female, child"):
            call()
    assert len(tractus.analyse([0.0] * 7, speaker="child").formants) >= 3
