"""tractus.Synthesiser and synthesise_batch: the signal, the noise that
carries over within one object only, the layouts of the inputs, refusals."""

import numpy as np
import pytest

import tractus
from conftest import vowel_call


def test_signal_length_follows_the_later_glottal_track():
    call = vowel_call()
    call["TAg0"] = [[0, 50], [0.2, 0.2], [1, 1]]
    call["TAgP"] = [[0, 80], [0.1, 0.1], [1, 1]]
    signal = tractus.Synthesiser().synthesise(**call)
    assert signal.dtype == np.float32 and signal.shape == (801,)
    assert np.all(np.isfinite(signal)) and np.abs(signal).max() > 0


@pytest.mark.parametrize("rate", [10000, 16000, 22050, 44100, 48000])
def test_rate_synthesises_natively_with_times_in_ms(rate):
    call = vowel_call()
    call["TAg0"] = [[0, 50], [0.2, 0.2], [1, 1]]
    call["TAgP"] = [[0, 80], [0.1, 0.1], [1, 1]]
    signal = tractus.Synthesiser().synthesise(**call, rate=rate)
    assert signal.shape == (int(80 * rate / 1000) + 1,)
    assert np.all(np.isfinite(signal)) and np.abs(signal).max() > 0
    if rate == 10000:
        assert np.array_equal(signal, tractus.Synthesiser().synthesise(**call))


def test_noise_carries_over_within_one_object_only():
    first = tractus.Synthesiser()
    one = first.synthesise(**vowel_call())
    two = first.synthesise(**vowel_call())
    fresh = tractus.Synthesiser().synthesise(**vowel_call())
    assert np.array_equal(one, fresh)
    assert not np.array_equal(one, two)
    assert first.noise_offset == 1


def test_layouts_and_kinds_of_numbers_give_the_same_signal():
    expected = tractus.Synthesiser().synthesise(**vowel_call())
    call = vowel_call()
    variants = {
        "arrays": {k: np.asarray(v, dtype=np.float64) for k, v in call.items()},
        "Fortran": {k: np.asfortranarray(v) for k, v in call.items()},
        "C order tracks": {k: np.ascontiguousarray(v) for k, v in call.items()},
        "strided": {**call, "TAF2": np.full((8, 4), 0.3)[:, ::2]},
        "integer nss": {**call, "nss": np.int64(8)},
        "float32 tracks": {**call, "TF0": np.array(call["TF0"], dtype=np.float32)},
        "TAF2 as one column": {**call, "TAF2": np.asarray(call["TAF2"]).ravel(order="F")},
    }
    for name, inputs in variants.items():
        assert np.array_equal(tractus.Synthesiser().synthesise(**inputs), expected), name


@pytest.mark.parametrize(
    "change, message",
    [
        ({"nss": 41}, "nss"),
        ({"nss": [8, 8]}, "nss"),
        ({"TF0": [[0, 50], [120, 120]]}, "TF0"),
        ({"TAF2": np.full((8, 1), 0.3)}, "TAF2 holds fewer"),
        ({"dx": []}, "dx is empty"),
        ({"TAg0": np.zeros((3, 2), dtype=complex)}, "real numbers"),
        ({"TAgP": np.zeros((3, 2), dtype=bool)}, "real numbers"),
        ({"TAF2": np.zeros((2, 2, 2))}, "dimensions"),
        ({"TAg0": [[50, 0], [0.2, 0.2], [1, 1]]}, "TAg0"),
        ({"rate": 11025}, "11025 Hz is not offered"),
    ],
)
def test_refused_calls_raise_value_error_and_lose_nothing(change, message):
    synthesiser = tractus.Synthesiser()
    with pytest.raises(ValueError, match=message):
        synthesiser.synthesise(**{**vowel_call(), **change})
    # The refused call left the synthesiser as new.
    fresh = tractus.Synthesiser().synthesise(**vowel_call())
    assert np.array_equal(synthesiser.synthesise(**vowel_call()), fresh)


def test_batch_equals_fresh_synthesisers_for_dicts_and_tuples():
    calls = [vowel_call(0.3), vowel_call(1.5, 30.0, 12), vowel_call(0.1, 20.0, 5)]
    expected = [tractus.Synthesiser().synthesise(**call) for call in calls]
    order = ("nss", "TAg0", "TAgP", "TF0", "TAF1", "TAF2", "dx")
    as_tuples = [tuple(call[k] for k in order) for call in calls]
    for given, threads in ((calls, None), (as_tuples, 1), (calls + as_tuples, 3)):
        signals = tractus.synthesise_batch(given, threads=threads)
        assert len(signals) == len(given)
        for signal, reference in zip(signals, expected * 2):
            assert signal.dtype == np.float32
            assert np.array_equal(signal, reference)


def test_batch_refusals_name_the_input():
    calls = [vowel_call(), {**vowel_call(), "nss": 0}]
    with pytest.raises(ValueError, match="input 1"):
        tractus.synthesise_batch(calls)
    with pytest.raises(ValueError, match="input 0: .*missing"):
        tractus.synthesise_batch([{"nss": 8}])
    for threads in (0, -1, 2**63, 1.0):
        with pytest.raises(ValueError, match="threads must be a whole number from 1 to 1024"):
            tractus.synthesise_batch(calls[:1], threads=threads)
    assert np.array_equal(tractus.synthesise_batch(calls[:1])[0],
                          tractus.Synthesiser().synthesise(**vowel_call()))


def test_a_closed_velum_changes_nothing_and_a_bad_one_is_refused():
    call = vowel_call()
    oral = tractus.Synthesiser().synthesise(**call)
    end = float(np.max(call["TAg0"][0]))
    closed = np.array([[0.0, end], [0.0, 0.0], [1.0, 1.0]])
    np.testing.assert_array_equal(tractus.Synthesiser().synthesise(**call, velum=closed), oral)
    opened = closed.copy()
    opened[1] = 0.3
    nasal = tractus.Synthesiser().synthesise(**call, velum=opened)
    assert np.all(np.isfinite(nasal)) and not np.array_equal(nasal, oral)
    for bad, message in [
        (np.array([[0.0, end], [-0.1, 0.3], [1.0, 1.0]]), "velum column 1: port area"),
        (np.array([[0.0, end], [np.inf, 0.3], [1.0, 1.0]]), "velum column 1: port area"),
        (np.array([[0.0, 0.0], [0.3, 0.3], [1.0, 1.0]]), "velum column 2: falls on the same sample"),
        (np.array([[-1.0, end], [0.3, 0.3], [1.0, 1.0]]), "velum column 1"),
        (opened.T, "velum"),
    ]:
        with pytest.raises(ValueError, match=message):
            tractus.Synthesiser().synthesise(**call, velum=bad)
    with pytest.raises(ValueError, match="no data/area/Nt.are"):
        tractus.Synthesiser().synthesise(**call, velum=opened, model_dir="/nonexistent")
    np.testing.assert_array_equal(tractus.Synthesiser().synthesise(**call, velum=opened), nasal)
