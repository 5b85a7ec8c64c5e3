// TCurveFit: the accumulator (pairs and running sums) and its descriptive
// statistics.
//
// The pair list is a two-column TMatrix that grows by doubling (starting from
// 1000 rows), so entering N pairs costs O(N) copies in all. It grows before
// any sum changes, so a failed allocation leaves the accumulator as it was.
#include "dari/math2/curve_fit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "dari/base/constants.h"
#include "dari/math2/math2_error.h"

namespace dari {
namespace {

constexpr int kInitialRows = 1000;
constexpr Extended kNearZero = 1e-30;  // the double nearest 1e-30
constexpr double kLargest = 1.7976931348623157e308;

// sqrt(|(sq - s^2/N)/(N - 1)|), 0 for N < 3.
double StdDevOf(Extended s, Extended sq, int N) {
  // Both sums and N = 2 still give a result here, but fewer than three pairs are reported as 0, so
  // StdDevX, StdDevY and StdDevDiff all share this threshold.
  if (N < 3) return 0.0;
  const Extended n = N;
  // fabs keeps a slightly negative difference left by rounding out of sqrt. Example: values 1, 2,
  // 3 give s = 6 and sq = 14, so (14 - 36/3) / 2 = 1 and the result is 1.
  return static_cast<double>(std::sqrt(std::fabs((sq - s * s / n) / (n - 1))));
}

}  // namespace

TCurveFit::TCurveFit(TComponent* AOwner) : TComponent(AOwner) {
  // The rows must exist before Init, because Init fills the whole matrix with zeros.
  FData.Resize(2, kInitialRows);
  Init();
}

void TCurveFit::Init() {
  FSums = TCurveFitSums{};
  FNumData = 0;
  FPSplineFQ = 0;
  FData.Fill(0.0);
  // Starting at the widest extremes lets the first pair that is entered replace all four of them.
  FMinX = FMinY = kLargest;
  FMaxX = FMaxY = -kLargest;
  FErrIndic.reset();
}

void TCurveFit::InvalidateCaches() {
  FSplineValid = false;
  FPenSplineValid = false;
  FKendallValid = false;
}

// Adds (Add) or subtracts the terms of one pair. The tests that decide which
// terms exist depend on the pair only, so removing a pair subtracts exactly
// what entering it added. Error flags are recorded when adding only.
void TCurveFit::UpdateSums(double xd, double yd, bool Add) {
  const Extended x = xd, y = yd;
  // One code path serves both entering and removing a pair: every term is multiplied by +1 or -1.
  const Extended sg = Add ? 1.0L : -1.0L;
  // uc_MaxReal stands in for the reciprocal of a value near zero, so those sums stay finite.
  const Extended M = uc_MaxReal;
  TCurveFitSums& s = FSums;
  TCurveFitErrors e;
  // Extremes only ever widen, because removing a pair cannot tell whether it was the minimum or
  // the maximum.
  if (Add) {
    if (xd < FMinX) FMinX = xd;
    if (yd < FMinY) FMinY = yd;
    if (xd > FMaxX) FMaxX = xd;
    if (yd > FMaxY) FMaxY = yd;
  }
  const Extended xq = x * x, yq = y * y, diff = x - y;
  s.sumx += sg * x;
  s.sumy += sg * y;
  s.sumxq += sg * xq;
  s.sumyq += sg * yq;
  s.sumDiff += sg * diff;
  s.SumDiffq += sg * (diff * diff);
  s.sumxy += sg * (x * y);
  s.sumx2y += sg * (xq * y);
  s.sumxy2 += sg * (x * yq);
  s.sumx3 += sg * (xq * x);
  s.sumy3 += sg * (yq * y);
  s.sumx4 += sg * (xq * xq);
  s.sumy4 += sg * (yq * yq);

  const bool xTiny = std::fabs(x) <= kNearZero;
  const bool yTiny = std::fabs(y) <= kNearZero;
  if (yTiny) {
    e.set(cfeYEQ0);
    s.sum1byy += sg * M;
    s.sum1byyq += sg * (M * M);
    s.sumxbyy += sg * (x * M);
  } else {
    s.sum1byy += sg * (1 / y);
    s.sum1byyq += sg * (1 / yq);
    s.sumxbyy += sg * (x / y);
  }
  // Only the tiny factor is replaced by M. Example: x = 2, y = 0 adds M/2, and x = 0, y = 4 adds
  // M/4; when both are tiny, M alone is added.
  if (yTiny && xTiny) {
    s.sum1byxy += sg * M;
    e.set(cfeXEQ0);
  } else if (yTiny) {
    s.sum1byxy += sg * (M / x);
  } else if (xTiny) {
    s.sum1byxy += sg * (M / y);
    e.set(cfeXEQ0);
  } else {
    s.sum1byxy += sg * (1 / (x * y));
  }
  if (xTiny) {
    e.set(cfeXEQ0);
    s.sum1byx += sg * M;
    s.sum1byxq += sg * (M * M);
    s.sumybyx += sg * (y * M);
  } else {
    s.sum1byx += sg * (1 / x);
    s.sum1byxq += sg * (1 / xq);
    s.sumybyx += sg * (y / x);
  }
  // The logarithm is set to 0 for non-positive values only so the call never sees them; these
  // zeros reach no sum, because the branches below skip those terms.
  const Extended lnx = x > 0 ? std::log(x) : 0.0L;
  const Extended lny = y > 0 ? std::log(y) : 0.0L;
  if (x <= 0) {
    e.set(cfeXLE0);
  } else {
    s.sumlnx += sg * lnx;
    s.sumlnxq += sg * (lnx * lnx);
    s.sumylnx += sg * (y * lnx);
    s.sumxlnx += sg * (x * lnx);
    s.sumyqlnx += sg * (yq * lnx);
    // This is an exact test for zero, unlike the near-zero test used for the reciprocal sums
    // above.
    if (y != 0)
      s.sumlnxbyy += sg * (lnx / y);
    else
      e.set(cfeYEQ0);
    if (y <= 0)
      e.set(cfeYLE0);
    else
      s.sumlnxlny += sg * (lnx * lny);
  }
  if (y <= 0) {
    e.set(cfeYLE0);
  } else {
    s.sumlny += sg * lny;
    s.sumylny += sg * (y * lny);
    s.sumlnyq += sg * (lny * lny);
    s.sumxlny += sg * (x * lny);
    s.sumxqlny += sg * (xq * lny);
    if (x != 0)
      s.sumlnybyx += sg * (lny / x);
    else
      e.set(cfeXEQ0);
  }
  // Flags collected while removing a pair are dropped, so the indicator never clears itself.
  if (Add) FErrIndic |= e;
}

int TCurveFit::EnterStatValue(double x, double y) {
  // The list grows before any sum or count changes, so a Resize that throws leaves the accumulator
  // as it was.
  if (FNumData >= FData.NrOfRows()) {
    const int rows = FData.NrOfRows();
    // At INT_MAX rows the row count cannot be raised any further.
    if (rows == INT_MAX) throw DARIMath2Error("EnterStatValue: not enough memory");
    // The addition is done in 64 bits so that it cannot overflow an int. Growth is rows +
    // max(rows, 1000), for example 1000 to 2000 to 4000, and the result is clamped to INT_MAX.
    const int64_t grown = static_cast<int64_t>(rows) + std::max(rows, kInitialRows);
    FData.Resize(2, static_cast<int>(std::min<int64_t>(grown, INT_MAX)));
  }
  UpdateSums(x, y, true);
  ++FNumData;
  // Column storage is 0-based, while pair numbers are 1-based.
  FData.ColPtr(1)[FNumData - 1] = x;
  FData.ColPtr(2)[FNumData - 1] = y;
  InvalidateCaches();
  return FNumData;
}

void TCurveFit::RemoveStatValue(int ix) {
  // The caches are invalidated even when ix is out of range and nothing is removed.
  InvalidateCaches();
  if (ix < 1 || ix > FNumData) return;
  // The stored values are passed back in, so the same terms that entering the pair added are now
  // subtracted.
  UpdateSums(FData.ColPtr(1)[ix - 1], FData.ColPtr(2)[ix - 1], false);
  for (int c = 1; c <= 2; ++c) {
    double* col = FData.ColPtr(c);
    // This moves the later pairs up by one. Example: with FNumData = 5 and ix = 2, elements 2..4
    // move to 1..3.
    std::copy(col + ix, col + FNumData, col + ix - 1);
  }
  --FNumData;
}

void TCurveFit::FlipXY() {
  TCurveFitSums& s = FSums;
  std::swap(FMinX, FMinY);
  std::swap(FMaxX, FMaxY);
  // sumxy, SumDiffq, sum1byxy and sumlnxlny are symmetric in x and y, so they are left as they
  // are.
  std::swap(s.sumx, s.sumy);
  std::swap(s.sumxq, s.sumyq);
  std::swap(s.sumx2y, s.sumxy2);
  std::swap(s.sumx3, s.sumy3);
  std::swap(s.sumx4, s.sumy4);
  std::swap(s.sum1byy, s.sum1byx);
  std::swap(s.sum1byyq, s.sum1byxq);
  std::swap(s.sumxbyy, s.sumybyx);
  std::swap(s.sumlnx, s.sumlny);
  std::swap(s.sumlnxq, s.sumlnyq);
  std::swap(s.sumylnx, s.sumxlny);
  std::swap(s.sumxlnx, s.sumylny);
  std::swap(s.sumlnxbyy, s.sumlnybyx);
  std::swap(s.sumxqlny, s.sumyqlnx);
  // The sum of x - y becomes the sum of y - x. Its square sum does not change.
  s.sumDiff = -s.sumDiff;
  TCurveFitErrors e;
  // The flags move with the variables: a problem recorded for x now belongs to y.
  e[cfeXLE0] = FErrIndic[cfeYLE0];
  e[cfeYLE0] = FErrIndic[cfeXLE0];
  e[cfeXEQ0] = FErrIndic[cfeYEQ0];
  e[cfeYEQ0] = FErrIndic[cfeXEQ0];
  FErrIndic = e;
  // Only the filled rows are exchanged; spare capacity is left untouched.
  std::swap_ranges(FData.ColPtr(1), FData.ColPtr(1) + FNumData, FData.ColPtr(2));
  // Cached results describe the old orientation: the spline of y over x is
  // not the spline of x over y, and Kendall's two tie counts exchange.
  InvalidateCaches();
}

double TCurveFit::DataX(int ix) const {
  return ix >= 1 && ix <= FNumData ? FData.ColPtr(1)[ix - 1] : 0.0;
}

double TCurveFit::DataY(int ix) const {
  return ix >= 1 && ix <= FNumData ? FData.ColPtr(2)[ix - 1] : 0.0;
}

double TCurveFit::MeanX() const { return FNumData > 0 ? static_cast<double>(FSums.sumx / FNumData) : 0.0; }
double TCurveFit::MeanY() const { return FNumData > 0 ? static_cast<double>(FSums.sumy / FNumData) : 0.0; }
double TCurveFit::MeanDiff() const {
  return FNumData > 0 ? static_cast<double>(FSums.sumDiff / FNumData) : 0.0;
}
double TCurveFit::StdDevX() const { return StdDevOf(FSums.sumx, FSums.sumxq, FNumData); }
double TCurveFit::StdDevY() const { return StdDevOf(FSums.sumy, FSums.sumyq, FNumData); }
double TCurveFit::StdDevDiff() const { return StdDevOf(FSums.sumDiff, FSums.SumDiffq, FNumData); }

double TCurveFit::SkewnessX() const {
  double s = 0, k = 0;
  // One call yields both values, so each skewness or kurtosis getter reruns it over all pairs.
  if (FNumData > 0) FData.SkewKurtSample(1, 1, 1, FNumData, s, k);
  return s;
}
double TCurveFit::SkewnessY() const {
  double s = 0, k = 0;
  if (FNumData > 0) FData.SkewKurtSample(2, 1, 2, FNumData, s, k);
  return s;
}
double TCurveFit::KurtosisX() const {
  double s = 0, k = 0;
  if (FNumData > 0) FData.SkewKurtSample(1, 1, 1, FNumData, s, k);
  return k;
}
double TCurveFit::KurtosisY() const {
  double s = 0, k = 0;
  if (FNumData > 0) FData.SkewKurtSample(2, 1, 2, FNumData, s, k);
  return k;
}

double TCurveFit::MeanAngle(int Col) const {
  // This converts degrees to radians; the result is converted back to degrees by dividing.
  const Extended toRad = 3.141592653589793238462643383279502884L / 180;
  const double* v = FData.ColPtr(Col);
  Extended S = 0, C = 0;
  for (int i = 0; i < FNumData; ++i) {
    S += std::sin(v[i] * toRad);
    C += std::cos(v[i] * toRad);
  }
  if (S == 0 && C == 0) return 0.0;  // no direction: 0 rather than 0/0
  // atan covers only (-90, 90), so the sign of C and S moves the result into [0, 360). Example:
  // 300 and 320 give S about -1.51 and C about 1.27, so atan gives -50 and the result is 310; 170
  // and 190 give S = 0 and C < 0, so the result is 180.
  Extended e = std::atan(S / C) / toRad;
  if (C < 0)
    e += 180;
  else if (S < 0)
    e += 360;
  return static_cast<double>(e);
}

double TCurveFit::MeanAngleX() const { return MeanAngle(1); }
double TCurveFit::MeanAngleY() const { return MeanAngle(2); }

bool TCurveFit::QuartilesX(double& q1, double& q2, double& q3) const {
  q1 = q2 = q3 = 0.0;
  // The short circuit keeps Quartiles from being called on an empty range.
  return FNumData > 0 && FData.Quartiles(1, 1, 1, FNumData, q1, q2, q3);
}

bool TCurveFit::QuartilesY(double& q1, double& q2, double& q3) const {
  q1 = q2 = q3 = 0.0;
  return FNumData > 0 && FData.Quartiles(2, 1, 2, FNumData, q1, q2, q3);
}

void TCurveFit::CalcStatistics(int& NumData, double& MeanX, double& MeanY, double& StdevX,
                               double& StdevY, double& MeanDiff, double& StdevDiff, double& rxy) const {
  // Every output is set first, so outputs that the thresholds below skip read as 0.
  MeanX = MeanY = StdevX = StdevY = MeanDiff = StdevDiff = rxy = 0.0;
  if (FNumData > 0) {
    MeanX = this->MeanX();
    MeanY = this->MeanY();
    MeanDiff = this->MeanDiff();
  }
  // More than two pairs matches the threshold that StdDevOf uses.
  if (FNumData > 2) {
    StdevX = StdDevX();
    StdevY = StdDevY();
    StdevDiff = StdDevDiff();
    rxy = CorrCoeff();
  }
  NumData = FNumData;
}

void TCurveFit::SetNatural1(bool Value) {
  FNatural1 = Value;
  // A setter clears only the cache its value affects. These four clear the interpolating spline;
  // the smoothing factor below clears the penalised spline.
  FSplineValid = false;
}
void TCurveFit::SetNaturalN(bool Value) {
  FNaturalN = Value;
  FSplineValid = false;
}
void TCurveFit::SetY1Dash(double Value) {
  FY1Dash = Value;
  FSplineValid = false;
}
void TCurveFit::SetYNDash(double Value) {
  FYNDash = Value;
  FSplineValid = false;
}
void TCurveFit::SetSplineSmoothing(double Value) {
  FPSplineSmooth = Value;
  FPenSplineValid = false;
}

}  // namespace dari
