// The statistics kernels on the run shapes the containers do not use yet:
// strided runs, runs of several pieces and int32 runs.
#include "dari/math1/internal/run_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace dari {
namespace {

using detail::TRun;

// 1..10 stored every third slot, the gaps holding values that must not be read.
std::vector<double> StridedOneToTen() {
  std::vector<double> buf(28, 1e300);
  for (int k = 0; k < 10; ++k) buf[static_cast<size_t>(3 * k)] = k + 1;
  return buf;
}

TEST(RunStats, StridedRunReadsOnlyItsValues) {
  const std::vector<double> buf = StridedOneToTen();
  const TRun<double> run = detail::StridedRun(buf.data(), 10, 3);
  double mean = 0, var = 0;
  ASSERT_TRUE(detail::RunMeanVar(run, detail::TMeanVarRule{}, mean, var));
  EXPECT_EQ(mean, 5.5);
  EXPECT_EQ(var, 82.5 / 9.0);  // sum of squared deviations 82.5, divisor N - 1
  const std::vector<double> sorted = detail::SortedRunCopy(run, [] { throw std::bad_alloc(); });
  EXPECT_EQ(sorted, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  double q1, q2, q3;
  ASSERT_TRUE(detail::QuartilesOfSorted(std::span<const double>(sorted), {}, q1, q2, q3));
  EXPECT_EQ(q1, 2.75);  // positions 2.75, 5.5, 8.25
  EXPECT_EQ(q2, 5.5);
  EXPECT_EQ(q3, 8.25);
  EXPECT_EQ(detail::InterpolatedPercentileOfSorted(std::span<const double>(sorted), 50.0), 5.5);
  // Harmonic mean of 1..10: 10 / H_10 with H_10 = 7381/2520.
  EXPECT_NEAR(detail::RunHarmonicMean(run, detail::TSumOrder::Lanes, [] { FAIL(); }), 25200.0 / 7381.0,
              1e-15);
}

TEST(RunStats, LanesRestartWithEveryPiece) {
  // 2^53 + 1 rounds to 2^53 (ties to even), 2^53 + 2 is exact. One piece
  // {2^53, 0, 1, 1}: lanes 2^53, 0, 1, 1 combine as (2^53 + 0) + (1 + 1).
  // Two pieces {2^53, 0}, {1, 1}: lane 0 = 2^53 + 1, lane 1 = 0 + 1, both
  // roundings lose the ones.
  const double big = 9007199254740992.0;
  const double block[4] = {big, 0.0, 1.0, 1.0};
  const auto id = [](double x) { return x; };
  EXPECT_EQ(detail::RunSum(detail::ContiguousRun(block, 4), detail::TSumOrder::Lanes, id), big + 2.0);
  EXPECT_EQ(detail::RunSum(detail::ColumnBlockRun(block, 2, 2, 2), detail::TSumOrder::Lanes, id), big);
  // In sequence: ((2^53 + 0) + 1) + 1, each one lost.
  EXPECT_EQ(detail::RunSum(detail::ContiguousRun(block, 4), detail::TSumOrder::Sequential, id), big);
}

TEST(RunStats, IntegerRunsAndEmptyRuns) {
  // A 3 x 2 block of int32 with column stride 4: columns {1, 2, 3} and {5, 6, 7}.
  const int32_t block[7] = {1, 2, 3, -99, 5, 6, 7};
  const TRun<int32_t> run = detail::ColumnBlockRun(block, 3, 2, 4);
  double mean = 0, var = 0;
  ASSERT_TRUE(detail::RunMeanVar(run, detail::TMeanVarRule{}, mean, var));
  EXPECT_EQ(mean, 4.0);
  EXPECT_EQ(var, 28.0 / 5.0);  // deviations -3 -2 -1 1 2 3
  EXPECT_EQ(detail::RunCopy<double>(run, [] { FAIL(); }), (std::vector<double>{1, 2, 3, 5, 6, 7}));
  double skew = 1, kurt = 1;
  EXPECT_TRUE(detail::RunSkewKurt<Extended>(run, detail::kVectorSkewKurtRule, skew, kurt));
  EXPECT_EQ(skew, 0.0);  // symmetric
  // Geometric mean raises through the caller's callback.
  const int32_t withNegative[3] = {4, -1, 2};
  EXPECT_THROW(detail::RunGeometricMean(detail::ContiguousRun(withNegative, 3), detail::TSumOrder::Lanes,
                                        [] { throw std::domain_error("negative"); }),
               std::domain_error);
  // An empty run leaves the outputs alone and gives the start values.
  const TRun<double> empty = detail::ColumnBlockRun<double>(nullptr, 0, 5, 0);
  mean = var = 7;
  EXPECT_FALSE(detail::RunMeanVar(empty, detail::TMeanVarRule{}, mean, var));
  EXPECT_EQ(mean, 7);
  EXPECT_EQ(detail::RunGeometricMean(empty, detail::TSumOrder::Lanes, [] { FAIL(); }), 0.0);
}

// Values far from zero compared with their spread: plain sums of squares lose
// everything (1e15 + 1..5 gave 0), the shifted sums nothing. Exact references:
// 1e15 + 1..5 and 2147483640..2147483644 have variance 2.5 (deviations
// -2..2); 1e9 + (37 i mod 11 - 5) / 4, i = 0..999, has variance
// 833833/1332000 (python3 fractions).
TEST(RunStats, VarianceFarFromZero) {
  std::vector<double> five, spaced(13, -1e300), wide;
  for (int k = 1; k <= 5; ++k) five.push_back(1e15 + k);
  for (int k = 0; k < 5; ++k) spaced[static_cast<size_t>(3 * k)] = 1e15 + k + 1;
  for (int i = 0; i < 1000; ++i) wide.push_back(1e9 + ((i * 37) % 11 - 5) / 4.0);
  const struct {
    const char* what;
    TRun<double> run;
    double mean, variance;
  } cases[] = {
      {"contiguous", detail::ContiguousRun(five.data(), 5), 1e15 + 3, 2.5},
      {"strided", detail::StridedRun(spaced.data(), 5, 3), 1e15 + 3, 2.5},
      {"one value per piece", detail::ColumnBlockRun(spaced.data(), 1, 5, 3), 1e15 + 3, 2.5},
      {"1000 around 1e9", detail::ContiguousRun(wide.data(), 1000), 999999999.9995, 833833.0 / 1332000.0},
      {"250 x 4 block", detail::ColumnBlockRun(wide.data(), 250, 4, 250), 999999999.9995, 833833.0 / 1332000.0},
  };
  for (const auto& c : cases) {
    double mean = 0, var = 0;
    ASSERT_TRUE(detail::RunMeanVar(c.run, detail::TMeanVarRule{}, mean, var)) << c.what;
    EXPECT_NEAR(mean, c.mean, 1e-6) << c.what;
    EXPECT_NEAR(var, c.variance, 1e-12 * c.variance) << c.what;
  }
  const int32_t ints[5] = {2147483640, 2147483641, 2147483642, 2147483643, 2147483644};
  double mean = 0, var = 0;
  ASSERT_TRUE(detail::RunMeanVar(detail::ContiguousRun(ints, 5), detail::TMeanVarRule{}, mean, var));
  EXPECT_EQ(mean, 2147483642.0);
  EXPECT_EQ(var, 2.5);
  // A leading NaN or infinity is not the shift: the mean stays what it was.
  const double inf = std::numeric_limits<double>::infinity();
  const double lead[4] = {inf, 1e15 + 1, 1e15 + 2, 1e15 + 3};
  ASSERT_TRUE(detail::RunMeanVar(detail::ContiguousRun(lead, 4), detail::TMeanVarRule{}, mean, var));
  EXPECT_EQ(mean, inf);
}

// A NaN anywhere among the values: every order statistic is NaN, whatever the
// order (before, (1, 2, NaN, 3) gave a 25th percentile of 1.75 and the median
// of (NaN, 1, 2, 3, 4) differed from that of (4, 3, 2, 1, NaN)).
TEST(RunStats, NaNGivesNaNForEveryOrderStatistic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> orders[] = {
      {1, 2, nan, 3}, {nan, 1, 2, 3, 4}, {4, 3, 2, 1, nan}, {nan, nan, 5}, {2, 2, 7, nan, 7, 7}};
  for (const std::vector<double>& v : orders) {
    const TRun<double> run = detail::ContiguousRun(v.data(), static_cast<int64_t>(v.size()));
    const std::vector<double> s = detail::SortedRunCopy(run, [] { throw std::bad_alloc(); });
    const std::span<const double> sorted(s);
    for (double prob : {0.0, 25.0, 50.0, 100.0}) {
      EXPECT_TRUE(std::isnan(detail::InterpolatedPercentileOfSorted(sorted, prob))) << prob;
      std::vector<double> copy = v;
      EXPECT_TRUE(std::isnan(detail::RankSelect(copy, prob))) << prob;
    }
    double q1 = 0, q2 = 0, q3 = 0;
    for (const bool before : {false, true}) {
      ASSERT_TRUE(detail::QuartilesOfSorted(sorted, {.InterpolateBeforeFirst = before}, q1, q2, q3));
      EXPECT_TRUE(std::isnan(q1) && std::isnan(q2) && std::isnan(q3));
    }
    EXPECT_TRUE(std::isnan(detail::ModeOfSorted(sorted)));
  }
}

}  // namespace
}  // namespace dari
