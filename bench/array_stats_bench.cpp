// MeanVarOfArray over 1e7 doubles against a plain loop forming the same two
// sums in the same order, and TKahanSum::Add against plain accumulation.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dari/math1/array_stats.h"

namespace {

// kN doubles take 80 000 000 bytes, and every benchmark below reads all of them in each timed
// iteration.
constexpr int kN = 10000000;

const std::vector<double>& Input() {
  // The function-local static is built once, on the first call, so data generation stays outside
  // every timed loop; the fixed seed 12345 gives the same values in every run and to all four
  // benchmarks.
  static const std::vector<double> data = [] {
    std::vector<double> d(kN);
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> dist(-1e3, 1e3);
    for (double& x : d) x = dist(gen);
    return d;
  }();
  return data;
}

void BM_MeanVarOfArray_Dari(benchmark::State& state) {
  const auto& d = Input();
  for (auto _ : state) {
    double mean, var;
    dari::MeanVarOfArray(d, 0, kN - 1, mean, var);
    // DoNotOptimize keeps both results observable, so the compiler cannot drop the call as unused.
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
  // Iterations times kN makes the reported rate elements per second.
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_MeanVarOfArray_Dari)->Unit(benchmark::kMillisecond);

// Baseline: the plain loop, sums in index order.
void BM_MeanVarOfArray_PlainLoop(benchmark::State& state) {
  const auto& d = Input();
  for (auto _ : state) {
    double s = 0, s2 = 0;
    for (int i = 0; i < kN; ++i) {
      s += d[static_cast<size_t>(i)];
      s2 += d[static_cast<size_t>(i)] * d[static_cast<size_t>(i)];
    }
    const double mean = s / kN;
    // Sample variance by the shortcut (s2 - s*s/n)/(n-1); for the values 1, 2, 3: s = 6, s2 = 14,
    // 14 - 36/3 = 2, divided by 2 gives 1.
    double var = (s2 - s * s / kN) / (kN - 1);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_MeanVarOfArray_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_Sum_DariKahan(benchmark::State& state) {
  const auto& d = Input();
  for (auto _ : state) {
    dari::TKahanSum k;
    for (double x : d) k.Add(x);
    // Only the Sum member is kept alive.
    benchmark::DoNotOptimize(k.Sum);
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_Sum_DariKahan)->Unit(benchmark::kMillisecond);

// Baseline: plain accumulation of the same values.
void BM_Sum_Plain(benchmark::State& state) {
  const auto& d = Input();
  for (auto _ : state) {
    double s = 0;
    // One addition per element with no compensation term.
    for (double x : d) s += x;
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_Sum_Plain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
