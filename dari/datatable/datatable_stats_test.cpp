// Tests of the table's statistics over selected cells, the covariance-type
// matrix, the transforms and the bulk cell-state operations. Expected values
// are hand computations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dari/base/progress.h"
#include "dari/datatable/datatable.h"
#include "dari/datatable/datatable_test_support.h"
#include "dari/matrix/matrix_error.h"
#include "dari/platform/memory.h"

namespace dari {
namespace {

using test::EventLog;

constexpr double kMax = std::numeric_limits<double>::max();

// One column (stInterval) holding Values, every cell state 0.
void OneColumn(TDataTable& t, const std::vector<double>& Values) {
  t.Resize(1, static_cast<int>(Values.size()));
  for (size_t r = 0; r < Values.size(); ++r) t.SetElem(1, static_cast<int>(r) + 1, Values[r]);
}

// A 3 x 4 table with every kind of cell:
//   column 1 stInterval: 1, 2, 3, 4   states 0, 1, 64, 4
//   column 2 stNominal:  2.5, 6, 7, 8 states 0, 128, 2, 0
//   column 3 stRatio:    10, 20, 30, 40 states 32, 2, 128, 64
void Mixed(TDataTable& t) {
  t.Resize(3, 4);
  const double v[3][4] = {{1, 2, 3, 4}, {2.5, 6, 7, 8}, {10, 20, 30, 40}};
  const uint8_t s[3][4] = {{0, 1, 64, 4}, {0, 128, 2, 0}, {32, 2, 128, 64}};
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 4; ++r) {
      t.NumericData->SetVal(c, r, v[c - 1][r - 1]);
      t.SetCellState(c, r, s[c - 1][r - 1]);
    }
  t.SetMScaleType(2, stNominal);
  t.SetMScaleType(3, stRatio);
}

TEST(TableCellStats, SelectionsByStateAndScaleType) {
  TDataTable t;
  Mixed(t);
  // NumCells: column 1 rows 1, 3, 4 (1, 3, 4); column 3 rows 1, 3, 4 (10, 30, 40).
  EXPECT_EQ(t.CountNumCells(0, 0, 0, 0), 6);
  // ValidCells add column 2 rows 1, 2, 4.
  EXPECT_EQ(t.CountValidCells(0, 0, 0, 0), 9);
  EXPECT_EQ(t.CountEmptyCells(0, 0, 0, 0), 2);
  EXPECT_EQ(t.CountImputedCells(0, 0, 0, 0), 1);
  int n = -1;
  EXPECT_EQ(t.SumOfNumCells(0, 0, 0, 0, n), 88.0);
  EXPECT_EQ(n, 6);
  // Marked by 64 + 128 in numeric columns: 3 (col 1), 30 and 40 (col 3).
  EXPECT_EQ(t.SumOfMarkedCells(0, 0, 0, 0, 192, n), 73.0);
  EXPECT_EQ(n, 3);
  // A mask without any of the bit values 4..128 marks nothing.
  EXPECT_EQ(t.SumOfMarkedCells(0, 0, 0, 0, 3, n), 0.0);
  EXPECT_EQ(n, 0);

  double lo = 0, hi = 0;
  EXPECT_EQ(t.MinMaxOfNumCells(0, 0, 0, 0, lo, hi), 6);
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 40.0);
  // Marked cells of any column: the nominal cell of row 2 (6) counts.
  EXPECT_EQ(t.MinMaxOfMarkedCells(2, 0, 2, 0, 128, lo, hi), 1);
  EXPECT_EQ(lo, 6.0);
  EXPECT_EQ(t.MinMaxOfNumCells(2, 0, 2, 0, lo, hi), 0);
  EXPECT_EQ(lo, kMax);
  EXPECT_EQ(hi, -kMax);
  // ValidCells round the nominal values: 2.5 reads 2.
  EXPECT_EQ(t.MinMaxOfValidCells(2, 1, 2, 4, lo, hi), 3);
  EXPECT_EQ(lo, 2.0);
  EXPECT_EQ(hi, 8.0);
  // Reversed and clamped bounds: column 3 rows 3..4 (30, 40).
  EXPECT_EQ(t.SumOfNumCells(9, 9, 3, 3, n), 70.0);
  EXPECT_EQ(n, 2);
}

TEST(TableCellStats, MeanAndVariance) {
  struct Case {
    std::vector<double> values;
    double mean, variance;
  };
  const Case cases[] = {
      {{1, 3}, 2, 1},  // fewer than three values: variance 1
      {{1, 2, 3}, 2, 1},
      {{2, 4, 4, 4, 5, 5, 7, 9}, 5, 32.0 / 7.0},
      {{}, 0, 1},
  };
  for (const Case& c : cases) {
    TDataTable t;
    OneColumn(t, c.values);
    if (c.values.empty()) t.SetCellState(1, 1, 2);  // the only cell is empty
    double mean = -1, var = -1;
    EXPECT_EQ(t.MeanVarOfNumCells(0, 0, 0, 0, mean, var), static_cast<int>(c.values.size()));
    EXPECT_EQ(mean, c.mean);
    EXPECT_DOUBLE_EQ(var, c.variance);
  }
  TDataTable t;
  Mixed(t);
  double mean = 0, var = 0;
  // Marked by 64 in numeric columns: 3 and 40.
  EXPECT_EQ(t.MeanVarOfMarkedCells(0, 0, 0, 0, 64, mean, var), 2);
  EXPECT_EQ(mean, 21.5);
  EXPECT_EQ(var, 1.0);
}

TEST(TableCellStats, AllCellsSumInTheOrderOfTheMatrixRange) {
  TDataTable t;
  t.Resize(3, 37);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 37; ++r) t.NumericData->SetVal(c, r, 1.0 / (c * 7.0 + r) + r * 1e8);
  double mt = 0, vt = 0, mm = 0, vm = 0;
  t.MeanVarOfNumCells(0, 2, 0, 36, mt, vt);
  t.NumericData->MeanVar(0, 2, 0, 36, mm, vm);
  EXPECT_EQ(mt, mm);
  EXPECT_EQ(vt, vm);
}

TEST(TableCellStats, GeometricAndHarmonicMeans) {
  struct Case {
    std::vector<double> values;
    double geometric;
    int positive;
  };
  const Case cases[] = {{{2, 8}, 4, 2}, {{0, 8}, 0, 1}, {{1, 10, 100}, 10, 3}};
  for (const Case& c : cases) {
    TDataTable t;
    OneColumn(t, c.values);
    int n = -1;
    EXPECT_NEAR(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), c.geometric, 1e-14);
    EXPECT_EQ(n, c.positive);
  }
  TDataTable t;
  OneColumn(t, {1, 2, 4});
  int n = 0;
  EXPECT_DOUBLE_EQ(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 3.0 / 1.75);
  EXPECT_EQ(n, 3);

  // No selected cell: 0, not a division by zero.
  t.SetAllCellStates(1);
  EXPECT_EQ(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 0.0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 0.0);
  EXPECT_EQ(n, 0);

  t.SetName("Tab");
  t.SetAllCellStates(0);
  t.SetElem(1, 3, -1);
  try {
    t.GeometricMeanOfNumCells(0, 0, 0, 0, n);
    FAIL() << "no error";
  } catch (const DARIMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"Tab\": negative argument passed to GeometricMean");
  }
  t.SetElem(1, 3, 0);
  try {
    t.HarmonicMeanOfNumCells(0, 0, 0, 0, n);
    FAIL() << "no error";
  } catch (const DARIMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"Tab\": negative or zero argument passed to HarmonicMean");
  }
  // A negative value in a cell that is not taken does not count.
  t.SetCellState(1, 3, 2);
  EXPECT_DOUBLE_EQ(t.HarmonicMeanOfNumCells(0, 0, 0, 0, n), 2.0 / 1.5);
}

TEST(TableCellStats, PercentilesAndQuartiles) {
  struct Case {
    std::vector<double> values;  // in any order
    double prob, percentile, q1, q2, q3;
  };
  const Case cases[] = {
      {{4, 2, 3, 1}, 50, 2.5, 1.25, 2.5, 3.75},
      {{4, 2, 3, 1}, 150, 4, 1.25, 2.5, 3.75},  // prob above 100 is 100
      {{4, 2, 3, 1}, -3, 1, 1.25, 2.5, 3.75},
      {{3, 1, 2}, 25, 1.5, 1, 2, 3},  // Q3's position 3 is beyond n - 1: the largest value
      {{9, 5}, 50, 7, 5, 7, 9},
      {{6}, 30, 6, 6, 6, 6},
  };
  for (const Case& c : cases) {
    TDataTable t;
    OneColumn(t, c.values);
    int n = -1;
    EXPECT_DOUBLE_EQ(t.PercentileOfNumCells(c.prob, 0, 0, 0, 0, n), c.percentile);
    EXPECT_EQ(n, static_cast<int>(c.values.size()));
    double q1 = -1, q2 = -1, q3 = -1;
    EXPECT_TRUE(t.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n));
    EXPECT_DOUBLE_EQ(q1, c.q1);
    EXPECT_DOUBLE_EQ(q2, c.q2);
    EXPECT_DOUBLE_EQ(q3, c.q3);
  }
  TDataTable t;
  Mixed(t);
  int n = -1;
  double q1 = -1, q2 = -1, q3 = -1;
  t.SetAllCellStates(2);
  EXPECT_EQ(t.PercentileOfNumCells(50, 0, 0, 0, 0, n), 0.0);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(t.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n));
  EXPECT_EQ(q1, 0.0);
  EXPECT_EQ(q3, 0.0);
  EXPECT_EQ(n, 0);
  // Marked by 4 + 8 in numeric columns.
  t.SetCellState(1, 2, 8);
  t.SetCellState(3, 4, 4);
  t.SetCellState(2, 1, 4);  // nominal: not taken
  EXPECT_EQ(t.PercentileOfMarkedCells(100, 0, 0, 0, 0, 12, n), 40.0);
  EXPECT_EQ(n, 2);
}

TEST(TableCellStats, BuffersThatCannotBeHadRaiseTheDocumentedErrors) {
  TDataTable t;
  t.SetName("Big");
  OneColumn(t, std::vector<double>(4096, 1.0));
  detail::SetAllocationCeiling(1024);
  int n = 0;
  double q = 0;
  EXPECT_THROW(t.PercentileOfNumCells(50, 0, 0, 0, 0, n), DARIMatrixError);
  EXPECT_THROW(t.QuartilesOfNumCells(0, 0, 0, 0, q, q, q, n), DARIDataTableError);
  detail::SetAllocationCeiling(0);
}

TEST(TableCellStats, CopyCellsToVector) {
  TDataTable t;
  Mixed(t);
  TVector v;
  // All number cells, any column, visiting order.
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, 255, &v), 9);
  const double all[] = {1, 3, 4, 2.5, 6, 8, 10, 30, 40};
  ASSERT_EQ(v.NrOfElem(), 9);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(v.Elem(i), all[i - 1]);
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, 4, &v), 1);
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_EQ(v.Elem(1), 4.0);
  // Nothing selected: a single 0.
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, 16, &v), 0);
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_EQ(v.Elem(1), 0.0);
  EXPECT_EQ(t.CopyCellsToVector(0, 0, 0, 0, 255, nullptr), 0);
}

TEST(TableCellStats, ColumnAndRowTests) {
  TDataTable t;
  Mixed(t);
  EXPECT_EQ(t.CountMarkedCellsInColumn(3, 2 + 128), 2);
  EXPECT_EQ(t.CountMarkedCellsInRow(3, 64 + 2), 2);
  EXPECT_EQ(t.CountMarkedCellsInColumn(4, 255), 0);
  EXPECT_EQ(t.CountMarkedCellsInRow(0, 255), 0);
  EXPECT_TRUE(t.IfColHasCellState(1, 4));
  EXPECT_FALSE(t.IfColHasCellState(2, 4 + 32));
  EXPECT_TRUE(t.IfRowHasCellState(1, 32));
  EXPECT_FALSE(t.IfRowHasCellState(5, 255));

  struct Case {
    std::vector<double> values;
    bool constant, dichotomous;
    double v1, v2;
  };
  const Case cases[] = {
      {{5, 5, 7, 5}, false, true, 5, 7},
      {{5, 7, 9}, false, false, 5, 7},
      {{3, 3, 3}, true, false, 3, 0},
      {{3}, true, false, 0, 0},  // fewer than two rows
  };
  for (const Case& c : cases) {
    TDataTable u;
    OneColumn(u, c.values);
    u.SetCellState(1, 1, 3);  // states are ignored
    double v1 = -1, v2 = -1;
    EXPECT_EQ(u.IsConstantColumn(1), c.constant);
    EXPECT_EQ(u.CheckDichotomousColumn(1, v1, v2), c.dichotomous);
    EXPECT_EQ(v1, c.v1);
    EXPECT_EQ(v2, c.v2);
  }
  double v1 = -1, v2 = -1;
  EXPECT_FALSE(t.IsConstantColumn(0));
  EXPECT_FALSE(t.CheckDichotomousColumn(7, v1, v2));
  EXPECT_EQ(v1, 0.0);
}

// Columns x = 1, 2, 3, 4 and y = 2, 4, 5, 9: Σ(x - 2.5)(y - 5) = 11,
// Σ(x - 2.5)^2 = 5, Σ(y - 5)^2 = 26, Σxy = 61, Σ(x - y)^2 = 34.
TEST(TableCovar, ModesByHand) {
  TDataTable t;
  t.Resize(2, 4);
  const double x[] = {1, 2, 3, 4}, y[] = {2, 4, 5, 9};
  for (int r = 1; r <= 4; ++r) {
    t.SetElem(1, r, x[r - 1]);
    t.SetElem(2, r, y[r - 1]);
  }
  struct Case {
    int mode;
    double xx, xy, yy;
  };
  const double r = 11.0 / std::sqrt(130.0);
  const Case cases[] = {
      {0, 30.0 / 3, 61.0 / 3, 126.0 / 3},
      {1, 5.0 / 3, 11.0 / 3, 26.0 / 3},
      {2, 1, r, 1},
      {3, 1, r * r, 1},
      {4, 0, 34.0 / 3, 0},
      {7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TMatrix cov;
    cov.Resize(3, 3);
    cov.Fill(-7);
    ASSERT_TRUE(t.CalcCovar(&cov, 1, 2, 0, 0, c.mode)) << c.mode;
    EXPECT_DOUBLE_EQ(cov.Elem(1, 1), c.xx) << c.mode;
    EXPECT_DOUBLE_EQ(cov.Elem(1, 2), c.xy) << c.mode;
    EXPECT_DOUBLE_EQ(cov.Elem(2, 1), c.xy) << c.mode;
    EXPECT_DOUBLE_EQ(cov.Elem(2, 2), c.yy) << c.mode;
    EXPECT_EQ(cov.Elem(3, 3), -7.0);  // only the leading m x m block
  }
}

TEST(TableCovar, RowsCountByTheStatesOfTheColumnsRead) {
  TDataTable t;
  t.Resize(4, 5);
  for (int r = 1; r <= 5; ++r) {
    t.SetElem(3, r, r);
    t.SetElem(4, r, 2.0 * r);
  }
  t.SetCellState(1, 1, 2);  // a column not read: no effect
  t.SetCellState(4, 5, 1);  // row 5 drops out of the pair (3, 4) only
  TMatrix cov;
  cov.Resize(2, 2);
  ASSERT_TRUE(t.CalcCovar(&cov, 3, 4, 0, 0, 0));
  EXPECT_DOUBLE_EQ(cov.Elem(1, 1), 55.0 / 4);      // Σr², rows 1..5
  EXPECT_DOUBLE_EQ(cov.Elem(2, 1), 2.0 * 30 / 3);  // Σ2r², rows 1..4
  EXPECT_DOUBLE_EQ(cov.Elem(2, 2), 4.0 * 30 / 3);

  // Identical columns: correlation 1 everywhere; all-zero columns: 0 off the diagonal.
  for (int r = 1; r <= 5; ++r) t.SetElem(4, r, r);
  t.SetCellState(4, 5, 0);
  ASSERT_TRUE(t.CalcCovar(&cov, 3, 4, 0, 0, 2));
  EXPECT_DOUBLE_EQ(cov.Elem(1, 2), 1.0);
  ASSERT_TRUE(t.CalcCovar(&cov, 1, 2, 0, 0, 2));
  EXPECT_EQ(cov.Elem(1, 2), 0.0);
  EXPECT_EQ(cov.Elem(1, 1), 1.0);

  // One counted row: 0 instead of a division by zero. The reversed row range is
  // normalised once for both passes.
  ASSERT_TRUE(t.CalcCovar(&cov, 3, 4, 2, 2, 1));
  EXPECT_EQ(cov.Elem(1, 2), 0.0);
  ASSERT_TRUE(t.CalcCovar(&cov, 3, 4, 5, 4, 1));  // rows 4, 5: mean 4.5
  EXPECT_DOUBLE_EQ(cov.Elem(1, 2), 0.5);
}

TEST(TableCovar, RefusesSmallMatricesStepsProgressAndStopsOnAbort) {
  TDataTable t;
  t.Resize(3, 3);
  TMatrix small;
  small.Resize(2, 2);
  small.Fill(5);
  EXPECT_FALSE(t.CalcCovar(&small, 1, 3, 0, 0, 0));
  EXPECT_EQ(small.Elem(2, 2), 5.0);
  EXPECT_FALSE(t.CalcCovar(nullptr, 1, 3, 0, 0, 0));

  TMatrix cov;
  cov.Resize(3, 3);
  cov.Fill(5);
  AbortMathProc = true;  // reset at the start
  ProcStat = 0;
  EXPECT_TRUE(t.CalcCovar(&cov, 1, 3, 0, 0, 1));
  EXPECT_EQ(ProcStat, 6.0);  // three mean steps, three main steps

  std::vector<double> seen;
  MathFeedBackProc = [&](double s) {
    seen.push_back(s);
    AbortMathProc = true;
  };
  ProcStat = 0;
  cov.Fill(5);
  EXPECT_FALSE(t.CalcCovar(&cov, 1, 3, 0, 0, 0));
  MathFeedBackProc = nullptr;
  AbortMathProc = false;
  EXPECT_EQ(seen, std::vector<double>{1.0});
  EXPECT_EQ(cov.Elem(1, 1), 0.0);  // the first column was done
  EXPECT_EQ(cov.Elem(2, 2), 5.0);
}

TEST(TableTransforms, StandardizeAndCentreColumns) {
  TDataTable t;
  t.Resize(3, 5);
  for (int r = 1; r <= 5; ++r) {
    t.SetElem(1, r, r);         // mean 3, variance 2.5
    t.SetElem(2, r, 10.0 * r);  // nominal: skipped
    t.SetElem(3, r, 7);         // variance 0: unchanged
  }
  t.SetMScaleType(2, stNominal);
  t.SetCellState(1, 5, 2);  // not a number cell: left alone, not counted
  t.SetElem(1, 5, 100);
  TVector means, sds;
  means.Resize(3);
  sds.Resize(3);
  means.Fill(-1);
  sds.Fill(-1);
  EventLog log;
  log.Attach(t);
  t.StandardizeNumCellColumns(&means, &sds);
  EXPECT_EQ(log.Count("change"), 1);
  // Column 1: 1, 2, 3, 4 -> mean 2.5, variance 5/3.
  const double sd = std::sqrt(5.0 / 3.0);
  EXPECT_DOUBLE_EQ(t.Elem(1, 1), -1.5 / sd);
  EXPECT_DOUBLE_EQ(t.Elem(1, 4), 1.5 / sd);
  EXPECT_EQ(t.Elem(1, 5), 100.0);
  EXPECT_EQ(t.Elem(2, 3), 30.0);
  EXPECT_EQ(t.Elem(3, 3), 7.0);
  EXPECT_EQ(means.Elem(1), 2.5);
  EXPECT_DOUBLE_EQ(sds.Elem(1), sd);
  EXPECT_EQ(means.Elem(2), -1.0);
  EXPECT_EQ(means.Elem(3), 7.0);
  EXPECT_EQ(sds.Elem(3), 0.0);

  t.MeanCenterNumCellColumns(nullptr);
  EXPECT_NEAR(t.Elem(1, 1) + t.Elem(1, 4), 0.0, 1e-15);
  EXPECT_EQ(t.Elem(3, 1), 0.0);
  EXPECT_EQ(t.Elem(2, 1), 10.0);
}

TEST(TableTransforms, StandardizeAndCentreRows) {
  TDataTable t;
  t.Resize(4, 2);
  const double row1[] = {1, 2, 3, 6};  // mean 3, variance 14/3
  for (int c = 1; c <= 4; ++c) {
    t.SetElem(c, 1, row1[c - 1]);
    t.SetElem(c, 2, 5);  // variance 0: unchanged
  }
  TVector means, sds;
  means.Resize(2);
  sds.Resize(2);
  t.StandardizeNumCellRows(&means, &sds);
  const double sd = std::sqrt(14.0 / 3.0);
  EXPECT_DOUBLE_EQ(t.Elem(1, 1), -2.0 / sd);
  EXPECT_DOUBLE_EQ(t.Elem(4, 1), 3.0 / sd);
  EXPECT_EQ(t.Elem(2, 2), 5.0);
  EXPECT_EQ(means.Elem(1), 3.0);
  EXPECT_DOUBLE_EQ(sds.Elem(1), sd);
  EXPECT_EQ(sds.Elem(2), 0.0);

  // An stUnknown column is left out of the mean but its number cells are centred.
  t.SetElem(1, 2, 1);
  t.SetMScaleType(1, stUnknown);
  t.MeanCenterNumCellRows(&means);
  EXPECT_EQ(means.Elem(2), 5.0);
  EXPECT_EQ(t.Elem(1, 2), -4.0);
  EXPECT_EQ(t.Elem(2, 2), 0.0);

  t.SetMScaleType(3, stOrdinal);
  t.SetElem(2, 2, 9);
  try {
    t.StandardizeNumCellRows(nullptr, nullptr);
    FAIL() << "no error";
  } catch (const DARIDataTableError& e) {
    EXPECT_STREQ(e.what(), "standardization of rows is not possible with nominal or ordinal variables");
  }
  try {
    t.MeanCenterNumCellRows(nullptr);
    FAIL() << "no error";
  } catch (const DARIDataTableError& e) {
    EXPECT_STREQ(e.what(), "mean centering of rows is not possible with nominal or ordinal variables");
  }
  EXPECT_EQ(t.Elem(2, 2), 9.0);
}

TEST(TableCellStates, BulkOperations) {
  TDataTable t;
  t.Resize(2, 2);
  t.SetCellState(1, 1, 64 + 2);
  t.SetCellState(2, 1, 255);
  t.SetCellState(1, 2, 128 + 8);
  EventLog log;
  log.Attach(t);
  t.ExchangeMarkings();
  EXPECT_EQ(t.CellState(1, 1), 128 + 2);
  EXPECT_EQ(t.CellState(2, 1), 255);
  EXPECT_EQ(t.CellState(1, 2), 64 + 8);
  t.UnmarkAllCells();
  EXPECT_EQ(t.CellState(2, 1), 63);
  EXPECT_EQ(t.CellState(1, 1), 2);
  t.InvertCellStates(0x0F);
  EXPECT_EQ(t.CellState(1, 1), 13);
  EXPECT_EQ(t.CellState(2, 2), 15);
  EXPECT_EQ(log.events, (std::vector<std::string>{"cellstate", "cellstate", "cellstate"}));

  log.Clear();
  // States 13, 7, 48, 15 (column-first): mask 32 hits one cell.
  EXPECT_EQ(t.FillMarkedCells(-3, 32), 1);
  EXPECT_EQ(t.Elem(2, 1), -3.0);
  EXPECT_EQ(t.Elem(1, 1), 0.0);
  EXPECT_EQ(log.events, (std::vector<std::string>{"change", "change"}));
  log.Clear();
  EXPECT_EQ(t.FillMarkedCells(1, 64), 0);
  EXPECT_TRUE(log.events.empty());
  t.SetAllCellStates(7);
  EXPECT_EQ(t.CountMarkedCellsInColumn(2, 4), 2);
}

// Cells far from zero: 1e15 + 1..5 has mean 1e15 + 3 and variance 2.5
// exactly (plain sums of squares gave 0), also row by row when standardising.
// A NaN among the cells makes the percentile and quartiles NaN in any order.
TEST(TableCellStats, FarFromZeroAndNaN) {
  TDataTable t;
  OneColumn(t, {1e15 + 4, 1e15 + 1, 1e15 + 5, 1e15 + 3, 1e15 + 2});
  double mean = 0, var = 0;
  EXPECT_EQ(t.MeanVarOfNumCells(0, 0, 0, 0, mean, var), 5);
  EXPECT_EQ(mean, 1e15 + 3);
  EXPECT_EQ(var, 2.5);
  TDataTable rows;
  rows.Resize(5, 1);
  for (int c = 1; c <= 5; ++c) rows.SetElem(c, 1, 1e15 + c);
  TVector means, sds;
  rows.StandardizeNumCellRows(&means, &sds);
  EXPECT_EQ(means.Elem(1), 1e15 + 3);
  EXPECT_EQ(sds.Elem(1), std::sqrt(2.5));
  for (int c = 1; c <= 5; ++c) EXPECT_NEAR(rows.Elem(c, 1), (c - 3) / std::sqrt(2.5), 1e-15) << c;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& values : {std::vector<double>{1, 2, nan, 3}, std::vector<double>{4, 3, 2, 1, nan}}) {
    OneColumn(t, values);
    int n = 0;
    EXPECT_TRUE(std::isnan(t.PercentileOfNumCells(25, 0, 0, 0, 0, n)));
    double q1 = 0, q2 = 0, q3 = 0;
    t.QuartilesOfNumCells(0, 0, 0, 0, q1, q2, q3, n);
    EXPECT_TRUE(std::isnan(q1) && std::isnan(q2) && std::isnan(q3));
  }
}

}  // namespace
}  // namespace dari
