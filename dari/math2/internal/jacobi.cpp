// Cyclic Jacobi method for real symmetric matrices: threshold rotations in the
// first three sweeps, eigenvalue corrections accumulated per sweep, rotations
// applied in place to the upper triangle.
//
// Layout for speed. A rotation of the pair (p, q) combines "line p" (the
// elements A{j,p}, j != p) with "line q". In the column-major upper triangle a
// line is a column part (j < k) plus a row part (j > k), and the row part is
// strided. Line p takes part in every rotation of a p step, so it is gathered
// into a contiguous buffer at the start of the step and scattered back at its
// end; of line q only the row part j > q stays strided. The eigenvectors are
// stored one per contiguous block.
//
// Batching. The angle of a rotation depends only on the diagonal and on line p
// element q, which the earlier rotations of the step change only through their
// row parts (j > q). Those are applied at once; the contiguous parts (line p
// against column q for j < q, eigenvector p against eigenvector q) wait until
// four rotations are collected and then pass over memory together, line p and
// eigenvector p staying in registers. Every element still receives the same
// rotations by the same formula in the same order as in the textbook loops,
// so the results are the same to the last bit.
#include "dari/math2/internal/jacobi.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "dari/base/progress.h"
#include "dari/platform/internal/cpu_path.h"

namespace dari::detail {
namespace {

// The kernels are inlined into one entry point per code path (generic, AVX2,
// AVX-512) and vectorised there for its instruction set. Without fused
// multiply-add (-ffp-contract=off) every lane computes what the scalar code
// computes, so all paths give the same bits.
#define DARI_JACOBI_INLINE [[gnu::always_inline]] inline

// x' = x - s (y + x tau), y' = y + s (x - y tau) for the contiguous pairs x[j], y[j].
DARI_JACOBI_INLINE
void RotatePairs(double* __restrict x, double* __restrict y, int64_t count, double s,
                 double tau) {
  for (int64_t j = 0; j < count; ++j) {
    const double xj = x[j];
    const double yj = y[j];
    x[j] = xj - s * (yj + xj * tau);
    y[j] = yj + s * (xj - yj * tau);
  }
}

// Four rotations in a row of x against y0, y1, y2, y3: per element exactly
// the four RotatePairs calls in that order, with x kept in a register.
DARI_JACOBI_INLINE
void RotatePairs4(double* __restrict x, double* __restrict y0, double* __restrict y1,
                  double* __restrict y2, double* __restrict y3, const double* s,
                  const double* tau, int64_t count) {
  const double s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
  const double t0 = tau[0], t1 = tau[1], t2 = tau[2], t3 = tau[3];
  for (int64_t j = 0; j < count; ++j) {
    double xj = x[j];
    double yj = y0[j];
    double nx = xj - s0 * (yj + xj * t0);
    y0[j] = yj + s0 * (xj - yj * t0);
    xj = nx;
    yj = y1[j];
    nx = xj - s1 * (yj + xj * t1);
    y1[j] = yj + s1 * (xj - yj * t1);
    xj = nx;
    yj = y2[j];
    nx = xj - s2 * (yj + xj * t2);
    y2[j] = yj + s2 * (xj - yj * t2);
    xj = nx;
    yj = y3[j];
    nx = xj - s3 * (yj + xj * t3);
    y3[j] = yj + s3 * (xj - yj * t3);
    x[j] = nx;
  }
}

// The same with y strided: y[j * stride].
DARI_JACOBI_INLINE
void RotatePairsStrided(double* __restrict x, double* __restrict y, int64_t stride,
                        int64_t count, double s, double tau) {
  for (int64_t j = 0; j < count; ++j) {
    const double xj = x[j];
    const double yj = y[j * stride];
    x[j] = xj - s * (yj + xj * tau);
    y[j * stride] = yj + s * (xj - yj * tau);
  }
}

// What a visit of the pair (p, q) does: drop the element (negligible against
// both diagonal entries after the fourth pass), rotate it away, or leave it
// (below the threshold of the first three passes).
struct TAngle {
  enum TKind { Keep, Drop, Rotate } Kind = Keep;
  double S = 0.0, Tau = 0.0, H = 0.0;  // sine, tau = s / (1 + c), the eigenvalue shift t apq
};

// The rotation rule for the element apq of the pair (p, q), diagonal entries
// dp and dq, in pass Pass with threshold Tresh.
DARI_JACOBI_INLINE TAngle Angle(double apq, double dp, double dq, int Pass, double Tresh) {
  TAngle a;
  const double g = 200.0 * std::fabs(apq);
  if (Pass > 4 && std::fabs(dp) + g == std::fabs(dp) && std::fabs(dq) + g == std::fabs(dq)) {
    a.Kind = TAngle::Drop;
  } else if (std::fabs(apq) > Tresh) {
    const double h = dq - dp;
    double t;
    if (std::fabs(h) + g == std::fabs(h)) {
      t = apq / h;
    } else {
      const double theta = h / apq / 2.0;
      t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
      if (theta < 0.0) t = -t;
    }
    const double c = 1.0 / std::sqrt(t * t + 1.0);
    a.Kind = TAngle::Rotate;
    a.S = t * c;
    a.Tau = a.S / (1.0 + c);
    a.H = t * apq;
  }
  return a;
}

// Rotations of one p step whose contiguous parts are still to be applied.
struct TPendingRotations {
  static constexpr int kMax = 4;
  int Count = 0;
  int Q[kMax];
  double S[kMax];
  double Tau[kMax];
};

// Applies the pending rotations (p, Q[0]) < (p, Q[1]) < ... to the parts that
// were deferred: line p against column Q[r] of the upper triangle for rows
// j < Q[r], j != p, and eigenvector p against eigenvector Q[r]. Rows below
// Q[0] take all rotations in one fused pass; rows Q[0] <= j < Q[r] take
// rotation r afterwards, in order. Each element thus sees the rotations in
// their original order.
DARI_JACOBI_INLINE
void ApplyPending(TPendingRotations& pend, int p, double* lp, double* A, int64_t lda, double* V,
                  int64_t ldv, int64_t n) {
  const int k = pend.Count;
  if (k == 0) return;
  pend.Count = 0;
  const int qa = pend.Q[0];
  double* col[TPendingRotations::kMax];
  double* vec[TPendingRotations::kMax];
  for (int r = 0; r < k; ++r) {
    col[r] = A + static_cast<int64_t>(pend.Q[r]) * lda;
    vec[r] = V + pend.Q[r] * ldv;
  }
  double* vp = V + p * ldv;
  if (k == TPendingRotations::kMax) {
    RotatePairs4(lp, col[0], col[1], col[2], col[3], pend.S, pend.Tau, p);
    RotatePairs4(lp + p + 1, col[0] + p + 1, col[1] + p + 1, col[2] + p + 1, col[3] + p + 1,
                 pend.S, pend.Tau, qa - p - 1);
    RotatePairs4(vp, vec[0], vec[1], vec[2], vec[3], pend.S, pend.Tau, n);
  } else {
    for (int r = 0; r < k; ++r) {
      RotatePairs(lp, col[r], p, pend.S[r], pend.Tau[r]);
      RotatePairs(lp + p + 1, col[r] + p + 1, qa - p - 1, pend.S[r], pend.Tau[r]);
      RotatePairs(vp, vec[r], n, pend.S[r], pend.Tau[r]);
    }
  }
  for (int r = 1; r < k; ++r)
    RotatePairs(lp + qa, col[r] + qa, pend.Q[r] - qa, pend.S[r], pend.Tau[r]);
}

// V holds eigenvector k at V[k * ldv .. k * ldv + n - 1], ldv >= n.
DARI_JACOBI_INLINE bool JacobiImpl(double* A, int64_t lda, int n, double* D, double* V,
                                   int64_t ldv) {
  const size_t un = static_cast<size_t>(n > 0 ? n : 0);
  std::vector<double> b(un), z(un, 0.0), line(un, 0.0);  // may throw bad_alloc

  auto at = [A, lda](int64_t r, int64_t c) -> double& { return A[c * lda + r]; };

  for (int64_t c = 0; c < n; ++c)
    for (int64_t r = 0; r < n; ++r) V[c * ldv + r] = 0.0;
  for (int k = 0; k < n; ++k) {
    V[k * ldv + k] = 1.0;
    b[static_cast<size_t>(k)] = D[k] = at(k, k);
  }

  // A NaN or an infinity can never be rotated away (an infinity turns the
  // angles of everything it meets into NaN or 0): refuse such a matrix at
  // once, leaving the starting point (diagonal, unit vectors).
  double amax = 0.0;
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r) {
      if (!std::isfinite(at(r, c))) return false;
      amax = std::fmax(amax, std::fabs(at(r, c)));
    }

  // Near the top of the double range the intermediates of a rotation (the
  // off-diagonal sum, up to n^2/2 elements; 200 |apq|; the difference of two
  // eigenvalue estimates, up to 2n times the largest element) would overflow,
  // and an infinite difference makes the rotation test drop the element
  // unrotated. Such a matrix is scaled down by a power of two, which is exact
  // (only elements below 2^-1022 times the scale lose bits, far beneath the
  // rounding of the large ones), and the results are scaled back.
  const double dn2 = static_cast<double>(n) * static_cast<double>(n);
  const double limit = DBL_MAX / (256.0 * dn2);
  int shift = 0;
  if (amax > limit) {
    shift = std::ilogb(amax) - std::ilogb(limit) + 1;
    for (int k = 0; k < n; ++k) b[static_cast<size_t>(k)] = D[k] = std::ldexp(D[k], -shift);
    for (int c = 1; c < n; ++c)
      for (int r = 0; r < c; ++r) at(r, c) = std::ldexp(at(r, c), -shift);
  }

  bool result = true;
  bool converged = false;
  int s = 1;
  while (!converged && !AbortMathProc.load(std::memory_order_relaxed)) {
    StepProgress();
    // Sum of the strict upper triangle, rows outer.
    double sm = 0.0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) sm += std::fabs(at(p, q));

    if (sm == 0.0) {
      converged = true;
    } else {
      const double dn = static_cast<double>(n);
      const double tresh = s < 4 ? 0.2 * sm / (dn * dn) : 0.0;
      for (int p = 0; p < n - 1; ++p) {
        if (AbortMathProc.load(std::memory_order_relaxed)) break;
        double* lp = line.data();
        // Gather line p: column part, then row part.
        for (int j = 0; j < p; ++j) lp[j] = at(j, p);
        for (int j = p + 1; j < n; ++j) lp[j] = at(p, j);
        TPendingRotations pend;

        // The angle of the next pair, worked out ahead (see below).
        TAngle ahead;
        bool haveAhead = false;

        for (int q = p + 1; q < n; ++q) {
          if (AbortMathProc.load(std::memory_order_relaxed)) break;
          StepProgress();
          const TAngle a = haveAhead ? ahead : Angle(lp[q], D[p], D[q], s, tresh);
          haveAhead = false;
          if (a.Kind == TAngle::Drop) {
            lp[q] = 0.0;
          } else if (a.Kind == TAngle::Rotate) {
            const double sn = a.S;
            const double tau = a.Tau;
            const double h = a.H;
            z[static_cast<size_t>(p)] -= h;
            z[static_cast<size_t>(q)] += h;
            D[p] -= h;
            D[q] += h;
            lp[q] = 0.0;

            // j > q: (A[p][j], A[q][j]), A[q][j] in row q, lda apart. These
            // elements feed the angles of the next rotations, so they are
            // rotated now; the parts with j < q (line p against column q of
            // the upper triangle) and the eigenvectors wait in a batch.
            // Element q + 1 goes first and the next angle is worked out from
            // it at once: its divisions and square roots then overlap the
            // rest of the row instead of waiting for it. Nothing else changes
            // lp[q + 1], D[p] or D[q + 1] before pair q + 1 is visited, so the
            // angle is the one that visit would compute.
            if (q + 1 < n) {
              RotatePairsStrided(lp + q + 1, A + static_cast<int64_t>(q + 1) * lda + q, lda, 1, sn,
                                 tau);
              ahead = Angle(lp[q + 1], D[p], D[q + 1], s, tresh);
              haveAhead = true;
              if (q + 2 < n)
                RotatePairsStrided(lp + q + 2, A + static_cast<int64_t>(q + 2) * lda + q, lda,
                                   n - q - 2, sn, tau);
            }
            pend.Q[pend.Count] = q;
            pend.S[pend.Count] = sn;
            pend.Tau[pend.Count] = tau;
            if (++pend.Count == TPendingRotations::kMax)
              ApplyPending(pend, p, lp, A, lda, V, ldv, n);
          }
          // Otherwise the element stays: it is below this sweep's threshold and
          // is rotated away in a later sweep.
        }
        ApplyPending(pend, p, lp, A, lda, V, ldv, n);
        // Scatter line p back.
        for (int j = 0; j < p; ++j) at(j, p) = lp[j];
        for (int j = p + 1; j < n; ++j) at(p, j) = lp[j];
      }
      for (size_t k = 0; k < un; ++k) {
        b[k] += z[k];
        D[k] = b[k];
        z[k] = 0.0;
      }
    }
    ++s;
    if (s > 100) {
      result = false;
      break;
    }
  }
  if (AbortMathProc.load(std::memory_order_relaxed)) result = false;
  if (shift != 0) {
    for (int k = 0; k < n; ++k) D[k] = std::ldexp(D[k], shift);
    for (int c = 1; c < n; ++c)
      for (int r = 0; r < c; ++r) at(r, c) = std::ldexp(at(r, c), shift);
  }
  // An eigenvalue beyond the double range (or anything not finite) is no result.
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(D[k])) result = false;
  for (int64_t c = 0; c < n; ++c)
    for (int64_t r = 0; r < n; ++r)
      if (!std::isfinite(V[c * ldv + r])) result = false;
  return result;
}

// The code paths: the same operations on every element, vectorised for the
// plain instruction set, for AVX2 and for AVX-512.
bool JacobiGeneric(double* A, int64_t lda, int n, double* D, double* V, int64_t ldv) {
  return JacobiImpl(A, lda, n, D, V, ldv);
}

#ifdef DARI_CPU_X86
DARI_TARGET_AVX2 bool JacobiAvx2(double* A, int64_t lda, int n, double* D, double* V, int64_t ldv) {
  return JacobiImpl(A, lda, n, D, V, ldv);
}

DARI_TARGET_AVX512 bool JacobiAvx512(double* A, int64_t lda, int n, double* D, double* V, int64_t ldv) {
  return JacobiImpl(A, lda, n, D, V, ldv);
}
#endif

bool RunPath(TCpuPath Path, double* A, int64_t lda, int n, double* D, double* V, int64_t ldv) {
#ifdef DARI_CPU_X86
  // Auto takes the widest path the processor has: unlike other kernels, the
  // rotations ran faster with 512-bit vectors also on a processor that splits
  // them into two halves (n = 400: about 0.75 of the AVX2 time).
  if (Path == TCpuPath::Auto && CpuPathAvailable(TCpuPath::Avx512)) Path = TCpuPath::Avx512;
  switch (CpuPathFor(Path, TCpuPath::Avx512)) {
    case TCpuPath::Avx512:
      return JacobiAvx512(A, lda, n, D, V, ldv);
    case TCpuPath::Avx2:
      return JacobiAvx2(A, lda, n, D, V, ldv);
    default:
      break;
  }
#endif
  (void)Path;
  return JacobiGeneric(A, lda, n, D, V, ldv);
}

// Working layout. The eigenvectors take half of all rotated pairs, four at a
// time against eigenvector p, in whole vector registers: where an eigenvector
// does not start on a 64-byte boundary (a large std::vector starts 16 bytes
// past one), every load and store straddles two cache lines (about 7 % of the
// whole time at n = 200 and 400). The row parts of the matrix step through
// memory lda apart: when a column spans an even number of cache lines, those
// steps fall into a fraction of the cache sets only, and at lda = 256 or 512
// the rows keep evicting each other (four to seven times the time of a
// padded layout). Both arrays are therefore worked on in copies on 64-byte
// boundaries whose columns span an odd number of whole cache lines, unless
// the caller's layout is already so. Below the first order the copies brought
// nothing measurable (n = 32); above the second they would double a large
// storage. Without them (or when they cannot be had) the rotations run in
// place, with the same bits.
constexpr int kMinCopyOrder = 64;
constexpr int kMaxCopyOrder = 4096;
constexpr int64_t kLineDoubles = 64 / sizeof(double);

struct TAlignedFree {
  void operator()(double* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using TAlignedArray = std::unique_ptr<double[], TAlignedFree>;

// An aligned array of `cells` doubles, or null when it cannot be had.
TAlignedArray TryAlignedArray(size_t cells) {
  return TAlignedArray(static_cast<double*>(
      ::operator new[](cells * sizeof(double), std::align_val_t(64), std::nothrow)));
}

// Whether columns ld doubles apart from p start on cache lines and span an
// odd number of them.
bool GoodLayout(const double* p, int64_t ld) {
  return reinterpret_cast<uintptr_t>(p) % 64 == 0 && ld % (2 * kLineDoubles) == kLineDoubles;
}

// The leading dimension of a working copy with n rows: n rounded up to whole
// cache lines, one line more when their number is even.
int64_t WorkingLd(int64_t n) {
  int64_t ld = (n + kLineDoubles - 1) / kLineDoubles * kLineDoubles;
  if (ld % (2 * kLineDoubles) == 0) ld += kLineDoubles;
  return ld;
}

}  // namespace

bool JacobiEigen(double* A, int64_t lda, int n, double* D, double* V, TCpuPath Path) {
  if (n < kMinCopyOrder || n > kMaxCopyOrder) return RunPath(Path, A, lda, n, D, V, n);
  const int64_t ld = WorkingLd(n);
  const size_t cells = static_cast<size_t>(ld) * static_cast<size_t>(n);

  // The matrix: the upper triangle and the diagonal are all that is read.
  TAlignedArray matrix;
  double* wa = A;
  int64_t lwa = lda;
  if (!GoodLayout(A, lda) && (matrix = TryAlignedArray(cells))) {
    for (int64_t c = 0; c < n; ++c)
      for (int64_t r = 0; r <= c; ++r) matrix[static_cast<size_t>(c * ld + r)] = A[c * lda + r];
    wa = matrix.get();
    lwa = ld;
  }
  // The eigenvectors are written whole by the rotations.
  TAlignedArray vectors;
  double* wv = V;
  int64_t lwv = n;
  if (!GoodLayout(V, n) && (vectors = TryAlignedArray(cells))) {
    wv = vectors.get();
    lwv = ld;
  }

  const bool result = RunPath(Path, wa, lwa, n, D, wv, lwv);  // may throw bad_alloc first
  // Back: the strict upper triangle (the diagonal is only read) and the vectors.
  if (matrix)
    for (int64_t c = 1; c < n; ++c)
      for (int64_t r = 0; r < c; ++r) A[c * lda + r] = wa[c * lwa + r];
  if (vectors)
    for (int64_t c = 0; c < n; ++c)
      for (int64_t r = 0; r < n; ++r) V[c * n + r] = wv[c * lwv + r];
  return result;
}

}  // namespace dari::detail
