// Multivariate analysis: CalcEigVec (Jacobi) against LAPACK's dsyevd when it is
// available and against a textbook Jacobi loop; CalcCovar (covariance) against
// a plain two-pass loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dari/math2/covariance.h"
#include "dari/math2/eigen.h"
#include "dari/platform/uniform_random.h"

#ifdef DARI_BENCH_HAVE_LAPACK
extern "C" void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a,
                        const int* lda, double* w, double* work, const int* lwork, int* iwork,
                        const int* liwork, int* info);
#endif

namespace {

using dari::TMatrix;

// A random symmetric n x n matrix, column-major, elements uniform in [-1, 1).
std::vector<double> RandomSymmetric(int n) {
  // Every call reseeds the generator with the same seed. Each eigen benchmark therefore draws the
  // same matrix for a given n, so all of them solve the same input.
  dari::SeedUniformRandom(12345);
  std::vector<double> a(static_cast<size_t>(n) * n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r) {
      const double v = 2.0 * dari::UniformRandom() - 1.0;
      a[static_cast<size_t>(c) * n + r] = v;
      a[static_cast<size_t>(r) * n + c] = v;
    }
  return a;
}

void LoadMatrix(TMatrix& m, const std::vector<double>& a, int n) {
  // Here TMatrix columns are addressed from 1, as ColPtr(1) ... ColPtr(n), while the flat array is
  // 0-based, hence the c - 1 in the source index.
  for (int c = 1; c <= n; ++c) {
    double* col = m.ColPtr(c);
    for (int r = 0; r < n; ++r) col[r] = a[static_cast<size_t>(c - 1) * n + r];
  }
}

void BM_CalcEigVec_Dari(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a = RandomSymmetric(n);
  TMatrix m;
  m.Resize(n, n);
  for (auto _ : state) {
    // m is reloaded from a before every call, with the timer paused, so each solve starts from the
    // same input whatever CalcEigVec left in m.
    state.PauseTiming();
    LoadMatrix(m, a, n);
    state.ResumeTiming();
    if (!dari::CalcEigVec(&m)) state.SkipWithError("no convergence");
    // One value of the result is passed to DoNotOptimize so the solve's work stays observable and
    // is not removed.
    benchmark::DoNotOptimize(dari::GetEigenResult(1, 0));
  }
}
// The sizes of the sweep: how the cost grows with n against the peers. 256 and
// 512 are there for their power-of-two leading dimensions, where strided
// accesses fall into few cache sets.
void EigenSweep(benchmark::internal::Benchmark* b) {
  for (int n : {100, 200, 256, 300, 400, 500, 512, 700, 1000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_CalcEigVec_Dari)->Apply(EigenSweep);

// The textbook formulation with the same rotation rule as CalcEigVec:
// eigenvectors row-major (V[j][k]), the three rotation loops over the upper
// triangle as written.
bool TextbookJacobi(std::vector<double>& a, int n, std::vector<double>& d,
                    std::vector<double>& v) {
  // A reads the input column-major, as RandomSymmetric laid it out. V stores the eigenvectors
  // row-major, so eigenvector p is V(j, p) for j = 0..n-1, with stride n.
  auto A = [&](int r, int c) -> double& { return a[static_cast<size_t>(c) * n + r]; };
  auto V = [&](int r, int c) -> double& { return v[static_cast<size_t>(r) * n + c]; };
  // d is updated at once and used by later rotations in the same sweep. b keeps the diagonal from
  // the start of the sweep, and z collects the same changes; at the sweep's end b + z replaces d.
  std::vector<double> b(n), z(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) V(i, j) = i == j ? 1.0 : 0.0;
    b[i] = d[i] = A(i, i);
  }
  // Since tau = s / (1 + c) gives s * tau = 1 - c, the update equals x' = c*g - s*h and y' = s*g +
  // c*h, a plane rotation written with s and tau only.
  auto rot = [](double& x, double& y, double s, double tau) {
    const double g = x, h = y;
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
  };
  // At most 100 sweeps. The function returns false if the off-diagonal sum never becomes exactly
  // zero.
  for (int sweep = 1; sweep <= 100; ++sweep) {
    double sm = 0.0;
    // sm sums |a_pq| over the strict upper triangle. The rotations below read and write only cells
    // with row < column, so the lower triangle is never consulted.
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) sm += std::fabs(A(p, q));
    if (sm == 0.0) return true;
    // For the first three sweeps only elements above 0.2 * sm / n^2 are rotated. For example, n =
    // 100 and sm = 5000 give tresh = 0.1. From sweep 4 on, tresh is 0 and every nonzero element
    // qualifies.
    const double tresh = sweep < 4 ? 0.2 * sm / (static_cast<double>(n) * n) : 0.0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double g = 200.0 * std::fabs(A(p, q));
        // After sweep 4, if adding 200|a_pq| leaves both |d_p| and |d_q| unchanged in floating
        // point, the element is zeroed without a rotation.
        if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
            std::fabs(d[q]) + g == std::fabs(d[q])) {
          A(p, q) = 0.0;
        } else if (std::fabs(A(p, q)) > tresh) {
          double h = d[q] - d[p], t;
          // When 200|a_pq| vanishes against h, t = a_pq / h is taken directly instead of squaring
          // a very large theta.
          if (std::fabs(h) + g == std::fabs(h)) {
            t = A(p, q) / h;
          } else {
            const double theta = h / A(p, q) / 2.0;
            // t is the root of smaller magnitude of t^2 + 2*theta*t - 1 = 0, taking the sign of
            // theta. For example, theta = 0 gives t = 1, a 45-degree rotation.
            t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
            if (theta < 0.0) t = -t;
          }
          // c and s are the cosine and sine of the angle whose tangent is t. With t = 1: c = s ≈
          // 0.7071 and tau ≈ 0.4142.
          const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c, tau = s / (1.0 + c);
          // h = t * a_pq is how far the two diagonal entries move: d_p drops by h and d_q rises by
          // h.
          h = t * A(p, q);
          z[p] -= h;
          z[q] += h;
          d[p] -= h;
          d[q] += h;
          // The rotation is built to annihilate a_pq, so the cell is set to zero rather than
          // computed.
          A(p, q) = 0.0;
          // The three loops split j by where it lies relative to p and q, so every access stays in
          // the upper triangle.
          for (int j = 0; j < p; ++j) rot(A(j, p), A(j, q), s, tau);
          for (int j = p + 1; j < q; ++j) rot(A(p, j), A(j, q), s, tau);
          for (int j = q + 1; j < n; ++j) rot(A(p, j), A(q, j), s, tau);
          // The eigenvector columns p and q receive the same rotation, accumulating the product of
          // all rotations in V.
          for (int j = 0; j < n; ++j) rot(V(j, p), V(j, q), s, tau);
        }
      }
    for (int k = 0; k < n; ++k) {
      b[k] += z[k];
      d[k] = b[k];
      z[k] = 0.0;
    }
  }
  return false;
}

void BM_CalcEigVec_TextbookJacobi(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a0 = RandomSymmetric(n);
  std::vector<double> a, d(n), v(static_cast<size_t>(n) * n);
  for (auto _ : state) {
    state.PauseTiming();
    // TextbookJacobi rotates a in place, so a is restored from a0 untimed. d and v are fully
    // rewritten at the start of each call, so they are allocated only once.
    a = a0;
    state.ResumeTiming();
    if (!TextbookJacobi(a, n, d, v)) state.SkipWithError("no convergence");
    benchmark::DoNotOptimize(d.data());
  }
}
// Up to 400 only: the element-by-element loops take seconds beyond.
BENCHMARK(BM_CalcEigVec_TextbookJacobi)->Arg(100)->Arg(200)->Arg(300)->Arg(400)->Unit(benchmark::kMillisecond);

#ifdef DARI_BENCH_HAVE_LAPACK
void BM_CalcEigVec_LapackDsyevd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> a0 = RandomSymmetric(n);
  std::vector<double> a, w(n);
  // Workspace query.
  int lwork = -1, liwork = -1, info = 0, iworkSize = 0;
  double workSize = 0;
  a = a0;
  // With lwork and liwork set to -1, dsyevd only reports the workspace sizes it needs, in workSize
  // and iworkSize, and computes no eigenvalues.
  dsyevd_("V", "U", &n, a.data(), &n, w.data(), &workSize, &lwork, &iworkSize, &liwork, &info);
  // The double workspace size comes back as a double in work(1) and is converted to the integer
  // length.
  lwork = static_cast<int>(workSize);
  liwork = iworkSize;
  std::vector<double> work(static_cast<size_t>(lwork));
  std::vector<int> iwork(static_cast<size_t>(liwork));
  for (auto _ : state) {
    state.PauseTiming();
    // With jobz "V", dsyevd overwrites a with the eigenvectors, so the input is restored before
    // each timed call.
    a = a0;
    state.ResumeTiming();
    dsyevd_("V", "U", &n, a.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork,
            &info);
    // A nonzero info marks this run as failed.
    if (info != 0) state.SkipWithError("dsyevd failed");
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_CalcEigVec_LapackDsyevd)->Apply(EigenSweep);
#endif

// Covariance of a 100000 x 50 data matrix.
constexpr int kCovRows = 100000;
constexpr int kCovVars = 50;

const TMatrix& CovarianceData() {
  // The data matrix is built once, on first use, and kept for the whole process. Both covariance
  // benchmarks therefore read identical data, and the fill is never timed.
  static TMatrix* data = [] {
    auto* m = new TMatrix;
    // Resize takes the column count first here: 50 columns of 100000 rows each, which TwoPass
    // reads column by column.
    m->Resize(kCovVars, kCovRows);
    dari::SeedUniformRandom(99);
    m->FillRandomUniform(-1.0, 3.0);
    return m;
  }();
  return *data;
}

void BM_CalcCovar_Dari(benchmark::State& state) {
  const TMatrix& data = CovarianceData();
  TMatrix result;
  // result is sized once; each CalcCovar call writes its 50 x 50 cells into it.
  result.Resize(kCovVars, kCovVars);
  for (auto _ : state) {
    if (!dari::CalcCovar(&data, &result, 0, 0, 0, 0, 1)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(result.ColPtr(1));
  }
}
BENCHMARK(BM_CalcCovar_Dari)->Unit(benchmark::kMillisecond);

// Plain two-pass covariance: means column by column, then one loop over the
// rows per cell of the lower triangle.
void BM_CalcCovar_TwoPass(benchmark::State& state) {
  const TMatrix& data = CovarianceData();
  // cov holds the full 50 x 50 matrix, and each computed cell is written to both mirrored
  // positions.
  std::vector<double> cov(static_cast<size_t>(kCovVars) * kCovVars), mean(kCovVars);
  for (auto _ : state) {
    for (int i = 0; i < kCovVars; ++i) {
      const double* x = data.ColPtr(i + 1);
      double s = 0;
      for (int r = 0; r < kCovRows; ++r) s += x[r];
      mean[i] = s / kCovRows;
    }
    for (int i = 0; i < kCovVars; ++i) {
      const double* xi = data.ColPtr(i + 1);
      for (int j = 0; j <= i; ++j) {
        const double* xj = data.ColPtr(j + 1);
        double s = 0;
        // The second pass covers j <= i, which is 50 * 51 / 2 = 1275 cells, each a full pass over
        // 100000 rows. Each sum is divided by kCovRows - 1 = 99999.
        for (int r = 0; r < kCovRows; ++r) s += (xi[r] - mean[i]) * (xj[r] - mean[j]);
        cov[static_cast<size_t>(i) * kCovVars + j] = cov[static_cast<size_t>(j) * kCovVars + i] =
            s / (kCovRows - 1);
      }
    }
    benchmark::DoNotOptimize(cov.data());
  }
}
BENCHMARK(BM_CalcCovar_TwoPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
