#include "dari/math2/eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "dari/base/progress.h"
#include "dari/base/progress_test_support.h"
#include "dari/math2/internal/jacobi.h"
#include "dari/math2/math2_error.h"
#include "dari/matrix/matrix_test_support.h"
#include "dari/platform/internal/cpu_path.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

using testing_support::ProgressGuard;
using testing_support::SetMatrix;

// Largest |A v - lambda v| over all stored pairs, A given by its rows.
double MaxResidual(const std::vector<std::vector<double>>& a) {
  const int n = static_cast<int>(a.size());
  double worst = 0;
  for (int k = 1; k <= n; ++k) {
    const double lambda = GetEigenResult(k, 0);
    for (int r = 0; r < n; ++r) {
      double av = 0;
      for (int c = 0; c < n; ++c) av += a[r][c] * GetEigenResult(k, c + 1);
      worst = std::max(worst, std::fabs(av - lambda * GetEigenResult(k, r + 1)));
    }
  }
  return worst;
}

// Largest deviation of the stored eigenvectors from an orthonormal set.
double MaxOrthonormalityError(int n) {
  double worst = 0;
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) {
      double dot = 0;
      for (int r = 1; r <= n; ++r) dot += GetEigenResult(k, r) * GetEigenResult(l, r);
      worst = std::max(worst, std::fabs(dot - (k == l ? 1.0 : 0.0)));
    }
  return worst;
}

// Eigenvector k compared with an expected unit vector up to sign.
void ExpectVectorUpToSign(int k, const std::vector<double>& expected, double tol) {
  const double sign = GetEigenResult(k, 1) * expected[0] < 0 ? -1.0 : 1.0;
  for (size_t r = 0; r < expected.size(); ++r)
    EXPECT_NEAR(sign * GetEigenResult(k, static_cast<int>(r + 1)), expected[r], tol)
        << "vector " << k << " component " << r + 1;
}

// [[2, 1], [1, 2]]: eigenvalues 1 and 3, vectors (1, -1)/sqrt2 and (1, 1)/sqrt2.
// The two diagonal entries are equal, so the one rotation is by 45 degrees and
// 1 lands first. Two passes: the first rotates the one pair, the second finds
// the upper triangle zero.
TEST(CalcEigVec, TwoByTwoClosedForm) {
  TMatrix a;
  SetMatrix(a, {{2, 1}, {1, 2}});
  int changes = 0;
  a.SetOnChange([&](TObject*) { ++changes; });
  ProcStat = 0;
  ASSERT_TRUE(CalcEigVec(&a));
  EXPECT_EQ(ProcStat, 3.0);
  EXPECT_EQ(GetEigenSize(), 2);
  EXPECT_NEAR(GetEigenResult(1, 0), 1.0, 1e-15);
  EXPECT_NEAR(GetEigenResult(2, 0), 3.0, 1e-15);
  const double h = 1.0 / std::sqrt(2.0);
  ExpectVectorUpToSign(1, {h, -h}, 1e-15);
  ExpectVectorUpToSign(2, {h, h}, 1e-15);
  // Upper triangle driven to zero; diagonal and lower triangle kept; one event.
  EXPECT_EQ(a.Elem(2, 1), 0.0);
  EXPECT_EQ(a.Elem(1, 2), 1.0);
  EXPECT_EQ(a.Elem(1, 1), 2.0);
  EXPECT_EQ(a.Elem(2, 2), 2.0);
  EXPECT_EQ(changes, 1);
}

// The second-difference matrix tridiag(-1, 2, -1) of order 3: eigenvalues
// 2 - sqrt2, 2, 2 + sqrt2 with vectors (1, sqrt2, 1)/2, (1, 0, -1)/sqrt2,
// (1, -sqrt2, 1)/2.
TEST(CalcEigVec, ThreeByThreeClosedForm) {
  const std::vector<std::vector<double>> rows = {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};
  TMatrix a;
  SetMatrix(a, rows);
  ASSERT_TRUE(CalcEigVec(&a));
  const double s2 = std::sqrt(2.0);
  const double expectedValues[] = {2 - s2, 2, 2 + s2};
  const std::vector<double> expectedVectors[] = {
      {0.5, s2 / 2, 0.5}, {1 / s2, 0, -1 / s2}, {0.5, -s2 / 2, 0.5}};
  for (int e = 0; e < 3; ++e) {
    int found = 0;
    for (int k = 1; k <= 3; ++k)
      if (std::fabs(GetEigenResult(k, 0) - expectedValues[e]) < 1e-13) {
        ++found;
        ExpectVectorUpToSign(k, expectedVectors[e], 1e-13);
      }
    EXPECT_EQ(found, 1) << "eigenvalue " << expectedValues[e];
  }
  EXPECT_LT(MaxResidual(rows), 1e-14);
}

// A diagonal matrix: one pass, eigenvalues = diagonal in its order, vectors =
// identity.
TEST(CalcEigVec, DiagonalMatrixAfterOnePass) {
  TMatrix a;
  SetMatrix(a, {{3, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 7, 0}, {0, 0, 0, 0.5}});
  ProcStat = 0;
  ASSERT_TRUE(CalcEigVec(&a));
  EXPECT_EQ(ProcStat, 1.0);
  const double diag[] = {3, -1, 7, 0.5};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(GetEigenResult(k, 0), diag[k - 1]);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(GetEigenResult(k, r), k == r ? 1.0 : 0.0);
  }
}

// Matrices Q diag(L) Q^T with Q a Householder reflection I - 2 u u^T / u^T u,
// so the eigenvalues L are known exactly. Such matrices have many small
// off-diagonal elements next to large ones; a sweep that zeroes every element
// below the early-sweep threshold instead of rotating it loses those parts of
// the matrix, and the eigenvalues come out wrong in the third or fourth digit.
// Rotating every element away keeps them to rounding.
TEST(CalcEigVec, MatchesKnownSpectrumOfLargerMatrices) {
  for (int n : {5, 20, 37}) {
    SCOPED_TRACE(n);
    SeedUniformRandom(static_cast<uint32_t>(100 + n));
    std::vector<double> u(n), lambda(n);
    double uu = 0;
    for (int i = 0; i < n; ++i) {
      u[i] = UniformRandom() - 0.5;
      uu += u[i] * u[i];
      lambda[i] = (UniformRandom() - 0.3) * 10.0 * (i % 3 == 0 ? 100.0 : 1.0);
    }
    std::vector<std::vector<double>> rows(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int k = 0; k < n; ++k) {
          const double qik = (i == k ? 1.0 : 0.0) - 2 * u[i] * u[k] / uu;
          const double qjk = (j == k ? 1.0 : 0.0) - 2 * u[j] * u[k] / uu;
          s += qik * lambda[k] * qjk;
        }
        rows[i][j] = s;
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) rows[i][j] = rows[j][i];
    TMatrix a;
    SetMatrix(a, rows);
    ASSERT_TRUE(CalcEigVec(&a));
    std::vector<double> got(n);
    double scale = 0;
    for (int k = 0; k < n; ++k) {
      got[k] = GetEigenResult(k + 1, 0);
      scale = std::max(scale, std::fabs(lambda[k]));
    }
    std::sort(got.begin(), got.end());
    std::sort(lambda.begin(), lambda.end());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], lambda[k], 1e-13 * scale);
    EXPECT_LT(MaxResidual(rows), 1e-12 * scale);
    EXPECT_LT(MaxOrthonormalityError(n), 1e-13);
  }
}

// The cyclic Jacobi method written out element by element over the column-major
// upper triangle (element r, c at a[c * lda + r]), eigenvector k contiguous at
// v[k * n]: the reference the rotation kernels must match bit for bit. Progress
// steps are counted as the library counts them (one per pass, one per visited
// pair); when AbortAtStep > 0 the abort request is raised at that step, as a
// feedback handler would. Returns what JacobiEigen returns for finite input
// whose elements need no scaling.
bool TextbookJacobi(std::vector<double>& a, int64_t lda, int n, std::vector<double>& d,
                    std::vector<double>& v, long AbortAtStep, long& Steps) {
  auto A = [&](int r, int c) -> double& { return a[static_cast<size_t>(c * lda + r)]; };
  auto V = [&](int j, int k) -> double& { return v[static_cast<size_t>(k) * n + j]; };
  auto rot = [](double& x, double& y, double s, double tau) {
    const double g = x, h = y;
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
  };
  bool abort = false;
  Steps = 0;
  auto step = [&] {
    if (++Steps == AbortAtStep) abort = true;
  };
  std::vector<double> b(n), z(n, 0.0);
  d.assign(n, 0.0);
  v.assign(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) {
    V(i, i) = 1.0;
    b[i] = d[i] = A(i, i);
  }
  bool result = true, converged = false;
  int sweep = 1;
  while (!converged && !abort) {
    step();
    double sm = 0.0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) sm += std::fabs(A(p, q));
    if (sm == 0.0) {
      converged = true;
    } else {
      const double tresh = sweep < 4 ? 0.2 * sm / (static_cast<double>(n) * n) : 0.0;
      for (int p = 0; p < n - 1 && !abort; ++p)
        for (int q = p + 1; q < n; ++q) {
          if (abort) break;
          step();
          const double g = 200.0 * std::fabs(A(p, q));
          if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
              std::fabs(d[q]) + g == std::fabs(d[q])) {
            A(p, q) = 0.0;
          } else if (std::fabs(A(p, q)) > tresh) {
            double h = d[q] - d[p], t;
            if (std::fabs(h) + g == std::fabs(h)) {
              t = A(p, q) / h;
            } else {
              const double theta = h / A(p, q) / 2.0;
              t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
              if (theta < 0.0) t = -t;
            }
            const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c, tau = s / (1.0 + c);
            h = t * A(p, q);
            z[p] -= h;
            z[q] += h;
            d[p] -= h;
            d[q] += h;
            A(p, q) = 0.0;
            for (int j = 0; j < p; ++j) rot(A(j, p), A(j, q), s, tau);
            for (int j = p + 1; j < q; ++j) rot(A(p, j), A(j, q), s, tau);
            for (int j = q + 1; j < n; ++j) rot(A(p, j), A(q, j), s, tau);
            for (int j = 0; j < n; ++j) rot(V(j, p), V(j, q), s, tau);
          }
        }
      for (int k = 0; k < n; ++k) {
        b[k] += z[k];
        d[k] = b[k];
        z[k] = 0.0;
      }
    }
    if (++sweep > 100) {
      result = false;
      break;
    }
  }
  return result && !abort;
}

// Bit-for-bit equality (0.0 and -0.0 differ; no NaN is expected here).
bool SameBits(const std::vector<double>& x, const std::vector<double>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

std::vector<detail::TCpuPath> AvailablePaths() {
  std::vector<detail::TCpuPath> paths{detail::TCpuPath::Generic};
  for (detail::TCpuPath p : {detail::TCpuPath::Avx2, detail::TCpuPath::Avx512})
    if (detail::CpuPathAvailable(p)) paths.push_back(p);
  return paths;
}

// The rotation kernels (batched, blocked, vectorised) give exactly the bits of
// the element-by-element loops on every code path: eigenvalues, eigenvectors,
// the reduced upper triangle, the number of passes (progress steps) and the
// state left by an abort. The strict lower triangle and the padding below
// row n are never touched.
TEST(CalcEigVec, RotationKernelsMatchTheTextbookLoopsBitForBit) {
  struct Case {
    int n;
    int pad;          // lda = n + pad
    int kind;         // 0 random, 1 clustered spectrum with exact zeros, 2 diagonal
    long abortAt;     // 0: run to the end
  };
  const Case cases[] = {{1, 0, 0, 0},  {2, 0, 0, 0},   {3, 1, 0, 0},   {4, 0, 1, 0},
                        {7, 2, 0, 0},  {8, 0, 0, 0},   {9, 0, 1, 0},   {16, 3, 0, 0},
                        {17, 0, 0, 0}, {31, 1, 1, 0},  {33, 0, 0, 0},  {64, 0, 0, 0},
                        {65, 5, 1, 0}, {6, 0, 2, 0},   {129, 0, 0, 0}, {230, 1, 0, 0},
                        {40, 0, 0, 7}, {40, 2, 0, 1000}, {40, 0, 0, 5000}, {37, 0, 1, 2500}};
  const double kSentinel = -12345.5;
  for (const Case& cs : cases) {
    const int n = cs.n;
    const int64_t lda = n + cs.pad;
    SeedUniformRandom(static_cast<uint32_t>(7000 + n * 3 + cs.pad));
    std::vector<double> a0(static_cast<size_t>(lda) * n, kSentinel);
    for (int c = 0; c < n; ++c)
      for (int r = 0; r <= c; ++r) {
        double x = 2.0 * UniformRandom() - 1.0;
        if (cs.kind == 1) x = (r == c) ? static_cast<double>(c % 4) : ((r + c) % 3 == 0 ? 0.0 : 1e-3 * x);
        if (cs.kind == 2 && r != c) x = 0.0;
        a0[static_cast<size_t>(c * lda + r)] = x;
      }
    std::vector<double> ra = a0, rd, rv;
    long refSteps = 0;
    const bool refOk = TextbookJacobi(ra, lda, n, rd, rv, cs.abortAt, refSteps);
    for (detail::TCpuPath path : AvailablePaths()) {
      SCOPED_TRACE(testing::Message() << "n " << n << " lda " << lda << " kind " << cs.kind << " abort at "
                                      << cs.abortAt << " path " << detail::CpuPathName(path));
      ProgressGuard guard;
      long steps = 0;
      MathFeedBackProc = [&](double) {
        if (++steps == cs.abortAt) AbortMathProc = true;
      };
      std::vector<double> pa = a0, pd(static_cast<size_t>(n), 0.0),
                          pv(static_cast<size_t>(n) * n, 0.0);
      EXPECT_EQ(detail::JacobiEigen(pa.data(), lda, n, pd.data(), pv.data(), path), refOk);
      EXPECT_EQ(steps, refSteps);
      EXPECT_TRUE(SameBits(pa, ra));  // upper triangle reduced alike; the rest untouched
      EXPECT_TRUE(SameBits(pd, rd));
      EXPECT_TRUE(SameBits(pv, rv));
    }
  }
}

// The results are the same wherever the caller's arrays lie and whatever the
// leading dimension of the matrix: on 64-byte boundaries with an odd number of
// whole cache lines per column (worked on in place) or anywhere else (worked on
// in aligned copies and copied back), after a full run and after an abort.
// Only the strict upper triangle of the matrix and the n * n eigenvectors are
// written: the lower triangle, the padding rows and everything around the two
// arrays keep their values.
TEST(CalcEigVec, ResultsDoNotDependOnWhereTheArraysLie) {
  struct Case {
    int n;
    long abortAt;  // 0: run to the end
  };
  // Below order 64 the arrays are always worked on in place.
  const Case cases[] = {{16, 0}, {37, 900}, {128, 0}, {136, 0}, {133, 0}, {130, 20000}};
  const double kSentinel = -12345.5;
  // A 64-byte aligned block of `count` doubles, all kSentinel.
  auto alignedBlock = [&](size_t count) {
    std::unique_ptr<double[], void (*)(double*)> p(
        static_cast<double*>(::operator new[](count * sizeof(double), std::align_val_t(64))),
        [](double* q) { ::operator delete[](q, std::align_val_t(64)); });
    std::fill(p.get(), p.get() + count, kSentinel);
    return p;
  };
  for (const Case& cs : cases) {
    const int n = cs.n;
    const size_t cells = static_cast<size_t>(n) * n;
    int64_t oddLines = n;  // the first leading dimension of an odd number of cache lines
    while (oddLines % 16 != 8) ++oddLines;
    for (int64_t lda : {static_cast<int64_t>(n), oddLines}) {
      SeedUniformRandom(static_cast<uint32_t>(9100 + n));
      std::vector<double> a0(static_cast<size_t>(lda) * n, kSentinel);
      for (int c = 0; c < n; ++c)
        for (int r = 0; r <= c; ++r) a0[static_cast<size_t>(c * lda + r)] = 2.0 * UniformRandom() - 1.0;
      std::vector<double> ra = a0, rd, rv;
      long refSteps = 0;
      const bool refOk = TextbookJacobi(ra, lda, n, rd, rv, cs.abortAt, refSteps);

      for (int offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(testing::Message() << "n " << n << " lda " << lda << " abort at " << cs.abortAt
                                        << " offset " << offset);
        // Each array starts `offset` doubles past a 64-byte boundary, with
        // sentinels before and after.
        const size_t aTotal = a0.size() + 32, vTotal = cells + 32;
        auto aBlock = alignedBlock(aTotal);
        auto vBlock = alignedBlock(vTotal);
        double* pa = aBlock.get() + 8 + offset;
        double* pv = vBlock.get() + 8 + offset;
        std::copy(a0.begin(), a0.end(), pa);
        ProgressGuard guard;
        long steps = 0;
        MathFeedBackProc = [&](double) {
          if (++steps == cs.abortAt) AbortMathProc = true;
        };
        std::vector<double> pd(static_cast<size_t>(n), 0.0);
        EXPECT_EQ(detail::JacobiEigen(pa, lda, n, pd.data(), pv), refOk);
        EXPECT_EQ(steps, refSteps);
        EXPECT_TRUE(SameBits(pd, rd));
        // The whole blocks: the arrays as the textbook loops leave them, the
        // sentinels around them untouched.
        std::vector<double> wantA(aTotal, kSentinel), wantV(vTotal, kSentinel);
        std::copy(ra.begin(), ra.end(), wantA.begin() + 8 + offset);
        std::copy(rv.begin(), rv.end(), wantV.begin() + 8 + offset);
        EXPECT_TRUE(SameBits(std::vector<double>(aBlock.get(), aBlock.get() + aTotal), wantA));
        EXPECT_TRUE(SameBits(std::vector<double>(vBlock.get(), vBlock.get() + vTotal), wantV));
      }
    }
  }
}

// Only the upper triangle and the diagonal are read: a non-symmetric matrix is
// taken as the symmetric matrix of its upper triangle.
TEST(CalcEigVec, ReadsOnlyTheUpperTriangle) {
  TMatrix a;
  SetMatrix(a, {{2, 1}, {5, 2}});
  ASSERT_TRUE(CalcEigVec(&a));
  EXPECT_NEAR(GetEigenResult(1, 0), 1.0, 1e-15);
  EXPECT_NEAR(GetEigenResult(2, 0), 3.0, 1e-15);
  EXPECT_EQ(a.Elem(1, 2), 5.0);
}

// Refused inputs leave the state as it was.
TEST(CalcEigVec, RefusesNonSquareNullAndOversizedMatrices) {
  TMatrix ok;
  SetMatrix(ok, {{4, 1}, {1, 4}});
  ASSERT_TRUE(CalcEigVec(&ok));
  const double before = GetEigenResult(1, 0);

  TMatrix wide;
  wide.Resize(3, 2);
  wide.Fill(1);
  EXPECT_FALSE(CalcEigVec(&wide));
  TMatrix tall;
  tall.Resize(2, 3);
  EXPECT_FALSE(CalcEigVec(&tall));
  EXPECT_FALSE(CalcEigVec(nullptr));
  TMatrix huge;
  huge.Resize(10001, 1);
  EXPECT_FALSE(CalcEigVec(&huge));
  EXPECT_EQ(GetEigenSize(), 2);
  EXPECT_EQ(GetEigenResult(1, 0), before);
  EXPECT_EQ(wide.Elem(2, 1), 1.0);
}

// A NaN never lets the off-diagonal sum reach zero (100 useless passes), and
// an infinity turns the rotation angles into NaN or 0 and comes out as a
// "converged" infinite eigenvalue. Both are refused before the first pass: the
// matrix stays as it was, the state holds the diagonal and the unit vectors.
// An infinity in the unread lower triangle does not matter.
TEST(CalcEigVec, RefusesNonFiniteElements) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> inputs[] = {
      {{1, nan, 0}, {nan, 2, 1}, {0, 1, 3}},
      {{1, 2, 0}, {2, nan, 1}, {0, 1, 3}},
      {{1, 2, inf}, {2, 2, 1}, {inf, 1, 3}},
      {{1, 2, 0}, {2, 5, 1}, {0, 1, -inf}},
  };
  ProgressGuard guard;
  for (const auto& rows : inputs) {
    TMatrix a;
    SetMatrix(a, rows);
    const std::string before = a.CRCofData();
    int steps = 0;
    MathFeedBackProc = [&](double) { ++steps; };
    EXPECT_FALSE(CalcEigVec(&a));
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(a.CRCofData(), before);
    EXPECT_EQ(GetEigenSize(), 3);
    for (int k = 1; k <= 3; ++k) {
      const double d = rows[k - 1][k - 1];
      if (std::isnan(d))
        EXPECT_TRUE(std::isnan(GetEigenResult(k, 0)));
      else
        EXPECT_EQ(GetEigenResult(k, 0), d);
      for (int r = 1; r <= 3; ++r) EXPECT_EQ(GetEigenResult(k, r), k == r ? 1.0 : 0.0);
    }
  }
  MathFeedBackProc = nullptr;
  TMatrix lower;
  SetMatrix(lower, {{2, 1}, {inf, 2}});
  EXPECT_TRUE(CalcEigVec(&lower));
  EXPECT_NEAR(GetEigenResult(2, 0), 3.0, 1e-15);
}

TEST(CalcEigVec, ElementsNearTheTopOfTheDoubleRange) {
  // [[a, a], [a, -a]]: eigenvalues +-sqrt(2) a, eigenvectors at 22.5 degrees. The
  // difference of the diagonal elements (2a) overflows.
  const double a = 1e308;
  TMatrix m;
  SetMatrix(m, {{a, a}, {a, -a}});
  ASSERT_TRUE(CalcEigVec(&m));
  const double c = 0.92387953251128675613, s = 0.38268343236508977173;  // cos, sin 22.5 deg
  int plus = GetEigenResult(1, 0) > 0 ? 1 : 2;
  EXPECT_NEAR(GetEigenResult(plus, 0), 1.4142135623730950488e308, 1e293);
  EXPECT_NEAR(GetEigenResult(3 - plus, 0), -1.4142135623730950488e308, 1e293);
  const double sign = GetEigenResult(plus, 1) > 0 ? 1 : -1;
  EXPECT_NEAR(sign * GetEigenResult(plus, 1), c, 1e-15);
  EXPECT_NEAR(sign * GetEigenResult(plus, 2), s, 1e-15);

  // 6 x 6 with elements up to 8 * 2^1019 = 4.5e307. Reference: the eigenvalues of
  // the integer matrix K (mpmath eigsy, 40 digits) times 2^1019, and the same
  // matrix scaled down by 2^-1000, whose decomposition scaled back must agree to
  // the last bit (scaling by a power of two is exact).
  const std::vector<std::vector<double>> K = {{5, -3, 2, 7, -1, 4},  {-3, 6, 1, -2, 8, -5},
                                              {2, 1, -7, 3, 2, 6},   {7, -2, 3, 4, -6, 1},
                                              {-1, 8, 2, -6, -3, 2}, {4, -5, 6, 1, 2, 8}};
  const double expected[6] = {-10.993458351762390215, -9.5755992478077781928, -1.815192178543260813,
                              6.4376718235742862687,  9.5356253738405063157,  19.410952580698636637};
  auto scaled = [&](int e) {
    std::vector<std::vector<double>> rows = K;
    for (auto& row : rows)
      for (double& x : row) x = std::ldexp(x, e);
    return rows;
  };
  SetMatrix(m, scaled(19));
  ASSERT_TRUE(CalcEigVec(&m));
  std::vector<double> small(6), smallVec(36);
  for (int k = 1; k <= 6; ++k) {
    small[k - 1] = GetEigenResult(k, 0);
    for (int r = 1; r <= 6; ++r) smallVec[(k - 1) * 6 + r - 1] = GetEigenResult(k, r);
  }
  SetMatrix(m, scaled(1019));
  ASSERT_TRUE(CalcEigVec(&m));
  std::vector<double> big(6);
  for (int k = 1; k <= 6; ++k) {
    big[k - 1] = GetEigenResult(k, 0);
    EXPECT_EQ(big[k - 1], std::ldexp(small[k - 1], 1000)) << k;
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(GetEigenResult(k, r), smallVec[(k - 1) * 6 + r - 1]) << k;
  }
  std::sort(big.begin(), big.end());
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(std::ldexp(big[k], -1019), expected[k], 1e-13 * std::fabs(expected[k])) << k;
}

TEST(CalcEigVec, EigenvalueBeyondTheDoubleRangeFails) {
  // [[M, M], [M, M]] has the eigenvalue 2M, which no double holds.
  const double M = std::numeric_limits<double>::max();
  TMatrix m;
  SetMatrix(m, {{M, M}, {M, M}});
  EXPECT_FALSE(CalcEigVec(&m));
}

// An abort request raised during the run stops it with false; one standing
// before the call is cleared by it.
TEST(CalcEigVec, AbortRequest) {
  ProgressGuard guard;
  TMatrix a;
  SetMatrix(a, {{2, 1, 1}, {1, 3, 1}, {1, 1, 4}});
  AbortMathProc = true;
  EXPECT_TRUE(CalcEigVec(&a));

  SetMatrix(a, {{2, 1, 1}, {1, 3, 1}, {1, 1, 4}});
  int steps = 0;
  MathFeedBackProc = [&](double) {
    if (++steps == 3) AbortMathProc = true;
  };
  EXPECT_FALSE(CalcEigVec(&a));
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(GetEigenSize(), 3);
}

TEST(EigenState, ReadOutsideAndAfterRemove) {
  TMatrix a;
  SetMatrix(a, {{2, 1}, {1, 2}});
  ASSERT_TRUE(CalcEigVec(&a));
  EXPECT_EQ(GetEigenResult(0, 0), 0.0);
  EXPECT_EQ(GetEigenResult(3, 0), 0.0);
  EXPECT_EQ(GetEigenResult(1, 3), 0.0);
  EXPECT_EQ(GetEigenResult(1, -1), 0.0);
  RemoveEigenMatrix();
  EXPECT_EQ(GetEigenResult(1, 0), 0.0);
  EXPECT_EQ(GetEigenResult(2, 1), 0.0);
  EXPECT_EQ(GetEigenSize(), 2);
  RemoveEigenMatrix();  // twice is harmless
  EXPECT_EQ(GetEigenSize(), 2);
}

// Two perfectly correlated variables, correlation mode: eigenvalues 2 and 0,
// shares 1 and 0, first component (1, 1)/sqrt2.
TEST(CalcPrincComp, PerfectlyCorrelatedVariables) {
  TMatrix data;
  data.Resize(2, 4);
  const double x[] = {1, 3, 4, 8};
  for (int r = 1; r <= 4; ++r) {
    data.SetVal(1, r, x[r - 1]);
    data.SetVal(2, r, 2 * x[r - 1] + 1);
  }
  ASSERT_TRUE(CalcPrincComp(&data, 1, 2, 0, 0, 2, false));
  EXPECT_NEAR(GetEigenResult(1, 0), 2.0, 1e-14);
  EXPECT_NEAR(GetEigenResult(2, 0), 0.0, 1e-14);
  ASSERT_TRUE(CalcPrincComp(&data, 1, 2, 0, 0, 2));
  EXPECT_NEAR(GetEigenResult(1, 0), 1.0, 1e-14);
  EXPECT_NEAR(GetEigenResult(2, 0), 0.0, 1e-14);
  const double h = 1.0 / std::sqrt(2.0);
  ExpectVectorUpToSign(1, {h, h}, 1e-14);
}

// Three uncorrelated centred variables with variances in the ratio 1 : 9 : 4:
// the components come out sorted 9, 4, 1 with the unit vectors e2, e3, e1.
TEST(CalcPrincComp, OrdersComponentsByShare) {
  TMatrix data;
  data.Resize(3, 4);
  const double s1[] = {1, -1, 1, -1}, s2[] = {1, 1, -1, -1}, s3[] = {1, -1, -1, 1};
  for (int r = 1; r <= 4; ++r) {
    data.SetVal(1, r, 1 * s1[r - 1]);
    data.SetVal(2, r, 3 * s2[r - 1]);
    data.SetVal(3, r, 2 * s3[r - 1]);
  }
  ASSERT_TRUE(CalcPrincComp(&data, 1, 3, 1, 4, 1));
  EXPECT_NEAR(GetEigenResult(1, 0), 9.0 / 14, 1e-15);
  EXPECT_NEAR(GetEigenResult(2, 0), 4.0 / 14, 1e-15);
  EXPECT_NEAR(GetEigenResult(3, 0), 1.0 / 14, 1e-15);
  ExpectVectorUpToSign(1, {0, 1, 0}, 1e-15);
  ExpectVectorUpToSign(2, {0, 0, 1}, 1e-15);
  ExpectVectorUpToSign(3, {1, 0, 0}, 1e-15);
}

// The mean-squared-difference matrix has a zero diagonal, so it has negative
// eigenvalues: positive ones come first, the others follow. Unnormalised, the
// eigenvalues sum to the trace, 0.
TEST(CalcPrincComp, NonPositiveEigenvaluesFollow) {
  TMatrix data;
  data.Resize(3, 3);
  const double vals[3][3] = {{1, 2, 4}, {0, 5, 1}, {3, 3, 9}};
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) data.SetVal(c, r, vals[c - 1][r - 1]);
  ASSERT_TRUE(CalcPrincComp(&data, 1, 3, 0, 0, 4, false));
  EXPECT_GT(GetEigenResult(1, 0), 0.0);
  EXPECT_LE(GetEigenResult(2, 0), 0.0);
  EXPECT_LE(GetEigenResult(3, 0), 0.0);
  EXPECT_NEAR(GetEigenResult(1, 0) + GetEigenResult(2, 0) + GetEigenResult(3, 0), 0.0, 1e-12);
}

TEST(CalcPrincComp, Failures) {
  TMatrix data;
  data.Resize(3, 5);
  data.FillRandomUniform(0, 1);
  EXPECT_FALSE(CalcPrincComp(nullptr, 1, 3, 0, 0, 1));
  EXPECT_FALSE(CalcPrincComp(&data, 1, 4, 0, 0, 1));  // column beyond the data
  EXPECT_FALSE(CalcPrincComp(&data, 3, 1, 0, 0, 1));  // reversed
  EXPECT_FALSE(CalcPrincComp(&data, 1, 3, 2, 2, 1));  // one object
  // Bounds 0, 0 are not expanded for the scratch size: one column's worth.
  EXPECT_FALSE(CalcPrincComp(&data, 0, 0, 0, 0, 1));
  TMatrix one;
  one.Resize(1, 3);
  one.SetVal(1, 1, 1);
  one.SetVal(1, 2, 2);
  one.SetVal(1, 3, 6);
  ASSERT_TRUE(CalcPrincComp(&one, 0, 0, 0, 0, 1, false));
  EXPECT_NEAR(GetEigenResult(1, 0), 7.0, 1e-14);  // variance of 1, 2, 6
}

// Fisher's iris measurements (150 flowers, 4 variables), principal components
// of the covariance matrix. Published reference: component standard
// deviations 2.0562689, 0.4926162, 0.2796596, 0.1543862 and first loadings
// 0.36138659, -0.08452251, 0.85667061, 0.35828920 (up to sign).
TEST(CalcPrincComp, IrisReferenceValues) {
  const char* text =
      "5.1 3.5 1.4 0.2 4.9 3.0 1.4 0.2 4.7 3.2 1.3 0.2 4.6 3.1 1.5 0.2 5.0 3.6 1.4 0.2 "
      "5.4 3.9 1.7 0.4 4.6 3.4 1.4 0.3 5.0 3.4 1.5 0.2 4.4 2.9 1.4 0.2 4.9 3.1 1.5 0.1 "
      "5.4 3.7 1.5 0.2 4.8 3.4 1.6 0.2 4.8 3.0 1.4 0.1 4.3 3.0 1.1 0.1 5.8 4.0 1.2 0.2 "
      "5.7 4.4 1.5 0.4 5.4 3.9 1.3 0.4 5.1 3.5 1.4 0.3 5.7 3.8 1.7 0.3 5.1 3.8 1.5 0.3 "
      "5.4 3.4 1.7 0.2 5.1 3.7 1.5 0.4 4.6 3.6 1.0 0.2 5.1 3.3 1.7 0.5 4.8 3.4 1.9 0.2 "
      "5.0 3.0 1.6 0.2 5.0 3.4 1.6 0.4 5.2 3.5 1.5 0.2 5.2 3.4 1.4 0.2 4.7 3.2 1.6 0.2 "
      "4.8 3.1 1.6 0.2 5.4 3.4 1.5 0.4 5.2 4.1 1.5 0.1 5.5 4.2 1.4 0.2 4.9 3.1 1.5 0.2 "
      "5.0 3.2 1.2 0.2 5.5 3.5 1.3 0.2 4.9 3.6 1.4 0.1 4.4 3.0 1.3 0.2 5.1 3.4 1.5 0.2 "
      "5.0 3.5 1.3 0.3 4.5 2.3 1.3 0.3 4.4 3.2 1.3 0.2 5.0 3.5 1.6 0.6 5.1 3.8 1.9 0.4 "
      "4.8 3.0 1.4 0.3 5.1 3.8 1.6 0.2 4.6 3.2 1.4 0.2 5.3 3.7 1.5 0.2 5.0 3.3 1.4 0.2 "
      "7.0 3.2 4.7 1.4 6.4 3.2 4.5 1.5 6.9 3.1 4.9 1.5 5.5 2.3 4.0 1.3 6.5 2.8 4.6 1.5 "
      "5.7 2.8 4.5 1.3 6.3 3.3 4.7 1.6 4.9 2.4 3.3 1.0 6.6 2.9 4.6 1.3 5.2 2.7 3.9 1.4 "
      "5.0 2.0 3.5 1.0 5.9 3.0 4.2 1.5 6.0 2.2 4.0 1.0 6.1 2.9 4.7 1.4 5.6 2.9 3.6 1.3 "
      "6.7 3.1 4.4 1.4 5.6 3.0 4.5 1.5 5.8 2.7 4.1 1.0 6.2 2.2 4.5 1.5 5.6 2.5 3.9 1.1 "
      "5.9 3.2 4.8 1.8 6.1 2.8 4.0 1.3 6.3 2.5 4.9 1.5 6.1 2.8 4.7 1.2 6.4 2.9 4.3 1.3 "
      "6.6 3.0 4.4 1.4 6.8 2.8 4.8 1.4 6.7 3.0 5.0 1.7 6.0 2.9 4.5 1.5 5.7 2.6 3.5 1.0 "
      "5.5 2.4 3.8 1.1 5.5 2.4 3.7 1.0 5.8 2.7 3.9 1.2 6.0 2.7 5.1 1.6 5.4 3.0 4.5 1.5 "
      "6.0 3.4 4.5 1.6 6.7 3.1 4.7 1.5 6.3 2.3 4.4 1.3 5.6 3.0 4.1 1.3 5.5 2.5 4.0 1.3 "
      "5.5 2.6 4.4 1.2 6.1 3.0 4.6 1.4 5.8 2.6 4.0 1.2 5.0 2.3 3.3 1.0 5.6 2.7 4.2 1.3 "
      "5.7 3.0 4.2 1.2 5.7 2.9 4.2 1.3 6.2 2.9 4.3 1.3 5.1 2.5 3.0 1.1 5.7 2.8 4.1 1.3 "
      "6.3 3.3 6.0 2.5 5.8 2.7 5.1 1.9 7.1 3.0 5.9 2.1 6.3 2.9 5.6 1.8 6.5 3.0 5.8 2.2 "
      "7.6 3.0 6.6 2.1 4.9 2.5 4.5 1.7 7.3 2.9 6.3 1.8 6.7 2.5 5.8 1.8 7.2 3.6 6.1 2.5 "
      "6.5 3.2 5.1 2.0 6.4 2.7 5.3 1.9 6.8 3.0 5.5 2.1 5.7 2.5 5.0 2.0 5.8 2.8 5.1 2.4 "
      "6.4 3.2 5.3 2.3 6.5 3.0 5.5 1.8 7.7 3.8 6.7 2.2 7.7 2.6 6.9 2.3 6.0 2.2 5.0 1.5 "
      "6.9 3.2 5.7 2.3 5.6 2.8 4.9 2.0 7.7 2.8 6.7 2.0 6.3 2.7 4.9 1.8 6.7 3.3 5.7 2.1 "
      "7.2 3.2 6.0 1.8 6.2 2.8 4.8 1.8 6.1 3.0 4.9 1.8 6.4 2.8 5.6 2.1 7.2 3.0 5.8 1.6 "
      "7.4 2.8 6.1 1.9 7.9 3.8 6.4 2.0 6.4 2.8 5.6 2.2 6.3 2.8 5.1 1.5 6.1 2.6 5.6 1.4 "
      "7.7 3.0 6.1 2.3 6.3 3.4 5.6 2.4 6.4 3.1 5.5 1.8 6.0 3.0 4.8 1.8 6.9 3.1 5.4 2.1 "
      "6.7 3.1 5.6 2.4 6.9 3.1 5.1 2.3 5.8 2.7 5.1 1.9 6.8 3.2 5.9 2.3 6.7 3.3 5.7 2.5 "
      "6.7 3.0 5.2 2.3 6.3 2.5 5.0 1.9 6.5 3.0 5.2 2.0 6.2 3.4 5.4 2.3 5.9 3.0 5.1 1.8";
  std::istringstream in(text);
  TMatrix data;
  data.Resize(4, 150);
  for (int r = 1; r <= 150; ++r)
    for (int c = 1; c <= 4; ++c) {
      double v = 0;
      in >> v;
      data.SetVal(c, r, v);
    }
  ASSERT_TRUE(in);
  ASSERT_TRUE(CalcPrincComp(&data, 1, 4, 0, 0, 1, false));
  const double sdev[] = {2.0562689, 0.4926162, 0.2796596, 0.1543862};
  for (int k = 1; k <= 4; ++k)
    EXPECT_NEAR(std::sqrt(GetEigenResult(k, 0)), sdev[k - 1], 5e-8) << "component " << k;
  ExpectVectorUpToSign(1, {0.36138659, -0.08452251, 0.85667061, 0.35828920}, 5e-9);
}

}  // namespace
}  // namespace dari
