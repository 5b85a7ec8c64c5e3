// Decomposition-based linear models of module math2: the singular value
// decomposition of a matrix and the solution of a system from it, multiple
// linear and ridge regression, vertex component analysis (extreme objects of a
// data set) and SIMPLS partial least squares. All go through the library's one
// singular value decomposition. Objects are rows and variables columns.
#pragma once

#include "dari/matrix/matrix.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari {

// MatA (m x n) = U diag(W) V^T: MatA is replaced by U (m x n), MatV becomes the
// n x n matrix V and VecW the n singular values (non-negative, unsorted).
// False, nothing changed, for a null object, an empty MatA, or when the
// decomposition fails (aborted through AbortMathProc, no convergence, a NaN or
// infinite element). Progress: that of the decomposition.
bool SingValDecomp(TMatrix* MatA, TMatrix* MatV, TVector* VecW);

// Solves A x = b in the least-squares sense from the decomposition A = U diag(W)
// V^T (MatU m x n, MatV n x n, VecW n elements, VecB m elements): x = V diag(1/w)
// U^T b, singular values of 0 left out (zero small ones first to drop them).
// VecX becomes x (n elements), VecResid the residuals A x - b (m elements).
// False, nothing changed, for a null object or sizes that do not fit together.
bool SingValEquSolve(const TMatrix* MatU, const TMatrix* MatV, const TVector* VecW, const TVector* VecB,
                     TVector* VecX, TVector* VecResid);

// Least-squares coefficients c of y = X c (X: m x n; add a column of ones for an
// intercept). Singular values below 1e-14 of the largest are dropped and reported
// through Singular. Coeffs becomes c, DeltaCoeffs the standard errors
// sqrt(s^2 sum_k V_jk^2 / w_k^2) with s^2 = RSS / (m - r), r the kept singular
// values (standard errors 0 when m <= r). False, outputs unchanged, for a null
// object, a length of VecY other than m, or a failed decomposition.
bool MultiLinReg(const TMatrix* MatX, const TVector* VecY, TVector* Coeffs, TVector* DeltaCoeffs, bool& Singular);

// Ridge regression of y = X c: c = V diag(w / (w^2 + RidgeFact)) U^T y, which
// minimises |y - X c|^2 + RidgeFact |c|^2. With RidgeFact 0 this is least
// squares, singular values below 1e-14 of the largest dropped and reported
// through Singular. Coeffs becomes c (n), Fitted the values X c (m). False,
// outputs unchanged, for a negative or NaN RidgeFact, a null object, a length
// of VecY other than m, or a failed decomposition.
bool RidgeReg(const TMatrix* MatX, const TVector* VecY, double RidgeFact, TVector* Coeffs, TVector* Fitted,
              bool& Singular);

// Ridge regression on standardised variables: each column of X is centred and
// divided by its standard deviation (divisor m - 1), y is centred, and RidgeReg
// runs on the result. CoeffsStd receives the n standardised coefficients;
// Coeffs the model in the original units, element 1 the intercept and elements
// 2..n+1 the slopes; Means and StdDevs the column means and standard deviations.
// A constant column gets slope 0 and is reported through Singular. False,
// outputs unchanged, for fewer than 2 objects and as RidgeReg.
bool RidgeRegStd(const TMatrix* MatX, const TVector* VecY, double RidgeFact, TVector* Coeffs, TVector* CoeffsStd,
                 TVector* Means, TVector* StdDevs, bool& Singular);

// Vertex component analysis: picks NumVertices objects (rows of Data) that span
// the data as the vertices of a simplex. The data are projected on their
// NumVertices leading right singular vectors (Projections, m x NumVertices;
// with ProjScaling each projected object is divided by its product with the mean
// projection, the projective scaling for data with varying scale). Then, for
// i = 1..NumVertices, the direction orthogonal to the vertices found so far
// that is closest to the sum of the unit vectors is taken and the object with
// the largest absolute projection on it becomes vertex i (the first such row).
// VertexIx receives their row numbers, Vertices their rows of Data
// (columns of Data x NumVertices rows). False, outputs unchanged, for a null
// object, NumVertices outside 1..min(rows, columns) or a failed decomposition.
bool VertexCompAnalysis(const TMatrix* Data, int NumVertices, bool ProjScaling, TMatrix* Vertices,
                        TIntVector* VertexIx, TMatrix* Projections);

// SIMPLS partial least squares of Y (m x q) on X (m x n) with NumComp
// components; with MeanCenter the columns of X and Y are centred first
// (XMeans, YMeans receive the means, else 0). Outputs (a = NumComp):
//   B  n x q regression coefficients: Y ~ (X - XMeans) B + YMeans
//   T  m x a X scores (orthonormal columns)   P  n x a X loadings
//   U  m x a Y scores                         Q  q x a Y loadings
//   R  n x a weights (T = (X - XMeans) R)     V  n x a orthonormal basis of P
// A component whose score vanishes (X has rank below NumComp) ends the loop;
// the remaining columns stay 0. False, outputs unchanged, for a null object,
// different row counts, NumComp outside 1..min(m, n) or a failed decomposition.
bool SimPLS(const TMatrix* MatX, const TMatrix* MatY, int NumComp, bool MeanCenter, TMatrix* B, TMatrix* T,
            TMatrix* P, TMatrix* U, TMatrix* Q, TMatrix* R, TVector* XMeans, TVector* YMeans, TMatrix* V);

}  // namespace dari
