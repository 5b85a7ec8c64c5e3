// Range statistics of the dense matrix core, written once for the double and
// the int32 matrix on the run kernels of dari/math1/internal/run_stats.h. A
// range is made valid first (an empty matrix gives an empty run, and every
// output stays at its start value). Integer cells are read as doubles.
// Not part of the installed interface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "dari/math1/internal/run_stats.h"
#include "dari/matrix/internal/matrix_base.h"
#include "dari/platform/memory.h"
#include "dari/platform/uniform_random.h"
#include "dari/vector/vector.h"

namespace dari::detail {

// The valid range as a run of columns (one piece per column).
template <class T>
TRun<T> MatrixRun(const TMatrixBase<T>& M, int LowCol, int LowRow, int HighCol, int HighRow) {
  M.MakeValidColRange(LowCol, HighCol);
  M.MakeValidRowRange(LowRow, HighRow);
  if (M.IsEmptyShape()) return ColumnBlockRun<T>(M.ColPtr(1), 0, 0, M.Stride());
  return ColumnBlockRun<T>(M.ColPtr(LowCol) + (LowRow - 1), HighRow - LowRow + 1, HighCol - LowCol + 1,
                           M.Stride());
}

// Writes Value to element Ix of V when it exists (no resize, no event).
inline void StoreIfInside(TVector* V, int Ix, double Value) {
  if (V != nullptr && Ix >= 1 && Ix <= V->NrOfElem()) V->Storage()[static_cast<size_t>(Ix - 1)] = Value;
}

// Marks V as filled and notifies once.
inline void FinishVector(TVector* V) {
  if (V == nullptr) return;
  V->SetIsEmpty(false);
  V->Changed();
}

// Mean and variance (divisor N - 1; 1 for fewer than three values); both 0 for
// an empty range.
template <class T>
void MatrixMeanVar(const TMatrixBase<T>& M, int LowCol, int LowRow, int HighCol, int HighRow, double& Mean,
                   double& Variance) {
  Mean = 0.0;
  Variance = 0.0;
  RunMeanVar(MatrixRun(M, LowCol, LowRow, HighCol, HighRow), TMeanVarRule{}, Mean, Variance);
}

// Column means (dimColumns, NrOfColumns values) or row means (other values) into
// Means (resized with SetVecSize); 0 for a line of no elements.
template <class T>
void MatrixMeanVec(const TMatrixBase<T>& M, TDims Dim, TVector* Means) {
  if (Means == nullptr) return;
  const int nc = M.NrOfColumns();
  const int nr = M.NrOfRows();
  if (Dim == dimColumns) {
    Means->SetVecSize(nc);
    for (int c = 1; c <= nc; ++c) {
      double s = 0.0;
      const T* x = M.ColPtr(c);
      for (int r = 0; r < nr; ++r) s += static_cast<double>(x[r]);
      StoreIfInside(Means, c, nr > 0 ? s / nr : 0.0);
    }
  } else {
    Means->SetVecSize(nr);
    std::vector<double> sums =
        ScratchBuffer<double>(static_cast<uint64_t>(nr), [&M] { RaiseMatrixNoMemory(M.Name()); });
    for (int c = 1; c <= nc; ++c) {
      const T* x = M.ColPtr(c);
      for (int r = 0; r < nr; ++r) sums[static_cast<size_t>(r)] += static_cast<double>(x[r]);
    }
    for (int r = 1; r <= nr; ++r) StoreIfInside(Means, r, nc > 0 ? sums[static_cast<size_t>(r - 1)] / nc : 0.0);
  }
  FinishVector(Means);
}

// Lowers Minimum and raises Maximum (the caller's start values) over the range.
template <class T>
void MatrixMinMax(const TMatrixBase<T>& M, int LowCol, int LowRow, int HighCol, int HighRow, T& Minimum,
                  T& Maximum) {
  ForEachInRun(MatrixRun(M, LowCol, LowRow, HighCol, HighRow), [&](T x) {
    if (x < Minimum) Minimum = x;
    if (x > Maximum) Maximum = x;
  });
}

// Cells with RangeLow <= v <= RangeHigh (note the bound order of the caller).
template <class T>
int MatrixCountValues(const TMatrixBase<T>& M, int LowCol, int HighCol, int LowRow, int HighRow, T RangeLow,
                      T RangeHigh) {
  int64_t count = 0;
  ForEachInRun(MatrixRun(M, LowCol, LowRow, HighCol, HighRow),
               [&](T x) { count += (x >= RangeLow && x <= RangeHigh) ? 1 : 0; });
  return static_cast<int>(std::min<int64_t>(count, std::numeric_limits<int>::max()));
}

template <class T>
double MatrixGeometricMean(const TMatrixBase<T>& M, int LowCol, int LowRow, int HighCol, int HighRow) {
  return RunGeometricMean(MatrixRun(M, LowCol, LowRow, HighCol, HighRow), TSumOrder::Sequential, [&M] {
    throw DARIMatrixError(ComponentMessage(M.Name(), "negative argument passed to GeometricMean"));
  });
}

template <class T>
double MatrixHarmonicMean(const TMatrixBase<T>& M, int LowCol, int LowRow, int HighCol, int HighRow) {
  return RunHarmonicMean(MatrixRun(M, LowCol, LowRow, HighCol, HighRow), TSumOrder::Sequential, [&M] {
    throw DARIMatrixError(ComponentMessage(M.Name(), "negative or zero argument passed to HarmonicMean"));
  });
}

// Population skewness and kurtosis of a run (the matrix rule).
template <class T>
void RunMatrixSkewKurt(const TRun<T>& R, double& Skewness, double& Kurtosis) {
  RunSkewKurt<double>(R, kMatrixSkewKurtRule, Skewness, Kurtosis);
}

// Sample skewness and kurtosis of a run (the matrix rule).
template <class T>
void RunMatrixSkewKurtSample(const TRun<T>& R, double& Skewness, double& Kurtosis) {
  double g1, g2;
  const bool full = RunSkewKurt<double>(R, kMatrixSkewKurtRule, g1, g2);
  SampleSkewKurt(kMatrixSkewKurtRule, full, R.Size(), g1, g2, Skewness, Kurtosis);
}

// Element of rank min(R(N prob / 100), N - 1) of the range (prob clamped into
// 0..100); 0 for an empty range, NaN when a value of the range is NaN.
template <class T>
double MatrixPercentile(const TMatrixBase<T>& M, double prob, int LowCol, int LowRow, int HighCol,
                        int HighRow) {
  const TRun<T> run = MatrixRun(M, LowCol, LowRow, HighCol, HighRow);
  if (run.Empty()) return 0.0;
  std::vector<double> values = RunCopy<double>(run, [&M] { RaiseMatrixNoMemory(M.Name()); });
  return RankSelect(values, ClampProb(prob));
}

// The same from SampleSize cells drawn with replacement (generator reseeded from
// the clock); exact when SampleSize <= 0 or not below the range's size. 0 when
// the percentile falls among the sampled zeros; NaN when a drawn value is NaN.
template <class T>
double MatrixPercentileSampled(const TMatrixBase<T>& M, double prob, int LowCol, int LowRow, int HighCol,
                               int HighRow, int SampleSize) {
  const TRun<T> run = MatrixRun(M, LowCol, LowRow, HighCol, HighRow);
  prob = ClampProb(prob);
  if (SampleSize <= 0 || static_cast<int64_t>(SampleSize) >= run.Size())
    return MatrixPercentile(M, prob, LowCol, LowRow, HighCol, HighRow);
  RandomizeFromClock();
  std::vector<double> drawn =
      ScratchBuffer<double>(static_cast<uint64_t>(SampleSize), [&M] { RaiseMatrixNoMemory(M.Name()); });
  int64_t zeros = 0, negatives = 0;
  bool nan = false;
  for (int t = 0; t < SampleSize; ++t) {
    const int dc = UniformRandomInt(static_cast<int32_t>(run.Pieces));
    const int dr = UniformRandomInt(static_cast<int32_t>(run.Count));
    const double v = static_cast<double>(run.At(dc, dr));
    drawn[static_cast<size_t>(t)] = v;
    if (v == 0.0) ++zeros;
    if (v < 0.0) ++negatives;
    nan |= v != v;
  }
  // A drawn NaN has no rank: the estimate is NaN.
  if (nan) return std::numeric_limits<double>::quiet_NaN();
  const double S = static_cast<double>(SampleSize);
  const double p = prob / 100.0;
  if (static_cast<double>(negatives) / S < p && p < static_cast<double>(negatives + zeros) / S) return 0.0;
  return RankSelect(drawn, prob);
}

// Quartiles of the sorted range (positions (N + 1) q interpolated); false with
// all three 0 for an empty range.
template <class T>
bool MatrixQuartiles(const TMatrixBase<T>& M, int LowCol, int LowRow, int HighCol, int HighRow, double& Q1,
                     double& Q2, double& Q3) {
  Q1 = Q2 = Q3 = 0.0;
  const TRun<T> run = MatrixRun(M, LowCol, LowRow, HighCol, HighRow);
  if (run.Empty()) return false;
  const std::vector<T> values = SortedRunCopy(run, [&M] { RaiseMatrixNoMemory(M.Name()); });
  return QuartilesOfSorted(std::span<const T>(values), TQuartileRule{.InterpolateBeforeFirst = true}, Q1, Q2,
                           Q3);
}

}  // namespace dari::detail
