// Regression fits of TCurveFit. Reference values are closed forms or exact
// least-squares solutions computed with rational arithmetic (python3 fractions).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dari/base/progress.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/math2_error.h"

namespace dari {
namespace {

using Pairs = std::vector<std::pair<double, double>>;

void Enter(TCurveFit& cf, const Pairs& pairs) {
  for (const auto& [x, y] : pairs) cf.EnterStatValue(x, y);
}

// Runs f and returns the message of the DARIMath2Error it raises ("" if none).
template <class F>
std::string Math2Message(F f) {
  try {
    f();
  } catch (const DARIMath2Error& e) {
    return e.what();
  }
  return "";
}

const Pairs kSeven = {{1, 2.1}, {2, 3.9}, {3, 6.2}, {4, 7.8}, {5, 10.1}, {6, 12.2}, {7, 13.8}};
const Pairs kParabola = {{-1, 1}, {0, 0}, {1, 1}, {2, 4}};

TEST(CurveFitRegression, LinFit) {
  struct Case {
    Pairs pairs;
    double k, d, q, tol;
  };
  Pairs offset;
  for (const auto& [x, y] : kSeven) offset.push_back({x + 1e6, y});
  const Case cases[] = {
      {{{1, 3}, {2, 5}, {3, 7}}, 2, 1, 1, 1e-15},
      {kSeven, 1.9857142857142858, 0.07142857142857142, 0.99834650958507725, 1e-14},
      // Centring keeps a large x offset harmless.
      {offset, 1.9857142857142858, -1985714.2142857143, 0.99834650958507725, 1e-12},
      {{{2, 1}, {2, 5}, {2, 7}}, 0, 0, 0, 0},  // all x equal: no line, no exception
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    Enter(cf, c.pairs);
    double k = -1, d = -1, q = -1;
    cf.CalcLinFit(k, d, q);
    EXPECT_NEAR(k, c.k, c.tol * std::fabs(c.k));
    EXPECT_NEAR(d, c.d, c.tol * std::fabs(c.d) + 1e-15);
    EXPECT_NEAR(q, c.q, 1e-12);
  }
}

TEST(CurveFitRegression, ParabolFit) {
  struct Case {
    Pairs pairs;
    double k0, k1, k2, q;
  };
  const Case cases[] = {
      {kParabola, 0, 0, 1, 1},
      {kSeven, -0.014285714285714285, 2.0428571428571427, -0.007142857142857143, 0.998385263266677},
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    Enter(cf, c.pairs);
    double k0 = -1, k1 = -1, k2 = -1, q = -1;
    cf.CalcParabolFit(k0, k1, k2, q);
    EXPECT_NEAR(k0, c.k0, 1e-13);
    EXPECT_NEAR(k1, c.k1, 1e-13);
    EXPECT_NEAR(k2, c.k2, 1e-14);
    EXPECT_NEAR(q, c.q, 1e-13);
  }
}

TEST(CurveFitRegression, TooFewPointsRaiseWithOutputsCleared) {
  TCurveFit cf;
  cf.EnterStatValue(1, 1);
  double a = 9, b = 9, c = 9, d = 9;
  EXPECT_EQ(Math2Message([&] { cf.CalcLinFit(a, b, c); }), "CalcLinFit: not enough data points");
  EXPECT_EQ(a, 0.0);
  cf.EnterStatValue(2, 3);
  EXPECT_EQ(Math2Message([&] { cf.CalcParabolFit(a, b, c, d); }), "CalcParabolFit: not enough data points");
  EXPECT_EQ(Math2Message([&] { cf.CalcCircleFit(a, b, c); }), "CalcCircleFit: not enough data points");
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(Math2Message([&] { cf.CalcLinFit(a, b, c); }), "");
}

TEST(CurveFitRegression, PolyFit) {
  struct Case {
    Pairs pairs;
    int order;
    std::vector<double> k;
    double q;
    bool nearSingular;
  };
  const Case cases[] = {
      {kParabola, 2, {0, 0, 1}, 1, false},
      {kSeven,
       2,
       {-0.014285714285714285, 2.0428571428571427, -0.007142857142857143},
       0.998385263266677,
       false},
      {{{-2, 1.5}, {-1, -0.2}, {0, 0.1}, {1, 1.9}, {2, 6.3}, {3, 12.1}, {4, 20.2}},
       3,
       {-0.002380952380952381, 1.136111111111111, 0.955952380952381, 0.005555555555555556},
       0.9997750272012565,
       false},
      // Two proportional design columns (x = 2 throughout): nearly singular,
      // still solved; the minimum-norm solution 5 = c0 + 2 c1 has c1 = 2 c0.
      {{{2, 4}, {2, 6}, {2, 5}}, 1, {1, 2}, 0, true},
      {{{1, 3}, {2, 5}, {3, 7}}, 0, {5}, 0, false},  // order 0: the mean
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    Enter(cf, c.pairs);
    std::vector<double> k(c.k.size() + 1, -7.0);
    double q = -1;
    bool ns = !c.nearSingular;
    ASSERT_TRUE(cf.CalcPolyFit(static_cast<uint8_t>(c.order), k, q, ns));
    for (size_t i = 0; i < c.k.size(); ++i) EXPECT_NEAR(k[i], c.k[i], 1e-12) << c.order << " " << i;
    EXPECT_EQ(k.back(), -7.0);
    EXPECT_NEAR(q, c.q, 1e-12);
    EXPECT_EQ(ns, c.nearSingular);
  }
}

// An array too short for the coefficients, or no pairs: false, nothing written.
TEST(CurveFitRegression, PolyFitsRefuseAShortArrayOrNoData) {
  TCurveFit cf;
  Enter(cf, kParabola);
  std::vector<double> k(2, -7.0);
  double q = -1, shift = 0;
  bool ns = true;
  EXPECT_FALSE(cf.CalcPolyFit(2, k, q, ns));
  EXPECT_FALSE(cf.CalcCenteredPolyFit(2, k, shift, q, ns));
  EXPECT_EQ(k, std::vector<double>(2, -7.0));
  EXPECT_EQ(q, -1.0);
  EXPECT_EQ(shift, 0.0);
  EXPECT_TRUE(ns);
  TCurveFit empty;
  std::vector<double> k3(3, -7.0);
  EXPECT_FALSE(empty.CalcPolyFit(2, k3, q, ns));
  EXPECT_FALSE(empty.CalcCenteredPolyFit(2, k3, shift, q, ns));
  EXPECT_EQ(k3, std::vector<double>(3, -7.0));
}

// y = x^2 on x = -1, 0, 1, 2 (mean 0.5): about XShift = 0.5 it is
// 0.25 + t + t^2, about a caller's XShift = 1 it is 1 + 2t + t^2.
TEST(CurveFitRegression, CenteredPolyFit) {
  TCurveFit cf;
  Enter(cf, kParabola);
  struct Case {
    double shiftIn, shiftOut;
    std::vector<double> k;
  };
  const Case cases[] = {{0, 0.5, {0.25, 1, 1}}, {1, 1, {1, 2, 1}}};
  for (const Case& c : cases) {
    std::vector<double> k(3);
    double shift = c.shiftIn, q = -1;
    bool ns = true;
    ASSERT_TRUE(cf.CalcCenteredPolyFit(2, k, shift, q, ns));
    EXPECT_EQ(shift, c.shiftOut);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(k[i], c.k[i], 1e-13);
    EXPECT_NEAR(q, 1.0, 1e-14);
    EXPECT_FALSE(ns);
  }
  TCurveFit seven;  // same coefficients as the plain fit, in the shifted basis
  Enter(seven, kSeven);
  std::vector<double> k(3);
  double shift = 4, q;
  bool ns;
  ASSERT_TRUE(seven.CalcCenteredPolyFit(2, k, shift, q, ns));
  const double a2 = -0.007142857142857143, a1 = 2.0428571428571427, a0 = -0.014285714285714285;
  EXPECT_NEAR(k[2], a2, 1e-14);
  EXPECT_NEAR(k[1], a1 + 2 * a2 * 4, 1e-13);
  EXPECT_NEAR(k[0], a0 + a1 * 4 + a2 * 16, 1e-12);
  EXPECT_NEAR(q, 0.998385263266677, 1e-13);
}

TEST(CurveFitRegression, PolyFitClearsAnAbortRequestFirst) {
  struct Guard {
    ~Guard() { AbortMathProc = false; }
  } guard;
  TCurveFit cf;
  Enter(cf, kParabola);
  std::vector<double> k(3);
  double q;
  bool ns;
  AbortMathProc = true;
  EXPECT_TRUE(cf.CalcPolyFit(2, k, q, ns));
  EXPECT_FALSE(AbortMathProc);
}

TEST(CurveFitRegression, CircleFit) {
  struct Case {
    Pairs pairs;
    double r, dx, dy, tol;
  };
  const Case cases[] = {
      // On the circle with centre (1, 2) and radius 3.
      {{{4, 2}, {1, 5}, {-2, 2}, {1, -1}, {2.8, 4.4}}, 3, 1, 2, 1e-14},
      // Scattered about it: the algebraic least-squares circle.
      {{{4.1, 2}, {1, 5.2}, {-2, 1.9}, {0.9, -1}, {3.2, 4.1}, {-1.1, -0.2}},
       3.0657802472749861,
       1.010110572954477,
       2.0651407706009803,
       1e-13},
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    Enter(cf, c.pairs);
    double r, dx, dy;
    cf.CalcCircleFit(r, dx, dy);
    EXPECT_NEAR(r, c.r, c.tol);
    EXPECT_NEAR(dx, c.dx, c.tol);
    EXPECT_NEAR(dy, c.dy, c.tol);
  }
  TCurveFit line;
  Enter(line, {{0, 0}, {1, 1}, {2, 2}});
  double r = 1, dx = 1, dy = 1;
  EXPECT_EQ(Math2Message([&] { line.CalcCircleFit(r, dx, dy); }), "CalcCircleFit: radius is infinite");
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(dx, 0.0);
}

TEST(CurveFitRegression, AnovaReg) {
  struct Case {
    Pairs pairs;  // (observed, model)
    int numVars;
    bool includeConst;
    int dfreg, dfres, dftotal;
    double SSE, SSR, SST, MSE, MSR, F;
  };
  const Case cases[] = {
      // By hand: mean of the observations 11/4.
      {{{1, 1.5}, {3, 2.5}, {2, 2.5}, {5, 4.5}}, 1, true, 1, 2, 3, 1, 4.75, 8.75, 0.5, 4.75, 9.5},
      // Without the constant the mean is 0: SSR = sum y^2, SST = sum x^2.
      {{{1, 1.5}, {3, 2.5}, {2, 2.5}, {5, 4.5}}, 1, false, 1, 3, 4, 1, 35, 39, 1.0 / 3, 35, 105},
      // A perfect model: no residual, F = 1e10.
      {{{1, 1}, {2, 2}, {4, 4}}, 1, true, 1, 1, 2, 0, 14.0 / 3, 14.0 / 3, 0, 14.0 / 3, 1e10},
      // No residual degrees of freedom and no regression degrees of freedom:
      // those mean squares are 0, not a division by zero.
      {{{1, 2}, {3, 3}}, 1, true, 1, 0, 1, 1, 1, 2, 0, 1, 1e10},
      {{{1, 2}, {3, 3}}, 0, true, 0, 1, 1, 1, 1, 2, 1, 0, 0},
      // No data.
      {{}, 1, true, 1, -2, -1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    Enter(cf, c.pairs);
    int dfreg, dfres, dftotal;
    double SSE, SSR, SST, MSE, MSR, F;
    cf.CalcAnovaReg(c.numVars, c.includeConst, dfreg, dfres, dftotal, SSE, SSR, SST, MSE, MSR, F);
    EXPECT_EQ(dfreg, c.dfreg);
    EXPECT_EQ(dfres, c.dfres);
    EXPECT_EQ(dftotal, c.dftotal);
    EXPECT_NEAR(SSE, c.SSE, 1e-14);
    EXPECT_NEAR(SSR, c.SSR, 1e-14);
    EXPECT_NEAR(SST, c.SST, 1e-14);
    EXPECT_NEAR(MSE, c.MSE, 1e-14);
    EXPECT_NEAR(MSR, c.MSR, 1e-14);
    EXPECT_NEAR(F, c.F, 1e-12 * c.F);
  }
  // A degree-of-freedom difference beyond the int range saturates.
  TCurveFit cf;
  Enter(cf, {{1, 1}, {2, 2}});
  int dfreg, dfres, dftotal;
  double SSE, SSR, SST, MSE, MSR, F;
  cf.CalcAnovaReg(INT_MIN, true, dfreg, dfres, dftotal, SSE, SSR, SST, MSE, MSR, F);
  EXPECT_EQ(dfres, INT_MAX);
}

}  // namespace
}  // namespace dari
