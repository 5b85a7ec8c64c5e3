#include "dari/math2/curve_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "dari/base/constants.h"

namespace dari {
namespace {

using Pairs = std::vector<std::pair<double, double>>;

void Enter(TCurveFit& cf, const Pairs& pairs) {
  for (const auto& [x, y] : pairs) cf.EnterStatValue(x, y);
}

// Every running sum, for comparisons field by field.
std::vector<Extended> AllSums(const TCurveFitSums& s) {
  return {s.sumx,     s.sumy,      s.sumxq,     s.sumyq,     s.sumDiff,  s.SumDiffq,  s.sumxy,
          s.sumx2y,   s.sumxy2,    s.sumx3,     s.sumy3,     s.sumx4,    s.sumy4,     s.sum1byy,
          s.sum1byxy, s.sum1byyq,  s.sumxbyy,   s.sumybyx,   s.sum1byx,  s.sum1byxq,  s.sumlnx,
          s.sumlnxlny, s.sumlnxq,  s.sumylny,   s.sumylnx,   s.sumxlnx,  s.sumlnxbyy, s.sumlnybyx,
          s.sumlny,   s.sumlnyq,   s.sumxlny,   s.sumxqlny,  s.sumyqlnx};
}

TEST(CurveFitAccumulator, StartsEmptyWithExtremesAtTheLargestDouble) {
  TCurveFit cf;
  EXPECT_EQ(cf.NumData(), 0);
  EXPECT_EQ(cf.MinX(), 1.7976931348623157e308);
  EXPECT_EQ(cf.MaxX(), -1.7976931348623157e308);
  EXPECT_EQ(cf.MinY(), 1.7976931348623157e308);
  EXPECT_EQ(cf.MaxY(), -1.7976931348623157e308);
  EXPECT_EQ(cf.MeanX(), 0.0);
  EXPECT_EQ(cf.DataX(1), 0.0);
  EXPECT_TRUE(cf.ErrIndic().none());
}

// Pairs are kept in entry order past the first 1000 rows of the store, the
// extremes follow them, and Init empties everything but keeps working.
TEST(CurveFitAccumulator, StoresPairsBeyondTheFirstBlockAndInitEmpties) {
  TCurveFit cf;
  for (int i = 1; i <= 2500; ++i) EXPECT_EQ(cf.EnterStatValue(i, -2.0 * i), i);
  EXPECT_EQ(cf.DataX(1000), 1000.0);
  EXPECT_EQ(cf.DataX(1001), 1001.0);
  EXPECT_EQ(cf.DataY(2500), -5000.0);
  EXPECT_EQ(cf.DataX(2501), 0.0);
  EXPECT_EQ(cf.DataX(0), 0.0);
  EXPECT_EQ(cf.MinX(), 1.0);
  EXPECT_EQ(cf.MaxX(), 2500.0);
  EXPECT_EQ(cf.MinY(), -5000.0);
  EXPECT_EQ(cf.MaxY(), -2.0);
  EXPECT_EQ(cf.Sums().sumx, 2500.0L * 2501 / 2);

  cf.Init();
  EXPECT_EQ(cf.NumData(), 0);
  EXPECT_EQ(cf.Sums().sumx, 0.0L);
  EXPECT_EQ(cf.MaxX(), -1.7976931348623157e308);
  EXPECT_EQ(cf.EnterStatValue(7, 8), 1);
  EXPECT_EQ(cf.DataY(1), 8.0);
  EXPECT_EQ(cf.DataX(2), 0.0);
}

// x = 1..5, y = 2, 4, 5, 4, 5 by hand: means 3 and 4, Sxx = 10, Syy = 6,
// Sxy = 6; x - y = -1, -2, -2, 0, 0 with mean -1 and sum of squared
// deviations 4.
TEST(CurveFitAccumulator, CalcStatisticsOfASmallSample) {
  TCurveFit cf;
  Enter(cf, {{1, 2}, {2, 4}, {3, 5}, {4, 4}, {5, 5}});
  int n = -1;
  double mx, my, sx, sy, md, sd, r;
  cf.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
  EXPECT_EQ(n, 5);
  EXPECT_DOUBLE_EQ(mx, 3.0);
  EXPECT_DOUBLE_EQ(my, 4.0);
  EXPECT_DOUBLE_EQ(md, -1.0);
  EXPECT_DOUBLE_EQ(sx, std::sqrt(2.5));
  EXPECT_DOUBLE_EQ(sy, std::sqrt(1.5));
  EXPECT_DOUBLE_EQ(sd, 1.0);
  EXPECT_DOUBLE_EQ(r, 0.774596669241483377);  // 6 / sqrt(60)
  EXPECT_DOUBLE_EQ(cf.CorrCoeff(), r);
}

// Means need one pair; standard deviations and r need three (two pairs give
// 0, not the divisor-1 value).
TEST(CurveFitAccumulator, CalcStatisticsWithFewPairs) {
  struct Case {
    Pairs pairs;
    double mx, sx, r;
  };
  const Case cases[] = {
      {{}, 0, 0, 0},
      {{{4, 1}}, 4, 0, 0},
      {{{1, 1}, {3, 2}}, 2, 0, 0},
      {{{1, 1}, {2, 3}, {3, 5}}, 2, 1, 1},
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    Enter(cf, c.pairs);
    int n;
    double mx = -1, my, sx = -1, sy, md, sd, r = -1;
    cf.CalcStatistics(n, mx, my, sx, sy, md, sd, r);
    EXPECT_EQ(n, static_cast<int>(c.pairs.size()));
    EXPECT_DOUBLE_EQ(mx, c.mx);
    EXPECT_DOUBLE_EQ(sx, c.sx);
    EXPECT_DOUBLE_EQ(cf.StdDevX(), c.sx);
    EXPECT_DOUBLE_EQ(r, c.r);
  }
}

// A constant variable has no correlation: r = 0 rather than 0/0.
TEST(CurveFitAccumulator, CorrCoeffOfAConstantVariableIsZero) {
  TCurveFit cf;
  Enter(cf, {{1, 4}, {2, 4}, {3, 4}});
  EXPECT_EQ(cf.CorrCoeff(), 0.0);
  TCurveFit neg;  // sum of y^2 = 0
  Enter(neg, {{1, 0}, {2, 0}, {3, 0}});
  EXPECT_EQ(neg.CorrCoeff(), 0.0);
}

TEST(CurveFitAccumulator, ErrorIndicatorPerPair) {
  struct Case {
    double x, y;
    bool xle0, yle0, xeq0, yeq0;
  };
  const Case cases[] = {
      {2, 3, false, false, false, false},     {0, 5, true, false, true, false},
      {-2, 5, true, false, false, false},     {3, 1e-31, false, false, false, true},
      {3, 0, false, true, false, true},       {0, 0, true, true, true, true},
      {-1, -1, true, true, false, false},     {1e-30, 2, false, false, true, false},
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    cf.EnterStatValue(c.x, c.y);
    const TCurveFitErrors e = cf.ErrIndic();
    EXPECT_EQ(e.test(cfeXLE0), c.xle0) << c.x << ", " << c.y;
    EXPECT_EQ(e.test(cfeYLE0), c.yle0) << c.x << ", " << c.y;
    EXPECT_EQ(e.test(cfeXEQ0), c.xeq0) << c.x << ", " << c.y;
    EXPECT_EQ(e.test(cfeYEQ0), c.yeq0) << c.x << ", " << c.y;
  }
}

// A reciprocal of zero is replaced by uc_MaxReal (and its square), and removing
// the pair subtracts exactly that again; the indicator stays set.
TEST(CurveFitAccumulator, ZeroSubstitutesAreAddedAndRemoved) {
  TCurveFit cf;
  cf.EnterStatValue(0, 5);
  const Extended M = uc_MaxReal;
  EXPECT_EQ(cf.Sums().sum1byx, M);
  EXPECT_EQ(cf.Sums().sum1byxq, M * M);
  EXPECT_EQ(cf.Sums().sumybyx, 5 * M);
  EXPECT_EQ(cf.Sums().sum1byxy, M / 5);
  EXPECT_EQ(cf.Sums().sumlnx, 0.0L);
  EXPECT_EQ(cf.Sums().sumlny, std::log(5.0L));
  cf.RemoveStatValue(1);
  EXPECT_EQ(cf.NumData(), 0);
  for (Extended s : AllSums(cf.Sums())) EXPECT_EQ(s, 0.0L);
  EXPECT_TRUE(cf.ErrIndic().test(cfeXEQ0));
  EXPECT_TRUE(cf.ErrIndic().test(cfeXLE0));
}

// The logarithmic and reciprocal sums of two ordinary pairs, by hand.
TEST(CurveFitAccumulator, TransformedSumsOfOrdinaryPairs) {
  TCurveFit cf;
  Enter(cf, {{2, 4}, {1, 0.5}});
  const TCurveFitSums& s = cf.Sums();
  const Extended l2 = std::log(2.0L);
  EXPECT_EQ(s.sumx3, 9.0L);
  EXPECT_EQ(s.sumy4, 256.0625L);
  EXPECT_EQ(s.sumx2y, 16.5L);
  EXPECT_EQ(s.sumxy2, 32.25L);
  EXPECT_EQ(s.SumDiffq, 4.25L);
  EXPECT_EQ(s.sum1byy, 2.25L);
  EXPECT_EQ(s.sum1byxy, 2.125L);
  EXPECT_EQ(s.sumxbyy, 2.5L);
  EXPECT_EQ(s.sumybyx, 2.5L);
  EXPECT_NEAR(static_cast<double>(s.sumlnx), static_cast<double>(l2), 1e-15);
  EXPECT_NEAR(static_cast<double>(s.sumlny), static_cast<double>(l2), 1e-15);  // ln 4 - ln 2
  EXPECT_NEAR(static_cast<double>(s.sumlnxlny), static_cast<double>(2 * l2 * l2), 1e-15);
  EXPECT_NEAR(static_cast<double>(s.sumylnx), static_cast<double>(4 * l2), 1e-15);
  EXPECT_NEAR(static_cast<double>(s.sumxqlny), static_cast<double>(8 * l2 - l2), 1e-14);
  EXPECT_NEAR(static_cast<double>(s.sumlnybyx), static_cast<double>(l2 - l2), 1e-15);
}

// Removing pair 1 of 300 moves the others up and leaves the sums of the rest;
// an index outside the pairs changes nothing.
TEST(CurveFitAccumulator, RemoveMovesLaterPairsUp) {
  TCurveFit cf;
  for (int i = 1; i <= 300; ++i) cf.EnterStatValue(i, 2 * i + 1);
  cf.RemoveStatValue(0);
  cf.RemoveStatValue(301);
  EXPECT_EQ(cf.NumData(), 300);
  cf.RemoveStatValue(1);
  EXPECT_EQ(cf.NumData(), 299);
  EXPECT_EQ(cf.DataX(1), 2.0);
  EXPECT_EQ(cf.DataX(299), 300.0);
  EXPECT_EQ(cf.DataY(299), 601.0);
  EXPECT_EQ(cf.DataX(300), 0.0);
  EXPECT_EQ(cf.Sums().sumx, 300.0L * 301 / 2 - 1);
  EXPECT_EQ(cf.Sums().sumxq, 300.0L * 301 * 601 / 6 - 1);
  EXPECT_EQ(cf.MinX(), 1.0);  // extremes are not revised
  cf.RemoveStatValue(150);
  EXPECT_EQ(cf.DataX(149), 150.0);
  EXPECT_EQ(cf.DataX(150), 152.0);
}

TEST(CurveFitAccumulator, FlipXYExchangesRolesAndTwiceRestores) {
  TCurveFit cf;
  Enter(cf, {{1, 2}, {0, 3}, {4, -1}, {2.5, 7}});
  const std::vector<Extended> before = AllSums(cf.Sums());
  const TCurveFitErrors errors = cf.ErrIndic();  // x = 0 and y = -1
  cf.FlipXY();
  EXPECT_EQ(cf.DataX(3), -1.0);
  EXPECT_EQ(cf.DataY(3), 4.0);
  EXPECT_EQ(cf.MinX(), -1.0);
  EXPECT_EQ(cf.MaxY(), 4.0);
  EXPECT_DOUBLE_EQ(cf.MeanX(), 11.0 / 4);
  EXPECT_DOUBLE_EQ(cf.MeanDiff(), (11.0 - 7.5) / 4);
  EXPECT_EQ(cf.Sums().sumx2y, before[8]);  // sum x y^2 of the original pairs
  EXPECT_TRUE(cf.ErrIndic().test(cfeYEQ0));
  EXPECT_TRUE(cf.ErrIndic().test(cfeXLE0));
  EXPECT_FALSE(cf.ErrIndic().test(cfeXEQ0));
  cf.FlipXY();
  EXPECT_EQ(AllSums(cf.Sums()), before);
  EXPECT_EQ(cf.ErrIndic(), errors);
  EXPECT_EQ(cf.DataX(4), 2.5);
  EXPECT_EQ(cf.DataY(4), 7.0);
}

TEST(CurveFitAccumulator, MeanAngle) {
  struct Case {
    std::vector<double> degrees;
    double expected;
  };
  const Case cases[] = {
      {{20, 40}, 30},   {{170, 190}, 180}, {{90}, 90},  {{270}, 270},
      {{200, 220}, 210}, {{300, 340}, 320}, {{}, 0},
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    for (double d : c.degrees) cf.EnterStatValue(d, 0);
    EXPECT_NEAR(cf.MeanAngleX(), c.expected, 1e-12) << c.expected;
  }
  // No direction left (S = C = 0): 0, not 0/0.
  TCurveFit none;
  Enter(none, {{0, 10}, {0, 20}});
  none.RemoveStatValue(2);
  none.RemoveStatValue(1);
  EXPECT_EQ(none.MeanAngleY(), 0.0);
}

// Quartiles and sample skewness/kurtosis of the stored values; reference
// values by hand (quartiles of 1..8) and by high-precision evaluation of the
// sample formulas for 1, 2, 3, 4, 10 (skewness 1.2 sqrt 2, kurtosis 3.152).
TEST(CurveFitAccumulator, QuartilesSkewnessAndKurtosis) {
  TCurveFit cf;
  Enter(cf, {{5, 1}, {1, 2}, {3, 3}, {4, 4}, {2, 10}, {7, 0}, {8, 0}, {6, 0}});
  double q1, q2, q3;
  ASSERT_TRUE(cf.QuartilesX(q1, q2, q3));
  EXPECT_DOUBLE_EQ(q1, 2.25);
  EXPECT_DOUBLE_EQ(q2, 4.5);
  EXPECT_DOUBLE_EQ(q3, 6.75);
  for (int i = 0; i < 3; ++i) cf.RemoveStatValue(6);
  EXPECT_NEAR(cf.SkewnessY(), 1.2 * std::sqrt(2.0), 1e-13);
  EXPECT_NEAR(cf.KurtosisY(), 3.152, 1e-12);
  EXPECT_NEAR(cf.SkewnessX(), 0.0, 1e-13);  // 5, 1, 3, 4, 2
  ASSERT_TRUE(cf.QuartilesY(q1, q2, q3));
  EXPECT_EQ(q2, 3.0);

  TCurveFit empty;
  q1 = q2 = q3 = 9;
  EXPECT_FALSE(empty.QuartilesX(q1, q2, q3));
  EXPECT_EQ(q1, 0.0);
  EXPECT_EQ(q3, 0.0);
  EXPECT_EQ(empty.SkewnessX(), 0.0);
  EXPECT_EQ(empty.KurtosisY(), 0.0);
}

}  // namespace
}  // namespace dari
