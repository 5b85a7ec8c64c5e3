// Statistics and normalisation of TMatrix: moments, extremes, order
// statistics, histograms, value counts, correlation of two matrices and the
// column- and row-wise standardisations. Every range is made valid first; an
// empty range (a matrix with 0 columns or rows) leaves every output at its
// start value instead of dividing by zero.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "dari/base/constants.h"
#include "dari/math1/internal/run_stats.h"
#include "dari/matrix/internal/matrix_stats_impl.h"
#include "dari/math1/sorting.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/memory.h"
#include "dari/platform/numeric.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

using detail::TRun;

// The range (after the range rules) as a run of columns; empty for a matrix
// with 0 columns or rows.
TRun<double> MakeRun(const TMatrix& M, int LowCol, int LowRow, int HighCol, int HighRow) {
  // The range rules live in detail::MatrixRun, so every run-based statistic below (SkewKurt and
  // Histogram) clamps and orders its bounds the same way.
  return detail::MatrixRun(M, LowCol, LowRow, HighCol, HighRow);
}

using detail::FinishVector;
using detail::StoreIfInside;

// The lines of a direction: the columns for dimColumns (one result per
// column), the rows for dimRows.
int LineCount(const TMatrix& M, TDims Dim) {
  // For a 3-column, 2-row matrix, dimColumns gives 3 lines and dimRows gives 2; the per-line
  // output vectors are indexed by this count.
  return Dim == dimColumns ? M.NrOfColumns() : M.NrOfRows();
}

// Length of each line (the size of the other direction).
int LineLength(const TMatrix& M, TDims Dim) {
  return Dim == dimColumns ? M.NrOfRows() : M.NrOfColumns();
}

// Range bounds (LowCol, LowRow, HighCol, HighRow) of line k.
struct TLineRange {
  int LowCol, LowRow, HighCol, HighRow;
};
// Bounds are returned in MeanVar's argument order, so line k can be passed straight to MeanVar or
// Percentile: a column spans all rows of column k, and a row spans all columns at row k.
TLineRange LineRange(const TMatrix& M, TDims Dim, int k) {
  if (Dim == dimColumns) return {k, 1, k, M.NrOfRows()};
  return {1, k, M.NrOfColumns(), k};
}

// Applies f(double&) to every element of line k, storage order.
template <class F>
void ForEachInLine(TMatrix& M, TDims Dim, int k, F f) {
  // A column is contiguous, so ColPtr(k) is walked with 0-based offsets; row k is element k - 1 of
  // every column, one pointer lookup per column.
  if (Dim == dimColumns) {
    double* x = M.ColPtr(k);
    for (int r = 0; r < M.NrOfRows(); ++r) f(x[r]);
  } else {
    for (int c = 1; c <= M.NrOfColumns(); ++c) f(M.ColPtr(c)[k - 1]);
  }
}

// StandardizeColumns / StandardizeRows: each line to mean 0 and standard
// deviation 1 where its variance is positive.
void StandardizeLines(TMatrix& M, TDims Dim, TVector* Means, TVector* StdDevs) {
  for (int k = 1; k <= LineCount(M, Dim); ++k) {
    const TLineRange L = LineRange(M, Dim, k);
    double mean, var;
    M.MeanVar(L.LowCol, L.LowRow, L.HighCol, L.HighRow, mean, var);
    double sd = 0.0;
    // sd stays 0 for a constant line (variance 0) or an empty one, and such a line is left as it
    // is. A two-value line reports variance 1, so sd is 1 and the line is only centred: 1, 5
    // become -2, 2.
    if (var > 0.0 && LineLength(M, Dim) > 0) {
      sd = std::sqrt(var);
      ForEachInLine(M, Dim, k, [mean, sd](double& x) { x = (x - mean) / sd; });
    }
    // Means and StdDevs are not resized here, unlike in MeanCenterLines; StoreIfInside writes only
    // into an element the vector already has, so a vector shorter than the line count gets just
    // its first elements.
    StoreIfInside(Means, k, mean);
    StoreIfInside(StdDevs, k, sd);
  }
  FinishVector(Means);
  FinishVector(StdDevs);
  // One change event per call, raised after all lines are done, even when no line was altered.
  M.Changed();
}

// MeanCenterColumns / MeanCenterRows.
void MeanCenterLines(TMatrix& M, TDims Dim, TVector* Means) {
  // Only the mean-centring resizes its vector to the line count, so every line's mean fits.
  if (Means != nullptr) Means->SetVecSize(LineCount(M, Dim));
  for (int k = 1; k <= LineCount(M, Dim); ++k) {
    const TLineRange L = LineRange(M, Dim, k);
    double mean, var;
    M.MeanVar(L.LowCol, L.LowRow, L.HighCol, L.HighRow, mean, var);
    // Unlike StandardizeLines, there is no variance test: a constant line becomes all zeros.
    ForEachInLine(M, Dim, k, [mean](double& x) { x -= mean; });
    StoreIfInside(Means, k, mean);
  }
  FinishVector(Means);
  M.Changed();
}

// QNormalizeColumns / QNormalizeRows.
void QNormalizeLines(TMatrix& M, TDims Dim, double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  // The length test makes the loop do nothing for an empty direction, so no output element is
  // written; the vectors are still finished and the change is still raised.
  for (int k = 1; k <= LineCount(M, Dim) && LineLength(M, Dim) > 0; ++k) {
    const TLineRange L = LineRange(M, Dim, k);
    const double p = M.Percentile(RefQuant, L.LowCol, L.LowRow, L.HighCol, L.HighRow);
    const double med = M.Percentile(50.0, L.LowCol, L.LowRow, L.HighCol, L.HighRow);
    // fabs makes a RefQuant above 50 behave like its mirror below. For a column 5, 4, 3, 2, 1 with
    // RefQuant 25: p = 2, med = 3, d = 1, so 5 becomes 2. A line where d is 0 is left unchanged
    // and 0 is stored.
    const double d = std::fabs(med - p);
    if (d > 0.0) ForEachInLine(M, Dim, k, [med, d](double& x) { x = (x - med) / d; });
    StoreIfInside(Medians, k, med);
    StoreIfInside(QuantDiffs, k, d);
  }
  FinishVector(Medians);
  FinishVector(QuantDiffs);
  M.Changed();
}

}  // namespace

void TMatrix::MeanVar(int LowCol, int LowRow, int HighCol, int HighRow, double& Mean,
                      double& Variance) const {
  detail::MatrixMeanVar(*this, LowCol, LowRow, HighCol, HighRow, Mean, Variance);
}

void TMatrix::MeanVec(TDims Dim, TVector* Means) const {
  detail::MatrixMeanVec(*this, Dim, Means);
}

void TMatrix::MinMax(int LowCol, int LowRow, int HighCol, int HighRow, double& Minimum,
                     double& Maximum) const {
  // These start values survive an empty range, so the caller can tell "nothing seen" from real
  // extremes.
  Minimum = static_cast<double>(uc_MaxReal);
  Maximum = -static_cast<double>(uc_MaxReal);
  detail::MatrixMinMax(*this, LowCol, LowRow, HighCol, HighRow, Minimum, Maximum);
}

// The bounds come in a different order here: (LowCol, HighCol, LowRow, HighRow), not the (LowCol,
// LowRow, HighCol, HighRow) used by the other statistics.
int TMatrix::CountValues(int LowCol, int HighCol, int LowRow, int HighRow, double RangeLow,
                         double RangeHigh) const {
  return detail::MatrixCountValues(*this, LowCol, HighCol, LowRow, HighRow, RangeLow, RangeHigh);
}

double TMatrix::GeometricMean(int LowCol, int LowRow, int HighCol, int HighRow) const {
  return detail::MatrixGeometricMean(*this, LowCol, LowRow, HighCol, HighRow);
}

double TMatrix::HarmonicMean(int LowCol, int LowRow, int HighCol, int HighRow) const {
  return detail::MatrixHarmonicMean(*this, LowCol, LowRow, HighCol, HighRow);
}

void TMatrix::SkewKurt(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness,
                       double& Kurtosis) const {
  detail::RunMatrixSkewKurt(MakeRun(*this, LowCol, LowRow, HighCol, HighRow), Skewness, Kurtosis);
}

void TMatrix::SkewKurtSample(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness,
                             double& Kurtosis) const {
  detail::RunMatrixSkewKurtSample(MakeRun(*this, LowCol, LowRow, HighCol, HighRow), Skewness, Kurtosis);
}

double TMatrix::Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow) const {
  return detail::MatrixPercentile(*this, prob, LowCol, LowRow, HighCol, HighRow);
}

double TMatrix::Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow,
                           int SampleSize) const {
  return detail::MatrixPercentileSampled(*this, prob, LowCol, LowRow, HighCol, HighRow, SampleSize);
}

bool TMatrix::Quartiles(int LowCol, int LowRow, int HighCol, int HighRow, double& Q1, double& Q2,
                        double& Q3) const {
  return detail::MatrixQuartiles(*this, LowCol, LowRow, HighCol, HighRow, Q1, Q2, Q3);
}

bool TMatrix::Histogram(int LoX, int LoY, int HiX, int HiY, double FirstBin, double LastBin, double BinWidth,
                        TIntVector* Histo, int& Underflow, int& Overflow, int& MaxCnt) const {
  // A bin width that is not positive (or NaN), a bin count that is not finite,
  // zero or above 500 answer false with nothing touched.
  if (Histo == nullptr || !(BinWidth > 0.0)) return false;
  // First 0, Last 10, Width 1 give round(10 / 1) = 10 bins. A NaN bound makes bins NaN, which the
  // negated range test below rejects.
  const double bins = Round(std::fabs(LastBin - FirstBin) / BinWidth);
  if (!(bins >= 1.0 && bins <= 500.0)) return false;
  const int NE = static_cast<int>(bins);
  // Resizing only on a size change keeps the caller's vector; Clear then zeroes every count.
  if (Histo->NrOfElem() != NE) Histo->Resize(NE);
  Histo->Clear();
  // The outputs are reset only after every refusal check has passed, so a false return leaves them
  // as the caller had them.
  Underflow = 0;
  Overflow = 0;
  MaxCnt = 0;
  auto counts = Histo->Storage();
  // Counts are kept in 64 bits while scanning and clamped to int only at the end, so a huge range
  // cannot wrap the totals.
  int64_t under = 0, over = 0, maxCnt = 0;
  bool counted = false;
  // Values from LastBin up to this bound still go to the bin formula. With First 0, Width 1 and 10
  // bins, the value 10 gives bin trunc(10) + 1 = 11, past NE, and is counted as overflow. A NaN
  // value fails both comparisons and lands in the final overflow branch.
  const double upper = LastBin + BinWidth;
  detail::ForEachInRun(MakeRun(*this, LoX, LoY, HiX, HiY), [&](double v) {
    if (v < FirstBin) {
      ++under;
    } else if (v < upper) {
      // Bins are 1-based: 3.7 with First 0 and Width 1 gives trunc(3.7) + 1 = 4. The saturating
      // conversion keeps an enormous quotient from overflowing.
      const int64_t bin = TruncToInt64Saturated((v - FirstBin) / BinWidth) + 1;
      if (bin >= 1 && bin <= NE) {
        int32_t& cell = counts[static_cast<size_t>(bin - 1)];
        // A cell stops at the int32 maximum instead of wrapping; maxCnt reads the cell after the
        // increment.
        if (cell < std::numeric_limits<int32_t>::max()) ++cell;
        maxCnt = std::max<int64_t>(maxCnt, cell);
        counted = true;
      } else {
        // Between the last bin's end and LastBin + BinWidth: beyond the bins.
        ++over;
      }
    } else {
      ++over;
    }
  });
  const auto clampInt = [](int64_t v) {
    return static_cast<int>(std::min<int64_t>(v, std::numeric_limits<int>::max()));
  };
  Underflow = clampInt(under);
  Overflow = clampInt(over);
  MaxCnt = clampInt(maxCnt);
  // The vector is marked non-empty and its change is raised only if some value landed in a bin.
  if (counted) {
    Histo->SetIsEmpty(false);
    Histo->Changed();
  }
  return true;
}

double TMatrix::Correlate(const TMatrix* OtherMat) const {
  // The shapes must match exactly, so a 5x3 matrix against a 3x5 one throws even though both hold
  // 15 values; a null argument gets the same message.
  if (OtherMat == nullptr || OtherMat->FNCol != FNCol || OtherMat->FNRow != FNRow)
    throw DARIMatrixError(ComponentMessage(Name(), "matrices do not match"));
  double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (int c = 1; c <= FNCol; ++c) {
    const double* x = ColPtr(c);
    const double* y = OtherMat->ColPtr(c);
    for (int r = 0; r < FNRow; ++r) {
      sx += x[r];
      sy += y[r];
      sxx += x[r] * x[r];
      syy += y[r] * y[r];
      sxy += x[r] * y[r];
    }
  }
  // n is formed in 64 bits so that columns times rows cannot overflow int.
  const int64_t n = static_cast<int64_t>(FNCol) * FNRow;
  // With fewer than three pairs, or with x or y all zeros, the result is 0.
  if (n < 3 || sxx <= 0.0 || syy <= 0.0) return 0.0;
  const double N = static_cast<double>(n);
  // vx and vy are the sums of squared deviations. For x = 1..4 and y = 2, 1, 4, 3: sx = sy = 10,
  // sxx = syy = 30, sxy = 28, so vx = vy = 5, the covariance term is 28 - 25 = 3, and r = 3 / 5.
  const double vx = sxx - sx * sx / N;
  const double vy = syy - sy * sy / N;
  if (vx == 0.0 || vy == 0.0) return 0.0;
  // fabs keeps the square root defined if cancellation leaves vx * vy slightly negative.
  return (sxy - sx * sy / N) / std::sqrt(std::fabs(vx * vy));
}

void TMatrix::StandardizeColumns(TVector* Means, TVector* StdDevs) {
  StandardizeLines(*this, dimColumns, Means, StdDevs);
}

void TMatrix::StandardizeRows(TVector* Means, TVector* StdDevs) {
  StandardizeLines(*this, dimRows, Means, StdDevs);
}

void TMatrix::MeanCenterColumns(TVector* Means) {
  MeanCenterLines(*this, dimColumns, Means);
}

void TMatrix::MeanCenterRows(TVector* Means) {
  MeanCenterLines(*this, dimRows, Means);
}

void TMatrix::QNormalizeColumns(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  QNormalizeLines(*this, dimColumns, RefQuant, Medians, QuantDiffs);
}

void TMatrix::QNormalizeRows(double RefQuant, TVector* Medians, TVector* QuantDiffs) {
  QNormalizeLines(*this, dimRows, RefQuant, Medians, QuantDiffs);
}

}  // namespace dari
