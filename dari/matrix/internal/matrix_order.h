// Sorting rows by a key column and columns by a key row, and the two value
// searches, written once for the double and the int32 matrix on their shared
// dense core. The sorts run the comb sort of dari/math1/internal/comb_sort.h.
// Not part of the installed interface.
#pragma once

#include <cstdint>

#include "dari/matrix/internal/matrix_base.h"

namespace dari::detail {

// Sorts rows LowRow..HighRow (made valid) by their values in column SortColIx:
// a comb sort with shrink factor 1.3 whose first gap is trunc((High - Low) / 1.3),
// exchanging a pair when it is out of order (equal keys never). An exchange moves
// the cells of columns LowCol..HighCol (made valid) and of the key column, then
// reports SortExchange(2, i, j, LowCol, HighCol). One OnChange at the end. A key
// column outside the matrix, or fewer than two rows in the range, changes nothing
// and fires nothing. A handler that resizes the matrix ends the sort.
template <class T>
void SortRowsOf(TMatrixBase<T>& M, int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol,
                int HighRow);

// The same with rows and columns exchanged: columns LowCol..HighCol by row
// SortRowIx, moving rows LowRow..HighRow and the key row; kind 1.
template <class T>
void SortColsOf(TMatrixBase<T>& M, int SortRowIx, bool Ascending, int LowCol, int LowRow, int HighCol,
                int HighRow);

// Position of the first element (columns outer, rows inner) of the valid range
// whose distance |x - Value|, formed in double, is smallest; (0, 0) when the
// range is empty or no distance is below the largest double.
template <class T>
void FindNearest(const TMatrixBase<T>& M, int LowCol, int HighCol, int LowRow, int HighRow, T Value,
                 int& ColIx, int& RowIx);

// Bisection over rows 1..NrOfRows of the sorted column Col: the row holding
// Value, else the nearer of the two bracketing rows (ties to the higher row).
// 0 for a column outside the matrix or a matrix without rows.
template <class T>
int FindInSortedColumnOf(const TMatrixBase<T>& M, int Col, bool ColIsAscending, T Value);

}  // namespace dari::detail
