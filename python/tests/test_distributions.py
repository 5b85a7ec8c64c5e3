"""Distribution functions, quantiles and special functions against SciPy."""
import math

import numpy as np
import pytest
from scipy import special, stats

import dari

X = np.array([-3.0, -1.5, -0.2, 0.0, 0.7, 2.5, 6.0])
POS = np.array([0.05, 0.5, 1.0, 2.5, 7.0, 20.0])
P = np.array([1e-6, 0.01, 0.3, 0.5, 0.8, 0.975, 0.999])


@pytest.mark.parametrize(
    "func, args, reference, points, tol",
    [
        (dari.norm_pdf, (), stats.norm.pdf, X, 1e-14),
        (dari.norm_cdf, (), stats.norm.cdf, X, 1e-8),
        (dari.t_pdf, (5,), lambda x: stats.t.pdf(x, 5), X, 1e-9),
        (dari.t_cdf, (5,), lambda x: stats.t.cdf(x, 5), X, 1e-9),
        (dari.t_ppf, (12,), lambda p: stats.t.ppf(p, 12), P, 1e-8),
        (dari.chi2_pdf, (3,), lambda x: stats.chi2.pdf(x, 3), POS, 1e-9),
        (dari.chi2_cdf, (4,), lambda x: stats.chi2.cdf(x, 4), POS, 1e-9),
        (dari.chi2_ppf, (7,), lambda p: stats.chi2.ppf(p, 7), P, 1e-8),
        (dari.f_pdf, (3, 11), lambda x: stats.f.pdf(x, 3, 11), POS, 1e-9),
        (dari.f_cdf, (3, 11), lambda x: stats.f.cdf(x, 3, 11), POS, 1e-9),
        (dari.f_ppf, (4, 9), lambda p: stats.f.ppf(p, 4, 9), P, 1e-8),
        (dari.erf, (), special.erf, X, 1e-9),
        (dari.gammaln, (), special.gammaln, POS[2:], 1e-9),
        (dari.weibull_pdf, (1.7, 2.0), lambda x: stats.weibull_min.pdf(x, 1.7, scale=2.0), POS, 1e-12),
        (dari.fisher_z_inv, (), np.tanh, X, 1e-15),
    ],
)
def test_against_scipy(func, args, reference, points, tol):
    got = func(points, *args)
    assert isinstance(got, np.ndarray) and got.shape == points.shape
    np.testing.assert_allclose(got, reference(points), rtol=tol, atol=tol)
    assert func(float(points[1]), *args) == pytest.approx(reference(points[1]), rel=tol, abs=tol)


def test_normal_quantile_meets_its_accuracy_in_p():
    # The quantile is solved to a relative accuracy of 1e-8 in p, not in x.
    np.testing.assert_allclose(stats.norm.cdf(dari.norm_ppf(P)), P, rtol=2e-8)
    assert dari.norm_ppf(0.975) == pytest.approx(1.959963984540054, rel=1e-7)


def test_incomplete_functions_and_combinatorics():
    np.testing.assert_allclose(dari.gammainc(2.5, POS), special.gammainc(2.5, POS), atol=1e-10)
    np.testing.assert_allclose(dari.betainc(2.0, 3.5, P), special.betainc(2.0, 3.5, P), atol=1e-10)
    assert dari.betaln(2.5, 4.0) == pytest.approx(special.betaln(2.5, 4.0), abs=1e-9)
    assert dari.binom_coeff(30, 12) == math.comb(30, 12)
    assert dari.ln_binom_coeff(1000, 400) == pytest.approx(math.log(math.comb(1000, 400)), rel=1e-9)
    assert dari.hypergeom_pmf(2, 0.4, 20, 6) == pytest.approx(stats.hypergeom.pmf(2, 20, 8, 6), rel=1e-8)
    assert dari.fisher_z(0.5) == pytest.approx(math.atanh(0.5), rel=1e-15)
    assert dari.confidence_interval(0.05, 2.0, 16) == pytest.approx(stats.norm.ppf(0.975) * 0.5, rel=1e-7)


def test_shape_of_array_inputs_is_kept():
    grid = np.linspace(-2, 2, 12).reshape(3, 4)[:, ::2]  # non-contiguous
    np.testing.assert_allclose(dari.norm_cdf(grid), stats.norm.cdf(grid), atol=1e-8)
    assert dari.norm_cdf([0.0, 1.0]).shape == (2,)


def test_mann_whitney_u_distribution_hand_counted():
    # n_a = n_b = 2: U takes 0, 1, 2, 2, 3, 4 over the 6 arrangements.
    assert dari.u_pmf(2, 2, 2) == pytest.approx(2 / 6, rel=1e-15)
    assert dari.u_cdf(1, 2, 2) == pytest.approx(2 / 6, rel=1e-15)
    assert dari.u_critical(0.2, 2, 2) == 0   # P(U <= 0) = 1/6 <= 0.2 < P(U <= 1)
    assert dari.u_critical(0.1, 2, 2) is None


def test_shapiro_wilk_distribution_against_scipy(rng):
    x = rng.normal(size=30)
    w, p = stats.shapiro(x)
    assert dari.shapiro_wilk_cdf(w, 30) == pytest.approx(p, rel=1e-4)
    assert math.isnan(dari.shapiro_wilk_cdf(0.9, 2))


@pytest.mark.parametrize(
    "call, value",
    [
        (lambda: dari.norm_ppf(0.0), 0.0),        # the library's out-of-domain result
        (lambda: dari.norm_ppf(1.5), 0.0),
        (lambda: dari.norm_ppf(np.nan), 0.0),
        (lambda: dari.t_ppf(0.9, 0), 0.0),        # df below 1
        (lambda: dari.chi2_cdf(-1.0, 3), 0.0),
        (lambda: dari.t_cdf(np.inf, 4), 1.0),
    ],
)
def test_documented_boundary_results(call, value):
    assert call() == value


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: dari.binom_coeff(40, 20), dari.StatisError, "BinomCoeff: result exceeds the integer range"),
        (lambda: dari.fisher_z(1.0), dari.StatisError, "FisherTransform: argument out of range"),
        (lambda: dari.hypergeom_pmf(1, 0.5, 0, 1), dari.StatisError,
         "HyperGeoDistriDensity: npop must be greater than 0"),
        (lambda: dari.norm_cdf([1 + 1j]), TypeError, "without loss"),
        (lambda: dari.t_cdf(1.0, 2.5), TypeError, ""),
    ],
)
def test_errors(call, error, message):
    with pytest.raises(error) as info:
        call()
    if message:
        assert str(info.value) == message or message in str(info.value)
