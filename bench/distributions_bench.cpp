// Distribution functions against the C library's special functions as baseline: the
// cost of the incomplete-gamma route to Phi, of the bisecting quantiles and of the
// exact Mann-Whitney distribution.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dari/statis/distributions.h"

namespace {

// These are the midpoints of n equal cells, so the ends are never hit: Grid(0, 1, 256) runs from
// 0.5/256 to 255.5/256, and the quantile functions never get p = 0 or 1.
std::vector<double> Grid(double lo, double hi, int n) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = lo + (hi - lo) * (i + 0.5) / n;
  return v;
}

void BM_nDistriIntegral_Dari(benchmark::State& state) {
  // 1024 points over [-6, 6] cover both tails of the normal integral.
  const std::vector<double> xs = Grid(-6, 6, 1024);
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(dari::nDistriIntegral(x));
  // Each iteration evaluates every grid point, so items per second counts single evaluations.
  state.SetItemsProcessed(state.iterations() * xs.size());
}
BENCHMARK(BM_nDistriIntegral_Dari);

void BM_nDistriIntegral_Erfc(benchmark::State& state) {
  const std::vector<double> xs = Grid(-6, 6, 1024);
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(0.5 * std::erfc(-x * M_SQRT1_2));
  state.SetItemsProcessed(state.iterations() * xs.size());
}
BENCHMARK(BM_nDistriIntegral_Erfc);

void BM_LnGamma_Dari(benchmark::State& state) {
  // The range 0.1..100 keeps every argument positive.
  const std::vector<double> xs = Grid(0.1, 100, 1024);
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(dari::LnGamma(x));
  state.SetItemsProcessed(state.iterations() * xs.size());
}
BENCHMARK(BM_LnGamma_Dari);

void BM_LnGamma_Lgamma(benchmark::State& state) {
  // std::lgamma is the baseline for the same grid.
  const std::vector<double> xs = Grid(0.1, 100, 1024);
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(std::lgamma(x));
  state.SetItemsProcessed(state.iterations() * xs.size());
}
BENCHMARK(BM_LnGamma_Lgamma);

void BM_nDistriQuantile(benchmark::State& state) {
  const std::vector<double> ps = Grid(0, 1, 256);
  for (auto _ : state)
    for (double p : ps) benchmark::DoNotOptimize(dari::nDistriQuantile(p));
  state.SetItemsProcessed(state.iterations() * ps.size());
}
BENCHMARK(BM_nDistriQuantile);

void BM_tDistriQuantile(benchmark::State& state) {
  const std::vector<double> ps = Grid(0, 1, 256);
  for (auto _ : state)
    for (double p : ps) benchmark::DoNotOptimize(dari::tDistriQuantile(p, 10));
  state.SetItemsProcessed(state.iterations() * ps.size());
}
BENCHMARK(BM_tDistriQuantile);

void BM_UDistriIntegral(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The third argument uses integer division: 10 gives 33, 50 gives 833 and 200 gives 13333.
  for (auto _ : state) benchmark::DoNotOptimize(dari::UDistriIntegral(n, n, n * n / 3));
}
BENCHMARK(BM_UDistriIntegral)->Arg(10)->Arg(50)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
