/*
 * Implements TRandGen on a vector of R cell weights: SetProbability, FillShape and the named
 * shapes write cells, Normalize and Standardize rescale them, and GetRandNum samples them by
 * acceptance-rejection with the process-wide uniform generator. SetResolution replaces the whole
 * vector, so a shape must be filled after it. Lambda and IndexOfLambda map between cell numbers
 * and positions in [FLowBorder, FHighBorder].
 */
#include "dari/statis_tests/rand_gen.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dari/base/constants.h"
#include "dari/base/error.h"
#include "dari/platform/uniform_random.h"
#include "dari/statis/distributions.h"

namespace dari {

namespace {
// Candidates GetRandNum draws before it returns the last one even if rejected.
constexpr int kMaxCandidates = 100001;
}  // namespace

TRandGen::TRandGen(TComponent* AOwner) : TComponent(AOwner) {
  try {
    // FResolution is 500 here, so the table starts as 500 cells of 1.0; an allocation failure
    // becomes DARIStatisError.
    FDistVec.assign(static_cast<size_t>(FResolution), 1.0);
  } catch (const std::bad_alloc&) {
    throw DARIStatisError(ComponentMessage(Name(), "not enough memory on heap"));
  }
}

void TRandGen::SetResolution(int n) {
  n = std::clamp(n, 10, 4000);
  try {
    // The new table is built before the swap, and FResolution changes only after it, so a failed
    // allocation leaves table and resolution as they were.
    std::vector<double> cells(static_cast<size_t>(n), 1.0);
    FDistVec.swap(cells);
  } catch (const std::bad_alloc&) {
    throw DARIStatisError(ComponentMessage(Name(), "not enough memory"));
  }
  FResolution = n;
}

double TRandGen::Probability(int Idx) const {
  return Idx >= 1 && Idx <= FResolution ? FDistVec[static_cast<size_t>(Idx - 1)] : 0.0;
}

void TRandGen::SetProbability(int Idx, double Value) {
  if (Idx < 1 || Idx > FResolution) return;
  FDistVec[static_cast<size_t>(Idx - 1)] = std::isnan(Value) ? 0.0 : std::clamp(Value, 0.0, 1.0);
}

double TRandGen::Lambda(int ix) const {
  if (ix <= 0) return FLowBorder;
  if (ix > FResolution) return FHighBorder;
  // Example: 500 cells on [0, 10] give Lambda(251) = 0 + 250 * 10/500 = 5.
  return FLowBorder + (ix - 1) * (FHighBorder - FLowBorder) / FResolution;
}

int TRandGen::IndexOfLambda(double Lambda) const {
  if (std::isnan(Lambda) || Lambda < FLowBorder) return 0;
  // Tested before the division: with equal borders this is the only value left.
  if (Lambda >= FHighBorder) return FResolution + 1;
  const double cell = std::floor((Lambda - FLowBorder) * FResolution / (FHighBorder - FLowBorder));
  // The cap at R - 1 keeps a quotient rounded up to R, just below FHighBorder, inside the last
  // cell. Example: 0.03 on [0, 10] with R = 500 gives floor(1.5) = 1, cell 2.
  return static_cast<int>(std::min(cell, static_cast<double>(FResolution - 1))) + 1;
}

double TRandGen::GetRandNum() {
  const int R = FResolution;
  int k = 1;
  double r = 0.0;
  for (int candidate = 0; candidate < kMaxCandidates; ++candidate) {
    k = UniformRandomInt(R) + 1;
    r = UniformRandom();
    const double pk = FDistVec[static_cast<size_t>(k - 1)];
    const double b = k == R ? (1.0 - r) * pk : pk + r * (FDistVec[static_cast<size_t>(k)] - pk);
    // b >= 1 accepts without the third draw, so a candidate uses two or three uniform numbers.
    if (b >= 1.0 || UniformRandom() < b) break;
  }
  // With equal borders the width term is 0 and every draw is FLowBorder.
  return FLowBorder + (k - 1 + r) * (FHighBorder - FLowBorder) / R;
}

void TRandGen::Normalize() {
  double mx = -static_cast<double>(uc_MaxReal), mn = static_cast<double>(uc_MaxReal);
  for (double p : FDistVec) {
    mx = std::max(mx, p);
    mn = std::min(mn, p);
  }
  if (mx == mn) return;
  for (double& p : FDistVec) p = (p - mn) / (mx - mn);
}

bool TRandGen::Standardize() {
  double mx = -static_cast<double>(uc_MaxReal);
  for (double p : FDistVec) mx = std::max(mx, p);
  if (mx == 0.0) return false;
  for (double& p : FDistVec) p /= mx;
  return true;
}

template <class TShape>
void TRandGen::FillShape(TShape Shape) {
  for (int i = 1; i <= FResolution; ++i) {
    const double v = Shape(Lambda(i));
    FDistVec[static_cast<size_t>(i - 1)] = std::isfinite(v) ? v : 0.0;
  }
}

void TRandGen::NormalDistri(double m, double s) {
  // With s = 0 the exponent is 0/0 at x = m and minus infinity elsewhere, so FillShape stores 0 in
  // every cell.
  FillShape([m, s](double x) { return std::exp(-0.5 * (x - m) * (x - m) / (s * s)); });
}

void TRandGen::tDistri(int df) {
  FillShape([df](double x) { return tDistriDensity(x, df); });
}

void TRandGen::Chi2Distri(int df) {
  FillShape([df](double x) { return x < 0.0 ? 0.0 : Chi2DistriDensity(x, df); });
}

void TRandGen::FDistri(int df1, int df2) {
  FillShape([df1, df2](double x) { return x <= 0.0 ? 0.0 : FDistriDensity(x, df1, df2); });
}

void TRandGen::WeibullDistri(double beta, double eta) {
  FillShape([beta, eta](double x) { return WeibullDensity(x, beta, eta); });
}

void TRandGen::UniformDistri() {
  FillShape([](double) { return 1.0; });
}

}  // namespace dari
