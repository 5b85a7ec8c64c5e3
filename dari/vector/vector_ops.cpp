// The shared statistics, arithmetic, search and reordering of TVector and
// TIntVector (declared in internal/vector_ops.h), instantiated for both.
#include "dari/vector/internal/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "dari/base/constants.h"
#include "dari/math1/internal/comb_sort.h"
#include "dari/math1/internal/run_stats.h"
#include "dari/math1/sorting.h"
#include "dari/platform/extended.h"
#include "dari/platform/numeric.h"
#include "dari/platform/uniform_random.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari::detail {
namespace {

// Element arithmetic: IEEE for doubles, two's-complement wrap-around for int32.
inline double ElemAdd(double a, double b) { return a + b; }
// For int32 the results wrap, so an overflow gives a defined value instead of undefined behaviour.
inline int32_t ElemAdd(int32_t a, int32_t b) { return WrapAdd(a, b); }
inline double ElemSub(double a, double b) { return a - b; }
inline int32_t ElemSub(int32_t a, int32_t b) { return WrapSub(a, b); }
inline double ElemMul(double a, double b) { return a * b; }
inline int32_t ElemMul(int32_t a, int32_t b) { return WrapMul(a, b); }
inline double ElemAbs(double a) { return std::fabs(a); }
// Under wrap-around negation, -2147483648 has no positive counterpart and maps to itself.
inline int32_t ElemAbs(int32_t a) { return a < 0 ? WrapNeg(a) : a; }

// Accumulator of a T-typed sum: double, or uint32_t whose wrap-around is the
// int32 two's-complement result in any order of summation.
template <class T>
using SumAcc = std::conditional_t<std::is_integral_v<T>, uint32_t, double>;

// For example, a uint32_t total of 4294967295 converts to int32 -1, the same as wrapped int32
// additions would give.
template <class T>
inline T FromAcc(SumAcc<T> a) {
  return static_cast<T>(a);  // modular for integers (C++20)
}

// |a - b| as a number, without overflow for integers.
inline double Distance(double a, double b) { return std::fabs(a - b); }
// Subtracting in 64 bits avoids int32 overflow. For 2147483647 and -2147483648 the distance is
// 4294967295, which the double holds exactly.
inline double Distance(int32_t a, int32_t b) {
  return static_cast<double>(std::llabs(static_cast<int64_t>(a) - static_cast<int64_t>(b)));
}

}  // namespace

// ---- Statistics ------------------------------------------------------------------

// The run of elements LowElem..HighElem after the range rule.
template <class T, class Derived>
TRun<T> TVectorOps<T, Derived>::ElemRun(int LowElem, int HighElem) const {
  // The 1-based bounds become a pointer offset of LowElem - 1 and a count of HighElem - LowElem +
  // 1. For example, 2..4 gives offset 1 and three elements.
  this->MakeValidElemRange(LowElem, HighElem);
  return ContiguousRun(this->FVec.data() + (LowElem - 1), static_cast<int64_t>(HighElem - LowElem + 1));
}

template <class T, class Derived>
void TVectorOps<T, Derived>::MeanVar(int LowElem, int HighElem, double& Mean, double& Variance) const {
  RunMeanVar(ElemRun(LowElem, HighElem), TMeanVarRule{.ClampNegative = true}, Mean, Variance);
}

template <class T, class Derived>
void TVectorOps<T, Derived>::MinMax(int LowElem, int HighElem, T& Minimum, T& Maximum, int& MinIx,
                                    int& MaxIx) const {
  this->MakeValidElemRange(LowElem, HighElem);
  // The starting values come from Derived. Strict < and > keep the first index of tied values: for
  // 3, 1, 1 MinIx is 2. An index stays 0 if no element beats its starting value.
  Minimum = Derived::MinMaxStartMin;
  Maximum = Derived::MinMaxStartMax;
  MinIx = 0;
  MaxIx = 0;
  for (int i = LowElem; i <= HighElem; ++i) {
    const T v = this->FVec[static_cast<size_t>(i - 1)];
    if (v < Minimum) {
      Minimum = v;
      MinIx = i;
    }
    if (v > Maximum) {
      Maximum = v;
      MaxIx = i;
    }
  }
}

// Runs the indexed overload and discards the two indices.
template <class T, class Derived>
void TVectorOps<T, Derived>::MinMax(int LowElem, int HighElem, T& Minimum, T& Maximum) const {
  int minIx, maxIx;
  MinMax(LowElem, HighElem, Minimum, Maximum, minIx, maxIx);
}

template <class T, class Derived>
T TVectorOps<T, Derived>::Sum(int LowElem, int HighElem) const {
  this->MakeValidElemRange(LowElem, HighElem);
  const T* x = this->FVec.data() + (LowElem - 1);
  // For int32 the lanes add in uint32_t, so overflow wraps. For example, 2147483647 + 1 returns
  // -2147483648.
  return FromAcc<T>(LaneSum<SumAcc<T>>(HighElem - LowElem + 1,
                                       [x](std::ptrdiff_t i) { return static_cast<SumAcc<T>>(x[i]); }));
}

// A sorted (ascending, with SortArray) copy of a range, for the order statistics.
template <class T, class Derived>
std::vector<T> TVectorOps<T, Derived>::SortedElems(int LowElem, int HighElem) const {
  // The lambda is the action taken when the sorted copy cannot be allocated. It raises the
  // vector's error with the component name.
  return SortedRunCopy(ElemRun(LowElem, HighElem), [this] { this->RaiseError("not enough memory on heap"); });
}

template <class T, class Derived>
double TVectorOps<T, Derived>::Percentile(double prob, int LowElem, int HighElem) const {
  // NaN returns NaN before any sorting. Other probabilities are clamped, so 150 is treated as 100
  // and -3 as 0.
  if (std::isnan(prob)) return std::numeric_limits<double>::quiet_NaN();
  prob = std::clamp(prob, 0.0, 100.0);
  const std::vector<T> s = SortedElems(LowElem, HighElem);
  return InterpolatedPercentileOfSorted(std::span<const T>(s), prob);
}

template <class T, class Derived>
bool TVectorOps<T, Derived>::Quartiles(int LowElem, int HighElem, double& Q1, double& Q2, double& Q3) const {
  // The outputs start at 0, and the bool from QuartilesOfSorted is returned unchanged.
  Q1 = Q2 = Q3 = 0.0;
  const std::vector<T> s = SortedElems(LowElem, HighElem);
  return QuartilesOfSorted(std::span<const T>(s), TQuartileRule{}, Q1, Q2, Q3);
}

template <class T, class Derived>
T TVectorOps<T, Derived>::Mode(int LowElem, int HighElem) const {
  const std::vector<T> s = SortedElems(LowElem, HighElem);
  return ModeOfSorted(std::span<const T>(s));
}

template <class T, class Derived>
double TVectorOps<T, Derived>::GeometricMean(int LowElem, int HighElem) const {
  // The lambda is called for a negative element and raises the vector's error with this text.
  return RunGeometricMean(ElemRun(LowElem, HighElem), TSumOrder::Lanes,
                          [this] { this->RaiseError("negative argument passed to GeometricMean"); });
}

template <class T, class Derived>
double TVectorOps<T, Derived>::HarmonicMean(int LowElem, int HighElem) const {
  return RunHarmonicMean(ElemRun(LowElem, HighElem), TSumOrder::Lanes,
                         [this] { this->RaiseError("negative or zero argument passed to HarmonicMean"); });
}

template <class T, class Derived>
void TVectorOps<T, Derived>::SkewKurt(int LowElem, int HighElem, double& Skewness, double& Kurtosis) const {
  RunSkewKurt<Extended>(ElemRun(LowElem, HighElem), kVectorSkewKurtRule, Skewness, Kurtosis);
}

template <class T, class Derived>
void TVectorOps<T, Derived>::SkewKurtSample(int LowElem, int HighElem, double& Skewness,
                                            double& Kurtosis) const {
  const TRun<T> run = ElemRun(LowElem, HighElem);
  double g1, g2;
  // The population values g1 and g2 come first. SampleSkewKurt then converts them using the
  // element count and whether RunSkewKurt reported a full result.
  const bool full = RunSkewKurt<Extended>(run, kVectorSkewKurtRule, g1, g2);
  SampleSkewKurt(kVectorSkewKurtRule, full, run.Size(), g1, g2, Skewness, Kurtosis);
}

// ---- Element-wise arithmetic ---------------------------------------------------------

template <class T, class Derived>
void TVectorOps<T, Derived>::Add(const Derived* OtherVec) {
  if (OtherVec == nullptr) return;
  // Unequal sizes throw through RaiseError before any element changes. A null OtherVec is ignored
  // and fires no event.
  if (OtherVec->NrOfElem() != this->FNElem) this->RaiseError("vectors have different dimensions");
  const T* y = OtherVec->Storage().data();
  T* x = this->FVec.data();
  for (int i = 0; i < this->FNElem; ++i) x[i] = ElemAdd(x[i], y[i]);
  this->Changed();
}

template <class T, class Derived>
void TVectorOps<T, Derived>::Subtract(const Derived* OtherVec) {
  if (OtherVec == nullptr) return;
  if (OtherVec->NrOfElem() != this->FNElem) this->RaiseError("vectors have different dimensions");
  const T* y = OtherVec->Storage().data();
  T* x = this->FVec.data();
  for (int i = 0; i < this->FNElem; ++i) x[i] = ElemSub(x[i], y[i]);
  this->Changed();
}

template <class T, class Derived>
void TVectorOps<T, Derived>::SMult(T scalar) {
  // Multiplies in place with the element rule: IEEE for doubles, wrap-around for int32.
  for (T& x : this->FVec) x = ElemMul(x, scalar);
  this->Changed();
}

template <class T, class Derived>
void TVectorOps<T, Derived>::AbsVal() {
  for (T& x : this->FVec) x = ElemAbs(x);
  this->Changed();
}

// ---- Products and distances -----------------------------------------------------------

template <class T, class Derived>
T TVectorOps<T, Derived>::DotProduct(const Derived* OtherVec) const {
  // A null OtherVec gives zero without any check of the sizes.
  if (OtherVec == nullptr) return T{};
  if (OtherVec->NrOfElem() != this->FNElem) this->RaiseError("vectors have different dimensions");
  const T* x = this->FVec.data();
  const T* y = OtherVec->Storage().data();
  // For int32 both the products and the sum wrap in uint32_t. For example, 65536 * 65536
  // contributes 0.
  return FromAcc<T>(LaneSum<SumAcc<T>>(this->FNElem, [x, y](std::ptrdiff_t i) {
    return static_cast<SumAcc<T>>(x[i]) * static_cast<SumAcc<T>>(y[i]);
  }));
}

template <class T, class Derived>
double TVectorOps<T, Derived>::EuclideanDistance(const Derived* OtherVec) const {
  if (OtherVec == nullptr) return 0.0;
  if (OtherVec->NrOfElem() != this->FNElem) {
    // This throws directly rather than through RaiseError, so the message carries no component
    // name.
    throw DARIVectorError("EuclideanDistance: dimensions of vectors do not match");
  }
  const T* x = this->FVec.data();
  const T* y = OtherVec->Storage().data();
  return std::sqrt(LaneSum<double>(this->FNElem, [x, y](std::ptrdiff_t i) {
    // The difference is taken in double, so integer elements cannot overflow here.
    const double d = static_cast<double>(x[i]) - static_cast<double>(y[i]);
    return d * d;
  }));
}

template <class T, class Derived>
double TVectorOps<T, Derived>::PearsonCorrCoeff(const Derived* OtherVec) const {
  // A null vector, unequal sizes or fewer than two elements all return 0.
  if (OtherVec == nullptr || OtherVec->NrOfElem() != this->FNElem || this->FNElem <= 1) return 0.0;
  const T* x = this->FVec.data();
  const T* y = OtherVec->Storage().data();
  // A single pass collects sum x, sum y, sum x², sum y² and sum xy.
  const auto s = LaneSums<double, 5>(this->FNElem, [x, y](std::ptrdiff_t i) {
    const double a = static_cast<double>(x[i]);
    const double b = static_cast<double>(y[i]);
    return std::array<double, 5>{a, b, a * a, b * b, a * b};
  });
  const double n = this->FNElem;
  const double sx = s[0], sy = s[1], sxx = s[2], syy = s[3], sxy = s[4];
  if (sxx <= 0.0 || syy <= 0.0) return 0.0;
  // qx is the sum of squared deviations. For x = 1, 2, 3 it is 14 - 36 / 3 = 2.
  const double qx = sxx - sx * sx / n;
  const double qy = syy - sy * sy / n;
  // A constant vector has no spread, so it returns 0 instead of dividing by zero.
  if (qx == 0.0 || qy == 0.0) return 0.0;
  return (sxy - sx * sy / n) / std::sqrt(std::fabs(qx * qy));
}

template <class T, class Derived>
T TVectorOps<T, Derived>::Correlate(const Derived* OtherVec, int ElemShift) const {
  if (OtherVec == nullptr) return T{};
  // Element i meets OtherVec's element i + ElemShift; only i with that position
  // inside 1..m contribute a product, the rest meet the zero padding. Positions
  // are formed in 64 bits.
  const int64_t n = this->FNElem;
  const int64_t m = OtherVec->NrOfElem();
  // Worked example with n = 3, m = 4 and ElemShift = 2: first = max(1, -1) = 1 and last = min(3,
  // 2) = 2, so elements 1 and 2 meet OtherVec's elements 3 and 4. With ElemShift = -1, first = 2
  // and last = 3.
  const int64_t first = std::max<int64_t>(1, 1 - static_cast<int64_t>(ElemShift));
  const int64_t last = std::min<int64_t>(n, m - static_cast<int64_t>(ElemShift));
  const T* x = this->FVec.data();
  const T* y = OtherVec->Storage().data();
  T result{};
  if (first <= last) {
    const T* xs = x + (first - 1);
    // OtherVec's offset is the own offset plus ElemShift. For first = 2 and ElemShift = -1 it is
    // 0, which is element 1.
    const T* ys = y + (first - 1 + ElemShift);
    result = FromAcc<T>(LaneSum<SumAcc<T>>(last - first + 1, [xs, ys](std::ptrdiff_t i) {
      return static_cast<SumAcc<T>>(xs[i]) * static_cast<SumAcc<T>>(ys[i]);
    }));
  }
  if constexpr (std::is_floating_point_v<T>) {
    // x * 0 is NaN for an infinite or NaN x: the padding keeps that rule.
    for (int64_t i = 1; i <= n; ++i) {
      // Only the padded positions are checked, because non-finite elements inside first..last
      // already carry NaN or infinity through the double products.
      if ((i < first || i > last) && !std::isfinite(x[i - 1])) {
        return std::numeric_limits<double>::quiet_NaN();
      }
    }
  }
  return result;
}

// ---- Searches --------------------------------------------------------------------------

template <class T, class Derived>
int TVectorOps<T, Derived>::Find(int LowElem, int HighElem, T value) const {
  this->MakeValidElemRange(LowElem, HighElem);
  // A strict < means the first of equally near elements wins. A NaN distance never compares less,
  // so it is never chosen.
  double best = static_cast<double>(uc_MaxDouble);
  int bestIx = 0;
  for (int i = LowElem; i <= HighElem; ++i) {
    const double d = Distance(this->FVec[static_cast<size_t>(i - 1)], value);
    if (d < best) {
      best = d;
      bestIx = i;
    }
  }
  return bestIx;
}

template <class T, class Derived>
int TVectorOps<T, Derived>::FindInSortedVector(bool Ascending, T Value) const {
  auto at = [this](int i) { return this->FVec[static_cast<size_t>(i - 1)]; };
  int lo = 1;
  int hi = this->FNElem;
  // The loop narrows lo and hi until they are equal or adjacent, then picks the nearer one, with a
  // tie going to hi. Example: ascending 1, 3, 5, 7 and Value 4. mid = 2 (3) sets lo = 2, mid = 3
  // (5) sets hi = 3, and both distances are 1, so the result is 3.
  while (hi - lo >= 2) {
    const int mid = lo + (hi - lo) / 2;  // (lo + hi) div 2 without overflow
    const T e = at(mid);
    if (e == Value) return mid;
    // For ascending data a smaller Value moves hi down. For descending data the same test sends it
    // the other way.
    if (Ascending == (Value < e)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return Distance(at(lo), Value) < Distance(at(hi), Value) ? lo : hi;
}

// ---- Reordering --------------------------------------------------------------------------

template <class T, class Derived>
void TVectorOps<T, Derived>::SortElems(bool Ascending, int RangeFirst, int RangeLast) {
  // The pair 0, 0 selects the whole vector.
  if (RangeFirst == 0 && RangeLast == 0) {
    RangeFirst = 1;
    RangeLast = this->FNElem;
  }
  // Bounds are exchanged and then clamped. For example, 5, 2 on four elements becomes 2..4.
  if (RangeLast < RangeFirst) std::swap(RangeFirst, RangeLast);
  RangeFirst = std::clamp(RangeFirst, 1, this->FNElem);
  RangeLast = std::clamp(RangeLast, 1, this->FNElem);
  // A range of fewer than two elements returns without sorting and without a Changed event.
  if (RangeLast - RangeFirst <= 0) return;
  T* data = this->FVec.data() + (RangeFirst - 1);
  const std::ptrdiff_t n = RangeLast - RangeFirst + 1;
  if (this->FOnSortExchange) {
    const int base = RangeFirst;
    const int size = this->FNElem;
    // A handler that resizes the vector moves its storage: the sort then ends.
    CombSortElems(data, n, Ascending, [this, base, data, size](std::ptrdiff_t i, std::ptrdiff_t j) {
      // i and j are 0-based within the run, so base + i is the 1-based element number passed to
      // SortExchange.
      this->SortExchange(0, base + static_cast<int>(i), base + static_cast<int>(j), 0, 0);
      // Returning false tells CombSortElems to stop, because the size or the storage address no
      // longer matches the one captured.
      return this->FNElem == size && this->FVec.data() + (base - 1) == data;
    });
  } else {
    CombSortElems(data, n, Ascending, NoSortExchange{});
  }
  this->Changed();
}

template <class T, class Derived>
void TVectorOps<T, Derived>::Mirror() {
  std::reverse(this->FVec.begin(), this->FVec.end());
  this->Changed();
}

template <class T, class Derived>
void TVectorOps<T, Derived>::ShuffleElems() {
  // Reseeds from the clock on every call. Then n swaps are made, each between two independently
  // drawn positions, which may coincide.
  RandomizeFromClock();
  const int32_t n = this->FNElem;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = UniformRandomInt(n);
    const int32_t j = UniformRandomInt(n);
    std::swap(this->FVec[static_cast<size_t>(i)], this->FVec[static_cast<size_t>(j)]);
  }
}

// Only these two element types are instantiated, for TVector and TIntVector.
template class TVectorOps<double, TVector>;
template class TVectorOps<int32_t, TIntVector>;

}  // namespace dari::detail
