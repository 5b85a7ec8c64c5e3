// Exact-order matrix product: packed, cache-blocked and register-blocked in the
// manner of the classic high-performance product, with one restriction that
// keeps it exact: every result cell is accumulated in a single register lane
// over ascending i. Blocking over i stays exact because a cell is loaded,
// accumulated in order and stored back as a double between blocks. Vectors run
// across independent result rows, never across the terms of one sum, and the
// file is compiled without contraction, so no path uses fused multiply-add.
#include "dari/matrix/internal/gemm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace dari::detail {

namespace {

// One MR x NR tile of C (MR = W * MV rows, NR columns) accumulates kc terms:
// Ap holds the tile's rows of opA packed MR per term, Bp its columns of opB
// packed NR per term. The first block of terms starts the sums at +0.0 without
// reading C; later blocks continue the partial sums stored in C. Cnext (or
// null) is the tile computed next, whose cells are prefetched so that its
// start does not wait for them.
template <int W, int MV, int NR, bool Sub>
[[gnu::always_inline]] inline void MicroKernel(int64_t kc, const double* __restrict Ap,
                                               const double* __restrict Bp, double* C, int64_t ldc,
                                               bool First, const double* Cnext) {
  using V = typename VecOf<W>::type;
  constexpr int MR = W * MV;
  V acc[NR][MV];
  if (First) {
    for (int j = 0; j < NR; ++j)
      for (int v = 0; v < MV; ++v) acc[j][v] = V{};  // +0.0 in every lane
  } else {
    for (int j = 0; j < NR; ++j)
      for (int v = 0; v < MV; ++v) std::memcpy(&acc[j][v], C + j * ldc + v * W, sizeof(V));
  }
  if (Cnext != nullptr) {
    for (int j = 0; j < NR; ++j) {
      __builtin_prefetch(Cnext + j * ldc, 1);
      __builtin_prefetch(Cnext + j * ldc + MR - 1, 1);
    }
  }
  for (int64_t p = 0; p < kc; ++p) {
    V a[MV];
    for (int v = 0; v < MV; ++v) std::memcpy(&a[v], Ap + p * MR + v * W, sizeof(V));
    for (int j = 0; j < NR; ++j) {
      const double b = Bp[p * NR + j];
      for (int v = 0; v < MV; ++v) {
        if constexpr (Sub)
          acc[j][v] -= a[v] * b;
        else
          acc[j][v] += a[v] * b;
      }
    }
  }
  for (int j = 0; j < NR; ++j)
    for (int v = 0; v < MV; ++v) std::memcpy(C + j * ldc + v * W, &acc[j][v], sizeof(V));
}

// Packs the panel of an operand: lines l0..l0+count-1 (rows of opA, or columns
// of opB), terms p0..p0+kc-1, in strips of L lines, each strip term-major; lines
// beyond count are zero. LinesAlongStorage says whether consecutive lines are
// adjacent in storage (rows of an untransposed A; columns of a transposed B) or
// consecutive terms are (the other two cases), so one routine packs both operands.
template <int L>
[[gnu::always_inline]] inline void PackPanel(const double* X, int64_t ldx, bool LinesAlongStorage,
                                             int64_t l0, int64_t count, int64_t p0, int64_t kc,
                                             double* dst0) {
  for (int64_t s = 0; s < count; s += L) {
    const int64_t lines = std::min<int64_t>(L, count - s);
    double* dst = dst0 + s * kc;
    if (LinesAlongStorage) {
      for (int64_t p = 0; p < kc; ++p) {
        const double* src = X + (l0 + s) + (p0 + p) * ldx;
        int64_t ll = 0;
        for (; ll < lines; ++ll) dst[p * L + ll] = src[ll];
        for (; ll < L; ++ll) dst[p * L + ll] = 0.0;
      }
    } else {
      for (int64_t ll = 0; ll < lines; ++ll) {
        const double* src = X + p0 + (l0 + s + ll) * ldx;
        for (int64_t p = 0; p < kc; ++p) dst[p * L + ll] = src[p];
      }
      for (int64_t ll = lines; ll < L; ++ll)
        for (int64_t p = 0; p < kc; ++p) dst[p * L + ll] = 0.0;
    }
  }
}

struct TAlignedFree {
  void operator()(double* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using TBuffer = std::unique_ptr<double[], TAlignedFree>;

TBuffer AllocBuffer(int64_t count) {
  return TBuffer(static_cast<double*>(
      ::operator new[](static_cast<size_t>(count) * sizeof(double), std::align_val_t(64))));
}

// C := opA opB (Sub false) or C := C - opA opB (Sub true), each cell summed over
// ascending terms.
template <int W, int MV, int NR, int64_t MC, int64_t KC, int64_t NC, bool Sub>
[[gnu::always_inline]] inline void GemmDriver(int64_t m, int64_t n, int64_t k, const double* A, int64_t lda,
                                              bool TransA, const double* B, int64_t ldb, bool TransB,
                                              double* C, int64_t ldc) {
  constexpr int MR = W * MV;
  static_assert(MC % MR == 0, "MC must be a multiple of MR");
  if (k == 0 || m == 0 || n == 0) {
    if (!Sub)
      for (int64_t c = 0; c < n; ++c) std::fill(C + c * ldc, C + c * ldc + m, 0.0);
    return;
  }

  const int64_t nPanel = std::min<int64_t>(NC, (n + NR - 1) / NR * NR);
  const int64_t mBlock = std::min<int64_t>(MC, (m + MR - 1) / MR * MR);
  const int64_t kBlock = std::min<int64_t>(KC, k);
  TBuffer bufA = AllocBuffer(mBlock * kBlock);
  TBuffer bufB = AllocBuffer(nPanel * kBlock);
  alignas(64) double tile[MR * NR];

  for (int64_t jc = 0; jc < n; jc += NC) {
    const int64_t nc = std::min<int64_t>(NC, n - jc);
    for (int64_t pc = 0; pc < k; pc += KC) {
      const int64_t kc = std::min<int64_t>(KC, k - pc);
      // The first block of terms of a product writes every cell of C, so C
      // needs no zeroing.
      const bool first = !Sub && pc == 0;
      PackPanel<NR>(B, ldb, TransB, jc, nc, pc, kc, bufB.get());
      for (int64_t ic = 0; ic < m; ic += MC) {
        const int64_t mc = std::min<int64_t>(MC, m - ic);
        PackPanel<MR>(A, lda, !TransA, ic, mc, pc, kc, bufA.get());
        for (int64_t jr = 0; jr < nc; jr += NR) {
          const int64_t cols = std::min<int64_t>(NR, nc - jr);
          const double* Bp = bufB.get() + jr * kc;
          for (int64_t ir = 0; ir < mc; ir += MR) {
            const int64_t rows = std::min<int64_t>(MR, mc - ir);
            const double* Ap = bufA.get() + ir * kc;
            double* Ct = C + (ic + ir) + (jc + jr) * ldc;
            if (rows == MR && cols == NR) {
              // The next tile down the same columns, when it is a full one.
              const double* next = (!first && ir + 2 * MR <= mc) ? Ct + MR : nullptr;
              MicroKernel<W, MV, NR, Sub>(kc, Ap, Bp, Ct, ldc, first, next);
            } else {
              // Edge tile: work on a full-size copy; the padded cells are never
              // stored back.
              if (!first)
                for (int64_t j = 0; j < NR; ++j)
                  for (int64_t r = 0; r < MR; ++r)
                    tile[j * MR + r] = (j < cols && r < rows) ? Ct[r + j * ldc] : 0.0;
              MicroKernel<W, MV, NR, Sub>(kc, Ap, Bp, tile, MR, first, nullptr);
              for (int64_t j = 0; j < cols; ++j)
                for (int64_t r = 0; r < rows; ++r) Ct[r + j * ldc] = tile[j * MR + r];
            }
          }
        }
      }
    }
  }
}

using TGemmFn = void (*)(int64_t, int64_t, int64_t, const double*, int64_t, bool, const double*, int64_t,
                         bool, double*, int64_t);

// Tile shapes and blocks per path. The tile uses as many accumulators as the
// registers allow beside the MV loaded rows of A, one broadcast term of B and a
// product (16 registers: 12 accumulators; 32: 24). A strip of B (KC x NR)
// stays in the level-1 cache while the strips of the A block (MC x KC, level
// 2) stream past it. Without fused multiply-add the tile issues a separate
// multiplication and addition per term; on the processors we measured, the
// 8 x 6 AVX2 tile comes closest to the rate of independent mul and add chains.
template <bool Sub>
void GemmGeneric(int64_t m, int64_t n, int64_t k, const double* A, int64_t lda, bool TransA, const double* B,
                 int64_t ldb, bool TransB, double* C, int64_t ldc) {
  GemmDriver<2, 2, 6, 128, 256, 3072, Sub>(m, n, k, A, lda, TransA, B, ldb, TransB, C, ldc);
}

#ifdef DARI_CPU_X86
template <bool Sub>
DARI_TARGET_AVX2 void GemmAvx2(int64_t m, int64_t n, int64_t k, const double* A, int64_t lda, bool TransA,
                               const double* B, int64_t ldb, bool TransB, double* C, int64_t ldc) {
  GemmDriver<4, 2, 6, 128, 512, 3072, Sub>(m, n, k, A, lda, TransA, B, ldb, TransB, C, ldc);
}

template <bool Sub>
DARI_TARGET_AVX512 void GemmAvx512(int64_t m, int64_t n, int64_t k, const double* A, int64_t lda, bool TransA,
                                   const double* B, int64_t ldb, bool TransB, double* C, int64_t ldc) {
  GemmDriver<8, 3, 8, 96, 256, 3072, Sub>(m, n, k, A, lda, TransA, B, ldb, TransB, C, ldc);
}
#endif

template <bool Sub>
TGemmFn FunctionOf(TGemmPath Path) {
  switch (Path) {
#ifdef DARI_CPU_X86
    case TGemmPath::Avx512: return GemmAvx512<Sub>;
    case TGemmPath::Avx2: return GemmAvx2<Sub>;
#endif
    default: return GemmGeneric<Sub>;
  }
}

}  // namespace

void GemmExact(int64_t m, int64_t n, int64_t k, const double* A, int64_t lda, bool TransA, const double* B,
               int64_t ldb, bool TransB, double* C, int64_t ldc, TGemmPath Path) {
  if (m <= 0 || n <= 0) return;
  FunctionOf<false>(CpuPathFor(Path, TCpuPath::Avx512))(m, n, std::max<int64_t>(k, 0), A, lda, TransA, B, ldb,
                                                        TransB, C, ldc);
}

void GemmSubtractExact(int64_t m, int64_t n, int64_t k, const double* A, int64_t lda, bool TransA,
                       const double* B, int64_t ldb, bool TransB, double* C, int64_t ldc, TGemmPath Path) {
  if (m <= 0 || n <= 0 || k <= 0) return;
  FunctionOf<true>(CpuPathFor(Path, TCpuPath::Avx512))(m, n, k, A, lda, TransA, B, ldb, TransB, C, ldc);
}

}  // namespace dari::detail
