// Distances and similarities of the rows of a TMatrix, and the symmetric matrix
// of all row distances. Every sum runs over the columns in ascending order from
// 0, so a pair gives the same bits in DistanceOfObjects and in CalcDistMat.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "dari/matrix/matrix.h"

namespace dari {
namespace {

// a / ((b + c) - a), or 1 for two rows whose sums are all 0 (equal rows: both
// zero), where the formula would divide 0 by 0.
inline double Jaccard(double a, double b, double c) {
  const double den = b + c - a;
  if (den == 0.0 && a == 0.0) return 1.0;
  return a / den;
}

// 2a / (b + c), or 1 for two all-zero rows.
inline double Dice(double a, double b, double c) {
  const double den = b + c;
  if (den == 0.0 && a == 0.0) return 1.0;
  return 2.0 * a / den;
}

// Final value of a pair from its sums: S is Σ|x - y| or Σ(x - y)², or with
// Jaccard and Dice a = S, b = B (row i), c = C (row j).
inline double Finish(TDistMode Mode, double S, double B, double C) {
  switch (Mode) {
    case dmJaccard: return Jaccard(S, B, C);
    case dmDice: return Dice(S, B, C);
    case dmEuclid: return std::sqrt(S);
    default: return S;
  }
}

// Sums of row i0 (0-based) against each later row j = i0 + 1 .. m - 1 of a
// column-major block (Cols columns, column stride Stride): S[t], C[t] for
// j = i0 + 1 + t, B for row i0. Columns run outer, so each pair's sums keep
// ascending column order while the inner loop runs along contiguous storage
// across independent pairs.
void SumsAgainstLaterRows(TDistMode Mode, const double* Base, int64_t Stride, int Cols, int m, int i0,
                          double* __restrict S, double* __restrict C, double& B) {
  const int cnt = m - i0 - 1;
  std::fill(S, S + cnt, 0.0);
  std::fill(C, C + cnt, 0.0);
  B = 0.0;
  for (int c = 0; c < Cols; ++c) {
    const double* col = Base + static_cast<int64_t>(c) * Stride;
    const double x = col[i0];
    const double* __restrict y = col + i0 + 1;
    switch (Mode) {
      case dmManhattan:
        for (int t = 0; t < cnt; ++t) S[t] += std::fabs(x - y[t]);
        break;
      case dmEuclid:
      case dmEuclidSqr:
        for (int t = 0; t < cnt; ++t) {
          const double d = x - y[t];
          S[t] += d * d;
        }
        break;
      default:  // dmJaccard, dmDice
        B += x * x;
        for (int t = 0; t < cnt; ++t) {
          S[t] += x * y[t];
          C[t] += y[t] * y[t];
        }
        break;
    }
  }
}

}  // namespace

double TMatrix::DistanceOfObjects(TDistMode Mode, int obj1, int obj2) const {
  if (Mode == dmUserDef) {
    double distance = 0.0;
    if (FOnCalcDist) FOnCalcDist(const_cast<TMatrix*>(this), obj1, obj2, distance);
    return distance;
  }
  if (Mode > dmUserDef) return 0.0;
  double s = 0.0, b = 0.0, c = 0.0;
  for (int col = 1; col <= FNCol; ++col) {
    const double x = GetVal(col, obj1);
    const double y = GetVal(col, obj2);
    switch (Mode) {
      case dmManhattan: s += std::fabs(x - y); break;
      case dmEuclid:
      case dmEuclidSqr: {
        const double d = x - y;
        s += d * d;
        break;
      }
      default:
        s += x * y;
        b += x * x;
        c += y * y;
        break;
    }
  }
  return Finish(Mode, s, b, c);
}

int TMatrix::CalcDistMat(TDistMode Mode, TMatrix* DMat) {
  const int m = FNRow;
  if (DMat == nullptr || DMat->NrOfColumns() != m) return -2;
  if (DMat->NrOfRows() != m) return -1;

  // With a handler every value goes through DMat's element setter, in the
  // order (i, i), then (i, j) and (j, i) for each later j, (m, m) last; without
  // one the values go straight into its storage.
  const bool viaSetter = static_cast<bool>(DMat->OnChange()) || Mode == dmUserDef;
  const auto put = [&](int c, int r, double v) {
    if (viaSetter) {
      DMat->SetVal(c, r, v);
    } else {
      DMat->ColPtr(c)[r - 1] = v;
    }
  };

  if (Mode == dmUserDef || Mode > dmUserDef) {
    // The handler computes each pair (an unknown mode gives 0 everywhere).
    for (int i = 1; i < m; ++i) {
      put(i, i, 0.0);
      for (int j = i + 1; j <= m; ++j) {
        const double v = DistanceOfObjects(Mode, i, j);
        put(i, j, v);
        put(j, i, v);
      }
    }
    if (m >= 1) put(m, m, 0.0);
    return 0;
  }

  // The rows are read from a snapshot when the result overwrites this matrix
  // or when DMat's handler runs code that might change it.
  std::vector<double> snapshot;
  std::vector<double> sums;
  try {
    if (DMat == this || viaSetter) {
      snapshot.resize(static_cast<size_t>(FNCol) * static_cast<size_t>(m));
      for (int c = 1; c <= FNCol; ++c)
        std::copy(ColPtr(c), ColPtr(c) + m, snapshot.begin() + static_cast<std::ptrdiff_t>(c - 1) * m);
    }
    sums.resize(2 * static_cast<size_t>(std::max(m, 1)));
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  }
  const double* base = snapshot.empty() ? ColPtr(1) : snapshot.data();
  const int64_t stride = snapshot.empty() ? Stride() : m;
  const int cols = FNCol;
  double* S = sums.data();
  double* C = S + std::max(m, 1);
  for (int i = 1; i < m; ++i) {
    double B;
    SumsAgainstLaterRows(Mode, base, stride, cols, m, i - 1, S, C, B);
    put(i, i, 0.0);
    if (viaSetter) {
      for (int j = i + 1; j <= m; ++j) {
        const double v = Finish(Mode, S[j - i - 1], B, C[j - i - 1]);
        put(i, j, v);
        put(j, i, v);
      }
    } else {
      double* colI = DMat->ColPtr(i);
      double* rowI = DMat->ColPtr(1) + (i - 1);
      const int64_t dStride = DMat->Stride();
      for (int j = i + 1; j <= m; ++j) {
        const double v = Finish(Mode, S[j - i - 1], B, C[j - i - 1]);
        colI[j - 1] = v;
        rowI[static_cast<int64_t>(j - 1) * dStride] = v;
      }
    }
  }
  if (m >= 1) put(m, m, 0.0);
  return 0;
}

}  // namespace dari
