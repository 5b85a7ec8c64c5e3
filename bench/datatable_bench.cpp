// TDataTable on 100 columns x 10 000 rows: resizing, copying a whole table and
// the two checksums, each against a plain baseline on the same bytes (allocating
// and zeroing, memcpy, a one-register CRC-32 loop). Sorting the rows of a
// 100 000 x 10 table by one column against sorting the bare TMatrix, and the
// mean and variance of the marked cells of a 4000 x 4000 table against
// TMatrix::MeanVar over the same range.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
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

// ---- Sorting rows by a key column ----

constexpr int kSortCols = 10;
constexpr int kSortRows = 100'000;

// The same pseudo-random values for every sort benchmark, column by column.
const std::vector<double>& SortInput() {
  static const std::vector<double> values = [] {
    std::vector<double> v(static_cast<size_t>(kSortCols) * kSortRows);
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double& x : v) x = u(gen);
    return v;
  }();
  return values;
}

void LoadSortInput(dari::TMatrix& m) {
  const std::vector<double>& v = SortInput();
  for (int c = 1; c <= kSortCols; ++c)
    std::memcpy(m.ColPtr(c), v.data() + static_cast<size_t>(c - 1) * kSortRows, kSortRows * sizeof(double));
}

// Baseline: the bare matrix sorted by column 1, every column moving.
void BM_SortRowsByColumn_TMatrix(benchmark::State& state) {
  dari::TMatrix m;
  m.Resize(kSortCols, kSortRows);
  for (auto _ : state) {
    state.PauseTiming();
    LoadSortInput(m);
    state.ResumeTiming();
    m.SortRows(1, true, 0, 0, 0, 0);
    benchmark::DoNotOptimize(m.ColPtr(1));
  }
}
BENCHMARK(BM_SortRowsByColumn_TMatrix)->Unit(benchmark::kMillisecond);

// The table: values, states, row names and attributes travel together.
void SortTable(benchmark::State& state, bool watchExchanges) {
  dari::TDataTable t;
  t.Resize(kSortCols, kSortRows);
  for (int c = 1; c <= kSortCols; ++c)
    for (int r = 1; r <= kSortRows; r += 3) t.SetCellState(c, r, static_cast<uint8_t>(r));
  for (int r = 1; r <= kSortRows; ++r) t.SetRowAttrib(r, r);
  int64_t exchanges = 0;
  if (watchExchanges) t.SetOnSortExchange([&](dari::TObject*, uint8_t, int, int, int, int) { ++exchanges; });
  for (auto _ : state) {
    state.PauseTiming();
    LoadSortInput(*t.NumericData);
    state.ResumeTiming();
    t.SortRows(1, true, 0, 0, 0, 0, true);
    benchmark::DoNotOptimize(t.NumericData->ColPtr(1));
  }
  benchmark::DoNotOptimize(exchanges);
}

void BM_SortRowsByColumn_Dari(benchmark::State& state) {
  SortTable(state, false);
}
BENCHMARK(BM_SortRowsByColumn_Dari)->Unit(benchmark::kMillisecond);

// With an OnSortExchange handler every exchange is reported as it happens.
void BM_SortRowsByColumn_DariReported(benchmark::State& state) {
  SortTable(state, true);
}
BENCHMARK(BM_SortRowsByColumn_DariReported)->Unit(benchmark::kMillisecond);

// ---- A statistic over marked cells ----

constexpr int kStatSize = 4000;

void FillStatValues(dari::TMatrix& m) {
  m.Resize(kStatSize, kStatSize);
  for (int c = 1; c <= kStatSize; ++c) {
    double* x = m.ColPtr(c);
    for (int r = 1; r <= kStatSize; ++r) x[r - 1] = (c % 17) * 0.25 + r * 1e-3;
  }
}

// Baseline: the mean and variance of the whole range of a bare matrix.
void BM_MeanVarRange_TMatrix(benchmark::State& state) {
  dari::TMatrix m;
  FillStatValues(m);
  for (auto _ : state) {
    double mean = 0, var = 0;
    m.MeanVar(0, 0, 0, 0, mean, var);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
}
BENCHMARK(BM_MeanVarRange_TMatrix)->Unit(benchmark::kMillisecond);

// The same statistic over the cells marked by 64 (every other cell, some of
// them also empty) of a table of the same values.
void BM_MeanVarRange_DariMarked(benchmark::State& state) {
  dari::TDataTable t;
  t.Resize(kStatSize, kStatSize);
  FillStatValues(*t.NumericData);
  for (int c = 1; c <= kStatSize; ++c)
    for (int r = c % 2 + 1; r <= kStatSize; r += 2) t.SetCellState(c, r, r % 7 == 0 ? 64 + 2 : 64);
  for (auto _ : state) {
    double mean = 0, var = 0;
    benchmark::DoNotOptimize(t.MeanVarOfMarkedCells(0, 0, 0, 0, 64, mean, var));
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(var);
  }
}
BENCHMARK(BM_MeanVarRange_DariMarked)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
