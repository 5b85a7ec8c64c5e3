// TCurveFit: regression fits and the correlation coefficient.
#include <cmath>

#include "dari/math2/curve_fit.h"

namespace dari {
namespace {

// Pearson's r from sums over n pairs: (sxy - sx sy / n) / sqrt|Sxx Syy| with
// Sxx = sxx - sx^2 / n and Syy = syy - sy^2 / n rounded to doubles; 0 unless
// sxx > 0, syy > 0 and Sxx, Syy are non-zero.
double PearsonFromSums(Extended n, Extended sx, Extended sy, Extended sxx, Extended syy, Extended sxy) {
  if (!(sxx > 0) || !(syy > 0)) return 0.0;
  const double Sxx = static_cast<double>(sxx - sx * sx / n);
  const double Syy = static_cast<double>(syy - sy * sy / n);
  if (Sxx == 0 || Syy == 0) return 0.0;
  return static_cast<double>((sxy - sx * sy / n) / std::sqrt(std::fabs(static_cast<Extended>(Sxx) * Syy)));
}

}  // namespace

double TCurveFit::CorrCoeff() const {
  if (FNumData <= 2) return 0.0;
  const TCurveFitSums& s = FSums;
  return PearsonFromSums(FNumData, s.sumx, s.sumy, s.sumxq, s.sumyq, s.sumxy);
}

}  // namespace dari
