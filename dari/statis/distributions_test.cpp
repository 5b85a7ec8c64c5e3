#include "dari/statis/distributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dari {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Expects a DARIStatisError with exactly this message.
template <class F>
void ExpectStatisError(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const DARIStatisError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

struct TCase {
  double x;
  double expected;
};

struct TRelCase {
  double x;
  double expected;
  double relTol;
};

// --- Standard normal -------------------------------------------------------------

TEST(nDistri, DensityMatchesClosedForm) {
  // phi(0) = 1/sqrt(2 pi), phi(1) = e^-1/2 / sqrt(2 pi)
  EXPECT_NEAR(nDistriDensity(0), 0.3989422804014327, 1e-16);
  EXPECT_NEAR(nDistriDensity(1), 0.24197072451914337, 1e-16);
  EXPECT_NEAR(nDistriDensity(-2), 0.05399096651318806, 1e-16);
  EXPECT_EQ(nDistriDensity(40), 0);
}

TEST(nDistri, IntegralMatchesNormalTable) {
  // Standard normal table values; the tail values are 0.5*erfc(-x/sqrt 2).
  const TRelCase cases[] = {
      {0, 0.5, 0},
      {1.96, 0.9750021048517795, 1e-8},
      {1, 0.8413447460685429, 1e-8},
      {-1, 0.15865525393145707, 1e-8},
      {3, 0.9986501019683699, 1e-8},
      {-3, 0.0013498980316300957, 1e-8},
      {-10, 7.619853024160593e-24, 1e-7},   // lower tail keeps its relative precision
      {-20, 2.7536241186063314e-89, 1e-7},
      {-37, 5.725571222525139e-300, 1e-6},
  };
  for (const TRelCase& c : cases)
    EXPECT_NEAR(nDistriIntegral(c.x), c.expected, c.relTol * c.expected) << "x = " << c.x;
  EXPECT_EQ(nDistriIntegral(0), 0.5);
  EXPECT_NEAR(nDistriIntegral(1.959964), 0.975, 1e-7);
  EXPECT_EQ(nDistriIntegral(kInf), 1);
  EXPECT_EQ(nDistriIntegral(-kInf), 0);
  EXPECT_TRUE(std::isnan(nDistriIntegral(kNaN)));
}

TEST(nDistri, QuantileInvertsTheTable) {
  // Table quantiles; the tolerance follows from 1e-8 relative in p: dx = 1e-8 p / phi(x).
  const TCase cases[] = {
      {0.975, 1.9599639845400532}, {0.95, 1.6448536269514715}, {0.025, -1.9599639845400545},
      {0.001, -3.090232306167814}, {0.5, 0},
  };
  for (const TCase& c : cases) {
    // The stop rule allows 1e-8 relative in p and Phi itself carries about 1e-8.
    const double tol = 3e-8 * c.x / nDistriDensity(c.expected) + 1e-12;
    EXPECT_NEAR(nDistriQuantile(c.x), c.expected, tol) << "p = " << c.x;
  }
  EXPECT_NEAR(nDistriQuantile(0.975), 1.959964, 1e-6);
}

TEST(nDistri, QuantileOutsideTheOpenUnitIntervalIsZero) {
  for (double p : {0.0, 1.0, -0.5, 1.5, kNaN, kInf, -kInf}) EXPECT_EQ(nDistriQuantile(p), 0) << p;
}

TEST(nDistri, QuantileTerminatesAndStaysAccurateInTheFarTails) {
  // These probabilities made the unbounded bisection loop forever. References: bisection
  // of 0.5*erfc(-x/sqrt 2).
  const TRelCase cases[] = {
      {1e-12, -7.034483825301132, 1e-8},
      {1e-13, -7.348796102800678, 1e-8},
      {1e-20, -9.262340089798407, 1e-8},
      {1e-300, -37.0470962993612, 1e-8},
  };
  for (const TRelCase& c : cases)
    EXPECT_NEAR(nDistriQuantile(c.x), c.expected, c.relTol * std::fabs(c.expected)) << c.x;
  // The smallest double and the largest double below 1 give finite answers.
  const double tiny = nDistriQuantile(std::numeric_limits<double>::denorm_min());
  EXPECT_TRUE(std::isfinite(tiny));
  EXPECT_LT(tiny, -37.5);
  const double nearOne = nDistriQuantile(std::nextafter(1.0, 0.0));
  EXPECT_NEAR(nearOne, 8.2095, 0.01);  // 1 - 2^-53 = Phi(8.2095...)
}

// --- Error function --------------------------------------------------------------

TEST(Erf, MatchesTabulatedValuesAndIsOdd) {
  const TCase cases[] = {{0.5, 0.5204998778130465},
                         {1, 0.8427007929497149},
                         {2, 0.9953222650189527},
                         {-1, -0.8427007929497149}};
  for (const TCase& c : cases) EXPECT_NEAR(Erf(c.x), c.expected, 1e-8) << c.x;
  EXPECT_EQ(Erf(0), 0);
  for (double x : {0.1, 0.7, 1.5, 3.0}) EXPECT_EQ(Erf(-x), -Erf(x));
  EXPECT_EQ(Erf(kInf), 1);
  EXPECT_EQ(Erf(-kInf), -1);
}

TEST(ErfApprox, HasItsStatedFractionalError) {
  EXPECT_NEAR(ErfApprox(1), 0.84270079, 5e-9);
  EXPECT_NEAR(ErfApprox(0), -3.0e-8, 1e-9);  // not exactly 0: the fit's error at 0
  for (double x : {0.3, 0.9, 1.7, 2.5}) {
    EXPECT_NEAR(ErfApprox(x), std::erf(x), 1.2e-7) << x;
    EXPECT_NEAR(ErfApprox(-x), -std::erf(x), 1.2e-7) << x;
  }
}

// --- Gamma family ----------------------------------------------------------------

TEST(LnGamma, MatchesLogFactorialsAndHalfIntegers) {
  double lnFact = 0;  // ln((n-1)!)
  for (int n = 1; n <= 30; ++n) {
    if (n > 1) lnFact += std::log(n - 1.0);
    EXPECT_NEAR(LnGamma(n), lnFact, 1e-9 * std::max(1.0, lnFact)) << n;
  }
  EXPECT_NEAR(LnGamma(1), 0, 1e-10);
  EXPECT_NEAR(LnGamma(2), 0, 1e-10);
  EXPECT_NEAR(LnGamma(0.5), std::log(std::sqrt(kPi)), 1e-9);
  EXPECT_NEAR(LnGamma(1.5), std::log(std::sqrt(kPi) / 2), 1e-9);
  // ln(100!) - ln(99) = ln(99!): Stirling-size values
  EXPECT_NEAR(LnGamma(100), 359.1342053695754, 1e-8);
}

TEST(LnGamma, NonPositiveArgumentsGiveZero) {
  for (double x : {0.0, -3.0, -0.5, kNaN, -kInf}) EXPECT_EQ(LnGamma(x), 0) << x;
}

TEST(IncompleteGamma, MatchesClosedFormsOnBothBranches) {
  // P(1, x) = 1 - e^-x, P(2, x) = 1 - (1 + x) e^-x, P(1/2, x) = erf(sqrt x). x < a + 1
  // uses the series, larger x the continued fraction.
  for (double x : {0.1, 0.5, 1.5, 3.0, 8.0, 20.0}) {
    EXPECT_NEAR(IncompleteGamma(x, 1), 1 - std::exp(-x), 1e-8) << x;
    EXPECT_NEAR(IncompleteGamma(x, 2), 1 - (1 + x) * std::exp(-x), 1e-8) << x;
    EXPECT_NEAR(IncompleteGamma(x, 0.5), std::erf(std::sqrt(x)), 1e-8) << x;
  }
}

TEST(IncompleteGamma, DomainGuardsAndNoHangs) {
  EXPECT_EQ(IncompleteGamma(0, 1), 0);
  EXPECT_EQ(IncompleteGamma(-1, 1), 0);
  EXPECT_EQ(IncompleteGamma(1, 0), 0);
  EXPECT_EQ(IncompleteGamma(1, -2), 0);
  EXPECT_EQ(IncompleteGamma(kNaN, 1), 0);
  EXPECT_EQ(IncompleteGamma(1, kNaN), 0);
  EXPECT_EQ(IncompleteGamma(kInf, 1), 1);
  EXPECT_EQ(IncompleteGamma(1, kInf), 0);
  // A shape so large that a + k no longer changes: the series is bounded.
  const double huge = IncompleteGamma(1e300, 1e300);
  EXPECT_FALSE(std::isinf(huge));
}

TEST(IncompleteGamma, LargeShapesMatchHighPrecisionValues) {
  // P(a, x) at 32 digits (python mpmath: the power series below a + 1, the continued
  // fraction above, both run to 1e-30, cross-checked against mpmath.gammainc).
  // Around x = a these shapes need far more continued-fraction terms than a fixed
  // count allows.
  struct {
    double x, a, expected;
  } const cases[] = {
      {500001, 500000, 0.50075225193387029349}, {10003000, 1e7, 0.82861182933187048047},
      {9995000, 1e7, 0.056905070738993404043},  {30100, 3e4, 0.71858191478856523128},
      {99600, 1e5, 0.10283763529157492611},     {1001500, 1e6, 0.93313889576410223751},
      {30, 20, 0.97812653155860914668},         {10.5, 20, 0.0057909249563867719943},
      {25, 20, 0.86642516591434959432},         {3, 2.5, 0.69378108158672159912},
  };
  for (const auto& c : cases) EXPECT_NEAR(IncompleteGamma(c.x, c.a), c.expected, 1e-9) << c.x << " " << c.a;
  EXPECT_NEAR(chi2DistriIntegral(1000050, 1000000), 0.51428951007538431884, 1e-9);
  // Chi-square quantile at a million degrees of freedom (root of the same reference).
  EXPECT_NEAR(chi2DistriQuantile(0.95, 1000000), 1002327.3107812190619, 1e-9 * 1002327.3107812190619);
}

TEST(IncompleteGamma, HugeShapesFollowTheNormalLimit) {
  // P(a, a + k sqrt a) = Phi(k) - phi(k) (k^2 - 1) / (3 sqrt a) + O(1/a) (Edgeworth's
  // first correction for the skewness 2/sqrt(a)); k is taken from the double x.
  for (double a : {1e12, 1e20, 1e24, 1e30}) {
    for (double kk : {-2.0, -0.5, 1e-6, 0.3, 1.7}) {
      const double x = a + kk * std::sqrt(a);
      const double k = (x - a) / std::sqrt(a);
      const double phi = std::exp(-k * k / 2) / std::sqrt(2 * kPi);
      const double expected = 0.5 * std::erfc(-k / std::sqrt(2.0)) - phi * (k * k - 1) / (3 * std::sqrt(a));
      EXPECT_NEAR(IncompleteGamma(x, a), expected, 1e-12) << a << " " << k;
    }
  }
}

TEST(IncompleteGamma, MonotoneInXAcrossItsMethods) {
  // Fine steps across the changes of method (a + 1, and a -+ a/2 from shape 20 on).
  for (double a : {5.0, 20.0, 1000.0, 1e5, 1e7}) {
    const double lo = a < 20 ? 0.05 : 0.3 * a, hi = a < 20 ? 3 * a : 1.7 * a;
    const double step = (hi - lo) / 20000;
    double last = 0;
    for (double x = lo; x <= hi; x += step) {
      const double p = IncompleteGamma(x, a);
      ASSERT_GE(p, last) << a << " " << x;
      ASSERT_LE(p, 1) << a << " " << x;
      last = p;
    }
  }
}

TEST(LnBeta, MatchesClosedForms) {
  EXPECT_NEAR(LnBeta(1, 1), 0, 1e-9);
  EXPECT_NEAR(LnBeta(2, 3), std::log(1.0 / 12), 1e-9);  // B(2,3) = 1!2!/4!
  EXPECT_NEAR(LnBeta(0.5, 0.5), std::log(kPi), 1e-9);
  EXPECT_EQ(LnBeta(-1, 2), 0);
  EXPECT_EQ(LnBeta(2, -1), 0);
  EXPECT_EQ(LnBeta(kNaN, 2), 0);
  // A zero argument contributes 0: LnBeta(0, b) = LnGamma(b) - LnGamma(b) = 0.
  EXPECT_NEAR(LnBeta(0, 3), 0, 1e-12);
}

TEST(IncompleteBeta, MatchesClosedForms) {
  for (double x : {0.05, 0.3, 0.5, 0.7, 0.95}) {
    EXPECT_NEAR(IncompleteBeta(x, 1, 1), x, 1e-8) << x;                                // I_x(1,1)
    EXPECT_NEAR(IncompleteBeta(x, 3, 1), x * x * x, 1e-8) << x;                        // x^a
    EXPECT_NEAR(IncompleteBeta(x, 2.5, 1), std::pow(x, 2.5), 1e-8) << x;
    EXPECT_NEAR(IncompleteBeta(x, 1, 4), 1 - std::pow(1 - x, 4), 1e-8) << x;           // 1-(1-x)^b
    EXPECT_NEAR(IncompleteBeta(x, 2, 2), 3 * x * x - 2 * x * x * x, 1e-8) << x;
  }
  EXPECT_NEAR(IncompleteBeta(0.5, 1, 1), 0.5, 1e-10);
  EXPECT_NEAR(IncompleteBeta(0.5, 7.3, 7.3), 0.5, 1e-8);  // symmetry
  EXPECT_EQ(IncompleteBeta(0, 2, 3), 0);
  EXPECT_EQ(IncompleteBeta(1, 2, 3), 1);
}

TEST(IncompleteBeta, LargeShapesMatchHighPrecisionValues) {
  // I_x(a, b) at 32 digits (python mpmath: the continued fraction run to 1e-30,
  // cross-checked against mpmath.betainc for moderate shapes). I_{1/2}(a, a) = 1/2.
  struct {
    double x, a, b, expected;
  } const cases[] = {
      {0.5, 5e5, 5e5, 0.5},
      {0.5005, 5e5, 5e5, 0.84134474606854654571},
      {0.2223, 2e6, 7e6, 0.71272062407483965193},
      {0.9999997, 1e7, 3, 0.42318991320052324205},
      {0.49999, 5e6, 5e6, 0.47478548620253208689},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(IncompleteBeta(c.x, c.a, c.b), c.expected, 1e-9) << c.x << " " << c.a << " " << c.b;
}

TEST(IncompleteBeta, DomainGuards) {
  // Outside [0, 1] whatever a and b, even invalid ones.
  for (double a : {2.0, -1.0, 0.0}) {
    EXPECT_EQ(IncompleteBeta(-0.1, a, 2), 0);
    EXPECT_EQ(IncompleteBeta(1.1, a, 2), 1);
  }
  // Non-positive shapes give 0 like the other guards.
  EXPECT_EQ(IncompleteBeta(0.5, 0, 1), 0);
  EXPECT_EQ(IncompleteBeta(0.5, 1, 0), 0);
  EXPECT_EQ(IncompleteBeta(0.5, -2, 1), 0);
  EXPECT_EQ(IncompleteBeta(0.5, 1, -2), 0);
  EXPECT_EQ(IncompleteBeta(kNaN, 1, 1), 0);
  EXPECT_EQ(IncompleteBeta(0.5, kNaN, 1), 0);
  EXPECT_EQ(IncompleteBeta(0.5, kInf, 1), 0);
}

// --- Combinatorics ---------------------------------------------------------------

TEST(BinomCoeff, MatchesPascalsTriangle) {
  struct {
    int n, k, expected;
  } const cases[] = {{5, 2, 10},     {0, 0, 1},         {10, 0, 1},           {10, 10, 1},
                     {10, 3, 120},   {20, 10, 184756},  {30, 15, 155117520},  {3, 5, 0},
                     {-1, 0, 0},     {5, -1, 0},        {31, 15, 300540195}};
  for (const auto& c : cases) EXPECT_EQ(BinomCoeff(c.n, c.k), c.expected) << c.n << " " << c.k;
  // Near the top of the range the result carries LnGamma's relative error (about 1e-9).
  EXPECT_NEAR(BinomCoeff(33, 16), 1166803110, 3);
  EXPECT_NEAR(BinomCoeff(2000, 3), 1331334000, 3);
}

TEST(BinomCoeff, ResultBeyondTheIntegerRangeRaises) {
  for (auto nk : {std::pair{40, 20}, std::pair{34, 17}, std::pair{100, 50}, std::pair{1000000, 2}})
    ExpectStatisError([&] { BinomCoeff(nk.first, nk.second); },
                      "BinomCoeff: result exceeds the integer range");
}

TEST(LnBinomCoeff, MatchesLogarithmsOfBinomials) {
  EXPECT_NEAR(LnBinomCoeff(40, 20), std::log(137846528820.0), 1e-8);
  EXPECT_NEAR(LnBinomCoeff(5, 2), std::log(10.0), 1e-9);
  EXPECT_NEAR(LnBinomCoeff(1000, 500), 689.467261567851, 1e-7);  // lgamma(1001) - 2 lgamma(501)
  EXPECT_EQ(LnBinomCoeff(3, 5), -1);
  EXPECT_EQ(LnBinomCoeff(-1, 0), -1);
  EXPECT_EQ(LnBinomCoeff(4, -1), -1);
}

TEST(HyperGeoDistriDensity, MatchesHandComputation) {
  // npop 10, 4 successes (p = 0.4), sample 3: C(4,k) C(6,3-k) / C(10,3), C(10,3) = 120.
  const TCase cases[] = {{0, 20.0 / 120}, {1, 60.0 / 120}, {2, 36.0 / 120}, {3, 4.0 / 120}};
  double sum = 0;
  for (const TCase& c : cases) {
    const double v = HyperGeoDistriDensity(0.4, 10, 3, static_cast<int>(c.x));
    EXPECT_NEAR(v, c.expected, 1e-9) << c.x;
    sum += v;
  }
  EXPECT_NEAR(sum, 1, 1e-9);
  EXPECT_EQ(HyperGeoDistriDensity(0.4, 10, 3, 4), 0);   // k > nsample
  EXPECT_EQ(HyperGeoDistriDensity(0.4, 10, 3, -1), 0);  // k < 0
  // 2 successes, 8 failures, sample 8: C(2,1) C(8,7) / C(10,8) = 16/45.
  EXPECT_NEAR(HyperGeoDistriDensity(0.2, 10, 8, 1), 16.0 / 45, 1e-9);
  EXPECT_EQ(HyperGeoDistriDensity(0.2, 10, 9, 0), 0);   // a sample of 9 holds a success
  EXPECT_EQ(HyperGeoDistriDensity(0.2, 10, 5, 3), 0);   // k > M
  EXPECT_NEAR(HyperGeoDistriDensity(0, 5, 2, 0), 1, 1e-9);
  // M = round(npop p) with halves to even: 10 * 0.25 = 2.5 -> 2 successes.
  EXPECT_NEAR(HyperGeoDistriDensity(0.25, 10, 1, 1), 0.2, 1e-9);
}

TEST(HyperGeoDistriDensity, ChecksArgumentsInOrder) {
  ExpectStatisError([] { HyperGeoDistriDensity(1.5, 0, 5, 1); },
                    "HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  ExpectStatisError([] { HyperGeoDistriDensity(kNaN, 10, 5, 1); },
                    "HyperGeoDistriDensity: probability p must be between 0.0 and 1.0");
  ExpectStatisError([] { HyperGeoDistriDensity(0.5, 0, 5, 1); },
                    "HyperGeoDistriDensity: npop must be greater than 0");
  ExpectStatisError([] { HyperGeoDistriDensity(0.5, 10, 11, 1); },
                    "HyperGeoDistriDensity: nsample must not be greater than npop");
  ExpectStatisError([] { HyperGeoDistriDensity(0.5, 10, 0, 1); },
                    "HyperGeoDistriDensity: nsample must not be less than 1");
}

// --- Other densities and transforms ----------------------------------------------

TEST(WeibullDensity, MatchesHandComputation) {
  // f = beta/eta (x/eta)^(beta-1) exp(-(x/eta)^beta)
  EXPECT_NEAR(WeibullDensity(1, 2, 1), 0.7357588823428847, 1e-12);          // 2/e
  EXPECT_NEAR(WeibullDensity(2, 1, 3), 0.17113903967753066, 1e-12);         // e^-2/3 / 3
  EXPECT_NEAR(WeibullDensity(2, 1.5, 3), 0.2368778222828562, 1e-12);
  for (double x : {0.0, -1.0, kNaN, kInf}) EXPECT_EQ(WeibullDensity(x, 2, 1), 0) << x;
  EXPECT_EQ(WeibullDensity(1, 2, 0), 0);
  EXPECT_EQ(WeibullDensity(1, 2, -1), 0);
  EXPECT_EQ(WeibullDensity(1, 0, 1), 0);
  EXPECT_EQ(WeibullDensity(0.5, -2, 1), 0);  // a negative shape would give a negative density
}

TEST(FisherTransform, ValuesAndRange) {
  EXPECT_NEAR(FisherTransform(0.5), 0.5493061443340549, 1e-12);  // atanh(0.5) = ln(3)/2
  EXPECT_NEAR(FisherTransform(-0.5), -0.5493061443340549, 1e-12);
  EXPECT_EQ(FisherTransform(0), 0);
  for (double r : {1.0, -1.0, 1.5, kNaN})
    ExpectStatisError([r] { FisherTransform(r); }, "FisherTransform: argument out of range");
}

TEST(FisherTransformInv, InvertsAndStaysFiniteForLargeZ) {
  for (double r : {-0.9, -0.3, 0.0, 0.5, 0.99}) EXPECT_NEAR(FisherTransformInv(FisherTransform(r)), r, 1e-14);
  EXPECT_NEAR(FisherTransformInv(1), 0.7615941559557649, 1e-15);  // tanh(1)
  // (e^2z - 1)/(e^2z + 1) overflowed to inf/inf = NaN here.
  EXPECT_EQ(FisherTransformInv(400), 1);
  EXPECT_EQ(FisherTransformInv(1e6), 1);
  EXPECT_EQ(FisherTransformInv(-1e6), -1);
}

TEST(ConfidenceInterval, HalfWidthAndGuards) {
  EXPECT_NEAR(ConfidenceInterval(0.05, 2, 16), 0.979981992270027, 1e-7);  // 1.959964 * 2 / 4
  EXPECT_EQ(ConfidenceInterval(0.05, 2, 0), 0);
  EXPECT_EQ(ConfidenceInterval(0.05, 2, -4), 0);
  EXPECT_EQ(ConfidenceInterval(2.5, 2, 10), 0);  // 1 - alpha/2 outside (0, 1)
}

TEST(CalcFishQ, RatioWithRaisedDenominator) {
  EXPECT_EQ(CalcFishQ(1, 1, 0, 0), 0);
  EXPECT_NEAR(CalcFishQ(2, 1, 0, 0), 1e6, 1e-4);
  EXPECT_NEAR(CalcFishQ(3, 1, 1, 1), 2, 1e-15);
  EXPECT_NEAR(CalcFishQ(1, 4, 3, 4), 9.0 / 25, 1e-15);
}

// --- Chi-square ------------------------------------------------------------------

TEST(Chi2Distri, IntegralAndDensityMatchClosedForms) {
  for (double x : {0.2, 1.0, 3.0, 7.5, 20.0}) {
    // df 2: exponential with mean 2; df 4: 1 - e^-x/2 (1 + x/2); df 1: erf(sqrt(x/2)).
    EXPECT_NEAR(chi2DistriIntegral(x, 2), 1 - std::exp(-x / 2), 1e-8) << x;
    EXPECT_NEAR(chi2DistriIntegral(x, 4), 1 - std::exp(-x / 2) * (1 + x / 2), 1e-8) << x;
    EXPECT_NEAR(chi2DistriIntegral(x, 1), std::erf(std::sqrt(x / 2)), 1e-8) << x;
    EXPECT_NEAR(Chi2DistriDensity(x, 2), 0.5 * std::exp(-x / 2), 1e-9) << x;
    EXPECT_NEAR(Chi2DistriDensity(x, 4), x / 4 * std::exp(-x / 2), 1e-9) << x;
    EXPECT_NEAR(Chi2DistriDensity(x, 1), std::exp(-x / 2) / std::sqrt(2 * kPi * x), 1e-9) << x;
  }
}

TEST(Chi2Distri, QuantileMatchesTable) {
  struct {
    double p;
    int df;
    double expected;
  } const cases[] = {{0.95, 1, 3.841459},   {0.95, 2, 5.991465},  {0.95, 10, 18.307038},
                     {0.05, 10, 3.940299},  {0.99, 5, 15.086272}, {0.999, 1, 10.827566},
                     {0.01, 30, 14.953457}, {0.5, 2, 1.386294}};
  for (const auto& c : cases)
    EXPECT_NEAR(chi2DistriQuantile(c.p, c.df), c.expected, 2e-6 * c.expected) << c.p << " " << c.df;
  // df 2 inverts in closed form: x = -2 ln(1 - p); far tails stay accurate.
  for (double p : {1e-10, 0.3, 1 - 1e-10})
    EXPECT_NEAR(chi2DistriQuantile(p, 2), -2 * std::log1p(-p), 1e-7 * -2 * std::log1p(-p)) << p;
}

TEST(Chi2Distri, OutsideTheDomain) {
  EXPECT_EQ(chi2DistriIntegral(-1, 3), 0);
  EXPECT_EQ(chi2DistriIntegral(0, 3), 0);
  EXPECT_EQ(chi2DistriIntegral(2, 0), 0);
  EXPECT_EQ(chi2DistriIntegral(2, -3), 0);
  EXPECT_EQ(chi2DistriIntegral(kNaN, 3), 0);
  EXPECT_EQ(chi2DistriIntegral(kInf, 3), 1);
  EXPECT_EQ(Chi2DistriDensity(-1, 3), 0);
  EXPECT_EQ(Chi2DistriDensity(2, 0), 0);
  EXPECT_EQ(Chi2DistriDensity(0, 2), 0.5);  // limits at 0
  EXPECT_EQ(Chi2DistriDensity(0, 5), 0);
  EXPECT_EQ(Chi2DistriDensity(0, 1), 0);  // pole: kept finite
  for (double p : {0.0, 1.0, -0.2, kNaN}) EXPECT_EQ(chi2DistriQuantile(p, 3), 0) << p;
  EXPECT_EQ(chi2DistriQuantile(0.5, 0), 0);
  EXPECT_EQ(chi2DistriQuantile(0.5, -2), 0);
}

// --- F ---------------------------------------------------------------------------

TEST(FDistri, MatchesClosedForms) {
  for (double x : {0.1, 0.8, 2.0, 9.0}) {
    // F(2,2): cdf x/(1+x), density 1/(1+x)^2; F(2,4): density (1 + x/2)^-3.
    EXPECT_NEAR(FDistriIntegral(x, 2, 2), x / (1 + x), 1e-8) << x;
    EXPECT_NEAR(FDistriDensity(x, 2, 2), 1 / ((1 + x) * (1 + x)), 1e-9) << x;
    EXPECT_NEAR(FDistriDensity(x, 2, 4), std::pow(1 + x / 2, -3), 1e-9) << x;
    // F(1, n) is t_n squared; the t_1 cdf is 1/2 + atan(t)/pi.
    const double t = std::sqrt(x);
    EXPECT_NEAR(FDistriIntegral(x, 1, 1), 2 * std::atan(t) / kPi, 1e-8) << x;
  }
  for (double p : {0.1, 0.5, 0.9, 0.999}) EXPECT_NEAR(FDistriQuantile(p, 2, 2), p / (1 - p), 1e-7 * p / (1 - p));
}

TEST(FDistri, QuantileMatchesTable) {
  struct {
    double p;
    int df1, df2;
    double expected;
  } const cases[] = {{0.95, 5, 10, 3.325835},
                     {0.95, 1, 1, 161.447639},
                     {0.99, 2, 20, 5.848932},
                     {0.95, 10, 5, 4.735063},
                     {0.95, 3, 30, 2.922277}};
  for (const auto& c : cases)
    EXPECT_NEAR(FDistriQuantile(c.p, c.df1, c.df2), c.expected, 2e-6 * c.expected) << c.df1 << " " << c.df2;
}

TEST(FDistri, LargeDegreesOfFreedom) {
  // F(d, d) has median 1 exactly; the other value is I at 32 digits (mpmath, as above).
  EXPECT_NEAR(FDistriIntegral(1, 1000000, 1000000), 0.5, 1e-9);
  EXPECT_NEAR(FDistriIntegral(1, 2147483647, 2147483647), 0.5, 1e-8);
  EXPECT_NEAR(FDistriIntegral(1.003, 1000000, 1000000), 0.93290139050941682357, 1e-9);
}

TEST(FDistri, QuantileUpperTailHasNoCeiling) {
  // F(1, 1) is the square of a Cauchy variable: P(F > x) = 2/pi atan(1/sqrt x), so
  // the quantile at p is 1 / tan(pi q / 2)^2 with q = 1 - p (exact for these doubles
  // p; for q = 1e-10 exactly the quantile would be 4.0528473456935108577e19).
  for (double q : {1e-10, 1e-12, 1e-15, 0.3}) {
    const double p = 1 - q;
    const double expected = 1 / std::pow(std::tan(kPi * (1 - p) / 2), 2);
    EXPECT_NEAR(FDistriQuantile(p, 1, 1), expected, 1e-8 * expected) << q;
  }
  EXPECT_GT(FDistriQuantile(1 - 1e-15, 1, 1), 4e29);  // far beyond 2^64
}

TEST(FDistri, OutsideTheDomain) {
  EXPECT_EQ(FDistriIntegral(-1, 2, 3), 0);
  EXPECT_EQ(FDistriIntegral(1, 0, 3), 0);
  EXPECT_EQ(FDistriIntegral(1, 3, -1), 0);
  EXPECT_EQ(FDistriIntegral(kNaN, 2, 3), 0);
  EXPECT_EQ(FDistriIntegral(kInf, 2, 3), 1);
  EXPECT_EQ(FDistriDensity(0, 2, 7), 1);
  EXPECT_EQ(FDistriDensity(0, 1, 7), 0);
  EXPECT_EQ(FDistriDensity(-1, 2, 7), 0);
  EXPECT_EQ(FDistriDensity(1, 2, 0), 0);
  for (double p : {0.0, 1.0, 7.0, kNaN}) EXPECT_EQ(FDistriQuantile(p, 2, 3), 0) << p;
  EXPECT_EQ(FDistriQuantile(0.5, 0, 3), 0);
}

// --- Student t -------------------------------------------------------------------

TEST(tDistri, MatchesClosedForms) {
  for (double t : {-30.0, -2.0, -0.4, 0.0, 0.7, 3.0, 100.0}) {
    // df 1 (Cauchy): 1/2 + atan(t)/pi, 1/(pi(1+t^2)); df 2: 1/2 + t/(2 sqrt(2+t^2)), (2+t^2)^-3/2.
    EXPECT_NEAR(tDistriIntegral(t, 1), 0.5 + std::atan(t) / kPi, 1e-8) << t;
    EXPECT_NEAR(tDistriIntegral(t, 2), 0.5 + t / (2 * std::sqrt(2 + t * t)), 1e-8) << t;
    EXPECT_NEAR(tDistriDensity(t, 1), 1 / (kPi * (1 + t * t)), 1e-9) << t;
    EXPECT_NEAR(tDistriDensity(t, 2), std::pow(2 + t * t, -1.5), 1e-9) << t;
  }
  EXPECT_EQ(tDistriIntegral(0, 5), 0.5);
  // Cauchy quantile tan(pi (p - 1/2)) = -cot(pi p), also deep in the tail.
  for (double p : {1e-10, 0.1, 0.3, 0.8, 0.999}) {
    const double expected = -1 / std::tan(kPi * p);
    EXPECT_NEAR(tDistriQuantile(p, 1), expected, 1e-7 * std::fabs(expected)) << p;
  }
}

TEST(tDistri, QuantileMatchesTable) {
  struct {
    double p;
    int df;
    double expected;
  } const cases[] = {{0.975, 10, 2.228139}, {0.975, 1, 12.706205}, {0.995, 30, 2.749996},
                     {0.95, 5, 2.015048},   {0.025, 10, -2.228139}, {0.9995, 3, 12.923979},
                     {0.975, 1000, 1.962339}};
  for (const auto& c : cases)
    EXPECT_NEAR(tDistriQuantile(c.p, c.df), c.expected, 2e-6 * std::fabs(c.expected)) << c.p << " " << c.df;
  EXPECT_EQ(tDistriQuantile(0.5, 7), 0);
}

TEST(tDistri, LargeDegreesOfFreedom) {
  // 1 - I/2 and I/2 at 32 digits (mpmath, as above) for df 1e6; for the largest df the
  // law is the normal one to within 1e-10 (the difference is about phi(t)(t^3+t)/(4 df)).
  EXPECT_NEAR(tDistriIntegral(2, 1000000), 0.97724973307434039579, 1e-9);
  EXPECT_NEAR(tDistriIntegral(-3, 1000000), 0.0013499312707108985294, 1e-9);
  EXPECT_NEAR(tDistriIntegral(1, 2147483647), 0.841344746068542948585, 1e-8);
  EXPECT_NEAR(tDistriQuantile(0.975, 2147483647), 1.95996398454005385560, 1e-7);
}

TEST(tDistri, OutsideTheDomain) {
  EXPECT_EQ(tDistriIntegral(1, 0), 0);
  EXPECT_EQ(tDistriIntegral(1, -3), 0);
  EXPECT_EQ(tDistriIntegral(kNaN, 3), 0);
  EXPECT_EQ(tDistriIntegral(kInf, 3), 1);
  EXPECT_EQ(tDistriIntegral(-kInf, 3), 0);
  EXPECT_EQ(tDistriDensity(1, 0), 0);
  EXPECT_EQ(tDistriDensity(kNaN, 3), 0);
  for (double p : {0.0, 1.0, -1.0, kNaN}) EXPECT_EQ(tDistriQuantile(p, 3), 0) << p;
  // df <= 0 (the Grubbs critical values ask for df = n - 2 before checking n).
  EXPECT_EQ(tDistriQuantile(0.99, 0), 0);
  EXPECT_EQ(tDistriQuantile(0.99, -1), 0);
}

// --- Mann-Whitney U --------------------------------------------------------------

// Counts of U over all arrangements of nA items of A and nB of B, by enumeration:
// U counts the (A, B) pairs in which A comes after B.
std::vector<double> BruteForceUCounts(int nA, int nB) {
  const int n = nA + nB;
  std::vector<double> counts(nA * nB + 1, 0);
  for (uint32_t mask = 0; mask < (1u << n); ++mask) {
    if (__builtin_popcount(mask) != nA) continue;
    int u = 0, bSeen = 0;
    for (int i = 0; i < n; ++i) {
      if (mask & (1u << i))
        u += bSeen;
      else
        ++bSeen;
    }
    counts[u] += 1;
  }
  return counts;
}

TEST(UDistri, ExactDistributionMatchesEnumeration) {
  for (auto [nA, nB] : {std::pair{1, 1}, std::pair{3, 4}, std::pair{4, 3}, std::pair{5, 5},
                        std::pair{2, 9}, std::pair{6, 7}}) {
    const std::vector<double> counts = BruteForceUCounts(nA, nB);
    double total = 0;
    for (double c : counts) total += c;
    double cum = 0;
    for (int u = 0; u <= nA * nB; ++u) {
      cum += counts[u];
      EXPECT_NEAR(UDistriDensity(nA, nB, u), counts[u] / total, 1e-15) << nA << "," << nB << " u=" << u;
      EXPECT_NEAR(UDistriIntegral(nA, nB, u), cum / total, 1e-15) << nA << "," << nB << " u=" << u;
    }
  }
}

TEST(UDistri, UpperHalfKeepsItsRelativePrecision) {
  // Exact counts (python: the Gaussian binomial coefficients in integers, divided by
  // C(nA + nB, nA)). The law is symmetric: P(U = u) = P(U = nA nB - u).
  struct {
    int nA, nB, u;
    double density, upperTail;  // P(U = u), P(U > u)
  } const cases[] = {
      {50, 50, 2400, 1.8672147035856169827e-21, 1.4287774398354806759e-20 - 1.8672147035856169827e-21},
      {50, 50, 100, 1.8672147035856169827e-21, 0.99999999999999999998},
      {20, 30, 600, 2.1218262567674432239e-14, 0},
      {20, 30, 590, 8.9116702784232615405e-13, 2.0581714690644257128e-12},
      {7, 9, 40, 0.028409090909090909091, 0.17552447552447552448},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(UDistriDensity(c.nA, c.nB, c.u), c.density, 1e-12 * c.density)
        << c.nA << "," << c.nB << " " << c.u;
    EXPECT_NEAR(1 - UDistriIntegral(c.nA, c.nB, c.u), c.upperTail, 1e-15)
        << c.nA << "," << c.nB << " " << c.u;
  }
  // The normal approximation beyond nA nB = 40000 is symmetric in the same way.
  EXPECT_EQ(UDistriDensity(300, 300, 44000), UDistriDensity(300, 300, 46000));
  EXPECT_GT(UDistriDensity(300, 300, 89000), 0);
}

TEST(UDistri, QuantileMatchesCriticalValueTable) {
  // Two-sided 5 % critical values of U (reject when U <= value): alpha/2 per tail.
  struct {
    int nA, nB, expected;
  } const cases[] = {{5, 5, 2}, {10, 10, 23}, {20, 20, 127}, {8, 12, 22}, {3, 3, -1}};
  for (const auto& c : cases) EXPECT_EQ(UDistriQuantile(c.nA, c.nB, 0.025), c.expected) << c.nA << "," << c.nB;
  // The critical value has P(U <= u) <= alpha < P(U <= u + 1).
  const int u = UDistriQuantile(7, 9, 0.05);
  EXPECT_LE(UDistriIntegral(7, 9, u), 0.05);
  EXPECT_GT(UDistriIntegral(7, 9, u + 1), 0.05);
}

TEST(UDistri, LargeSamplesAreSymmetricAndNearNormal) {
  // 200 x 200 is still exact: symmetric and summing to 1, close to the normal law.
  const int n = 200;
  const double mean = n * n / 2.0, sd = std::sqrt(n * n * (2.0 * n + 1) / 12);
  for (int u : {18000, 19500, 19999}) {
    EXPECT_NEAR(UDistriIntegral(n, n, u) + UDistriIntegral(n, n, n * n - u - 1), 1, 1e-12) << u;
    EXPECT_NEAR(UDistriIntegral(n, n, u), 0.5 * std::erfc(-(u + 0.5 - mean) / sd / std::sqrt(2.0)), 2e-3) << u;
  }
  // 300 x 300 uses the normal approximation.
  const int m = 300;
  const double meanM = m * m / 2.0, sdM = std::sqrt(m * m * (2.0 * m + 1) / 12);
  EXPECT_NEAR(UDistriIntegral(m, m, 45000), 0.5 * std::erfc(-0.5 / sdM / std::sqrt(2.0)), 1e-7);
  EXPECT_NEAR(UDistriQuantile(m, m, 0.025), meanM - 1.959964 * sdM, 1.5);
  EXPECT_NEAR(UDistriDensity(m, m, 45000), 1 / (sdM * std::sqrt(2 * kPi)), 1e-7);
}

TEST(UDistri, OutsideTheDomain) {
  EXPECT_EQ(UDistriDensity(0, 5, 0), 0);
  EXPECT_EQ(UDistriDensity(3, -1, 0), 0);
  EXPECT_EQ(UDistriDensity(3, 4, -1), 0);
  EXPECT_EQ(UDistriDensity(3, 4, 13), 0);
  EXPECT_EQ(UDistriIntegral(3, 4, -1), 0);
  EXPECT_EQ(UDistriIntegral(3, 4, 12), 1);
  EXPECT_EQ(UDistriIntegral(3, 4, 1000), 1);
  EXPECT_EQ(UDistriIntegral(0, 4, 2), 0);
  for (double a : {0.0, 1.0, -0.1, kNaN}) EXPECT_EQ(UDistriQuantile(5, 5, a), -1) << a;
  EXPECT_EQ(UDistriQuantile(0, 5, 0.05), -1);
}

// --- Shapiro-Wilk W --------------------------------------------------------------

TEST(ShapiroWilkIntegral, ExactForThreeObservations) {
  // P(W <= w) = 6/pi (asin sqrt w - pi/3) on [3/4, 1].
  EXPECT_NEAR(ShapiroWilkIntegral(0.9, 3, 3), 0.38550170590259986, 1e-12);
  EXPECT_EQ(ShapiroWilkIntegral(0.75, 3, 3), 0);
  EXPECT_EQ(ShapiroWilkIntegral(0.6, 3, 3), 0);
  EXPECT_NEAR(ShapiroWilkIntegral(0.9999999, 3, 3), 1, 1e-3);
}

TEST(ShapiroWilkIntegral, FollowsRoystonsApproximation) {
  // Royston's normalising transformation evaluated by hand from his published
  // coefficients (n <= 11: in n after -ln(gamma - ln(1 - W)); n >= 12: in ln n).
  struct {
    int n;
    double w, expected;
  } const cases[] = {{5, 0.762, 0.038296238457490604},  {10, 0.842, 0.04662570729079693},
                     {11, 0.9, 0.18485110730279458},    {12, 0.9, 0.1586193895323747},
                     {20, 0.905, 0.051222300683604484}, {50, 0.947, 0.02572235107083319},
                     {200, 0.98, 0.005947915235721808}};
  for (const auto& c : cases)
    EXPECT_NEAR(ShapiroWilkIntegral(c.w, c.n, c.n), c.expected, 1e-7 * c.expected + 1e-12) << c.n;
}

TEST(ShapiroWilkIntegral, AgreesRoughlyWithShapiroAndWilksTable) {
  // Shapiro and Wilk's 1 % and 5 % points of W. Their table and the approximation differ
  // by up to a factor of two in the p-value (even the exact n = 3 law puts the table's
  // 5 % point at 3.8 %), so this only guards against gross errors.
  struct {
    int n;
    double w, level;
  } const cases[] = {{5, 0.762, 0.05},  {5, 0.687, 0.01},  {10, 0.842, 0.05}, {10, 0.781, 0.01},
                     {20, 0.905, 0.05}, {20, 0.868, 0.01}, {30, 0.927, 0.05}, {30, 0.900, 0.01},
                     {50, 0.947, 0.05}, {50, 0.930, 0.01}};
  for (const auto& c : cases) {
    const double p = ShapiroWilkIntegral(c.w, c.n, c.n);
    EXPECT_GT(p, c.level / 2.2) << c.n << " " << c.w;
    EXPECT_LT(p, c.level * 2.2) << c.n << " " << c.w;
  }
}

TEST(ShapiroWilkIntegral, ProbabilityMonotoneInW) {
  for (int n : {4, 11, 12, 100, 5000}) {
    double last = 0;
    for (double w = 0.5; w < 1; w += 0.01) {
      const double p = ShapiroWilkIntegral(w, n, n);
      EXPECT_GE(p, last - 1e-15) << n << " " << w;
      EXPECT_LE(p, 1) << n << " " << w;
      last = p;
    }
  }
}

TEST(ShapiroWilkIntegral, LightCensoringChangesLittle) {
  const double complete = ShapiroWilkIntegral(0.95, 60, 60);
  const double censored = ShapiroWilkIntegral(0.95, 60, 59);
  EXPECT_GT(censored, 0);
  EXPECT_LT(censored, 1);
  EXPECT_NEAR(censored, complete, 0.02);
}

TEST(ShapiroWilkIntegral, InvalidArgumentsGiveMinusOne) {
  EXPECT_EQ(ShapiroWilkIntegral(kNaN, 20, 20), -1);
  EXPECT_EQ(ShapiroWilkIntegral(0.9, 2, 2), -1);
  EXPECT_EQ(ShapiroWilkIntegral(0.9, 5001, 5001), -1);
  EXPECT_EQ(ShapiroWilkIntegral(0.9, 20, 21), -1);   // n1 > n
  EXPECT_EQ(ShapiroWilkIntegral(0.9, 20, 2), -1);    // n1 < 3
  EXPECT_EQ(ShapiroWilkIntegral(0.9, 19, 18), -1);   // censored, n < 20
  EXPECT_EQ(ShapiroWilkIntegral(0.9, 100, 19), -1);  // more than 80 % censored
  EXPECT_EQ(ShapiroWilkIntegral(1.0, 20, 20), 1);
  EXPECT_EQ(ShapiroWilkIntegral(0.0, 20, 20), 0);
}

}  // namespace
}  // namespace dari
