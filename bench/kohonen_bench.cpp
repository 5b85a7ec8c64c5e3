// One training epoch of a 20 x 20 Kohonen map on 10 000 objects of 10 inputs
// (radius 2: a 5 x 5 window updated per object after a winner search over all
// 400 cells), against the same epoch as a plain loop over flat arrays (weights
// cell after cell, objects row after row) in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dari/kohonen/kohonen.h"

namespace {

constexpr int kMap = 20;
constexpr int kObjects = 10000;
constexpr int kInputs = 10;

std::vector<double> RandomRows() {
  std::mt19937_64 gen(5);
  std::normal_distribution<double> dist(0.0, 1.0);
  std::vector<double> rows(static_cast<size_t>(kObjects) * kInputs);
  for (double& x : rows) x = dist(gen);
  return rows;
}

void BM_KohonenEpoch_Dari(benchmark::State& state) {
  const std::vector<double> rows = RandomRows();
  dari::TMatrix data;
  data.Resize(kInputs, kObjects);
  for (int r = 0; r < kObjects; ++r)
    for (int c = 0; c < kInputs; ++c) data.SetVal(c + 1, r + 1, rows[static_cast<size_t>(r) * kInputs + c]);
  dari::TKohonen som;
  som.SetTrainData(&data);
  som.SetSizeX(kMap);
  som.SetSizeY(kMap);
  som.SetNrOfTrnSteps(1000000000);  // q stays near 1: radius 2, rate near 1
  som.SetWeigtsToRandom();
  som.SetOnFeedback([&som](dari::TObject*, int) { som.AbortTraining(); });
  for (auto _ : state) {
    som.ContinueTraining();  // exactly one epoch
    benchmark::DoNotOptimize(som.Weights(1, 1, 1));
  }
}
BENCHMARK(BM_KohonenEpoch_Dari)->Unit(benchmark::kMillisecond);

// The same epoch: winner by least squared distance, then the window of radius
// 2 clipped to the map, factor rate / (1 + sqrt(D - Dwin)).
void BM_KohonenEpoch_PlainLoop(benchmark::State& state) {
  const std::vector<double> rows = RandomRows();
  std::mt19937_64 gen(9);
  std::uniform_real_distribution<double> u(-0.1, 0.1);
  std::vector<double> w(static_cast<size_t>(kMap) * kMap * kInputs);
  for (double& x : w) x = u(gen);
  const double rate = 1.0;
  const int radius = 2;
  const auto dist = [](const double* a, const double* b) {
    double d = 0.0;
    for (int i = 0; i < kInputs; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
  };
  for (auto _ : state) {
    for (int r = 0; r < kObjects; ++r) {
      const double* x = rows.data() + static_cast<size_t>(r) * kInputs;
      int win = 0;
      double best = dist(w.data(), x);
      for (int k = 1; k < kMap * kMap; ++k) {
        const double d = dist(w.data() + static_cast<size_t>(k) * kInputs, x);
        if (d < best) {
          best = d;
          win = k;
        }
      }
      const int wx = win / kMap, wy = win % kMap;
      for (int cx = std::max(0, wx - radius); cx <= std::min(kMap - 1, wx + radius); ++cx)
        for (int cy = std::max(0, wy - radius); cy <= std::min(kMap - 1, wy + radius); ++cy) {
          double* c = w.data() + static_cast<size_t>(cx * kMap + cy) * kInputs;
          const double h = rate / (1.0 + std::sqrt(std::max(0.0, dist(c, x) - best)));
          for (int i = 0; i < kInputs; ++i) c[i] += (x[i] - c[i]) * h;
        }
    }
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_KohonenEpoch_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
