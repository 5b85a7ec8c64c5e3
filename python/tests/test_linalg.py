"""Linear algebra against NumPy and closed forms."""
import numpy as np
import pytest

import dari


@pytest.fixture
def square(rng):
    return rng.standard_normal((6, 6)) + 3 * np.eye(6)


def test_inverse_and_determinant_match_numpy(square):
    np.testing.assert_allclose(dari.inv(square), np.linalg.inv(square), rtol=1e-12, atol=1e-14)
    assert dari.det(square) == pytest.approx(np.linalg.det(square), rel=1e-12)


def test_closed_forms():
    a = [[4.0, 7.0], [2.0, 6.0]]                      # det 10, inverse [[.6,-.7],[-.2,.4]]
    np.testing.assert_allclose(dari.inv(a), [[0.6, -0.7], [-0.2, 0.4]], rtol=1e-14)
    assert dari.det(a) == pytest.approx(10.0, rel=1e-15)
    assert dari.det([[1.0, 2.0], [2.0, 4.0]]) == 0.0  # singular
    assert np.isnan(dari.det([[np.nan, 0.0], [0.0, 1.0]]))
    np.testing.assert_allclose(dari.cholesky([[4.0, 2.0], [2.0, 5.0]]), [[2.0, 0.0], [1.0, 2.0]], rtol=1e-15)


def test_input_is_not_modified(square):
    keep = square.copy()
    dari.inv(square); dari.cholesky(square @ square.T); dari.svd(square); dari.lu(square)
    np.testing.assert_array_equal(square, keep)


def test_lu_factors_reproduce_a_row_permutation(square):
    l, u = dari.lu(square)
    assert np.allclose(np.triu(l, 1), 0) and np.allclose(np.diag(l), 1) and np.allclose(np.tril(u, -1), 0)
    prod = l @ u
    # Every row of l @ u is a row of a, each used once.
    match = [int(np.argmin(np.abs(square - row).sum(axis=1))) for row in prod]
    assert sorted(match) == list(range(6))
    np.testing.assert_allclose(prod, square[match], rtol=1e-12, atol=1e-13)


def test_cholesky_matches_numpy(square):
    spd = square @ square.T + np.eye(6)
    np.testing.assert_allclose(dari.cholesky(spd), np.linalg.cholesky(spd), rtol=1e-12, atol=1e-14)


@pytest.mark.parametrize("shape", [(7, 4), (4, 7), (5, 5), (1, 3), (3, 1)])
def test_svd_reduced_form_matches_numpy(rng, shape):
    a = rng.standard_normal(shape)
    u, s, vt = dari.svd(a)
    k = min(shape)
    assert u.shape == (shape[0], k) and s.shape == (k,) and vt.shape == (k, shape[1])
    np.testing.assert_allclose(s, np.linalg.svd(a, compute_uv=False), rtol=1e-12)
    np.testing.assert_allclose(u @ np.diag(s) @ vt, a, atol=1e-13)
    np.testing.assert_allclose(u.T @ u, np.eye(k), atol=1e-13)
    np.testing.assert_allclose(vt @ vt.T, np.eye(k), atol=1e-13)


@pytest.mark.parametrize("shape", [(6, 3), (3, 6)])
def test_pinv_matches_numpy(rng, shape):
    a = rng.standard_normal(shape)
    np.testing.assert_allclose(dari.pinv(a), np.linalg.pinv(a), rtol=1e-11, atol=1e-13)
    rank_one = np.outer([1.0, 2.0, 3.0], [1.0, -1.0])
    np.testing.assert_allclose(dari.pinv(rank_one), np.linalg.pinv(rank_one), rtol=1e-11, atol=1e-14)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: dari.inv([[1.0, 2.0], [2.0, 4.0]]), np.linalg.LinAlgError, "singular"),
        (lambda: dari.inv([[np.inf, 0.0], [0.0, 1.0]]), np.linalg.LinAlgError, "singular"),
        (lambda: dari.cholesky([[1.0, 2.0], [2.0, 1.0]]), np.linalg.LinAlgError, "not positive definite"),
        (lambda: dari.lu([[0.0, 0.0], [1.0, 1.0]]), np.linalg.LinAlgError, "singular"),
        (lambda: dari.svd([[np.nan, 1.0], [1.0, 1.0]]), np.linalg.LinAlgError, "NaN"),
        (lambda: dari.inv(np.ones((2, 3))), ValueError, "must be square"),
        (lambda: dari.det(np.ones((3, 2))), ValueError, "must be square"),
        (lambda: dari.cholesky(np.ones((3, 2))), ValueError, "must be square"),
    ],
)
def test_failures_raise(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_long_linalg_calls_report_progress(rng):
    a = rng.standard_normal((120, 80))
    seen = []
    dari.svd(a, progress=seen.append)
    dari.pinv(a, progress=seen.append)
    assert seen
