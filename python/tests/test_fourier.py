"""FFT, its spectra and the wavelet transform against NumPy and independent computations."""
import numpy as np
import pytest

import dari


@pytest.fixture
def signal(rng):
    return rng.normal(size=64)


def test_fft_sign_and_scaling_match_numpy(rng, signal):
    n = signal.size
    # The library's forward transform has the + sign and no scaling: N * ifft.
    np.testing.assert_allclose(dari.fft(signal), n * np.fft.ifft(signal), rtol=1e-12, atol=1e-12)
    z = signal + 1j * rng.normal(size=n)
    np.testing.assert_allclose(dari.fft(z), n * np.fft.ifft(z), rtol=1e-12, atol=1e-12)
    np.testing.assert_allclose(dari.ifft(z), np.fft.fft(z) / n, rtol=1e-12, atol=1e-13)
    np.testing.assert_allclose(dari.ifft(dari.fft(z)), z, rtol=1e-12, atol=1e-13)
    assert dari.fft(signal).dtype == np.complex128


def test_fft_of_large_power_of_two_and_length_one():
    x = np.cos(2 * np.pi * 3 * np.arange(2**16) / 2**16)
    X = dari.fft(x)
    np.testing.assert_allclose(X[[3, -3]], [2**15, 2**15], rtol=1e-12)
    assert np.max(np.abs(np.delete(X, [3, 2**16 - 3]))) < 1e-7
    np.testing.assert_array_equal(dari.fft([2.5]), [2.5 + 0j])


def window_weights(name, n):
    """The documented weights of sample a - 1, u = (a - N/2) / N."""
    a = np.arange(1, n + 1)
    u = (a - n / 2) / n
    c = lambda k: np.cos(2 * np.pi * k * u)
    if name == "triangle":
        w = np.ones(n)
        for b in range(1, n // 2 + 1):
            w[b - 1] = w[n - b] = 2 * b / n
        return w
    return {
        "rectangle": np.ones(n),
        "cos2": np.cos(np.pi * u) ** 2,
        "gauss": np.exp(-0.5 * (6 * u) ** 2),
        "hamming": 0.543478261 + 0.456521739 * c(1),
        "blackman": 0.42659 + 0.49656 * c(1) + 0.076848 * c(2),
        "blackman_harris": 0.35875 + 0.48829 * c(1) + 0.14128 * c(2) + 0.01168 * c(3),
        "blackman_nuttall": 0.3635819 + 0.4891775 * c(1) + 0.1365995 * c(2) + 0.0106411 * c(3),
    }[name]


@pytest.mark.parametrize("name", ["rectangle", "triangle", "cos2", "gauss", "hamming", "blackman",
                                  "blackman_harris", "blackman_nuttall"])
def test_windows_weight_the_samples_before_the_transform(signal, name):
    w = window_weights(name, signal.size)
    np.testing.assert_allclose(dari.fft(signal, window=name), signal.size * np.fft.ifft(w * signal),
                               rtol=1e-12, atol=1e-12)


def test_user_window_is_an_array_of_weights(rng, signal):
    w = rng.uniform(0.5, 1.5, size=signal.size)
    np.testing.assert_allclose(dari.fft(signal, window=w), signal.size * np.fft.ifft(w * signal),
                               rtol=1e-12, atol=1e-12)
    with pytest.raises(ValueError, match="same length"):
        dari.fft(signal, window=w[:-1])


def test_spectra_follow_their_line_formulas(signal):
    n = signal.size
    X = n * np.fft.ifft(signal)
    lines = np.arange(n // 2 + 1)
    mirror = (n - lines) % n
    power = (np.abs(X[lines]) ** 2 + np.abs(X[mirror]) ** 2) / n
    power[0] = np.abs(X[0]) ** 2 / n
    np.testing.assert_allclose(dari.power_spectrum(signal), power, rtol=1e-12)
    magnitude = np.abs(X[lines] + np.conj(X[mirror])) / n
    magnitude[0] = np.abs(X[0]) / n
    np.testing.assert_allclose(dari.magnitude_spectrum(signal), magnitude, rtol=1e-12)
    phase = np.arctan(X[lines].imag / X[lines].real)
    phase[0] = 0.0
    np.testing.assert_allclose(dari.phase_spectrum(signal), phase, rtol=1e-10, atol=1e-13)


def test_fourier_series_recovers_cosine_and_sine_amplitudes():
    n = 64
    k = np.arange(n)
    x = 1.5 + 3.0 * np.cos(2 * np.pi * 4 * k / n) - 2.0 * np.sin(2 * np.pi * 7 * k / n)
    a, b = dari.fourier_series(x)
    expected_a = np.zeros(n // 2 + 1)
    expected_b = np.zeros(n // 2 + 1)
    expected_a[[0, 4]] = [1.5, 3.0]
    expected_b[7] = -2.0
    np.testing.assert_allclose(a, expected_a, atol=1e-13)
    np.testing.assert_allclose(b, expected_b, atol=1e-13)
    # The impulse: every line has re 1, im 0; power of line 0 is 1/N.
    assert dari.power_spectrum(np.eye(1, n)[0])[0] == pytest.approx(1 / n, rel=1e-15)


def test_phase_of_a_purely_imaginary_negative_line_is_minus_half_pi():
    n = 8
    X = np.zeros(n, complex)
    X[1] = -2j  # a line with re 0 and im < 0 after the forward transform
    x = np.fft.fft(X) / n  # its time signal under the library's sign convention
    assert dari.phase_spectrum(x)[1] == pytest.approx(-np.pi / 2, rel=1e-12)


@pytest.mark.parametrize("bad, err, match", [
    (np.ones(100), dari.FourierError, 'Component "fft": data length must be power of 2'),
    (np.ones((4, 4)), ValueError, "1-D"),
    ([], ValueError, "empty"),
    (np.ones(4, dtype=np.clongdouble), TypeError, "without loss"),
])
def test_fft_rejects_bad_input(bad, err, match):
    with pytest.raises(err, match=match):
        dari.fft(bad)


def test_fft_rejects_unknown_window(signal):
    with pytest.raises(ValueError, match="window must be one of"):
        dari.fft(signal, window="kaiser")


# ---- wavelets ----

SQ3 = np.sqrt(3.0)
DAUB = {
    1: np.array([1.0, 1.0]) / np.sqrt(2.0),
    2: np.array([1 + SQ3, 3 + SQ3, 3 - SQ3, 1 - SQ3]) / (4 * np.sqrt(2.0)),
    3: np.array([0.33267055295008263, 0.8068915093110925, 0.45987750211849154, -0.13501102001025458,
                 -0.08544127388202666, 0.03522629188570953]),
}


def one_level(x, h, mode):
    """One forward level: s[l] = sum_m h[m] x[2l - L + m + 2] (0-based l, m), details with the mirror filter g."""
    n, L = x.size, h.size
    g = np.array([(-1) ** (j + 1) * h[j] for j in range(L)])[::-1]
    out = np.zeros(n)
    for l in range(n // 2):
        for m in range(L):
            t = 2 * l - L + m + 2
            if t < 0:
                if mode == "zero":
                    continue
                t = t % n if mode == "wrap" else (-t - 1) % n
            out[l] += h[m] * x[t]
            out[n // 2 + l] += g[m] * x[t]
    return out


def reference_dwt(x, order, level, mode):
    x = np.array(x, dtype=float)
    n = x.size
    for _ in range(level):
        if n < 2:
            break
        x[:n] = one_level(x[:n], DAUB[order], mode)
        n //= 2
    return x


def test_haar_by_hand():
    np.testing.assert_allclose(dari.dwt([1.0, 1.0, 1.0, 1.0], order=1, level=1), [np.sqrt(2), np.sqrt(2), 0, 0],
                               rtol=1e-15, atol=1e-16)
    # Two levels of (4, 2, 5, 5), detail (a - b) / sqrt2: level 1 gives (6, 10) / sqrt2 and details
    # (sqrt2, 0); level 2 gives 16 / 2 = 8 and (6 - 10) / 2 = -2.
    np.testing.assert_allclose(dari.dwt([4.0, 2.0, 5.0, 5.0], order=1), [8.0, -2.0, np.sqrt(2), 0.0],
                               rtol=1e-15, atol=1e-15)


@pytest.mark.parametrize("order", [1, 2, 3])
@pytest.mark.parametrize("mode", ["wrap", "zero", "symmetric"])
@pytest.mark.parametrize("level", [1, 3, None])
def test_dwt_matches_the_filter_bank_rule(rng, order, mode, level):
    x = rng.normal(size=32)
    expected = reference_dwt(x, order, 5 if level is None else level, mode)
    np.testing.assert_allclose(dari.dwt(x, order=order, level=level, mode=mode), expected, rtol=1e-12, atol=1e-13)


@pytest.mark.parametrize("order", [1, 2, 3])
@pytest.mark.parametrize("level", [1, 2, 4, None, 20, 10**30])
def test_idwt_inverts_dwt_in_wrap_mode(rng, order, level):
    x = rng.normal(size=64)
    c = dari.dwt(x, order=order, level=level)
    assert np.sum(c ** 2) == pytest.approx(np.sum(x ** 2), rel=1e-12)  # orthonormal
    np.testing.assert_allclose(dari.idwt(c, order=order, level=level), x, rtol=1e-12, atol=1e-12)


def test_constant_signal_has_zero_details_and_zero_padding_breaks_exactness():
    for order in (1, 2, 3):
        c = dari.dwt(np.full(16, 3.0), order=order, level=1)
        np.testing.assert_allclose(c[8:], 0.0, atol=1e-14)
    x = np.arange(1.0, 17.0)
    back = dari.idwt(dari.dwt(x, mode="zero"), mode="zero")
    assert not np.allclose(back[:2], x[:2])


@pytest.mark.parametrize("kwargs, err, match", [
    (dict(x=np.ones(12)), dari.WaveletError, 'Component "dwt": data length must be power of 2'),
    (dict(x=np.ones(8), order=4), dari.WaveletError, "invalid order of Daubechies wavelet family"),
    (dict(x=np.ones(8), level=0), ValueError, "level must be at least 1"),
    (dict(x=np.ones(8), mode="periodic"), ValueError, "mode must be one of"),
    (dict(x=np.ones(8), level=1.5), TypeError, "level must be an int or None"),
])
def test_dwt_rejects_bad_arguments(kwargs, err, match):
    with pytest.raises(err, match=match):
        dari.dwt(**kwargs)


def test_single_sample_passes_through():
    np.testing.assert_array_equal(dari.dwt([5.0]), [5.0])
    np.testing.assert_array_equal(dari.idwt([5.0], level=3), [5.0])
