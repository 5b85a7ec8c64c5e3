// The weighted window sum behind the linear smoothing filters and
// MovingKernelFilter: y[j] = Finish(sum over k of w[k] x[j + k]), each output
// summed in ascending k. Not part of the installed interface.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace dari::detail {

// Outputs are computed in blocks: for each window offset the block's running
// sums are updated together, which keeps every output's own order of additions
// and lets the compiler vectorise across outputs.
inline constexpr size_t kWindowBlock = 256;

// y[j] for j < count from x[j .. j + w.size() - 1]; w must not be empty.
template <class Finish>
void WindowSum(const double* x, double* y, size_t count, std::span<const double> w, Finish finish) {
  double acc[kWindowBlock];
  for (size_t b0 = 0; b0 < count; b0 += kWindowBlock) {
    const size_t n = std::min(kWindowBlock, count - b0);
    const double* xb = x + b0;
    const double w0 = w[0];
    for (size_t j = 0; j < n; ++j) acc[j] = w0 * xb[j];
    for (size_t k = 1; k < w.size(); ++k) {
      const double wk = w[k];
      const double* xk = xb + k;
      for (size_t j = 0; j < n; ++j) acc[j] += wk * xk[j];
    }
    for (size_t j = 0; j < n; ++j) y[b0 + j] = finish(acc[j]);
  }
}

}  // namespace dari::detail
