"""tractus.analyse: the outputs, the arguments it converts and those it
refuses, and that a refused call loses nothing."""

import shutil
import warnings

import numpy as np
import pytest

import tractus

neutral = [0.0] * 7
# Values that float32 and integers hold exactly, so every layout below gives
# exactly the same inputs.
vowel = [1.0, 1.0, -1.0, 0.0, 2.0, 0.0, 0.0]


def test_outputs_have_their_shapes_and_a_plausible_tract():
    result = tractus.analyse(vowel)
    assert result.areas.shape == result.lengths.shape == (17,)
    assert result.frequencies.shape == result.levels.shape
    assert result.frequencies[0] == 40.0 and result.frequencies[-1] <= 5000.0
    assert np.all(np.diff(result.frequencies) > 0)
    count = len(result.formants)
    assert 3 <= count <= 8
    assert result.bandwidths.shape == result.amplitudes.shape == (count,)
    assert np.all(np.diff(result.formants) > 0)
    # Every formant is a scan point and its amplitude the level there.
    for formant, amplitude in zip(result.formants, result.amplitudes):
        (where,) = np.nonzero(result.frequencies == formant)
        assert result.levels[where[0]] == amplitude
    # Only the points in use: no padding rows that would join the outline
    # to the origin.
    assert result.inner.shape == result.outer.shape == (result.outline_point_count, 2)
    assert 10 <= result.outline_point_count <= 29
    assert np.all(np.any(result.inner != 0, axis=1)) and np.all(np.any(result.outer != 0, axis=1))
    assert 15.0 < result.lengths.sum() < 20.0  # an adult tract, cm
    assert result.lip_half_width > 0 and result.lip_half_height > 0


def test_switches_reach_the_analysis():
    closed = tractus.analyse(vowel)
    nasal = tractus.analyse(vowel, nasal_area=0.4, nasal=True)
    # The port is cut out of section 9 (0-based) only.
    assert nasal.areas[9] == pytest.approx(closed.areas[9] - 0.4, abs=1e-6)
    assert np.array_equal(np.delete(nasal.areas, 9), np.delete(closed.areas, 9))
    assert not np.array_equal(nasal.levels, closed.levels)
    for options in ({"walls": False}, {"radiation": 0}, {"radiation": 2},
                    {"constants": {"sound_velocity": 34000.0}}):
        assert not np.array_equal(tractus.analyse(vowel, **options).levels, closed.levels), options
    # A switch may be given as 0 or 1 (or a numpy bool) as well.
    for options, same in (({"walls": 0}, {"walls": False}), ({"walls": np.bool_(True)}, {}),
                          ({"nasal": 1, "nasal_area": 0.4}, {"nasal": True, "nasal_area": 0.4}),
                          ({"nasal_area": np.float32(0.5), "nasal": True},
                           {"nasal_area": 0.5, "nasal": True})):
        assert np.array_equal(tractus.analyse(vowel, **options).levels,
                              tractus.analyse(vowel, **same).levels), options
    # Constants given by position equal those given by name.
    by_position = tractus.analyse(vowel, constants=[0.00114, 34000, 1600, 1.5, 300000])
    by_name = tractus.analyse(vowel, constants={"sound_velocity": 34000})
    assert np.array_equal(by_position.levels, by_name.levels)


@pytest.mark.parametrize(
    "params",
    [
        pytest.param(np.array(vowel), id="float64"),
        pytest.param(np.array(vowel, dtype=np.float32), id="float32"),
        pytest.param([1, 1, -1, 0, 2, 0, 0], id="int list"),
        pytest.param(np.array(vowel + [0.0]), id="eight values"),
        pytest.param(np.array([vowel, vowel]).T[:, 0], id="strided"),
        pytest.param(np.asfortranarray(np.array(vowel).reshape(7, 1)), id="Fortran column"),
        pytest.param(tuple(vowel), id="tuple"),
    ],
)
def test_any_numeric_layout_gives_the_same_analysis(params):
    expected = tractus.analyse(vowel)
    result = tractus.analyse(params)
    assert np.array_equal(result.levels, expected.levels)
    assert np.array_equal(result.formants, expected.formants)


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"params": np.array(vowel, dtype=complex)}, "real numbers"),
        ({"params": [True] * 7}, "real numbers"),
        ({"params": np.array(vowel, dtype=object)}, "real numbers"),
        ({"params": ["a"] * 7}, "real numbers"),
        ({"params": [[1, 2], [3]]}, "not a numeric array"),
        ({"params": [0.0] * 6}, "7 articulatory parameters"),
        ({"params": [0.0] * 8, "nasal_area": 0.5}, "given twice"),
        ({"params": vowel, "radiation": 3}, "radiation must be"),
        ({"params": vowel, "constants": [1, 2, 3]}, "5 values"),
        ({"params": vowel, "constants": {"density": 1}}, "unknown constants"),
        ({"params": vowel, "walls": "no"}, r"walls must be True or False \(or 1 or 0\), not 'no'"),
        ({"params": vowel, "walls": 2}, "walls must be True or False"),
        ({"params": vowel, "walls": None}, "walls must be True or False"),
        ({"params": vowel, "nasal": "yes"}, "nasal must be True or False"),
        ({"params": vowel, "nasal": 0.5}, "nasal must be True or False"),
        ({"params": vowel, "nasal_area": [1, 2]},
         r"nasal_area must be one number, the coupling area in cm\^2, not an array of shape \(2,\)"),
        ({"params": vowel, "nasal_area": "0.3"}, "nasal_area must hold real numbers"),
        ({"params": vowel, "nasal_area": float("nan")}, "nasal_area must hold finite numbers"),
        ({"params": [0.0, 0.0, np.nan, 0, 0, 0, 0]},
         "params must hold finite numbers; element 2 is nan"),
        ({"params": [0.0] * 6 + [np.inf]}, "params must hold finite numbers; element 6 is inf"),
        ({"params": [0.0] * 7 + [-np.inf]}, "element 7 is -inf"),
        ({"params": vowel, "constants": [0.00114, np.nan, 1600, 1.5, 300000]},
         "constants must hold finite numbers; element 1 is nan"),
        ({"params": vowel, "constants": {"wall_comp": np.inf}},
         "constants must be finite numbers; wall_comp is not"),
    ],
)
def test_refusals_raise_value_error_and_the_next_call_is_right(arguments, message):
    expected = tractus.analyse(vowel)
    with pytest.raises(ValueError, match=message):
        tractus.analyse(**arguments)
    assert np.array_equal(tractus.analyse(vowel).levels, expected.levels)


@pytest.mark.parametrize(
    "removed, arguments, first_line",
    [
        ("specdata/trelm_spec.dat", {}, "Impossible to open the input file."),
        ("specdata/rad_imp.dat", {"radiation": 2}, "Rad_boundary is 2 but the radiation table"),
    ],
)
def test_a_missing_file_is_named_with_the_folders_tried(tmp_path, removed, arguments, first_line):
    shutil.copytree(tractus.default_model_dir + "/data", tmp_path / "data")
    (tmp_path / "data" / removed).unlink()
    expected = tractus.analyse(vowel, **arguments)
    with pytest.raises(tractus.AnalysisError) as refusal, warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the reader's message of the same file
        tractus.analyse(vowel, model_dir=tmp_path, **arguments)
    lines = str(refusal.value).split("\n")
    assert lines[0].startswith(first_line)
    assert lines[-1] == f"No data folder holds data/{removed} (folders tried: {tmp_path})."
    assert np.array_equal(tractus.analyse(vowel, **arguments).levels, expected.levels)


def test_missing_files_raise_analysis_error_with_the_message(tmp_path):
    shutil.copytree(tractus.default_model_dir + "/data", tmp_path / "data")
    (tmp_path / "data/specdata/trelm_spec.dat").unlink()
    with pytest.raises(tractus.AnalysisError, match="Impossible to open the input file"):
        tractus.analyse(vowel, model_dir=tmp_path)
    assert issubclass(tractus.AnalysisError, ValueError)

    # Without the nasal file the oral tract is analysed with a warning; only
    # the nasal branch is refused.
    shutil.copy(tractus.default_model_dir + "/data/specdata/trelm_spec.dat",
                tmp_path / "data/specdata/trelm_spec.dat")
    (tmp_path / "data/area/Nt.are").unlink()
    with pytest.warns(RuntimeWarning, match="Could not read file"):
        oral = tractus.analyse(vowel, model_dir=tmp_path)
    assert np.array_equal(oral.levels, tractus.analyse(vowel).levels)
    with pytest.raises(tractus.AnalysisError, match="no nasal tract sections"), \
            pytest.warns(RuntimeWarning):
        tractus.analyse(vowel, nasal=True, nasal_area=0.3, model_dir=tmp_path)


def test_the_trace_is_printed_only_when_asked(capsys):
    tractus.analyse(neutral)
    assert capsys.readouterr().out == ""
    tractus.analyse(neutral, nasal_area=0.25, verbose=True)
    out = capsys.readouterr().out
    assert out.startswith("Reading nasal tract file.\n")
    assert "AMpar[6][0.000000]\nnasal area[0.250000]\n" in out
    assert out.endswith("Finished calculations.\n")


def test_presets_are_named_vectors_of_eight():
    table = tractus.presets()
    assert "neutral" in table
    for name, values in table.items():
        assert values.shape == (8,), name
        assert len(tractus.analyse(values).formants) >= 3, name


@pytest.mark.parametrize(
    "text, fault",
    [
        ('{"AA": [0, 0, 0, 0, 0, 0, 0, 0]', "line 1"),
        ('{"short": [0, 0, 0]}', "preset 'short' is not a list of 8 numbers"),
        ('{"ok": [0, 0, 0, 0, 0, 0, 0, 0],\n "huge": [0, 0, 0, 1e400, 0, 0, 0, 0]}', "line 2"),
        ("[]", "the presets must be one JSON object"),
    ],
)
def test_a_malformed_presets_file_is_refused_with_its_path(tmp_path, text, fault):
    (tmp_path / "data").mkdir()
    presets_file = tmp_path / "data" / "presets.json"
    presets_file.write_text(text)
    with pytest.raises(ValueError) as refusal:
        tractus.presets(model_dir=tmp_path)
    assert str(refusal.value).startswith(f"{presets_file}: ")
    assert fault in str(refusal.value)
    presets_file.write_text('{"here": [0, 0, 0, 0, 0, 0, -1, 0]}')
    assert list(tractus.presets(model_dir=tmp_path)) == ["here"]
    assert list(tractus.presets(model_dir=tmp_path)["here"]) == [0, 0, 0, 0, 0, 0, -1, 0]


def test_a_preset_name_is_analysed_as_its_articulation():
    for speaker in (None, "female"):
        named = tractus.analyse("AA", speaker=speaker)
        given = tractus.analyse(tractus.presets(speaker=speaker)["AA"], speaker=speaker)
        np.testing.assert_array_equal(named.formants, given.formants)
        np.testing.assert_array_equal(named.inner, given.inner)
    # Letter case aside, as every front end matches a preset.
    np.testing.assert_array_equal(tractus.analyse("aa").areas, tractus.analyse("AA").areas)
    with pytest.raises(ValueError, match="unknown preset 'XX'; known presets: AA"):
        tractus.analyse("XX")
    with pytest.raises(ValueError, match="given twice"):
        tractus.analyse("AA", nasal_area=0.2)
