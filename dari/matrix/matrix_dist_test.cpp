// Tests of the row distances of TMatrix and the distance matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dari/matrix/matrix.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// Rows given row by row.
void SetRows(TMatrix& m, const std::vector<std::vector<double>>& rows) {
  m.Resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      m.SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), rows[r][c]);
}

TEST(DistanceOfObjects, EachModeOnTwoRows) {
  // Rows (1, 2) and (3, 4): a = 11, b = 5, c = 25 (hand computation).
  TMatrix m;
  SetRows(m, {{1, 2}, {3, 4}, {0, 0}, {0, 0}});
  struct Case {
    TDistMode mode;
    int i, j;
    double expected;
  };
  const Case cases[] = {
      {dmManhattan, 1, 2, 4.0},
      {dmEuclid, 1, 2, std::sqrt(8.0)},
      {dmEuclidSqr, 1, 2, 8.0},
      {dmJaccard, 1, 2, 11.0 / 19.0},
      {dmDice, 1, 2, 22.0 / 30.0},
      {dmJaccard, 2, 2, 1.0},     // equal non-zero rows
      {dmJaccard, 3, 4, 1.0},     // two all-zero rows: equal, no 0/0
      {dmDice, 3, 4, 1.0},
      {dmJaccard, 1, 3, 0.0},     // zero against non-zero
      {dmEuclid, 2, 99, 5.0},     // a row outside the matrix reads as 0
      {dmManhattan, 0, 2, 7.0},
      {dmUserDef, 1, 2, 0.0},     // no handler
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(m.DistanceOfObjects(c.mode, c.i, c.j), c.expected) << DistModeId[c.mode] << c.i << c.j;
}

TEST(DistanceOfObjects, UserDefinedDistanceComesFromTheHandler) {
  TMatrix m;
  m.Resize(2, 3);
  m.SetOnCalcDistance([&m](TObject* sender, int i, int j, double& d) {
    EXPECT_EQ(sender, &m);
    EXPECT_EQ(d, 0.0);
    d = 10.0 * i + j;
  });
  EXPECT_EQ(m.DistanceOfObjects(dmUserDef, 2, 3), 23.0);
  TMatrix dmat;
  dmat.Resize(3, 3);
  ASSERT_EQ(m.CalcDistMat(dmUserDef, &dmat), 0);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r)
      EXPECT_EQ(dmat.GetVal(c, r), c == r ? 0.0 : 10.0 * std::min(c, r) + std::max(c, r));
}

TEST(CalcDistMat, RefusesWrongSizesWithoutWriting) {
  TMatrix m;
  m.Resize(2, 4);
  struct Case {
    int cols, rows, result;
  };
  const Case cases[] = {{3, 3, -2}, {4, 3, -1}, {3, 4, -2}, {4, 5, -1}};
  for (const Case& c : cases) {
    TMatrix dmat;
    dmat.Resize(c.cols, c.rows);
    dmat.Fill(7.0);
    EXPECT_EQ(m.CalcDistMat(dmEuclid, &dmat), c.result);
    EXPECT_EQ(dmat.GetVal(1, 1), 7.0);
  }
  EXPECT_EQ(m.CalcDistMat(dmEuclid, nullptr), -2);
}

TEST(CalcDistMat, EuclideanOfPointsOnALine) {
  // Points (0, 0), (3, 4), (6, 8): distances 5, 10, 5. The result is written
  // into the matrix itself in the second run (a 3 x 3 matrix of three rows).
  TMatrix m;
  SetRows(m, {{0, 0, 0}, {3, 4, 0}, {6, 8, 0}});
  TMatrix dmat;
  dmat.Resize(3, 3);
  dmat.Fill(-1.0);
  const double expected[3][3] = {{0, 5, 10}, {5, 0, 5}, {10, 5, 0}};
  ASSERT_EQ(m.CalcDistMat(dmEuclid, &dmat), 0);
  ASSERT_EQ(m.CalcDistMat(dmEuclid, &m), 0);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(dmat.GetVal(c, r), expected[c - 1][r - 1]);
      EXPECT_EQ(m.GetVal(c, r), expected[c - 1][r - 1]);
    }
}

TEST(CalcDistMat, EveryCellIsThePairsDistanceInEveryMode) {
  // Bit-for-bit the value DistanceOfObjects gives, symmetric, zero diagonal,
  // with and without a handler on the result (which then sees one event per
  // write: m - 1 + 2 (pairs) + 1 = m * m).
  SeedUniformRandom(3);
  TMatrix m;
  m.Resize(7, 41);
  m.FillRandomUniform(-2.0, 3.0);
  m.SetVal(1, 5, 0.0);
  for (TDistMode mode : {dmJaccard, dmManhattan, dmEuclid, dmEuclidSqr, dmDice}) {
    for (bool handler : {false, true}) {
      TMatrix dmat;
      dmat.Resize(41, 41);
      int events = 0;
      if (handler) dmat.SetOnChange([&events](TObject*) { ++events; });
      ASSERT_EQ(m.CalcDistMat(mode, &dmat), 0);
      if (handler) {
        EXPECT_EQ(events, 41 * 41);
      }
      for (int i = 1; i <= 41; ++i)
        for (int j = 1; j <= 41; ++j) {
          const double want = i == j ? 0.0 : m.DistanceOfObjects(mode, i, j);
          ASSERT_EQ(dmat.GetVal(i, j), want) << DistModeId[mode] << " " << i << " " << j;
        }
    }
  }
}

TEST(CalcDistMat, EmptyAndSingleRowMatrices) {
  TMatrix m;
  m.Resize(3, 0);
  TMatrix dmat;
  dmat.Resize(0, 0);
  EXPECT_EQ(m.CalcDistMat(dmEuclid, &dmat), 0);
  m.Resize(3, 1);
  dmat.Resize(1, 1);
  dmat.SetVal(1, 1, 4.0);
  EXPECT_EQ(m.CalcDistMat(dmManhattan, &dmat), 0);
  EXPECT_EQ(dmat.GetVal(1, 1), 0.0);
}

}  // namespace
}  // namespace dari
