/*
 * Tests TRandGen: resolution clamping and its reset of every cell, clamping of stored
 * probabilities, the mapping between cells and positions (also with equal borders), the built-in
 * shapes, rescaling, and sampling. The sampling tests seed the process-wide uniform generator so
 * their draws repeat; the last one replays the exact draw sequence to count candidates.
 */
#include "dari/statis_tests/rand_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

TEST(RandGen, ResolutionAndProbabilityClamp) {
  TRandGen g;
  EXPECT_EQ(g.Resolution(), 500);
  // Set before the resizes to show they wipe it: every cell reads 1.0 afterwards.
  g.SetProbability(3, 0.25);
  struct Case {
    int set, stored;
  };
  // 5 and 10000 are clamped to 10 and 4000; 37 is kept.
  for (const Case c : {Case{5, 10}, Case{10000, 4000}, Case{37, 37}}) {
    g.SetResolution(c.set);
    EXPECT_EQ(g.Resolution(), c.stored);
    for (int i = 1; i <= c.stored; ++i) ASSERT_EQ(g.Probability(i), 1.0) << i;
  }
  EXPECT_EQ(g.Probability(0), 0.0);
  EXPECT_EQ(g.Probability(38), 0.0);
  g.SetProbability(3, 1.7);
  EXPECT_EQ(g.Probability(3), 1.0);
  g.SetProbability(3, -0.2);
  EXPECT_EQ(g.Probability(3), 0.0);
  g.SetProbability(4, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(g.Probability(4), 0.0);
  g.SetProbability(38, 0.5);  // outside: ignored
  EXPECT_EQ(g.Probability(38), 0.0);
}

TEST(RandGen, LambdaAndIndexOfLambda) {
  TRandGen g;
  g.SetHighBorder(10.0);
  EXPECT_EQ(g.Lambda(1), 0.0);
  EXPECT_EQ(g.Lambda(0), 0.0);
  EXPECT_EQ(g.Lambda(501), 10.0);
  EXPECT_DOUBLE_EQ(g.Lambda(251), 5.0);
  struct Case {
    double lambda;
    int index;
  };
  // Cells are 0.02 wide: 0.03 falls in cell 2, 9.999 gives floor(499.95) = 499 and cell 500, and
  // 10.0 itself counts as above the range.
  for (const Case c : {Case{0.03, 2}, Case{0.0, 1}, Case{10.0, 501}, Case{-1.0, 0}, Case{10.5, 501},
                       Case{9.999, 500}, Case{std::nan(""), 0}})
    EXPECT_EQ(g.IndexOfLambda(c.lambda), c.index) << c.lambda;
}

TEST(RandGen, EqualBordersNeverDivideByZero) {
  TRandGen g;  // both borders 0
  // Both borders 0: every value from 0 up returns R + 1 = 501.
  EXPECT_EQ(g.IndexOfLambda(0.0), 501);
  EXPECT_EQ(g.IndexOfLambda(-1.0), 0);
  EXPECT_EQ(g.IndexOfLambda(1.0), 501);
  EXPECT_EQ(g.Lambda(7), 0.0);
  EXPECT_EQ(g.GetRandNum(), 0.0);
  g.SetLowBorder(2.5);
  g.SetHighBorder(2.5);
  EXPECT_EQ(g.Random(), 2.5);
}

TEST(RandGen, ShapesStoreNonFiniteValuesAsZero) {
  TRandGen g;
  g.SetResolution(10);
  g.SetLowBorder(0.0);
  g.SetHighBorder(5.0);
  g.NormalDistri(1.0, 0.0);  // s = 0: 0/0 at the mean
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(g.Probability(i), 0.0) << i;
  g.NormalDistri(1.0, 2.0);
  // Ten cells on [0, 5] are 0.5 wide: cell 1 starts at 0, where exp(-(0 - 1)^2/8) = exp(-0.125),
  // and cell 3 starts at the mean 1.
  EXPECT_NEAR(g.Probability(1), std::exp(-0.125), 1e-15);  // x = 0
  EXPECT_NEAR(g.Probability(3), 1.0, 1e-15);               // x = 1
  g.Chi2Distri(1);                                         // pole at 0
  EXPECT_EQ(g.Probability(1), 0.0);
  EXPECT_NEAR(g.Probability(3), std::exp(-0.5) / std::sqrt(2.0 * std::numbers::pi), 1e-8);  // x = 1
  g.Chi2Distri(2);
  // Chi-square with 2 degrees of freedom has density exp(-x/2)/2, which is 0.5 at x = 0.
  EXPECT_NEAR(g.Probability(1), 0.5, 1e-12);
  g.FDistri(2, 2);  // density 1/(1 + x)^2, 0 at x = 0
  EXPECT_EQ(g.Probability(1), 0.0);
  EXPECT_NEAR(g.Probability(3), 0.25, 1e-8);
  g.WeibullDistri(1.0, 2.0);  // exp(-x/2)/2
  EXPECT_NEAR(g.Probability(3), 0.5 * std::exp(-0.5), 1e-12);
  g.SetLowBorder(-1.0);
  // From here cells are 0.2 wide, so cell 6 starts at x = 0.
  g.SetHighBorder(1.0);
  g.tDistri(1);  // Cauchy at x = 0 (cell 6)
  EXPECT_NEAR(g.Probability(6), 1.0 / std::numbers::pi, 1e-8);
  g.UniformDistri();
  EXPECT_EQ(g.Probability(10), 1.0);
}

TEST(RandGen, NormalizeAndStandardize) {
  TRandGen g;
  g.SetResolution(10);
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, 0.5);
  g.Normalize();  // constant: unchanged
  EXPECT_EQ(g.Probability(1), 0.5);
  g.SetProbability(2, 0.7);
  g.SetProbability(3, 0.3);
  g.Normalize();
  // (0.5 - 0.3)/(0.7 - 0.3) = 0.5.
  EXPECT_NEAR(g.Probability(1), 0.5, 1e-15);
  EXPECT_EQ(g.Probability(2), 1.0);
  EXPECT_EQ(g.Probability(3), 0.0);
  // The largest cell is already 1, so Standardize succeeds and changes nothing.
  EXPECT_TRUE(g.Standardize());
  g.SetHighBorder(10.0);
  g.WeibullDistri(2.0, 3.0);
  EXPECT_TRUE(g.Standardize());
  double largest = 0.0;
  for (int i = 1; i <= 10; ++i) largest = std::max(largest, g.Probability(i));
  EXPECT_EQ(largest, 1.0);
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, 0.0);
  EXPECT_FALSE(g.Standardize());
  EXPECT_EQ(g.Probability(5), 0.0);
}

TEST(RandGen, SamplingFollowsTheTable) {
  TRandGen g;
  g.SetResolution(10);
  g.SetHighBorder(10.0);
  // Only cells 3 and 4 are non-zero: p(3) = 1, p(4) = 0. Candidates in cell 3 are accepted
  // with probability 1 - r, in cell 2 with probability r, elsewhere never.
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, i == 3 ? 1.0 : 0.0);
  // A fixed seed makes the 20000 draws repeatable.
  SeedUniformRandom(7);
  int inCell2 = 0, inCell3 = 0;
  double mean3 = 0.0;
  const int draws = 20000;
  for (int t = 0; t < draws; ++t) {
    const double x = g.GetRandNum();
    ASSERT_TRUE(x >= 1.0 && x < 3.0) << x;
    if (x < 2.0) {
      ++inCell2;
    } else {
      ++inCell3;
      mean3 += x;
    }
  }
  // Equal shares; inside cell 3 the density falls linearly: mean 2 + 1/3.
  EXPECT_NEAR(static_cast<double>(inCell2) / draws, 0.5, 0.02);
  EXPECT_NEAR(mean3 / inCell3, 2.0 + 1.0 / 3.0, 0.02);
}

TEST(RandGen, AllZeroTableGivesUpAfter100001Candidates) {
  TRandGen g;
  g.SetResolution(10);
  g.SetHighBorder(10.0);
  for (int i = 1; i <= 10; ++i) g.SetProbability(i, 0.0);
  SeedUniformRandom(11);
  // p(k) = 0 everywhere gives b = 0, and no uniform number is below 0, so every candidate is
  // rejected.
  const double x = g.GetRandNum();
  const double next = UniformRandom();
  // Each rejected candidate takes a cell, a position and an acceptance draw.
  SeedUniformRandom(11);
  int k = 0;
  double r = 0.0;
  for (int c = 0; c < 100001; ++c) {
    k = UniformRandomInt(10) + 1;
    r = UniformRandom();
    UniformRandom();
  }
  // Cells are 1 wide from 0, so the result is k - 1 + r of the last candidate; the matching next
  // draw shows no extra number was taken.
  EXPECT_DOUBLE_EQ(x, k - 1 + r);
  EXPECT_EQ(next, UniformRandom());
}

}  // namespace
}  // namespace dari
