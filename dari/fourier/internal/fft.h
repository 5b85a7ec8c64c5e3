// The in-place radix-2 FFT kernel behind TFastFourier, with its twiddle table.
//
// The transform is the textbook one: bit-reversal permutation, then stages of
// span 1, 2, 4, ..., n/2, where the pair (a, b) with twiddle w becomes
// (a + w b, a - w b), w b = (wr br - wi bi, wr bi + wi br). Every path (generic,
// AVX2, AVX-512) runs exactly these butterflies with exactly these operands and
// gives the same bits; the paths differ only in how many independent
// butterflies one instruction serves and in which order the butterflies run.
//
// Not part of the installed interface.
#pragma once

#include <memory>
#include <vector>

#include "dari/platform/internal/cpu_path.h"

namespace dari::detail {

// The twiddle table for blocks of n complex samples (n a power of two, n >= 1):
// for each stage span L = 1, 2, 4, ..., n/2 the L factors cos and sin of
// pi k / L (k = 0..L-1), interleaved, stored from complex entry L on, so that
// the butterflies of a stage read their twiddles consecutively. Entry 0 is
// (1, 0) and unused; the table holds 2 max(n, 1) doubles. Every value is
// cos or sin of 2 pi j / n evaluated in extended precision on the first octant
// and mirrored, so 1, 0 and the quarter turn are exact.
std::vector<double> FFTTwiddles(int n);

// FFTTwiddles(n) as an immutable table that blocks of one length share. The
// large table built last (1025 to 2^20 samples, at most 16 MB) stays cached so
// that a new block of a recently used length does not evaluate the n/8
// extended-precision cos and sin again: at 2^20 that took three times as long
// as the transform itself.
// Safe to call from several threads.
std::shared_ptr<const std::vector<double>> SharedFFTTwiddles(int n);

// x (n complex samples, interleaved) := sum_k x(k) e^(sign 2 pi i k m / n) for
// m = 0..n-1, unscaled; sign is +1 or -1 and Tw is FFTTwiddles(n). Path selects
// the code path (Auto: the widest the processor runs well); all give the same bits.
void FFTInPlace(double* x, const double* Tw, int n, int sign, TCpuPath Path = TCpuPath::Auto);

}  // namespace dari::detail
