#include "dari/math2/linear_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dari/matrix/matrix_test_support.h"

namespace dari {
namespace {

using Rows = testing_support::MatrixLines;
using testing_support::SetMatrix;
using testing_support::SetVector;


void ExpectVec(const TVector& v, const std::vector<double>& x, double tol) {
  ASSERT_EQ(v.NrOfElem(), static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(v.Elem(static_cast<int>(i + 1)), x[i], tol) << i;
}

// U diag(W) V^T rebuilds A, U and V have orthonormal columns; a NaN element
// leaves every object as it was.
TEST(SingValDecomp, RebuildsTheMatrixAndFailsCleanly) {
  const Rows a = {{2, -1, 0}, {1, 3, 1}, {0, 1, 4}, {1, 1, 1}};
  TMatrix A, V;
  TVector W;
  SetMatrix(A, a);
  ASSERT_TRUE(SingValDecomp(&A, &V, &W));
  ASSERT_EQ(V.NrOfColumns(), 3);
  ASSERT_EQ(W.NrOfElem(), 3);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += A.Elem(k, i) * W.Elem(k) * V.Elem(k, j);
      EXPECT_NEAR(s, a[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)], 1e-13);
    }
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) {
      double uu = 0, vv = 0;
      for (int i = 1; i <= 4; ++i) uu += A.Elem(k, i) * A.Elem(l, i);
      for (int j = 1; j <= 3; ++j) vv += V.Elem(k, j) * V.Elem(l, j);
      EXPECT_NEAR(uu, k == l ? 1 : 0, 1e-13);
      EXPECT_NEAR(vv, k == l ? 1 : 0, 1e-13);
    }
  SetMatrix(A, {{1, std::numeric_limits<double>::quiet_NaN()}, {2, 3}});
  SetMatrix(V, {{5}});
  EXPECT_FALSE(SingValDecomp(&A, &V, &W));
  EXPECT_EQ(A.Elem(1, 2), 2);
  EXPECT_EQ(V.NrOfColumns(), 1);
}

// The line through (0, 1), (1, 3), (2, 2), (3, 5) by least squares: intercept
// and slope 1.1 (Sxy = 5.5, Sxx = 5), residuals -0.1, 0.8, -1.3, 0.6 (fitted
// minus observed: 0.1, -0.8, 1.3, -0.6), RSS 2.7, s^2 = 1.35, standard errors
// sqrt(1.35 (1/4 + 1.5^2 / 5)) and sqrt(1.35 / 5).
TEST(LinearModels, LeastSquaresLineByHand) {
  TMatrix X, U, V;
  TVector y, W, x, resid, c, dc;
  SetMatrix(X, {{1, 0}, {1, 1}, {1, 2}, {1, 3}});
  SetVector(y, {1, 3, 2, 5});
  U.Clone(&X);
  ASSERT_TRUE(SingValDecomp(&U, &V, &W));
  ASSERT_TRUE(SingValEquSolve(&U, &V, &W, &y, &x, &resid));
  ExpectVec(x, {1.1, 1.1}, 1e-13);
  ExpectVec(resid, {0.1, -0.8, 1.3, -0.6}, 1e-13);
  EXPECT_FALSE(SingValEquSolve(&U, &V, &W, &x, &x, &resid));  // b of the wrong length

  bool singular = true;
  ASSERT_TRUE(MultiLinReg(&X, &y, &c, &dc, singular));
  EXPECT_FALSE(singular);
  ExpectVec(c, {1.1, 1.1}, 1e-13);
  ExpectVec(dc, {std::sqrt(1.35 * 0.7), std::sqrt(0.27)}, 1e-13);

  // Ridge with factor 0 is least squares; standardised ridge with factor 0 gives
  // the same line in original units, the standardised slope 1.1 sd(x).
  TVector fitted, cs, means, sds;
  ASSERT_TRUE(RidgeReg(&X, &y, 0, &c, &fitted, singular));
  ExpectVec(c, {1.1, 1.1}, 1e-13);
  ExpectVec(fitted, {1.1, 2.2, 3.3, 4.4}, 1e-13);
  TMatrix x1;
  SetMatrix(x1, {{0}, {1}, {2}, {3}});
  ASSERT_TRUE(RidgeRegStd(&x1, &y, 0, &c, &cs, &means, &sds, singular));
  const double sd = std::sqrt(5.0 / 3);
  ExpectVec(c, {1.1, 1.1}, 1e-13);
  ExpectVec(cs, {1.1 * sd}, 1e-13);
  ExpectVec(means, {1.5}, 1e-15);
  ExpectVec(sds, {sd}, 1e-15);
  // Factor 1: b* = z^T (y - mean) / (z^T z + 1) with z^T z = 3, z^T (y - mean) = 5.5 / sd.
  ASSERT_TRUE(RidgeRegStd(&x1, &y, 1, &c, &cs, &means, &sds, singular));
  ExpectVec(cs, {5.5 / sd / 4}, 1e-13);
  // Slope b* / sd = 5.5 / (5/3 * 4) = 0.825, intercept 2.75 - 0.825 * 1.5.
  ExpectVec(c, {1.5125, 0.825}, 1e-13);
}

// One column: c = x^T y / (x^T x + factor) = 5 / (9 + 1).
TEST(LinearModels, RidgeShrinksTowardsZero) {
  TMatrix X;
  TVector y, c, fitted;
  SetMatrix(X, {{1}, {2}, {2}});
  SetVector(y, {1, 1, 1});
  bool singular = false;
  ASSERT_TRUE(RidgeReg(&X, &y, 1, &c, &fitted, singular));
  ExpectVec(c, {0.5}, 1e-15);
  ExpectVec(fitted, {0.5, 1, 1}, 1e-15);
  EXPECT_FALSE(RidgeReg(&X, &y, -1, &c, &fitted, singular));
  // Two equal columns: least squares drops one singular value.
  SetMatrix(X, {{1, 1}, {2, 2}, {3, 3}});
  SetVector(y, {2, 4, 6});
  TVector dc;
  ASSERT_TRUE(MultiLinReg(&X, &y, &c, &dc, singular));
  EXPECT_TRUE(singular);
  ExpectVec(c, {1, 1}, 1e-13);  // the minimum-norm solution
}

// Mixtures of three pure rows: the vertices found are the pure rows.
TEST(VertexCompAnalysis, FindsThePureObjects) {
  const Rows pure = {{1, 0, 0, 2}, {0, 1, 0, 1}, {0, 0, 1, 3}};
  Rows data;
  const double mix[][3] = {{0.2, 0.3, 0.5}, {0.6, 0.2, 0.2}, {0.1, 0.8, 0.1}, {0.3, 0.3, 0.4}};
  for (const auto& w : mix) {
    std::vector<double> r(4, 0);
    for (int e = 0; e < 3; ++e)
      for (int j = 0; j < 4; ++j) r[static_cast<size_t>(j)] += w[e] * pure[static_cast<size_t>(e)][static_cast<size_t>(j)];
    data.push_back(r);
  }
  data.insert(data.begin() + 1, pure[2]);
  data.insert(data.begin() + 3, pure[0]);
  data.push_back(pure[1]);  // pure rows at 2, 4 and 7
  for (bool scaling : {false, true}) {
    TMatrix D, vert, proj;
    TIntVector ix;
    SetMatrix(D, data);
    ASSERT_TRUE(VertexCompAnalysis(&D, 3, scaling, &vert, &ix, &proj));
    std::vector<int32_t> found = {ix.Elem(1), ix.Elem(2), ix.Elem(3)};
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int32_t>{2, 4, 7}));
    EXPECT_EQ(vert.Elem(4, 1), D.Elem(4, ix.Elem(1)));
    EXPECT_EQ(proj.NrOfColumns(), 3);
    EXPECT_EQ(proj.NrOfRows(), 7);
  }
  TMatrix D, vert, proj;
  TIntVector ix;
  SetMatrix(D, data);
  EXPECT_FALSE(VertexCompAnalysis(&D, 5, false, &vert, &ix, &proj));
}

// With as many components as X has columns, SIMPLS reproduces least squares:
// y = 4 + 3 x1 - 2 x2 exactly, so B = (3, -2) and the means recover 4.
TEST(SimPLS, FullRankEqualsLeastSquares) {
  TMatrix X, Y;
  SetMatrix(X, {{0, 1}, {1, 0}, {2, 3}, {3, 1}, {4, 5}});
  Rows y;
  for (int i = 1; i <= 5; ++i) y.push_back({4 + 3 * X.Elem(1, i) - 2 * X.Elem(2, i)});
  SetMatrix(Y, y);
  TMatrix B, T, P, U, Q, R, V;
  TVector xm, ym;
  ASSERT_TRUE(SimPLS(&X, &Y, 2, true, &B, &T, &P, &U, &Q, &R, &xm, &ym, &V));
  EXPECT_NEAR(B.Elem(1, 1), 3, 1e-12);
  EXPECT_NEAR(B.Elem(1, 2), -2, 1e-12);
  ExpectVec(xm, {2, 2}, 1e-15);
  EXPECT_NEAR(ym.Elem(1) - 3 * 2 + 2 * 2, 4, 1e-12);
  // Orthonormal scores.
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) {
      double s = 0;
      for (int i = 1; i <= 5; ++i) s += T.Elem(a, i) * T.Elem(b, i);
      EXPECT_NEAR(s, a == b ? 1 : 0, 1e-13);
    }
  EXPECT_FALSE(SimPLS(&X, &Y, 3, true, &B, &T, &P, &U, &Q, &R, &xm, &ym, &V));
}

}  // namespace
}  // namespace dari
