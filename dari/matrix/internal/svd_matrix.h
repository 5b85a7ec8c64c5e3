// Singular value decomposition of TMatrix objects: the entry for the matrix
// module and the modules above it (pseudo-inverse, least-squares fits). The
// work itself runs on raw storage in internal/svd.h. Not part of the installed
// interface.
#pragma once

#include "dari/matrix/matrix.h"

namespace dari::detail {

// Decomposes the m x n matrix A = U diag(W) V^T in place: on return A holds U
// (m x n), W the n singular values (non-negative, unsorted) and V the n x n
// matrix V. W (n elements) and V (n x n) are sized by the caller; a V or W of
// another size receives what fits of the result. A, V and W each fire OnChange
// once at the end. One progress step (and abort test) per column in each of the
// four phases. False when aborted through AbortMathProc, when a value did not
// converge in 30 sweeps, or at once when A holds a NaN or an infinity (such a
// matrix can never converge). A, V and W must be distinct objects. Out of
// memory raises DARIMatrixError "Component "<A's name>": not enough memory on heap".
bool SingValDecompCore(TMatrix* A, TMatrix* V, TVector* W);

}  // namespace dari::detail
