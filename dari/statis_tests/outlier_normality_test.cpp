// Reference values: Dixon and Kolmogorov-Smirnov table rows, exact hand computations,
// and values computed offline with python3/scipy (Student t quantiles for Grubbs, the
// exact Kolmogorov distribution, the Shapiro-Wilk test in single precision).
#include "dari/statis_tests/outlier_normality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>

namespace dari {
namespace {

// Builds a TVector of the given values in order; elements are numbered from 1, so the first value
// is stored at index 1.
std::unique_ptr<TVector> MakeVector(std::initializer_list<double> values) {
  auto v = std::make_unique<TVector>();
  v->Resize(static_cast<int>(values.size()));
  int i = 1;
  for (double x : values) v->SetVal(i++, x);
  return v;
}

TEST(DeanDixon, CriticalValuesTabulatedInterpolatedAndOutside) {
  struct Case {
    int n;
    TSignifLevelEx level;
    double expected;
  };
  // Interpolated rows are worked out here: n = 17 lies 2/5 of the way from 15 to 20, giving 0.524
  // - 0.4 * 0.074 = 0.4944; n = 35 lies halfway, giving 0.5145; n = 99 gives 0.115 - 0.0036 =
  // 0.1114.
  const Case cases[] = {
      {3, Dot001, 0.999},
      {7, Dot500, 0.184},
      {14, Dot050, 0.546},
      {20, Dot050, 0.450},
      {100, Dot010, 0.317},
      {17, Dot050, 0.524 + 0.4 * (0.450 - 0.524)},  // between 15 and 20
      {35, Dot001, 0.5 * (0.539 + 0.490)},          // between 30 and 40
      {99, Dot500, 0.115 + 0.9 * (0.111 - 0.115)},  // between 90 and 100
      {2, Dot050, -1.0},
      {101, Dot050, -1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(DeanDixonCriticalValues(c.n, c.level), c.expected, 1e-12) << c.n;
  // The enumeration holds nine levels, numbered 0 to 8, so 9 is the first value outside it.
  EXPECT_EQ(DeanDixonCriticalValues(10, static_cast<TSignifLevelEx>(9)), -1.0);
}

// Sweeps every level over n = 16..99, which covers all interpolated rows; a result of 0 fails the
// lower bound of 0.1, and a wrong interpolation breaks the falling order.
TEST(DeanDixon, NoRowReadsAsZeroAndRowsLieBetweenNeighbours) {
  for (int level = Dot001; level <= Dot500; ++level)
    for (int n = 16; n <= 99; ++n) {
      const auto lv = static_cast<TSignifLevelEx>(level);
      const double v = DeanDixonCriticalValues(n, lv);
      EXPECT_GT(v, 0.1) << n;
      // r22 critical values fall with n from row 14 on.
      EXPECT_LE(v, DeanDixonCriticalValues(n - 1, lv) + 1e-12) << n;
    }
}

TEST(DeanDixon, Test) {
  double r = -1.0;
  auto data = MakeVector({1, 2, 3, 4, 100});
  // N = 5 uses r10: sorted 1, 2, 3, 4, 100, the high ratio is (100 - 4)/(100 - 1) = 96/99, and 5
  // is the position of 100.
  EXPECT_EQ(DeanDixonTest(data.get(), Dot050, r), 5);
  EXPECT_NEAR(r, 96.0 / 99.0, 1e-12);
  EXPECT_EQ(data->GetVal(5), 100.0);  // the caller's order is kept

  auto low = MakeVector({10, 11, 12, -40, 11.5, 10.5, 12.5, 11});  // N = 8: r11
  // Sorted, the data are -40, 10, 10.5, 11, 11, 11.5, 12, 12.5, so the low ratio is (10 + 40)/(12
  // + 40); 4 is the position of -40 in the caller's order.
  EXPECT_EQ(DeanDixonTest(low.get(), Dot050, r), 4);
  EXPECT_NEAR(r, 50.0 / 52.0, 1e-12);  // (x2 - x1)/(x7 - x1)

  auto constant = MakeVector({3, 3, 3, 3, 3});
  // Equal values give r = 0, which cannot exceed a critical value, so no index comes back.
  EXPECT_EQ(DeanDixonTest(constant.get(), Dot050, r), 0);
  EXPECT_EQ(r, 0.0);

  auto tooFew = MakeVector({1, 2});
  EXPECT_THROW(
      {
        try {
          DeanDixonTest(tooFew.get(), Dot050, r);
        } catch (const DARIStatisError& e) {
          EXPECT_STREQ(e.what(), "DeanDixonTest: number of data points is too low");
          // The rethrow lets EXPECT_THROW see the exception after its message has been checked.
          throw;
        }
      },
      DARIStatisError);
  // 101 elements is one past the limit of 100; the count alone raises the error, whatever values
  // the resized vector holds.
  TVector many;
  many.Resize(101);
  EXPECT_THROW(DeanDixonTest(&many, Dot050, r), DARIStatisError);
}

TEST(Grubbs, CriticalValues) {
  // Two-sided 0.05 critical values 2.290 (n = 10) and 2.708 (n = 20) of published tables.
  EXPECT_NEAR(GrubbsCriticalValues(10, 0.05, true), 2.28995408447961, 1e-6);
  EXPECT_NEAR(GrubbsCriticalValues(20, 0.05, true), 2.708245645436111, 1e-6);
  // For n = 3, G can be at most (n - 1)/sqrt(n) = 2/sqrt(3), about 1.1547; the critical value
  // stays just below it because the square root factor is under 1.
  EXPECT_NEAR(GrubbsCriticalValues(3, 0.05, true), 1.1543048513440386, 1e-6);
  EXPECT_NEAR(GrubbsCriticalValues(50, 0.01, false), 3.3366243107475557, 1e-6);
  for (int n : {-5, 0, 1, 2}) EXPECT_EQ(GrubbsCriticalValues(n, 0.05, true), -1.0) << n;
  // NaN fails every comparison, so it counts as outside (0, 1) like the two ends.
  for (double a : {0.0, 1.0, -0.1, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(GrubbsCriticalValues(10, a, true), -1.0);
}

TEST(Grubbs, Test) {
  double G = -1.0;
  auto data = MakeVector({2.1, 2.3, 2.2, 2.4, 2.2, 5.0, 2.3, 2.1, 2.2, 2.3});
  // G = 2.83 exceeds the two-sided critical value 2.290 for n = 10, so the 1-based position 6 of
  // 5.0 is returned.
  EXPECT_EQ(GrubbsTest(data.get(), 0.05, G), 6);
  EXPECT_NEAR(G, 2.829667257582662, 1e-9);

  auto clean = MakeVector({1, 2, 3, 4, 5, 6});
  // Mean 3.5 and s = sqrt(17.5/5) = sqrt(3.5); 1 and 6 both deviate by 2.5, so G is about 1.336,
  // below the critical value, and nothing is flagged.
  EXPECT_EQ(GrubbsTest(clean.get(), 0.05, G), 0);
  EXPECT_NEAR(G, 2.5 / std::sqrt(3.5), 1e-12);

  auto constant = MakeVector({4, 4, 4, 4, 4});
  EXPECT_EQ(GrubbsTest(constant.get(), 0.05, G), 0);
  // Equal values give s = 0: G is 0 and no index is returned.
  EXPECT_EQ(G, 0.0);

  auto two = MakeVector({1, 2});
  try {
    // Both errors apply to two values at level 1.0; the message shows the level is checked before
    // the count.
    GrubbsTest(two.get(), 1.0, G);
    ADD_FAILURE();
  } catch (const DARIStatisError& e) {
    EXPECT_STREQ(e.what(), "GrubbsTest: invalid level of significance");
  }
  auto three = MakeVector({1, 2, 3});
  try {
    // Three values are still too few: the count must exceed 3.
    GrubbsTest(three.get(), 0.05, G);
    ADD_FAILURE();
  } catch (const DARIStatisError& e) {
    EXPECT_STREQ(e.what(), "GrubbsTest: number of data points is too low");
  }
}

TEST(KolmogorovSmirnov, TabulatedCriticalValues) {
  EXPECT_EQ(KolmogSmir1SampleTestStat(10, Dot05), 0.410);
  EXPECT_EQ(KolmogSmir1SampleTestStat(1, Dot20), 0.900);
  EXPECT_EQ(KolmogSmir1SampleTestStat(20, Dot01), 0.356);
  // Beyond n = 20 the value is c/sqrt(n): 1.358/10 for n = 100 and 1.073/5 for n = 25.
  EXPECT_NEAR(KolmogSmir1SampleTestStat(100, Dot05), 0.1358, 1e-15);
  EXPECT_NEAR(KolmogSmir1SampleTestStat(25, Dot20), 1.073 / 5.0, 1e-15);
  EXPECT_EQ(KolmogSmir1SampleTestStat(0, Dot05), -1.0);
  EXPECT_EQ(KolmogSmir1SampleTestStat(10, static_cast<TSignifLevel>(5)), -1.0);
}

TEST(KolmogorovSmirnov, PValueAgainstTheExactDistribution) {
  struct Case {
    int n;
    double d, p, tol;
  };
  const Case cases[] = {
      {1, 0.3, 1.0, 1e-12},  // D_1 >= 0.5 always
      {1, 0.7, 0.6, 1e-12},  // P(max(U, 1 - U) >= 0.7)
      {5, 0.3, 0.664, 1e-9},
      {10, 0.274, 0.3715203845434957, 1e-9},
      {20, 0.1, 0.976255094592155, 1e-9},
      {50, 0.2, 0.03143877776953241, 1e-9},
      {100, 0.05, 0.9532159710635725, 1e-9},
      {100, 0.19, 0.0012339926382722768, 1e-9},
      {1000, 0.02, 0.8108971656895577, 1e-7},
      {1000, 0.05, 0.013012074781090332, 1e-8},
      {1001, 0.02, 0.8104254267868811, 2e-4},  // limiting form
      {1500, 0.03, 0.1316930981365747, 1e-4},
      {5000, 0.01, 0.6954557253913853, 5e-5},
      {5000, 0.02, 0.03613941395325637, 2e-5},
      {200000, 0.002, 0.39995085369038097, 1e-6},
  };
  // The larger tolerances from n = 1001 on match the limiting distribution, accurate to about
  // 1e-4, that is used past n = 1000.
  for (const Case& c : cases) EXPECT_NEAR(KSPValue(c.n, c.d), c.p, c.tol) << c.n << " " << c.d;
  EXPECT_EQ(KSPValue(0, 0.3), -1.0);
  EXPECT_EQ(KSPValue(-7, 0.3), -1.0);
  EXPECT_EQ(KSPValue(10, 0.0), 1.0);
  EXPECT_EQ(KSPValue(10, -0.2), 1.0);
  EXPECT_EQ(KSPValue(10, 1.0), 0.0);
  EXPECT_EQ(KSPValue(10, 3.0), 0.0);
  // Large n ends quickly on the limiting form rather than building a huge matrix.
  EXPECT_NEAR(KSPValue(2000000000, 1e-6), 1.0, 1e-9);
}

TEST(KolmogorovSmirnov, Quantile) {
  // Exact quantiles; the search stops within 1e-4 of the level.
  EXPECT_NEAR(KSQuantile(10, Dot05), 0.40924608477750496, 2e-3);
  EXPECT_NEAR(KSQuantile(10, Dot20), 0.32256790169857125, 2e-3);
  EXPECT_NEAR(KSQuantile(30, Dot01), 0.28986390654194993, 2e-3);
  EXPECT_NEAR(KSQuantile(100, Dot05), 0.13402791648569537, 2e-3);
  // Feeding the quantile back into KSPValue lands within the 1e-4 stopping tolerance of the level.
  EXPECT_NEAR(KSPValue(100, KSQuantile(100, Dot05)), 0.05, 1e-4);
  EXPECT_EQ(KSQuantile(0, Dot05), -1.0);
  // 7 lies past the five levels numbered 0 to 4.
  EXPECT_EQ(KSQuantile(10, static_cast<TSignifLevel>(7)), -1.0);
}

TEST(KolmogorovSmirnov, NormalityTestSortsTheCallersVector) {
  auto data = MakeVector({0.5, -1, 2, 0});
  // Sorted: -1, 0, 0.5, 2; the largest gap is at x = 0, where Phi is 0.5 and (i - 1)/N = 1/4; at
  // 0.5 the gap is only |0.5 - 0.6915| = 0.19.
  EXPECT_NEAR(PerformKSNormalityTest(data.get(), false), 0.25, 1e-7);  // at x = 0: |1/4 - 1/2|
  EXPECT_EQ(data->GetVal(1), -1.0);
  EXPECT_EQ(data->GetVal(4), 2.0);
  // Sorted = true trusts the caller and leaves the vector as it is.
  auto unsorted = MakeVector({2, -1});
  PerformKSNormalityTest(unsorted.get(), true);
  EXPECT_EQ(unsorted->GetVal(1), 2.0);
  EXPECT_EQ(PerformKSNormalityTest(nullptr, false), 0.0);
}

TEST(Lilliefors, TestStandardisesTheCallersVector) {
  auto data = MakeVector({0.5, -1, 2, 0});
  EXPECT_NEAR(PerformLillieforsTest(data.get(), false), 0.210172162722971, 1e-7);
  // Mean 0.375 and s = 1.25 with divisor n - 1 (squares 4.6875/3 = 1.5625) give these z values, in
  // sorted order.
  const double z[] = {-1.1, -0.3, 0.1, 1.3};
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(data->GetVal(i), z[i - 1], 1e-12);
}

TEST(Lilliefors, PValueAndQuantile) {
  // Hand evaluation of the approximation.
  EXPECT_NEAR(LillieforsPValue(20, 0.2), 0.03507618544732804, 1e-12);
  EXPECT_NEAR(LillieforsPValue(200, 0.08), 0.003366301844070813, 1e-12);
  // A very small D would give a p-value above 1; the cap holds it at exactly 1.
  EXPECT_EQ(LillieforsPValue(10, 0.01), 1.0);  // exponent capped at 0
  // n = 5 is the largest n that has no approximation.
  EXPECT_EQ(LillieforsPValue(5, 0.3), -1.0);
  // Lilliefors' table: 0.190 for n = 20 at 0.05.
  EXPECT_NEAR(LillieforsQuantile(20, 0.05), 0.1934176758428456, 1e-12);
  // The fitted 0.1934 differs from the tabulated 0.190 by less than 5e-3.
  EXPECT_NEAR(LillieforsQuantile(20, 0.05), 0.190, 5e-3);
  EXPECT_NEAR(LillieforsQuantile(10, 0.01), 0.2961678485915413, 1e-12);
  EXPECT_EQ(LillieforsQuantile(-5, 0.05), -1.0);  // radicand -4.06
  EXPECT_EQ(LillieforsQuantile(10, std::numeric_limits<double>::quiet_NaN()), -1.0);
}

TEST(ShapiroWilk, AgainstReferenceValues) {
  struct Case {
    std::initializer_list<double> data;
    double W, p;
  };
  const Case cases[] = {
      // W = 4.5/(14/3) exactly for n = 3.
      {{1, 2, 4}, 0.9642857142857143, 0.6368856430053711},
      {{2.1, 3.4, 1.9, 5.6, 4.4}, 0.9320847988128662, 0.6106548309326172},
      {{3.1, 2.9, 3.5, 4.8, 3.0, 3.3}, 0.7695848941802979, 0.030763501301407814},
      {{148, 154, 158, 160, 161, 162, 166, 170, 182, 195, 236}, 0.7888147830963135, 0.006703833118081093},
      {{1, 4, 9, 16, 8, 2, 15, 13, 13, 15, 2, 8, 16, 9, 4, 1, 0, 1, 4, 9},
       0.8969833850860596,
       0.03621666878461838},
  };
  for (const Case& c : cases) {
    auto v = MakeVector(c.data);
    double W = 0.0, p = 0.0;
    // n1 = 0 asks for a complete sample; result 0 means W and p were both computed.
    EXPECT_EQ(ShapiroWilkTest(v.get(), 0, W, p), 0);
    // The reference runs in single precision.
    EXPECT_NEAR(W, c.W, 2e-6);
    // The p tolerance grows with p: 2e-5 plus 1e-4 of the value.
    EXPECT_NEAR(p, c.p, 2e-5 + 1e-4 * c.p);
  }
}

TEST(ShapiroWilk, InvalidInput) {
  double W = 5.0, p = 5.0;
  auto two = MakeVector({1, 2});
  // Two values are too few; W is reset from 5 to 0.
  EXPECT_EQ(ShapiroWilkTest(two.get(), 0, W, p), -1);
  EXPECT_EQ(W, 0.0);
  EXPECT_EQ(ShapiroWilkTest(nullptr, 0, W, p), -1);
  auto five = MakeVector({1, 2, 3, 5, 8});
  // n1 = 6 exceeds N = 5, and the next call's n1 = 2 is below the minimum of 3.
  EXPECT_EQ(ShapiroWilkTest(five.get(), 6, W, p), -1);
  EXPECT_EQ(ShapiroWilkTest(five.get(), 2, W, p), -1);
  auto nan = MakeVector({1, 2, std::numeric_limits<double>::quiet_NaN(), 4});
  EXPECT_EQ(ShapiroWilkTest(nan.get(), 0, W, p), -1);
  auto flat = MakeVector({7, 7, 7, 7});
  // Equal values leave no spread, so the -2 code sets W and p to 1.
  EXPECT_EQ(ShapiroWilkTest(flat.get(), 0, W, p), -2);
  EXPECT_EQ(W, 1.0);
  // Censoring of a small sample: W but no p-value.
  EXPECT_EQ(ShapiroWilkTest(five.get(), 4, W, p), -3);
  // p = -1 marks the missing p-value while W is still positive.
  EXPECT_GT(W, 0.0);
  EXPECT_EQ(p, -1.0);
}

}  // namespace
}  // namespace dari
