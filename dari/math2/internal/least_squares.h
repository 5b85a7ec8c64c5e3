// Least-squares solution through the shared singular value decomposition, used
// by the polynomial fits of TCurveFit and the quadratic nearest-neighbour model.
// Not part of the installed interface.
#pragma once

#include <vector>

#include "dari/matrix/matrix.h"

namespace dari::detail {

// Least-squares solution c of A c = b (A: m x n design matrix, destroyed; b has
// m values). Singular values below 1e-14 times the largest are dropped and
// reported through NearSingular (set to true, never cleared); c = V diag(1/w)
// U^T b over the remaining ones. False, c untouched, when the decomposition
// fails (abort, no convergence, a non-finite entry).
bool SolveLeastSquares(TMatrix& A, const std::vector<double>& b, std::vector<double>& c, bool& NearSingular);

}  // namespace dari::detail
