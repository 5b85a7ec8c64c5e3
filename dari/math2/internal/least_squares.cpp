// Least-squares solution through the shared singular value decomposition.
#include "dari/math2/internal/least_squares.h"

#include <algorithm>

#include "dari/matrix/internal/svd.h"

namespace dari::detail {

// SolveLeastSquares: after the decomposition the columns of A are read as U, so the caller's
// matrix is consumed, and c is written only once every step before it has succeeded.
bool SolveLeastSquares(TMatrix& A, const std::vector<double>& b, std::vector<double>& c, bool& NearSingular) {
  const int m = A.NrOfRows();
  const int n = A.NrOfColumns();
  TMatrix V;
  TVector W;
  V.Resize(n, n);
  W.Resize(n);
  if (!SingValDecompCore(&A, &V, &W)) return false;
  double* w = W.Storage().data();
  double wmax = 0.0;
  for (int j = 0; j < n; ++j) wmax = std::max(wmax, w[j]);
  const double thresh = 1e-14 * wmax;
  for (int j = 0; j < n; ++j) {
    // The test is negated so that a NaN singular value is zeroed as well. For example, w = {4,
    // 1e-15} gives thresh 4e-14 and keeps only 4; when every w is zero, thresh is 0 and nothing is
    // flagged.
    if (!(w[j] >= thresh)) {
      w[j] = 0.0;
      NearSingular = true;
    }
  }
  std::vector<double> tmp(static_cast<size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) {
    // A dropped value leaves tmp[j] at 0, so its columns of U and V add nothing to c, which is V
    // tmp.
    if (w[j] == 0.0) continue;
    const double* u = A.ColPtr(j + 1);
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += u[i] * b[static_cast<size_t>(i)];
    tmp[static_cast<size_t>(j)] = s / w[j];
  }
  c.assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += V.ColPtr(j + 1)[i] * tmp[static_cast<size_t>(j)];
    c[static_cast<size_t>(i)] = s;
  }
  return true;
}

}  // namespace dari::detail
