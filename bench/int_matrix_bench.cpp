// Distance matrix, row sort and sparse integer storage against simple
// baselines in the same run: CalcDistMat(dmEuclid) against a tight loop over
// contiguous rows; SortRows by one column against std::sort of row indices and
// a gather; sparse SetVal/GetVal of random cells (times, and appending in order
// for comparison). Report ratios of times within one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "dari/matrix/int_matrix.h"
#include "dari/matrix/matrix.h"

namespace {

void FillRandom(dari::TMatrix& m, int Nc, int Nr, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  m.Resize(Nc, Nr);
  for (int c = 1; c <= Nc; ++c)
    for (double& x : m.Column(c)) x = dist(gen);
}

// ---- Distance matrix of 2000 rows x 50 columns ----

constexpr int kDistRows = 2000;
constexpr int kDistCols = 50;

void BM_CalcDistMat_Dari(benchmark::State& state) {
  dari::TMatrix m, d;
  FillRandom(m, kDistCols, kDistRows, 1);
  d.Resize(kDistRows, kDistRows);
  for (auto _ : state) {
    m.CalcDistMat(dari::dmEuclid, &d);
    benchmark::DoNotOptimize(d.ColPtr(1));
  }
}
BENCHMARK(BM_CalcDistMat_Dari)->Unit(benchmark::kMillisecond);

// The rows stored one after the other (row-major copy made outside the timing);
// each pair summed over its columns in order, the result written to both cells.
void BM_CalcDistMat_RowLoop(benchmark::State& state) {
  dari::TMatrix m;
  FillRandom(m, kDistCols, kDistRows, 1);
  std::vector<double> rows(static_cast<size_t>(kDistRows) * kDistCols);
  for (int r = 0; r < kDistRows; ++r)
    for (int c = 0; c < kDistCols; ++c) rows[static_cast<size_t>(r) * kDistCols + c] = m.GetVal(c + 1, r + 1);
  std::vector<double> d(static_cast<size_t>(kDistRows) * kDistRows);
  for (auto _ : state) {
    for (int i = 0; i < kDistRows; ++i) {
      d[static_cast<size_t>(i) * kDistRows + i] = 0.0;
      const double* x = rows.data() + static_cast<size_t>(i) * kDistCols;
      for (int j = i + 1; j < kDistRows; ++j) {
        const double* y = rows.data() + static_cast<size_t>(j) * kDistCols;
        double s = 0.0;
        for (int c = 0; c < kDistCols; ++c) {
          const double t = x[c] - y[c];
          s += t * t;
        }
        const double v = std::sqrt(s);
        d[static_cast<size_t>(i) * kDistRows + j] = v;
        d[static_cast<size_t>(j) * kDistRows + i] = v;
      }
    }
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_CalcDistMat_RowLoop)->Unit(benchmark::kMillisecond);

// ---- SortRows of 100 000 rows x 10 columns by column 1 ----

constexpr int kSortRows = 100000;
constexpr int kSortCols = 10;

void BM_SortRows_Dari(benchmark::State& state) {
  dari::TMatrix start, m;
  FillRandom(start, kSortCols, kSortRows, 2);
  for (auto _ : state) {
    state.PauseTiming();
    m.Clone(&start);
    state.ResumeTiming();
    m.SortRows(1, true, 0, 0, 0, 0);
    benchmark::DoNotOptimize(m.ColPtr(1));
  }
}
BENCHMARK(BM_SortRows_Dari)->Unit(benchmark::kMillisecond);

void BM_SortRows_StdSortGather(benchmark::State& state) {
  dari::TMatrix start, m;
  FillRandom(start, kSortCols, kSortRows, 2);
  std::vector<int> order(kSortRows);
  std::vector<double> tmp(kSortRows);
  for (auto _ : state) {
    state.PauseTiming();
    m.Clone(&start);
    state.ResumeTiming();
    const double* key = m.ColPtr(1);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [key](int a, int b) { return key[a] < key[b]; });
    for (int c = 1; c <= kSortCols; ++c) {
      double* col = m.ColPtr(c);
      for (int k = 0; k < kSortRows; ++k) tmp[static_cast<size_t>(k)] = col[order[static_cast<size_t>(k)]];
      std::copy(tmp.begin(), tmp.end(), col);
    }
    benchmark::DoNotOptimize(m.ColPtr(1));
  }
}
BENCHMARK(BM_SortRows_StdSortGather)->Unit(benchmark::kMillisecond);

// ---- Sparse storage: 100 000 random cells of a 100 000 x 100 000 matrix ----

constexpr int kSparseCells = 100000;
constexpr int kSparseExtent = 100000;
constexpr int kAllocBy = 1000;

std::vector<std::pair<int, int>> RandomCells() {
  std::mt19937_64 gen(3);
  std::uniform_int_distribution<int> pos(1, kSparseExtent);
  std::vector<std::pair<int, int>> cells(kSparseCells);
  for (auto& [c, r] : cells) {
    c = pos(gen);
    r = pos(gen);
  }
  return cells;
}

void BM_SparseSetVal_Random(benchmark::State& state) {
  const auto cells = RandomCells();
  for (auto _ : state) {
    std::unique_ptr<dari::TIntMatrix> m(dari::TIntMatrix::CreateSparse(nullptr, kAllocBy));
    int32_t v = 1;
    for (auto [c, r] : cells) m->SetVal(c, r, v++);
    benchmark::DoNotOptimize(m->SparseNumElem());
  }
}
BENCHMARK(BM_SparseSetVal_Random)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same cells written in (column, row) order: every insertion appends.
void BM_SparseSetVal_Sorted(benchmark::State& state) {
  auto cells = RandomCells();
  std::sort(cells.begin(), cells.end());
  for (auto _ : state) {
    std::unique_ptr<dari::TIntMatrix> m(dari::TIntMatrix::CreateSparse(nullptr, kAllocBy));
    int32_t v = 1;
    for (auto [c, r] : cells) m->SetVal(c, r, v++);
    benchmark::DoNotOptimize(m->SparseNumElem());
  }
}
BENCHMARK(BM_SparseSetVal_Sorted)->Unit(benchmark::kMillisecond);

void BM_SparseGetVal_All(benchmark::State& state) {
  const auto cells = RandomCells();
  std::unique_ptr<dari::TIntMatrix> m(dari::TIntMatrix::CreateSparse(nullptr, kAllocBy));
  int32_t v = 1;
  for (auto [c, r] : cells) m->SetVal(c, r, v++);
  for (auto _ : state) {
    int64_t sum = 0;
    for (auto [c, r] : cells) sum += m->GetVal(c, r);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SparseGetVal_All)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
