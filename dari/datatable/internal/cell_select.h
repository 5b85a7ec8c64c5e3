// Which cells of a table block an evaluation takes, and the loops over them: a
// visitor in visiting order (columns outer, rows ascending) and lane sums over
// the taken values built on the shared run kernels, so a selection of every
// cell sums in exactly the order of a matrix range. Not part of the installed
// interface.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dari/math1/internal/run_stats.h"

namespace dari::detail {

// A cell is taken when its state has none of the bits of Reject and, unless
// AnyState, shares a bit with Need. NumericOnly restricts the selection to
// stInterval and stRatio columns.
struct TCellSelection {
  uint8_t Reject = 0;
  uint8_t Need = 0;
  bool AnyState = true;
  bool NumericOnly = false;

  bool Take(uint8_t St) const { return ((St & Reject) == 0) & (AnyState | ((St & Need) != 0)); }
  // True when no state can be taken (a required mask without bits).
  bool Impossible() const { return !AnyState && (Need & ~Reject) == 0; }
};

// One column of a block: its values and states from the block's first row on,
// Rows of each (bounded by the matrix's own column, which a caller may have
// resized without telling the table).
struct TCellColumn {
  const double* Values;
  const uint8_t* States;
  std::ptrdiff_t Rows;
  bool Categorical;
};

// Calls Visit(TCellColumn) for every column c of LowCol..HighCol that the
// selection admits; Column(c) returns the column (values span, states pointer,
// categorical flag, numeric flag).
template <class Table, class Visit>
void ForEachBlockColumn(const Table& T, const TCellSelection& Sel, int LowCol, int LowRow, int HighCol,
                        int HighRow, Visit&& visit) {
  if (HighRow < LowRow || Sel.Impossible()) return;
  for (int c = LowCol; c <= HighCol; ++c) {
    if (Sel.NumericOnly && !T.NumericColumn(c)) continue;
    const std::span<const double> values = T.ValueColumn(c);
    const auto first = static_cast<size_t>(LowRow - 1);
    if (values.size() <= first) continue;
    const auto rows =
        static_cast<std::ptrdiff_t>(std::min(values.size(), static_cast<size_t>(HighRow)) - first);
    visit(TCellColumn{values.data() + first, T.StateColumnOf(c) + first, rows, T.CategoricalColumn(c)});
  }
}

// Calls Visit(value, categorical) for every taken cell in visiting order.
template <class Table, class Visit>
void ForEachTakenCell(const Table& T, const TCellSelection& Sel, int LowCol, int LowRow, int HighCol,
                      int HighRow, Visit&& visit) {
  ForEachBlockColumn(T, Sel, LowCol, LowRow, HighCol, HighRow, [&](const TCellColumn& col) {
    for (std::ptrdiff_t i = 0; i < col.Rows; ++i)
      if (Sel.Take(col.States[i])) visit(col.Values[i], col.Categorical);
  });
}

// Number of taken cells.
template <class Table>
int64_t CountTaken(const Table& T, const TCellSelection& Sel, int LowCol, int LowRow, int HighCol,
                   int HighRow) {
  int64_t n = 0;
  ForEachBlockColumn(T, Sel, LowCol, LowRow, HighCol, HighRow, [&](const TCellColumn& col) {
    int64_t k = 0;
    for (std::ptrdiff_t i = 0; i < col.Rows; ++i) k += Sel.Take(col.States[i]) ? 1 : 0;
    n += k;
  });
  return n;
}

// K sums of term(x) over the taken raw values in eight lanes: the value at
// offset i of a column piece goes to lane i mod 8 (an untaken cell adds 0), the
// lanes persist from column to column (the order of a matrix range). Count
// receives the number of taken cells, counted in the same pass (exact in
// double far beyond any table that fits in memory).
template <std::size_t K, class Table, class Term>
std::array<double, K> TakenLaneSums(const Table& T, const TCellSelection& Sel, int LowCol, int LowRow,
                                    int HighCol, int HighRow, int64_t& Count, Term term) {
  double acc[K + 1][kSumLanes] = {};
  ForEachBlockColumn(T, Sel, LowCol, LowRow, HighCol, HighRow, [&](const TCellColumn& col) {
    const double* x = col.Values;
    const uint8_t* s = col.States;
    AddPieceToLanes(acc, col.Rows, [&](std::ptrdiff_t i) {
      const bool take = Sel.Take(s[i]);
      const std::array<double, K> t = term(x[i]);
      std::array<double, K + 1> out;
      for (std::size_t k = 0; k < K; ++k) out[k] = take ? t[k] : 0.0;
      out[K] = take ? 1.0 : 0.0;
      return out;
    });
  });
  const std::array<double, K + 1> sums = CombineLaneSums(acc);
  Count = static_cast<int64_t>(sums[K]);
  std::array<double, K> result;
  for (std::size_t k = 0; k < K; ++k) result[k] = sums[k];
  return result;
}

}  // namespace dari::detail
