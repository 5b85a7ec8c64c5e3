// TCurveFit: rank correlation (Kendall's tau-b, Goodman-Kruskal gamma,
// Spearman's rho). Pair counts are formed in 64 bits and the statistics in
// double, so large samples do not overflow.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "dari/base/constants.h"
#include "dari/math1/array_stats.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/internal/kendall_counts.h"
#include "dari/math2/math2_error.h"
#include "dari/statis/distributions.h"

namespace dari {
namespace {

[[noreturn]] void RaiseNoMemory(const char* Func) {
  throw DARIMath2Error(std::string(Func) + ": not enough memory");
}

// Mid-ranks (1-based) of v into rank; returns the tie term sum t(t^2 - 1)/12
// over runs of t equal values. order receives the indices sorted by value;
// NaNs sort last and each is a run of its own.
double MidRanks(const double* v, int n, std::vector<int>& order, std::vector<double>& rank) {
  order.resize(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [v](int a, int b) { return v[a] < v[b] || (!std::isnan(v[a]) && std::isnan(v[b])); });
  double ties = 0.0;
  for (int first = 0; first < n;) {
    int last = first;
    while (last + 1 < n && v[order[static_cast<size_t>(last + 1)]] == v[order[static_cast<size_t>(first)]])
      ++last;
    const double mid = (static_cast<double>(first) + last) / 2 + 1;
    for (int k = first; k <= last; ++k) rank[static_cast<size_t>(order[static_cast<size_t>(k)])] = mid;
    const double t = static_cast<double>(last - first + 1);
    ties += t * (t * t - 1) / 12;
    first = last + 1;
  }
  return ties;
}

}  // namespace

void TCurveFit::BasicRankCounts() {
  FKendallConcord = FKendallDiscord = FKendallTies1 = FKendallTies2 = 0;
  if (FNumData > 2) {
    detail::TKendallCounts c;
    try {
      c = detail::KendallCounts(FData.ColPtr(1), FData.ColPtr(2), static_cast<size_t>(FNumData));
    } catch (const std::bad_alloc&) {
      RaiseNoMemory("BasicRankCounts");
    }
    FKendallConcord = c.Concord;
    FKendallDiscord = c.Discord;
    FKendallTies1 = c.Ties1;
    FKendallTies2 = c.Ties2;
  }
  FKendallValid = true;
}

void TCurveFit::RankCountsIfNeeded() {
  if (!FKendallValid) BasicRankCounts();
}

double TCurveFit::KendallsTau(double& p) {
  RankCountsIfNeeded();
  const double C = static_cast<double>(FKendallConcord), D = static_cast<double>(FKendallDiscord);
  const double s =
      std::sqrt((C + D + static_cast<double>(FKendallTies1)) * (C + D + static_cast<double>(FKendallTies2)));
  if (s == 0) {
    p = 0.0;
    return 0.0;
  }
  const double tau = (C - D) / s;
  const double n = FNumData;
  const double sigma = std::sqrt((4 * n + 10) / (9 * n * (n - 1)));
  p = 1 - ErfApprox(std::fabs(tau / sigma) / static_cast<double>(uc_sqrt2));
  return tau;
}

double TCurveFit::KruskalGamma() {
  RankCountsIfNeeded();
  const double C = static_cast<double>(FKendallConcord), D = static_cast<double>(FKendallDiscord);
  return C + D == 0 ? 0.0 : (C - D) / (C + D);
}

double TCurveFit::SpearmanRankCorr() const {
  const int n = FNumData;
  if (n < 3) return 0.0;
  double Tx, Ty, S;
  try {
    std::vector<int> order;
    std::vector<double> rx(static_cast<size_t>(n)), ry(static_cast<size_t>(n));
    Tx = MidRanks(FData.ColPtr(1), n, order, rx);
    Ty = MidRanks(FData.ColPtr(2), n, order, ry);
    TKahanSum sum;
    for (int k : order) {  // rows in the order of ascending y
      const double d = rx[static_cast<size_t>(k)] - ry[static_cast<size_t>(k)];
      sum.Add(d * d);
    }
    S = sum.Sum;
  } catch (const std::bad_alloc&) {
    RaiseNoMemory("GetSpearman");
  }
  const double N = n;
  const double w = N * (N * N - 1);
  if (Tx == 0 && Ty == 0) return 1 - 6 * S / w;
  if (12 * Tx == w || 12 * Ty == w) return 0.0;
  return (w - 6 * (S + Tx + Ty)) / std::sqrt((w - 12 * Tx) * (w - 12 * Ty));
}

}  // namespace dari
