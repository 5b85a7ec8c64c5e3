#include "dari/math2/nearest_neighbors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dari/base/constants.h"
#include "dari/matrix/matrix_test_support.h"

namespace dari {
namespace {

// One-column data (one object per value).
void FillColumn(TMatrix& m, const std::vector<double>& x) { testing_support::SetMatrix(m, {x}, dimColumns); }
using testing_support::SetVector;

struct Neighbor {
  double row, dist;
};

void ExpectList(const TMatrix& list, const std::vector<Neighbor>& expected) {
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list.Elem(1, static_cast<int>(i + 1)), expected[i].row) << i;
    EXPECT_DOUBLE_EQ(list.Elem(2, static_cast<int>(i + 1)), expected[i].dist) << i;
  }
}

// Rows 5, 1, 3, 9 and the target 4: distances 1, 3, 1, 5; of the equal
// distances the later row comes first.
TEST(FindNearestNeighbors, OrderByDistanceLaterRowFirstOnTies) {
  TMatrix data, list;
  TVector target;
  FillColumn(data, {5, 1, 3, 9});
  SetVector(target, {4});
  list.Resize(2, 5);
  list.Fill(-1);
  FindNearestNeighbors(3, &data, 1, 4, &target, &list, nullptr);
  ExpectList(list, {{3, 1}, {1, 1}, {2, 3}});
  EXPECT_EQ(list.Elem(1, 4), -1);
  // k above the number of rows writes every row and no more.
  FindNearestNeighbors(10, &data, 1, 4, &target, &list, nullptr);
  ExpectList(list, {{3, 1}, {1, 1}, {2, 3}, {4, 5}});
  EXPECT_EQ(list.Elem(1, 5), -1);
  // A caller's distance function replaces the Euclidean distance.
  FindNearestNeighbors(3, &data, 1, 4, &target, &list, [](int r) { return std::fabs(r - 2.5); });
  ExpectList(list, {{3, 0.5}, {2, 0.5}, {4, 1.5}});
  // A row range smaller than k leaves the unfilled slots at (0, largest double).
  FindNearestNeighbors(3, &data, 2, 3, &target, &list, nullptr);
  ExpectList(list, {{3, 1}, {2, 3}, {0, static_cast<double>(uc_MaxReal)}});
}

// At most 100 neighbours: rows 1..150 holding 1..150, target 0.
TEST(FindNearestNeighbors, KeepsAtMostOneHundred) {
  std::vector<double> x(150);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i + 1);
  TMatrix data, list;
  TVector target;
  FillColumn(data, x);
  SetVector(target, {0});
  list.Resize(2, 150);
  list.Fill(-1);
  FindNearestNeighbors(150, &data, 1, 150, &target, &list, nullptr);
  EXPECT_EQ(list.Elem(1, 100), 100);
  EXPECT_EQ(list.Elem(2, 100), 100);
  EXPECT_EQ(list.Elem(1, 101), -1);
}

// Rows 5, 1, 3, 9 with responses 10, 0, 40, 100 and the target 4.2: the three
// nearest are row 1 (0.8, y 10), row 3 (1.2, y 40), row 2 (3.2, y 0), mean
// distance 5.2 / 3.
TEST(EstimateByKNN, WeightingRulesByHand) {
  TMatrix data;
  TVector resp, target;
  FillColumn(data, {5, 1, 3, 9});
  SetVector(resp, {10, 0, 40, 100});
  SetVector(target, {4.2});
  const double md = 5.2 / 3;
  const double d[3] = {0.8, 1.2, 3.2}, y[3] = {10, 40, 0};
  double gw = 0, gwy = 0, lw = 0, lwy = 0;
  for (int i = 0; i < 3; ++i) {
    const double g = std::exp(-(2 * d[i] / md) * (2 * d[i] / md));  // parameter 2
    gw += g;
    gwy += g * y[i];
    const double l = 1 - d[i] / md / 1.5;  // parameter 1.5
    if (l > 0) {
      lw += l;
      lwy += l * y[i];
    }
  }
  struct Case {
    TKnnWMode mode;
    double param, expected;
  };
  const Case cases[] = {
      {kwmAverage, 0, 50.0 / 3}, {kwmMedian, 0, 10}, {kwmGauss, 2, gwy / gw}, {kwmLinear, 1.5, lwy / lw},
      {static_cast<TKnnWMode>(9), 0, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(static_cast<int>(tc.mode));
    double est = -1, mean = -1;
    EstimateByKNN(&data, &resp, 3, tc.mode, tc.param, &target, est, mean);
    EXPECT_NEAR(est, tc.expected, 1e-12);
    EXPECT_NEAR(mean, md, 1e-15);
  }
}

TEST(EstimateByKNN, NeutralResultsAtTheEdges) {
  TMatrix data;
  TVector resp, target;
  FillColumn(data, {5, 1, 3, 9});
  SetVector(resp, {10, 20, 30, 40});
  SetVector(target, {4});
  struct Case {
    int k;
    TKnnWMode mode;
    double param, estimate, meanDist;
  };
  const Case cases[] = {
      {2, kwmAverage, 0, 20, 1},        // rows 3 and 1
      {2, kwmLinear, 1, 0, 1},          // every weight 1 - 1/1/1 = 0
      {2, kwmGauss, 1e6, 0, 1},         // every weight underflows
      {0, kwmAverage, 0, 0, 0},         // no neighbours
      {-3, kwmGauss, 1, 0, 0},
      {150, kwmAverage, 0, 25, 2.5},    // all four rows: distances 1, 1, 3, 5
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.k);
    double est = -1, mean = -1;
    EstimateByKNN(&data, &resp, tc.k, tc.mode, tc.param, &target, est, mean);
    EXPECT_DOUBLE_EQ(est, tc.estimate);
    EXPECT_DOUBLE_EQ(mean, tc.meanDist);
  }
}

// k above the neighbour limit: 120 rows holding 1..120 with responses equal to
// the row, target 0; the 100 nearest are rows 1..100 (mean 50.5).
TEST(EstimateByKNN, KAboveTheNeighbourLimitUsesOneHundred) {
  std::vector<double> x(120);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i + 1);
  TMatrix data;
  TVector resp, target;
  FillColumn(data, x);
  SetVector(resp, x);
  SetVector(target, {0});
  double est = 0, mean = 0;
  EstimateByKNN(&data, &resp, 110, kwmAverage, 0, &target, est, mean);
  EXPECT_DOUBLE_EQ(est, 50.5);
  EXPECT_DOUBLE_EQ(mean, 50.5);
}

// An exactly quadratic response is reproduced by the quadratic model:
// y = 1 + 2 x1 - x2 + 0.5 x1^2 + x2^2 - 3 x1 x2 on the 3 x 3 grid, at (1.5, 0.5)
// 1 + 3 - 0.5 + 1.125 + 0.25 - 2.25 = 2.625; in one variable y = 2 - x + 3x^2
// at 2.5 gives 18.25.
TEST(EstimateByKNN, BiQuadReproducesAQuadraticSurface) {
  TMatrix data;
  TVector resp, target;
  data.Resize(2, 9);
  resp.Resize(9);
  int r = 1;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b, ++r) {
      data.SetVal(1, r, a);
      data.SetVal(2, r, b);
      resp.SetVal(r, 1 + 2.0 * a - b + 0.5 * a * a + b * b - 3.0 * a * b);
    }
  SetVector(target, {1.5, 0.5});
  double est = 0, mean = 0;
  EstimateByKNN(&data, &resp, 9, kwmBiQuad, 0, &target, est, mean);
  EXPECT_NEAR(est, 2.625, 1e-12);

  FillColumn(data, {0, 1, 2, 3, 4});
  SetVector(resp, {2, 4, 12, 26, 46});
  SetVector(target, {2.5});
  EstimateByKNN(&data, &resp, 5, kwmBiQuad, 0, &target, est, mean);
  EXPECT_NEAR(est, 18.25, 1e-12);

  // Fewer neighbours than terms: the minimum-norm fit. Rows 0 and 1 with
  // responses 1 and 3: c = A^T (A A^T)^-1 y = (1, 1, 1), so 1 + 2 + 4 at x = 2.
  FillColumn(data, {0, 1});
  SetVector(resp, {1, 3});
  SetVector(target, {2});
  EstimateByKNN(&data, &resp, 2, kwmBiQuad, 0, &target, est, mean);
  EXPECT_NEAR(est, 7, 1e-12);
}

// Objects 0, 1, 5, 6: own distance 0, nearest others 1, 1, 1, 1, third
// nearest 5, 4, 4, 5.
TEST(MeanDistanceKNN, MeansOfTheNearestDistancesIncludingTheRowItself) {
  TMatrix data;
  FillColumn(data, {0, 1, 5, 6});
  struct Case {
    int k, first, last;
    std::vector<double> expected;  // -1: element left alone
  };
  const Case cases[] = {
      {1, 0, 0, {0, -1, -1, -1}},  // bounds 0, 0 become 1, 1
      {1, 1, 4, {0, 0, 0, 0}},
      {-2, 1, 4, {0, 0, 0, 0}},
      {2, 1, 4, {0.5, 0.5, 0.5, 0.5}},
      {3, 1, 4, {2, 5.0 / 3, 5.0 / 3, 2}},
      {60, 1, 4, {3, 2.5, 2.5, 3}},
      {3, 3, 2, {-1, 2, 2, -1}},  // two rows in the range: k becomes 2
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.k);
    TVector md;
    md.Resize(4);
    md.Fill(-1);
    MeanDistanceKNN(&data, tc.k, tc.first, tc.last, &md);
    for (int i = 1; i <= 4; ++i) EXPECT_DOUBLE_EQ(md.Elem(i), tc.expected[static_cast<size_t>(i - 1)]) << i;
  }
}

TEST(GaussKernel, ClosedFormsCapAndZeroWidth) {
  TVector a, b;
  SetVector(a, {0, 0});
  SetVector(b, {3, 4});
  struct Case {
    double width, expected;
  };
  const Case cases[] = {{5, std::exp(-1.0)}, {10, std::exp(-0.25)}, {1, std::exp(-20.0)}, {0, std::exp(-20.0)}};
  TMatrix m;
  m.Resize(2, 2);
  m.SetVal(1, 2, 3);
  m.SetVal(2, 2, 4);
  for (const Case& tc : cases) {
    EXPECT_DOUBLE_EQ(CalcGaussKernel(&a, &b, tc.width), tc.expected) << tc.width;
    EXPECT_DOUBLE_EQ(CalcGaussKernelMat(&a, &m, 2, tc.width), tc.expected) << tc.width;
  }
  EXPECT_DOUBLE_EQ(std::exp(-20.0), 2.061153622438558e-9);
  for (double w : {0.0, 1.0}) {
    EXPECT_EQ(CalcGaussKernel(&b, &b, w), 1.0);
    EXPECT_EQ(CalcGaussKernelMat(&a, &m, 1, w), 1.0);
  }
  // The sum runs over the elements of b: a's third element is not used.
  TVector a3;
  SetVector(a3, {3, 4, 100});
  EXPECT_EQ(CalcGaussKernel(&a3, &b, 1), 1.0);
}

}  // namespace
}  // namespace dari
