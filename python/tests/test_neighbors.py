"""Nearest neighbours, k-NN estimates and Gaussian kernels against SciPy's KD-tree and closed forms."""
import numpy as np
import pytest
from scipy.spatial import cKDTree

import dari


@pytest.fixture
def data(rng):
    return rng.uniform(-1, 1, size=(150, 3))


@pytest.fixture
def queries(rng):
    return rng.uniform(-1, 1, size=(7, 3))


@pytest.mark.parametrize("k", [1, 5, 100])
def test_nearest_neighbors_match_kdtree(data, queries, k):
    ref_d, ref_i = cKDTree(data).query(queries, k=k)
    idx, dist = dari.nearest_neighbors(data, queries, k=k)
    assert idx.shape == (7, k) and idx.dtype == np.int32
    np.testing.assert_array_equal(idx, np.reshape(ref_i, (7, k)))
    np.testing.assert_allclose(dist, np.reshape(ref_d, (7, k)), rtol=1e-13)
    one_i, one_d = dari.nearest_neighbors(data, queries[2], k=k)
    np.testing.assert_array_equal(one_i, np.reshape(ref_i, (7, k))[2])
    assert one_d.shape == (k,)


def test_k_is_limited_to_100_and_the_rows(data, queries):
    assert dari.nearest_neighbors(data, queries, k=500)[0].shape == (7, 100)
    idx, _ = dari.nearest_neighbors(data[:4], queries[0], k=10)
    assert sorted(idx) == [0, 1, 2, 3]


def test_equal_distances_list_the_later_row_first_and_nan_rows_are_skipped():
    data = np.array([[1.0, 0.0], [np.nan, 0.0], [-1.0, 0.0], [0.0, 3.0]])
    idx, dist = dari.nearest_neighbors(data, [0.0, 0.0], k=4)
    np.testing.assert_array_equal(idx, [2, 0, 3, -1])
    np.testing.assert_array_equal(dist, [1.0, 1.0, 3.0, np.inf])


@pytest.mark.parametrize("query, k, err, match", [
    ([0.0, 0.0], 1, ValueError, "query has 2 values per point, data has 3 columns"),
    ([0.0, 0.0, 0.0], 0, ValueError, "k must be at least 1"),
    (np.zeros((1, 1, 3)), 1, ValueError, "1-D or 2-D"),
])
def test_nearest_neighbors_argument_errors(data, query, k, err, match):
    with pytest.raises(err, match=match):
        dari.nearest_neighbors(data, query, k=k)


def test_knn_estimates_from_the_neighbours(data, queries, rng):
    resp = rng.normal(size=len(data))
    k, param = 7, 1.3
    ref_d, ref_i = cKDTree(data).query(queries, k=k)
    md = ref_d.mean(axis=1)
    y = resp[ref_i]
    est, mean_dist = dari.knn_estimate(data, resp, queries, k, mode="average")
    np.testing.assert_allclose(est, y.mean(axis=1), rtol=1e-13)
    np.testing.assert_allclose(mean_dist, md, rtol=1e-13)
    est, _ = dari.knn_estimate(data, resp, queries, k, mode="median")
    np.testing.assert_allclose(est, np.median(y, axis=1), rtol=1e-15)
    w = np.exp(-(param * ref_d / md[:, None]) ** 2)
    est, _ = dari.knn_estimate(data, resp, queries, k, mode="gauss", param=param)
    np.testing.assert_allclose(est, (w * y).sum(axis=1) / w.sum(axis=1), rtol=1e-12)
    w = np.maximum(1 - ref_d / md[:, None] / param, 0)
    est, _ = dari.knn_estimate(data, resp, queries, k, mode="linear", param=param)
    np.testing.assert_allclose(est, (w * y).sum(axis=1) / w.sum(axis=1), rtol=1e-12)
    one = dari.knn_estimate(data, resp, queries[0], k, mode="average")
    assert one == pytest.approx((y[0].mean(), md[0]), rel=1e-13)


def test_biquad_estimate_reproduces_a_quadratic_surface(data, queries):
    def f(p):
        x, y, z = np.moveaxis(np.atleast_2d(p), -1, 0)
        return 1 + 2 * x - y + 0.5 * z + x * x - 3 * y * z + 0.25 * z * z
    est, _ = dari.knn_estimate(data, f(data), queries, 30, mode="biquad")
    np.testing.assert_allclose(est, f(queries), rtol=1e-9, atol=1e-10)


def test_knn_estimate_argument_errors(data):
    with pytest.raises(ValueError, match="data rows and response must have the same length"):
        dari.knn_estimate(data, np.ones(3), data[0], 3)
    with pytest.raises(ValueError, match="mode must be one of"):
        dari.knn_estimate(data, np.ones(len(data)), data[0], 3, mode="idw")


@pytest.mark.parametrize("k, kk", [(1, 1), (4, 4), (0, 1), (80, 50)])
def test_mean_knn_distance_counts_the_object_itself(data, k, kk):
    d, _ = cKDTree(data).query(data, k=kk)
    np.testing.assert_allclose(dari.mean_knn_distance(data, k), np.reshape(d, (len(data), kk)).mean(axis=1),
                               rtol=1e-12, atol=1e-15)


def test_gauss_kernel_formula(rng):
    a, B = rng.normal(size=3), rng.normal(size=(5, 3))
    width = 1.7
    expected = np.exp(-np.minimum(((B - a) ** 2).sum(axis=1) / width ** 2, 20))
    np.testing.assert_allclose(dari.gauss_kernel(a, B, width), expected, rtol=1e-14)
    assert dari.gauss_kernel(a, B[0], width) == pytest.approx(expected[0], rel=1e-14)
    assert dari.gauss_kernel(a, a + 100, width) == pytest.approx(np.exp(-20), rel=1e-14)  # capped exponent
    assert dari.gauss_kernel(a, a, 0.0) == 1.0
    assert dari.gauss_kernel(a, B[0], 0.0) == pytest.approx(np.exp(-20), rel=1e-14)
    with pytest.raises(ValueError, match="a and columns of b must have the same length"):
        dari.gauss_kernel(a, B[:, :2], width)


def test_neighbour_search_reports_progress_and_stops_on_an_exception(data, queries):
    seen = []
    dari.nearest_neighbors(data, queries, k=3, progress=seen.append)
    assert seen

    def stop(value):
        raise KeyError("stop")

    with pytest.raises(KeyError, match="stop"):
        dari.knn_estimate(data, np.ones(len(data)), queries, 3, progress=stop)
