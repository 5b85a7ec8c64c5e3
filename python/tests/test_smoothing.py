"""Smoothing, derivative filters, windowed-sinc kernels and recursive filters against NumPy/SciPy."""
import numpy as np
import pytest
from numpy.lib.stride_tricks import sliding_window_view
from scipy import signal as sps

import dari


@pytest.fixture
def x(rng):
    return np.cumsum(rng.normal(size=120))


def with_edges(core, h):
    """The full-window results with h copies of the first and last one added at each end."""
    return np.concatenate([np.full(h, core[0]), core, np.full(h, core[-1])])


@pytest.mark.parametrize("window", [3, 7, 21])
def test_moving_filters_match_numpy_windows(x, window):
    h = window // 2
    windows = sliding_window_view(x, window)
    np.testing.assert_allclose(dari.moving_average(x, window), with_edges(windows.mean(axis=1), h), rtol=1e-13)
    np.testing.assert_array_equal(dari.moving_median(x, window), with_edges(np.median(windows, axis=1), h))
    tri = (h + 1 - np.abs(np.arange(-h, h + 1))) * 4 / (window + 1) ** 2
    assert tri.sum() == pytest.approx(1.0, rel=1e-15)
    np.testing.assert_allclose(dari.triangular_average(x, window), with_edges(windows @ tri, h), rtol=1e-13)


def test_moving_median_gives_nan_for_windows_holding_nan():
    x = np.arange(10.0)
    x[5] = np.nan
    out = dari.moving_median(x, 3)
    assert np.isnan(out[4:7]).all()
    np.testing.assert_array_equal(out[[1, 2, 3, 7, 8]], [1, 2, 3, 7, 8])


@pytest.mark.parametrize("window", [5, 11, 25])
def test_savitzky_golay_matches_scipy_away_from_the_edges(x, window):
    h = window // 2
    inner = slice(h, -h)
    smooth = dari.savgol_smooth(x, window)
    np.testing.assert_allclose(smooth[inner], sps.savgol_filter(x, window, 3)[inner], rtol=1e-11, atol=1e-11)
    np.testing.assert_array_equal(smooth[:h], smooth[h])
    np.testing.assert_array_equal(smooth[-h:], smooth[-h - 1])
    d1 = dari.savgol_deriv(x, window, deriv=1)
    np.testing.assert_allclose(d1[inner], sps.savgol_filter(x, window, 2, deriv=1)[inner], rtol=1e-11, atol=1e-11)
    d2 = dari.savgol_deriv(x, window, deriv=2)
    np.testing.assert_allclose(d2[inner], sps.savgol_filter(x, window, 2, deriv=2)[inner], rtol=1e-10, atol=1e-11)


def test_savitzky_golay_is_exact_on_a_cubic():
    t = np.arange(40.0)
    y = 0.01 * t ** 3 - 0.3 * t ** 2 + 2 * t - 5
    np.testing.assert_allclose(dari.savgol_smooth(y, 9)[4:-4], y[4:-4], rtol=1e-12, atol=1e-10)
    q = 0.5 * t ** 2 - 3 * t
    np.testing.assert_allclose(dari.savgol_deriv(q, 7)[3:-3], (t - 3)[3:-3], atol=1e-11)
    np.testing.assert_allclose(dari.savgol_deriv(q, 7, deriv=2)[3:-3], 1.0, rtol=1e-12)


@pytest.mark.parametrize("fn, n, window, match", [
    (dari.moving_average, 10, 4, "MovingAverageSmooth: length of smoothing window must be odd"),
    (dari.moving_average, 10, 1, "MovingAverageSmooth: length of smoothing window is out of range"),
    (dari.moving_median, 10, 11, "MovingMedianSmooth: specified range for smoothing is smaller than the length"),
    (dari.moving_median, 10, 10, "MovingMedianSmooth: specified range for smoothing is smaller than the length"),
    (dari.triangular_average, 10, 2, "WeightedAverageSmooth: length of smoothing window is out of range"),
    (dari.savgol_smooth, 40, 27, "PolynomialSmooth: length of polynomial is out of range"),
    (dari.savgol_smooth, 40, 6, "PolynomialSmooth: length of polynomial must be odd"),
    (dari.savgol_deriv, 40, 3, "FirstDeriv: length of polynomial is out of range"),
])
def test_bad_windows_raise_the_library_error(fn, n, window, match):
    with pytest.raises(dari.Math2Error, match=match):
        fn(np.arange(float(n)), window)


def test_savgol_deriv_order_is_checked():
    with pytest.raises(ValueError, match="deriv must be 1 or 2"):
        dari.savgol_deriv(np.arange(10.0), 5, deriv=3)


# ---- windowed-sinc kernels ----

def lowpass(m, fc, window):
    fc = min(max(fc, 0.0), 0.5)
    i = np.arange(1, m + 1)
    d = i - (m // 2 + 1)
    k = np.where(d == 0, 2 * np.pi * fc, np.sin(2 * np.pi * fc * d) / np.where(d == 0, 1, d))
    if window == "hamming":
        k = k * (0.54 - 0.46 * np.cos(2 * np.pi * i / (m + 1)))
    elif window == "blackman":
        k = k * (0.42 - 0.5 * np.cos(2 * np.pi * i / (m + 1)) + 0.08 * np.cos(4 * np.pi * i / (m + 1)))
    return k / k.sum() if k.sum() != 0 else k


def invert(k):
    k = -k
    k[k.size // 2] += 1.0
    return k


@pytest.mark.parametrize("m", [31, 32])
@pytest.mark.parametrize("window", ["hamming", "blackman", None])
def test_sinc_kernels_follow_the_windowed_sinc_formula(m, window):
    lp = lowpass(m, 0.1, window)
    np.testing.assert_allclose(dari.sinc_kernel(m, 0.1, window=window), lp, rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(dari.sinc_kernel(m, 0.1, "highpass", window), invert(lp), rtol=1e-12, atol=1e-15)
    bs = lowpass(m, 0.1, window) + invert(lowpass(m, 0.3, window))
    np.testing.assert_allclose(dari.sinc_kernel(m, (0.3, 0.1), "bandstop", window), bs, rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(dari.sinc_kernel(m, (0.1, 0.3), "bandpass", window), invert(bs), rtol=1e-12,
                               atol=1e-15)


def test_sinc_kernel_edges():
    np.testing.assert_array_equal(dari.sinc_kernel(9, 0.0), np.zeros(9))
    np.testing.assert_allclose(dari.sinc_kernel(9, 0.7), dari.sinc_kernel(9, 0.5), rtol=1e-15)
    assert dari.sinc_kernel(9, 0.25, window=None).sum() == pytest.approx(1.0, rel=1e-14)
    with pytest.raises(dari.Math2Error, match="NumPoints must be at least 1"):
        dari.sinc_kernel(0, 0.1)
    with pytest.raises(ValueError, match="pair"):
        dari.sinc_kernel(9, 0.1, "bandpass")
    with pytest.raises(ValueError, match="kind must be one of"):
        dari.sinc_kernel(9, 0.1, "notch")


def test_kernel_filter_is_a_convolution_with_repeated_end_samples(x):
    kernel = np.array([0.1, 0.5, 0.3, 0.2])  # even length: centre index 2
    c = kernel.size // 2
    padded = np.concatenate([np.full(c, x[0]), x, np.full(kernel.size, x[-1])])
    expected = np.array([padded[b:b + kernel.size] @ kernel for b in range(x.size)])
    np.testing.assert_allclose(dari.kernel_filter(x, kernel), expected, rtol=1e-13)
    with pytest.raises(dari.Math2Error, match="smaller than the length of the kernel"):
        dari.kernel_filter(x[:4], kernel)


# ---- recursive filters ----

def transfer(a0, a, b):
    """numerator and denominator of y[n] = a0 x[n] + sum a[r] x[n-r] + b[r] y[n-r]."""
    return np.concatenate([[a0], a]), np.concatenate([[1.0], -b])


@pytest.mark.parametrize("poles", [2, 4, 6])
@pytest.mark.parametrize("highpass", [False, True])
def test_zero_ripple_design_is_the_butterworth_filter(poles, highpass):
    a0, a, b = dari.cheb_design(poles, 0.1, 0.0, highpass)
    num, den = transfer(a0, a, b)
    ref_b, ref_a = sps.butter(poles, 0.2, "highpass" if highpass else "lowpass")
    w = np.linspace(0, np.pi, 64)
    _, h = sps.freqz(num, den, w)
    _, ref = sps.freqz(ref_b, ref_a, w)
    np.testing.assert_allclose(h, ref, atol=1e-9)


def test_chebyshev_design_has_unit_gain_at_zero_frequency():
    a0, a, b = dari.cheb_design(4, 0.1, 0.5)
    assert (a0 + a.sum()) / (1 - b.sum()) == pytest.approx(1.0, rel=1e-12)
    a0, a, b = dari.cheb_design(6, 0.2, 2.0, highpass=True)
    signs = (-1.0) ** np.arange(1, 7)
    assert (a0 + a @ signs) / (1 - b @ signs) == pytest.approx(1.0, rel=1e-12)


@pytest.mark.parametrize("args, match", [((3, 0.1), "NPoles must be even"), ((22, 0.1), "NPoles must be between 2 and 20"),
                                         ((4, 0.1, 30.0), "invalid Ripple value"),
                                         ((4, 0.6), "invalid cutoff frequency")])
def test_chebyshev_design_errors(args, match):
    with pytest.raises(dari.Math2Error, match="CalcChebFilterCoeffs: " + match):
        dari.cheb_design(*args)


def test_cheb_filter_runs_forward_then_backward_from_zero_state(x):
    a0, a, b = dari.cheb_design(4, 0.05, 1.0)
    num, den = transfer(a0, a, b)
    q = a.size + 1
    # The source read as 0 outside, delayed by q; E = N + 2q positions.
    padded = np.concatenate([np.zeros(q), x, np.zeros(q)])
    forward = sps.lfilter(num, den, padded)
    backward = sps.lfilter(num, den, forward[::-1])[::-1]
    np.testing.assert_allclose(dari.cheb_filter(x, a0, a, b), backward[q:q + x.size], rtol=1e-10, atol=1e-10)
    # A constant stays constant in the middle of the signal (unit gain, both passes).
    flat = dari.cheb_filter(np.full(2000, 2.0), a0, a, b)
    assert flat[1000] == pytest.approx(2.0, rel=1e-12)
