// Singular value decomposition on raw column-major storage: one implementation
// for the spectral norm of TMatrix and, through SingValDecompCore
// (internal/svd_matrix.h), for the pseudo-inverse and the least-squares fits.
// Not part of the installed interface.
#pragma once

#include <cstdint>

#include "dari/platform/internal/cpu_path.h"

namespace dari::detail {

// Decomposes the m x n matrix A = U diag(W) V^T in place. A is m x n
// column-major with column stride lda >= m (U on return), V is n x n with column
// stride ldv >= n, W receives the n singular values (non-negative, unsorted).
// One progress step (and abort test) per column in each of the four steps.
// False when aborted through AbortMathProc, when a value did not converge in 30
// sweeps, or at once when A holds a NaN or an infinity.
// Path selects the code (all give the same bits): Auto takes the widest path
// the processor has, and a path it lacks falls back to Auto. Throws
// std::bad_alloc.
bool SingValDecompStorage(double* A, int64_t lda, int m, int n, double* V, int64_t ldv, double* W,
                          TCpuPath Path = TCpuPath::Auto);

}  // namespace dari::detail
