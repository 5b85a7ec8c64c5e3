// Element writes through TVector::SetVal against writes into a std::vector<double>,
// with and without an OnChange handler.
#include <benchmark/benchmark.h>

#include <vector>

#include "dari/vector/vector.h"

namespace {

// Ten million elements per pass, so each benchmark writes every element exactly once per iteration
// and the three times compare directly.
constexpr int kN = 10'000'000;

void BM_ElementWrite_StdVector(benchmark::State& state) {
  std::vector<double> v(kN);
  for (auto _ : state) {
    for (int i = 0; i < kN; ++i) v[static_cast<size_t>(i)] = i * 0.5;
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ElementWrite_StdVector)->Unit(benchmark::kMillisecond);

void BM_ElementWrite_Dari(benchmark::State& state) {
  dari::TVector v;
  v.Resize(kN);
  for (auto _ : state) {
    // SetVal is called with positions 1..kN, and the value (i - 1) * 0.5 matches what the
    // std::vector loop stores at index i - 1.
    for (int i = 1; i <= kN; ++i) v.SetVal(i, (i - 1) * 0.5);
    benchmark::DoNotOptimize(&v);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ElementWrite_Dari)->Unit(benchmark::kMillisecond);

void BM_ElementWrite_DariWithHandler(benchmark::State& state) {
  dari::TVector v;
  v.Resize(kN);
  long events = 0;
  v.SetOnChange([&](dari::TObject*) { ++events; });
  for (auto _ : state) {
    for (int i = 1; i <= kN; ++i) v.SetVal(i, (i - 1) * 0.5);
    benchmark::DoNotOptimize(&v);
  }
  // events counts handler calls over all iterations, so dividing by kN times the iteration count
  // gives calls per written element; a result of 1.0 means one OnChange call per SetVal.
  state.counters["events/elem"] = static_cast<double>(events) / (static_cast<double>(kN) * state.iterations());
}
BENCHMARK(BM_ElementWrite_DariWithHandler)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
