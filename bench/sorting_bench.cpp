// SortArray (comb sort) against std::sort on the same random data, and QuickSelect
// against std::nth_element. Each iteration sorts a fresh copy of the same input.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "dari/math1/sorting.h"

namespace {

template <typename T>
const std::vector<T>& Input(int n) {
  // Each element type T has its own cached vector. It is regenerated only when n differs from the
  // cached size, and reseeding makes the contents for a given n identical each time.
  static std::vector<T> data;
  if (static_cast<int>(data.size()) != n) {
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    data.resize(static_cast<size_t>(n));
    // Values are drawn as doubles and then cast. For int32_t the cast truncates toward zero, so
    // 1e6 values fall among about 2e6 integers and repeats occur.
    for (T& x : data) x = static_cast<T>(dist(gen));
  }
  return data;
}

// Runs Op on a fresh copy of the input in every iteration; the copy is not timed.
template <typename T, typename Op>
void OnFreshCopies(benchmark::State& state, Op op) {
  const auto& input = Input<T>(static_cast<int>(state.range(0)));
  std::vector<T> work;
  for (auto _ : state) {
    state.PauseTiming();
    // The copy is taken with the timer paused, because both sorts reorder work in place.
    work = input;
    state.ResumeTiming();
    op(work);
    benchmark::DoNotOptimize(work.data());
  }
  // Reporting n items per iteration lets the output show elements per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename T>
void BM_Sort_Dari(benchmark::State& state) {
  OnFreshCopies<T>(state, [](std::vector<T>& w) { dari::SortArray(std::span<T>(w), true); });
}

template <typename T>
void BM_Sort_Std(benchmark::State& state) {
  OnFreshCopies<T>(state, [](std::vector<T>& w) { std::sort(w.begin(), w.end()); });
}

void BM_SortDescending_Dari(benchmark::State& state) {
  OnFreshCopies<double>(state, [](std::vector<double>& w) { dari::SortArray(std::span<double>(w), false); });
}

void BM_Median_DariQuickSelect(benchmark::State& state) {
  OnFreshCopies<double>(state, [](std::vector<double>& w) {
    const int n = static_cast<int>(w.size());
    // For n = 1e6 this selects index 500000, the same rank that std::nth_element targets below.
    benchmark::DoNotOptimize(dari::QuickSelect(w, n / 2, 0, n - 1));
  });
}

void BM_Median_NthElement(benchmark::State& state) {
  OnFreshCopies<double>(state, [](std::vector<double>& w) {
    std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2), w.end());
    benchmark::DoNotOptimize(w[w.size() / 2]);
  });
}

constexpr int kMillion = 1000000;

// Sizes 1000 and 1e6 alternate through the cached input, which is regenerated whenever the size
// changes.
BENCHMARK(BM_Sort_Dari<double>)->Arg(1000)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_Std<double>)->Arg(1000)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDescending_Dari)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_Dari<float>)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_Std<float>)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_Dari<int32_t>)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_Std<int32_t>)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_DariQuickSelect)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_NthElement)->Arg(kMillion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
