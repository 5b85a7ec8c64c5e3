// Curve fitting: entering pairs into TCurveFit and fitting a straight line,
// against a plain loop that forms the four sums a line needs; Kendall's pair
// counts (O(N log N)) against a sort of the same pairs and against the pair
// loop of the definition.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "dari/math2/curve_fit.h"
#include "dari/platform/uniform_random.h"

namespace {

using dari::TCurveFit;

// n pairs with y = 2x + noise; with levels > 0 both are rounded to that many
// distinct values, which makes ties.
void RandomPairs(size_t n, int levels, std::vector<double>& x, std::vector<double>& y) {
  dari::SeedUniformRandom(4711);
  x.resize(n);
  y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = dari::UniformRandom();
    y[i] = 2 * x[i] + dari::UniformRandom();
    if (levels > 0) {
      x[i] = std::floor(x[i] * levels);
      y[i] = std::floor(y[i] * levels);
    }
  }
}

void BM_EnterAndLinFit(benchmark::State& state) {
  std::vector<double> x, y;
  RandomPairs(static_cast<size_t>(state.range(0)), 0, x, y);
  for (auto _ : state) {
    TCurveFit cf;
    for (size_t i = 0; i < x.size(); ++i) cf.EnterStatValue(x[i], y[i]);
    double k, d, q;
    cf.CalcLinFit(k, d, q);
    benchmark::DoNotOptimize(k);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnterAndLinFit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Baseline: the sums of x, y, x^2 and xy in double and the closed-form line.
void BM_PlainLineSums(benchmark::State& state) {
  std::vector<double> x, y;
  RandomPairs(static_cast<size_t>(state.range(0)), 0, x, y);
  for (auto _ : state) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      sx += x[i];
      sy += y[i];
      sxx += x[i] * x[i];
      sxy += x[i] * y[i];
    }
    const double n = static_cast<double>(x.size());
    const double k = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    benchmark::DoNotOptimize(k);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLineSums)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Kendall's counts of N pairs with ties (100 levels); the BigO line gives the
// time per N log2 N.
void BM_KendallCounts(benchmark::State& state) {
  std::vector<double> x, y;
  RandomPairs(static_cast<size_t>(state.range(0)), 100, x, y);
  TCurveFit cf;
  for (size_t i = 0; i < x.size(); ++i) cf.EnterStatValue(x[i], y[i]);
  for (auto _ : state) {
    cf.BasicRankCounts();
    double p;
    benchmark::DoNotOptimize(cf.KendallsTau(p));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KendallCounts)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// Baseline of the same order: copying and sorting the N pairs once.
void BM_SortPairs(benchmark::State& state) {
  std::vector<double> x, y;
  RandomPairs(static_cast<size_t>(state.range(0)), 100, x, y);
  std::vector<std::pair<double, double>> p(x.size());
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); ++i) p[i] = {x[i], y[i]};
    std::sort(p.begin(), p.end());
    benchmark::DoNotOptimize(p.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortPairs)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// The definition: every pair of pairs, classified by the product of the
// differences (O(N^2)).
void BM_KendallPairLoop(benchmark::State& state) {
  std::vector<double> x, y;
  RandomPairs(static_cast<size_t>(state.range(0)), 100, x, y);
  for (auto _ : state) {
    long long c = 0, d = 0, t1 = 0, t2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
      for (size_t j = i + 1; j < x.size(); ++j) {
        const double dx = x[i] - x[j], dy = y[i] - y[j], q = dx * dy;
        if (q > 0) {
          ++c;
        } else if (q < 0) {
          ++d;
        } else {
          t1 += dx != 0;
          t2 += dy != 0;
        }
      }
    benchmark::DoNotOptimize(c + d + t1 + t2);
  }
}
BENCHMARK(BM_KendallPairLoop)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
