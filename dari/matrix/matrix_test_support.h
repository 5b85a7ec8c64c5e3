// The matrix and vector fill helpers shared by the tests (not installed).
#pragma once

#include <vector>

#include "dari/base/types.h"
#include "dari/matrix/matrix.h"

namespace dari::testing_support {

using MatrixLines = std::vector<std::vector<double>>;

// Resizes m to the given values and stores them through SetVal, so tests read
// like the algebra. Given = dimRows: Lines are the rows, Elem(c, r) =
// Lines[r - 1][c - 1]; dimColumns: Lines are the columns, Elem(c, r) =
// Lines[c - 1][r - 1]. No lines give a 0 x 0 matrix.
inline void SetMatrix(TMatrix& m, const MatrixLines& Lines, TDims Given = dimRows) {
  const int lines = static_cast<int>(Lines.size());
  const int length = lines == 0 ? 0 : static_cast<int>(Lines[0].size());
  if (Given == dimRows)
    m.Resize(length, lines);
  else
    m.Resize(lines, length);
  for (int k = 1; k <= lines; ++k) {
    const std::vector<double>& line = Lines[static_cast<size_t>(k - 1)];
    for (int j = 1; j <= static_cast<int>(line.size()); ++j) {
      const double x = line[static_cast<size_t>(j - 1)];
      if (Given == dimRows)
        m.SetVal(j, k, x);
      else
        m.SetVal(k, j, x);  // a value beyond the first line's length is ignored
    }
  }
}

// Resizes v to the values of x and stores them through SetVal (v[i + 1] = x[i]).
inline void SetVector(TVector& v, const std::vector<double>& x) {
  v.Resize(static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) v.SetVal(static_cast<int>(i + 1), x[i]);
}

}  // namespace dari::testing_support
