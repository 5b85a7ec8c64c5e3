// Nearest-neighbour search, estimation and Gaussian kernels.
#include "dari/math2/nearest_neighbors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "dari/base/constants.h"
#include "dari/math1/sorting.h"
#include "dari/math2/internal/least_squares.h"

namespace dari {
namespace {

// Finds the k rows of a data matrix nearest to a target (or by a caller-given distance) and builds
// k-nearest-neighbour estimates on them: weighted or plain means, a median, or a local quadratic
// fit. It also computes each row's mean distance to its nearest rows and Gaussian kernels between
// points. The neighbour search keeps distances and row numbers in two parallel fixed arrays, one
// slot longer than the largest list. kMaxDist fills slots that no row has reached yet.
constexpr double kMaxDist = static_cast<double>(uc_MaxReal);

// Squared Euclidean distance between row r of Data and Target over columns
// 1..length of Target.
double SqrDistToRow(const TMatrix& Data, int r, const TVector& Target) {
  const std::span<const double> t = Target.Storage();
  double s = 0.0;
  for (size_t c = 0; c < t.size(); ++c) {
    const double d = t[c] - Data.GetVal(static_cast<int>(c) + 1, r);
    s += d * d;
  }
  return s;
}

// Squared Euclidean distance between rows r1 and r2 over all columns.
double SqrDistOfRows(const TMatrix& Data, int r1, int r2) {
  double s = 0.0;
  for (int c = 1; c <= Data.NrOfColumns(); ++c) {
    const double* col = Data.ColPtr(c);
    const double d = col[r1 - 1] - col[r2 - 1];
    s += d * d;
  }
  return s;
}

// Exponent of the Gaussian kernel: min(sum / Width^2, 20); Width 0 stands for
// the limit of small widths.
double GaussKernelOfSum(double sum, double Width) {
  const double w2 = Width * Width;
  // Width 0 matches the cap below: 1 for identical points, else the floor exp(-20). Example: sum 8
  // and Width 2 give exp(-2).
  if (w2 == 0) return sum == 0 ? 1.0 : std::exp(-20.0);
  return std::exp(-std::min(sum / w2, 20.0));
}

// The quadratic model of the neighbours' responses evaluated at the target.
double BiQuadEstimate(const TMatrix& Data, const TVector& Resp, const TMatrix& List, int k,
                      const TVector& Target) {
  const int p = Data.NrOfColumns();
  // Terms of the quadratic model: a constant, p linear terms, p squares and p(p-1)/2 cross
  // products. For p = 2 that is 6: 1, x1, x2, x1², x2², x1·x2.
  const int nterms = 1 + 2 * p + p * (p - 1) / 2;
  // The terms of a point x (1-based x[1..p]) in model order.
  const auto terms = [p](const auto& x, std::vector<double>& out) {
    out.clear();
    out.push_back(1.0);
    for (int a = 1; a <= p; ++a) out.push_back(x(a));
    for (int a = 1; a <= p; ++a) out.push_back(x(a) * x(a));
    for (int a = 1; a <= p; ++a)
      for (int b = a + 1; b <= p; ++b) out.push_back(x(a) * x(b));
  };
  TMatrix A;
  A.Resize(nterms, k);
  std::vector<double> y(static_cast<size_t>(k)), row;
  for (int i = 1; i <= k; ++i) {
    // Column 1 of the neighbour list holds row numbers as doubles.
    const int r = static_cast<int>(List.GetVal(1, i));
    terms([&](int c) { return Data.GetVal(c, r); }, row);
    for (int t = 0; t < nterms; ++t) A.ColPtr(t + 1)[i - 1] = row[static_cast<size_t>(t)];
    y[static_cast<size_t>(i - 1)] = Resp.GetVal(r);
  }
  std::vector<double> coef;
  bool nearSingular = false;
  // When the fit fails, the estimate is 0.
  if (!detail::SolveLeastSquares(A, y, coef, nearSingular)) return 0.0;
  terms([&](int c) { return Target.GetVal(c); }, row);
  double est = 0.0;
  for (int t = 0; t < nterms; ++t) est += coef[static_cast<size_t>(t)] * row[static_cast<size_t>(t)];
  return est;
}

}  // namespace

void FindNearestNeighbors(int k, const TMatrix* Data, int FirstRow, int LastRow, const TVector* Target,
                          TMatrix* NNList, const TCalcDistFunc& CalcDist) {
  if (Data == nullptr || NNList == nullptr || (Target == nullptr && !CalcDist)) return;
  k = std::min({k, MaxKnnNeighbors, Data->NrOfRows()});
  if (k <= 0) return;
  std::array<double, MaxKnnNeighbors + 1> dist;
  std::array<int32_t, MaxKnnNeighbors + 1> rows;
  dist.fill(kMaxDist);
  rows.fill(0);
  // The counter is 64-bit so that LastRow equal to the largest int ends the loop instead of
  // overflowing on the increment.
  for (int64_t r64 = FirstRow; r64 <= LastRow; ++r64) {
    const int r = static_cast<int>(r64);
    // A given CalcDist replaces the Euclidean distance, and Target is then never read.
    const double d = CalcDist ? CalcDist(r) : std::sqrt(SqrDistToRow(*Data, r, *Target));
    const int pos = SortIntoArray(std::span<double>(dist), d, true, true);
    // The row number is inserted at the same position as its distance, so both arrays stay in
    // step.
    if (pos >= 0) InsertIntoArray(std::span<int32_t>(rows), r, pos);
  }
  // NNList is not resized here. Row p receives rank p: column 1 holds the row number, column 2 the
  // distance.
  for (int p = 0; p < k; ++p) {
    NNList->SetVal(1, p + 1, rows[static_cast<size_t>(p)]);
    NNList->SetVal(2, p + 1, dist[static_cast<size_t>(p)]);
  }
}

void EstimateByKNN(const TMatrix* Data, const TVector* Resp, int k, TKnnWMode WMode, double Param,
                   const TVector* Target, double& Estimate, double& MeanDist) {
  // Outputs are zeroed first, so every early return leaves both at 0.
  Estimate = 0.0;
  MeanDist = 0.0;
  if (Data == nullptr || Resp == nullptr || Target == nullptr) return;
  // The neighbour search keeps at most MaxKnnNeighbors; a larger k would read
  // empty list slots.
  k = std::min({k, MaxKnnNeighbors, Data->NrOfRows()});
  if (k <= 0) return;
  TMatrix list;
  list.Resize(2, k);
  FindNearestNeighbors(k, Data, 1, Data->NrOfRows(), Target, &list, nullptr);
  const double* nr = list.ColPtr(1);
  const double* nd = list.ColPtr(2);
  double sumd = 0.0;
  for (int i = 0; i < k; ++i) sumd += nd[i];
  MeanDist = sumd / k;
  // If all k neighbours coincide with the target, the mean distance is 0. The substitute 0.001
  // keeps the scaled distances below finite.
  const double md = MeanDist == 0 ? 0.001 : MeanDist;
  const auto y = [&](int i) { return Resp->GetVal(static_cast<int>(nr[i])); };
  switch (WMode) {
    case kwmGauss: {
      double sw = 0.0, swy = 0.0;
      for (int i = 0; i < k; ++i) {
        // The distance is scaled by the mean neighbour distance. Example: Param 1 and a neighbour
        // at the mean distance give weight exp(-1).
        const double t = Param * nd[i] / md;
        const double w = std::exp(-(t * t));
        sw += w;
        swy += w * y(i);
      }
      // Every weight underflowed: no neighbour carries weight.
      if (sw != 0) Estimate = swy / sw;
      break;
    }
    case kwmAverage: {
      double s = 0.0;
      for (int i = 0; i < k; ++i) s += y(i);
      Estimate = s / k;
      break;
    }
    case kwmMedian: {
      TVector resp;
      resp.Resize(k);
      for (int i = 0; i < k; ++i) resp.Storage()[static_cast<size_t>(i)] = y(i);
      double q1, q3;
      // The median is the middle quartile of the k responses.
      resp.Quartiles(1, k, q1, Estimate, q3);
      break;
    }
    case kwmLinear: {
      double sw = 0.0, swy = 0.0;
      for (int i = 0; i < k; ++i) {
        // Weight falls linearly to 0 at Param times the mean distance. Example: Param 2 and a
        // neighbour at the mean distance give 0.5. Farther neighbours are skipped.
        const double w = 1.0 - nd[i] / md / Param;
        if (w > 0) {
          sw += w;
          swy += w * y(i);
        }
      }
      if (sw > 0) Estimate = swy / sw;
      break;
    }
    case kwmBiQuad:
      Estimate = BiQuadEstimate(*Data, *Resp, list, k, *Target);
      break;
  }
}

void MeanDistanceKNN(const TMatrix* Data, int k, int FirstRow, int LastRow, TVector* MeanDist) {
  if (Data == nullptr || MeanDist == nullptr) return;
  const int nrows = Data->NrOfRows();
  if (nrows < 1 || Data->NrOfColumns() < 1) return;
  // The range is clamped into 1..rows and reordered if given backwards.
  FirstRow = std::clamp(FirstRow, 1, nrows);
  LastRow = std::clamp(LastRow, 1, nrows);
  if (FirstRow > LastRow) std::swap(FirstRow, LastRow);
  // At most the rows of the range: further slots would hold no distance.
  k = std::clamp(k, 1, std::min(MaxMeanDistNeighbors, LastRow - FirstRow + 1));
  std::array<double, MaxMeanDistNeighbors + 1> dist;
  for (int i = FirstRow; i <= LastRow; ++i) {
    // The array is refilled for each row, because the sorted distances of one row must not carry
    // over to the next.
    dist.fill(kMaxDist);
    // The inner loop includes row i itself, so its distance 0 is among those sorted.
    for (int j = FirstRow; j <= LastRow; ++j)
      SortIntoArray(std::span<double>(dist), std::sqrt(SqrDistOfRows(*Data, i, j)), true, true);
    double s = 0.0;
    for (int p = 0; p < k; ++p) s += dist[static_cast<size_t>(p)];
    // Only elements FirstRow..LastRow of MeanDist are written; it is not resized here.
    MeanDist->SetVal(i, s / k);
  }
}

double CalcGaussKernel(const TVector* a, const TVector* b, double Width) {
  if (a == nullptr || b == nullptr) return 0.0;
  double s = 0.0;
  // The sum runs over the elements of b, so a must have at least as many.
  for (int e = 1; e <= b->NrOfElem(); ++e) {
    const double d = a->GetVal(e) - b->GetVal(e);
    s += d * d;
  }
  return GaussKernelOfSum(s, Width);
}

double CalcGaussKernelMat(const TVector* a, const TMatrix* Mat, int Row, double Width) {
  if (a == nullptr || Mat == nullptr) return 0.0;
  double s = 0.0;
  for (int c = 1; c <= Mat->NrOfColumns(); ++c) {
    const double d = a->GetVal(c) - Mat->GetVal(c, Row);
    s += d * d;
  }
  return GaussKernelOfSum(s, Width);
}

}  // namespace dari
