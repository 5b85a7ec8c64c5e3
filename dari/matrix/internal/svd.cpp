// Golub-Reinsch singular value decomposition on column-major storage:
// Householder bidiagonalisation, accumulation of the right- and left-hand
// transformations, and diagonalisation of the bidiagonal form by implicitly
// shifted QR sweeps (at most 30 per singular value).
//
// Every element receives the same operations in the same order as the classic
// element-by-element formulation; the work is only arranged so that the inner
// loops run down columns (contiguous memory) and independent dot products are
// interleaved. Sums keep their ascending index order.
#include "dari/matrix/internal/svd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dari/base/progress.h"

namespace dari::detail {
namespace {

// |x| when y >= 0, else -|x|.
inline double Sign(double x, double y) {
  return y >= 0.0 ? std::fabs(x) : -std::fabs(x);
}

// Progress step and abort test at the start of an outer step.
inline bool StepAndCheckAbort() {
  StepProgress();
  return AbortMathProc.load(std::memory_order_relaxed);
}

// out[t] = sum_{k=0}^{len-1} x[k] * cols[t][k], for t = 0..count-1, each sum in
// ascending k starting from 0. Four sums run side by side for throughput; each
// keeps its own order, so the result is that of four separate loops.
[[gnu::always_inline]] inline void MultiDot(const double* x, int len, const double* const* cols, int count,
                                            double* out) {
  int t = 0;
  for (; t + 4 <= count; t += 4) {
    const double* c0 = cols[t];
    const double* c1 = cols[t + 1];
    const double* c2 = cols[t + 2];
    const double* c3 = cols[t + 3];
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int k = 0; k < len; ++k) {
      const double xk = x[k];
      s0 += xk * c0[k];
      s1 += xk * c1[k];
      s2 += xk * c2[k];
      s3 += xk * c3[k];
    }
    out[t] = s0;
    out[t + 1] = s1;
    out[t + 2] = s2;
    out[t + 3] = s3;
  }
  for (; t < count; ++t) {
    const double* c0 = cols[t];
    double s0 = 0.0;
    for (int k = 0; k < len; ++k) s0 += x[k] * c0[k];
    out[t] = s0;
  }
}

// Plane rotation of two columns: x' = x c + z s, z' = z c - x s.
[[gnu::always_inline]] inline void RotateColumns(double* __restrict x, double* __restrict z, int len,
                                                 double c, double s) {
  for (int k = 0; k < len; ++k) {
    const double xv = x[k];
    const double zv = z[k];
    x[k] = xv * c + zv * s;
    z[k] = zv * c - xv * s;
  }
}

// The rotations of one QR sweep, recorded so that they can be applied to the
// columns of U (A) and V in one pass per block of rows: rotation t acts on
// columns first + t and first + t + 1, strictly in ascending t for every row,
// which is exactly the order of applying them column pair by column pair.
// The carried column stays in registers between rotations.
template <int W>
[[gnu::always_inline]] inline void ApplyRotationChain(double* M, int64_t ld, int rows, int first,
                                                      const double* cs, const double* sn, int count) {
  if (count <= 0 || rows <= 0) return;
  // Blocks of 8 rows held as 8 / W vectors of W lanes (W = 2 for SSE2, 4 for
  // AVX2), 16 rows as two vectors for AVX-512 (two chains in flight): lanes
  // are independent rows, so each element gets the scalar arithmetic.
  using V = typename VecOf<W>::type;
  constexpr int kBlock = W >= 8 ? 2 * W : 8;
  constexpr int NV = kBlock / W;
  int r0 = 0;
  for (; r0 + kBlock <= rows; r0 += kBlock) {
    V carry[NV];
    const double* colFirst = M + static_cast<int64_t>(first) * ld + r0;
    for (int q = 0; q < NV; ++q) std::memcpy(&carry[q], colFirst + q * W, sizeof(V));
    for (int t = 0; t < count; ++t) {
      double* cur = M + static_cast<int64_t>(first + t) * ld + r0;
      const double* next = cur + ld;
      const double c = cs[t];
      const double s = sn[t];
      for (int q = 0; q < NV; ++q) {
        V z;
        std::memcpy(&z, next + q * W, sizeof(V));
        const V x = carry[q] * c + z * s;
        carry[q] = z * c - carry[q] * s;
        std::memcpy(cur + q * W, &x, sizeof(V));
      }
    }
    double* last = M + static_cast<int64_t>(first + count) * ld + r0;
    for (int q = 0; q < NV; ++q) std::memcpy(last + q * W, &carry[q], sizeof(V));
  }
  for (int r = r0; r < rows; ++r) {
    double carry = M[static_cast<int64_t>(first) * ld + r];
    for (int t = 0; t < count; ++t) {
      double* cur = M + static_cast<int64_t>(first + t) * ld + r;
      const double zv = cur[ld];
      *cur = carry * cs[t] + zv * sn[t];
      carry = zv * cs[t] - carry * sn[t];
    }
    M[static_cast<int64_t>(first + count) * ld + r] = carry;
  }
}

// What the steps of one decomposition share: the storage and the work arrays.
struct TSvdWork {
  double* A;  // m x n, column stride lda; U on return
  int64_t lda;
  int m, n;
  double* V;  // n x n, column stride ldv
  int64_t ldv;
  double* W;                   // n singular values
  std::vector<double> e;       // superdiagonal of the bidiagonal form
  std::vector<double> sums;    // dot products of one step
  std::vector<double> rowbuf;  // a row of A gathered contiguously
  std::vector<const double*> colptrs;
  std::vector<double> rotC, rotS, rotCA, rotSA;  // rotations of one QR sweep (V, U)
  double anorm = 0.0;                            // bound of the bidiagonal form, the convergence scale

  double& a(int r, int c) const { return A[static_cast<int64_t>(c) * lda + r]; }
  double* acol(int c) const { return A + static_cast<int64_t>(c) * lda; }
  double& v(int r, int c) const { return V[static_cast<int64_t>(c) * ldv + r]; }
  double* vcol(int c) const { return V + static_cast<int64_t>(c) * ldv; }

  TSvdWork(double* A_, int64_t lda_, int m_, int n_, double* V_, int64_t ldv_, double* W_)
      : A(A_),
        lda(lda_),
        m(m_),
        n(n_),
        V(V_),
        ldv(ldv_),
        W(W_),
        e(static_cast<size_t>(n_), 0.0),
        sums(static_cast<size_t>(std::max(m_, n_)), 0.0),
        rowbuf(static_cast<size_t>(n_), 0.0),
        colptrs(static_cast<size_t>(std::max(m_, n_)), nullptr),
        rotC(static_cast<size_t>(n_), 0.0),
        rotS(static_cast<size_t>(n_), 0.0),
        rotCA(static_cast<size_t>(n_), 0.0),
        rotSA(static_cast<size_t>(n_), 0.0) {}
};

// A NaN or an infinity can never pass the convergence tests: such input is
// refused at once instead of running every sweep to its limit.
[[gnu::always_inline]] inline bool AllFinite(const double* A, int64_t lda, int m, int n) {
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < m; ++r)
      if (!std::isfinite(A[static_cast<int64_t>(c) * lda + r])) return false;
  return true;
}

// Step 1: Householder reduction to bidiagonal form (W the diagonal, e the
// superdiagonal); sets anorm. False on an abort request or a bound that is not
// finite.
[[gnu::always_inline]] inline bool Bidiagonalise(TSvdWork& w) {
  const int m = w.m, n = w.n;
  double* const W = w.W;
  double* const e = w.e.data();
  double* const sums = w.sums.data();
  const double** const colptrs = w.colptrs.data();

  double g = 0.0, scale = 0.0, anorm = 0.0;
  int l = 0;
  for (int i = 0; i < n; ++i) {
    if (StepAndCheckAbort()) return false;
    l = i + 1;
    e[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i < m) {
      double* ci = w.acol(i);
      for (int k = i; k < m; ++k) scale += std::fabs(ci[k]);
      if (scale != 0.0) {
        for (int k = i; k < m; ++k) {
          ci[k] /= scale;
          s += ci[k] * ci[k];
        }
        double f = ci[i];
        g = -Sign(std::sqrt(s), f);
        const double h = f * g - s;
        ci[i] = f - g;
        const int cnt = n - l;
        for (int j = 0; j < cnt; ++j) colptrs[j] = w.acol(l + j) + i;
        MultiDot(ci + i, m - i, colptrs, cnt, sums);
        for (int j = 0; j < cnt; ++j) {
          f = sums[j] / h;
          double* cj = w.acol(l + j);
          for (int k = i; k < m; ++k) cj[k] += f * ci[k];
        }
        for (int k = i; k < m; ++k) ci[k] *= scale;
      }
    }
    W[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(w.a(i, k));
      if (scale != 0.0) {
        for (int k = l; k < n; ++k) {
          w.a(i, k) /= scale;
          s += w.a(i, k) * w.a(i, k);
        }
        const double f = w.a(i, l);
        g = -Sign(std::sqrt(s), f);
        const double h = f * g - s;
        w.a(i, l) = f - g;
        for (int k = l; k < n; ++k) e[k] = w.a(i, k) / h;
        // Rows j = l..m-1: s_j = sum_k a(j,k) a(i,k) (ascending k), then
        // a(j,k) += s_j e[k]. All rows at once, column by column.
        if (l < m) {
          double* sj = sums;
          for (int j = l; j < m; ++j) sj[j] = 0.0;
          for (int k = l; k < n; ++k) {
            const double aik = w.a(i, k);
            const double* ck = w.acol(k);
            for (int j = l; j < m; ++j) sj[j] += ck[j] * aik;
          }
          for (int k = l; k < n; ++k) {
            const double ek = e[k];
            double* ck = w.acol(k);
            for (int j = l; j < m; ++j) ck[j] += sj[j] * ek;
          }
        }
        for (int k = l; k < n; ++k) w.a(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(W[i]) + std::fabs(e[i]));
  }
  w.anorm = anorm;
  return std::isfinite(anorm);
}

// Step 2: accumulation of the right-hand transformations into V. False on an
// abort request.
[[gnu::always_inline]] inline bool AccumulateRight(TSvdWork& w) {
  const int n = w.n;
  double* const e = w.e.data();
  double* const sums = w.sums.data();
  double* const rowbuf = w.rowbuf.data();
  const double** const colptrs = w.colptrs.data();

  // g and l carry the previous (higher) row's values; the last row sets them.
  double g = 0.0;
  int l = n;
  for (int i = n - 1; i >= 0; --i) {
    if (StepAndCheckAbort()) return false;
    if (i < n - 1) {
      if (g != 0.0) {
        const double ail = w.a(i, l);
        double* vi = w.vcol(i);
        for (int j = l; j < n; ++j) vi[j] = (w.a(i, j) / ail) / g;
        for (int k = l; k < n; ++k) rowbuf[k] = w.a(i, k);
        const int cnt = n - l;
        for (int j = 0; j < cnt; ++j) colptrs[j] = w.vcol(l + j) + l;
        MultiDot(rowbuf + l, n - l, colptrs, cnt, sums);
        for (int j = 0; j < cnt; ++j) {
          const double sv = sums[j];
          double* vj = w.vcol(l + j);
          for (int k = l; k < n; ++k) vj[k] += sv * vi[k];
        }
      }
      for (int j = l; j < n; ++j) {
        w.v(i, j) = 0.0;
        w.v(j, i) = 0.0;
      }
    }
    w.v(i, i) = 1.0;
    g = e[i];
    l = i;
  }
  return true;
}

// Step 3: accumulation of the left-hand transformations into A (U). Rows
// beyond m do not exist (m < n); their steps only count progress. False on an
// abort request.
[[gnu::always_inline]] inline bool AccumulateLeft(TSvdWork& w) {
  const int m = w.m, n = w.n;
  double* const W = w.W;
  double* const sums = w.sums.data();
  const double** const colptrs = w.colptrs.data();

  for (int i = n - 1; i >= 0; --i) {
    if (StepAndCheckAbort()) return false;
    if (i >= m) continue;
    const int l = i + 1;
    double g = W[i];
    for (int j = l; j < n; ++j) w.a(i, j) = 0.0;
    double* ci = w.acol(i);
    if (g != 0.0) {
      g = 1.0 / g;
      const int cnt = n - l;
      for (int j = 0; j < cnt; ++j) colptrs[j] = w.acol(l + j) + l;
      MultiDot(ci + l, m - l, colptrs, cnt, sums);
      const double aii = ci[i];
      for (int j = 0; j < cnt; ++j) {
        const double f = (sums[j] / aii) * g;
        double* cj = w.acol(l + j);
        for (int k = i; k < m; ++k) cj[k] += f * ci[k];
      }
      for (int j = i; j < m; ++j) ci[j] *= g;
    } else {
      for (int j = i; j < m; ++j) ci[j] = 0.0;
    }
    ci[i] += 1.0;
  }
  return true;
}

// Step 4: diagonalisation of the bidiagonal form by implicitly shifted QR
// sweeps, at most 30 per singular value; negative values are made positive
// by negating their column of V. Aborted: false. Converged: false in
// Converged when a value needed all 30 sweeps.
template <int Lanes>
[[gnu::always_inline]] inline bool Diagonalise(TSvdWork& w, bool& Converged) {
  const int m = w.m, n = w.n;
  const double anorm = w.anorm;
  double* const e = w.e.data();
  double* const W = w.W;
  double* const rotC = w.rotC.data();
  double* const rotS = w.rotS.data();
  double* const rotCA = w.rotCA.data();
  double* const rotSA = w.rotSA.data();

  Converged = true;
  double g = 0.0;
  int l = 0;
  for (int k = n - 1; k >= 0; --k) {
    if (StepAndCheckAbort()) return false;
    for (int its = 1; its <= 30; ++its) {
      bool cancel = false;
      for (l = k; l >= 0; --l) {
        // e[0] is always 0: the first row ends the test in any case.
        if (l == 0 || std::fabs(e[l]) + anorm == anorm) break;
        if (std::fabs(W[l - 1]) + anorm == anorm) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        const int nm = l - 1;
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * e[i];
          e[i] = c * e[i];
          if (std::fabs(f) + anorm != anorm) {
            g = W[i];
            double h = std::sqrt(f * f + g * g);
            W[i] = h;
            h = 1.0 / h;
            c = g * h;
            s = -f * h;
            RotateColumns(w.acol(nm), w.acol(i), m, c, s);
          }
        }
      }
      double z = W[k];
      if (l == k) {
        if (z < 0.0) {
          W[k] = -z;
          double* vk = w.vcol(k);
          for (int j = 0; j < n; ++j) vk[j] = -vk[j];
        }
        break;
      }
      if (its == 30) Converged = false;
      double x = W[l];
      const int nm = k - 1;
      double y = W[nm];
      g = e[nm];
      double h = e[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = std::sqrt(f * f + 1.0);
      f = ((x - z) * (x + z) + h * (y / (f + Sign(g, f)) - h)) / x;
      double c = 1.0, s = 1.0;
      // The rotation angles depend only on W and e, never on U or V: record
      // them and apply each chain to U and V in one blocked pass afterwards.
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = e[i];
        y = W[i];
        h = s * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        rotC[j - l] = c;
        rotS[j - l] = s;
        z = std::sqrt(f * f + h * h);
        W[j] = z;
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rotCA[j - l] = c;
        rotSA[j - l] = s;
      }
      ApplyRotationChain<Lanes>(w.V, w.ldv, n, l, rotC, rotS, k - l);
      ApplyRotationChain<Lanes>(w.A, w.lda, m, l, rotCA, rotSA, k - l);
      e[l] = 0.0;
      e[k] = f;
      W[k] = x;
    }
  }
  return true;
}

// The four steps in order.
template <int Lanes>
[[gnu::always_inline]] inline bool SvdImpl(double* A, int64_t lda, int m, int n, double* V, int64_t ldv,
                                           double* W) {
  if (n <= 0) return true;
  if (!AllFinite(A, lda, m, n)) return false;
  TSvdWork w(A, lda, m, n, V, ldv, W);
  bool converged = true;
  return Bidiagonalise(w) && AccumulateRight(w) && AccumulateLeft(w) && Diagonalise<Lanes>(w, converged) &&
         converged;
}

// Code paths: the same operations on every element, compiled for the plain
// instruction set, for AVX2 and for AVX-512 (wider vectors, no fused
// multiply-add), so the results are the same bits on every path.
bool SvdGeneric(double* A, int64_t lda, int m, int n, double* V, int64_t ldv, double* W) {
  return SvdImpl<2>(A, lda, m, n, V, ldv, W);
}

#ifdef DARI_CPU_X86
DARI_TARGET_AVX2 bool SvdAvx2(double* A, int64_t lda, int m, int n, double* V, int64_t ldv, double* W) {
  return SvdImpl<4>(A, lda, m, n, V, ldv, W);
}

DARI_TARGET_AVX512 bool SvdAvx512(double* A, int64_t lda, int m, int n, double* V, int64_t ldv, double* W) {
  return SvdImpl<8>(A, lda, m, n, V, ldv, W);
}
#endif

}  // namespace

bool SingValDecompStorage(double* A, int64_t lda, int m, int n, double* V, int64_t ldv, double* W,
                          TCpuPath Path) {
#ifdef DARI_CPU_X86
  // Auto takes the widest path the processor has: the rotation chains ran
  // about a tenth faster with 512-bit vectors also on a processor that splits
  // them into two halves.
  if (Path == TCpuPath::Auto && CpuPathAvailable(TCpuPath::Avx512)) Path = TCpuPath::Avx512;
  switch (CpuPathFor(Path, TCpuPath::Avx512)) {
    case TCpuPath::Avx512:
      return SvdAvx512(A, lda, m, n, V, ldv, W);
    case TCpuPath::Avx2:
      return SvdAvx2(A, lda, m, n, V, ldv, W);
    default:
      break;
  }
#endif
  (void)Path;
  return SvdGeneric(A, lda, m, n, V, ldv, W);
}

}  // namespace dari::detail
