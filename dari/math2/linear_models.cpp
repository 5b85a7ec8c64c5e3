// Singular value decomposition and the linear models built on it.
#include "dari/math2/linear_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "dari/matrix/internal/svd.h"

namespace dari {
namespace {

// A = U diag(W) V^T of a copy of A.
struct TSvd {
  // U starts as the clone of the input and is read as the left factor after Decompose; the
  // accessors turn 0-based indices into the 1-based ColPtr columns.
  TMatrix U, V;
  TVector W;
  int m = 0, n = 0;
  double u(int i, int k) const { return U.ColPtr(k + 1)[i]; }
  double v(int j, int k) const { return V.ColPtr(k + 1)[j]; }
  double w(int k) const { return W.Storage()[static_cast<size_t>(k)]; }
};

// Works on s.U, so the caller's const matrix is never handed to the decomposition; an empty matrix
// is refused before any storage is sized.
bool Decompose(const TMatrix& A, TSvd& s) {
  s.m = A.NrOfRows();
  s.n = A.NrOfColumns();
  if (s.m < 1 || s.n < 1) return false;
  s.U.Clone(&A);
  s.V.Resize(s.n, s.n);
  s.W.Resize(s.n);
  return detail::SingValDecompCore(&s.U, &s.V, &s.W);
}

// 1 / w_k for the singular values kept (w_k >= 1e-14 max w), 0 for the others;
// Singular is set when one is dropped.
std::vector<double> KeptReciprocals(const TSvd& s, bool& Singular) {
  // wmax starts at 0, so when all singular values are zero the threshold is 0 and the extra w > 0
  // test drops every one. Example: wmax 10 keeps w = 2e-13 (limit 1e-13) and drops w = 5e-14.
  // Singular is only ever set here, never cleared.
  double wmax = 0.0;
  for (int k = 0; k < s.n; ++k) wmax = std::max(wmax, s.w(k));
  std::vector<double> r(static_cast<size_t>(s.n), 0.0);
  for (int k = 0; k < s.n; ++k) {
    if (s.w(k) >= 1e-14 * wmax && s.w(k) > 0) {
      r[static_cast<size_t>(k)] = 1.0 / s.w(k);
    } else {
      Singular = true;
    }
  }
  return r;
}

// c = V diag(f) U^T y.
std::vector<double> FilteredSolve(const TSvd& s, const std::vector<double>& f, std::span<const double> y) {
  // Each kept k adds v_k * f_k (u_k . y) to c; a zero factor skips the pass over U entirely.
  std::vector<double> c(static_cast<size_t>(s.n), 0.0);
  for (int k = 0; k < s.n; ++k) {
    if (f[static_cast<size_t>(k)] == 0) continue;
    double uty = 0.0;
    for (int i = 0; i < s.m; ++i) uty += s.u(i, k) * y[static_cast<size_t>(i)];
    const double g = uty * f[static_cast<size_t>(k)];
    for (int j = 0; j < s.n; ++j) c[static_cast<size_t>(j)] += s.v(j, k) * g;
  }
  return c;
}

// X c (m values).
std::vector<double> Apply(const TMatrix& X, const std::vector<double>& c) {
  // Accumulates column by column, y += c_j x_j, so c must have at least as many entries as X has
  // columns.
  std::vector<double> y(static_cast<size_t>(X.NrOfRows()), 0.0);
  for (int j = 0; j < X.NrOfColumns(); ++j) {
    const double* col = X.ColPtr(j + 1);
    for (int i = 0; i < X.NrOfRows(); ++i) y[static_cast<size_t>(i)] += col[i] * c[static_cast<size_t>(j)];
  }
  return y;
}

// Sizes v to x, copies it, then marks v non-empty and changed.
void StoreVec(TVector* v, const std::vector<double>& x) {
  v->Resize(static_cast<int>(x.size()));
  std::copy(x.begin(), x.end(), v->Storage().begin());
  v->SetIsEmpty(false);
  v->Changed();
}

// Column-major block (rows x cols) into a matrix of that size.
void StoreMat(TMatrix* M, const std::vector<double>& a, int rows, int cols) {
  // Resize takes the column count first, as every Resize call in this file does; column c of a
  // begins at c * rows.
  M->Resize(cols, rows);
  for (int c = 0; c < cols; ++c)
    std::copy_n(a.data() + static_cast<size_t>(c) * rows, rows, M->ColPtr(c + 1));
  M->Changed();
}

bool RidgeCore(const TMatrix& X, std::span<const double> y, double RidgeFact, std::vector<double>& c,
               bool& Singular) {
  // The negated test refuses a negative and a NaN factor alike. A zero factor gives the plain
  // truncated solve; a positive one gives the ridge filter w / (w^2 + RidgeFact), e.g. w = 2 with
  // RidgeFact 1 gives 0.4 instead of 0.5, and w = 0 gives 0, so nothing is dropped and Singular is
  // left alone.
  if (!(RidgeFact >= 0)) return false;
  TSvd s;
  if (!Decompose(X, s)) return false;
  std::vector<double> f;
  if (RidgeFact == 0) {
    f = KeptReciprocals(s, Singular);
  } else {
    f.resize(static_cast<size_t>(s.n));
    for (int k = 0; k < s.n; ++k) f[static_cast<size_t>(k)] = s.w(k) / (s.w(k) * s.w(k) + RidgeFact);
  }
  c = FilteredSolve(s, f, y);
  return true;
}

}  // namespace

// Decomposes a copy first, so on failure the caller's three objects are unchanged; on success the
// n columns of MatA receive U (m rows each) and MatV is sized n x n.
bool SingValDecomp(TMatrix* MatA, TMatrix* MatV, TVector* VecW) {
  if (MatA == nullptr || MatV == nullptr || VecW == nullptr) return false;
  TSvd s;
  if (!Decompose(*MatA, s)) return false;
  for (int c = 1; c <= s.n; ++c) std::copy_n(s.U.ColPtr(c), s.m, MatA->ColPtr(c));
  MatA->Changed();
  MatV->Resize(s.n, s.n);
  for (int c = 1; c <= s.n; ++c) std::copy_n(s.V.ColPtr(c), s.n, MatV->ColPtr(c));
  MatV->Changed();
  StoreVec(VecW, std::vector<double>(s.W.Storage().begin(), s.W.Storage().end()));
  return true;
}

bool SingValEquSolve(const TMatrix* MatU, const TMatrix* MatV, const TVector* VecW, const TVector* VecB,
                     TVector* VecX, TVector* VecResid) {
  if (MatU == nullptr || MatV == nullptr || VecW == nullptr || VecB == nullptr || VecX == nullptr ||
      VecResid == nullptr)
    return false;
  // U must be m x n, V n x n, W n values and b m values; any mismatch, or an empty U, returns
  // false with no output written.
  const int m = MatU->NrOfRows(), n = MatU->NrOfColumns();
  if (m < 1 || n < 1 || MatV->NrOfColumns() != n || MatV->NrOfRows() != n || VecW->NrOfElem() != n ||
      VecB->NrOfElem() != m)
    return false;
  const std::span<const double> w = VecW->Storage(), b = VecB->Storage();
  // g = diag(1/w) U^T b, x = V g.
  std::vector<double> g(static_cast<size_t>(n), 0.0), x(static_cast<size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    // Only exact zeros are skipped, so values meant to count as negligible must be zeroed by the
    // caller beforehand.
    if (w[static_cast<size_t>(k)] == 0) continue;
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += MatU->ColPtr(k + 1)[i] * b[static_cast<size_t>(i)];
    g[static_cast<size_t>(k)] = s / w[static_cast<size_t>(k)];
  }
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) x[static_cast<size_t>(j)] += MatV->ColPtr(k + 1)[j] * g[static_cast<size_t>(k)];
  // Residuals U diag(w) V^T x - b.
  std::vector<double> resid(b.begin(), b.end());
  // The residuals start as -b and gain U diag(w) (V^T x) one k at a time, so they come from the
  // given factors, not from an original matrix.
  for (double& r : resid) r = -r;
  for (int k = 0; k < n; ++k) {
    double vtx = 0.0;
    for (int j = 0; j < n; ++j) vtx += MatV->ColPtr(k + 1)[j] * x[static_cast<size_t>(j)];
    const double h = w[static_cast<size_t>(k)] * vtx;
    for (int i = 0; i < m; ++i) resid[static_cast<size_t>(i)] += MatU->ColPtr(k + 1)[i] * h;
  }
  StoreVec(VecX, x);
  StoreVec(VecResid, resid);
  return true;
}

// Coefficients are V diag(1/w) U^T y over the kept values; the standard errors are sqrt(s2 sum_k
// (v_jk f_k)^2), the diagonal of s2 V diag(f^2) V^T.
bool MultiLinReg(const TMatrix* MatX, const TVector* VecY, TVector* Coeffs, TVector* DeltaCoeffs, bool& Singular) {
  if (MatX == nullptr || VecY == nullptr || Coeffs == nullptr || DeltaCoeffs == nullptr) return false;
  if (VecY->NrOfElem() != MatX->NrOfRows()) return false;
  TSvd s;
  if (!Decompose(*MatX, s)) return false;
  bool singular = false;
  const std::vector<double> f = KeptReciprocals(s, singular);
  const std::vector<double> c = FilteredSolve(s, f, VecY->Storage());
  // The fit uses the original X rather than the factors.
  const std::vector<double> fit = Apply(*MatX, c);
  double rss = 0.0;
  for (int i = 0; i < s.m; ++i) {
    const double r = VecY->Storage()[static_cast<size_t>(i)] - fit[static_cast<size_t>(i)];
    rss += r * r;
  }
  const int kept = static_cast<int>(std::count_if(f.begin(), f.end(), [](double x) { return x != 0; }));
  // The degrees of freedom are m - kept: e.g. m = 10, kept = 3 and rss = 14 give s2 = 2. With m <=
  // kept, s2 is 0 and every standard error is 0.
  const double s2 = s.m > kept ? rss / (s.m - kept) : 0.0;
  std::vector<double> se(static_cast<size_t>(s.n), 0.0);
  for (int j = 0; j < s.n; ++j) {
    double t = 0.0;
    for (int k = 0; k < s.n; ++k) {
      const double q = s.v(j, k) * f[static_cast<size_t>(k)];
      t += q * q;
    }
    se[static_cast<size_t>(j)] = std::sqrt(s2 * t);
  }
  StoreVec(Coeffs, c);
  StoreVec(DeltaCoeffs, se);
  // Singular is assigned rather than or-ed, so here it is cleared when no value was dropped.
  Singular = singular;
  return true;
}

bool RidgeReg(const TMatrix* MatX, const TVector* VecY, double RidgeFact, TVector* Coeffs, TVector* Fitted,
              bool& Singular) {
  // Fitted is X c from the original X; Singular can only become true for RidgeFact 0, and it is
  // written only on success.
  if (MatX == nullptr || VecY == nullptr || Coeffs == nullptr || Fitted == nullptr) return false;
  if (VecY->NrOfElem() != MatX->NrOfRows()) return false;
  std::vector<double> c;
  bool singular = false;
  if (!RidgeCore(*MatX, VecY->Storage(), RidgeFact, c, singular)) return false;
  StoreVec(Coeffs, c);
  StoreVec(Fitted, Apply(*MatX, c));
  Singular = singular;
  return true;
}

bool RidgeRegStd(const TMatrix* MatX, const TVector* VecY, double RidgeFact, TVector* Coeffs, TVector* CoeffsStd,
                 TVector* Means, TVector* StdDevs, bool& Singular) {
  if (MatX == nullptr || VecY == nullptr || Coeffs == nullptr || CoeffsStd == nullptr || Means == nullptr ||
      StdDevs == nullptr)
    return false;
  const int m = MatX->NrOfRows(), n = MatX->NrOfColumns();
  // m >= 2 is required because the standard deviations divide by m - 1.
  if (m < 2 || n < 1 || VecY->NrOfElem() != m) return false;
  bool singular = false;
  std::vector<double> mean(static_cast<size_t>(n)), sd(static_cast<size_t>(n));
  TMatrix Z;
  Z.Resize(n, m);
  for (int j = 0; j < n; ++j) {
    const double* x = MatX->ColPtr(j + 1);
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += x[i];
    const double mu = s / m;
    double q = 0.0;
    for (int i = 0; i < m; ++i) q += (x[i] - mu) * (x[i] - mu);
    const double sdj = std::sqrt(q / (m - 1));
    mean[static_cast<size_t>(j)] = mu;
    sd[static_cast<size_t>(j)] = sdj;
    double* z = Z.ColPtr(j + 1);
    // A constant column cannot be scaled: it becomes zeros and Singular is set, and its slope is
    // forced to 0 below.
    if (sdj > 0) {
      for (int i = 0; i < m; ++i) z[i] = (x[i] - mu) / sdj;
    } else {
      std::fill(z, z + m, 0.0);
      singular = true;
    }
  }
  const std::span<const double> yv = VecY->Storage();
  // y is centred, so the ridge fit on the standardised columns needs no intercept term.
  const double ymean = std::accumulate(yv.begin(), yv.end(), 0.0) / m;
  std::vector<double> yc(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) yc[static_cast<size_t>(i)] = yv[static_cast<size_t>(i)] - ymean;
  std::vector<double> b;
  // RidgeCore may still set singular (only with RidgeFact 0); if it fails, every output is left
  // untouched.
  if (!RidgeCore(Z, yc, RidgeFact, b, singular)) return false;
  std::vector<double> c(static_cast<size_t>(n) + 1, 0.0);
  double intercept = ymean;
  // Back to the original units: slope_j = b_j / sd_j and intercept = ymean - sum of slope_j
  // mean_j. Example: mean 3, sd 2 and b 4 give slope 2 and take 6 off the intercept. Coeffs has n
  // + 1 entries, intercept first.
  for (int j = 0; j < n; ++j) {
    const double slope = sd[static_cast<size_t>(j)] > 0 ? b[static_cast<size_t>(j)] / sd[static_cast<size_t>(j)] : 0.0;
    c[static_cast<size_t>(j) + 1] = slope;
    intercept -= slope * mean[static_cast<size_t>(j)];
  }
  c[0] = intercept;
  StoreVec(Coeffs, c);
  StoreVec(CoeffsStd, b);
  StoreVec(Means, mean);
  StoreVec(StdDevs, sd);
  Singular = singular;
  return true;
}

bool VertexCompAnalysis(const TMatrix* Data, int NumVertices, bool ProjScaling, TMatrix* Vertices,
                        TIntVector* VertexIx, TMatrix* Projections) {
  if (Data == nullptr || Vertices == nullptr || VertexIx == nullptr || Projections == nullptr) return false;
  const int m = Data->NrOfRows(), n = Data->NrOfColumns(), p = NumVertices;
  // p must lie in 1..min(m, n).
  if (p < 1 || p > std::min(m, n)) return false;
  TSvd s;
  if (!Decompose(*Data, s)) return false;
  // The p leading right singular vectors (largest values first, ties by index).
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return s.w(a) > s.w(b); });
  // Y (m x p, row-major): the projected objects.
  std::vector<double> Y(static_cast<size_t>(m) * p, 0.0);
  // Y[i][k] is row i of Data dotted with the k-th chosen right singular vector, accumulated column
  // by column of Data.
  for (int k = 0; k < p; ++k) {
    const int col = order[static_cast<size_t>(k)];
    for (int j = 0; j < n; ++j) {
      const double vj = s.v(j, col);
      const double* x = Data->ColPtr(j + 1);
      for (int i = 0; i < m; ++i) Y[static_cast<size_t>(i) * p + k] += x[i] * vj;
    }
  }
  if (ProjScaling) {
    // Each object's projection is divided by its dot product with the mean projection; a row whose
    // dot product is zero or not finite stays unscaled.
    std::vector<double> mu(static_cast<size_t>(p), 0.0);
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < p; ++k) mu[static_cast<size_t>(k)] += Y[static_cast<size_t>(i) * p + k] / m;
    for (int i = 0; i < m; ++i) {
      double d = 0.0;
      for (int k = 0; k < p; ++k) d += Y[static_cast<size_t>(i) * p + k] * mu[static_cast<size_t>(k)];
      if (d != 0 && std::isfinite(d))
        for (int k = 0; k < p; ++k) Y[static_cast<size_t>(i) * p + k] /= d;
    }
  }
  // Successive projections: the object with the largest part orthogonal to the
  // vertices found so far (an orthonormal basis of them).
  std::vector<double> basis;
  std::vector<int32_t> ix;
  std::vector<double> r(static_cast<size_t>(p));
  for (int v = 0; v < p; ++v) {
    // bestNorm starts at -1, so some row is always chosen even when every residual is 0; with
    // equal norms the strict > keeps the lowest row index.
    int best = 0;
    double bestNorm = -1.0;
    for (int i = 0; i < m; ++i) {
      const double* y = Y.data() + static_cast<size_t>(i) * p;
      std::copy_n(y, p, r.begin());
      for (size_t b = 0; b < basis.size(); b += static_cast<size_t>(p)) {
        double dot = 0.0;
        for (int k = 0; k < p; ++k) dot += basis[b + static_cast<size_t>(k)] * y[k];
        for (int k = 0; k < p; ++k) r[static_cast<size_t>(k)] -= dot * basis[b + static_cast<size_t>(k)];
      }
      double nrm = 0.0;
      for (double t : r) nrm += t * t;
      if (nrm > bestNorm) {
        bestNorm = nrm;
        best = i;
      }
    }
    // Indices are stored 1-based.
    ix.push_back(best + 1);
    const double* y = Y.data() + static_cast<size_t>(best) * p;
    // The winner's residual is recomputed and normalised into the basis (Gram-Schmidt); a zero
    // residual adds no basis vector, so later rounds project against fewer directions.
    std::copy_n(y, p, r.begin());
    for (size_t b = 0; b < basis.size(); b += static_cast<size_t>(p)) {
      double dot = 0.0;
      for (int k = 0; k < p; ++k) dot += basis[b + static_cast<size_t>(k)] * y[k];
      for (int k = 0; k < p; ++k) r[static_cast<size_t>(k)] -= dot * basis[b + static_cast<size_t>(k)];
    }
    const double nrm = std::sqrt(bestNorm);
    if (nrm > 0)
      for (int k = 0; k < p; ++k) basis.push_back(r[static_cast<size_t>(k)] / nrm);
  }
  // Vertices has p rows and n columns: row v is the Data row at ix[v].
  Vertices->Resize(n, p);
  for (int v = 0; v < p; ++v)
    for (int j = 1; j <= n; ++j) Vertices->ColPtr(j)[v] = Data->ColPtr(j)[ix[static_cast<size_t>(v)] - 1];
  Vertices->Changed();
  VertexIx->Resize(p);
  std::copy(ix.begin(), ix.end(), VertexIx->Storage().begin());
  VertexIx->SetIsEmpty(false);
  VertexIx->Changed();
  // Projections is m rows by p columns, holding Y moved from row-major to column-major storage.
  Projections->Resize(p, m);
  for (int k = 0; k < p; ++k)
    for (int i = 0; i < m; ++i) Projections->ColPtr(k + 1)[i] = Y[static_cast<size_t>(i) * p + k];
  Projections->Changed();
  return true;
}

bool SimPLS(const TMatrix* MatX, const TMatrix* MatY, int NumComp, bool MeanCenter, TMatrix* B, TMatrix* T,
            TMatrix* P, TMatrix* U, TMatrix* Q, TMatrix* R, TVector* XMeans, TVector* YMeans, TMatrix* V) {
  if (MatX == nullptr || MatY == nullptr || B == nullptr || T == nullptr || P == nullptr || U == nullptr ||
      Q == nullptr || R == nullptr || XMeans == nullptr || YMeans == nullptr || V == nullptr)
    return false;
  const int m = MatX->NrOfRows(), n = MatX->NrOfColumns(), q = MatY->NrOfColumns(), a = NumComp;
  // Y must have the rows of X and at least one column, and the component count must lie in
  // 1..min(m, n).
  if (MatY->NrOfRows() != m || q < 1 || a < 1 || a > std::min(m, n)) return false;
  // Column-major copies, centred when asked.
  const auto load = [&](const TMatrix& M, int cols, std::vector<double>& out, std::vector<double>& means) {
    // Copies M column-major (m x cols); without MeanCenter the means stay 0 and are still
    // reported.
    out.assign(static_cast<size_t>(m) * cols, 0.0);
    means.assign(static_cast<size_t>(cols), 0.0);
    for (int c = 0; c < cols; ++c) {
      const double* x = M.ColPtr(c + 1);
      double mu = 0.0;
      if (MeanCenter) {
        for (int i = 0; i < m; ++i) mu += x[i];
        mu /= m;
      }
      means[static_cast<size_t>(c)] = mu;
      for (int i = 0; i < m; ++i) out[static_cast<size_t>(c) * m + i] = x[i] - mu;
    }
  };
  std::vector<double> X0, Y0, xm, ym;
  load(*MatX, n, X0, xm);
  load(*MatY, q, Y0, ym);
  const auto x0 = [&](int i, int j) { return X0[static_cast<size_t>(j) * m + i]; };
  const auto y0 = [&](int i, int c) { return Y0[static_cast<size_t>(c) * m + i]; };
  // The Frobenius norm of X0 sets the scale of the stopping test below.
  double xnorm = 0.0;
  for (double x : X0) xnorm += x * x;
  xnorm = std::sqrt(xnorm);
  // S = X0^T Y0 (n x q, column-major).
  std::vector<double> S(static_cast<size_t>(n) * q, 0.0);
  for (int c = 0; c < q; ++c)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += x0(i, j) * y0(i, c);
      S[static_cast<size_t>(c) * n + j] = s;
    }
  std::vector<double> Tm(static_cast<size_t>(m) * a, 0.0), Pm(static_cast<size_t>(n) * a, 0.0),
      Um(static_cast<size_t>(m) * a, 0.0), Qm(static_cast<size_t>(q) * a, 0.0), Rm(static_cast<size_t>(n) * a, 0.0),
      Vm(static_cast<size_t>(n) * a, 0.0);
  for (int comp = 0; comp < a; ++comp) {
    // Dominant eigenvector of S^T S (q x q) through the decomposition.
    TMatrix StS;
    StS.Resize(q, q);
    // StS = S^T S (q x q) is symmetric, so its right singular vector for the largest singular
    // value is its dominant eigenvector; kmax keeps the first of equal largest values.
    for (int c1 = 0; c1 < q; ++c1)
      for (int c2 = 0; c2 < q; ++c2) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += S[static_cast<size_t>(c1) * n + j] * S[static_cast<size_t>(c2) * n + j];
        StS.ColPtr(c2 + 1)[c1] = s;
      }
    TSvd e;
    if (!Decompose(StS, e)) return false;
    int kmax = 0;
    for (int k = 1; k < q; ++k)
      if (e.w(k) > e.w(kmax)) kmax = k;
    std::vector<double> r(static_cast<size_t>(n), 0.0), t(static_cast<size_t>(m), 0.0);
    // r = S e is the weight vector and t = X0 r the score; both are divided by |t|, so the score
    // has unit length.
    for (int c = 0; c < q; ++c)
      for (int j = 0; j < n; ++j) r[static_cast<size_t>(j)] += S[static_cast<size_t>(c) * n + j] * e.v(c, kmax);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) t[static_cast<size_t>(i)] += x0(i, j) * r[static_cast<size_t>(j)];
    double nt = 0.0;
    for (double x : t) nt += x * x;
    nt = std::sqrt(nt);
    // Stopping early (also on a NaN norm) leaves the remaining columns of every output zero, since
    // all arrays were sized for a components beforehand.
    if (!(nt > 1e-12 * xnorm)) break;  // no further direction in X
    for (double& x : t) x /= nt;
    for (double& x : r) x /= nt;
    std::vector<double> p(static_cast<size_t>(n), 0.0), ql(static_cast<size_t>(q), 0.0), u(static_cast<size_t>(m), 0.0);
    // Loadings p = X0^T t, y-loadings ql = Y0^T t and y-scores u = Y0 ql all come from the
    // undeflated data.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) p[static_cast<size_t>(j)] += x0(i, j) * t[static_cast<size_t>(i)];
    for (int c = 0; c < q; ++c)
      for (int i = 0; i < m; ++i) ql[static_cast<size_t>(c)] += y0(i, c) * t[static_cast<size_t>(i)];
    for (int c = 0; c < q; ++c)
      for (int i = 0; i < m; ++i) u[static_cast<size_t>(i)] += y0(i, c) * ql[static_cast<size_t>(c)];
    std::vector<double> v = p;
    // v is orthogonalised against the earlier v, and u against the earlier scores t, one earlier
    // component at a time, in order.
    for (int b = 0; b < comp; ++b) {
      const double* vb = Vm.data() + static_cast<size_t>(b) * n;
      const double* tb = Tm.data() + static_cast<size_t>(b) * m;
      double dv = 0.0, du = 0.0;
      for (int j = 0; j < n; ++j) dv += vb[j] * v[static_cast<size_t>(j)];
      for (int j = 0; j < n; ++j) v[static_cast<size_t>(j)] -= dv * vb[j];
      for (int i = 0; i < m; ++i) du += tb[i] * u[static_cast<size_t>(i)];
      for (int i = 0; i < m; ++i) u[static_cast<size_t>(i)] -= du * tb[i];
    }
    double nv = 0.0;
    for (double x : v) nv += x * x;
    nv = std::sqrt(nv);
    // A zero v stays zero and leaves S unchanged below.
    if (nv > 0)
      for (double& x : v) x /= nv;
    // S := S - v (v^T S).
    for (int c = 0; c < q; ++c) {
      double* sc = S.data() + static_cast<size_t>(c) * n;
      double d = 0.0;
      for (int j = 0; j < n; ++j) d += v[static_cast<size_t>(j)] * sc[j];
      for (int j = 0; j < n; ++j) sc[j] -= v[static_cast<size_t>(j)] * d;
    }
    std::copy(t.begin(), t.end(), Tm.begin() + static_cast<ptrdiff_t>(comp) * m);
    std::copy(p.begin(), p.end(), Pm.begin() + static_cast<ptrdiff_t>(comp) * n);
    std::copy(u.begin(), u.end(), Um.begin() + static_cast<ptrdiff_t>(comp) * m);
    std::copy(ql.begin(), ql.end(), Qm.begin() + static_cast<ptrdiff_t>(comp) * q);
    std::copy(r.begin(), r.end(), Rm.begin() + static_cast<ptrdiff_t>(comp) * n);
    std::copy(v.begin(), v.end(), Vm.begin() + static_cast<ptrdiff_t>(comp) * n);
  }
  // B = R Q^T.
  std::vector<double> Bm(static_cast<size_t>(n) * q, 0.0);
  // B (n x q) maps centred X to centred Y; entry (j, c) sums R[j][k] Q[c][k] over all a
  // components, zero columns included.
  for (int c = 0; c < q; ++c)
    for (int k = 0; k < a; ++k)
      for (int j = 0; j < n; ++j)
        Bm[static_cast<size_t>(c) * n + j] += Rm[static_cast<size_t>(k) * n + j] * Qm[static_cast<size_t>(k) * q + c];
  // Outputs are written only after the loop; a failed decomposition inside it returns false with
  // none of them touched.
  StoreMat(B, Bm, n, q);
  StoreMat(T, Tm, m, a);
  StoreMat(P, Pm, n, a);
  StoreMat(U, Um, m, a);
  StoreMat(Q, Qm, q, a);
  StoreMat(R, Rm, n, a);
  StoreMat(V, Vm, n, a);
  StoreVec(XMeans, xm);
  StoreVec(YMeans, ym);
  return true;
}

}  // namespace dari
