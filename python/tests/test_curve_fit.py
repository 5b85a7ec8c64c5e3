"""Curve fits, rank correlations and linear models against NumPy/SciPy and closed forms."""
import itertools
import math

import numpy as np
import pytest
from scipy import stats

import dari


@pytest.fixture
def xy(rng):
    x = rng.uniform(-3, 5, size=50)
    y = 1.5 - 0.7 * x + 0.2 * x ** 2 + rng.normal(scale=0.5, size=50)
    return x, y


def r2(y, fitted):
    return float(np.corrcoef(y, fitted)[0, 1] ** 2)


def test_linfit_matches_numpy(xy):
    x, y = xy
    slope, intercept, q = dari.linfit(x, y)
    ref = np.polyfit(x, y, 1)
    assert (slope, intercept) == pytest.approx(tuple(ref), rel=1e-12)
    assert q == pytest.approx(np.corrcoef(x, y)[0, 1] ** 2, rel=1e-12)
    assert dari.linfit([2.0, 2.0, 2.0], [1.0, 2.0, 3.0]) == (0.0, 0.0, 0.0)  # vertical: all 0
    with pytest.raises(dari.Math2Error, match="CalcLinFit: not enough data points"):
        dari.linfit([1.0], [2.0])


@pytest.mark.parametrize("deg", [0, 1, 2, 5])
def test_polyfit_matches_numpy_lowest_power_first(xy, deg):
    x, y = xy
    coef, q, near_singular = dari.polyfit(x, y, deg)
    ref = np.polynomial.polynomial.polyfit(x, y, deg)
    np.testing.assert_allclose(coef, ref, rtol=1e-9, atol=1e-12)
    if deg > 0:
        assert q == pytest.approx(r2(y, np.polynomial.polynomial.polyval(x, ref)), rel=1e-10)
    assert not near_singular


def test_polyfit_reports_a_rank_deficient_design():
    # A cubic through 3 points: the design matrix has rank 3 of 4 columns.
    coef, q, near_singular = dari.polyfit([0.0, 1.0, 2.0], [1.0, 3.0, 7.0], 3)
    assert near_singular
    np.testing.assert_allclose(np.polynomial.polynomial.polyval([0.0, 1.0, 2.0], coef), [1.0, 3.0, 7.0], rtol=1e-10)
    with pytest.raises(ValueError, match="deg"):
        dari.polyfit([0.0, 1.0], [1.0, 2.0], -1)
    with pytest.raises(ValueError, match="polyfit: the decomposition failed"):
        dari.polyfit([0.0, 1.0, np.inf], [1.0, 2.0, 3.0], 1)


def test_circle_fit_recovers_an_exact_circle_and_refuses_lines():
    t = np.linspace(0, 2 * np.pi, 12, endpoint=False)
    r, cx, cy = dari.circle_fit(1.0 + 3.0 * np.cos(t), -2.0 + 3.0 * np.sin(t))
    assert (r, cx, cy) == pytest.approx((3.0, 1.0, -2.0), rel=1e-12, abs=1e-12)
    with pytest.raises(dari.Math2Error, match="CalcCircleFit: radius is infinite"):
        dari.circle_fit([0.0, 1.0, 2.0, 3.0], [1.0, 2.0, 3.0, 4.0])
    with pytest.raises(dari.Math2Error, match="CalcCircleFit: not enough data points"):
        dari.circle_fit([0.0, 1.0], [1.0, 2.0])


def test_pairs_must_have_equal_length():
    with pytest.raises(ValueError, match="x and y must have the same length"):
        dari.spearman([1.0, 2.0, 3.0], [1.0, 2.0])


# ---- correlations ----

@pytest.fixture
def tied(rng):
    x = rng.integers(0, 6, size=40).astype(float)
    y = x + rng.integers(-2, 3, size=40)
    return x, y


def test_pearson_and_spearman_match_scipy(xy, tied):
    for x, y in (xy, tied):
        assert dari.pearson(x, y) == pytest.approx(stats.pearsonr(x, y)[0], rel=1e-12)
        assert dari.spearman(x, y) == pytest.approx(stats.spearmanr(x, y)[0], rel=1e-12)


@pytest.mark.parametrize("x, y", [([1.0, 2.0], [2.0, 1.0]), ([3.0, 3.0, 3.0, 3.0], [1.0, 2.0, 3.0, 4.0])])
def test_degenerate_correlations_are_zero(x, y):
    # The library's convention: 0 (not NaN) for fewer than 3 pairs or a constant variable.
    assert dari.spearman(x, y) == 0.0
    assert dari.pearson(x, y) == 0.0
    assert dari.kendall_tau(x, y) == (0.0, 0.0)


def test_kendall_tau_b_matches_scipy(xy, tied):
    x, y = xy
    tau, p = dari.kendall_tau(x, y)
    ref = stats.kendalltau(x, y, method="asymptotic")
    assert tau == pytest.approx(ref[0], rel=1e-12)
    # Without ties the variances agree; the library's p comes from its fast error function (error ~1.2e-7).
    assert p == pytest.approx(ref[1], abs=2e-7)
    x, y = tied
    tau, p = dari.kendall_tau(x, y)
    assert tau == pytest.approx(stats.kendalltau(x, y)[0], rel=1e-12)
    # With ties the library keeps the untied variance (4n + 10) / (9n(n - 1)).
    n = len(x)
    assert p == pytest.approx(math.erfc(abs(tau) / math.sqrt(2 * (4 * n + 10) / (9 * n * (n - 1)))), abs=2e-7)


def test_goodman_kruskal_gamma_by_counting_pairs(tied):
    x, y = tied
    c = d = 0
    for i, j in itertools.combinations(range(len(x)), 2):
        s = np.sign(x[i] - x[j]) * np.sign(y[i] - y[j])
        c += s > 0
        d += s < 0
    assert dari.goodman_kruskal_gamma(x, y) == pytest.approx((c - d) / (c + d), rel=1e-14)


# ---- linear models ----

@pytest.fixture
def design(rng):
    m = 30
    X = np.column_stack([np.ones(m), rng.normal(size=(m, 3))])
    y = X @ np.array([1.0, 2.0, -0.5, 0.25]) + rng.normal(scale=0.1, size=m)
    return X, y


def test_linear_regression_matches_lstsq_and_standard_errors(design):
    X, y = design
    coef, se, singular = dari.linear_regression(X, y)
    ref = np.linalg.lstsq(X, y, rcond=None)[0]
    np.testing.assert_allclose(coef, ref, rtol=1e-11)
    resid = y - X @ ref
    s2 = resid @ resid / (X.shape[0] - X.shape[1])
    np.testing.assert_allclose(se, np.sqrt(s2 * np.diag(np.linalg.inv(X.T @ X))), rtol=1e-9)
    assert not singular


def test_linear_regression_with_a_repeated_column_gives_the_minimum_norm_solution(design):
    X, y = design
    X2 = np.column_stack([X, X[:, 1]])
    coef, _, singular = dari.linear_regression(X2, y)
    assert singular
    np.testing.assert_allclose(coef, np.linalg.pinv(X2) @ y, rtol=1e-9)


def test_ridge_regression_closed_form(design):
    X, y = design
    alpha = 2.5
    coef, fitted, singular = dari.ridge_regression(X, y, alpha)
    ref = np.linalg.solve(X.T @ X + alpha * np.eye(X.shape[1]), X.T @ y)
    np.testing.assert_allclose(coef, ref, rtol=1e-11)
    np.testing.assert_allclose(fitted, X @ ref, rtol=1e-11)
    assert not singular
    with pytest.raises(ValueError, match="alpha must be >= 0"):
        dari.ridge_regression(X, y, -1.0)


def test_ridge_regression_on_standardised_columns(design):
    X, y = design
    Z = X[:, 1:]
    alpha = 1.0
    means, stds = Z.mean(axis=0), Z.std(axis=0, ddof=1)
    S = (Z - means) / stds
    beta = np.linalg.solve(S.T @ S + alpha * np.eye(3), S.T @ (y - y.mean()))
    coef, coef_std, m, s, singular = dari.ridge_regression_std(Z, y, alpha)
    np.testing.assert_allclose(coef_std, beta, rtol=1e-11)
    slopes = beta / stds
    np.testing.assert_allclose(coef, np.concatenate([[y.mean() - means @ slopes], slopes]), rtol=1e-11)
    np.testing.assert_allclose(m, means, rtol=1e-13)
    np.testing.assert_allclose(s, stds, rtol=1e-13)
    assert not singular


def test_regression_shapes_are_checked(design):
    X, y = design
    with pytest.raises(ValueError, match="rows of x and y must have the same length"):
        dari.linear_regression(X, y[:-1])
    with pytest.raises(ValueError, match="2-D"):
        dari.linear_regression(y, y)


def test_pls_with_all_components_is_least_squares_on_centred_data(design, rng):
    X = design[0][:, 1:]
    Y = np.column_stack([design[1], X @ [0.5, -1.0, 2.0] + rng.normal(scale=0.1, size=len(X))])
    r = dari.pls_regression(X, Y, 3)
    Xc, Yc = X - X.mean(axis=0), Y - Y.mean(axis=0)
    np.testing.assert_allclose(r["coef"], np.linalg.lstsq(Xc, Yc, rcond=None)[0], rtol=1e-10)
    np.testing.assert_allclose(r["x_mean"], X.mean(axis=0), rtol=1e-13)
    np.testing.assert_allclose(r["y_mean"], Y.mean(axis=0), rtol=1e-13)
    T = r["x_scores"]
    np.testing.assert_allclose(T.T @ T, np.eye(3), atol=1e-12)
    np.testing.assert_allclose(Xc @ r["x_weights"], T, atol=1e-12)
    np.testing.assert_allclose(r["x_loadings"], Xc.T @ T, atol=1e-12)
    np.testing.assert_allclose(r["y_loadings"], Yc.T @ T, atol=1e-12)
    assert r["coef"].shape == (3, 2) and r["y_scores"].shape == (len(X), 3)


def test_pls_one_component_closed_form(design):
    X, y = design[0][:, 1:], design[1]
    Xc, yc = X - X.mean(axis=0), y - y.mean()
    w = Xc.T @ yc  # the first SIMPLS weight for one response
    t = Xc @ w
    expected = w / np.linalg.norm(t) * (yc @ t / np.linalg.norm(t))
    r = dari.pls_regression(X, y, 1)
    np.testing.assert_allclose(r["coef"][:, 0], expected, rtol=1e-11)
    r = dari.pls_regression(X, y, 1, center=False)
    np.testing.assert_array_equal(r["x_mean"], 0.0)
    with pytest.raises(ValueError, match="n_components must be within"):
        dari.pls_regression(X, y, 4)


def test_vertex_components_find_the_pure_rows_of_a_mixture(rng):
    ends = rng.uniform(0.5, 2.0, size=(3, 6))
    data = rng.dirichlet([1.0, 1.0, 1.0], size=30) @ ends
    pure = [4, 17, 25]
    data[pure] = ends
    idx, vertices, proj = dari.vertex_components(data, 3)
    assert sorted(idx) == pure
    np.testing.assert_array_equal(vertices, data[idx])
    assert proj.shape == (30, 3)
    with pytest.raises(ValueError, match="n_vertices must be within"):
        dari.vertex_components(data, 7)
