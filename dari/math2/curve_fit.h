// TCurveFit: a bivariate accumulator. It collects pairs (x, y) one at a time
// and keeps, besides the pairs, running sums in extended precision from which
// the descriptive statistics, the straight line, the circle and the analysis
// of variance are computed without another pass over the data. The parabola
// and the polynomial fits read the stored pairs; the rank correlations (Kendall,
// Goodman-Kruskal, Spearman) read them too and cache Kendall's pair counts
// until the pairs change.
//
// Sources: curve_fit.cpp (accumulator and descriptive statistics),
// curve_fit_regression.cpp (fits), curve_fit_rank.cpp (rank correlation).
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string>

#include "dari/base/types.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/component.h"
#include "dari/platform/extended.h"

namespace dari {

// Which transformed sums are unusable: some x <= 0 (no logarithm of x), some
// y <= 0, some x near zero (no reciprocal of x), some y near zero. Near zero
// means |v| <= 1e-30.
enum TCurveFitError : uint8_t { cfeXLE0, cfeYLE0, cfeXEQ0, cfeYEQ0 };

// A set of TCurveFitError, indexed by the enumeration value (test(cfeXEQ0)).
using TCurveFitErrors = std::bitset<4>;

// The running sums over the entered pairs, all in extended precision, so that
// a sum receiving uc_MaxReal or its square (the substitute for a reciprocal of
// a value near zero) does not overflow.
struct TCurveFitSums {
  Extended sumx = 0, sumy = 0;            // sum x, sum y
  Extended sumxq = 0, sumyq = 0;          // sum x^2, sum y^2
  Extended sumDiff = 0, SumDiffq = 0;     // sum (x - y), sum (x - y)^2
  Extended sumxy = 0;                     // sum xy
  Extended sumx2y = 0, sumxy2 = 0;        // sum x^2 y, sum x y^2
  Extended sumx3 = 0, sumy3 = 0;          // sum x^3, sum y^3
  Extended sumx4 = 0, sumy4 = 0;          // sum x^4, sum y^4
  Extended sum1byy = 0;                   // sum 1/y
  Extended sum1byxy = 0;                  // sum 1/(xy)
  Extended sum1byyq = 0;                  // sum 1/y^2
  Extended sumxbyy = 0, sumybyx = 0;      // sum x/y, sum y/x
  Extended sum1byx = 0, sum1byxq = 0;     // sum 1/x, sum 1/x^2
  Extended sumlnx = 0;                    // sum ln x
  Extended sumlnxlny = 0;                 // sum ln x ln y
  Extended sumlnxq = 0;                   // sum (ln x)^2
  Extended sumylny = 0, sumylnx = 0;      // sum y ln y, sum y ln x
  Extended sumxlnx = 0;                   // sum x ln x
  Extended sumlnxbyy = 0, sumlnybyx = 0;  // sum (ln x)/y, sum (ln y)/x
  Extended sumlny = 0, sumlnyq = 0;       // sum ln y, sum (ln y)^2
  Extended sumxlny = 0;                   // sum x ln y
  Extended sumxqlny = 0, sumyqlnx = 0;    // sum x^2 ln y, sum y^2 ln x
};

class TCurveFit : public TComponent {
 public:
  // An empty accumulator: Kendall counts 0, no cached result valid, smoothing
  // factor 0.5, natural spline ends, end derivatives 0.
  explicit TCurveFit(TComponent* AOwner = nullptr);
  std::string ClassName() const override { return "TCurveFit"; }

  // ---- Accumulator and descriptive statistics (curve_fit.cpp) ----

  // Empties the accumulator: sums and pair count 0, extremes at +/- the largest
  // double (minima +, maxima -), error indicator empty. Cached-result flags and
  // spline settings stay.
  void Init();

  // Adds the pair (x, y) to the sums and the pair list; returns the new number
  // of pairs. A reciprocal of a value with |v| <= 1e-30 is replaced by
  // uc_MaxReal and a logarithm of a value <= 0 is left out; both are recorded
  // in ErrIndic. Raises DARIMatrixError "not enough memory on heap" when the
  // pair list cannot grow (the accumulator is then unchanged).
  int EnterStatValue(double x, double y);

  // Removes pair ix (1-based): its terms are subtracted from every sum (the
  // same substitutions as when it was entered) and the later pairs move up.
  // An ix outside 1..NumData changes no pair. Extremes and ErrIndic stay; the
  // cached results are invalidated in every case.
  void RemoveStatValue(int ix);

  // Exchanges the roles of x and y: extremes, sums, error flags and the two
  // columns of the pair list; the sum of x - y changes sign. Cached results
  // are invalidated.
  void FlipXY();

  int NumData() const { return FNumData; }
  // x and y of pair ix; 0 outside 1..NumData.
  double DataX(int ix) const;
  double DataY(int ix) const;
  double GetDataX(int ix) const { return DataX(ix); }
  double GetDataY(int ix) const { return DataY(ix); }

  // Running extremes (unchanged by RemoveStatValue).
  double MinX() const { return FMinX; }
  double MaxX() const { return FMaxX; }
  double MinY() const { return FMinY; }
  double MaxY() const { return FMaxY; }

  // Sum / N; 0 for an empty accumulator.
  double MeanX() const;
  double MeanY() const;
  double MeanDiff() const;  // mean of x - y
  // sqrt(|(sum v^2 - (sum v)^2 / N) / (N - 1)|); 0 for fewer than 3 pairs.
  double StdDevX() const;
  double StdDevY() const;
  double StdDevDiff() const;  // of x - y

  // Sample skewness and kurtosis of the x (y) values (TMatrix::SkewKurtSample
  // over the pairs; 0 for fewer than 4 pairs).
  double SkewnessX() const;
  double SkewnessY() const;
  double KurtosisX() const;
  double KurtosisY() const;

  // Mean direction in degrees, in [0, 360), of the x (y) values read as angles
  // in degrees: atan(S/C) of S = sum sin, C = sum cos, moved into the quadrant
  // of (C, S). 0 when S = C = 0 (also for no pairs).
  double MeanAngleX() const;
  double MeanAngleY() const;

  // Quartiles of the x (y) values (TMatrix::Quartiles over the pairs); false
  // with q1 = q2 = q3 = 0 for an empty accumulator.
  bool QuartilesX(double& q1, double& q2, double& q3) const;
  bool QuartilesY(double& q1, double& q2, double& q3) const;

  // All outputs 0, then with N > 0 the three means, with N > 2 also the three
  // standard deviations and the correlation coefficient rxy (as CorrCoeff).
  // NumData receives N.
  void CalcStatistics(int& NumData, double& MeanX, double& MeanY, double& StdevX, double& StdevY,
                      double& MeanDiff, double& StdevDiff, double& rxy) const;

  // Pearson's r from the running sums: (sum xy - sum x sum y / N) / sqrt|Sxx Syy|
  // with Sxx = sum x^2 - (sum x)^2 / N and Syy likewise, each rounded to a double.
  // 0 for N <= 2, for sum x^2 <= 0 or sum y^2 <= 0, or when Sxx or Syy is 0.
  double CorrCoeff() const;
  double GetRxy() const { return CorrCoeff(); }

  // The running sums and the error indicator.
  const TCurveFitSums& Sums() const { return FSums; }
  TCurveFitErrors ErrIndic() const { return FErrIndic; }

  // Spline settings (read-write properties); writing one invalidates the
  // cached spline (the smoothing factor the cached smoothed spline).
  bool SplineNatural1() const { return FNatural1; }
  void SetSplineNatural1(bool Value) { SetNatural1(Value); }
  bool SplineNaturalN() const { return FNaturalN; }
  void SetSplineNaturalN(bool Value) { SetNaturalN(Value); }
  double SplineDerivY1() const { return FY1Dash; }
  void SetSplineDerivY1(double Value) { SetY1Dash(Value); }
  double SplineDerivYN() const { return FYNDash; }
  void SetSplineDerivYN(double Value) { SetYNDash(Value); }
  double SplineSmoothingFactor() const { return FPSplineSmooth; }
  void SetSplineSmoothingFactor(double Value) { SetSplineSmoothing(Value); }
  void SetNatural1(bool Value);
  void SetNaturalN(bool Value);
  void SetY1Dash(double Value);
  void SetYNDash(double Value);
  void SetSplineSmoothing(double Value);

  // ---- Regression fits (curve_fit_regression.cpp) ----
  // x and y means below are those of TMatrix::MeanVar over the pairs.

  // Least-squares line y = k x + d from sums of the centred values; FitQual is
  // r^2. All outputs 0 (no exception) when every x is the same. Raises
  // DARIMath2Error "CalcLinFit: not enough data points" for fewer than 2 pairs.
  void CalcLinFit(double& k, double& d, double& FitQual) const;

  // Least-squares parabola y = k0 + k1 x + k2 x^2 from sums of the centred
  // values; FitQual is r^2. Raises DARIMath2Error "CalcParabolFit: not enough
  // data points" for fewer than 3 pairs.
  void CalcParabolFit(double& k0, double& k1, double& k2, double& FitQual) const;

  // Least-squares polynomial y = kArray[0] + sum_k kArray[k] x^k, k = 1..nOrder,
  // solved through the singular value decomposition of the design matrix;
  // singular values below 1e-14 times the largest are dropped and set
  // NearSingular. FitQual is the squared correlation of fitted and observed y.
  // Clears AbortMathProc first. False, with nothing written, when kArray holds
  // fewer than nOrder + 1 values or there are no pairs; false when the
  // decomposition fails or is aborted.
  bool CalcPolyFit(uint8_t nOrder, std::span<double> kArray, double& FitQual, bool& NearSingular) const;

  // The same on x centred at XShift (x-mean when XShift is 0 on entry, which
  // XShift then receives) and scaled by the standard deviation of x, with y
  // centred at its mean; the coefficients are returned unscaled:
  // y = kArray[0] + sum_k kArray[k] (x - XShift)^k.
  bool CalcCenteredPolyFit(uint8_t nOrder, std::span<double> kArray, double& XShift, double& FitQual,
                           bool& NearSingular) const;

  // Algebraic least-squares circle through the pairs, from the running sums:
  // centre (dx, dy), radius r. Raises DARIMath2Error "CalcCircleFit: not enough
  // data points" for fewer than 3 pairs and "CalcCircleFit: radius is infinite"
  // when the points are collinear.
  void CalcCircleFit(double& r, double& dx, double& dy) const;

  // Analysis of variance of a regression whose pairs are (observed, model).
  // dfreg = NumVars; dftotal = N - 1 with IncludeConst (the mean m of the
  // observations is subtracted) or N without (m = 0); dfres = dftotal - dfreg
  // (clamped into the int range). SSE = sum (x - y)^2, SSR = sum (y - m)^2,
  // SST = sum (x - m)^2, MSE = SSE/dfres and MSR = SSR/dfreg (0 when the degrees
  // of freedom are 0), F = 0 if MSR = 0, MSR/MSE if MSE != 0, else 1e10.
  void CalcAnovaReg(int NumVars, bool IncludeConst, int& dfreg, int& dfres, int& dftotal, double& SSE,
                    double& SSR, double& SST, double& MSE, double& MSR, double& F) const;

  // ---- Rank correlation (curve_fit_rank.cpp) ----

  // Counts the pairs of pairs: concordant (C), discordant (D), tied in y only
  // (T1) and tied in x only (T2); a pair of pairs tied in both, or involving a
  // NaN, counts nowhere. All 0 for fewer than 3 pairs. O(N log N); the counts
  // stay cached until the pairs change.
  void BasicRankCounts();
  int64_t KendallConcord() const { return FKendallConcord; }
  int64_t KendallDiscord() const { return FKendallDiscord; }
  int64_t KendallTies1() const { return FKendallTies1; }
  int64_t KendallTies2() const { return FKendallTies2; }

  // Kendall's tau-b = (C - D) / sqrt((C + D + T1)(C + D + T2)); p receives the
  // two-sided p-value of the normal approximation (variance (4N + 10) /
  // (9N(N - 1))). tau = p = 0 when the denominator is 0.
  double KendallsTau(double& p);

  // Goodman-Kruskal gamma (C - D) / (C + D); 0 when C + D = 0.
  double KruskalGamma();
  double GetKruskalGamma() { return KruskalGamma(); }

  // Spearman's rank correlation with mid-ranks for ties and the tie correction;
  // 0 for fewer than 3 pairs or when all x (or all y) are tied.
  double SpearmanRankCorr() const;
  double GetSpearman() const { return SpearmanRankCorr(); }

  // ---- Curve data exchange (curve_fit_asc.cpp; the form is in docs/formats.md) ----

  // Writes the pairs as an ASC file (lines end in CR LF): the comment (CR and LF
  // replaced by blanks; when empty "Exported by VOK TCurveFit component: " and
  // FName), "2\t;nr. of columns", "<N>\t;nr. of rows", "FALSE TRUE FALSE\t;row
  // attributes, column names, row names", "x   y", then one line per pair: x, TAB,
  // y, each strff(v, 1, Precision). The result is empty on success, or the
  // message of the failure to create the file (nothing raised then); a write
  // or close failure after creation raises EStreamError.
  std::string ExportAsASC(const std::string& FName, const std::string& Comment, int Precision) const;

  // Reads the pairs of an ASC file (header by ReadHeaderOfASC; names, which may
  // be quoted, through ParseQuotedName; per row an optional attribute number,
  // an optional name, then the column values, the first two taken as x and y).
  // Returns 0 on success, -5 when a row attribute cannot be read, -6 when a
  // value cannot be read (numbers use "." whatever the locale), -7 when the
  // header's fourth flag is set, or the negative code of ReadHeaderOfASC.
  // Raises DARIMath2Error "TCurveFit.ImportASC: number of columns must be 2 (is
  // actually <n>)." for another column count. On success the accumulator holds
  // exactly the imported pairs with fresh sums, as if Init and EnterStatValue
  // had been called for each; on failure the pairs and sums are unchanged. The
  // cached spline and rank results are invalidated in every case.
  int ImportASC(const std::string& FName);

 private:
  void UpdateSums(double x, double y, bool Add);
  void InvalidateCaches();
  void RankCountsIfNeeded();
  double MeanAngle(int Col) const;
  double XMean() const;

  TCurveFitSums FSums;
  int FNumData = 0;
  TQuotedStrState FVNState = qsIdle;  // state and text of the last name ImportASC parsed
  std::string FVNName;
  double FMinX = 0, FMaxX = 0, FMinY = 0, FMaxY = 0;
  bool FNatural1 = true, FNaturalN = true;
  double FY1Dash = 0, FYNDash = 0;
  TCurveFitErrors FErrIndic;
  TMatrix FData;  // column 1 x, column 2 y, rows 1..FNumData in entry order
  bool FSplineValid = false;
  double FPSplineSmooth = 0.5, FPSplineFQ = 0;
  bool FPenSplineValid = false;
  bool FKendallValid = false;
  int64_t FKendallConcord = 0, FKendallDiscord = 0, FKendallTies1 = 0, FKendallTies2 = 0;
};

}  // namespace dari
