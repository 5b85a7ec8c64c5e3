// The statistics kernels on the run shapes the containers do not use yet:
// strided runs, runs of several pieces and int32 runs.
#include "dari/math1/internal/run_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

}  // namespace
}  // namespace dari
