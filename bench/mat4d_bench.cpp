// TMat4D reductions along layers and time slots against a plain loop over the
// flat storage, and its binary record files against writing and reading the
// same bytes with fwrite/fread. Report ratios of times within one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dari/matrix/mat4d.h"

namespace {

// Fills every element in storage order from seed 12345, so arrays of the same shape hold the same
// values.
void FillRandom(dari::TMat4D& m, int Nc, int Nr, int Nl, int Nt) {
  m.Resize(Nc, Nr, Nl, Nt);
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (double& x : m.Storage()) x = dist(gen);
}

// The 256 x 256 x 32 x 8 array (128 MiB) of the reductions, made once.
const dari::TMat4D& ReductionArray() {
  // Made once on first use and never freed: 256 * 256 * 32 * 8 doubles of 8 bytes are 134,217,728
  // bytes.
  static dari::TMat4D* m = [] {
    auto* a = new dari::TMat4D;
    FillRandom(*a, 256, 256, 32, 8);
    return a;
  }();
  return *m;
}

// Per-pixel sums (and sums of squares) over all planes, then the result per pixel.
void PlainReduction(const dari::TMat4D& m, bool stdDev, std::vector<double>& out) {
  // The loop reads Storage as planes blocks of plane values each, with pixel i at the same offset
  // in every block.
  const size_t plane = static_cast<size_t>(m.NrOfColumns()) * static_cast<size_t>(m.NrOfRows());
  const size_t planes = static_cast<size_t>(m.NrOfLayers()) * static_cast<size_t>(m.NrOfTimeSlots());
  // q is only allocated when the standard deviation is asked for.
  std::vector<double> s(plane, 0.0), q(stdDev ? plane : 0, 0.0);
  const double* x = m.Storage().data();
  for (size_t p = 0; p < planes; ++p, x += plane) {
    // The branch sits outside the inner loops, so the mean case touches no q.
    if (stdDev) {
      for (size_t i = 0; i < plane; ++i) {
        s[i] += x[i];
        q[i] += x[i] * x[i];
      }
    } else {
      for (size_t i = 0; i < plane; ++i) s[i] += x[i];
    }
  }
  out.resize(plane);
  const double n = static_cast<double>(planes);
  for (size_t i = 0; i < plane; ++i) {
    const double mean = s[i] / n;
    // Population standard deviation sqrt(E[x^2] - mean^2) over n = 32 * 8 = 256 planes, clamped at
    // 0 because rounding can make the difference slightly negative.
    out[i] = stdDev ? std::sqrt(std::max(0.0, q[i] / n - mean * mean)) : mean;
  }
}

void BM_MeanOfLayersToMatrix_Dari(benchmark::State& state) {
  const dari::TMat4D& m = ReductionArray();
  dari::TMatrix dest;
  for (auto _ : state) {
    m.MeanOfLayersToMatrix(&dest, 0, 0, 0, 0, 0, 0, 0, 0);
    benchmark::DoNotOptimize(dest.ColPtr(1));
  }
}
BENCHMARK(BM_MeanOfLayersToMatrix_Dari)->Unit(benchmark::kMillisecond);

void BM_MeanOfLayersToMatrix_PlainLoop(benchmark::State& state) {
  const dari::TMat4D& m = ReductionArray();
  std::vector<double> out;
  for (auto _ : state) {
    PlainReduction(m, false, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MeanOfLayersToMatrix_PlainLoop)->Unit(benchmark::kMillisecond);

void BM_StdDevOfLayersToMatrix_Dari(benchmark::State& state) {
  const dari::TMat4D& m = ReductionArray();
  dari::TMatrix dest;
  for (auto _ : state) {
    m.StdDevOfLayersToMatrix(&dest, 0, 0, 0, 0, 0, 0, 0, 0);
    benchmark::DoNotOptimize(dest.ColPtr(1));
  }
}
BENCHMARK(BM_StdDevOfLayersToMatrix_Dari)->Unit(benchmark::kMillisecond);

void BM_StdDevOfLayersToMatrix_PlainLoop(benchmark::State& state) {
  const dari::TMat4D& m = ReductionArray();
  std::vector<double> out;
  for (auto _ : state) {
    PlainReduction(m, true, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StdDevOfLayersToMatrix_PlainLoop)->Unit(benchmark::kMillisecond);

// ---- binary files of a 128 x 128 x 64 x 4 array (32 MiB) ----

const dari::TMat4D& FileArray() {
  static dari::TMat4D* m = [] {
    auto* a = new dari::TMat4D;
    FillRandom(*a, 128, 128, 64, 4);
    return a;
  }();
  return *m;
}

// Built from the temporary directory, the process id and the given suffix, so each benchmark and
// each running process use their own file.
std::string BenchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("dari_bench_") + std::to_string(getpid()) + name))
      .string();
}

void BM_SaveBinary_Dari(benchmark::State& state) {
  const std::string f = BenchFile("_save.bin");
  // Every iteration writes the whole array to the same file; it is removed after timing.
  for (auto _ : state) FileArray().SaveBinary(f, 0, 0);
  std::remove(f.c_str());
  // 128 * 128 * 64 * 4 * 8 = 33,554,432 bytes per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 128 * 128 * 64 * 4 * 8);
}
BENCHMARK(BM_SaveBinary_Dari)->Unit(benchmark::kMillisecond);

void BM_SaveBinary_Fwrite(benchmark::State& state) {
  const std::string f = BenchFile("_fwrite.bin");
  // auto drops any reference, so data is a copy of what Storage returns, made once before timing.
  const auto data = FileArray().Storage();
  // 4096 zero bytes written ahead of the data in each file.
  std::vector<char> header(4096, 0);
  for (auto _ : state) {
    std::FILE* out = std::fopen(f.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), out);
    std::fwrite(data.data(), sizeof(double), data.size(), out);
    std::fclose(out);
  }
  std::remove(f.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 128 * 128 * 64 * 4 * 8);
}
BENCHMARK(BM_SaveBinary_Fwrite)->Unit(benchmark::kMillisecond);

void BM_LoadBinary_Dari(benchmark::State& state) {
  const std::string f = BenchFile("_load.bin");
  // Written once before the loop; each iteration reads it back into the same m.
  FileArray().SaveBinary(f, 0, 0);
  dari::TMat4D m;
  for (auto _ : state) {
    m.LoadBinary(f, 0, 0);
    benchmark::DoNotOptimize(m.Storage().data());
  }
  std::remove(f.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 128 * 128 * 64 * 4 * 8);
}
BENCHMARK(BM_LoadBinary_Dari)->Unit(benchmark::kMillisecond);

// The same bytes into a freshly allocated buffer, as the array needs new storage too.
void BM_LoadBinary_Fread(benchmark::State& state) {
  const std::string f = BenchFile("_fread.bin");
  FileArray().SaveBinary(f, 0, 0);
  const size_t n = FileArray().Storage().size();
  std::vector<char> header(4096);
  for (auto _ : state) {
    std::vector<double> data(n);
    std::FILE* in = std::fopen(f.c_str(), "rb");
    // Keeping the returned counts keeps the reads from being dropped.
    benchmark::DoNotOptimize(std::fread(header.data(), 1, header.size(), in));
    benchmark::DoNotOptimize(std::fread(data.data(), sizeof(double), n, in));
    std::fclose(in);
    benchmark::DoNotOptimize(data.data());
  }
  std::remove(f.c_str());
  // The same byte count as the other file benchmarks, so the rates compare.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 128 * 128 * 64 * 4 * 8);
}
BENCHMARK(BM_LoadBinary_Fread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
