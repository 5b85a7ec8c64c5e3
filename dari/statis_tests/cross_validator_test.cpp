/*
 * Exercises TCrossValidator on a small fixture in which X is the row number and Y follows from it
 * exactly, so handlers can return exact or deliberately wrong predictions. The tests cover the
 * order of the argument checks, leave-one-out coverage and exact result values, the cap on the
 * test size and disjoint test sets, short responses and failing model handlers, aborting and the
 * -1 fill, and the running flag after a handler throws.
 */
#include "dari/statis_tests/cross_validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace dari {
namespace {

// X: one column, row r holds r. Y: column 1 holds 2r, column 2 the class (1 for even r).
struct TFixture {
  TMatrix X, Y;
  explicit TFixture(int rows) {
    // Resize and SetVal take the column first and the row second, matching GetVal(c, p) in
    // Execute.
    X.Resize(1, rows);
    Y.Resize(2, rows);
    for (int r = 1; r <= rows; ++r) {
      X.SetVal(1, r, r);
      Y.SetVal(1, r, 2.0 * r);
      Y.SetVal(2, r, r % 2 == 0 ? 1.0 : 0.0);
    }
  }
};

TEST(CrossValidator, ChecksInOrder) {
  TCrossValidator cv;
  TFixture f(4);
  TMatrix three;
  three.Resize(1, 3);
  // Returns the message of the DARIStatisError that is raised, so each step can supply one more
  // prerequisite and check which check fires next.
  auto message = [&cv] {
    try {
      cv.Execute();
    } catch (const DARIStatisError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  cv.SetXMat(&f.X);
  // XMat is set but YMat is not, so the first check still fires.
  EXPECT_EQ(message(), "TCrossValidator.Execute: data matrix not assigned");
  // Three rows against the fixture's four trips the row-count check.
  cv.SetYMat(&three);
  EXPECT_EQ(message(), "TCrossValidator.Execute: number of rows of XMat and YMat not equal");
  cv.SetYMat(&f.Y);
  EXPECT_EQ(message(), "TCrossValidator: OnModelApplyRequest event is not assigned");
  cv.SetOnModelApplyRequest([](TObject*, int, const TDoubleArray&, TDoubleArray&) {});
  EXPECT_EQ(message(), "TCrossValidator: OnModelCreateRequest event is not assigned");
  // Every throw happens before the running guard is created, so the flag never turns on.
  EXPECT_FALSE(cv.IsExecuting());
}

TEST(CrossValidator, LeaveOneOutPredictsEveryRowOnce) {
  TFixture f(7);
  TCrossValidator cv;
  cv.SetXMat(&f.X);
  cv.SetYMat(&f.Y);
  // A size of 1 gives 7 rounds, each with a training set of the other 6 rows.
  cv.SetSizeTestSet(1);
  std::vector<int> predicted;
  std::vector<TIntArray> trainingSets;
  cv.SetOnModelCreateRequest([&](TObject* sender, int, const TIntArray& rows, bool& ok) {
    EXPECT_EQ(sender, &cv);
    EXPECT_TRUE(cv.IsExecuting());
    trainingSets.push_back(rows);
    ok = true;
  });
  // Column 1 predicted 1 too high; column 2 predicted as class 1 for r >= 4.
  cv.SetOnModelApplyRequest([&](TObject*, int, const TDoubleArray& x, TDoubleArray& y) {
    // The response arrives already sized to the two YMat columns.
    ASSERT_EQ(y.size(), 2u);
    predicted.push_back(static_cast<int>(x[0]));
    y[0] = 2.0 * x[0] + 1.0;
    y[1] = x[0] >= 4 ? 1.0 : 0.0;
  });
  ASSERT_TRUE(cv.Execute());
  EXPECT_FALSE(cv.IsExecuting());
  std::vector<int> sorted = predicted;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  for (const TIntArray& rows : trainingSets) {
    EXPECT_EQ(rows.size(), 6u);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  }
  // Every column-1 prediction is off by exactly 1, so PRESS is 7 and sqrt(7/7) = 1.
  EXPECT_NEAR(cv.RMSEP(1), 1.0, 1e-15);
  // Classes 0 1 0 1 0 1 0 against predictions 0 0 0 1 1 1 1: TP 2 (4, 6), FN 1 (2),
  // TN 2 (1, 3), FP 2 (5, 7); RMSEP sqrt(3/7).
  EXPECT_NEAR(cv.TPRate(2), 2.0 / 3.0, 1e-15);
  // FP 2 over FP + TN = 4.
  EXPECT_NEAR(cv.FPRate(2), 0.5, 1e-15);
  // Column 2 misses rows 2, 5 and 7 by 1 each, so PRESS is 3.
  EXPECT_NEAR(cv.RMSEP(2), std::sqrt(3.0 / 7.0), 1e-15);
}

TEST(CrossValidator, TestSizeIsLoweredAndSetsAreDisjoint) {
  TFixture f(10);
  TCrossValidator cv;
  cv.SetXMat(&f.X);
  cv.SetYMat(&f.Y);
  // With 10 rows the cap is 10/2 + 1 = 6.
  cv.SetSizeTestSet(20);
  std::vector<size_t> testSizes;
  std::vector<int> count(11, 0);
  cv.SetOnModelCreateRequest([&](TObject*, int, const TIntArray& rows, bool& ok) {
    // The test size is recovered as the row count minus the training rows.
    testSizes.push_back(10 - rows.size());
    ok = true;
  });
  cv.SetOnModelApplyRequest([&](TObject*, int, const TDoubleArray& x, TDoubleArray& y) {
    ++count[static_cast<size_t>(x[0])];
    y = {2.0 * x[0], 0.0};
  });
  ASSERT_TRUE(cv.Execute());
  EXPECT_EQ(cv.SizeTestSet(), 6);
  // The first round draws 6 rows; the 4 left are at most 6, so the second round takes them all.
  EXPECT_EQ(testSizes, (std::vector<size_t>{6, 4}));
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(count[static_cast<size_t>(r)], 1) << r;
  // Column 1 is predicted exactly on every row.
  EXPECT_EQ(cv.RMSEP(1), 0.0);
}

TEST(CrossValidator, ShortResponseAndFailedModels) {
  TFixture f(6);
  TCrossValidator cv;
  cv.SetXMat(&f.X);
  cv.SetYMat(&f.Y);
  // With 6 rows and size 2 there are 3 rounds. Creations 1 and 3 succeed, which gives 4 apply
  // calls.
  cv.SetSizeTestSet(2);
  int creations = 0, applications = 0;
  // Every other model fails: its test rows are neither predicted nor drawn again.
  cv.SetOnModelCreateRequest([&](TObject*, int, const TIntArray&, bool& ok) { ok = ++creations % 2 == 1; });
  cv.SetOnModelApplyRequest([&](TObject*, int, const TDoubleArray& x, TDoubleArray& y) {
    ++applications;
    // Execute pads the one-element response back to two, so column 2 is predicted as 0.
    y = {2.0 * x[0]};  // no value for column 2: read as 0
  });
  ASSERT_TRUE(cv.Execute());
  EXPECT_EQ(creations, 3);
  EXPECT_EQ(applications, 4);
  // Rows of the failed set add nothing to PRESS, and the predicted rows are exact.
  EXPECT_EQ(cv.RMSEP(1), 0.0);

  // A handler that never succeeds still ends the run.
  cv.SetOnModelCreateRequest([](TObject*, int, const TIntArray&, bool& ok) { ok = false; });
  // All 3 rounds fail, so nothing is predicted and every counter stays 0.
  ASSERT_TRUE(cv.Execute());
  EXPECT_EQ(cv.RMSEP(1), 0.0);
  EXPECT_EQ(cv.TPRate(2), 0.0);
  // No negatives were counted, so the rate defaults to 1.
  EXPECT_EQ(cv.FPRate(2), 1.0);
}

TEST(CrossValidator, AbortAndResultsAfterSettingTheSize) {
  TFixture f(8);
  TCrossValidator cv;
  cv.SetXMat(&f.X);
  cv.SetYMat(&f.Y);
  cv.SetOnModelCreateRequest([](TObject*, int, const TIntArray&, bool& ok) { ok = true; });
  int applications = 0;
  cv.SetOnModelApplyRequest([&](TObject*, int, const TDoubleArray&, TDoubleArray& y) {
    ++applications;
    y = {0.0, 0.0};
  });
  // The abort is requested after the first predicted row.
  cv.SetOnCheckAbort([](TObject*, bool& abort) { abort = true; });
  EXPECT_FALSE(cv.Execute());
  EXPECT_EQ(applications, 1);
  // Every result is -1: no RMSEP, rates from the -1 counts (-1/-2).
  EXPECT_EQ(cv.RMSEP(1), 0.0);
  // The -1 fill makes TP/(TP + FN) = -1/-2.
  EXPECT_EQ(cv.TPRate(1), 0.5);
  EXPECT_EQ(cv.FPRate(1), 0.5);

  cv.SetOnCheckAbort(nullptr);
  // A full run replaces the -1 results with real counts.
  ASSERT_TRUE(cv.Execute());
  // Setting the size refills every result with -1, whatever the last run produced.
  cv.SetSizeTestSet(0);
  EXPECT_EQ(cv.SizeTestSet(), 1);
  EXPECT_EQ(cv.RMSEP(2), 0.0);
  EXPECT_EQ(cv.TPRate(2), 0.5);
}

TEST(CrossValidator, HandlerExceptionClearsTheRunningFlag) {
  TFixture f(4);
  TCrossValidator cv;
  cv.SetXMat(&f.X);
  cv.SetYMat(&f.Y);
  cv.SetOnModelCreateRequest([](TObject*, int, const TIntArray&, bool& ok) { ok = true; });
  cv.SetOnModelApplyRequest(
      [](TObject*, int, const TDoubleArray&, TDoubleArray&) { throw std::runtime_error("model"); });
  EXPECT_THROW(cv.Execute(), std::runtime_error);
  // The guard's destructor clears the flag while the exception unwinds out of Execute.
  EXPECT_FALSE(cv.IsExecuting());
}

}  // namespace
}  // namespace dari
