"""Covariance-type matrices, the symmetric eigenproblem and principal components."""
import numpy as np
import pytest

import dari


@pytest.fixture
def data(rng):
    base = rng.standard_normal((300, 4))
    base[:, 1] += 0.8 * base[:, 0]
    return base * [1.0, 2.0, 0.5, 3.0] + [10.0, -5.0, 0.0, 1e3]


def test_covariance_modes_against_numpy(data):
    n = len(data)
    np.testing.assert_allclose(dari.cov(data), np.cov(data, rowvar=False), rtol=1e-9)
    corr = np.corrcoef(data, rowvar=False)
    np.testing.assert_allclose(dari.cov(data, mode="correlation"), corr, rtol=1e-9, atol=1e-12)
    np.testing.assert_allclose(dari.cov(data, mode="squared_correlation"), corr**2, rtol=1e-9, atol=1e-12)
    np.testing.assert_allclose(dari.cov(data, mode="raw"), data.T @ data / (n - 1), rtol=1e-12)
    msd = np.array([[np.sum((data[:, i] - data[:, j]) ** 2) for j in range(4)] for i in range(4)]) / (n - 1)
    np.testing.assert_allclose(dari.cov(data, mode="mean_squared_difference"), msd, rtol=1e-9)


def test_covariance_keeps_precision_far_from_zero(data):
    shifted = data + 1e8
    np.testing.assert_allclose(dari.cov(shifted), np.cov(shifted, rowvar=False), rtol=1e-9)


def test_covariance_hand_computed():
    # Columns (1, 2, 3) and (2, 4, 7): variances 1 and 19/3, covariance 5/2.
    np.testing.assert_allclose(dari.cov([[1.0, 2.0], [2.0, 4.0], [3.0, 7.0]]), [[1.0, 2.5], [2.5, 19 / 3]],
                               rtol=1e-15)


def test_eig_sym_against_numpy(rng):
    a = rng.standard_normal((5, 5))
    s = a + a.T
    values, vectors = dari.eig_sym(s)
    np.testing.assert_allclose(np.sort(values), np.linalg.eigvalsh(s), rtol=1e-11, atol=1e-12)
    np.testing.assert_allclose(s @ vectors, vectors * values, atol=1e-11)
    np.testing.assert_allclose(vectors.T @ vectors, np.eye(5), atol=1e-12)


@pytest.mark.parametrize("mode", ["covariance", "correlation", "raw"])
def test_pca_against_numpy(data, mode):
    n = len(data)
    if mode == "covariance":
        prepared = data - data.mean(axis=0)
    elif mode == "correlation":
        prepared = (data - data.mean(axis=0)) / data.std(axis=0, ddof=1)
    else:
        prepared = data
    matrix = prepared.T @ prepared / (n - 1)
    expected = np.linalg.eigvalsh(matrix)[::-1]
    res = dari.pca(data, mode=mode)
    np.testing.assert_allclose(res.eigenvalues, expected, rtol=1e-9)
    np.testing.assert_allclose(matrix @ res.loadings, res.loadings * res.eigenvalues, rtol=1e-7,
                               atol=1e-9 * expected[0])
    np.testing.assert_allclose(res.scores, prepared @ res.loadings, rtol=1e-9, atol=1e-6)
    # The scores' variances are the eigenvalues.
    if mode != "raw":
        np.testing.assert_allclose(res.scores.var(axis=0, ddof=1), expected, rtol=1e-8)


def test_pca_normalized_shares_and_modes_without_scores(data):
    res = dari.pca(data, mode="correlation", normalize=True)
    assert res.eigenvalues.sum() == pytest.approx(1.0, rel=1e-12)
    np.testing.assert_allclose(res.eigenvalues, np.linalg.eigvalsh(np.corrcoef(data, rowvar=False))[::-1] / 4,
                               rtol=1e-9)
    assert dari.pca(data, mode="squared_correlation").scores is None


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: dari.cov([[1.0, 2.0]]), ValueError, "at least two rows"),
        (lambda: dari.cov(np.ones((3, 2)), mode="kendall"), ValueError, "mode must be one of"),
        (lambda: dari.pca([[1.0, np.nan], [2.0, 3.0], [4.0, 1.0]]), np.linalg.LinAlgError, "NaN"),
        (lambda: dari.eig_sym(np.ones((2, 3))), ValueError, "square"),
    ],
)
def test_failures_raise(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_progress_and_interrupt_of_pca(data):
    seen = []
    dari.pca(data, progress=seen.append)
    assert seen

    def stop(value):
        raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        dari.pca(data, progress=stop)
    np.testing.assert_allclose(dari.pca(data).eigenvalues, dari.pca(data.copy()).eigenvalues, rtol=0)
