// Linear algebra of TMatrix: Crout LU decomposition with implicit partial
// pivoting, determinant, in-place inversion, Cholesky decomposition, diagonal
// balancing and the four matrix norms.
//
// The elimination is Crout's column-by-column scheme: column j receives, in
// ascending k, the updates a[i][j] -= a[i][k] a[k][j] of every earlier column,
// then its pivot is chosen and it is divided by the pivot. Here those updates
// are applied as column operations (down the contiguous storage, across rows),
// and a finished panel of columns is applied to all columns on its right at
// once, mostly through the exact-order product kernel; every element still
// receives its subtractions one at a time in ascending k, so the factors are
// those of the element-wise formulation. The permutation sign travels as a value, never through a global,
// so decompositions on different threads do not disturb each other.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "dari/base/progress.h"
#include "dari/matrix/internal/linalg_kernels.h"
#include "dari/matrix/internal/svd.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/memory.h"

namespace dari {
namespace {

using detail::TGemmPath;
using detail::VecOf;

// Pivots of smaller magnitude are replaced by this value and the decomposition
// is reported as failed.
constexpr double kTinyPivot = 1e-100;

// Balancing stops when a sweep's largest factor is below this value.
constexpr double kBalanceStop = 1.05;
// ... or after this many sweeps: matrices whose factors never settle (NaN or
// infinite elements) would otherwise sweep for ever.
constexpr int kBalanceMaxSweeps = 200;

// Columns of the elimination finished together and then applied at once to
// the columns on their right.
constexpr int kLUBlock = 32;

inline bool AbortRequested() {
  return AbortMathProc.load(std::memory_order_relaxed);
}

// x[i] -= l[i] f for i in [0, len).
[[gnu::always_inline]] inline void AxpySub(double* __restrict x, const double* __restrict l, double f,
                                           int len) {
  for (int i = 0; i < len; ++i) x[i] -= l[i] * f;
}

// x[i] = (((x[i] - l0[i] f0) - l1[i] f1) - l2[i] f2) - l3[i] f3: four
// consecutive updates of one element, in their order.
[[gnu::always_inline]] inline void AxpySub4(double* __restrict x, const double* __restrict l0,
                                            const double* __restrict l1, const double* __restrict l2,
                                            const double* __restrict l3, double f0, double f1, double f2,
                                            double f3, int len) {
  for (int i = 0; i < len; ++i) {
    double t = x[i] - l0[i] * f0;
    t -= l1[i] * f1;
    t -= l2[i] * f2;
    x[i] = t - l3[i] * f3;
  }
}

// Row scaling of the implicit pivoting: scale[i] = 1 / max_j |a[i][j]|.
// False when a row is zero (its scale stays 0). Columns are scanned in storage
// order; the maximum does not depend on the order.
bool ComputeRowScale(const double* a, int64_t lda, int n, std::vector<double>& scale) {
  std::vector<double>& big = scale;
  std::fill(big.begin(), big.end(), 0.0);
  for (int j = 0; j < n; ++j) {
    const double* col = a + j * lda;
    for (int i = 0; i < n; ++i) {
      const double t = std::fabs(col[i]);
      if (t > big[static_cast<size_t>(i)]) big[static_cast<size_t>(i)] = t;
    }
  }
  bool ok = true;
  for (int j = 0; j < n && ok; ++j) {
    const double* col = a + j * lda;
    for (int i = 0; i < n; ++i) {
      if (!std::isfinite(col[i])) ok = false;  // NaN or infinity: no decomposition
    }
  }
  for (int i = 0; i < n; ++i) {
    if (big[static_cast<size_t>(i)] == 0.0)
      ok = false;
    else
      big[static_cast<size_t>(i)] = 1.0 / big[static_cast<size_t>(i)];
  }
  return ok;
}

enum class TLUStatus { ok, singular, aborted };

// Crout elimination in place on the n x n column-major block a (stride lda),
// with the row scales from ComputeRowScale. Records the pivot row of column j
// in index[j] (0-based) and returns the permutation sign in Sign. A pivot below
// kTinyPivot (or NaN or infinite) is replaced by it and makes the status
// singular; the elimination still completes. With Progress set, each column
// starts with a progress step and an abort test.
//
// The columns are taken in panels of kLUBlock. When a panel is reached, every
// element at or below its first row already holds all updates of the earlier
// panels. The panel's columns are finished one by one (the updates of the
// panel's earlier columns, then the pivot). Then the panel is applied to the
// columns on its right: their rows inside the panel by a triangular solve, and
// the rows below in one product-kernel update C := C - L U, each element still
// taking its subtractions one at a time in ascending k. Row exchanges move whole
// rows; the two rows exchanged have received the same updates, so every element
// meets the same operations as in the column-by-column scheme. Outside the
// panel the exchanges are applied once the panel is finished, all of a column's
// at once, instead of striding across every column at each pivot.
[[gnu::always_inline]] inline TLUStatus CroutEliminateImpl(double* a, int64_t lda, int n,
                                                           std::vector<double>& scale,
                                                           std::vector<int>& index, int& Sign,
                                                           bool Progress, TGemmPath Path) {
  Sign = 1;
  TLUStatus status = TLUStatus::ok;
  const auto col = [a, lda](int c) { return a + static_cast<int64_t>(c) * lda; };
  for (int k0 = 0; k0 < n; k0 += kLUBlock) {
    const int k1 = std::min(n, k0 + kLUBlock);
    // Finish the panel column by column.
    for (int j = k0; j < k1; ++j) {
      if (Progress) {
        StepProgress();
        if (AbortRequested()) return TLUStatus::aborted;
      }
      double* x = col(j);
      for (int kk = k0; kk < j; ++kk) AxpySub(x + kk + 1, col(kk) + kk + 1, x[kk], n - kk - 1);
      double big = 0.0;
      int imax = j;
      for (int i = j; i < n; ++i) {
        const double t = scale[static_cast<size_t>(i)] * std::fabs(x[i]);
        if (t >= big) {
          big = t;
          imax = i;
        }
      }
      if (imax != j) {
        for (int c = k0; c < k1; ++c) std::swap(col(c)[imax], col(c)[j]);
        Sign = -Sign;
        scale[static_cast<size_t>(imax)] = scale[static_cast<size_t>(j)];
      }
      index[static_cast<size_t>(j)] = imax;
      // A pivot that is tiny, NaN or infinite (an overflow in the elimination)
      // fails the decomposition.
      if (!(std::fabs(x[j]) >= kTinyPivot) || std::isinf(x[j])) {
        status = TLUStatus::singular;
        x[j] = kTinyPivot;
      }
      if (j < n - 1) {
        const double p = x[j];
        for (int i = j + 1; i < n; ++i) x[i] /= p;
      }
    }
    // The panel's row exchanges reach the other columns now, column by column
    // (nothing has read those rows in between, so only the moves are deferred).
    const auto exchange = [&](int cFrom, int cTo) {
      for (int c = cFrom; c < cTo; ++c) {
        double* x = col(c);
        for (int j = k0; j < k1; ++j) std::swap(x[index[static_cast<size_t>(j)]], x[j]);
      }
    };
    exchange(0, k0);
    exchange(k1, n);
    if (k1 == n) break;
    // Rows k0..k1-1 of the columns on the right: the panel's columns four at a
    // time, rows k+1..k+3 one by one, then the rows below (up to k1) all four
    // in order.
    for (int c = k1; c < n; ++c) {
      double* x = col(c);
      int k = k0;
      for (; k + 4 <= k1; k += 4) {
        const double* l0 = col(k);
        const double* l1 = col(k + 1);
        const double* l2 = col(k + 2);
        const double* l3 = col(k + 3);
        x[k + 1] -= l0[k + 1] * x[k];
        x[k + 2] -= l0[k + 2] * x[k];
        x[k + 2] -= l1[k + 2] * x[k + 1];
        x[k + 3] -= l0[k + 3] * x[k];
        x[k + 3] -= l1[k + 3] * x[k + 1];
        x[k + 3] -= l2[k + 3] * x[k + 2];
        const int from = k + 4;
        AxpySub4(x + from, l0 + from, l1 + from, l2 + from, l3 + from, x[k], x[k + 1], x[k + 2], x[k + 3],
                 k1 - from);
      }
      for (; k < k1; ++k) AxpySub(x + k + 1, col(k) + k + 1, x[k], k1 - k - 1);
    }
    // The rows below: C := C - L U over the panel's columns.
    detail::GemmSubtractExact(n - k1, n - k1, k1 - k0, col(k0) + k1, lda, false, col(k1) + k0, lda, false,
                              col(k1) + k1, lda, Path);
  }
  return status;
}

// Forward substitution of rows i0..i0+R-1 in G vectors of lanes of the panel
// (x points at the group's first lane; rows are ld apart), whose terms start at
// row kmin: the terms k < i0, common to the R rows, share each load of a row of
// x; then each row in turn takes its terms from the rows just finished above
// it. Every element still takes its terms in ascending k.
template <int W, int G, int R>
[[gnu::always_inline]] inline void ForwardRows(const double* t, int n, int kmin, int i0, double* x, size_t ld) {
  using V = typename VecOf<W>::type;
  const size_t un = static_cast<size_t>(n);
  V s[R][G];
  for (int r = 0; r < R; ++r)
    for (int v = 0; v < G; ++v) std::memcpy(&s[r][v], x + static_cast<size_t>(i0 + r) * ld + v * W, sizeof(V));
  const double* t0 = t + static_cast<size_t>(i0) * un;
  for (int k = kmin; k < i0; ++k) {
    V xk[G];
    for (int v = 0; v < G; ++v) std::memcpy(&xk[v], x + static_cast<size_t>(k) * ld + v * W, sizeof(V));
    for (int r = 0; r < R; ++r) {
      const double f = t0[static_cast<size_t>(r) * un + static_cast<size_t>(k)];
      for (int v = 0; v < G; ++v) s[r][v] -= f * xk[v];
    }
  }
  for (int r = 0; r < R; ++r) {
    for (int k = i0; k < i0 + r; ++k) {
      const double f = t0[static_cast<size_t>(r) * un + static_cast<size_t>(k)];
      for (int v = 0; v < G; ++v) {
        V xv;
        std::memcpy(&xv, x + static_cast<size_t>(k) * ld + v * W, sizeof(V));
        s[r][v] -= f * xv;
      }
    }
    for (int v = 0; v < G; ++v) std::memcpy(x + static_cast<size_t>(i0 + r) * ld + v * W, &s[r][v], sizeof(V));
  }
}

// Solves the packed factors (t: row-major copy, t[i*n+k] = a[i][k]) for count
// unit vectors at once and writes the solutions as columns of res (n x n,
// column-major). The vectors are taken in the order of the position their 1
// reaches under the recorded row exchanges: lane r is the unit vector that
// lands at position q0 + r, and its solution is column cols[r]. x is an n x ld
// panel (ld: count rounded up to whole groups of W * NV lanes), one row per
// position, the vectors side by side, so that the sums of the different vectors
// run in separate vector lanes; a row of the factors, read once from memory,
// serves every group of lanes in turn.
//
// Forward substitution: b[i] -= a[i][k] b[k] for k from the first non-zero
// position on, in ascending k. Each group of G vectors starts at the first
// non-zero position of its first lane: the extra leading terms of its other
// lanes multiply exact zeros, which leaves every value unchanged as long as the
// factors are finite (the caller uses panels of one vector otherwise). Back
// substitution: b[i] := (b[i] - sum_{k>i} a[i][k] b[k], ascending k) / a[i][i].
template <int W, int NV, int G, int R>
[[gnu::always_inline]] inline void SolveUnitPanelImpl(const double* t, int n, const int* cols, int q0, int count,
                                                      double* x, double* res) {
  using V = typename VecOf<W>::type;
  constexpr int P = W * NV;  // lanes of a back-substitution group
  constexpr int GW = W * G;  // lanes of a forward-substitution group
  static_assert(NV % G == 0, "forward groups must tile the back-substitution groups");
  const size_t un = static_cast<size_t>(n);
  const int groups = (count + P - 1) / P;
  const size_t ld = static_cast<size_t>(groups) * P;
  std::fill(x, x + un * ld, 0.0);
  for (int r = 0; r < count; ++r) x[static_cast<size_t>(q0 + r) * ld + static_cast<size_t>(r)] = 1.0;

  const int forwardGroups = (count + GW - 1) / GW;
  for (int i0 = q0 + 1; i0 < n; i0 += R) {
    const int rows = std::min(R, n - i0);
    for (int g = 0; g < forwardGroups; ++g) {
      const int kg = q0 + g * GW;  // the group's first non-zero position
      double* xg = x + static_cast<size_t>(g) * GW;
      if (rows == R && kg < i0) {
        ForwardRows<W, G, R>(t, n, kg, i0, xg, ld);
      } else {
        for (int i = std::max(i0, kg + 1); i < i0 + rows; ++i) ForwardRows<W, G, 1>(t, n, kg, i, xg, ld);
      }
    }
  }

  for (int i = n - 1; i >= 0; --i) {
    const double* ti = t + static_cast<size_t>(i) * un;
    const double d = ti[i];
    for (int g = 0; g < groups; ++g) {
      V s[NV];
      double* xi = x + static_cast<size_t>(i) * ld + static_cast<size_t>(g) * P;
      for (int v = 0; v < NV; ++v) std::memcpy(&s[v], xi + v * W, sizeof(V));
      for (int k = i + 1; k < n; ++k) {
        const double f = ti[k];
        const double* xk = x + static_cast<size_t>(k) * ld + static_cast<size_t>(g) * P;
        for (int v = 0; v < NV; ++v) {
          V xv;
          std::memcpy(&xv, xk + v * W, sizeof(V));
          s[v] -= f * xv;
        }
      }
      for (int v = 0; v < NV; ++v) {
        s[v] = s[v] / d;
        std::memcpy(xi + v * W, &s[v], sizeof(V));
      }
    }
  }
  // Row by row, so that the panel is read once in storage order.
  for (int i = 0; i < n; ++i) {
    const double* xi = x + static_cast<size_t>(i) * ld;
    for (int r = 0; r < count; ++r) res[static_cast<size_t>(cols[r]) * un + static_cast<size_t>(i)] = xi[r];
  }
}

// Code paths. Every path performs the same IEEE operations on every element
// (vectors only run across independent results, and nothing is contracted into
// fused multiply-adds), so the choice changes the speed, never the bits.
constexpr int kPanelGeneric = 16;  // 8 vectors of 2
constexpr int kPanelAvx2 = 32;     // 8 vectors of 4
// Doubles of the substitution panel: small matrices solve several groups of
// lanes per call, so that each row of the factors serves them all; beyond
// n = 128 (AVX2; 256 generic) a call holds one group (wider panels measured
// slower there: the panel then crowds the factors out of the level-2 cache).
constexpr size_t kPanelDoubles = size_t{1} << 13;

TLUStatus CroutGeneric(double* a, int64_t lda, int n, std::vector<double>& scale, std::vector<int>& index,
                       int& Sign, bool Progress) {
  return CroutEliminateImpl(a, lda, n, scale, index, Sign, Progress, TGemmPath::Generic);
}
void SolveGeneric(const double* t, int n, const int* cols, int q0, int count, double* x, double* res) {
  SolveUnitPanelImpl<2, 8, 2, 4>(t, n, cols, q0, count, x, res);
}
void SolveSingle(const double* t, int n, const int* cols, int q0, int count, double* x, double* res) {
  SolveUnitPanelImpl<1, 1, 1, 1>(t, n, cols, q0, count, x, res);
}

#ifdef DARI_CPU_X86
DARI_TARGET_AVX2 TLUStatus CroutAvx2(double* a, int64_t lda, int n, std::vector<double>& scale,
                                     std::vector<int>& index, int& Sign, bool Progress, TGemmPath Path) {
  return CroutEliminateImpl(a, lda, n, scale, index, Sign, Progress, Path);
}
DARI_TARGET_AVX2 void SolveAvx2(const double* t, int n, const int* cols, int q0, int count, double* x,
                                double* res) {
  SolveUnitPanelImpl<4, 8, 2, 4>(t, n, cols, q0, count, x, res);
}
#endif

// The AVX2 code runs for Auto, Avx2 and Avx512 when the processor has AVX2.
bool UseAvx2(TGemmPath Path) {
  return detail::CpuPathFor(Path, detail::TCpuPath::Avx2) == detail::TCpuPath::Avx2;
}

TLUStatus CroutEliminate(double* a, int64_t lda, int n, std::vector<double>& scale, std::vector<int>& index,
                         int& Sign, bool Progress, TGemmPath Path = TGemmPath::Auto) {
#ifdef DARI_CPU_X86
  if (UseAvx2(Path)) return CroutAvx2(a, lda, n, scale, index, Sign, Progress, Path);
#endif
  return CroutGeneric(a, lda, n, scale, index, Sign, Progress);
}

}  // namespace

namespace detail {

double DeterminantStorage(const double* A, int64_t lda, int n, TGemmPath Path) {
  // A NaN or infinite element has no determinant; 0 would claim "singular".
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      if (!std::isfinite(A[c * lda + r])) return std::numeric_limits<double>::quiet_NaN();
  std::vector<double> lu(static_cast<size_t>(n) * static_cast<size_t>(n));
  std::vector<double> scale(static_cast<size_t>(n));
  std::vector<int> index(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c)
    std::memcpy(lu.data() + static_cast<size_t>(c) * static_cast<size_t>(n), A + c * lda,
                static_cast<size_t>(n) * sizeof(double));
  if (!ComputeRowScale(lu.data(), n, n, scale)) return 0.0;
  int sign = 1;
  if (CroutEliminate(lu.data(), n, n, scale, index, sign, false, Path) != TLUStatus::ok) return 0.0;
  double det = sign;
  for (int i = 0; i < n; ++i)
    det *= lu[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(i)];
  return det;
}

bool InvertStorage(double* a, int64_t lda, int n, TGemmPath Path) {
  const bool avx2 = UseAvx2(Path);
  // Unit vectors per solve: whole groups of lanes, no more than n needs.
  const size_t group = avx2 ? kPanelAvx2 : kPanelGeneric;
  const size_t groups = std::min((static_cast<size_t>(n) + group - 1) / group,
                                 std::max<size_t>(1, kPanelDoubles / static_cast<size_t>(n) / group));
  const int kPanel = static_cast<int>(groups * group);
  std::vector<double> scale(static_cast<size_t>(n));
  std::vector<int> index(static_cast<size_t>(n));
  std::vector<double> t(static_cast<size_t>(n) * static_cast<size_t>(n));
  std::vector<double> panel(static_cast<size_t>(n) * static_cast<size_t>(kPanel));
  std::vector<double> res(static_cast<size_t>(n) * static_cast<size_t>(n));

  if (AbortRequested()) return false;
  // The elimination runs on a copy in res (the result buffer, free until the
  // substitutions), so that a failed or aborted inversion leaves A as it was.
  const size_t un = static_cast<size_t>(n);
  for (int c = 0; c < n; ++c)
    std::memcpy(res.data() + static_cast<size_t>(c) * un, a + c * lda, un * sizeof(double));
  if (!ComputeRowScale(res.data(), n, n, scale)) return false;
  int sign = 1;
  if (CroutEliminate(res.data(), n, n, scale, index, sign, true, Path) != TLUStatus::ok) return false;
  // Row-major copy of the factors for the substitutions, which read rows;
  // copied in strips of 8 columns so that each row of t receives whole lines.
  bool finite = true;
  for (size_t i = 0; i < un * un; ++i) finite &= std::isfinite(res[i]);
  constexpr int kStrip = 8;
  for (int c0 = 0; c0 < n; c0 += kStrip) {
    const int c1 = std::min(n, c0 + kStrip);
    for (int r = 0; r < n; ++r)
      for (int c = c0; c < c1; ++c)
        t[static_cast<size_t>(r) * un + static_cast<size_t>(c)] = res[static_cast<size_t>(c) * un + static_cast<size_t>(r)];
  }
  // The row exchanges carry unit vector e_j to position q where landed[q] = j.
  std::vector<int> landed(un);
  for (int i = 0; i < n; ++i) landed[static_cast<size_t>(i)] = i;
  for (int i = 0; i < n; ++i)
    std::swap(landed[static_cast<size_t>(index[static_cast<size_t>(i)])], landed[static_cast<size_t>(i)]);
  for (int q0 = 0; q0 < n;) {
    const int width = finite ? std::min(kPanel, n - q0) : 1;
    for (int r = 0; r < width; ++r) {
      StepProgress();
      if (AbortRequested()) return false;
    }
    const int* cols = landed.data() + q0;
    if (!finite) SolveSingle(t.data(), n, cols, q0, width, panel.data(), res.data());
#ifdef DARI_CPU_X86
    else if (avx2)
      SolveAvx2(t.data(), n, cols, q0, width, panel.data(), res.data());
#endif
    else
      SolveGeneric(t.data(), n, cols, q0, width, panel.data(), res.data());
    q0 += width;
  }
  for (int c = 0; c < n; ++c)
    std::memcpy(a + c * lda, res.data() + static_cast<size_t>(c) * un, un * sizeof(double));
  return true;
}
}  // namespace detail

bool TMatrix::LUdecomposition(TMatrix* MatL, TMatrix* MatU) const {
  const int n = FNCol;
  if (FNCol != FNRow || MatL == nullptr || MatU == nullptr) return false;
  // The elimination runs on a copy, so that MatL or MatU may be this matrix.
  const auto noMemory = [this] { RaiseNoMemory(); };
  std::vector<double> lu = detail::AllocMatrixBlock<double>(Name(), n, n);
  std::vector<double> scale = detail::ScratchBuffer<double>(static_cast<uint64_t>(n), noMemory);
  std::vector<int> index = detail::ScratchBuffer<int>(static_cast<uint64_t>(n), noMemory);
  for (int c = 1; c <= n; ++c)
    std::memcpy(lu.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(n), ColPtr(c),
                static_cast<size_t>(n) * sizeof(double));

  bool result = ComputeRowScale(lu.data(), n, n, scale);
  int sign = 1;
  // The elimination's product-kernel updates allocate packing buffers.
  if (result)
    result = detail::RaiseOnAllocFailure(noMemory, [&] {
      return CroutEliminate(lu.data(), n, n, scale, index, sign, false) == TLUStatus::ok;
    });

  MatL->ResizeAndClear(n, n);
  MatU->Resize(n, n);
  // MatU: the packed factors (or A itself after a zero row), split when the
  // decomposition succeeded; MatL: zero, or L with its unit diagonal.
  for (int c = 1; c <= n; ++c) {
    double* u = MatU->ColPtr(c);
    const double* src = lu.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(n);
    std::memcpy(u, src, static_cast<size_t>(n) * sizeof(double));
    if (result) {
      double* l = MatL->ColPtr(c);
      for (int r = c + 1; r <= n; ++r) {
        l[r - 1] = u[r - 1];
        u[r - 1] = 0.0;
      }
      l[c - 1] = 1.0;
    }
  }
  MatU->Changed();
  MatL->Changed();
  return result;
}

double TMatrix::Determinant() const {
  if (FNCol != FNRow) return 0.0;
  return detail::RaiseOnAllocFailure([this] { RaiseNoMemory(); },
                                     [&] { return detail::DeterminantStorage(ColPtr(1), Stride(), FNCol); });
}

bool TMatrix::Invert() {
  if (FNCol != FNRow || FNCol == 0) return false;
  const bool result = detail::RaiseOnAllocFailure(
      [this] { RaiseNoMemory(); }, [&] { return detail::InvertStorage(ColPtr(1), Stride(), FNCol); });
  Changed();
  return result;
}

bool TMatrix::CholeskyDecomp(TMatrix* MatL) {
  const int n = FNCol;
  if (FNCol != FNRow || MatL == nullptr) return false;
  std::vector<double> d =
      detail::ScratchBuffer<double>(static_cast<uint64_t>(n), [this] { RaiseNoMemory(); });
  // L[j][i] (j > i) is stored at row i of column j, so that L's row i is the
  // upper part of column i and every sum is a product of two columns.
  bool result = true;
  int done = 0;  // columns of L completed
  for (int i = 1; i <= n && result; ++i) {
    const double* ci = ColPtr(i);
    for (int j = i; j <= n; ++j) {
      double* cj = ColPtr(j);
      double s = ci[j - 1];  // A[j][i]: the lower triangle or the diagonal
      for (int k = i - 1; k >= 1; --k) s -= ci[k - 1] * cj[k - 1];
      if (j == i) {
        // A pivot that is not positive (or NaN) ends the decomposition here:
        // nothing is ever divided by it.
        if (!(s > 0.0)) {
          result = false;
          break;
        }
        d[static_cast<size_t>(i - 1)] = std::sqrt(s);
      } else {
        cj[i - 1] = s / d[static_cast<size_t>(i - 1)];
      }
    }
    if (result) done = i;
  }
  MatL->Resize(n, n);
  for (int c = 1; c <= n; ++c) {
    double* l = MatL->ColPtr(c);
    if (c <= done) {
      l[c - 1] = d[static_cast<size_t>(c - 1)];
      for (int r = c + 1; r <= n; ++r) l[r - 1] = ColPtr(r)[c - 1];
    } else {
      for (int r = c; r <= n; ++r) l[r - 1] = 0.0;
    }
  }
  MatL->Changed();
  Changed();
  return result;
}

bool TMatrix::Balance() {
  const int n = FNCol;
  if (FNCol != FNRow) return false;
  if (n == 0) return true;
  double* a = ColPtr(1);
  const int64_t lda = Stride();
  const auto at = [a, lda](int r, int c) -> double& { return a[static_cast<int64_t>(c) * lda + r]; };
  for (int sweep = 0; sweep < kBalanceMaxSweeps; ++sweep) {
    double fmax = 0.0;
    for (int i = 0; i < n; ++i) {
      double r = 0.0, c = 0.0;
      for (int j = 0; j < n; ++j)
        if (j != i) r += std::fabs(at(i, j));
      const double* ci = a + static_cast<int64_t>(i) * lda;
      for (int j = 0; j < n; ++j)
        if (j != i) c += std::fabs(ci[j]);
      // A zero row or column sum has no usable factor (0 or a division by 0);
      // such a row is left as it is, and so is one whose factor is not finite.
      if (c == 0.0 || r == 0.0) continue;
      const double f = std::sqrt(r / c);
      if (!(f > 0.0) || !std::isfinite(f)) continue;
      for (int j = 0; j < n; ++j)
        if (j != i) at(i, j) /= f;
      double* cm = a + static_cast<int64_t>(i) * lda;
      for (int j = 0; j < n; ++j)
        if (j != i) cm[j] *= f;
      fmax = std::max(fmax, f);
    }
    if (fmax < kBalanceStop) break;
  }
  return true;
}

double TMatrix::Norm(TNormType nt) const {
  const int nc = FNCol;
  const int nr = FNRow;
  switch (nt) {
    case ntColwise: {
      double best = 0.0;
      for (int c = 1; c <= nc; ++c) {
        const double* x = ColPtr(c);
        double s = 0.0;
        for (int r = 0; r < nr; ++r) s += std::fabs(x[r]);
        if (std::isnan(s)) return s;  // a NaN element gives a NaN norm
        if (s > best) best = s;
      }
      return best;
    }
    case ntRowwise: {
      std::vector<double> sums;
      detail::RaiseOnAllocFailure([this] { RaiseNoMemory(); }, [&] { sums.assign(static_cast<size_t>(nr), 0.0); });
      for (int c = 1; c <= nc; ++c) {
        const double* x = ColPtr(c);
        for (int r = 0; r < nr; ++r) sums[static_cast<size_t>(r)] += std::fabs(x[r]);
      }
      double best = 0.0;
      for (double s : sums) {
        if (std::isnan(s)) return s;  // a NaN element gives a NaN norm
        if (s > best) best = s;
      }
      return best;
    }
    case ntFrobenius: {
      double s = 0.0;
      for (int c = 1; c <= nc; ++c) {
        const double* x = ColPtr(c);
        for (int r = 0; r < nr; ++r) s += x[r] * x[r];
      }
      return std::sqrt(s);
    }
    case ntSpectral: {
      if (nc == 0) return 0.0;
      std::vector<double> a, v, w;
      detail::RaiseOnAllocFailure([this] { RaiseNoMemory(); }, [&] {
        a.resize(static_cast<size_t>(nc) * static_cast<size_t>(std::max(nr, 1)));
        v.resize(static_cast<size_t>(nc) * static_cast<size_t>(nc));
        w.resize(static_cast<size_t>(nc));
      });
      const int ld = std::max(nr, 1);
      for (int c = 1; c <= nc; ++c)
        std::memcpy(a.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(ld), ColPtr(c),
                    static_cast<size_t>(nr) * sizeof(double));
      const bool ok = detail::RaiseOnAllocFailure([this] { RaiseNoMemory(); }, [&] {
        return detail::SingValDecompStorage(a.data(), ld, nr, nc, v.data(), nc, w.data());
      });
      if (!ok) throw DARIMatrixError("near singular covariance matrix");
      double best = 0.0;
      for (double x : w)
        if (x > best) best = x;
      return best;
    }
  }
  return 0.0;
}

}  // namespace dari
