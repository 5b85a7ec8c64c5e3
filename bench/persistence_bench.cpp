// Persistence against plain baselines: the binary form of a 2000 x 2000 TMatrix
// (SaveBinary + LoadBinary) against fwrite/fread of the same bytes into freshly
// allocated storage, and the text file of a 1e6-element TVector (StoreOnFile
// with 17 decimals + LoadFromFile) against std::to_chars/std::from_chars loops
// writing and reading the same texts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dari/matrix/matrix.h"
#include "dari/vector/vector.h"

namespace {

constexpr int kMatSide = 2000;
constexpr int kVecSize = 1'000'000;

std::string BenchPath(const char* Name) {
  // The process id in the path keeps concurrent runs of this binary from sharing files, and Name
  // keeps each benchmark's file separate.
  return "/tmp/dari_bench_" + std::to_string(::getpid()) + "_" + Name;
}

// For example, i = 1500 gives 0.5 - 0.3 + 0.00015 = 0.20015. The i * 1e-7 term makes values differ
// even where i % 1000 repeats.
double Sample(int i) { return (i % 1000) * 0.001 - 0.3 + i * 1e-7; }

void BM_MatrixBinarySaveLoad_Dari(benchmark::State& state) {
  dari::TMatrix m;
  m.Resize(kMatSide, kMatSide);
  for (int c = 1; c <= kMatSide; ++c)
    for (int r = 1; r <= kMatSide; ++r) m.SetVal(c, r, Sample(c * kMatSide + r));
  const std::string path = BenchPath("mat.bin");
  dari::TMatrix w;
  for (auto _ : state) {
    // Each iteration writes the file and reads it back into w, which is reused across iterations.
    m.SaveBinary(path);
    w.LoadBinary(path);
    benchmark::DoNotOptimize(w.ColPtr(1));
  }
  // The temporary file is deleted once timing ends.
  std::remove(path.c_str());
}
BENCHMARK(BM_MatrixBinarySaveLoad_Dari)->Unit(benchmark::kMillisecond);

void BM_MatrixBinarySaveLoad_Fwrite(benchmark::State& state) {
  const size_t n = static_cast<size_t>(kMatSide) * kMatSide;
  std::vector<double> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = Sample(static_cast<int>(i));
  const std::string path = BenchPath("raw.bin");
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), sizeof(double), n, f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    std::vector<double> back(n);  // the loaded matrix needs storage of its own
    const size_t got = std::fread(back.data(), sizeof(double), n, f);
    std::fclose(f);
    // fread's count is kept observable so the read cannot be dropped.
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(back.data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_MatrixBinarySaveLoad_Fwrite)->Unit(benchmark::kMillisecond);

void BM_VectorTextSaveLoad_Dari(benchmark::State& state) {
  dari::TVector v;
  v.Resize(kVecSize);
  for (int i = 1; i <= kVecSize; ++i) v.SetVal(i, Sample(i));
  const std::string path = BenchPath("vec.txt");
  dari::TVector w;
  for (auto _ : state) {
    v.StoreOnFile(1, kVecSize, -2, path);
    w.LoadFromFile(path, true);
    benchmark::DoNotOptimize(w.Storage().data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_VectorTextSaveLoad_Dari)->Unit(benchmark::kMillisecond);

void BM_VectorTextSaveLoad_ToChars(benchmark::State& state) {
  std::vector<double> data(kVecSize);
  for (int i = 0; i < kVecSize; ++i) data[static_cast<size_t>(i)] = Sample(i + 1);
  const std::string path = BenchPath("raw.txt");
  for (auto _ : state) {
    // The header "1 1000000\r\n" is 11 characters, which is why parsing later starts at offset 11.
    std::string out = "1 1000000\r\n";
    char buffer[64];
    for (double x : data) {
      // Scientific format with precision 17 gives 17 digits after the point, so 0.5 becomes
      // 5.00000000000000000e-01. 64 bytes hold any such text.
      const auto res = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 17);
      out.append(buffer, res.ptr);
      out += "\r\n";
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    // The read buffer is exactly the size that was written.
    std::string in(out.size(), '\0');
    const size_t got = std::fread(in.data(), 1, in.size(), f);
    std::fclose(f);
    std::vector<double> back(kVecSize);
    const char* p = in.data() + 11;
    const char* end = in.data() + got;
    for (double& x : back) {
      while (p < end && (*p == '\r' || *p == '\n' || *p == ' ')) ++p;
      // p moves to the first character after the parsed number.
      p = std::from_chars(p, end, x).ptr;
    }
    benchmark::DoNotOptimize(back.data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_VectorTextSaveLoad_ToChars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
