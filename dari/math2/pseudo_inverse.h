// The Moore-Penrose pseudo-inverse of a matrix through the singular value
// decomposition, the Mahalanobis distance of two vectors, a parenthesis check
// for expression texts and the token vocabulary of arithmetic and logical
// expressions.
#pragma once

#include <cstdint>
#include <string_view>

#include "dari/matrix/matrix.h"
#include "dari/vector/vector.h"

namespace dari {

// Tokens of an arithmetic and logical expression, for callers that parse
// expressions; no operation of the library uses them.
enum TOperator : uint8_t {
  opNone, opNumber, opListElem, opAdd, opSubtract, opMultiply, opDivide, opMod, opPower,
  opGT, opGE, opLT, opLE, opEQ, opNE, opOpenParanth, opClosedParanth, opMinusSign, opPlusSign,
  opSine, opCosine, opTangens, opArcSin, opArcCos, opArcTan, opAbs, opSign, opSqrt, opSqr,
  opRound, opNDInt, opNDQuant, opNDDens, opSum, opMean, opVar, opPi, opTrue, opFalse, opExp,
  opLn, opLg, opGauss, opRand, opFrac, opInt, opAnd, opNot, opOr, opXor
};

// The pseudo-inverse of the m x n matrix Mat: Result becomes the n x m matrix
// (m columns, n rows) V diag(1/w_k) U^T over the singular values w_k with
// |w_k| > Threshold; the others count as 0. A Threshold of exactly 0 stands for
// max(m, n) w_max 1.2e-16; a negative one keeps every singular value. Mat is
// not changed. Returns false, Result untouched, when Mat or Result is null or
// the decomposition fails (aborted through AbortMathProc, no convergence, a NaN
// or infinite entry). Progress: that of the decomposition.
bool PseudoInverse(const TMatrix* Mat, TMatrix* Result, double Threshold);

// sqrt((x - y)^T M (x - y)), the sum over rows i outer and columns j inner.
// Raises DARIVectorError "MahalanobisDistance: dimensions of vectors do not
// match" (lengths differ), "...: inverse covariance matrix is not quadratric"
// (M not square), "...: dimension of vectors and inverse covariance matrix do
// not match" and, when the quadratic form is negative, "...: the inverse
// covariance matrix must be symmetric and positive definite". A null object
// counts as a length or order of 0.
double MahalanobisDistance(const TVector* x, const TVector* y, const TMatrix* InvCovMat);

// 0 when the parentheses "(" and ")" of Exp balance; the count of "(" left open
// at the end; or, at the first ")" without an open partner, minus its 1-based
// position (the scan stops there). Other characters are ignored.
int CheckParanthInExp(std::string_view Exp);

}  // namespace dari
