// Tests of the linear algebra of TMatrix: LU decomposition, determinant,
// inversion, Cholesky, balancing, norms and the singular value decomposition.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "dari/base/progress.h"
#include "dari/base/progress_test_support.h"
#include "dari/matrix/internal/linalg_kernels.h"
#include "dari/matrix/internal/svd.h"
#include "dari/matrix/internal/svd_matrix.h"
#include "dari/matrix/matrix.h"
#include "dari/matrix/matrix_test_support.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

using Rows = std::vector<std::vector<double>>;

using testing_support::ProgressGuard;
using testing_support::SetMatrix;

// Seeding the shared generator before filling makes each seed give the same matrix on every run.
// Resize takes the column count first and the row count second, so FillRandom(m, 5, 7, s) builds 7
// rows by 5 columns, with elements drawn between -1 and 1.
void FillRandom(TMatrix& m, int nc, int nr, uint64_t seed) {
  SeedUniformRandom(seed);
  m.Resize(nc, nr);
  m.FillRandomUniform(-1.0, 1.0);
}

// (A B)[r][c] by the plain triple loop.
std::vector<double> Product(const TMatrix& A, const TMatrix& B) {
  // n rows of A, k columns of A (which must equal the rows of B) and p columns of B.
  const int n = A.NrOfRows(), k = A.NrOfColumns(), p = B.NrOfColumns();
  // The result is column-major with n rows: element (r, c) sits at (c - 1) * n + (r - 1). For n =
  // 3, r = 2, c = 2 that is index 4. The tests read it as p[c * n + r] with 0-based c and r.
  std::vector<double> out(static_cast<size_t>(n) * p, 0.0);
  for (int c = 1; c <= p; ++c)
    for (int r = 1; r <= n; ++r) {
      double s = 0.0;
      // Elem takes the column first, so A.Elem(i, r) is A[r][i] and B.Elem(c, i) is B[i][c].
      for (int i = 1; i <= k; ++i) s += A.Elem(i, r) * B.Elem(c, i);
      out[static_cast<size_t>(c - 1) * n + (r - 1)] = s;
    }
  return out;
}

// The code paths of the kernels that this processor can run: every one must
// give the same bits.
std::vector<detail::TGemmPath> Paths() {
  // The generic path is always tested. The vector paths are added only where the processor reports
  // them, so the bit-for-bit tests compare every path this machine can run.
  std::vector<detail::TGemmPath> paths{detail::TGemmPath::Generic};
  if (detail::GemmPathAvailable(detail::TGemmPath::Avx2)) paths.push_back(detail::TGemmPath::Avx2);
  if (detail::GemmPathAvailable(detail::TGemmPath::Avx512)) paths.push_back(detail::TGemmPath::Avx512);
  return paths;
}


// The element-by-element Crout elimination and substitution (a[i][j] 0-based
// row, column), as the textbook writes it: the library's blocked, vectorised
// version must reproduce its results bit for bit.
struct RefLU {
  // Row-major working copy. After construction it holds L strictly below the diagonal, with the
  // unit diagonal implied, and U on and above it, with rows in pivoted order.
  std::vector<std::vector<double>> a;
  // index[j] is the row that was swapped into position j at step j. Solve replays these swaps in
  // the same order.
  std::vector<int> index;
  // Flips once per row exchange, so the determinant is sign times the product of the diagonal of
  // a.
  int sign = 1;
  // Becomes false for an all-zero row, which stops construction before any elimination, or for a
  // pivot below 1e-100, which does not stop it.
  bool ok = true;

  explicit RefLU(const TMatrix& m) {
    const int n = m.NrOfColumns();
    a.assign(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i][j] = m.Elem(j + 1, i + 1);
    index.assign(n, 0);
    std::vector<double> scale(n);
    // Implicit scaling: scale[i] is 1 over the largest magnitude in row i. Pivots are therefore
    // compared relative to the size of their own row, not by their raw values.
    for (int i = 0; i < n; ++i) {
      double big = 0;
      for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
      if (big == 0)
        ok = false;
      else
        scale[i] = 1 / big;
    }
    if (!ok) return;
    for (int j = 0; j < n; ++j) {
      // Crout order: each entry of U above the diagonal in column j subtracts the products of the
      // already finished L row i and U column j.
      for (int i = 0; i < j; ++i) {
        double s = a[i][j];
        for (int k = 0; k < i; ++k) s -= a[i][k] * a[k][j];
        a[i][j] = s;
      }
      double big = 0;
      int imax = j;
      // Candidate pivots for rows j to n-1. Because the comparison uses >=, the last of equally
      // scaled candidates wins. For rows (1, 2) and (2, 4) both give 0.5, so row 2 pivots.
      for (int i = j; i < n; ++i) {
        double s = a[i][j];
        for (int k = 0; k < j; ++k) s -= a[i][k] * a[k][j];
        a[i][j] = s;
        if (scale[i] * std::fabs(s) >= big) {
          big = scale[i] * std::fabs(s);
          imax = i;
        }
      }
      // Swapping whole rows also moves the L entries already computed. Row j's old contents now
      // sit at imax, so its scale goes with them, while position j is finished and no longer needs
      // a scale.
      if (imax != j) {
        std::swap(a[imax], a[j]);
        sign = -sign;
        scale[imax] = scale[j];
      }
      index[j] = imax;
      // A pivot below 1e-100 in magnitude is replaced so the divisions that follow stay finite.
      // The failure is recorded, but the factorization runs to the end, and the library is
      // expected to leave the same packed values.
      if (std::fabs(a[j][j]) < 1e-100) {
        ok = false;
        a[j][j] = 1e-100;
      }
      // Forms column j of L below the diagonal by dividing by the pivot.
      if (j < n - 1)
        for (int i = j + 1; i < n; ++i) a[i][j] /= a[j][j];
    }
  }

  // b is taken by value and returned as the solution. The recorded row exchanges are applied
  // first, then forward substitution with the unit L, then back substitution with U.
  std::vector<double> Solve(std::vector<double> b) const {
    const int n = static_cast<int>(b.size());
    // ii is the first position whose permuted value is non-zero. Forward substitution sums only
    // from there, skipping the leading zeros, for example those of a unit vector.
    int ii = -1;
    for (int i = 0; i < n; ++i) {
      const int ip = index[i];
      double s = b[ip];
      // Swapping b[ip] and b[i] step by step reproduces the row exchanges of the construction in
      // their original order.
      b[ip] = b[i];
      if (ii >= 0)
        for (int k = ii; k < i; ++k) s -= a[i][k] * b[k];
      else if (s != 0)
        ii = i;
      b[i] = s;
    }
    for (int i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int k = i + 1; k < n; ++k) s -= a[i][k] * b[k];
      // a[i][i] is at least 1e-100 in magnitude here, because the construction raised any smaller
      // pivot and later steps never touch it again.
      b[i] = s / a[i][i];
    }
    return b;
  }
};

// ---------------------------------------------------------------- Determinant

TEST(Determinant, SmallCasesIncludingRowExchangeAndSingular) {
  TMatrix m;
  SetMatrix(m, {{1, 2}, {3, 4}});
  // Scaled candidates are 1/2 and 3/4, so row 2 pivots. L21 = 1/3 and U22 = 2 - 4/3 = 2/3, giving
  // det = -1 * 3 * 2/3 = -2.
  EXPECT_DOUBLE_EQ(m.Determinant(), -2.0);  // one row exchange: sign -1
  SetMatrix(m, {{1, 2}, {2, 4}});
  // The scaled candidates tie at 0.5, so row 2 pivots with multiplier 0.5. The second pivot is 2 -
  // 0.5 * 4 = 0, and the result is reported as exactly 0.
  EXPECT_EQ(m.Determinant(), 0.0);  // pivot below the threshold
  SetMatrix(m, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(m.Determinant(), 0.0);  // not square
  SetMatrix(m, {{1, 2}, {0, 0}});
  EXPECT_EQ(m.Determinant(), 0.0);  // zero row
  // Singular by cofactor expansion: 2(3 - 2) - 0(1 - 2) + 1(1 - 3) = 0.
  SetMatrix(m, {{2, 0, 1}, {1, 3, 2}, {1, 1, 1}});
  // Rounding in the elimination can leave a tiny remainder instead of an exact 0, hence the
  // tolerance.
  EXPECT_NEAR(m.Determinant(), 0.0, 1e-15);
  SetMatrix(m, {{6, 1, 1}, {4, -2, 5}, {2, 8, 7}});
  // 6(-14 - 40) - 1(28 - 10) + 1(32 + 4) = -324 - 18 + 36 = -306
  EXPECT_NEAR(m.Determinant(), -306.0, 1e-12);
}

TEST(Determinant, ProductOfKnownTriangularFactors) {
  // A = L U with unit lower L and upper U: det A = prod U_ii. n = 70 runs the
  // blocked elimination over more than two blocks.
  const int n = 70;
  SeedUniformRandom(11);
  TMatrix L, U, A;
  L.Resize(n, n);
  U.Resize(n, n);
  // Each diagonal factor lies between 0.8 and 1.2, so the product of 70 of them stays far from
  // overflow and underflow. Comparing the ratio with 1 makes the tolerance relative.
  double det = 1.0;
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) {
      // SetVal takes the column first: r > c is below the diagonal, where L gets its entries, and
      // r < c is above it, where U gets its entries.
      if (r > c) L.SetVal(c, r, UniformRandom() - 0.5);
      if (r == c) {
        L.SetVal(c, r, 1.0);
        const double d = 0.8 + 0.4 * UniformRandom();
        U.SetVal(c, r, d);
        det *= d;
      }
      if (r < c) U.SetVal(c, r, UniformRandom() - 0.5);
    }
  ASSERT_TRUE(L.Multiply(&U, &A));
  EXPECT_NEAR(A.Determinant() / det, 1.0, 1e-10);
}

TEST(Determinant, MatchesElementwiseEliminationBitForBit) {
  // Sizes run from a single element through one, two and several blocks. EXPECT_EQ demands
  // identical rounding, so sign and pivots must be multiplied in the same order as in this loop.
  for (int n : {1, 5, 33, 77, 150}) {
    TMatrix m;
    FillRandom(m, n, n, 100 + static_cast<uint64_t>(n));
    RefLU ref(m);
    double det = ref.sign;
    for (int i = 0; i < n; ++i) det *= ref.a[i][i];
    EXPECT_EQ(m.Determinant(), det) << n;
    // The storage entry point gets the start of column 1 and the distance between columns, once
    // for each available path.
    for (detail::TGemmPath path : Paths())
      EXPECT_EQ(detail::DeterminantStorage(m.ColPtr(1), m.Stride(), n, path), det)
          << n << " " << detail::GemmPathName(path);
  }
}

// Two threads run eliminations with different exchange counts at the same time. If the sign were
// kept in state shared between calls, one thread's flip would corrupt the other's result, and
// wrong would count it.
TEST(Determinant, ConcurrentCallsKeepTheirOwnSign) {
  TMatrix neg, pos;
  SetMatrix(neg, {{1, 2}, {3, 4}});  // one exchange, -2
  SetMatrix(pos, {{4, 3}, {2, 1}});  // no exchange, -2 as well but with sign +1
  TMatrix two;
  // Scaled candidates 3/4 and 1/2: row 1 pivots with no exchange, and det = 3 * 2 - 4 * 1 = 2.
  SetMatrix(two, {{3, 4}, {1, 2}});  // no exchange: +2
  std::atomic<int> wrong{0};
  auto run = [&](const TMatrix& m, double expected) {
    for (int i = 0; i < 20000; ++i)
      if (m.Determinant() != expected) ++wrong;
  };
  // std::cref hands each thread a reference to its matrix rather than a copy. Both threads only
  // read.
  std::thread t1(run, std::cref(neg), -2.0);
  std::thread t2(run, std::cref(two), 2.0);
  t1.join();
  t2.join();
  EXPECT_EQ(wrong.load(), 0);
  // Here det = 4 - 6 = -2 comes from the values themselves, with no exchange behind the sign.
  EXPECT_DOUBLE_EQ(pos.Determinant(), -2.0);
}

// ---------------------------------------------------------- LUdecomposition

TEST(LUdecomposition, IdentityAndRefusals) {
  TMatrix a, l, u;
  a.Resize(3, 3);
  // FillDiag on the freshly resized 3×3 matrix gives the identity, whose factors must be exactly
  // the identity again.
  a.FillDiag(1.0);
  ASSERT_TRUE(a.LUdecomposition(&l, &u));
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(l.Elem(c, r), c == r ? 1.0 : 0.0);
      EXPECT_EQ(u.Elem(c, r), c == r ? 1.0 : 0.0);
    }
  EXPECT_FALSE(a.LUdecomposition(nullptr, &u));
  EXPECT_FALSE(a.LUdecomposition(&l, nullptr));
  // Three columns by two rows: not square, so the factorization is refused.
  a.Resize(3, 2);
  EXPECT_FALSE(a.LUdecomposition(&l, &u));
}

TEST(LUdecomposition, FactorsReproducePermutedRows) {
  const int n = 45;
  TMatrix a, l, u;
  FillRandom(a, n, n, 7);
  ASSERT_TRUE(a.LUdecomposition(&l, &u));
  ASSERT_EQ(l.NrOfColumns(), n);
  ASSERT_EQ(u.NrOfRows(), n);
  // l.Elem(c, r) with r < c lies above the diagonal, so L must be unit lower triangular and U
  // upper triangular, with exact zeros and ones.
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) {
      if (r < c) {
        EXPECT_EQ(l.Elem(c, r), 0.0);
      }
      if (r == c) {
        EXPECT_EQ(l.Elem(c, r), 1.0);
      }
      if (r > c) {
        EXPECT_EQ(u.Elem(c, r), 0.0);
      }
    }
  // Every row of L U is a row of A, each used once.
  const std::vector<double> lu = Product(l, u);
  std::vector<bool> used(n, false);
  for (int r = 0; r < n; ++r) {
    int match = -1;
    for (int q = 0; q < n && match < 0; ++q) {
      // Skipping rows already matched forces the matches to form a permutation, so no row of A is
      // counted twice.
      if (used[q]) continue;
      bool same = true;
      for (int c = 0; c < n && same; ++c)
        same = std::fabs(lu[static_cast<size_t>(c) * n + r] - a.Elem(c + 1, q + 1)) < 1e-12;
      if (same) match = q;
    }
    ASSERT_GE(match, 0) << "row " << r;
    used[match] = true;
  }
}

TEST(LUdecomposition, FactorsMatchElementwiseEliminationBitForBit) {
  // Sizes around the 32-column panels of the elimination, so that columns
  // receive updates from one, two and several finished panels.
  for (int n : {2, 31, 32, 33, 64, 65, 150}) {
    TMatrix a, l, u;
    FillRandom(a, n, n, 300 + static_cast<uint64_t>(n));
    RefLU ref(a);
    ASSERT_TRUE(ref.ok);
    ASSERT_TRUE(a.LUdecomposition(&l, &u));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // The reference keeps both factors packed in one array. Entries on and above the diagonal
        // come from u, those below from l, and all must equal the reference in its pivoted row
        // order.
        const double got = i <= j ? u.Elem(j + 1, i + 1) : l.Elem(j + 1, i + 1);
        ASSERT_EQ(got, ref.a[i][j]) << n << ": " << i << "," << j;
      }
  }
}

TEST(LUdecomposition, ZeroRowLeavesLZeroAndUEqualToA) {
  TMatrix a, l, u;
  // Row 2 is all zero. Failure must leave l zero and u an exact copy of a, so no partial
  // elimination leaks into the outputs.
  SetMatrix(a, {{1, 2}, {0, 0}});
  EXPECT_FALSE(a.LUdecomposition(&l, &u));
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) {
      EXPECT_EQ(l.Elem(c, r), 0.0);
      EXPECT_EQ(u.Elem(c, r), a.Elem(c, r));
    }
}

TEST(LUdecomposition, TinyPivotKeepsPackedFactors) {
  // Rows (1, 2) and (2, 4): equal scaled candidates, the last row wins; the
  // second pivot 2 - 0.5 * 4 = 0 is replaced by 1e-100.
  TMatrix a, l, u;
  SetMatrix(a, {{1, 2}, {2, 4}});
  EXPECT_FALSE(a.LUdecomposition(&l, &u));
  // On failure u holds the packed factors. Row 1 is the pivot row (2, 4), u.Elem(1, 2) is the
  // multiplier 0.5 stored below the diagonal, and the zero pivot reads 1e-100.
  EXPECT_EQ(u.Elem(1, 1), 2.0);
  EXPECT_EQ(u.Elem(2, 1), 4.0);
  EXPECT_EQ(u.Elem(1, 2), 0.5);
  EXPECT_EQ(u.Elem(2, 2), 1e-100);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(l.Elem(c, r), 0.0);
}

TEST(LUdecomposition, ResultMayBeWrittenIntoTheMatrixItself) {
  TMatrix a, l;
  // The scaled candidates 4/4 and 6/6 tie, so row 2 pivots and U = [[6, 3], [0, 1]], since 3 -
  // (4/6) * 3 = 1. Writing that U into a itself must give exactly what a separate copy gives.
  SetMatrix(a, {{4, 3}, {6, 3}});
  TMatrix copy;
  copy.Assign(&a);
  TMatrix l2, u2;
  ASSERT_TRUE(copy.LUdecomposition(&l2, &u2));
  ASSERT_TRUE(a.LUdecomposition(&l, &a));
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(a.Elem(c, r), u2.Elem(c, r));
}

// -------------------------------------------------------------------- Invert

TEST(Invert, TwoByTwoClosedForm) {
  TMatrix m;
  // det = 24 - 14 = 10, so the inverse is [[6, -7], [-2, 4]] / 10. Elem(2, 1) is column 2 of row
  // 1, that is -0.7.
  SetMatrix(m, {{4, 7}, {2, 6}});
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  ASSERT_TRUE(m.Invert());
  // A successful inversion fires exactly one change notification.
  EXPECT_EQ(events, 1);
  EXPECT_NEAR(m.Elem(1, 1), 0.6, 1e-15);
  EXPECT_NEAR(m.Elem(2, 1), -0.7, 1e-15);
  EXPECT_NEAR(m.Elem(1, 2), -0.2, 1e-15);
  EXPECT_NEAR(m.Elem(2, 2), 0.4, 1e-15);
}

TEST(Invert, HilbertMatrixAgainstItsIntegerInverse) {
  // (H^-1)_ij = (-1)^(i+j) (i+j-1) C(n+i-1, n-j) C(n+j-1, n-i) C(i+j-2, i-1)^2
  const int n = 6;
  // Computes C(a, b) as a running product. After step i, r equals C(a - b + i, i), an integer, and
  // b = 0 gives 1.
  auto binom = [](int a, int b) {
    double r = 1;
    for (int i = 1; i <= b; ++i) r = r * (a - b + i) / i;
    return r;
  };
  TMatrix h;
  h.Resize(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) h.SetVal(j, i, 1.0 / (i + j - 1));
  ASSERT_TRUE(h.Invert());
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const double c = binom(i + j - 2, i - 1);
      // (i + j) odd gives the minus sign of (-1)^(i+j).
      const double expected = ((i + j) % 2 ? -1.0 : 1.0) * (i + j - 1) * binom(n + i - 1, n - j) *
                              binom(n + j - 1, n - i) * c * c;
      EXPECT_NEAR(h.Elem(j, i) / expected, 1.0, 1e-7) << i << "," << j;
    }
}

TEST(Invert, MatchesElementwiseSubstitutionBitForBit) {
  // Panels of 16 or 32 unit vectors: sizes on and beside their edges, and one
  // of a few hundred where the row exchanges scatter the vectors widely.
  for (int n : {1, 2, 3, 9, 16, 17, 31, 32, 33, 40, 101, 257}) {
    TMatrix m;
    FillRandom(m, n, n, 200 + static_cast<uint64_t>(n));
    RefLU ref(m);
    ASSERT_TRUE(ref.ok);
    std::vector<std::vector<double>> x(n);
    // Solving with unit vector e_j gives column j of the inverse, so x[j] is column j.
    for (int j = 0; j < n; ++j) {
      std::vector<double> e(n, 0.0);
      e[j] = 1.0;
      x[j] = ref.Solve(e);
    }
    for (detail::TGemmPath path : Paths()) {
      // Each path inverts its own copy of the column-major storage, with leading dimension n, and
      // must match the reference solutions exactly.
      std::vector<double> a(m.ColPtr(1), m.ColPtr(1) + static_cast<size_t>(n) * n);
      ASSERT_TRUE(detail::InvertStorage(a.data(), n, n, path));
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(a[static_cast<size_t>(j) * n + i], x[j][i])
              << n << " " << detail::GemmPathName(path) << ": " << i << "," << j;
    }
    // The public Invert must give the same bits as the storage routine.
    ASSERT_TRUE(m.Invert());
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) ASSERT_EQ(m.Elem(j + 1, i + 1), x[j][i]);
  }
}

TEST(Invert, ProductWithOriginalIsIdentity) {
  const int n = 120;
  TMatrix a, inv;
  FillRandom(a, n, n, 5);
  inv.Assign(&a);
  ASSERT_TRUE(inv.Invert());
  const std::vector<double> p = Product(a, inv);
  double worst = 0;
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      worst = std::max(worst, std::fabs(p[static_cast<size_t>(c) * n + r] - (r == c)));
  EXPECT_LT(worst, 1e-10);
}

TEST(Invert, RefusesNonSquareEmptyZeroRowAndSingular) {
  TMatrix m;
  SetMatrix(m, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_FALSE(m.Invert());
  // A matrix with no elements has no inverse to compute and is refused.
  m.Resize(0, 0);
  EXPECT_FALSE(m.Invert());
}

TEST(Invert, FailureLeavesTheMatrixUnchanged) {
  // A zero row, a pivot below the threshold after elimination, a NaN, an overflow in
  // the elimination: the caller's data survives the failed inversion.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the fifth case row 2 is twice row 1, so elimination meets a zero pivot. Every case is
  // square, which the comparison below relies on when it uses rows.size() for both dimensions.
  const Rows cases[] = {{{1, 2}, {0, 0}},
                        {{1, 2}, {2, 4}},
                        {{3, 1, 2}, {6, 2, 4.5}, {1, 7, nan}},
                        {{1e308, 1e308}, {-1e308, 1e308}},
                        {{2, 1, 1}, {4, 2, 2}, {1, 5, 9}}};
  for (const Rows& rows : cases) {
    TMatrix m;
    SetMatrix(m, rows);
    EXPECT_FALSE(m.Invert());
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows.size(); ++c) {
        const double want = rows[r][c];
        const double got = m.Elem(static_cast<int>(c + 1), static_cast<int>(r + 1));
        // NaN never compares equal, so a NaN element is checked by kind rather than by value.
        if (std::isnan(want))
          EXPECT_TRUE(std::isnan(got));
        else
          EXPECT_EQ(got, want) << r << "," << c;
      }
  }
}

TEST(LinearAlgebra, NonFiniteInputAndOverflowFailInsteadOfReportingSuccess) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // In the overflow case the scaled candidates tie at 1, so by the reference's rule row 2 pivots
  // with -1e308 and L21 = -1. Then U22 = 1e308 + 1e308 overflows to infinity.
  const std::vector<std::vector<double>> cases[] = {
      {{1, nan}, {2, 3}},
      {{inf, 1}, {1, 1}},
      {{1e308, 1e308}, {-1e308, 1e308}},  // finite, but the elimination overflows
  };
  for (const auto& rows : cases) {
    TMatrix m, l, u;
    SetMatrix(m, rows);
    EXPECT_FALSE(m.LUdecomposition(&l, &u));
    // Both entry points must fail, not report success with non-finite factors.
    EXPECT_FALSE(m.Invert());
  }
}

TEST(LinearAlgebra, NonFiniteElementsGiveANaNDeterminantAndNorms) {
  // 0 would mean "singular", a finite norm would hide the NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  TMatrix m;
  for (const Rows& rows : {Rows{{1, nan}, {2, 3}}, Rows{{inf, 1}, {1, 1}}, Rows{{1, 2}, {3, -inf}},
                           Rows{{1, 0, 0}, {0, 1, 0}, {0, 0, nan}}}) {
    SetMatrix(m, rows);
    EXPECT_TRUE(std::isnan(m.Determinant()));
  }
  // NaN in the first, a middle and the last position; the other columns and rows
  // are larger, so a skipped NaN would show as a finite maximum.
  for (const Rows& rows : {Rows{{nan, 1, 1}, {9, 9, 9}, {9, 9, 9}}, Rows{{9, 9, 9}, {9, nan, 9}, {9, 9, 9}},
                           Rows{{9, 9, 9}, {9, 9, 9}, {9, 9, nan}}}) {
    SetMatrix(m, rows);
    // ntColwise is the largest column sum of magnitudes and ntRowwise the largest row sum. Each
    // must return NaN here, even though the other sums are finite and larger.
    EXPECT_TRUE(std::isnan(m.Norm(ntColwise)));
    EXPECT_TRUE(std::isnan(m.Norm(ntRowwise)));
    EXPECT_TRUE(std::isnan(m.Norm(ntFrobenius)));
  }
  // An infinite element gives an infinite norm; the overflowing elimination of a
  // finite matrix is still reported as singular.
  SetMatrix(m, {{1, inf}, {2, 3}});
  EXPECT_EQ(m.Norm(ntColwise), inf);
  EXPECT_EQ(m.Norm(ntRowwise), inf);
  EXPECT_EQ(m.Norm(ntFrobenius), inf);
  SetMatrix(m, {{1e308, 1e308}, {-1e308, 1e308}});
  // The same elimination that overflows above yields a determinant of 0, reported as singular,
  // instead of an infinity or NaN.
  EXPECT_EQ(m.Determinant(), 0.0);
}

TEST(Invert, StepsProgressTwicePerRowAndHonoursAbort) {
  ProgressGuard guard;
  const int n = 20;
  TMatrix m;
  FillRandom(m, n, n, 9);
  int calls = 0;
  MathFeedBackProc = [&](double) { ++calls; };
  ASSERT_TRUE(m.Invert());
  // A successful 20×20 inversion advances ProcStat by 2n = 40, with one callback per step.
  EXPECT_EQ(ProcStat, 2.0 * n);
  EXPECT_EQ(calls, 2 * n);

  // Abort requested in the middle of the elimination.
  FillRandom(m, n, n, 9);
  TMatrix orig;
  orig.Assign(&m);
  ProcStat = 0;
  // The callback raises the abort flag once the counter reaches 5. Invert must stop right there,
  // with ProcStat 5, still fire one change notification, and leave every element as it was.
  MathFeedBackProc = [](double s) {
    if (s >= 5) AbortMathProc = true;
  };
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  EXPECT_FALSE(m.Invert());
  EXPECT_EQ(ProcStat, 5.0);
  EXPECT_EQ(events, 1);
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) ASSERT_EQ(m.Elem(c, r), orig.Elem(c, r));

  // Abort during the substitutions: the matrix is left as it was.
  AbortMathProc = false;
  m.Assign(&orig);
  ProcStat = 0;
  // n is captured by value because the lambda is stored in a global and may outlive the local.
  MathFeedBackProc = [n](double s) {
    if (s >= n + 3) AbortMathProc = true;
  };
  EXPECT_FALSE(m.Invert());
  EXPECT_EQ(ProcStat, n + 3.0);
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) ASSERT_EQ(m.Elem(c, r), orig.Elem(c, r));
}

// ------------------------------------------------------------ CholeskyDecomp

TEST(CholeskyDecomp, TwoByTwoHandComputed) {
  TMatrix a, l;
  SetMatrix(a, {{4, 2}, {2, 3}});
  // L11 = sqrt(4) = 2, L21 = 2 / 2 = 1 and L22 = sqrt(3 - 1 * 1) = sqrt(2). l.Elem(1, 2) is column
  // 1 of row 2, that is L21.
  ASSERT_TRUE(a.CholeskyDecomp(&l));
  EXPECT_EQ(l.Elem(1, 1), 2.0);
  EXPECT_EQ(l.Elem(2, 1), 0.0);
  EXPECT_EQ(l.Elem(1, 2), 1.0);
  EXPECT_DOUBLE_EQ(l.Elem(2, 2), std::sqrt(2.0));
  EXPECT_EQ(a.Elem(2, 1), 1.0);  // L^T in the upper triangle
  EXPECT_EQ(a.Elem(1, 2), 2.0);  // lower triangle unchanged
}

TEST(CholeskyDecomp, ReconstructsRandomPositiveDefiniteMatrix) {
  const int n = 40;
  TMatrix b, bt, a, l, lt;
  FillRandom(b, n, n, 3);
  bt.Assign(&b);
  bt.Transpose();
  ASSERT_TRUE(b.Multiply(&bt, &a));
  // B B^T is positive semidefinite. Adding n to each diagonal element makes it positive definite,
  // so the decomposition must succeed.
  for (int i = 1; i <= n; ++i) a.SetVal(i, i, a.Elem(i, i) + n);
  TMatrix orig;
  // The decomposition overwrites the upper triangle of a, so the product is compared with a saved
  // copy.
  orig.Assign(&a);
  ASSERT_TRUE(a.CholeskyDecomp(&l));
  lt.Assign(&l);
  lt.Transpose();
  const std::vector<double> p = Product(l, lt);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      ASSERT_NEAR(p[static_cast<size_t>(c) * n + r], orig.Elem(c + 1, r + 1), 1e-11);
}

TEST(CholeskyDecomp, NotPositiveDefiniteStopsAtTheFailedPivot) {
  // Column 1: d = 1, L[2][1] = 2; then 1 - 2*2 = -3 is not positive: column 2
  // of L is left 0 and nothing is divided by the failed pivot.
  TMatrix a, l;
  SetMatrix(a, {{1, 2}, {2, 1}});
  EXPECT_FALSE(a.CholeskyDecomp(&l));
  EXPECT_EQ(l.Elem(1, 1), 1.0);
  EXPECT_EQ(l.Elem(1, 2), 2.0);
  EXPECT_EQ(l.Elem(2, 2), 0.0);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_TRUE(std::isfinite(l.Elem(c, r)));

  // A zero leading pivot, a NaN pivot (NaN is not positive), a non-square matrix and a null output
  // must each be refused.
  SetMatrix(a, {{0, 0}, {0, 1}});
  EXPECT_FALSE(a.CholeskyDecomp(&l));
  SetMatrix(a, {{std::nan(""), 0}, {0, 1}});
  EXPECT_FALSE(a.CholeskyDecomp(&l));
  SetMatrix(a, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_FALSE(a.CholeskyDecomp(&l));
  EXPECT_FALSE(a.CholeskyDecomp(nullptr));
}

// ------------------------------------------------------------------- Balance

TEST(Balance, DiagonalMatrixIsUnchanged) {
  TMatrix m;
  SetMatrix(m, {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}});
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  EXPECT_TRUE(m.Balance());
  // With every off-diagonal element zero nothing is scaled, and no change notification fires.
  EXPECT_EQ(events, 0);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(m.Elem(c, r), c == r ? c + 1.0 : 0.0);
  m.Resize(3, 2);
  EXPECT_FALSE(m.Balance());
}

TEST(Balance, EquilibratesSumsAndKeepsTraceAndDeterminant) {
  TMatrix m;
  SetMatrix(m, {{1, 100, 0.5}, {0.01, 2, 30}, {4, 0.02, 3}});
  const double det = m.Determinant();
  ASSERT_TRUE(m.Balance());
  // Balancing scales by a diagonal similarity, so the trace 1 + 2 + 3 = 6 and the determinant must
  // survive up to rounding.
  EXPECT_NEAR(m.Elem(1, 1) + m.Elem(2, 2) + m.Elem(3, 3), 6.0, 1e-12);
  EXPECT_NEAR(m.Determinant() / det, 1.0, 1e-10);
  for (int i = 1; i <= 3; ++i) {
    double r = 0, c = 0;
    for (int j = 1; j <= 3; ++j)
      if (j != i) {
        // m.Elem(j, i) is row i and m.Elem(i, j) is column i. The diagonal is left out of both
        // sums.
        r += std::fabs(m.Elem(j, i));
        c += std::fabs(m.Elem(i, j));
      }
    // The last sweep moved every factor by less than 1.05: sums within 1.05^2.
    EXPECT_LT(std::max(r, c) / std::min(r, c), 1.05 * 1.05 + 1e-12) << i;
  }
}

TEST(Balance, ZeroRowSumIsSkippedAndBadValuesEnd) {
  // Row 1's off-diagonal sum is 0 while column 1's is 5: no factor 0, no NaN.
  TMatrix m;
  // Row 1's off-diagonal sum is 0 while column 1's is 5. The element m.Elem(1, 2), column 1 of row
  // 2, must stay 5 with every element finite.
  SetMatrix(m, {{1, 0}, {5, 1}});
  EXPECT_TRUE(m.Balance());
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_TRUE(std::isfinite(m.Elem(c, r)));
  EXPECT_EQ(m.Elem(1, 2), 5.0);

  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {std::nan(""), inf, -inf}) {
    SetMatrix(m, {{1, bad, 2}, {3, 1, 4}, {5, 6, 1}});
    // With NaN or infinite elements the convergence test may never be met. Balance must still
    // return true after a limited number of sweeps.
    EXPECT_TRUE(m.Balance());  // ends after at most the sweep cap
  }
}

// ---------------------------------------------------------------------- Norm

TEST(Norm, AllFourTypesOfASmallMatrix) {
  TMatrix m;
  SetMatrix(m, {{1, -2}, {3, 4}});
  // Column sums are 4 and 6; row sums are 3 and 7; the Frobenius norm is sqrt(1 + 4 + 9 + 16) =
  // sqrt(30).
  EXPECT_EQ(m.Norm(ntColwise), 6.0);
  EXPECT_EQ(m.Norm(ntRowwise), 7.0);
  EXPECT_DOUBLE_EQ(m.Norm(ntFrobenius), std::sqrt(30.0));
  // A^T A = [[10, 10], [10, 20]]: largest eigenvalue 15 + sqrt(125).
  EXPECT_NEAR(m.Norm(ntSpectral), std::sqrt(15.0 + std::sqrt(125.0)), 1e-13);
  // An unknown norm type yields 0.
  EXPECT_EQ(m.Norm(static_cast<TNormType>(9)), 0.0);
}

TEST(Norm, SpectralNormOfKnownSingularValuesAndFailure) {
  // Rank-one matrix u v^T: one singular value |u| |v|.
  TMatrix m;
  // Every row is a multiple of (1, 2, 2), so u = (1, 2, 0, 2) and v = (1, 2, 2), each of length 3,
  // giving 3 * 3 = 9.
  SetMatrix(m, {{1, 2, 2}, {2, 4, 4}, {0, 0, 0}, {2, 4, 4}});
  EXPECT_NEAR(m.Norm(ntSpectral), 3.0 * 3.0, 1e-13);
  m.SetVal(1, 1, std::nan(""));
  try {
    m.Norm(ntSpectral);
    FAIL() << "no exception";
  } catch (const DARIMatrixError& e) {
    EXPECT_STREQ(e.what(), "near singular covariance matrix");
  }
}

TEST(Norm, EmptyMatrixGivesZero) {
  TMatrix m;
  // Zero columns and three rows: every norm of a matrix without elements is 0.
  m.Resize(0, 3);
  for (TNormType nt : {ntColwise, ntRowwise, ntSpectral, ntFrobenius}) EXPECT_EQ(m.Norm(nt), 0.0);
}

// ---------------------------------------------------------------------- SVD

struct SvdCase {
  // m is the row count and n the column count of the decomposed matrix.
  int m, n;
};

class SingValDecomp : public ::testing::TestWithParam<SvdCase> {};

TEST_P(SingValDecomp, ReconstructsWithOrthonormalFactors) {
  const auto [m, n] = GetParam();
  TMatrix a, orig, v;
  TVector w;
  // FillRandom takes columns first, so a has m rows and n columns. The decomposition overwrites a
  // with U, while v and w receive V and the singular values.
  FillRandom(a, n, m, 31 + static_cast<uint64_t>(m * 100 + n));
  orig.Assign(&a);
  v.Resize(n, n);
  w.Resize(n);
  ASSERT_TRUE(detail::SingValDecompCore(&a, &v, &w));
  for (int i = 1; i <= n; ++i) EXPECT_GE(w.Elem(i), 0.0);
  // A = U diag(W) V^T
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= m; ++r) {
      double s = 0;
      // a.Elem(k, r) is U[r][k] and v.Elem(k, c) is V[c][k], so s is row r, column c of U diag(W)
      // V^T.
      for (int k = 1; k <= n; ++k) s += a.Elem(k, r) * w.Elem(k) * v.Elem(k, c);
      ASSERT_NEAR(s, orig.Elem(c, r), 1e-12) << r << "," << c;
    }
  // V^T V = I; U^T U = I on the columns with a non-zero singular value.
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q) {
      double sv = 0, su = 0;
      for (int k = 1; k <= n; ++k) sv += v.Elem(p, k) * v.Elem(q, k);
      for (int k = 1; k <= m; ++k) su += a.Elem(p, k) * a.Elem(q, k);
      EXPECT_NEAR(sv, p == q, 1e-12);
      // With m < n, as in 4×6, n columns of U cannot all be orthonormal in m dimensions. Only
      // columns with a non-zero singular value are checked.
      if (w.Elem(p) > 1e-10 && w.Elem(q) > 1e-10) {
        EXPECT_NEAR(su, p == q, 1e-12);
      }
    }
}

// Shapes cover tall, square, single-element and wide matrices, including one past several row
// blocks.
INSTANTIATE_TEST_SUITE_P(Shapes, SingValDecomp,
                         ::testing::Values(SvdCase{3, 2}, SvdCase{1, 1}, SvdCase{30, 12}, SvdCase{12, 12},
                                           SvdCase{4, 6}, SvdCase{61, 45}));

// The decomposition written element by element through bounds-checked
// accessors (1-based, cells outside A read 0 and ignore writes), in the
// textbook order of operations. The library's storage version must give the
// same bits.
bool RefSvd(std::vector<double>& A, int m, int n, std::vector<double>& V, std::vector<double>& W) {
  // A is column-major with m rows and V column-major n×n. Rows outside 1 to m read 0 and drop
  // writes, so the wide case can run the loops up to row n without touching storage.
  auto ga = [&](int r, int c) { return (r >= 1 && r <= m) ? A[(c - 1) * m + (r - 1)] : 0.0; };
  auto sa = [&](int r, int c, double x) {
    if (r >= 1 && r <= m) A[(c - 1) * m + (r - 1)] = x;
  };
  auto gv = [&](int r, int c) { return V[(c - 1) * n + (r - 1)]; };
  auto sv = [&](int r, int c, double x) { V[(c - 1) * n + (r - 1)] = x; };
  // Returns |a| with the sign of b, where a zero b counts as positive.
  auto sign = [](double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); };
  // e is the superdiagonal. Both e and W are 1-based during the work; W loses its slot 0 at the
  // end.
  std::vector<double> e(n + 1, 0.0);
  W.assign(n + 1, 0.0);  // 1-based
  double g = 0, scale = 0, anorm = 0, s, f, h;
  int l = 0;
  // Householder bidiagonalisation: one reflection per column zeroes the entries below the
  // diagonal, and one per row zeroes those beyond the superdiagonal.
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    // e[i] takes the scaled g from the previous row reflection. For i = 1 both are still 0, so
    // e[1] = 0.
    e[i] = scale * g;
    g = s = scale = 0;
    if (i <= m) {
      // Scaling the column by its sum of magnitudes before squaring keeps s from overflowing or
      // underflowing. The scale is multiplied back afterwards.
      for (int k = i; k <= m; ++k) scale += std::fabs(ga(k, i));
      if (scale != 0) {
        for (int k = i; k <= m; ++k) {
          sa(k, i, ga(k, i) / scale);
          s += ga(k, i) * ga(k, i);
        }
        f = ga(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes instead of cancelling. For
        // column (3, 4): scale 7, s = 25/49, f = 3/7, g = -5/7 and W = -5.
        g = -sign(std::sqrt(s), f);
        // h = f g - s equals minus half of u^T u for the reflection vector u, so adding (u^T a_j /
        // h) u reflects column j.
        h = f * g - s;
        sa(i, i, f - g);
        for (int j = l; j <= n; ++j) {
          s = 0;
          for (int k = i; k <= m; ++k) s += ga(k, i) * ga(k, j);
          f = s / h;
          for (int k = i; k <= m; ++k) sa(k, j, ga(k, j) + f * ga(k, i));
        }
        for (int k = i; k <= m; ++k) sa(k, i, ga(k, i) * scale);
      }
    }
    W[i] = scale * g;
    g = s = scale = 0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(ga(i, k));
      if (scale != 0) {
        for (int k = l; k <= n; ++k) {
          sa(i, k, ga(i, k) / scale);
          s += ga(i, k) * ga(i, k);
        }
        f = ga(i, l);
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        sa(i, l, f - g);
        for (int k = l; k <= n; ++k) e[k] = ga(i, k) / h;
        for (int j = l; j <= m; ++j) {
          s = 0;
          for (int k = l; k <= n; ++k) s += ga(j, k) * ga(i, k);
          for (int k = l; k <= n; ++k) sa(j, k, ga(j, k) + s * e[k]);
        }
        for (int k = l; k <= n; ++k) sa(i, k, ga(i, k) * scale);
      }
    }
    // anorm bounds the size of the bidiagonal matrix. Elements that do not change anorm when added
    // to it count as negligible below.
    anorm = std::max(anorm, std::fabs(W[i]) + std::fabs(e[i]));
  }
  // V is built from the row reflections, from the last one back to the first. g and l carry over
  // from the previous, larger i.
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (g != 0) {
        // Dividing twice avoids forming the product ga(i, l) * g, which could underflow.
        for (int j = l; j <= n; ++j) sv(j, i, (ga(i, j) / ga(i, l)) / g);
        for (int j = l; j <= n; ++j) {
          s = 0;
          for (int k = l; k <= n; ++k) s += ga(i, k) * gv(k, j);
          for (int k = l; k <= n; ++k) sv(k, j, gv(k, j) + s * gv(k, i));
        }
      }
      for (int j = l; j <= n; ++j) {
        sv(i, j, 0);
        sv(j, i, 0);
      }
    }
    sv(i, i, 1);
    g = e[i];
    l = i;
  }
  // U is built in place in A from the column reflections. A column whose W is 0 is cleared, and
  // every column then gets 1 added on the diagonal.
  for (int i = n; i >= 1; --i) {
    l = i + 1;
    g = W[i];
    for (int j = l; j <= n; ++j) sa(i, j, 0);
    if (g != 0) {
      g = 1 / g;
      for (int j = l; j <= n; ++j) {
        s = 0;
        for (int k = l; k <= m; ++k) s += ga(k, i) * ga(k, j);
        f = (s / ga(i, i)) * g;
        for (int k = i; k <= m; ++k) sa(k, j, ga(k, j) + f * ga(k, i));
      }
      for (int j = i; j <= m; ++j) sa(j, i, ga(j, i) * g);
    } else {
      for (int j = i; j <= m; ++j) sa(j, i, 0);
    }
    sa(i, i, ga(i, i) + 1);
  }
  // ok becomes false if any k reaches its 30th iteration. That iteration still performs one more
  // shift step.
  bool ok = true;
  for (int k = n; k >= 1; --k) {
    for (int its = 1; its <= 30; ++its) {
      bool cancel = false;
      // Looks for a split: a negligible e[l], or a negligible W[l - 1]. Because e[1] is 0, the
      // search always stops by l = 1 before W[l - 1] could mean W[0].
      for (l = k; l >= 1; --l) {
        if (std::fabs(e[l]) + anorm == anorm) break;
        if (std::fabs(W[l - 1]) + anorm == anorm) {
          cancel = true;
          break;
        }
      }
      // Since W[l - 1] is negligible, rotations of columns l - 1 and i of U cancel e[l] through
      // e[k].
      if (cancel) {
        double c = 0;
        s = 1;
        for (int i = l; i <= k; ++i) {
          f = s * e[i];
          e[i] = c * e[i];
          if (std::fabs(f) + anorm != anorm) {
            g = W[i];
            h = std::sqrt(f * f + g * g);
            W[i] = h;
            h = 1 / h;
            c = g * h;
            s = -f * h;
            for (int j = 1; j <= m; ++j) {
              const double y = ga(j, l - 1), z = ga(j, i);
              sa(j, l - 1, y * c + z * s);
              sa(j, i, z * c - y * s);
            }
          }
        }
      }
      double z = W[k];
      // When W[k] is converged it is made non-negative, and the column of V is negated with it so
      // the product stays the same.
      if (l == k) {
        if (z < 0) {
          W[k] = -z;
          for (int j = 1; j <= n; ++j) sv(j, k, -gv(j, k));
        }
        break;
      }
      if (its == 30) ok = false;
      double x = W[l], y = W[k - 1];
      g = e[k - 1];
      h = e[k];
      // The shift comes from the trailing 2×2 block of the bidiagonal, using W[k - 1], W[k], e[k -
      // 1] and e[k].
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = std::sqrt(f * f + 1);
      f = ((x - z) * (x + z) + h * (y / (f + sign(g, f)) - h)) / x;
      double c = 1;
      s = 1;
      // Chases the bulge down from l to k. Each step rotates columns j and i of V, then columns j
      // and i of U.
      for (int j = l; j <= k - 1; ++j) {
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
        for (int jj = 1; jj <= n; ++jj) {
          const double xv = gv(jj, j), zv = gv(jj, i);
          sv(jj, j, xv * c + zv * s);
          sv(jj, i, zv * c - xv * s);
        }
        z = std::sqrt(f * f + h * h);
        W[j] = z;
        // When z is 0, c and s keep the values from the first rotation of this step.
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 1; jj <= m; ++jj) {
          const double yv = ga(jj, j), zv = ga(jj, i);
          sa(jj, j, yv * c + zv * s);
          sa(jj, i, zv * c - yv * s);
        }
      }
      e[l] = 0;
      e[k] = f;
      W[k] = x;
    }
  }
  // Dropping slot 0 leaves the n singular values 0-based, as the library returns them.
  W.erase(W.begin());
  return ok;
}

TEST(SingValDecompCore, MatchesElementwiseFormulationBitForBit) {
  // Shapes around the row blocks of the rotation chains (8 and 16 rows) and a
  // few hundred rows; wide (m < n) and square ones.
  std::vector<detail::TGemmPath> paths = Paths();
  if (detail::CpuPathAvailable(detail::TCpuPath::Avx512)) paths.push_back(detail::TCpuPath::Avx512);
  for (SvdCase sc : {SvdCase{7, 5}, SvdCase{40, 17}, SvdCase{5, 9}, SvdCase{23, 23}, SvdCase{1, 1},
                     SvdCase{2, 2}, SvdCase{1, 3}, SvdCase{16, 16}, SvdCase{33, 15}, SvdCase{64, 8},
                     SvdCase{301, 120}}) {
    TMatrix a, v;
    TVector w;
    FillRandom(a, sc.n, sc.m, 900 + static_cast<uint64_t>(sc.m));
    // Raw copy of a's column storage, with m rows and n columns, for the reference and for each
    // path.
    const std::vector<double> a0(a.ColPtr(1), a.ColPtr(1) + static_cast<size_t>(sc.m) * sc.n);
    std::vector<double> ra = a0, rv(static_cast<size_t>(sc.n) * sc.n, 0.0), rw;
    const bool refOk = RefSvd(ra, sc.m, sc.n, rv, rw);
    v.Resize(sc.n, sc.n);
    w.Resize(sc.n);
    // The library must report convergence exactly when the reference does, and match its U, V and
    // W bit for bit.
    EXPECT_EQ(detail::SingValDecompCore(&a, &v, &w), refOk);
    for (int c = 1; c <= sc.n; ++c) {
      ASSERT_EQ(w.Elem(c), rw[c - 1]) << sc.m << "x" << sc.n << " w" << c;
      for (int r = 1; r <= sc.m; ++r) ASSERT_EQ(a.Elem(c, r), ra[(c - 1) * sc.m + (r - 1)]) << r << "," << c;
      for (int r = 1; r <= sc.n; ++r) ASSERT_EQ(v.Elem(c, r), rv[(c - 1) * sc.n + (r - 1)]) << r << "," << c;
    }
    for (detail::TGemmPath path : paths) {
      std::vector<double> pa = a0, pv(rv.size(), 0.0), pw(static_cast<size_t>(sc.n), 0.0);
      // Storage form of the same work, with leading dimension m for A and n for V.
      EXPECT_EQ(detail::SingValDecompStorage(pa.data(), sc.m, sc.m, sc.n, pv.data(), sc.n, pw.data(), path),
                refOk);
      EXPECT_EQ(pa, ra) << detail::GemmPathName(path);
      EXPECT_EQ(pv, rv) << detail::GemmPathName(path);
      for (int c = 0; c < sc.n; ++c) EXPECT_EQ(pw[static_cast<size_t>(c)], rw[static_cast<size_t>(c)]);
    }
  }
}

TEST(SingValDecompCore, RecoversPrescribedSingularValues) {
  // A = H1 diag(8..1) H2 with Householder reflections H = I - 2 u u^T / u^T u.
  const int m = 20, n = 8;
  SeedUniformRandom(77);
  std::vector<double> u1(m), u2(n);
  for (double& x : u1) x = UniformRandom() - 0.5;
  for (double& x : u2) x = UniformRandom() - 0.5;
  // Element (i, j) of I - 2 u u^T / u^T u. The first n columns of the m×m reflection are
  // orthonormal, so A has exactly the singular values 8 down to 1.
  auto refl = [](const std::vector<double>& u, int i, int j) {
    double uu = 0;
    for (double x : u) uu += x * x;
    return (i == j) - 2 * u[i] * u[j] / uu;
  };
  TMatrix a, v;
  TVector w;
  a.Resize(n, m);
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += refl(u1, r, k) * (8 - k) * refl(u2, k, c);
      a.SetVal(c + 1, r + 1, s);
    }
  v.Resize(n, n);
  w.Resize(n);
  ASSERT_TRUE(detail::SingValDecompCore(&a, &v, &w));
  std::vector<double> ws(w.Storage().begin(), w.Storage().end());
  // The decomposition does not promise an order, so the values are sorted before being compared
  // with 1 to 8.
  std::sort(ws.begin(), ws.end());
  for (int k = 0; k < n; ++k) EXPECT_NEAR(ws[k], k + 1.0, 1e-13);
}

TEST(SingValDecompCore, NaNInputFailsAtOnceAndAbortStops) {
  ProgressGuard guard;
  TMatrix a, v;
  TVector w;
  // A NaN element must make the decomposition fail at once.
  SetMatrix(a, {{1, 2}, {std::nan(""), 4}, {5, 6}});
  v.Resize(2, 2);
  w.Resize(2);
  EXPECT_FALSE(detail::SingValDecompCore(&a, &v, &w));

  FillRandom(a, 5, 7, 1);
  v.Resize(5, 5);
  w.Resize(5);
  ASSERT_TRUE(detail::SingValDecompCore(&a, &v, &w));
  // For 5 columns, four phases of one step per column give 20.
  EXPECT_EQ(ProcStat, 4.0 * 5);  // one step per column in each of four phases

  FillRandom(a, 5, 7, 1);
  // With the abort flag already set, the call must fail.
  AbortMathProc = true;
  EXPECT_FALSE(detail::SingValDecompCore(&a, &v, &w));
}

TEST(SingValDecompCore, ScratchSizedOutputsReceiveWhatFits) {
  TMatrix a, v;
  TVector w;
  // Singular values are 3 and 2. With V and W sized for one value, w stays one element long and
  // holds 3, and V's single entry is ±1.
  SetMatrix(a, {{3, 0}, {0, -2}, {0, 0}});
  v.Resize(1, 1);
  w.Resize(1);
  ASSERT_TRUE(detail::SingValDecompCore(&a, &v, &w));
  EXPECT_EQ(w.NrOfElem(), 1);
  EXPECT_NEAR(w.Elem(1), 3.0, 1e-15);
  EXPECT_NEAR(std::fabs(v.Elem(1, 1)), 1.0, 1e-15);
}

}  // namespace
}  // namespace dari
