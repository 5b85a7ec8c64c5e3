// Statistics kernels over runs of numbers, written once for every container.
//
// A vector, a range of matrix rows in a column, a whole matrix range, a row of a
// matrix and a layer of an array are all runs: Pieces pieces of Count values
// each, value j of piece p at First[p * PieceStride + j * Step]. The kernels
// below take such a run of double or int32 values and compute the 8-lane sums,
// mean and variance, geometric and harmonic means, skewness and kurtosis, and
// the quartile and percentile rules over a sorted copy. Where the documented
// rules of two containers differ (Extended or double sums, lane or sequential
// order, the guards for small counts), the caller passes the rule; the loops
// exist once.
//
// Sums in eight lanes: the value at 0-based offset k of a piece goes to lane
// k mod kSumLanes; the lanes persist from piece to piece and are combined at the
// end as ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)). Eight independent
// partial sums keep several additions in flight (and in SIMD registers) while
// the order stays fixed: the result depends only on the values and the piece
// structure of the run, never on the machine or -march (the library is built
// with -ffp-contract=off), and never on where the run sits in memory. Integer
// accumulators (uint32_t) wrap and are order-free anyway.
//
// Not part of the installed interface.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "dari/math1/sorting.h"
#include "dari/platform/extended.h"
#include "dari/platform/memory.h"
#include "dari/platform/numeric.h"

namespace dari::detail {

// ---- Runs ------------------------------------------------------------------------

template <class T>
struct TRun {
  const T* First = nullptr;  // value 0 of piece 0
  int64_t Count = 0;         // values per piece
  int64_t Step = 1;          // distance between consecutive values of a piece
  int64_t Pieces = 1;        // number of pieces
  int64_t PieceStride = 0;   // distance between the first values of consecutive pieces

  // Number of values (0 when Count or Pieces is not positive).
  int64_t Size() const { return Count > 0 && Pieces > 0 ? Count * Pieces : 0; }
  bool Empty() const { return Size() == 0; }
  // First value of piece p (0 <= p < Pieces).
  const T* Piece(int64_t p) const { return First + p * PieceStride; }
  // Value j of piece p.
  T At(int64_t p, int64_t j) const { return Piece(p)[j * Step]; }
};

// Count contiguous values.
template <class T>
TRun<T> ContiguousRun(const T* First, int64_t Count) {
  return TRun<T>{First, Count, 1, 1, 0};
}

// Count values Step apart (a row of a column-major matrix: Step = the column stride).
template <class T>
TRun<T> StridedRun(const T* First, int64_t Count, int64_t Step) {
  return TRun<T>{First, Count, Step, 1, 0};
}

// A block of a column-major matrix: Cols columns of Rows contiguous values, the
// columns Stride apart. Each column is a piece (its lanes restart at 0).
template <class T>
TRun<T> ColumnBlockRun(const T* First, int64_t Rows, int64_t Cols, int64_t Stride) {
  return TRun<T>{First, Rows, 1, Cols, Stride};
}

// Calls Visit(value) for every value: piece after piece, in order within a piece.
template <class T, class Visit>
inline void ForEachInRun(const TRun<T>& R, Visit&& visit) {
  if (R.Empty()) return;
  for (int64_t p = 0; p < R.Pieces; ++p) {
    const T* x = R.Piece(p);
    if (R.Step == 1) {
      for (int64_t j = 0; j < R.Count; ++j) visit(x[j]);
    } else {
      for (int64_t j = 0; j < R.Count; ++j) visit(x[j * R.Step]);
    }
  }
}

// ---- Sums in eight lanes -------------------------------------------------------------

inline constexpr int kSumLanes = 8;

// Combines the lanes of one sum in the fixed pairwise order.
template <class Acc>
inline Acc CombineLanes(const Acc (&lane)[kSumLanes]) {
  return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
}

// Adds the terms of one piece to K lane sums: term(i) returns std::array<Acc, K>,
// the i-th term of each sum (i = 0..n-1), which goes to lane i mod kSumLanes.
template <class Acc, std::size_t K, class Term>
inline void AddPieceToLanes(Acc (&acc)[K][kSumLanes], std::ptrdiff_t n, Term&& term) {
  std::ptrdiff_t i = 0;
  for (; i + kSumLanes <= n; i += kSumLanes) {
    for (int j = 0; j < kSumLanes; ++j) {
      const std::array<Acc, K> t = term(i + j);
      for (std::size_t k = 0; k < K; ++k) acc[k][j] += t[k];
    }
  }
  for (int j = 0; i + j < n; ++j) {
    const std::array<Acc, K> t = term(i + j);
    for (std::size_t k = 0; k < K; ++k) acc[k][j] += t[k];
  }
}

// The K sums of the lanes, each combined in the fixed order.
template <class Acc, std::size_t K>
inline std::array<Acc, K> CombineLaneSums(const Acc (&acc)[K][kSumLanes]) {
  std::array<Acc, K> result{};
  for (std::size_t k = 0; k < K; ++k) result[k] = CombineLanes(acc[k]);
  return result;
}

// K sums at once over the offsets i = 0..n-1 of one piece: term(i) returns
// std::array<Acc, K>. For sums over several arrays at the same offsets (dot
// products, distances, correlations).
template <class Acc, std::size_t K, class Term>
inline std::array<Acc, K> LaneSums(std::ptrdiff_t n, Term term) {
  Acc acc[K][kSumLanes] = {};
  AddPieceToLanes(acc, n, term);
  return CombineLaneSums(acc);
}

// One sum over one piece: term(i) returns the i-th term as Acc.
template <class Acc, class Term>
inline Acc LaneSum(std::ptrdiff_t n, Term term) {
  return LaneSums<Acc, 1>(n, [&](std::ptrdiff_t i) { return std::array<Acc, 1>{term(i)}; })[0];
}

// K lane sums over the values of a run: term(value) returns std::array<Acc, K>.
// The lanes restart at 0 with every piece and persist across pieces.
template <class Acc, std::size_t K, class T, class Term>
inline std::array<Acc, K> RunLaneSums(const TRun<T>& R, Term term) {
  Acc acc[K][kSumLanes] = {};
  if (!R.Empty()) {
    for (int64_t p = 0; p < R.Pieces; ++p) {
      const T* x = R.Piece(p);
      if (R.Step == 1) {
        AddPieceToLanes(acc, R.Count, [&](std::ptrdiff_t i) { return term(x[i]); });
      } else {
        const int64_t step = R.Step;
        AddPieceToLanes(acc, R.Count, [&](std::ptrdiff_t i) { return term(x[i * step]); });
      }
    }
  }
  return CombineLaneSums(acc);
}

// How a single sum over a run is ordered.
enum class TSumOrder : uint8_t {
  Lanes,       // eight lanes as above
  Sequential,  // one accumulator, values in run order
};

// Sum of term(value) over the run in double, in the given order.
template <class T, class Term>
inline double RunSum(const TRun<T>& R, TSumOrder Order, Term term) {
  if (Order == TSumOrder::Lanes)
    return RunLaneSums<double, 1>(R, [&](T x) { return std::array<double, 1>{term(x)}; })[0];
  double sum = 0.0;
  ForEachInRun(R, [&](T x) { sum += term(x); });
  return sum;
}

// ---- Mean and variance ----------------------------------------------------------------

// Rule of a mean/variance: the divisor is N - 1 and fewer than three values
// give a variance of 1 for every container; some containers clamp a variance
// that rounding made negative to 0.
struct TMeanVarRule {
  bool ClampNegative = false;
};

// Mean and variance from the count n, the sum S of the values x and the sums
// D of (x - Shift) and Q of (x - Shift)^2: Mean = S / n, Variance =
// (Q - D^2 / n) / (n - 1). The single place where the variance formula lives.
//
// The shift: summing plain squares cancels catastrophically when the values lie
// far from zero compared with their spread (1e15 + 1..5 gives a variance of 0,
// a column around 1e9 a negative one). Summing the deviations from a value of
// the run itself keeps D and Q of the size of the spread, so the difference
// loses nothing, while the sums stay a single pass in the fixed lane order. The
// kernels below shift by the first finite value of the run (FirstFinite); with
// a shift of 0, D is S and Q the plain sum of squares. The mean comes from the
// plain sum S, so it is the same to the bit whatever the shift.
inline void MeanVarFromSums(int64_t n, double S, double D, double Q, TMeanVarRule Rule, double& Mean,
                            double& Variance) {
  const double N = static_cast<double>(n);
  Mean = S / N;
  Variance = 1.0;
  if (n >= 3) {
    Variance = (Q - D * D / N) / (N - 1.0);
    if (Rule.ClampNegative && Variance < 0.0) Variance = 0.0;
  }
}

// The first finite value of the run in run order (piece after piece) in Value;
// false (Value unchanged) when the run holds none. The shift of the variance
// sums: a value of the run, so the shifted values are small when the spread
// is; finite, so an infinity among the values still gives the mean it gave
// without the shift. Usually value 0 of the run.
template <class T>
bool FindFirstFinite(const TRun<T>& R, double& Value) {
  if (R.Empty()) return false;
  for (int64_t p = 0; p < R.Pieces; ++p) {
    const T* x = R.Piece(p);
    for (int64_t j = 0; j < R.Count; ++j) {
      const double v = static_cast<double>(x[j * R.Step]);
      if (std::isfinite(v)) {
        Value = v;
        return true;
      }
    }
  }
  return false;
}

// FindFirstFinite, 0 when the run holds no finite value.
template <class T>
double FirstFinite(const TRun<T>& R) {
  double v = 0.0;
  FindFirstFinite(R, v);
  return v;
}

// Sum S of the run's values x, sum D of (x - Shift) and sum Q of
// (x - Shift)^2, in eight lanes, one pass. The one place where the sums behind
// a variance are formed. A single contiguous piece (a vector range) runs its
// own loop: the compiler vectorises the direct form better than the composed
// one, same bits.
template <class T>
void PiecesSumSq(const TRun<T>& R, double Shift, double& S, double& D, double& Q) {
  double s[kSumLanes] = {}, d[kSumLanes] = {}, q[kSumLanes] = {};
  const int64_t rows = R.Count;
  if (rows == 1) {
    // Pieces of one value each (a matrix row): every value goes to lane 0.
    for (int64_t p = 0; p < R.Pieces; ++p) {
      const double v = static_cast<double>(*R.Piece(p));
      const double e = v - Shift;
      s[0] += v;
      d[0] += e;
      q[0] += e * e;
    }
  }
  for (int64_t p = 0; p < R.Pieces && rows > 1; ++p) {
    const T* x = R.Piece(p);
    const int64_t step = R.Step;
    auto add = [&](int l, double v) {
      const double e = v - Shift;
      s[l] += v;
      d[l] += e;
      q[l] += e * e;
    };
    if (step == 1) {
      int64_t i = 0;
      for (; i + kSumLanes <= rows; i += kSumLanes)
        for (int l = 0; l < kSumLanes; ++l) add(l, static_cast<double>(x[i + l]));
      for (int l = 0; i < rows; ++i, ++l) add(l, static_cast<double>(x[i]));
    } else {
      int64_t i = 0;
      for (; i + kSumLanes <= rows; i += kSumLanes)
        for (int l = 0; l < kSumLanes; ++l) add(l, static_cast<double>(x[(i + l) * step]));
      for (int l = 0; i < rows; ++i, ++l) add(l, static_cast<double>(x[i * step]));
    }
  }
  S = CombineLanes(s);
  D = CombineLanes(d);
  Q = CombineLanes(q);
}

// {S, D, Q} of PiecesSumSq.
template <class T>
std::array<double, 3> RunSumSq(const TRun<T>& R, double Shift) {
  if (R.Pieces == 1 && R.Step == 1) {
    const T* x = R.First;
    return LaneSums<double, 3>(R.Count, [x, Shift](std::ptrdiff_t i) {
      const double v = static_cast<double>(x[i]);
      const double e = v - Shift;
      return std::array<double, 3>{v, e, e * e};
    });
  }
  std::array<double, 3> sq;
  PiecesSumSq(R, Shift, sq[0], sq[1], sq[2]);
  return sq;
}

// Mean and variance of the run (RunSumSq shifted by FirstFinite,
// MeanVarFromSums). False (outputs unchanged) for an empty run.
template <class T>
bool RunMeanVar(const TRun<T>& R, TMeanVarRule Rule, double& Mean, double& Variance) {
  const int64_t n = R.Size();
  if (n == 0) return false;
  const std::array<double, 3> s = RunSumSq(R, FirstFinite(R));
  MeanVarFromSums(n, s[0], s[1], s[2], Rule, Mean, Variance);
  return true;
}

// ---- Geometric and harmonic means --------------------------------------------------------

// exp(sum of ln x / Count / Pieces), 0 when a value is 0 and for an empty run.
// RaiseNegative() (which throws the container's error) is called for a negative
// value before anything is summed. With one piece the double division is the
// single division by the count.
template <class T, class Raise>
double RunGeometricMean(const TRun<T>& R, TSumOrder Order, Raise&& RaiseNegative) {
  if (R.Empty()) return 0.0;
  bool zero = false;
  ForEachInRun(R, [&](T x) {
    if (x < 0) RaiseNegative();
    if (x == 0) zero = true;
  });
  if (zero) return 0.0;
  const double sumLn = RunSum(R, Order, [](T x) { return std::log(static_cast<double>(x)); });
  return std::exp(sumLn / static_cast<double>(R.Count) / static_cast<double>(R.Pieces));
}

// Count * Pieces / sum of 1/x; 0 for an empty run. RaiseNotPositive() (which
// throws) is called for a value that is not positive before anything is summed.
template <class T, class Raise>
double RunHarmonicMean(const TRun<T>& R, TSumOrder Order, Raise&& RaiseNotPositive) {
  if (R.Empty()) return 0.0;
  ForEachInRun(R, [&](T x) {
    if (x <= 0) RaiseNotPositive();
  });
  const double sumInv = RunSum(R, Order, [](T x) { return 1.0 / static_cast<double>(x); });
  return static_cast<double>(R.Count) * static_cast<double>(R.Pieces) / sumInv;
}

// ---- Skewness and kurtosis ---------------------------------------------------------------

// The documented variants of the moment computation. The sums run sequentially
// in the accumulator type the caller chooses (Extended or double).
struct TSkewKurtRule {
  int64_t MinCount;          // fewer values: skewness and kurtosis 0, nothing summed
  int64_t MinCountForSd;     // fewer values (but at least MinCount): the raw sums s3, s4
  bool RawUnlessSdPositive;  // raw sums when the standard deviation is not > 0 (also NaN);
                             // otherwise only an exact 0 gives them
  bool FourthFromCube;       // d^4 formed as (d^2 d) d; otherwise as d^2 d^2
  // Sample versions:
  bool SampleStepwise;     // divide by (N-1), (N-2), (N-3) one after the other;
                           // otherwise by their product
  bool SampleCorrectsRaw;  // also apply the sample factors to raw sums
};

// TVector and TIntVector: Extended sums, 0 for up to three values.
inline constexpr TSkewKurtRule kVectorSkewKurtRule{4, 4, false, false, false, true};
// TMatrix: double sums, raw sums for one value or a zero (or NaN) deviation.
inline constexpr TSkewKurtRule kMatrixSkewKurtRule{1, 2, true, true, true, false};

// Population skewness s3/N/sd^3 and excess kurtosis s4/N/sd^4 - 3 of the run,
// sd the standard deviation with divisor N - 1, the sums s_k of (x - mean)^k
// formed sequentially in Acc. Returns true when both were standardised; false
// when the rule left zeros or the raw sums s3, s4 in the outputs.
template <class Acc, class T>
bool RunSkewKurt(const TRun<T>& R, const TSkewKurtRule& Rule, double& Skewness, double& Kurtosis) {
  Skewness = 0.0;
  Kurtosis = 0.0;
  const int64_t N = R.Size();
  if (N == 0 || N < Rule.MinCount) return false;
  const Acc n = static_cast<Acc>(N);
  Acc sum = 0;
  ForEachInRun(R, [&](T x) { sum += static_cast<Acc>(x); });
  const Acc mean = sum / n;
  Acc s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  ForEachInRun(R, [&](T x) {
    const Acc d = static_cast<Acc>(x) - mean;
    const Acc d2 = d * d;
    const Acc d3 = d2 * d;
    s1 += d;
    s2 += d2;
    s3 += d3;
    s4 += Rule.FourthFromCube ? d3 * d : d2 * d2;
  });
  if (N < Rule.MinCountForSd) {
    Skewness = static_cast<double>(s3);
    Kurtosis = static_cast<double>(s4);
    return false;
  }
  const Acc sd = std::sqrt((s2 - s1 * s1 / n) / (n - 1));
  // A variance estimate that rounding made negative gives a NaN deviation.
  if (Rule.RawUnlessSdPositive ? !(sd > 0) : sd == 0) {
    Skewness = static_cast<double>(s3);
    Kurtosis = static_cast<double>(s4);
    return false;
  }
  Skewness = static_cast<double>(s3 / n / (sd * sd * sd));
  Kurtosis = static_cast<double>(s4 / n / (sd * sd * sd * sd) - 3);
  return true;
}

// Sample skewness and kurtosis from the population values g1, g2 of N values
// (Full: RunSkewKurt standardised them). Up to three values give 0.
inline void SampleSkewKurt(const TSkewKurtRule& Rule, bool Full, int64_t N, double g1, double g2,
                           double& Skewness, double& Kurtosis) {
  if (N <= 3) {
    Skewness = 0.0;
    Kurtosis = 0.0;
    return;
  }
  if (!Full && !Rule.SampleCorrectsRaw) {
    Skewness = g1;
    Kurtosis = g2;
    return;
  }
  const double n = static_cast<double>(N);
  if (Rule.SampleStepwise) {
    Kurtosis = (g2 + 3.0) * n * n * (n + 1.0) / (n - 1.0) / (n - 2.0) / (n - 3.0) -
               3.0 * (n - 1.0) * (n - 1.0) / (n - 2.0) / (n - 3.0);
    Skewness = g1 * n * n / (n - 1.0) / (n - 2.0);
  } else {
    Kurtosis = (g2 + 3.0) * n * n * (n + 1.0) / ((n - 1.0) * (n - 2.0) * (n - 3.0)) -
               3.0 * (n - 1.0) * (n - 1.0) / ((n - 2.0) * (n - 3.0));
    Skewness = g1 * n * n / ((n - 1.0) * (n - 2.0));
  }
}

// ---- Order statistics over a copy ---------------------------------------------------------

// The values of the run copied piece by piece into a new array of Out.
// RaiseNoMemory() (which throws the container's memory error) is called when
// the copy does not fit.
template <class Out, class T, class Raise>
std::vector<Out> RunCopy(const TRun<T>& R, Raise&& RaiseNoMemory) {
  std::vector<Out> out = ScratchBuffer<Out>(static_cast<uint64_t>(R.Size()), RaiseNoMemory);
  Out* dst = out.data();
  ForEachInRun(R, [&](T x) { *dst++ = static_cast<Out>(x); });
  return out;
}

// The run's values sorted ascending with SortArray (which steps ProcStat). A
// NaN lands anywhere; the rules over sorted values below answer NaN for it.
template <class T, class Raise>
std::vector<T> SortedRunCopy(const TRun<T>& R, Raise&& RaiseNoMemory) {
  std::vector<T> copy = RunCopy<T>(R, RaiseNoMemory);
  SortArray(std::span<T>(copy), true);
  return copy;
}

// True when a value is NaN (never for integer values). An order statistic of
// values holding a NaN is NaN: a NaN has no place in the order, so wherever a
// sort or a selection happened to leave it the result would depend on the
// order of the input; the mean of such values is NaN too.
template <class T>
bool AnyNaN(std::span<const T> s) {
  if constexpr (std::is_floating_point_v<T>) {
    bool nan = false;
    for (const T x : s) nan |= x != x;
    return nan;
  } else {
    return false;
  }
}

// prob clamped into 0..100 (NaN counts as 0).
inline double ClampProb(double prob) {
  if (!(prob >= 0.0)) return 0.0;
  return prob > 100.0 ? 100.0 : prob;
}

// Interpolated percentile of the sorted values s0..s(n-1): position
// (n - 1) prob / 100 between its neighbours; prob already within 0..100.
// 0 for no values, NaN when a value is NaN.
template <class T>
double InterpolatedPercentileOfSorted(std::span<const T> s, double prob) {
  const size_t n = s.size();
  if (n == 0) return 0.0;
  if (AnyNaN(s)) return std::numeric_limits<double>::quiet_NaN();
  if (n == 1) return static_cast<double>(s[0]);
  if (prob == 100.0) return static_cast<double>(s[n - 1]);
  const double p = static_cast<double>(n - 1) * prob / 100.0;
  const double k = Trunc(p);
  const double f = Frac(p);
  // p < n - 1 in exact arithmetic; should rounding reach the end, the last value is it.
  if (k >= static_cast<double>(n - 1)) return static_cast<double>(s[n - 1]);
  const auto ik = static_cast<size_t>(k);
  const double sk = static_cast<double>(s[ik]);
  return sk + (static_cast<double>(s[ik + 1]) - sk) * f;
}

// Element of 0-based rank min(R(N prob / 100), N - 1) of Values (reordered by
// the selection), prob already within 0..100; 0 for no values, NaN when a
// value is NaN.
inline double RankSelect(std::vector<double>& Values, double prob) {
  const int n = static_cast<int>(Values.size());
  if (n == 0) return 0.0;
  if (AnyNaN(std::span<const double>(Values))) return std::numeric_limits<double>::quiet_NaN();
  int k = RoundToIntSaturated(static_cast<double>(n) * prob / 100.0);
  if (k > n - 1) k = n - 1;
  if (k < 0) k = 0;
  return QuickSelect(std::span<double>(Values), k, 0, n - 1);
}

// Rule of the quartiles: where a position falls before x1, TVector takes x1
// while TMatrix interpolates from x1 with weight 0 (x1 + (x2 - x1) 0).
struct TQuartileRule {
  bool InterpolateBeforeFirst = false;
};

// Quartiles of the sorted values x1..xN: positions (N + 1) q, q = 1/4, 1/2,
// 3/4, interpolated between neighbours; a position at or beyond xN takes xN.
// N = 1: all three are x1. False (outputs unchanged) for no values; all three
// NaN when a value is NaN.
template <class T>
bool QuartilesOfSorted(std::span<const T> x, TQuartileRule Rule, double& Q1, double& Q2, double& Q3) {
  const int n = static_cast<int>(x.size());
  if (n == 0) return false;
  if (AnyNaN(x)) {
    Q1 = Q2 = Q3 = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  auto at = [&x](int k) { return static_cast<double>(x[static_cast<size_t>(k - 1)]); };  // 1-based
  if (n < 2) {
    Q1 = Q2 = Q3 = at(1);
    return true;
  }
  auto quartile = [&](double q) {
    const double pos = (static_cast<double>(n) + 1.0) * q;
    int k = static_cast<int>(Trunc(pos));  // pos <= (2^31 + 1) * 0.75: fits
    double f = Frac(pos);
    if (k == 0) {
      if (!Rule.InterpolateBeforeFirst) return at(1);
      k = 1;
      f = 0.0;
    }
    if (k > n - 1) return at(n);
    return at(k) + (at(k + 1) - at(k)) * f;
  };
  Q1 = quartile(0.25);
  Q2 = quartile(0.5);
  Q3 = quartile(0.75);
  return true;
}

// Most frequent value of the sorted values (the first of the longest run of
// equal values); T{} for no values, NaN when a value is NaN.
template <class T>
T ModeOfSorted(std::span<const T> s) {
  if (s.empty()) return T{};
  if constexpr (std::is_floating_point_v<T>) {
    if (AnyNaN(s)) return std::numeric_limits<T>::quiet_NaN();
  }
  T best = s[0];
  size_t bestLen = 1;
  size_t runLen = 1;
  for (size_t i = 1; i < s.size(); ++i) {
    runLen = s[i] == s[i - 1] ? runLen + 1 : 1;
    if (runLen > bestLen) {
      bestLen = runLen;
      best = s[i];
    }
  }
  return best;
}

}  // namespace dari::detail
