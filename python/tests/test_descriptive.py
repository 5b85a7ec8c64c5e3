"""Descriptive statistics against NumPy/SciPy and hand-computed values."""
import numpy as np
import pytest
from scipy import stats

import dari


@pytest.fixture
def data(rng):
    return rng.normal(3.0, 2.0, size=(40, 5))


def lib_var(x):
    """The library's variance: divisor n - 1, and 1.0 for fewer than three values."""
    x = np.asarray(x, dtype=float)
    return 1.0 if x.size < 3 else float(np.var(x, ddof=1))


def lib_skew(x, sample):
    return float(stats.skew(x, bias=False)) if sample else float(
        np.mean((x - x.mean()) ** 3) / np.std(x, ddof=1) ** 3)


def lib_kurt(x, sample):
    return float(stats.kurtosis(x, bias=False)) if sample else float(
        np.mean((x - x.mean()) ** 4) / np.std(x, ddof=1) ** 4 - 3.0)


def test_vector_moments_match_numpy(data):
    x = data[:, 0]
    assert dari.mean(x) == pytest.approx(np.mean(x), rel=1e-15)
    assert dari.var(x) == pytest.approx(np.var(x, ddof=1), rel=1e-13)
    assert dari.std(x) == pytest.approx(np.std(x, ddof=1), rel=1e-13)
    for sample in (False, True):
        assert dari.skewness(x, sample=sample) == pytest.approx(lib_skew(x, sample), rel=1e-12)
        assert dari.kurtosis(x, sample=sample) == pytest.approx(lib_kurt(x, sample), rel=1e-12)
    pos = np.abs(x) + 0.1
    assert dari.gmean(pos) == pytest.approx(stats.gmean(pos), rel=1e-13)
    assert dari.hmean(pos) == pytest.approx(stats.hmean(pos), rel=1e-13)


@pytest.mark.parametrize("values, var", [([5.0], 1.0), ([1.0, 9.0], 1.0), ([1.0, 2.0, 6.0], 7.0)])
def test_variance_convention_for_short_inputs(values, var):
    assert dari.var(values) == var
    assert dari.var(np.array([values]).T) == var  # the matrix rule is the same


def test_variance_keeps_precision_far_from_zero():
    x = 1e15 + np.arange(1.0, 6.0)
    assert dari.var(x) == 2.5  # exact: (4 + 1 + 0 + 1 + 4) / 4


@pytest.mark.parametrize("axis", [0, 1, -1, -2])
def test_matrix_axes_match_numpy(data, axis):
    ax = axis % 2
    np.testing.assert_allclose(dari.mean(data, axis=axis), np.mean(data, axis=ax), rtol=1e-14)
    np.testing.assert_allclose(dari.var(data, axis=axis), np.var(data, axis=ax, ddof=1), rtol=1e-12)
    np.testing.assert_allclose(dari.std(data, axis=axis), np.std(data, axis=ax, ddof=1), rtol=1e-12)
    lines = data.T if ax == 0 else data
    for sample in (False, True):
        np.testing.assert_allclose(dari.skewness(data, axis=axis, sample=sample),
                                   [lib_skew(l, sample) for l in lines], rtol=1e-11)
        np.testing.assert_allclose(dari.kurtosis(data, axis=axis, sample=sample),
                                   [lib_kurt(l, sample) for l in lines], rtol=1e-11)
    assert dari.mean(data, axis=axis).shape == (data.shape[1 - ax],)


def test_whole_matrix_and_vector_axis_none(data):
    assert dari.mean(data) == pytest.approx(data.mean(), rel=1e-14)
    assert dari.var(data) == pytest.approx(data.var(ddof=1), rel=1e-12)
    assert dari.mean(data[:, 1], axis=0) == dari.mean(data[:, 1])  # axis 0 of a vector is all of it


def test_vector_percentiles_interpolate_like_numpy(data):
    x = data[:, 2]
    qs = [0.0, 10.0, 25.0, 50.0, 77.7, 100.0]
    np.testing.assert_allclose(dari.percentile(x, qs), np.percentile(x, qs), rtol=1e-14)
    assert dari.median(x) == pytest.approx(np.median(x), rel=1e-15)
    assert dari.percentile(x, 150.0) == x.max()  # q clamped into 0..100
    assert np.isnan(dari.percentile(x, float("nan")))


def test_matrix_percentiles_take_the_value_of_rank_round_nq(data):
    flat = np.sort(data, axis=None)
    n = flat.size
    for q in (10.0, 33.0, 50.0, 90.0, 100.0):  # n q / 100 is never a half here
        expected = flat[min(int(np.floor(n * q / 100 + 0.5)), n - 1)]
        assert dari.percentile(data, q) == expected
    col = np.sort(data, axis=0)
    k = int(np.floor(40 * 0.3 + 0.5))
    np.testing.assert_array_equal(dari.percentile(data, 30.0, axis=0), col[k])
    assert dari.percentile(data, [30.0, 60.0], axis=0).shape == (2, 5)


@pytest.mark.parametrize(
    "values, expected",
    [
        ([1, 2, 3, 4, 5, 6, 7, 8], (2.25, 4.5, 6.75)),      # positions 2.25, 4.5, 6.75
        ([3.0, 1.0, 2.0], (1.0, 2.0, 3.0)),                 # Q3 position 3 takes the largest
        ([4.0, 8.0], (4.0, 6.0, 8.0)),                      # Q1 position 0.75 gives x1
        ([7.5], (7.5, 7.5, 7.5)),
    ],
)
def test_quartiles_hand_computed(values, expected):
    assert dari.quartiles(values) == pytest.approx(expected, rel=1e-15)
    q = dari.quartiles(np.column_stack([values, values]), axis=0)
    assert q.shape == (3, 2)
    np.testing.assert_allclose(q[:, 1], expected, rtol=1e-15)


def test_histogram_counts_bins_underflow_and_overflow():
    counts, under, over = dari.histogram([0.5, 1.5, 1.6, 2.99, -1.0, 3.5, np.nan], 0.0, 3.0, 1.0)
    assert counts.dtype == np.int32
    np.testing.assert_array_equal(counts, [1, 2, 1])
    assert (under, over) == (1, 2)  # NaN counts as overflow
    counts, under, over = dari.histogram([[0.5, 2.5], [1.5, 9.0]], 0.0, 3.0, 1.0)
    np.testing.assert_array_equal(counts, [1, 1, 1])
    assert (under, over) == (0, 1)


@pytest.mark.parametrize("first, last, width", [(0.0, 1.0, 0.0), (0.0, 1.0, -1.0), (0.0, 1000.0, 1.0),
                                                (0.0, 0.1, 1.0)])
def test_histogram_bad_bins_raise(first, last, width):
    with pytest.raises(ValueError, match="bin_width"):
        dari.histogram([1.0, 2.0], first, last, width)


def test_vector_and_matrix_objects_are_accepted_without_copy(data):
    assert dari.mean(dari.Vector(data[:, 0])) == pytest.approx(np.mean(data[:, 0]), rel=1e-15)
    np.testing.assert_allclose(dari.mean(dari.Matrix(data), axis=0), data.mean(axis=0), rtol=1e-14)
    assert dari.mean(dari.IntVector([1, 2, 4])) == pytest.approx(7 / 3, rel=1e-15)
