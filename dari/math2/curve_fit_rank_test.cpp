// Rank correlation of TCurveFit. Reference counts, tau, p (exact erfc) and rho
// (Pearson's r of the mid-ranks) were computed by brute force with python3
// fractions and mpmath.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "dari/math2/curve_fit.h"
#include "dari/math2/internal/kendall_counts.h"

namespace dari {
namespace {

using Pairs = std::vector<std::pair<double, double>>;

void Enter(TCurveFit& cf, const Pairs& pairs) {
  for (const auto& [x, y] : pairs) cf.EnterStatValue(x, y);
}

TEST(CurveFitRank, SmallSamples) {
  struct Case {
    Pairs pairs;
    int64_t C, D, T1, T2;
    double tau, p, gamma, rho;
  };
  const Case cases[] = {
      {{{1, 1}, {2, 2}, {3, 3}}, 3, 0, 0, 0, 1, 0.11718508719813805, 1, 1},
      {{{1, 3}, {2, 2}, {3, 1}}, 0, 3, 0, 0, -1, 0.11718508719813805, -1, -1},
      {{{1, 1}, {1, 2}, {2, 3}}, 2, 0, 0, 1, 0.81649658092772603, 0.2008251226951454, 1, 0.86602540378443865},
      // All x equal: no denominator for tau, no concordance for gamma, and
      // 12 Tx = N(N^2 - 1) for rho.
      {{{3, 1}, {3, 5}, {3, 2}, {3, 2}}, 0, 0, 0, 5, 0, 0, 0, 0},
      // Ties in x, in y and in both.
      {{{1, 2}, {2, 1}, {2, 4}, {3, 3}, {4, 3}, {4, 3}, {5, 6}, {6, 5}},
       19,
       5,
       2,
       1,
       0.54912517838691529,
       0.057141691282258031,
       7.0 / 12,
       0.72845057752907233},
  };
  for (const Case& c : cases) {
    TCurveFit cf;
    Enter(cf, c.pairs);
    double p = -1;
    const double tau = cf.KendallsTau(p);
    EXPECT_EQ(cf.KendallConcord(), c.C);
    EXPECT_EQ(cf.KendallDiscord(), c.D);
    EXPECT_EQ(cf.KendallTies1(), c.T1);
    EXPECT_EQ(cf.KendallTies2(), c.T2);
    EXPECT_NEAR(tau, c.tau, 1e-15);
    EXPECT_NEAR(p, c.p, 2e-7);  // the error function approximation
    EXPECT_NEAR(cf.KruskalGamma(), c.gamma, 1e-15);
    EXPECT_NEAR(cf.SpearmanRankCorr(), c.rho, 1e-15);
  }
}

TEST(CurveFitRank, TwoPairsGiveZeros) {
  TCurveFit cf;
  Enter(cf, {{1, 1}, {2, 2}});
  double p = -1;
  EXPECT_EQ(cf.KendallsTau(p), 0.0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(cf.KendallConcord(), 0);
  EXPECT_EQ(cf.KruskalGamma(), 0.0);
  EXPECT_EQ(cf.SpearmanRankCorr(), 0.0);
}

// The counts are kept until the pairs change: entering, removing or
// exchanging x and y makes the next call count again.
TEST(CurveFitRank, CountsAreRecomputedAfterAChange) {
  TCurveFit cf;
  Enter(cf, {{1, 1}, {1, 2}, {2, 3}});
  double p;
  cf.KendallsTau(p);
  EXPECT_EQ(cf.KendallTies2(), 1);
  cf.FlipXY();  // the tie in x becomes a tie in y
  EXPECT_NEAR(cf.KendallsTau(p), 0.81649658092772603, 1e-15);
  EXPECT_EQ(cf.KendallTies1(), 1);
  EXPECT_EQ(cf.KendallTies2(), 0);
  cf.EnterStatValue(0, 4);  // (y, x) = (0, 4): discordant with all three
  EXPECT_NEAR(cf.KruskalGamma(), -1.0 / 5, 1e-15);
  EXPECT_EQ(cf.KendallDiscord(), 3);
  cf.RemoveStatValue(4);
  EXPECT_EQ(cf.KruskalGamma(), 1.0);
}

// The literal pair loop: q = dx dy decides, ties by dx, dy != 0.
detail::TKendallCounts Quadratic(const std::vector<double>& x, const std::vector<double>& y) {
  detail::TKendallCounts c;
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = i + 1; j < x.size(); ++j) {
      const double dx = x[i] - x[j], dy = y[i] - y[j], q = dx * dy;
      if (q > 0) {
        ++c.Concord;
      } else if (q < 0) {
        ++c.Discord;
      } else {
        if (dx != 0) ++c.Ties1;
        if (dy != 0) ++c.Ties2;
      }
    }
  return c;
}

TEST(CurveFitRank, MergeCountEqualsThePairLoopOnRandomDataWithTies) {
  std::mt19937_64 rng(17);
  for (int levels : {2, 5, 40, 0}) {  // 0: continuous values, (almost) no ties
    for (size_t n : {3u, 4u, 17u, 600u}) {
      std::vector<double> x(n), y(n);
      std::uniform_int_distribution<int> level(0, levels > 0 ? levels - 1 : 0);
      std::uniform_real_distribution<double> real(-1, 1);
      for (size_t k = 0; k < n; ++k) {
        x[k] = levels > 0 ? level(rng) * 0.1 : real(rng);
        y[k] = levels > 0 ? level(rng) - 2.0 : real(rng);
      }
      const auto fast = detail::KendallCounts(x.data(), y.data(), n);
      const auto slow = Quadratic(x, y);
      EXPECT_EQ(fast.Concord, slow.Concord) << levels << " " << n;
      EXPECT_EQ(fast.Discord, slow.Discord) << levels << " " << n;
      EXPECT_EQ(fast.Ties1, slow.Ties1) << levels << " " << n;
      EXPECT_EQ(fast.Ties2, slow.Ties2) << levels << " " << n;
    }
  }
}

// Pairs are classified by the signs of the differences: a product that
// underflows to 0 does not make two ordered pairs a tie; signed zeros tie,
// and a pair with a NaN counts nowhere.
TEST(CurveFitRank, CountsFollowSignsNotTheProduct) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> x, y;
    int64_t C, D, T1, T2;
  };
  const Case cases[] = {
      {{0, 1e-200, 1}, {0, 1e-200, 2}, 3, 0, 0, 0}, {{-0.0, 0.0, 1}, {1, 2, 3}, 2, 0, 0, 1},
      {{1, nan, 2, 3}, {1, 5, 3, 2}, 2, 1, 0, 0},   {{1, 2, 3, 4}, {1, nan, 3, 2}, 2, 1, 0, 0},
      {{1e308, -1e308, 0}, {1, 2, 3}, 1, 2, 0, 0},  // differences overflow
  };
  for (const Case& c : cases) {
    const auto k = detail::KendallCounts(c.x.data(), c.y.data(), c.x.size());
    EXPECT_EQ(k.Concord, c.C);
    EXPECT_EQ(k.Discord, c.D);
    EXPECT_EQ(k.Ties1, c.T1);
    EXPECT_EQ(k.Ties2, c.T2);
  }
}

// Pair counts beyond 2^31 and N(N^2 - 1) beyond 2^63 are formed without
// overflow.
TEST(CurveFitRank, LargeSamples) {
  TCurveFit up, down;
  const int n = 70000;
  for (int i = 0; i < n; ++i) {
    up.EnterStatValue(i, 0.5 * i);
    down.EnterStatValue(i, -i);
  }
  double p;
  EXPECT_EQ(up.KendallsTau(p), 1.0);
  EXPECT_EQ(up.KendallConcord(), int64_t{n} * (n - 1) / 2);
  EXPECT_LT(p, 1e-15);
  EXPECT_EQ(down.KendallsTau(p), -1.0);
  EXPECT_NEAR(up.SpearmanRankCorr(), 1.0, 1e-15);
  EXPECT_NEAR(down.SpearmanRankCorr(), -1.0, 1e-15);
  down.EnterStatValue(0, 1);  // one tie in x: rho through the tie correction
  const double N = n + 1;
  const double w = N * (N * N - 1);
  // Ranks of x: 1.5 for both zeros, then 3..N; of y: 1..N-1 for -(n-1)..0, N for 1.
  // S and Tx by hand: the new pair has ranks (1.5, N), pair 0 has (1.5, N - 1),
  // pair i has (i + 2, N - 1 - i).
  double S = (1.5 - N) * (1.5 - N) + (1.5 - (N - 1)) * (1.5 - (N - 1));
  for (int i = 1; i < n; ++i) {
    const double d = (i + 2) - (N - 1 - i);
    S += d * d;
  }
  const double Tx = 0.5;
  EXPECT_NEAR(down.SpearmanRankCorr(), (w - 6 * (S + Tx)) / std::sqrt((w - 12 * Tx) * w), 1e-12);
}

}  // namespace
}  // namespace dari
