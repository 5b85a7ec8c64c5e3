// TCurveFit: regression fits and the correlation coefficient.
//
// The straight line and the parabola sum powers of the centred values u = x - mean
// and v = y - mean over the stored pairs in extended precision. The polynomial fits
// solve their design matrix through the shared singular value decomposition; the
// circle, the analysis of variance and r read the running sums only.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dari/base/progress.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/math2_error.h"
#include "dari/math2/internal/least_squares.h"

namespace dari {
namespace {

// Pearson's r from sums over n pairs: (sxy - sx sy / n) / sqrt|Sxx Syy| with
// Sxx = sxx - sx^2 / n and Syy = syy - sy^2 / n rounded to doubles; 0 unless
// sxx > 0, syy > 0 and Sxx, Syy are non-zero.
double PearsonFromSums(Extended n, Extended sx, Extended sy, Extended sxx, Extended syy, Extended sxy) {
  // Non-positive raw square sums mean there is no spread to correlate, and the negated test also
  // catches NaN.
  if (!(sxx > 0) || !(syy > 0)) return 0.0;
  // The centred sums of squares are rounded to double, so cancellation to exactly zero is caught
  // on the next line.
  const double Sxx = static_cast<double>(sxx - sx * sx / n);
  const double Syy = static_cast<double>(syy - sy * sy / n);
  if (Sxx == 0 || Syy == 0) return 0.0;
  // fabs keeps a slightly negative product from rounding out of sqrt.
  return static_cast<double>((sxy - sx * sy / n) / std::sqrt(std::fabs(static_cast<Extended>(Sxx) * Syy)));
}

// Squared correlation of fitted values f and observations b (r as PearsonFromSums).
double SquaredCorrelation(const std::vector<double>& f, const std::vector<double>& b) {
  Extended sf = 0, sb = 0, sff = 0, sbb = 0, sfb = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const Extended fi = f[i], bi = b[i];
    sf += fi;
    sb += bi;
    sff += fi * fi;
    sbb += bi * bi;
    sfb += fi * bi;
  }
  // Observations go in as x and fitted values as y; r is symmetric, so the order does not change
  // r^2.
  const double r = PearsonFromSums(static_cast<Extended>(b.size()), sb, sf, sbb, sff, sfb);
  return r * r;
}

// Fits b by the polynomial c1 t + ... + cn t^n + c(n+1) in t[i]; fills the fitted
// values. kOrder = n.
bool FitPolynomial(const std::vector<double>& t, const std::vector<double>& b, int nOrder,
                   std::vector<double>& c, std::vector<double>& fitted, bool& NearSingular) {
  const int m = static_cast<int>(t.size());
  TMatrix A;
  // A has nOrder + 1 columns of m rows: column k holds t^k and the last column holds ones, so
  // c[nOrder] is the constant term.
  A.Resize(nOrder + 1, m);
  for (int i = 0; i < m; ++i) {
    double p = 1.0;
    for (int k = 1; k <= nOrder; ++k) {
      p *= t[static_cast<size_t>(i)];
      A.ColPtr(k)[i] = p;
    }
    A.ColPtr(nOrder + 1)[i] = 1.0;
  }
  if (!detail::SolveLeastSquares(A, b, c, NearSingular)) return false;
  // The fitted values are rebuilt from the solved coefficients with the same running power, and
  // the callers use them for R^2.
  fitted.assign(static_cast<size_t>(m), 0.0);
  for (int i = 0; i < m; ++i) {
    double f = c[static_cast<size_t>(nOrder)];
    double p = 1.0;
    for (int k = 1; k <= nOrder; ++k) {
      p *= t[static_cast<size_t>(i)];
      f += c[static_cast<size_t>(k - 1)] * p;
    }
    fitted[static_cast<size_t>(i)] = f;
  }
  return true;
}

}  // namespace

double TCurveFit::CorrCoeff() const {
  // With two or fewer pairs, r is reported as 0.
  if (FNumData <= 2) return 0.0;
  const TCurveFitSums& s = FSums;
  return PearsonFromSums(FNumData, s.sumx, s.sumy, s.sumxq, s.sumyq, s.sumxy);
}

void TCurveFit::CalcLinFit(double& k, double& d, double& FitQual) const {
  k = d = FitQual = 0.0;
  const int N = FNumData;
  if (N < 2) throw DARIMath2Error("CalcLinFit: not enough data points");
  double xm, ym, var;
  FData.MeanVar(1, 1, 1, N, xm, var);
  FData.MeanVar(2, 1, 2, N, ym, var);
  const double* x = FData.ColPtr(1);
  const double* y = FData.ColPtr(2);
  Extended Su = 0, Sv = 0, Suu = 0, Svv = 0, Suv = 0;
  for (int i = 0; i < N; ++i) {
    // Centring on the means keeps the products small when x carries a large offset, such as x near
    // 1e6, where raw sums would lose the slope.
    const Extended u = x[i] - xm, v = y[i] - ym;
    Su += u;
    Sv += v;
    Suu += u * u;
    Svv += v * v;
    Suv += u * v;
  }
  const Extended n = N;
  const Extended D = n * Suu - Su * Su;
  // All x equal gives D = 0; the outputs stay 0 and no exception is raised.
  if (D == 0) return;
  const Extended kk = (n * Suv - Su * Sv) / D;
  // The line through the centred data is v = kk u + c. Substituting u = x - xm and v = y - ym
  // gives the intercept c - kk xm + ym.
  const Extended dd = (Suu * Sv - Su * Suv) / D - kk * xm + ym;
  const Extended Q = Svv - Sv * Sv / n;
  k = static_cast<double>(kk);
  d = static_cast<double>(dd);
  // FitQual is the share of the centred y variation that the line explains (R^2). Constant y gives
  // Q = 0, which is reported as a perfect 1.
  FitQual = Q != 0 ? static_cast<double>((Sv * dd + kk * Suv - Sv * Sv / n) / Q) : 1.0;
}

void TCurveFit::CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const {
  k0 = k1 = k2 = FitQual = 0.0;
  const int N = FNumData;
  if (N < 3) throw DARIMath2Error("CalcParabolFit: not enough data points");
  double xm, ym, var;
  FData.MeanVar(1, 1, 1, N, xm, var);
  FData.MeanVar(2, 1, 2, N, ym, var);
  const double* x = FData.ColPtr(1);
  const double* y = FData.ColPtr(2);
  Extended Su = 0, Sv = 0, Suu = 0, Svv = 0, Suv = 0, Suuv = 0, Suuu = 0, Suuuu = 0;
  for (int i = 0; i < N; ++i) {
    const Extended u = x[i] - xm, v = y[i] - ym, uu = u * u;
    Su += u;
    Sv += v;
    Suu += uu;
    Svv += v * v;
    Suv += u * v;
    Suuv += uu * v;
    Suuu += uu * u;
    Suuuu += uu * uu;
  }
  const Extended n = N;
  // c, e, f, g and h eliminate the constant from the three normal equations in u. That leaves a 2
  // by 2 system for a2 and a1, solved by Cramer's rule; a zero determinant leaves the affected
  // coefficient at 0.
  const Extended c = n * Suu - Su * Su;
  const Extended e = n * Suuu - Suu * Su;
  const Extended f = n * Suv - Su * Sv;
  const Extended g = n * Suuuu - Suu * Suu;
  const Extended h = n * Suuv - Suu * Sv;
  const Extended a2 = e * e != c * g ? (c * h - e * f) / (c * g - e * e) : 0;
  const Extended a1 = c != 0 ? (f - e * a2) / c : 0;
  const Extended a0 = (Sv - a1 * Su - a2 * Suu) / n;
  const Extended X = xm;
  k2 = static_cast<double>(a2);
  // Expanding a2 (x - X)^2 + a1 (x - X) + a0 + ym into powers of x gives these coefficients, for
  // example k1 = a1 - 2 a2 X.
  k1 = static_cast<double>(a1 - 2 * a2 * X);
  k0 = static_cast<double>(a2 * X * X + a0 - a1 * X + ym);
  const Extended Q = Svv - Sv * Sv / n;
  FitQual = Q != 0 ? static_cast<double>((Sv * a0 + a1 * Suv + a2 * Suuv - Sv * Sv / n) / Q) : 1.0;
}

bool TCurveFit::CalcPolyFit(uint8_t nOrder, std::span<double> kArray, double& FitQual,
                            bool& NearSingular) const {
  const int order = nOrder;
  // A coefficient array that is too short, or no pairs at all, returns false before any output is
  // touched.
  if (kArray.size() < static_cast<size_t>(order) + 1 || FNumData == 0) return false;
  // A pending abort request is cleared before fitting, and NearSingular is reset so that it
  // reports only this solve.
  AbortMathProc = false;
  NearSingular = false;
  const size_t N = static_cast<size_t>(FNumData);
  const std::vector<double> x(FData.ColPtr(1), FData.ColPtr(1) + N);
  const std::vector<double> y(FData.ColPtr(2), FData.ColPtr(2) + N);
  std::vector<double> c, fitted;
  if (!FitPolynomial(x, y, order, c, fitted, NearSingular)) return false;
  FitQual = SquaredCorrelation(fitted, y);
  // The solver returns the constant last; kArray is reordered so that kArray[k] is the coefficient
  // of x^k.
  kArray[0] = c[static_cast<size_t>(order)];
  for (int k = 1; k <= order; ++k) kArray[static_cast<size_t>(k)] = c[static_cast<size_t>(k - 1)];
  return true;
}

bool TCurveFit::CalcCenteredPolyFit(uint8_t nOrder, std::span<double> kArray, double& XShift, double& FitQual,
                                    bool& NearSingular) const {
  const int order = nOrder;
  if (kArray.size() < static_cast<size_t>(order) + 1 || FNumData == 0) return false;
  AbortMathProc = false;
  NearSingular = false;
  const int n = FNumData;
  double xm, xvar, ym, yvar;
  FData.MeanVar(1, 1, 1, n, xm, xvar);
  FData.MeanVar(2, 1, 2, n, ym, yvar);
  // A zero XShift means centring on the mean of x, and the mean is written back; any other value
  // from the caller is used as given.
  if (XShift == 0) XShift = xm;
  double s = std::sqrt(xvar);
  // t is also divided by the standard deviation of x; zero spread uses 1, so all-equal x does not
  // divide by zero.
  if (s == 0) s = 1.0;
  const double* px = FData.ColPtr(1);
  const double* py = FData.ColPtr(2);
  std::vector<double> t(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    t[static_cast<size_t>(i)] = (px[i] - XShift) / s;
    b[static_cast<size_t>(i)] = py[i] - ym;
  }
  std::vector<double> c, fitted;
  if (!FitPolynomial(t, b, order, c, fitted, NearSingular)) return false;
  FitQual = SquaredCorrelation(fitted, b);
  // ym was subtracted from b, so it goes back into the constant. Each c(k) is divided by s^k to
  // give coefficients in powers of x - XShift; with s = 2, a t^2 coefficient of 4 becomes 1.
  kArray[0] = c[static_cast<size_t>(order)] + ym;
  double sk = 1.0;
  for (int k = 1; k <= order; ++k) {
    sk *= s;
    kArray[static_cast<size_t>(k)] = c[static_cast<size_t>(k - 1)] / sk;
  }
  return true;
}

void TCurveFit::CalcCircleFit(double& r, double& dx, double& dy) const {
  r = dx = dy = 0.0;
  if (FNumData <= 2) throw DARIMath2Error("CalcCircleFit: not enough data points");
  const TCurveFitSums& s = FSums;
  const Extended n = FNumData;
  const double t = static_cast<double>(s.sumy * s.sumy - n * s.sumyq);
  const double m = static_cast<double>(s.sumx * s.sumx - n * s.sumxq);
  const double p = static_cast<double>(n * s.sumxy - s.sumx * s.sumy);
  // u is the determinant of the linear system for the centre. Collinear points make it 0, which is
  // reported as an infinite radius.
  const double u = static_cast<double>(static_cast<Extended>(t) * m - static_cast<Extended>(p) * p);
  if (u == 0) throw DARIMath2Error("CalcCircleFit: radius is infinite");
  const Extended sq = s.sumxq + s.sumyq;
  const Extended B = sq * s.sumy - n * (s.sumx2y + s.sumy3);
  const Extended C = sq * s.sumx - n * (s.sumxy2 + s.sumx3);
  const Extended ex = (p * B + t * C) / (2 * static_cast<Extended>(u));
  const Extended ey = (p * C + m * B) / (2 * static_cast<Extended>(u));
  dx = static_cast<double>(ex);
  dy = static_cast<double>(ey);
  // The radius is the root of the mean squared distance to the centre, expanded so that it is
  // formed from the running sums alone.
  r = static_cast<double>(std::sqrt((sq - 2 * (s.sumx * ex + s.sumy * ey) + n * (ex * ex + ey * ey)) / n));
}

void TCurveFit::CalcAnovaReg(int NumVars, bool IncludeConst, int& dfreg, int& dfres, int& dftotal,
                             double& SSE, double& SSR, double& SST, double& MSE, double& MSR,
                             double& F) const {
  const TCurveFitSums& s = FSums;
  const int N = FNumData;
  // x is the observation and y the model value. SST measures x about m, SSR measures y about m,
  // and SSE is the stored sum of squared differences; m is the mean of x only when the constant is
  // included.
  dfreg = NumVars;
  Extended m = 0;
  if (IncludeConst) {
    dftotal = N - 1;
    if (N > 0) m = s.sumx / N;  // no data: no mean to subtract
  } else {
    dftotal = N;
  }
  // The difference is taken in 64 bits and clamped, so an extreme NumVars saturates at INT_MIN or
  // INT_MAX instead of overflowing.
  dfres = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(dftotal) - NumVars, INT_MIN, INT_MAX));
  const Extended n = N;
  SSE = static_cast<double>(s.SumDiffq);
  SSR = static_cast<double>(s.sumyq - 2 * m * s.sumy + n * m * m);
  SST = static_cast<double>(n * m * m + s.sumxq - 2 * m * s.sumx);
  // Without degrees of freedom there is no mean square: 0 rather than x/0.
  MSE = dfres != 0 ? SSE / dfres : 0.0;
  MSR = dfreg != 0 ? SSR / dfreg : 0.0;
  // A nonzero MSR with zero MSE (a perfect model) gives F = 1e10 instead of a division by zero.
  if (MSR == 0)
    F = 0.0;
  else if (MSE != 0)
    F = MSR / MSE;
  else
    F = 1e10;
}

}  // namespace dari
