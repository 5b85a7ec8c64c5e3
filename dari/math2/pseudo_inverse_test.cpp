/*
 * Tests the pseudo-inverse, the Mahalanobis distance, the parenthesis check and the operator
 * ordinals. Matrices are copied into plain row lists by ToRows and multiplied by Product, so the
 * four Penrose conditions are checked with arithmetic that does not use the library's own
 * products. Closed-form and threshold cases compare whole results element by element through
 * ExpectNear. The error cases are built so that each one passes every earlier check and fails only
 * its own, which pins the order of the checks.
 */
#include "dari/math2/pseudo_inverse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dari/math2/math2_error.h"
#include "dari/matrix/matrix_test_support.h"
#include "dari/vector/vector_error.h"

namespace dari {
namespace {

using Rows = testing_support::MatrixLines;
using testing_support::SetMatrix;
using testing_support::SetVector;


// Elem takes (column, row), so out[r - 1][c - 1] holds row r, column c of the 1-based matrix.
Rows ToRows(const TMatrix& m) {
  Rows out(static_cast<size_t>(m.NrOfRows()), std::vector<double>(static_cast<size_t>(m.NrOfColumns())));
  for (int r = 1; r <= m.NrOfRows(); ++r)
    for (int c = 1; c <= m.NrOfColumns(); ++c) out[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)] = m.Elem(c, r);
  return out;
}

// X Y (plain loops, independent of the library's products).
Rows Product(const Rows& X, const Rows& Y) {
  // Assumes Y has at least one row and that each row of X is Y.size() long; the result is X.size()
  // x Y[0].size().
  Rows r(X.size(), std::vector<double>(Y[0].size(), 0.0));
  for (size_t i = 0; i < X.size(); ++i)
    for (size_t j = 0; j < Y[0].size(); ++j)
      for (size_t k = 0; k < Y.size(); ++k) r[i][j] += X[i][k] * Y[k][j];
  return r;
}

void ExpectNear(const Rows& X, const Rows& Y, double tol) {
  // The ASSERTs end the helper on a shape mismatch, before any row is indexed past its end.
  ASSERT_EQ(X.size(), Y.size());
  for (size_t i = 0; i < X.size(); ++i) {
    ASSERT_EQ(X[i].size(), Y[i].size());
    for (size_t j = 0; j < X[i].size(); ++j) EXPECT_NEAR(X[i][j], Y[i][j], tol) << i << "," << j;
  }
}

void ExpectSymmetric(const Rows& X, double tol) {
  ASSERT_EQ(X.size(), X[0].size());
  // Only pairs below the diagonal are compared, so each pair is checked once.
  for (size_t i = 0; i < X.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NEAR(X[i][j], X[j][i], tol);
}

// The four Moore-Penrose conditions: A P A = A, P A P = P, A P and P A symmetric,
// for full-rank, wide, tall and rank-deficient matrices.
TEST(PseudoInverse, SatisfiesTheFourPenroseConditions) {
  // Square full rank, tall 3x2, wide 2x3, rank 2 (its second row is twice the first) and wide 3x4.
  const Rows cases[] = {
      {{4, 7}, {2, 6}},
      {{1, 2}, {3, 4}, {5, 6}},
      {{1, 0, 2}, {0, 1, -1}},
      {{1, 2, 3}, {2, 4, 6}, {1, 1, 1}},
      {{2, -1, 0, 1}, {-1, 2, -1, 0}, {0, -1, 2, 5}},
  };
  for (const Rows& rows : cases) {
    SCOPED_TRACE(rows.size());
    TMatrix A, P;
    SetMatrix(A, rows);
    // A threshold of 0 selects the default tolerance.
    ASSERT_TRUE(PseudoInverse(&A, &P, 0));
    ASSERT_EQ(P.NrOfColumns(), A.NrOfRows());
    ASSERT_EQ(P.NrOfRows(), A.NrOfColumns());
    // P must be n x m for an m x n A, or the products below would not line up.
    const Rows a = ToRows(A), p = ToRows(P);
    ExpectNear(Product(Product(a, p), a), a, 1e-12);
    ExpectNear(Product(Product(p, a), p), p, 1e-12);
    ExpectSymmetric(Product(a, p), 1e-12);
    ExpectSymmetric(Product(p, a), 1e-12);
  }
}

// Closed forms: the inverse of [[4, 7], [2, 6]] is [[0.6, -0.7], [-0.2, 0.4]];
// the column (3, 4) has the pseudo-inverse (3, 4) / 25.
TEST(PseudoInverse, ClosedFormResults) {
  TMatrix A, P, expected;
  SetMatrix(A, {{4, 7}, {2, 6}});
  ASSERT_TRUE(PseudoInverse(&A, &P, 0));
  SetMatrix(expected, {{0.6, -0.7}, {-0.2, 0.4}});
  ExpectNear(ToRows(P), ToRows(expected), 1e-14);

  // A 2x1 column: its single singular value is 5, so P is the 1x2 row (3, 4) / 25 = (0.12, 0.16).
  SetMatrix(A, {{3}, {4}});
  ASSERT_TRUE(PseudoInverse(&A, &P, 0));
  SetMatrix(expected, {{0.12, 0.16}});
  ExpectNear(ToRows(P), ToRows(expected), 1e-15);
  // The input is left as it was.
  EXPECT_EQ(A.Elem(1, 1), 3);
  EXPECT_EQ(A.Elem(1, 2), 4);
}

// Singular values at or below the threshold count as zero: the zero matrix
// (threshold 0 becomes 0) and a threshold above every singular value (those of
// diag(3, 2) are 3 and 2) give zero matrices; a threshold between them keeps 3.
TEST(PseudoInverse, ThresholdDropsSmallSingularValues) {
  struct Case {
    Rows a;
    double threshold;
    Rows expected;
  };
  // For the zero matrix w_max is 0, so the threshold is 0 and no singular value exceeds it; the
  // 3x2 shape still follows from the 2x3 input. A threshold of -1 keeps both values and gives
  // diag(1/3, 1/2).
  const Case cases[] = {
      {{{0, 0, 0}, {0, 0, 0}}, 0, {{0, 0}, {0, 0}, {0, 0}}},
      {{{3, 0}, {0, 2}}, 5, {{0, 0}, {0, 0}}},
      {{{3, 0}, {0, 2}}, 2.5, {{1.0 / 3, 0}, {0, 0}}},
      {{{3, 0}, {0, 2}}, -1, {{1.0 / 3, 0}, {0, 0.5}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.threshold);
    TMatrix A, P, expected;
    SetMatrix(A, tc.a);
    ASSERT_TRUE(PseudoInverse(&A, &P, tc.threshold));
    SetMatrix(expected, tc.expected);
    ExpectNear(ToRows(P), ToRows(expected), 1e-15);
  }
}

// A matrix the decomposition cannot handle reports false and leaves the
// caller's result as it was.
TEST(PseudoInverse, FailureLeavesTheResultAlone) {
  TMatrix A, P;
  // The NaN makes the decomposition fail. P is preset to the 1x2 row (7, 8), so any write would
  // show.
  SetMatrix(A, {{1, std::numeric_limits<double>::quiet_NaN()}, {0, 1}, {2, 2}});
  SetMatrix(P, {{7, 8}});
  EXPECT_FALSE(PseudoInverse(&A, &P, 0));
  ASSERT_EQ(P.NrOfColumns(), 2);
  ASSERT_EQ(P.NrOfRows(), 1);
  EXPECT_EQ(P.Elem(1, 1), 7);
  EXPECT_EQ(P.Elem(2, 1), 8);
  // A null Result returns false before any decomposition.
  EXPECT_FALSE(PseudoInverse(&A, nullptr, 0));
}

TEST(MahalanobisDistance, QuadraticFormByHand) {
  TVector x, y;
  TMatrix M;
  // Identity: the Euclidean distance |(1, 2, 2)| = 3.
  SetVector(x, {1, 2, 3});
  SetVector(y, {0, 0, 1});
  SetMatrix(M, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_DOUBLE_EQ(MahalanobisDistance(&x, &y, &M), 3.0);
  // d = (1, 2), M = [[2, 1], [1, 2]]: M d = (4, 5), d^T M d = 14.
  SetVector(x, {3, 5});
  SetVector(y, {2, 3});
  SetMatrix(M, {{2, 1}, {1, 2}});
  EXPECT_DOUBLE_EQ(MahalanobisDistance(&x, &y, &M), std::sqrt(14.0));
  // d is zero, so q is exactly 0 and the square root is 0.
  EXPECT_EQ(MahalanobisDistance(&x, &x, &M), 0.0);
}

TEST(MahalanobisDistance, ErrorsInOrder) {
  struct Case {
    std::vector<double> x, y;
    Rows m;
    std::string message;
  };
  // Case four: d = (-2, -2) with -I gives q = -8, which trips the final check.
  const Case cases[] = {
      {{1, 2}, {1, 2, 3}, {{1, 0}, {0, 1}}, "MahalanobisDistance: dimensions of vectors do not match"},
      {{1, 2}, {3, 4}, {{1, 0, 0}, {0, 1, 0}},
       "MahalanobisDistance: inverse covariance matrix is not quadratric"},
      {{1, 2}, {3, 4}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       "MahalanobisDistance: dimension of vectors and inverse covariance matrix do not match"},
      {{1, 2}, {3, 4}, {{-1, 0}, {0, -1}},
       "MahalanobisDistance: the inverse covariance matrix must be symmetric and positive definite"},
  };
  for (const Case& tc : cases) {
    TVector x, y;
    TMatrix M;
    SetVector(x, tc.x);
    SetVector(y, tc.y);
    SetMatrix(M, tc.m);
    try {
      MahalanobisDistance(&x, &y, &M);
      // Reached only when no error was raised.
      ADD_FAILURE() << "no error for " << tc.message;
    } catch (const DARIVectorError& e) {
      EXPECT_EQ(std::string(e.what()), tc.message);
    }
  }
}

TEST(CheckParanthInExp, BalanceOpenCountOrFirstUnmatchedClose) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"(a+b)*(c)", 0}, {"((a)", 1}, {"a)(", -2}, {")", -1}, {"", 0}, {"((x", 2}, {"(a))((", -4}, {"sin x", 0},
  };
  for (const Case& tc : cases) EXPECT_EQ(CheckParanthInExp(tc.text), tc.expected) << tc.text;
}

TEST(Math2Vocabulary, OperatorOrdinalsAndExpressionError) {
  EXPECT_EQ(opNone, 0);
  // opOpenParanth is the sixteenth enumerator, so any insertion before it shifts this ordinal.
  EXPECT_EQ(opOpenParanth, 15);
  EXPECT_EQ(opXor, 49);
  const DARIMathExp e("x");
  // The message reaches what() unchanged through the base class.
  const DARIError& base = e;
  EXPECT_EQ(std::string(base.what()), "x");
}

}  // namespace
}  // namespace dari
