// The cyclic Jacobi eigen-decomposition of a real symmetric matrix on raw
// storage, behind CalcEigVec. Not part of the installed interface.
#pragma once

#include <cstdint>

#include "dari/platform/internal/cpu_path.h"

namespace dari::detail {

// Decomposes the symmetric n x n matrix whose upper triangle and diagonal are
// held column-major in A (element row r, column c, 0-based, at A[c * lda + r];
// lda >= n). The strict lower triangle is never read or written, the diagonal is
// read only; the strict upper triangle is driven to zero (on a failed or aborted
// run it keeps the partly reduced values).
//
// D receives the n eigenvalues in the order of the diagonal and V (n * n) the
// eigenvectors, eigenvector k (0-based) contiguous at V[k * n .. k * n + n - 1].
// One progress step per pass and per visited pair; the passes stop on
// AbortMathProc. Returns true when the off-diagonal sum reached zero within 100
// passes and no abort was requested; false at once, with A untouched, D the
// diagonal and V the unit vectors, when the part read holds a NaN or infinity;
// false when an eigenvalue lies beyond the double range. A matrix whose elements
// come near the top of the double range is worked on scaled down by a power of
// two (exact) and the results are scaled back. Throws std::bad_alloc when its scratch
// storage (three arrays of n doubles) cannot be had, before anything is changed.
// For 64 <= n <= 4096, A and V are worked on in aligned copies (when they can
// be had) unless their columns already start on 64-byte boundaries and span an
// odd number of cache lines; the results are the same either way.
//
// Path selects the code; all paths give the same bits. Auto takes the widest
// path the processor has; a path it lacks falls back to Auto.
bool JacobiEigen(double* A, int64_t lda, int n, double* D, double* V,
                 TCpuPath Path = TCpuPath::Auto);

}  // namespace dari::detail
