// Pseudo-inverse, Mahalanobis distance and the parenthesis check.
#include "dari/math2/pseudo_inverse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dari/matrix/internal/svd.h"
#include "dari/vector/vector_error.h"

namespace dari {

bool PseudoInverse(const TMatrix* Mat, TMatrix* Result, double Threshold) {
  if (Mat == nullptr || Result == nullptr) return false;
  // m and n fix the shapes: V is n x n, W holds n singular values, and the result is n x m.
  const int m = Mat->NrOfRows();
  const int n = Mat->NrOfColumns();
  // B becomes U; the decomposition works on scratch copies only, so a failure
  // leaves the caller's Result as it was.
  TMatrix B;
  B.Clone(Mat);
  TMatrix V;
  V.Resize(n, n);
  TVector W;
  W.Resize(n);
  if (!detail::SingValDecompCore(&B, &V, &W)) return false;
  const std::span<double> w = W.Storage();
  if (Threshold == 0) {
    // Starts below any finite value, so the first singular value always replaces it. Example: a
    // 3x2 matrix with largest singular value 10 gets a threshold of 3 * 10 * 1.2e-16 = 3.6e-15.
    double wmax = -1.7e308;
    for (int k = 0; k < n; ++k) wmax = std::max(wmax, w[static_cast<size_t>(k)]);
    Threshold = std::max(m, n) * wmax * 1.2e-16;
  }
  // ColPtr counts columns from 1 while w counts from 0, hence k - 1. Column k scaled by 1/w_k
  // forms V diag(1/w); a zeroed column drops that term from the product.
  for (int k = 1; k <= n; ++k) {
    const double wk = w[static_cast<size_t>(k - 1)];
    double* v = V.ColPtr(k);
    if (std::fabs(wk) > Threshold) {
      for (int i = 0; i < n; ++i) v[i] /= wk;
    } else {
      std::fill(v, v + n, 0.0);
    }
  }
  // (V diag(1/w)) U^T: n rows, m columns.
  return V.MultiplyTransposed(&B, Result);
}

double MahalanobisDistance(const TVector* x, const TVector* y, const TMatrix* InvCovMat) {
  // A null object counts as length 0, so null vectors with a null matrix pass every check and
  // return 0 at the next test without being dereferenced.
  const int nx = x != nullptr ? x->NrOfElem() : 0;
  const int ny = y != nullptr ? y->NrOfElem() : 0;
  if (nx != ny) throw DARIVectorError("MahalanobisDistance: dimensions of vectors do not match");
  const int mc = InvCovMat != nullptr ? InvCovMat->NrOfColumns() : 0;
  const int mr = InvCovMat != nullptr ? InvCovMat->NrOfRows() : 0;
  if (mc != mr) throw DARIVectorError("MahalanobisDistance: inverse covariance matrix is not quadratric");
  if (nx != mc)
    throw DARIVectorError("MahalanobisDistance: dimension of vectors and inverse covariance matrix do not match");
  if (nx == 0) return 0.0;
  std::vector<double> d(static_cast<size_t>(nx));
  for (int i = 1; i <= nx; ++i) d[static_cast<size_t>(i - 1)] = x->GetVal(i) - y->GetVal(i);
  double q = 0.0;
  for (int i = 1; i <= nx; ++i) {
    double s = 0.0;
    // GetVal(j, i) is column j, row i, so s is (M d)_i. Example: d = (1, -1) and M = [[2, 1], [1,
    // 2]] give s = (1, -1) and q = 2.
    for (int j = 1; j <= nx; ++j) s += InvCovMat->GetVal(j, i) * d[static_cast<size_t>(j - 1)];
    q += d[static_cast<size_t>(i - 1)] * s;
  }
  // Only a negative q raises; a matrix for which q comes out at or above 0 passes.
  if (q < 0)
    throw DARIVectorError(
        "MahalanobisDistance: the inverse covariance matrix must be symmetric and positive definite");
  return std::sqrt(q);
}

int CheckParanthInExp(std::string_view Exp) {
  // A 64-bit counter cannot overflow on texts longer than the int range; both returns clamp to
  // 2147483647 before narrowing.
  int64_t open = 0;
  for (size_t i = 0; i < Exp.size(); ++i) {
    if (Exp[i] == '(') {
      ++open;
    } else if (Exp[i] == ')') {
      // The 1-based position of the unmatched ")" is returned negated: in "a)(" the ")" at index 1
      // gives -2.
      if (open == 0) return -static_cast<int>(std::min<size_t>(i + 1, 2147483647));
      --open;
    }
  }
  return static_cast<int>(std::min<int64_t>(open, 2147483647));
}

}  // namespace dari
