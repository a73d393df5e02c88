"""analyse_tube, fit and fit_track from Python: the tube gives the
analysis's results for the model's own area function, the quarter-wave
resonances of a uniform tube, the fit names its parameters and warns when a
target is out of reach, and shapes are never misread."""

import warnings

import numpy as np
import pytest

import tractus

aa = tractus.presets()["AA"]


def test_the_models_area_function_gives_the_models_results():
    model = tractus.analyse(aa)
    tube = tractus.analyse_tube(model.areas, model.lengths, freqs=model.frequencies)
    for name in ("frequencies", "levels", "formants", "bandwidths", "amplitudes"):
        np.testing.assert_array_equal(getattr(tube, name), getattr(model, name), err_msg=name)
    np.testing.assert_array_equal(tube.grid_levels, tube.levels)
    np.testing.assert_array_equal(tube.grid_phases, tube.phases)


def test_a_uniform_tube_resonates_at_odd_quarter_waves():
    tube = tractus.analyse_tube(np.full(35, 3.0), 0.5, radiation=0, walls=False)
    expected = (2 * np.arange(1, 6) - 1) * 35000 / (4 * 17.5)
    np.testing.assert_allclose(tube.formants, expected, rtol=0.02)


def test_tube_arguments_are_refused_by_shape_and_kind():
    for arguments, message in [
        (dict(areas=np.ones((2, 3)), lengths=1), r"areas must be a 1-D sequence"),
        (dict(areas=[1, 1], lengths=[[1, 1]]), r"lengths must be a 1-D sequence"),
        (dict(areas=[1, np.nan], lengths=1), "areas must hold finite numbers; element 1 is nan"),
        (dict(areas=[1, 1], lengths=1, coupling_section=1.5), "coupling_section must be"),
        (dict(areas=[1, 1], lengths=1, freqs=[100, -1]), "freqs must hold frequencies above 0"),
    ]:
        with pytest.raises(ValueError, match=message):
            tractus.analyse_tube(**arguments)


def test_fit_names_its_parameters_and_warns_when_out_of_reach():
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # a target within reach warns of nothing
        near = tractus.fit(tractus.analyse(aa).formants[:3], starts=2)
    assert list(near.named) == list(tractus.parameter_names)
    assert tractus.parameter_names[0] == "jaw" and tractus.parameter_names[6] == "larynx_height"
    assert np.all(np.abs(near.relative_error) < 0.05)
    with pytest.warns(tractus.FitWarning, match="misses its target by"):
        far = tractus.fit([860, 2050, 2850], starts=2)
    assert far.warnings and all("%" in w or "limit" in w for w in far.warnings)


def test_fit_track_follows_a_glide():
    iy = tractus.presets()["IY"]
    shares = np.linspace(0, 1, 16)
    rows = np.array([aa + s * (iy - aa) for s in shares])
    formants = tractus.analyse_batch(rows).formants[:, :3]
    track = tractus.fit_track(0.01 * np.arange(16), formants)
    assert track.parameters.shape == (16, 7)
    assert np.all(np.abs(track.relative_error) < 0.05)
    # No jump between far-apart shapes from one frame to the next.
    assert np.max(np.abs(np.diff(track.parameters, axis=0))) < 1.0
    for arguments, message in [
        (dict(formants=formants[:2].T), "one row .F1, F2, F3. per frame"),
        (dict(formants=formants[:2], smoothness=[1, 2]), "smoothness must be one number"),
        (dict(formants=formants[:2], smoothness=-1), "the smoothness must be a finite number"),
        (dict(formants=formants[:3]), "times has 2 frames and formants 3"),
    ]:
        with pytest.raises(ValueError, match=message):
            tractus.fit_track([0, 0.01], **arguments)


def test_area_matrices_and_tracks_in_another_layout_are_refused():
    from conftest import vowel_call

    call = vowel_call(sections=17)
    synthesiser = tractus.Synthesiser()
    expected = tractus.Synthesiser().synthesise(**call)
    four = dict(call, TAF1=[[0, 10, 20, 50], [1] * 4, [-1] * 4])
    rows = np.full((4, 17), 0.3)  # one row per shape, numpy's natural layout
    for change, message in [
        ({"TAF2": rows}, r"TAF2 is 4 x 17, one row per area function; give nss x K.*transpose"),
        ({"TAF2": np.full((5, 4), 0.3)}, r"TAF2 is 5 x 4; give nss x K"),
        ({"TAF2": np.full(30, 0.3)}, "TAF2 holds 30 values, not a whole number"),
        ({"TAg0": np.array(call["TAg0"]).T}, r"TAg0 is 2 x 3, one row per breakpoint.*transpose"),
        ({"TF0": [0, 120, 1, 50, 120, 1]}, r"TF0 is a vector of 6 values; give a 3 x N matrix"),
    ]:
        with pytest.raises(ValueError, match=message):
            synthesiser.synthesise(**{**four, **change})
    # The transposed matrix is the layout taken; the refusals lost nothing.
    assert tractus.Synthesiser().synthesise(**{**four, "TAF2": rows.T}).size > 0
    np.testing.assert_array_equal(synthesiser.synthesise(**call), expected)


@pytest.mark.parametrize("starts", [0, 1001, 2.5, True, "8"])
def test_the_start_count_is_refused_in_the_cores_words(starts):
    for call in (lambda: tractus.fit([730, 1090, 2440], starts=starts),
                 lambda: tractus.fit_track([0], [[730, 1090, 2440]], starts=starts)):
        with pytest.raises(ValueError, match="the start count must be a whole number from 1 to 1000"):
            call()
