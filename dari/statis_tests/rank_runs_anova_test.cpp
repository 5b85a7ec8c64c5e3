// Reference values: exact null distributions enumerated offline with python3
// (fractions, itertools), least-squares parabolas fitted with numpy, scipy's one-way
// analysis of variance, and hand computations.
#include "dari/statis_tests/rank_runs_anova.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dari/base/constants.h"

namespace dari {
namespace {

// Checks each function of the rank, runs and variance module against reference values and against
// its sentinel codes for invalid input. The two helpers fill a vector from index 1 in list order.
// The tests pass the vectors by raw pointer while the unique_ptr keeps ownership, so a temporary
// such as MakeVector({1, 2}).get() lives only to the end of its full expression. Output parameters
// are preset, sometimes to -9 or -99, so a test can tell whether a failing call wrote them.
std::unique_ptr<TVector> MakeVector(std::initializer_list<double> values) {
  auto v = std::make_unique<TVector>();
  v->Resize(static_cast<int>(values.size()));
  int i = 1;
  for (double x : values) v->SetVal(i++, x);
  return v;
}

// Same as MakeVector but for integer labels, as Anova1F takes its groups.
std::unique_ptr<TIntVector> MakeIntVector(std::initializer_list<int32_t> values) {
  auto v = std::make_unique<TIntVector>();
  v->Resize(static_cast<int>(values.size()));
  int i = 1;
  for (int32_t x : values) v->SetVal(i++, x);
  return v;
}

// Cases cover a tabulated row at and between its columns, the smallest and largest n of the table
// range, and the smallest alpha. The one-sided case at 0.05 is read at ln(0.10), so n = 25 gives
// the 0.10 column of its exact row, 100.
TEST(Wilcoxon, QuantileFromTheTableRows) {
  struct Case {
    int n;
    double alpha;
    bool twoSided;
    int expected;
  };
  const Case cases[] = {
      {8, 0.05, true, 3},                                // three columns: the parabola passes through them
      {20, 0.05, true, 52},                              // the table value
      {20, 0.03, true, 47},                              // fit 46.95
      {11, 0.2, true, 16},                               // fit 15.91
      {100, 0.001, true, 1578}, {25, 0.05, false, 100},  // row 25 is not tabulated: exact row 100 89 76 68 45
      {57, 0.01, true, 504},                             // exact row 618 579 535 504 420
      {98, 0.0005, true, 1462},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WilcoxonSRQuantile(c.n, c.alpha, c.twoSided), c.expected) << c.n << " " << c.alpha;
}

// A tolerance of 1 lets the result differ by one from the exact row at each column level.
TEST(Wilcoxon, UntabulatedRowsAreTheExactCriticalValues) {
  // At a column level the fit reproduces the row; rows 23 and 25 of the exact
  // distribution are 83 73 62 54 35 and 100 89 76 68 45.
  const double alphas[] = {0.10, 0.05, 0.02, 0.01, 0.001};
  const int row23[] = {83, 73, 62, 54, 35};
  const int row25[] = {100, 89, 76, 68, 45};
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(WilcoxonSRQuantile(23, alphas[j], true), row23[j], 1) << j;
    EXPECT_NEAR(WilcoxonSRQuantile(25, alphas[j], true), row25[j], 1) << j;
  }
  // At the smallest level the result stays above 0 for every row from 23 to 98, so the clamp to 0
  // never decides these results.
  for (int n = 23; n <= 98; ++n) EXPECT_GT(WilcoxonSRQuantile(n, 0.001, true), 0) << n;
}

// Worked for n = 101, two-sided 0.05: 101*102/4 = 2575.5 and sqrt(101*102*203/24) = 295.19, so
// 2575.5 - 1.96*295.19 = 1996.93, which rounds to 1997.
TEST(Wilcoxon, NormalApproximationAndInvalidInput) {
  // n(n+1)/4 - z sqrt(n(n+1)(2n+1)/24): 1996.94 and 55105.48.
  EXPECT_EQ(WilcoxonSRQuantile(101, 0.05, true), 1997);
  EXPECT_EQ(WilcoxonSRQuantile(500, 0.01, false), 55105);
  // 2.49e11 does not fit an integer; n(n+1)(2n+1) is formed without overflow.
  EXPECT_EQ(WilcoxonSRQuantile(1000000, 0.05, true), -1);
  // Each remaining call breaks one bound: n below 8, n above 1000000, alpha below 0.0005, alpha
  // above 0.2, and a NaN alpha, which also fails the range check.
  EXPECT_EQ(WilcoxonSRQuantile(7, 0.05, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(1000001, 0.05, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.0004, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(20, 0.21, true), -1);
  EXPECT_EQ(WilcoxonSRQuantile(20, std::nan(""), true), -1);
}

// Reference values from scipy's ttest_rel/ttest_ind and, for Welch's version, the
// Student distribution at the truncated degrees of freedom (6 of 6.915).
TEST(TTest, ThreeVersions) {
  auto a = MakeVector({5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3});
  auto b = MakeVector({4.1, 4.5, 5.0, 4.7, 4.3, 5.2, 4.4});
  auto c = MakeVector({3.2, 4.1, 3.9, 5.0, 4.4});
  double m1 = 0, s1 = 0, m2 = 0, s2 = 0, diff = 0, se = 0, t = 0;
  int df = 0;
  // Paired: df = 7 - 1 = 6, and MeanDiff is the mean of the seven differences a_i - b_i.
  EXPECT_NEAR(Perform2SampleTTest(a.get(), b.get(), ttPaired, true, m1, s1, m2, s2, diff, se, t, df),
              0.002001365414151498, 1e-9);
  EXPECT_NEAR(t, 5.206921662078347, 1e-12);
  EXPECT_NEAR(diff, 0.9428571428571428, 1e-14);
  EXPECT_NEAR(se, 0.18107765087458613, 1e-14);
  EXPECT_EQ(df, 6);
  // With t positive, the one-sided p-value is half the two-sided one.
  EXPECT_NEAR(Perform2SampleTTest(a.get(), b.get(), ttPaired, false), 0.001000682707075749, 1e-9);

  // Pooled: df = 7 + 5 - 2 = 10; the means and standard deviations use divisor n - 1.
  EXPECT_NEAR(Perform2SampleTTest(a.get(), c.get(), ttHomoScedastic, true, m1, s1, m2, s2, diff, se, t, df),
              0.0014508281079434803, 1e-9);
  EXPECT_NEAR(t, 4.346801019184565, 1e-12);
  EXPECT_EQ(df, 10);
  EXPECT_NEAR(m1, 5.542857142857143, 1e-14);
  EXPECT_NEAR(s1, 0.47908643220593244, 1e-14);
  EXPECT_NEAR(m2, 4.12, 1e-14);
  EXPECT_NEAR(s2, 0.6610597552415365, 1e-14);
  EXPECT_NEAR(Perform2SampleTTest(a.get(), c.get(), ttHomoScedastic, false), 0.0007254140539717401, 1e-9);

  // Welch: the Welch-Satterthwaite value 6.915 is truncated to df = 6.
  EXPECT_NEAR(Perform2SampleTTest(a.get(), c.get(), ttHeteroScedastic, true, m1, s1, m2, s2, diff, se, t, df),
              0.006327421603938844, 1e-9);
  EXPECT_NEAR(t, 4.104202008682662, 1e-12);
  EXPECT_EQ(df, 6);
}

TEST(TTest, InvalidInput) {
  auto a = MakeVector({1, 2, 3});
  auto one = MakeVector({4});
  auto flat = MakeVector({2, 2, 2});
  // A second sample with one value gives -1.
  EXPECT_EQ(Perform2SampleTTest(a.get(), one.get(), ttHomoScedastic, true), -1.0);
  EXPECT_EQ(Perform2SampleTTest(nullptr, a.get(), ttHomoScedastic, true), -1.0);
  // Paired samples of sizes 3 and 2 give -1.
  EXPECT_EQ(Perform2SampleTTest(a.get(), MakeVector({1, 2}).get(), ttPaired, true), -1.0);
  // Both samples are constant, so the standard error is 0 and the result is -2.
  EXPECT_EQ(Perform2SampleTTest(flat.get(), flat.get(), ttHeteroScedastic, true), -2.0);
  // A sample paired with itself has every difference 0, which also gives a standard error of 0.
  EXPECT_EQ(Perform2SampleTTest(a.get(), a.get(), ttPaired, true), -2.0);
}

// U = 24 out of n1 n2 = 30 pairs. Swapping the samples gives U = 30 - 24 = 6 and the one-sided
// p-value in the opposite direction.
TEST(MannWhitney, ExactPValues) {
  // scipy's exact test: U = 24, two-sided 0.12554, greater 0.06277, less 0.95887.
  auto x = MakeVector({1.1, 2.3, 3.5, 8.0, 9.1, 7.7});
  auto y = MakeVector({0.5, 1.0, 2.0, 2.9, 4.2});
  double U = 0;
  EXPECT_NEAR(PerformMannWhitneyUTest(x.get(), y.get(), true, U), 0.12554112554112554, 1e-12);
  EXPECT_EQ(U, 24.0);
  // Here the one-sided value is half the two-sided one, because the two-sided value is 2 P(U' >=
  // 24).
  EXPECT_NEAR(PerformMannWhitneyUTest(x.get(), y.get(), false, U), 0.06277056277056277, 1e-12);
  EXPECT_NEAR(PerformMannWhitneyUTest(y.get(), x.get(), false, U), 0.958874458874459, 1e-12);
  EXPECT_EQ(U, 6.0);
  // Ties count one half: 1 > 0.5 and 1 = 1 in the pairs with 0.5 and 1.
  auto one = MakeVector({1, 1});
  auto two = MakeVector({0.5, 1, 3});
  PerformMannWhitneyUTest(one.get(), two.get(), true, U);
  EXPECT_EQ(U, 3.0);
  // A null vector and a NaN value both give -1.
  EXPECT_EQ(PerformMannWhitneyUTest(one.get(), nullptr, true, U), -1.0);
  EXPECT_EQ(PerformMannWhitneyUTest(one.get(), MakeVector({std::nan("")}).get(), true, U), -1.0);
}

// Worked case: 4 and 5 items have C(9,4) = 126 arrangements, 2 of them with R = 2, so P(R <= 2) =
// 2/126. R = 9 is the most runs for 4 and 5 items, giving 1. Runs of 1 and a count of -1 give 0.
TEST(Runs, ExactDistribution) {
  struct Case {
    int a, b, runs;
    double p;
  };
  // Enumerated over all arrangements.
  const Case cases[] = {
      {4, 5, 2, 0.015873015873015872},
      {4, 5, 3, 0.07142857142857142},
      {5, 4, 5, 0.5},
      {4, 5, 9, 1.0},
      {3, 3, 2, 0.1},
      {3, 3, 4, 0.7},
      {10, 12, 6, 0.00784200319804035},
      {12, 10, 11, 0.4249821386044296},
      {10, 12, 15, 0.9436770659680876},
      {4, 5, 1, 0.0},
      {-1, 5, 3, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ExactRunsTest(c.a, c.b, c.runs), c.p, 1e-13) << c.a << c.b << c.runs;
  // Counts whose binomial coefficients leave the double range.
  EXPECT_NEAR(ExactRunsTest(3000, 3000, 6001), 1.0, 1e-9);
}

TEST(Runs, BitFieldTest) {
  double p = 0.0;
  // SetSize(19) gives bits 0 to 19. Setting the odd bits makes a = b = 10 and R = 20, the most
  // possible, so p = 1 and the test does not reject.
  TBitFld alternating;  // 0101...01, 20 bits: R = 20, exact
  alternating.SetSize(19);
  for (int i = 0; i <= 19; ++i) alternating.SetBit(i, i % 2 == 1);
  EXPECT_FALSE(RunsTest(&alternating, p));
  EXPECT_NEAR(p, 1.0, 1e-13);

  TBitFld blocks;  // 3 zeros, 3 ones: R = 2
  // Bits 3 to 5 of 0..5 are set: a = b = 3 and R = 2, so p = ExactRunsTest(3, 3, 2) = 2/20.
  blocks.SetSize(5);
  for (int i = 3; i <= 5; ++i) blocks.SetBit(i, true);
  EXPECT_FALSE(RunsTest(&blocks, p));
  EXPECT_NEAR(p, 0.1, 1e-13);

  // a = b = 30 exceed 25. Mean runs 2ab/(a+b) + 1 = 31 and variance 1800*1740/(3600*59) = 14.746,
  // so z = (2 - 31)/3.840 = -7.552.
  TBitFld halves;  // 30 zeros, 30 ones: normal approximation, z = -7.552
  halves.SetSize(59);
  for (int i = 30; i <= 59; ++i) halves.SetBit(i, true);
  EXPECT_TRUE(RunsTest(&halves, p));
  EXPECT_NEAR(p, 2.142436737899403e-14, 1e-16);

  // A default bit field has no bits, so p is -1. A null pointer also gives false.
  TBitFld none;
  EXPECT_FALSE(RunsTest(&none, p));
  EXPECT_EQ(p, -1.0);
  EXPECT_FALSE(RunsTest(nullptr, p));
}

TEST(Runs, SerialTestAroundTheMedian) {
  double p = 0.0;
  // The median is 5.5. Values 6 to 10 set bits 5 to 9, so a = b = 5 and R = 2, and p = 2/C(10,5) =
  // 2/252, below 0.05.
  auto rising = MakeVector({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // 0000011111: R = 2
  EXPECT_TRUE(RunsTestSerial(rising.get(), p));
  EXPECT_NEAR(p, 2.0 / 252.0, 1e-13);
  // Every other value lies above the median, which gives the largest R = 10 and p = 1.
  auto zigzag = MakeVector({1, 10, 2, 9, 3, 8, 4, 7, 5, 6});  // 0101010101: R = 10
  EXPECT_FALSE(RunsTestSerial(zigzag.get(), p));
  EXPECT_NEAR(p, 1.0, 1e-13);
  EXPECT_FALSE(RunsTestSerial(nullptr, p));
  EXPECT_EQ(p, -1.0);
}

// Labels 1, 5 and -2 show that groups need be neither consecutive nor positive. Group means 5, 9
// and 10 around the grand mean 8 give SSbetween = 6(9 + 1 + 4) = 84, and F = (84/2)/(68/15) =
// 9.2647 with df 2 and 15.
TEST(Anova, OneWay) {
  auto data = MakeVector({6, 8, 4, 5, 3, 4, 8, 12, 9, 11, 6, 8, 13, 9, 11, 8, 7, 12});
  auto groups = MakeIntVector({1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, -2, -2, -2, -2, -2, -2});
  double SSb = 0, SSw = 0, SSt = 0, F = 0;
  int dfb = 0, dfw = 0, dft = 0;
  EXPECT_NEAR(Anova1F(data.get(), groups.get(), SSb, SSw, SSt, dfb, dfw, dft, F), 0.0023987773293929083,
              1e-8);
  EXPECT_NEAR(SSb, 84.0, 1e-12);
  EXPECT_NEAR(SSw, 68.0, 1e-12);
  EXPECT_NEAR(SSt, 152.0, 1e-12);
  EXPECT_EQ(dfb, 2);
  EXPECT_EQ(dfw, 15);
  EXPECT_EQ(dft, 17);
  EXPECT_NEAR(F, 9.264705882352942, 1e-12);
}

TEST(Anova, DegenerateGroupings) {
  // Outputs start at -9 so the -2 case can show they stay unwritten.
  double SSb = -9, SSw = -9, SSt = -9, F = -9;
  int dfb = -9, dfw = -9, dft = -9;
  auto data = MakeVector({1, 2, 3, 4});
  auto same = MakeIntVector({3, 3, 3, 3});
  // A single label makes one group, so the result is -1.
  EXPECT_EQ(Anova1F(data.get(), same.get(), SSb, SSw, SSt, dfb, dfw, dft, F), -1.0);
  auto own = MakeIntVector({1, 2, 3, 4});
  // Four groups for four values leave no within-group degrees of freedom, so the result is -2.
  EXPECT_EQ(Anova1F(data.get(), own.get(), SSb, SSw, SSt, dfb, dfw, dft, F), -2.0);
  EXPECT_EQ(SSb, -9.0);
  EXPECT_EQ(dfb, -9);
  EXPECT_EQ(F, -9.0);
  EXPECT_EQ(Anova1F(nullptr, own.get(), SSb, SSw, SSt, dfb, dfw, dft, F), -1.0);

  auto pairs = MakeIntVector({1, 1, 2, 2});
  auto flat = MakeVector({5, 5, 5, 5});
  // Both groups are constant with equal means, so the result is -3 with F = 0.
  EXPECT_EQ(Anova1F(flat.get(), pairs.get(), SSb, SSw, SSt, dfb, dfw, dft, F), -3.0);
  EXPECT_EQ(F, 0.0);
  auto steps = MakeVector({1, 1, 2, 2});
  // Groups {1, 1} and {2, 2} give SSwithin 0 but different means, so p = 0 and F is the largest
  // real.
  EXPECT_EQ(Anova1F(steps.get(), pairs.get(), SSb, SSw, SSt, dfb, dfw, dft, F), 0.0);
  EXPECT_EQ(F, static_cast<double>(uc_MaxReal));
}

// Stretch 1..5 holds 5 3 9 1 7, sorted 1 3 5 7 9. The expected positions take halves to the even
// neighbour: 2.5 to 2, 4.5 to 4, 3.5 to 4 and 1.5 to 2.
TEST(PercentileOfArray, SelectsWithinTheStretch) {
  struct Case {
    double percentile;
    int first, last;
    int code;
    double value;
  };
  const Case cases[] = {
      {50, 1, 5, 0, 5},                       // stretch 5 3 9 1 7: k = round(2.5) = 2
      {0, 1, 5, 0, 1},    {100, 1, 5, 0, 9},  // k = 5 is past the stretch: its largest value
      {90, 1, 5, 0, 9},                       // k = round(4.5) = 4
      {50, 6, 6, 0, -50}, {50, 0, 6, 0, 7},   // k = round(3.5) = 4 of -50 1 3 5 7 9 100
      {101, 5, 1, -2, 0},                     // every check fails; the last one decides
      {50, 5, 1, -3, 0},  {50, -1, 3, -1, 0}, {50, 2, 7, -1, 0}, {-1, 0, 6, -2, 0},
  };
  for (const Case& c : cases) {
    // The array is rebuilt for each case because a call may reorder the stretch.
    TDoubleArray data = {100, 5, 3, 9, 1, 7, -50};
    double value = -99;
    EXPECT_EQ(PercentileOfArray(data, c.percentile, c.first, c.last, value), c.code) << c.percentile;
    EXPECT_EQ(value, c.value) << c.percentile << " " << c.first;
    if (c.code == 0 && c.first == 1) {  // values outside the stretch stay where they are
      EXPECT_EQ(data[0], 100.0);
      EXPECT_EQ(data[6], -50.0);
    }
  }
  TDoubleArray ten = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  double value = 0;
  EXPECT_EQ(PercentileOfArray(ten, 50, 0, 9, value), 0);
  EXPECT_EQ(value, 5.0);  // sorted position 5
}

TEST(PercentileOfArray, NaNInTheStretchGivesNaNWhateverTheOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN placed inside, first or last in the stretch gives NaN at every percentile, 0 and 100
  // included.
  for (const TDoubleArray& values : {TDoubleArray{1, 2, nan, 3}, TDoubleArray{nan, 1, 2, 3, 4},
                                     TDoubleArray{4, 3, 2, 1, nan}}) {
    for (double p : {0.0, 25.0, 50.0, 100.0}) {
      TDoubleArray data = values;
      double value = 0;
      EXPECT_EQ(PercentileOfArray(data, p, 0, static_cast<int>(data.size()) - 1, value), 0);
      EXPECT_TRUE(std::isnan(value)) << p;
    }
  }
  // A NaN outside the stretch does not matter.
  TDoubleArray data = {nan, 5, 3, 9};
  double value = 0;
  EXPECT_EQ(PercentileOfArray(data, 50, 1, 3, value), 0);
  EXPECT_EQ(value, 9.0);  // k = round(1.5) = 2 (0-based) of 3 5 9
}

// Data 3 0 1 is sorted to 0 1 3. With Window 1.5, the values 0 and 1 both see the gap of 1 between
// them, and 3 has no neighbour closer than 1.5. The points are 0, 0.3, ..., 3.0, so MaxIx = 3 is
// the point 0.6 and MinIx = 11 the point 3.0. Feedback runs 3 + 11 = 14 times, the first at 100/14
// %.
TEST(ProbDensity, KernelEstimate) {
  auto data = MakeVector({3, 0, 1});
  TVector density;
  int minIx = -1, maxIx = -1;
  std::vector<double> steps, percents;
  EstimateProbDensity(data.get(), &density, 0.0, 3.0, 1.0, 1.5, 10, minIx, maxIx,
                      [&](TObject* sender, double step, double percent) {
                        EXPECT_EQ(sender, nullptr);
                        steps.push_back(step);
                        percents.push_back(percent);
                      });
  // Bandwidths 1, 1 and (no neighbour inside the window) 1.5, by hand.
  ASSERT_EQ(density.NrOfElem(), 11);
  EXPECT_NEAR(density.GetVal(1), 0.22563566086534495, 1e-14);
  EXPECT_NEAR(density.GetVal(11), 0.10812811173091595, 1e-14);
  EXPECT_EQ(maxIx, 3);
  EXPECT_EQ(minIx, 11);
  EXPECT_EQ(data->GetVal(1), 0.0);  // sorted in place
  EXPECT_EQ(data->GetVal(3), 3.0);
  ASSERT_EQ(steps.size(), 14u);
  EXPECT_EQ(steps.back(), 14.0);
  EXPECT_NEAR(percents.front(), 100.0 / 14.0, 1e-12);
  EXPECT_NEAR(percents.back(), 100.0, 1e-12);
}

TEST(ProbDensity, WindowNotPositiveAndClamps) {
  auto data = MakeVector({0, 1, 3});
  TVector a, b, c;
  int minIx = 0, maxIx = 0;
  EstimateProbDensity(data.get(), &a, 0.0, 3.0, 1.0, 1.5, 10, minIx, maxIx, nullptr);
  // Only |Window| is used, so windows 1.5 and -1.5 give the same densities.
  EstimateProbDensity(data.get(), &b, 0.0, 3.0, 1.0, -1.5, 10, minIx, maxIx, nullptr);
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(a.GetVal(k), b.GetVal(k)) << k;
  // Window 0: every bandwidth falls back to BwFactor (here 0, which becomes 1).
  EstimateProbDensity(data.get(), &c, 0.0, 3.0, 0.0, 0.0, 3, minIx, maxIx, nullptr);
  ASSERT_EQ(c.NrOfElem(), 11);  // NumSteps 3 is raised to 10
  EXPECT_NEAR(c.GetVal(5), 0.22139296908652104, 1e-14);
  for (int k = 1; k <= 11; ++k) EXPECT_TRUE(std::isfinite(c.GetVal(k)) && c.GetVal(k) > 0.0) << k;
  // Density may be the data vector itself.
  EstimateProbDensity(data.get(), data.get(), 0.0, 3.0, 1.0, 1.5, 10, minIx, maxIx, nullptr);
  // data is already sorted 0 1 3 and the arguments match the first call, so its first element
  // becomes the same density at point 0 as in KernelEstimate.
  EXPECT_NEAR(data->GetVal(1), 0.22563566086534495, 1e-14);
}

}  // namespace
}  // namespace dari
