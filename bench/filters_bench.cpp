// Smoothing and filtering of 1e6 samples against plain loops in the same run:
//  - PolynomialSmooth (Savitzky-Golay, 25 points) against a plain 25-tap
//    convolution loop over a std::vector;
//  - MovingMedianSmooth (51 points) against sorting a copy of every window;
//  - ChebychevFilter (8 poles, forward and backward) against a plain
//    two-pass recursion loop; the counter "per_sample" is the time per sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dari/math2/filters.h"
#include "dari/math2/smoothing.h"

namespace {

constexpr int kN = 1000000;

std::vector<double> RandomSignal(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  uint64_t s = 777;
  for (double& x : v) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5;
  }
  return v;
}

void FillVector(dari::TVector& v, const std::vector<double>& x) {
  v.SetNrOfElem(static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) v.SetVal(static_cast<int>(i + 1), x[i]);
}

void PerSample(benchmark::State& state) {
  state.counters["per_sample"] = benchmark::Counter(
      kN, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PolynomialSmooth25(benchmark::State& state) {
  dari::TVector x, y;
  FillVector(x, RandomSignal(kN));
  y.SetNrOfElem(kN);
  for (auto _ : state) {
    dari::PolynomialSmooth(&x, 1, kN, &y, 25);
    benchmark::DoNotOptimize(y.Storage().data());
  }
  PerSample(state);
}

// Baseline: y[i] = sum over 25 taps, each output summed in one running sum.
void BM_PlainConvolution25(benchmark::State& state) {
  const std::vector<double> x = RandomSignal(kN);
  std::vector<double> y(kN), w(25);
  const int c[13] = {467, 462, 447, 422, 387, 342, 287, 222, 147, 62, -33, -138, -253};
  for (int k = -12; k <= 12; ++k) w[static_cast<size_t>(k + 12)] = c[k < 0 ? -k : k] / 5175.0;
  for (auto _ : state) {
    for (size_t i = 0; i + 25 <= x.size(); ++i) {
      double s = 0;
      for (size_t k = 0; k < 25; ++k) s += w[k] * x[i + k];
      y[i + 12] = s;
    }
    benchmark::DoNotOptimize(y.data());
  }
  PerSample(state);
}

void BM_MovingMedianSmooth51(benchmark::State& state) {
  dari::TVector x, y;
  FillVector(x, RandomSignal(kN));
  y.SetNrOfElem(kN);
  for (auto _ : state) {
    dari::MovingMedianSmooth(&x, 1, kN, &y, 51);
    benchmark::DoNotOptimize(y.Storage().data());
  }
  PerSample(state);
}

// Baseline: copy and sort each window of 51, take the middle value.
void BM_SortEveryWindow51(benchmark::State& state) {
  const std::vector<double> x = RandomSignal(kN);
  std::vector<double> y(kN), w(51);
  for (auto _ : state) {
    for (size_t i = 0; i + 51 <= x.size(); ++i) {
      std::copy_n(x.begin() + static_cast<ptrdiff_t>(i), 51, w.begin());
      std::sort(w.begin(), w.end());
      y[i + 25] = w[25];
    }
    benchmark::DoNotOptimize(y.data());
  }
  PerSample(state);
}

void BM_ChebychevFilter8(benchmark::State& state) {
  dari::TVector x, y;
  FillVector(x, RandomSignal(kN));
  y.SetNrOfElem(kN);
  double a0 = 0;
  dari::TMatrix c;
  dari::CalcChebFilterCoeffs(8, false, 0.1, 0.5, a0, &c);
  for (auto _ : state) {
    dari::ChebychevFilter(&x, 1, kN, &y, a0, &c);
    benchmark::DoNotOptimize(y.Storage().data());
  }
  PerSample(state);
}

// Baseline: the same recursion forward and backward over plain arrays with
// bounds tests in the loop, no padding.
void BM_PlainTwoPassRecursion8(benchmark::State& state) {
  const std::vector<double> x = RandomSignal(kN);
  double a0 = 0;
  dari::TMatrix c;
  dari::CalcChebFilterCoeffs(8, false, 0.1, 0.5, a0, &c);
  double a[9], b[9];
  for (int r = 1; r <= 8; ++r) a[r] = c.Elem(1, r), b[r] = c.Elem(2, r);
  std::vector<double> u(kN), v(kN);
  for (auto _ : state) {
    for (int k = 0; k < kN; ++k) {
      double s = a0 * x[static_cast<size_t>(k)];
      for (int r = 1; r <= 8 && r <= k; ++r)
        s += a[r] * x[static_cast<size_t>(k - r)] + b[r] * u[static_cast<size_t>(k - r)];
      u[static_cast<size_t>(k)] = s;
    }
    for (int k = kN - 1; k >= 0; --k) {
      double s = a0 * u[static_cast<size_t>(k)];
      for (int r = 1; r <= 8 && k + r < kN; ++r)
        s += a[r] * u[static_cast<size_t>(k + r)] + b[r] * v[static_cast<size_t>(k + r)];
      v[static_cast<size_t>(k)] = s;
    }
    benchmark::DoNotOptimize(v.data());
  }
  PerSample(state);
}

BENCHMARK(BM_PolynomialSmooth25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainConvolution25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingMedianSmooth51)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortEveryWindow51)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChebychevFilter8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTwoPassRecursion8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
