// Linear algebra and matrix statistics: TMatrix::Invert and Determinant
// against a textbook element-by-element Crout elimination and LAPACK's
// dgetrf/dgetri; the singular value decomposition against LAPACK's dgesvd with
// thin U; MeanVar against a plain streaming read of the same data.
//
// Run the LAPACK baselines on one thread (OPENBLAS_NUM_THREADS=1) to compare
// like with like.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dari/matrix/internal/linalg_kernels.h"
#include "dari/matrix/internal/svd.h"
#include "dari/matrix/internal/svd_matrix.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/uniform_random.h"

#ifdef DARI_BENCH_HAVE_LAPACK
extern "C" {
// Fortran LAPACK takes every argument by pointer and works on column-major arrays; ipiv comes back
// 1-based, which the determinant loop below relies on.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Inverts from the LU factors that dgetrf_ left in a and ipiv; with lwork = -1 it only writes the
// best workspace size into work[0].
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork,
             int* info);
// jobu "S" writes the first min(m, n) left singular vectors into u, and jobvt "A" writes all n
// rows of V transposed into vt.
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda,
             double* s, double* u, const int* ldu, double* vt, const int* ldvt, double* work,
             const int* lwork, int* info);
}
#endif

namespace {

using dari::TMatrix;

// Reseeds with 42 before every fill, so two calls with the same nc and nr are meant to give the
// same values; the Dari, generic, textbook and LAPACK runs of one size then start from the same
// matrix.
void RandomMatrix(TMatrix& m, int nc, int nr) {
  dari::SeedUniformRandom(42);
  // Columns come first: RandomMatrix(src, n, m) gives m rows and n columns.
  m.Resize(nc, nr);
  m.FillRandomUniform(-1.0, 1.0);
}

// Copies column after column into a dense column-major array with leading dimension NrOfRows,
// reading each column through ColPtr, so any spacing between columns in the TMatrix storage is
// dropped.
std::vector<double> Packed(const TMatrix& m) {
  std::vector<double> a(static_cast<size_t>(m.NrOfColumns()) * m.NrOfRows());
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    std::memcpy(a.data() + static_cast<size_t>(c - 1) * m.NrOfRows(), m.ColPtr(c),
                static_cast<size_t>(m.NrOfRows()) * sizeof(double));
  return a;
}

// Textbook Crout elimination with implicit pivoting, one element at a time on
// row-indexed storage, followed by one substitution per unit vector.
void TextbookInvert(std::vector<double>& a, int n) {
  // Element (r, c) sits at c * n + r, so a Packed array is read as the matrix itself.
  auto at = [&](int r, int c) -> double& { return a[static_cast<size_t>(c) * n + r]; };
  // scale holds 1 / largest magnitude of each row for implicit pivoting, b is one right-hand side
  // solved in place, res collects the inverse column by column.
  std::vector<double> scale(n), b(n), res(static_cast<size_t>(n) * n);
  std::vector<int> index(n);
  for (int i = 0; i < n; ++i) {
    double big = 0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(at(i, j)));
    scale[i] = 1 / big;
  }
  // Crout order: for each column j, first the U entries above the diagonal, then the candidates on
  // and below it, from which the pivot is chosen.
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double s = at(i, j);
      // Subtracts row i of L (columns left of i) times column j of U, both already final.
      for (int k = 0; k < i; ++k) s -= at(i, k) * at(k, j);
      at(i, j) = s;
    }
    double big = 0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      double s = at(i, j);
      for (int k = 0; k < j; ++k) s -= at(i, k) * at(k, j);
      at(i, j) = s;
      // The candidate with the largest magnitude relative to its row's largest entry wins; with >=
      // the last of equal candidates is taken.
      if (scale[i] * std::fabs(s) >= big) {
        big = scale[i] * std::fabs(s);
        imax = i;
      }
    }
    if (imax != j) {
      // Swaps whole rows, the L part to the left included, so the stored factors match the
      // permuted matrix.
      for (int k = 0; k < n; ++k) std::swap(at(imax, k), at(j, k));
      // scale[j] is not read again, since later searches start below row j, so only imax needs the
      // moved value.
      scale[imax] = scale[j];
    }
    // Records the swap so the substitution can replay it in the same order.
    index[j] = imax;
    // Dividing by the pivot turns the entries below the diagonal into L, whose diagonal is
    // implicitly 1.
    for (int i = j + 1; i < n; ++i) at(i, j) /= at(j, j);
  }
  // Solving against unit vector e_j gives column j of the inverse: one forward and one back
  // substitution per column.
  for (int j = 0; j < n; ++j) {
    std::fill(b.begin(), b.end(), 0.0);
    b[j] = 1;
    int ii = -1;
    for (int i = 0; i < n; ++i) {
      // Applies the swap recorded at step i while reading b, as the factorisation did.
      double s = b[index[i]];
      b[index[i]] = b[i];
      // ii marks the first nonzero entry of the permuted b; the sums start there and skip the
      // leading zeros of the unit vector.
      if (ii >= 0)
        for (int k = ii; k < i; ++k) s -= at(i, k) * b[k];
      else if (s != 0)
        ii = i;
      b[i] = s;
    }
    // Back substitution with U, whose diagonal was kept.
    for (int i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int k = i + 1; k < n; ++k) s -= at(i, k) * b[k];
      b[i] = s / at(i, i);
    }
    // Column j of the inverse lands at offset j * n, column-major like a.
    std::copy(b.begin(), b.end(), res.begin() + static_cast<std::ptrdiff_t>(j) * n);
  }
  a = res;
}

// Sizes of the inversion sweep: how the cost grows against LAPACK's.
void InvertSweep(benchmark::internal::Benchmark* b) {
  // Dari and LAPACK inversion run at all six sizes; the textbook and generic paths run only at 200
  // and 500.
  for (int n : {100, 200, 300, 500, 700, 1000}) b->Arg(n);
}

void BM_Invert_Dari(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix src, m;
  RandomMatrix(src, n, n);
  for (auto _ : state) {
    // m is refilled from src outside the timing, so every timed Invert starts from the same
    // matrix.
    state.PauseTiming();
    m.Assign(&src);
    state.ResumeTiming();
    benchmark::DoNotOptimize(m.Invert());
  }
}
BENCHMARK(BM_Invert_Dari)->Apply(InvertSweep)->Unit(benchmark::kMillisecond);

void BM_Invert_Textbook(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix src;
  RandomMatrix(src, n, n);
  const std::vector<double> a0 = Packed(src);
  for (auto _ : state) {
    // Here the copy of n * n doubles is inside the timing.
    std::vector<double> a = a0;
    TextbookInvert(a, n);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_Invert_Textbook)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// The plain SSE2 code path (what a processor without AVX2 runs).
void BM_Invert_DariGeneric(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix src;
  RandomMatrix(src, n, n);
  const std::vector<double> a0 = Packed(src);
  std::vector<double> a;
  for (auto _ : state) {
    state.PauseTiming();
    a = a0;
    state.ResumeTiming();
    // The packed array has leading dimension n; TGemmPath::Generic selects the SSE2 path
    // regardless of the processor.
    benchmark::DoNotOptimize(dari::detail::InvertStorage(a.data(), n, n, dari::detail::TGemmPath::Generic));
  }
}
BENCHMARK(BM_Invert_DariGeneric)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Determinant_DariGeneric(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix m;
  RandomMatrix(m, n, n);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        dari::detail::DeterminantStorage(m.ColPtr(1), m.Stride(), n, dari::detail::TGemmPath::Generic));
}
BENCHMARK(BM_Determinant_DariGeneric)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Determinant_Dari(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix m;
  RandomMatrix(m, n, n);
  for (auto _ : state) benchmark::DoNotOptimize(m.Determinant());
}
BENCHMARK(BM_Determinant_Dari)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

#ifdef DARI_BENCH_HAVE_LAPACK
void BM_Invert_Lapack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix src;
  RandomMatrix(src, n, n);
  const std::vector<double> a0 = Packed(src);
  std::vector<int> ipiv(n);
  // Workspace query: with lwork = -1 dgetri_ only writes the best size into wq, so the timed loop
  // needs no allocation.
  int lwork = -1, info = 0;
  double wq;
  std::vector<double> a = a0;
  dgetri_(&n, a.data(), &n, ipiv.data(), &wq, &lwork, &info);
  lwork = static_cast<int>(wq);
  std::vector<double> work(static_cast<size_t>(lwork));
  for (auto _ : state) {
    state.PauseTiming();
    // The untimed copy restores the input that dgetrf_ and dgetri_ overwrite; info is not read.
    a = a0;
    state.ResumeTiming();
    dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
    dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_Invert_Lapack)->Apply(InvertSweep)->Unit(benchmark::kMillisecond);

void BM_Determinant_Lapack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix src;
  RandomMatrix(src, n, n);
  const std::vector<double> a0 = Packed(src);
  std::vector<int> ipiv(n);
  std::vector<double> a;
  for (auto _ : state) {
    a = a0;  // the library's Determinant copies the matrix too
    int info = 0;
    dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
    double det = 1;
    // The determinant is the product of U's diagonal, with one sign flip per row swap, marked by
    // ipiv[i] != i + 1. Example: n = 2 with ipiv {2, 2} has one swap, so det = -a[0] * a[3].
    for (int i = 0; i < n; ++i) det *= (ipiv[i] != i + 1 ? -1 : 1) * a[static_cast<size_t>(i) * n + i];
    benchmark::DoNotOptimize(det);
  }
}
BENCHMARK(BM_Determinant_Lapack)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
#endif

// Singular value decomposition of m x n matrices, n = 0.4 m (arguments m, n):
// how the cost grows with the size against the peer.
void SvdShapes(benchmark::internal::Benchmark* b) {
  // Integer arithmetic gives n = 100, 200 and 400 for m = 250, 500 and 1000.
  for (int m : {250, 500, 1000}) b->Args({m, m * 2 / 5});
  // The time unit is set here, so each registration only needs Apply.
  b->Unit(benchmark::kMillisecond);
}

#ifdef DARI_BENCH_HAVE_LAPACK
void BM_Svd_Lapack(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  TMatrix src;
  // n columns and m rows: an m x n matrix, tall since n < m.
  RandomMatrix(src, n, m);
  const std::vector<double> a0 = Packed(src);
  std::vector<double> a = a0, s(n), u(static_cast<size_t>(m) * n), vt(static_cast<size_t>(n) * n);
  int lwork = -1, info = 0;
  double wq;
  // The query uses the same arguments as the timed call, so lwork fits it.
  dgesvd_("S", "A", &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &n, &wq, &lwork, &info);
  lwork = static_cast<int>(wq);
  std::vector<double> work(static_cast<size_t>(lwork));
  for (auto _ : state) {
    state.PauseTiming();
    a = a0;
    state.ResumeTiming();
    dgesvd_("S", "A", &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &n, work.data(), &lwork,
            &info);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_Svd_Lapack)->Apply(SvdShapes);
#endif

void BM_Svd_Dari(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  TMatrix src, a, v;
  dari::TVector w;
  RandomMatrix(src, n, m);
  // v and w are sized n x n and n once, outside the loop.
  v.Resize(n, n);
  w.Resize(n);
  for (auto _ : state) {
    state.PauseTiming();
    a.Assign(&src);
    state.ResumeTiming();
    benchmark::DoNotOptimize(dari::detail::SingValDecompCore(&a, &v, &w));
  }
}
BENCHMARK(BM_Svd_Dari)->Apply(SvdShapes);

void BM_Svd_DariGeneric(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  TMatrix src;
  RandomMatrix(src, n, m);
  const std::vector<double> a0 = Packed(src);
  std::vector<double> a, v(static_cast<size_t>(n) * n), w(n);
  for (auto _ : state) {
    state.PauseTiming();
    a = a0;
    state.ResumeTiming();
    // a has m rows with leading dimension m and n columns; v has leading dimension n.
    benchmark::DoNotOptimize(dari::detail::SingValDecompStorage(a.data(), m, m, n, v.data(), n, w.data(),
                                                                dari::detail::TGemmPath::Generic));
  }
}
BENCHMARK(BM_Svd_DariGeneric)->Apply(SvdShapes);

// MeanVar over a 4000 x 4000 matrix (128 MB) and a plain read of the same
// storage with eight independent sums: the memory speed that MeanVar can reach.
TMatrix& BigMatrix() {
  // Built on first use and never freed, so BM_MeanVar_Dari and BM_MeanVar_MemoryRead read the same
  // 4000 x 4000 values; the fill runs before the timing loop.
  static TMatrix* m = [] {
    auto* p = new TMatrix;
    RandomMatrix(*p, 4000, 4000);
    return p;
  }();
  return *m;
}

void BM_MeanVar_Dari(benchmark::State& state) {
  TMatrix& m = BigMatrix();
  for (auto _ : state) {
    double mean, var;
    m.MeanVar(0, 0, 0, 0, mean, var);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
  // 4000 * 4000 * 8 = 128,000,000 bytes per pass, reported as a rate.
  state.SetBytesProcessed(state.iterations() * 4000LL * 4000LL * 8);
}
BENCHMARK(BM_MeanVar_Dari)->Unit(benchmark::kMillisecond);

// Column and row statistics of a 1000 x 1000 matrix: MeanVec along columns,
// and the standardisation of every column and of every row (each pass works on
// a matrix that the previous one standardised, so the values stay bounded).
TMatrix& SquareMatrix() {
  // Shared by the four column and row benchmarks; the standardising ones change it in place.
  static TMatrix* m = [] {
    auto* p = new TMatrix;
    RandomMatrix(*p, 1000, 1000);
    return p;
  }();
  return *m;
}

void BM_MeanVecColumns_Dari(benchmark::State& state) {
  TMatrix& m = SquareMatrix();
  dari::TVector means;
  for (auto _ : state) {
    m.MeanVec(dari::dimColumns, &means);
    benchmark::DoNotOptimize(means.Storage().data());
  }
}
BENCHMARK(BM_MeanVecColumns_Dari)->Unit(benchmark::kMicrosecond);

void BM_StandardizeColumns_Dari(benchmark::State& state) {
  TMatrix& m = SquareMatrix();
  dari::TVector means, sds;
  means.Resize(1000);
  sds.Resize(1000);
  for (auto _ : state) {
    m.StandardizeColumns(&means, &sds);
    benchmark::DoNotOptimize(m.ColPtr(1));
  }
}
BENCHMARK(BM_StandardizeColumns_Dari)->Unit(benchmark::kMicrosecond);

void BM_StandardizeRows_Dari(benchmark::State& state) {
  TMatrix& m = SquareMatrix();
  dari::TVector means, sds;
  means.Resize(1000);
  sds.Resize(1000);
  for (auto _ : state) {
    m.StandardizeRows(&means, &sds);
    benchmark::DoNotOptimize(m.ColPtr(1));
  }
}
BENCHMARK(BM_StandardizeRows_Dari)->Unit(benchmark::kMicrosecond);

// Baseline: two plain passes per column (mean, then centred squares).
void BM_ColumnMeanVar_Plain(benchmark::State& state) {
  TMatrix& m = SquareMatrix();
  // Mean and variance of each column interleaved: out[2c] and out[2c + 1] for zero-based column c.
  std::vector<double> out(2000);
  for (auto _ : state) {
    for (int c = 1; c <= 1000; ++c) {
      const double* x = m.ColPtr(c);
      double s = 0;
      for (int r = 0; r < 1000; ++r) s += x[r];
      const double mean = s / 1000;
      double q = 0;
      for (int r = 0; r < 1000; ++r) q += (x[r] - mean) * (x[r] - mean);
      out[2 * (c - 1)] = mean;
      // Dividing by 999 = n - 1 gives the sample variance.
      out[2 * (c - 1) + 1] = q / 999;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ColumnMeanVar_Plain)->Unit(benchmark::kMicrosecond);

void BM_MeanVar_MemoryRead(benchmark::State& state) {
  TMatrix& m = BigMatrix();
  const double* p = m.ColPtr(1);
  const size_t count = 4000ULL * 4000ULL;
  for (auto _ : state) {
    double s[8] = {};
    // Eight separate sums break the chain of dependent additions, so loads can overlap; count =
    // 16,000,000 is a multiple of 8, so no tail is left.
    for (size_t i = 0; i + 8 <= count; i += 8)
      for (int l = 0; l < 8; ++l) s[l] += p[i + l];
    benchmark::DoNotOptimize(s);
  }
  // The same byte count as BM_MeanVar_Dari, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(count) * 8);
}
BENCHMARK(BM_MeanVar_MemoryRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
