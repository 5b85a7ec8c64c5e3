// TDataTable on 100 columns x 10 000 rows: resizing, copying a whole table and
// the two checksums, each against a plain baseline on the same bytes (allocating
// and zeroing, memcpy, a one-register CRC-32 loop).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dari/base/crc32.h"
#include "dari/datatable/datatable.h"

namespace {

constexpr int kCols = 100;
constexpr int kRows = 10'000;
constexpr size_t kCells = static_cast<size_t>(kCols) * kRows;

void FillTable(dari::TDataTable& t) {
  t.Resize(kCols, kRows);
  for (int c = 1; c <= kCols; ++c) {
    double* col = t.NumericData->ColPtr(c);
    for (int r = 1; r <= kRows; ++r) col[r - 1] = c * 0.5 + r;
  }
  for (int c = 1; c <= kCols; c += 7)
    for (int r = 1; r <= kRows; r += 13) t.SetCellState(c, r, static_cast<uint8_t>(c + r));
}

// Baseline of a resize: new zeroed blocks for the values and states and one
// short name per row, the old ones freed.
void BM_BaselineAllocateAndZero(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> values(kCells);
    std::vector<uint8_t> states(kCells);
    std::vector<std::string> names;
    names.reserve(kRows);
    for (int r = 1; r <= kRows; ++r) names.push_back("R-" + std::to_string(r));
    benchmark::DoNotOptimize(values.data());
    benchmark::DoNotOptimize(states.data());
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_BaselineAllocateAndZero)->Unit(benchmark::kMillisecond);

// Grow a 1 x 1 table to 100 x 10 000 and shrink it back.
void BM_TableResizeGrowAndShrink(benchmark::State& state) {
  dari::TDataTable t;
  for (auto _ : state) {
    t.Resize(kCols, kRows);
    t.Resize(1, 1);
    benchmark::DoNotOptimize(t.NumericData);
  }
}
BENCHMARK(BM_TableResizeGrowAndShrink)->Unit(benchmark::kMillisecond);

// Baseline of a copy: the values and the states with memcpy.
void BM_BaselineMemcpy(benchmark::State& state) {
  std::vector<double> srcV(kCells, 1.0), dstV(kCells);
  std::vector<uint8_t> srcS(kCells, 1), dstS(kCells);
  for (auto _ : state) {
    std::memcpy(dstV.data(), srcV.data(), kCells * sizeof(double));
    std::memcpy(dstS.data(), srcS.data(), kCells);
    benchmark::DoNotOptimize(dstV.data());
    benchmark::DoNotOptimize(dstS.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineMemcpy)->Unit(benchmark::kMillisecond);

void BM_TableCopyContentsFrom(benchmark::State& state) {
  dari::TDataTable src, dst;
  FillTable(src);
  dst.Resize(kCols, kRows);
  for (auto _ : state) {
    dst.CopyContentsFrom(&src);
    benchmark::DoNotOptimize(dst.NumericData);
  }
}
BENCHMARK(BM_TableCopyContentsFrom)->Unit(benchmark::kMillisecond);

void BM_TableCopyFromWholeBlock(benchmark::State& state) {
  dari::TDataTable src, dst;
  FillTable(src);
  dst.Resize(kCols, kRows);
  for (auto _ : state) {
    dst.CopyFrom(&src, 1, 1, kCols, kRows, 1, 1);
    benchmark::DoNotOptimize(dst.NumericData);
  }
}
BENCHMARK(BM_TableCopyFromWholeBlock)->Unit(benchmark::kMillisecond);

// Baseline of the checksums: one CRC-32 register over the same number of bytes.
void BM_BaselineCrc32OneRegister(benchmark::State& state) {
  std::vector<uint8_t> bytes(kCells);
  for (size_t i = 0; i < kCells; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = dari::CalcNextCRC32(b, crc);
    benchmark::DoNotOptimize(crc);
  }
}
BENCHMARK(BM_BaselineCrc32OneRegister)->Unit(benchmark::kMillisecond);

void BM_TableCRCofCellStates(benchmark::State& state) {
  dari::TDataTable t;
  FillTable(t);
  for (auto _ : state) {
    std::string s = t.CRCofCellStates();
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_TableCRCofCellStates)->Unit(benchmark::kMillisecond);

void BM_TableCRCofNamesAndAttributes(benchmark::State& state) {
  dari::TDataTable t;
  FillTable(t);
  for (int c = 1; c <= kCols; ++c)
    for (int k = 1; k <= 20; ++k) t.AddNominalID(c, "id" + std::to_string(k));
  for (auto _ : state) {
    std::string s = t.CRCofNamesAndAttributes();
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_TableCRCofNamesAndAttributes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
