"""tractus.analyse_batch against row-by-row tractus.analyse."""

import warnings

import numpy as np
import pytest

import tractus


def padded(values):
    row = np.full(8, np.nan)
    row[: len(values)] = values
    return row


@pytest.mark.parametrize(
    "options",
    [
        pytest.param({}, id="defaults"),
        pytest.param({"nasal": True, "radiation": 2}, id="nasal table"),
        pytest.param({"walls": False, "radiation": 0, "threads": 1}, id="rigid open end 1 thread"),
    ],
)
def test_every_row_equals_its_single_analysis(spread_rows, options):
    single = {k: v for k, v in options.items() if k != "threads"}
    result = tractus.analyse_batch(spread_rows, area_functions=True, **options)
    assert result.formants.shape == result.bandwidths.shape == result.amplitudes.shape == (60, 8)
    assert result.areas.shape == result.lengths.shape == (60, 17)
    for r, row in enumerate(spread_rows):
        call = tractus.analyse(row, **single)
        assert result.counts[r] == len(call.formants)
        np.testing.assert_array_equal(result.formants[r], padded(call.formants))
        np.testing.assert_array_equal(result.bandwidths[r], padded(call.bandwidths))
        np.testing.assert_array_equal(result.amplitudes[r], padded(call.amplitudes))
        np.testing.assert_array_equal(result.areas[r], call.areas)
        np.testing.assert_array_equal(result.lengths[r], call.lengths)
    assert result.counts.min() < 8  # the padding is reached


def test_layouts_and_seven_columns_give_the_same_batch(spread_rows):
    rows = spread_rows.copy()
    rows[:, 7] = 0.25
    expected = tractus.analyse_batch(rows, nasal=True)
    wide = np.zeros((60, 16))
    wide[:, ::2] = rows
    for given, extra in (
        (np.asfortranarray(rows), {}),
        (wide[:, ::2], {}),
        (rows[:, :7], {"nasal_area": 0.25}),
        (rows.astype(np.float32).astype(np.float64), {}),
        (rows.tolist(), {}),
    ):
        result = tractus.analyse_batch(given, nasal=True, **extra)
        np.testing.assert_array_equal(result.formants, expected.formants)
        np.testing.assert_array_equal(result.counts, expected.counts)
    assert expected.areas is None


def test_empty_and_single_row_batches(spread_rows):
    empty = tractus.analyse_batch(np.zeros((0, 8)))
    assert len(empty) == 0 and empty.formants.shape == (0, 8)
    one = tractus.analyse_batch(spread_rows[0])
    np.testing.assert_array_equal(one.formants[0], padded(tractus.analyse(spread_rows[0]).formants))


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        ({"P": np.zeros((4, 6))}, ValueError, "N x 8"),
        ({"P": np.zeros((4, 8), dtype=complex)}, ValueError, "real numbers"),
        ({"P": np.zeros((4, 8), dtype=bool)}, ValueError, "real numbers"),
        ({"P": np.zeros((4, 8)), "nasal_area": 1.0}, ValueError, "given twice"),
        ({"P": np.zeros((4, 8)), "threads": 0}, ValueError, "threads"),
        ({"P": np.zeros((4, 8)), "threads": -3}, ValueError,
         r"threads must be a whole number from 1 to 1024, or None for one per core; not -3"),
        ({"P": np.zeros((4, 8)), "threads": 2.5}, ValueError, "threads must be a whole number"),
        ({"P": np.zeros((4, 8)), "threads": "4"}, ValueError, "threads must be a whole number"),
        ({"P": np.zeros((4, 8)), "threads": 2**63}, ValueError,
         "threads must be a whole number from 1 to 1024"),
        ({"P": np.zeros((4, 8)), "threads": 1025}, ValueError, "not 1025"),
        ({"P": np.zeros((4, 8)), "threads": np.int64(-1)}, ValueError, "threads must be"),
        ({"P": np.zeros((4, 8)), "walls": "no"}, ValueError, "walls must be True or False"),
        ({"P": np.zeros((4, 8)), "area_functions": "no"}, ValueError,
         "area_functions must be True or False"),
        ({"P": np.zeros((4, 7)), "nasal_area": [1, 2]}, ValueError,
         r"nasal_area must be one number, the coupling area in cm\^2"),
        ({"P": np.zeros((4, 8)), "nasal_area": [1, 2]}, ValueError, "nasal_area must be one number"),
        ({"P": np.array([[0.0] * 8, [0.0] * 5 + [np.nan, 0.0, 0.0]])}, ValueError,
         "P must hold finite numbers; row 1, column 5 is nan"),
        ({"P": np.zeros((4, 8)), "constants": [0.00114, 35000, np.inf, 1.5, 300000]},
         ValueError, "constants must hold finite numbers; element 2 is inf"),
        ({"P": np.zeros((4, 8)), "model_dir": "/nonexistent"}, tractus.AnalysisError,
         r"Impossible to open the input file.\nNo data folder holds data/specdata/trelm_spec.dat "
         r"\(folders tried: /nonexistent\)"),
    ],
)
def test_refused_batches_raise_and_the_next_is_right(spread_rows, arguments, error, message):
    expected = tractus.analyse_batch(spread_rows)
    with pytest.raises(error, match=message), warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a missing nasal file warns before the refusal
        tractus.analyse_batch(**arguments)
    again = tractus.analyse_batch(spread_rows)
    np.testing.assert_array_equal(again.formants, expected.formants)
