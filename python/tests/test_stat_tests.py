"""Statistical tests against SciPy and hand computations."""
import math

import numpy as np
import pytest
from scipy import stats

import dari


@pytest.fixture
def samples(rng):
    return rng.normal(0.0, 1.0, 20), rng.normal(0.6, 1.5, 26)


def test_pooled_and_paired_t_tests_match_scipy(samples):
    a, b = samples
    res = dari.ttest(a, b)
    ref = stats.ttest_ind(a, b)
    assert res.statistic == pytest.approx(ref.statistic, rel=1e-12)
    assert res.pvalue == pytest.approx(ref.pvalue, rel=1e-8)
    assert res.df == 44
    assert (res.mean1, res.std2) == pytest.approx((a.mean(), b.std(ddof=1)), rel=1e-13)
    one = dari.ttest(b, a, two_sided=False)
    assert one.pvalue == pytest.approx(stats.ttest_ind(b, a, alternative="greater").pvalue, rel=1e-8)
    paired = dari.ttest(a, b[:20], version="paired")
    ref = stats.ttest_rel(a, b[:20])
    assert (paired.statistic, paired.pvalue, paired.df) == pytest.approx((ref.statistic, ref.pvalue, 19), rel=1e-8)


def test_welch_t_test_truncates_its_degrees_of_freedom(samples):
    a, b = samples
    res = dari.ttest(a, b, version="welch")
    va, vb = a.var(ddof=1) / len(a), b.var(ddof=1) / len(b)
    df = (va + vb) ** 2 / (va**2 / (len(a) - 1) + vb**2 / (len(b) - 1))
    t = (a.mean() - b.mean()) / math.sqrt(va + vb)
    assert res.df == int(df)
    assert res.statistic == pytest.approx(t, rel=1e-12)
    assert res.pvalue == pytest.approx(2 * stats.t.sf(abs(t), int(df)), rel=1e-8)


def test_mann_whitney_matches_scipy_exact(samples):
    a, b = samples
    res = dari.mannwhitneyu(a, b)
    ref = stats.mannwhitneyu(a, b, method="exact")
    assert res.statistic == ref.statistic
    assert res.pvalue == pytest.approx(ref.pvalue, rel=1e-10)
    one = dari.mannwhitneyu(b, a, two_sided=False)
    assert one.pvalue == pytest.approx(stats.mannwhitneyu(b, a, method="exact", alternative="greater").pvalue,
                                       rel=1e-10)


def test_anova_matches_scipy(rng):
    groups = np.repeat([3, 1, 2], [6, 8, 5])
    data = rng.normal(size=groups.size) + 0.5 * groups
    res = dari.anova_oneway(data, groups)
    ref = stats.f_oneway(*(data[groups == g] for g in (3, 1, 2)))
    assert res.statistic == pytest.approx(ref.statistic, rel=1e-12)
    assert res.pvalue == pytest.approx(ref.pvalue, rel=1e-8)
    assert (res.df_between, res.df_within, res.df_total) == (2, 16, 18)
    assert res.ss_total == pytest.approx(((data - data.mean()) ** 2).sum(), rel=1e-12)


def test_normality_tests(rng):
    x = rng.normal(2.0, 3.0, 40)
    w = dari.shapiro(x)
    ref = stats.shapiro(x)
    assert w.statistic == pytest.approx(ref.statistic, rel=1e-6)  # SciPy works in single precision
    assert w.pvalue == pytest.approx(ref.pvalue, rel=1e-4)
    z = rng.normal(size=40)
    ks = dari.ks_normality(z)
    ref = stats.kstest(z, "norm")
    assert ks.statistic == pytest.approx(ref.statistic, rel=1e-8)
    assert ks.pvalue == pytest.approx(ref.pvalue, rel=1e-4)
    lf = dari.lilliefors(x)
    standardised = (x - x.mean()) / x.std(ddof=1)
    assert lf.statistic == pytest.approx(stats.kstest(standardised, "norm").statistic, rel=1e-8)
    assert 0.0 < lf.pvalue <= 1.0
    keep = x.copy()
    dari.lilliefors(x); dari.ks_normality(x)
    np.testing.assert_array_equal(x, keep)  # the caller's data stay as they were


def test_outlier_tests_hand_computed():
    x = np.array([1.0, 2.0, 3.0, 2.0, 1.0, 2.0, 30.0])
    g = dari.grubbs(x)
    assert g.index == 6
    assert g.statistic == pytest.approx(np.max(np.abs(x - x.mean())) / x.std(ddof=1), rel=1e-13)
    d = dari.dean_dixon(x)
    assert d.index == 6 and d.statistic == pytest.approx(27 / 29, rel=1e-15)  # (30 - 3) / (30 - 1)
    assert dari.grubbs([1.0, 2.0, 3.0, 2.5, 1.5]).index is None
    n, alpha = 10, 0.05
    t = stats.t.ppf(1 - alpha / (2 * n), n - 2)
    assert dari.grubbs_critical(n, alpha) == pytest.approx((n - 1) / math.sqrt(n) * math.sqrt(t**2 / (n - 2 + t**2)),
                                                           rel=1e-8)


def test_runs():
    # Two items of each kind: runs 2, 3, 3, 4, 4, 2 over the 6 arrangements.
    assert dari.runs_cdf(2, 2, 2) == pytest.approx(2 / 6, rel=1e-15)
    assert dari.runs_cdf(2, 2, 3) == pytest.approx(4 / 6, rel=1e-15)
    assert 0.0 <= dari.runs_test(np.sin(np.arange(40.0))) <= 1.0


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: dari.ttest([1.0], [2.0, 3.0]), ValueError, "at least two values"),
        (lambda: dari.ttest([1.0, 2.0], [2.0, 3.0, 4.0], version="paired"), ValueError, "equal size"),
        (lambda: dari.ttest([1.0, 2.0], [2.0, 3.0], version="student"), ValueError, "version must be"),
        (lambda: dari.mannwhitneyu([1.0, np.nan], [2.0]), ValueError, "NaN"),
        (lambda: dari.anova_oneway([1.0, 2.0, 3.0], [1, 1, 1]), ValueError, "fewer than two groups"),
        (lambda: dari.anova_oneway([1.0, 2.0], [1, 2, 3]), ValueError, "differ in length"),
        (lambda: dari.shapiro([1.0, 2.0]), ValueError, "3 to 5000"),
        (lambda: dari.lilliefors([1.0, 2.0, 3.0]), ValueError, "more than 5"),
        (lambda: dari.grubbs([1.0, 2.0, 3.0]), dari.StatisError, "GrubbsTest: number of data points is too low"),
        (lambda: dari.dean_dixon([1.0, 2.0]), dari.StatisError, "DeanDixonTest: number of data points is too low"),
        (lambda: dari.dean_dixon([1.0, 2.0, 3.0], alpha=0.03), ValueError, "alpha must be one of"),
    ],
)
def test_errors(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_undefined_results_are_nan():
    res = dari.ttest([1.0, 1.0, 1.0], [1.0, 1.0])
    assert math.isnan(res.statistic) and math.isnan(res.pvalue)
    res = dari.anova_oneway([1.0, 1.0, 1.0, 1.0], [1, 1, 2, 2])
    assert math.isnan(res.statistic) and math.isnan(res.pvalue)
