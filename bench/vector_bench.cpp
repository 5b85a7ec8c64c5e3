// TVector bulk operations against plain loops in the same run:
//   Sum and MeanVar over 1e7 doubles  vs  a sequential loop over a std::vector, and
//                                         a streaming read (the memory bound);
//   Percentile over 1e6 doubles        vs  std::nth_element on a copy;
//   SortElems over 1e6 doubles         vs  std::sort.
// Compare the bytes/s (Sum, MeanVar, read) or the times of each pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dari/platform/uniform_random.h"
#include "dari/vector/vector.h"

namespace {

constexpr int kLarge = 10'000'000;
constexpr int kMedium = 1'000'000;

std::vector<double> RandomValues(int n) {
  // Every call reseeds, so each benchmark gets identical values. With UniformRandom in [0, 1),
  // each value lies in [-50, 50).
  dari::SeedUniformRandom(42);
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v) x = dari::UniformRandom() * 100.0 - 50.0;
  return v;
}

void FillVector(dari::TVector& v, const std::vector<double>& values) {
  // Resizing first gives Storage exactly values.size() elements for the copy that follows.
  v.Resize(static_cast<int>(values.size()));
  std::copy(values.begin(), values.end(), v.Storage().begin());
}

// ---- Memory bound: read every 8-byte word once, integer XOR (no latency chain).

void BM_StreamRead(benchmark::State& state) {
  const std::vector<double> values = RandomValues(kLarge);
  for (auto _ : state) {
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    uint64_t acc[8] = {};
    // Eight independent accumulators each XOR every eighth word, so no XOR waits on the one
    // before. kLarge = 1e7 is a multiple of 8, so every word is read.
    for (size_t i = 0; i + 8 <= values.size(); i += 8) {
      for (int j = 0; j < 8; ++j) {
        uint64_t w;
        // memcpy reads the 8 bytes of a double as an integer without a pointer cast.
        std::memcpy(&w, p + (i + j) * 8, 8);
        acc[j] ^= w;
      }
    }
    uint64_t r = 0;
    for (uint64_t a : acc) r ^= a;
    benchmark::DoNotOptimize(r);
  }
  // Each iteration reads 1e7 * 8 = 80,000,000 bytes, the figure behind the reported bytes/s.
  state.SetBytesProcessed(state.iterations() * kLarge * 8);
}
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond);

// ---- Sum

void BM_VectorSum_Plain(benchmark::State& state) {
  const std::vector<double> values = RandomValues(kLarge);
  for (auto _ : state) {
    double s = 0.0;
    // A single accumulator makes every addition depend on the one before.
    for (double x : values) s += x;
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * kLarge * 8);
}
BENCHMARK(BM_VectorSum_Plain)->Unit(benchmark::kMillisecond);

void BM_VectorSum_Dari(benchmark::State& state) {
  dari::TVector v;
  FillVector(v, RandomValues(kLarge));
  for (auto _ : state) benchmark::DoNotOptimize(v.Sum(0, 0));
  state.SetBytesProcessed(state.iterations() * kLarge * 8);
}
BENCHMARK(BM_VectorSum_Dari)->Unit(benchmark::kMillisecond);

// ---- MeanVar

void BM_VectorMeanVar_Plain(benchmark::State& state) {
  const std::vector<double> values = RandomValues(kLarge);
  for (auto _ : state) {
    double s = 0.0, s2 = 0.0;
    for (double x : values) {
      s += x;
      s2 += x * x;
    }
    const double n = kLarge;
    double mean = s / n;
    // The variance comes from a single pass over the sums. For values 1, 2, 3: s = 6, s2 = 14, and
    // (14 - 36/3) / 2 = 1.
    double var = (s2 - s * s / n) / (n - 1);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
  state.SetBytesProcessed(state.iterations() * kLarge * 8);
}
BENCHMARK(BM_VectorMeanVar_Plain)->Unit(benchmark::kMillisecond);

void BM_VectorMeanVar_Dari(benchmark::State& state) {
  dari::TVector v;
  FillVector(v, RandomValues(kLarge));
  for (auto _ : state) {
    double mean, var;
    v.MeanVar(0, 0, mean, var);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
  state.SetBytesProcessed(state.iterations() * kLarge * 8);
}
BENCHMARK(BM_VectorMeanVar_Dari)->Unit(benchmark::kMillisecond);

// ---- Percentile (the median)

void BM_Percentile_NthElement(benchmark::State& state) {
  const std::vector<double> values = RandomValues(kMedium);
  for (auto _ : state) {
    // nth_element reorders its input, so a fresh copy is taken. It is made inside the timed
    // region, so its cost is included.
    std::vector<double> copy(values);
    // For 1e6 elements k = 499999, the lower of the two middle positions.
    const size_t k = (copy.size() - 1) / 2;
    std::nth_element(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(k), copy.end());
    benchmark::DoNotOptimize(copy[k]);
  }
}
BENCHMARK(BM_Percentile_NthElement)->Unit(benchmark::kMillisecond);

void BM_Percentile_Dari(benchmark::State& state) {
  dari::TVector v;
  FillVector(v, RandomValues(kMedium));
  for (auto _ : state) benchmark::DoNotOptimize(v.Percentile(50.0, 0, 0));
}
BENCHMARK(BM_Percentile_Dari)->Unit(benchmark::kMillisecond);

// ---- Sorting (no OnSortExchange handler)

void BM_SortElems_Std(benchmark::State& state) {
  const std::vector<double> values = RandomValues(kMedium);
  std::vector<double> work;
  for (auto _ : state) {
    state.PauseTiming();
    // The unsorted values are restored with the timer paused before each sort.
    work = values;
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_SortElems_Std)->Unit(benchmark::kMillisecond);

void BM_SortElems_Dari(benchmark::State& state) {
  const std::vector<double> values = RandomValues(kMedium);
  dari::TVector v;
  // v is sized once; each iteration only overwrites its storage with the unsorted values.
  v.Resize(kMedium);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(values.begin(), values.end(), v.Storage().begin());
    state.ResumeTiming();
    v.SortElems(true, 0, 0);
    benchmark::DoNotOptimize(v.Storage().data());
  }
}
BENCHMARK(BM_SortElems_Dari)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
