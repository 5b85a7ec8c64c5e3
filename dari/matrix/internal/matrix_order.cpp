/*
 * Sorts the rows of a matrix range by one key column, or its columns by one key row, and finds the
 * cell nearest to a value. Both sorts run CombSortElems on a contiguous key and move the other
 * cells in its exchange callback. When an OnSortExchange handler is set, each exchange is reported
 * through SortExchange, and TShapeSnapshot lets the sort stop if the handler moved or resized the
 * storage. Changed() is called once at the end, only if the shape still matches.
 */
#include "dari/matrix/internal/matrix_order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "dari/base/constants.h"
#include "dari/math1/internal/comb_sort.h"

namespace dari::detail {
namespace {

// What the sort relies on not changing while an exchange handler runs.
template <class T>
struct TShapeSnapshot {
  // The column 1 pointer and the stride change when storage is reallocated, and the extents change
  // on a resize.
  const T* Data;
  int64_t Stride;
  int Cols, Rows;

  explicit TShapeSnapshot(TMatrixBase<T>& M)
      : Data(M.ColPtr(1)), Stride(M.Stride()), Cols(M.NrOfColumns()), Rows(M.NrOfRows()) {}
  bool Same(TMatrixBase<T>& M) const {
    return Data == M.ColPtr(1) && Stride == M.Stride() && Cols == M.NrOfColumns() && Rows == M.NrOfRows();
  }
};

}  // namespace

template <class T>
void SortRowsOf(TMatrixBase<T>& M, int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol,
                int HighRow) {
  // A key column out of range does nothing, and Changed() is not called.
  if (SortColIx < 1 || SortColIx > M.NrOfColumns()) return;
  M.MakeValidColRange(LowCol, HighCol);
  M.MakeValidRowRange(LowRow, HighRow);
  // With fewer than two rows there is nothing to sort, and Changed() is not called.
  if (HighRow - LowRow <= 0) return;
  const std::ptrdiff_t n = HighRow - LowRow + 1;
  const std::ptrdiff_t first = LowRow - 1;  // offset of the range in a column
  // CombSortElems moves the key cells itself, which is why the key column is skipped in both
  // exchange paths.
  T* key = M.ColPtr(SortColIx) + first;

  if (!M.OnSortExchange()) {
    // Nobody watches the exchanges: sort the key column while tracking where
    // each row came from, then gather the other columns once. The final
    // arrangement is the one the exchanges would have made.
    std::vector<int32_t> from;
    std::vector<T> tmp;
    bool haveScratch = true;
    try {
      from.resize(static_cast<size_t>(n));
      tmp.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      haveScratch = false;  // exchange in place instead: no extra memory needed
    }
    if (haveScratch) {
      for (std::ptrdiff_t k = 0; k < n; ++k) from[static_cast<size_t>(k)] = static_cast<int32_t>(k);
      int32_t* f = from.data();
      // After the sort, f[k] is the original offset of the row now at k. For keys 3, 1, 2 sorted
      // ascending, f becomes 1, 2, 0, and another column a, b, c is gathered to b, c, a.
      CombSortElems(key, n, Ascending, [f](std::ptrdiff_t i, std::ptrdiff_t j) { std::swap(f[i], f[j]); });
      for (int c = LowCol; c <= HighCol; ++c) {
        if (c == SortColIx) continue;
        T* col = M.ColPtr(c) + first;
        for (std::ptrdiff_t k = 0; k < n; ++k) tmp[static_cast<size_t>(k)] = col[f[k]];
        // tmp is needed because gathering in place would overwrite values not yet read.
        std::copy(tmp.begin(), tmp.end(), col);
      }
      M.Changed();
      return;
    }
  }

  // Reached when a handler is set or when the scratch allocation failed.
  const TShapeSnapshot<T> shape(M);
  CombSortElems(key, n, Ascending, [&](std::ptrdiff_t i, std::ptrdiff_t j) {
    for (int c = LowCol; c <= HighCol; ++c) {
      if (c == SortColIx) continue;  // the sort moved the key itself
      T* col = M.ColPtr(c) + first;
      std::swap(col[i], col[j]);
    }
    // The code 2 marks a row exchange. It reports the 1-based rows and the column range.
    M.SortExchange(2, static_cast<int>(LowRow + i), static_cast<int>(LowRow + j), LowCol, HighCol);
    return shape.Same(M);  // a resized matrix ends the sort
  });
  if (shape.Same(M)) M.Changed();
}

template <class T>
void SortColsOf(TMatrixBase<T>& M, int SortRowIx, bool Ascending, int LowCol, int LowRow, int HighCol,
                int HighRow) {
  if (SortRowIx < 1 || SortRowIx > M.NrOfRows()) return;
  M.MakeValidColRange(LowCol, HighCol);
  M.MakeValidRowRange(LowRow, HighRow);
  if (HighCol - LowCol <= 0) return;
  const std::ptrdiff_t n = HighCol - LowCol + 1;
  // The key row is strided in column storage; the sort runs on a contiguous
  // copy of it and every exchange is applied to the matrix as it happens.
  std::vector<T> key;
  try {
    key.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    // A strided key row cannot be sorted in place, so there is no fallback: allocation failure
    // goes to RaiseMatrixNoMemory.
    RaiseMatrixNoMemory(M.Name());
  }
  for (std::ptrdiff_t k = 0; k < n; ++k)
    key[static_cast<size_t>(k)] = M.ColPtr(LowCol + static_cast<int>(k))[SortRowIx - 1];
  // When the key row is inside the row range, swap_ranges already exchanges its cells. Otherwise
  // they are swapped on their own so the matrix key row follows the sorted copy.
  const bool keyInside = SortRowIx >= LowRow && SortRowIx <= HighRow;
  const int rows = HighRow - LowRow + 1;
  const TShapeSnapshot<T> shape(M);
  CombSortElems(key.data(), n, Ascending, [&](std::ptrdiff_t i, std::ptrdiff_t j) {
    const int ci = LowCol + static_cast<int>(i);
    const int cj = LowCol + static_cast<int>(j);
    T* a = M.ColPtr(ci);
    T* b = M.ColPtr(cj);
    std::swap_ranges(a + (LowRow - 1), a + (LowRow - 1) + rows, b + (LowRow - 1));
    if (!keyInside) std::swap(a[SortRowIx - 1], b[SortRowIx - 1]);
    if (!M.OnSortExchange()) return true;
    M.SortExchange(1, ci, cj, LowRow, HighRow);
    return shape.Same(M);
  });
  if (shape.Same(M)) M.Changed();
}

template <class T>
void FindNearest(const TMatrixBase<T>& M, int LowCol, int HighCol, int LowRow, int HighRow, T Value,
                 int& ColIx, int& RowIx) {
  ColIx = 0;
  RowIx = 0;
  M.MakeValidColRange(LowCol, HighCol);
  M.MakeValidRowRange(LowRow, HighRow);
  const double v = static_cast<double>(Value);
  // The strict < keeps the first minimum in column-major order. A NaN distance never compares
  // smaller, so a cell whose distance is NaN is never chosen. If no distance falls below
  // uc_MaxDouble, ColIx and RowIx stay 0.
  double best = static_cast<double>(uc_MaxDouble);
  for (int c = LowCol; c <= HighCol; ++c) {
    const T* x = M.ColPtr(c);
    for (int r = LowRow; r <= HighRow; ++r) {
      const double d = std::fabs(static_cast<double>(x[r - 1]) - v);
      if (d < best) {
        best = d;
        ColIx = c;
        RowIx = r;
      }
    }
  }
}

template <class T>
int FindInSortedColumnOf(const TMatrixBase<T>& M, int Col, bool ColIsAscending, T Value) {
  // Returns 0 for a column out of range or a matrix without rows.
  if (Col < 1 || Col > M.NrOfColumns() || M.NrOfRows() < 1) return 0;
  const T* x = M.ColPtr(Col) - 1;  // x[r] is row r
  int lo = 1;
  int hi = M.NrOfRows();
  // lo and hi always bracket Value. The loop stops once they are adjacent or equal, and the closer
  // one is returned, with ties going to hi. For ascending 1, 4, 9 and Value 5, mid 2 holds 4 and
  // lo becomes 2. Then |4 - 5| < |9 - 5|, so the result is 2. A value beyond either end returns
  // that end.
  while (hi - lo >= 2) {
    const int mid = lo + (hi - lo) / 2;
    if (x[mid] == Value) return mid;
    const bool beyond = ColIsAscending ? Value > x[mid] : Value < x[mid];
    if (beyond) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double v = static_cast<double>(Value);
  return std::fabs(static_cast<double>(x[lo]) - v) >= std::fabs(static_cast<double>(x[hi]) - v) ? hi : lo;
}

#define DARI_INSTANTIATE_MATRIX_ORDER(T)                                                                 \
  template void SortRowsOf<T>(TMatrixBase<T>&, int, bool, int, int, int, int);                          \
  template void SortColsOf<T>(TMatrixBase<T>&, int, bool, int, int, int, int);                          \
  template void FindNearest<T>(const TMatrixBase<T>&, int, int, int, int, T, int&, int&);               \
  template int FindInSortedColumnOf<T>(const TMatrixBase<T>&, int, bool, T);

DARI_INSTANTIATE_MATRIX_ORDER(double)
DARI_INSTANTIATE_MATRIX_ORDER(int32_t)
#undef DARI_INSTANTIATE_MATRIX_ORDER

}  // namespace dari::detail
