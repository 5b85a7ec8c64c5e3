/*
 * Implements rank tests, runs tests, the two-sample t-test, one-way ANOVA, array percentiles and a
 * kernel density estimate. Wilcoxon critical values come from a fixed table or an exact count of
 * signed-rank sums, and a parabola in ln alpha is fitted through one row; above n = 100 a normal
 * approximation replaces them. The exact runs distribution sums binomial terms in logarithms from
 * one TLnBinom table per call. Several functions report invalid input through negative return
 * values.
 */
#include "dari/statis_tests/rank_runs_anova.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dari/base/constants.h"
#include "dari/math1/sorting.h"
#include "dari/math2/curve_fit.h"
#include "dari/platform/extended.h"
#include "dari/statis/distributions.h"

namespace dari {

namespace {

// Two-sided levels of the columns of the Wilcoxon table.
constexpr std::array<double, 5> kWilcoxonAlpha = {0.10, 0.05, 0.02, 0.01, 0.001};

// One table row: the sample size and the critical T for each level of kWilcoxonAlpha, in the same
// order.
struct TWilcoxonRow {
  int n;
  std::array<int, 5> T;
};
// The tabulated rows; the rows between them are computed exactly (WilcoxonExactRow).
// Columns a sample of n cannot reach (n = 8: the last two, n = 9 and 10: the last) are
// never read.
constexpr TWilcoxonRow kWilcoxonRows[] = {
    {8, {5, 3, 1, 0, 0}},
    {9, {8, 5, 3, 1, 0}},
    {10, {10, 8, 5, 3, 0}},
    {11, {13, 10, 7, 5, 0}},
    {12, {17, 13, 9, 7, 1}},
    {13, {21, 17, 12, 9, 2}},
    {14, {25, 21, 15, 12, 4}},
    {15, {30, 25, 19, 15, 6}},
    {16, {35, 29, 23, 19, 8}},
    {17, {41, 34, 27, 23, 11}},
    {18, {47, 40, 32, 27, 14}},
    {19, {53, 46, 37, 32, 18}},
    {20, {60, 52, 43, 37, 21}},
    {21, {67, 58, 49, 42, 25}},
    {22, {75, 65, 55, 48, 30}},
    {30, {151, 137, 120, 109, 78}},
    {40, {286, 264, 238, 220, 172}},
    {50, {466, 434, 397, 373, 304}},
    {60, {690, 648, 600, 567, 476}},
    {70, {960, 907, 846, 805, 689}},
    {80, {1276, 1211, 1136, 1086, 943}},
    {90, {1638, 1560, 1471, 1410, 1240}},
    {99, {2003, 1913, 1810, 1740, 1543}},
    {100, {2045, 1955, 1850, 1779, 1578}},
};

// Exact critical values for n pairs: for each level, the largest T with
// P(T' <= T) <= level/2, from the null distribution of the signed-rank sum (the number
// of subsets of 1..n with each sum, built one rank at a time).
std::array<int, 5> WilcoxonExactRow(int n) {
  const int maxSum = n * (n + 1) / 2;
  std::vector<Extended> count(static_cast<size_t>(maxSum) + 1, 0.0L);
  count[0] = 1.0L;
  // Each rank k is added once, as in a 0/1 knapsack: s runs downwards so count[s - k] does not yet
  // include k, and k(k + 1)/2 is the largest sum ranks 1..k reach. Example n = 3: sums 0..6 get
  // counts 1, 1, 1, 2, 1, 1, 1.
  for (int k = 1; k <= n; ++k)
    for (int s = k * (k + 1) / 2; s >= k; --s)
      count[static_cast<size_t>(s)] += count[static_cast<size_t>(s - k)];
  std::array<int, 5> row{};
  for (size_t j = 0; j < kWilcoxonAlpha.size(); ++j) {
    // ldexp scales level/2 by 2^n, the number of equally likely sign patterns, so counts are
    // compared without dividing. Example n = 8 at 0.10: limit 12.8; cumulative counts 1, 2, 3, 5,
    // 7, 10, 14 first exceed it at s = 6, so T = 5 as in the table.
    const Extended limit = std::ldexp(static_cast<Extended>(kWilcoxonAlpha[j]) / 2.0L, n);
    Extended cum = 0.0L;
    // T stays -1 when even the sum 0 exceeds the limit.
    int T = -1;
    for (int s = 0; s <= maxSum; ++s) {
      cum += count[static_cast<size_t>(s)];
      if (cum > limit) break;
      T = s;
    }
    row[j] = T;
  }
  return row;
}

// Rows listed in kWilcoxonRows are used as they stand; other n, such as 23..29, are counted
// exactly.
std::array<int, 5> WilcoxonRow(int n) {
  for (const TWilcoxonRow& row : kWilcoxonRows)
    if (row.n == n) return row.T;
  return WilcoxonExactRow(n);
}

// Largest n for which ExactRunsTest tabulates ln n! (beyond, LnBinomCoeff).
constexpr int kLnFactTableMax = 100000;

// ln C(n, k) from a table of ln i! (exact to rounding), or from LnBinomCoeff when n is
// too large for a table.
class TLnBinom {
 public:
  explicit TLnBinom(int nMax) {
    // Above kLnFactTableMax the table stays empty and every coefficient comes from LnBinomCoeff.
    if (nMax <= kLnFactTableMax) {
      FLnFact.assign(static_cast<size_t>(nMax) + 1, 0.0L);
      for (int i = 2; i <= nMax; ++i)
        FLnFact[static_cast<size_t>(i)] =
            FLnFact[static_cast<size_t>(i - 1)] + std::log(static_cast<Extended>(i));
    }
  }
  // -inf (a zero coefficient) for k < 0, n < 0 or k > n.
  Extended operator()(int n, int k) const {
    // Minus infinity becomes a zero term after exp, so impossible run counts drop out of the sums
    // in ExactRunsTest.
    if (n < 0 || k < 0 || k > n) return -INFINITY;
    if (FLnFact.empty()) return LnBinomCoeff(n, k);
    return FLnFact[static_cast<size_t>(n)] - FLnFact[static_cast<size_t>(k)] -
           FLnFact[static_cast<size_t>(n - k)];
  }

 private:
  std::vector<Extended> FLnFact;
};

}  // namespace

int WilcoxonSRQuantile(int n, double alpha, bool TwoSided) {
  // A NaN alpha fails both comparisons and is rejected.
  if (n < 8 || n > 1000000 || !(alpha >= 0.000499999 && alpha <= 0.20000001)) return -1;
  double T = 0.0;
  if (n > 100) {
    // Normal approximation: mean n(n + 1)/4 minus z standard deviations. Example n = 200,
    // two-sided 0.05: 10050 - 1.96 * 819.56 = 8443.7, rounded to 8444.
    const double z = TwoSided ? -nDistriQuantile(alpha / 2.0) : -nDistriQuantile(alpha);
    const double dn = n;
    T = std::nearbyint(dn * (dn + 1.0) / 4.0 - z * std::sqrt(dn * (dn + 1.0) * (2.0 * dn + 1.0) / 24.0));
  } else {
    const std::array<int, 5> row = WilcoxonRow(n);
    // Columns beyond a sample's reach are skipped: three are used for n = 8, four for n = 9 and
    // 10, all five from 11; the parabola T(ln alpha) is fitted through them.
    const int used = n == 8 ? 3 : (n <= 10 ? 4 : 5);
    TCurveFit fit;
    for (int j = 0; j < used; ++j)
      fit.EnterStatValue(std::log(kWilcoxonAlpha[static_cast<size_t>(j)]), row[static_cast<size_t>(j)]);
    double k0 = 0.0, k1 = 0.0, k2 = 0.0, quality = 0.0;
    fit.CalcParabolFit(k0, k1, k2, quality);
    // The table columns are two-sided levels, so a one-sided alpha is looked up at 2 alpha.
    const double la = std::log(TwoSided ? alpha : 2.0 * alpha);
    T = std::max(0.0, std::nearbyint(k0 + k1 * la + k2 * la * la));
  }
  // Also catches NaN and results too large for int.
  if (!(T >= 0.0 && T <= INT_MAX)) return -1;
  return static_cast<int>(T);
}

// P(R <= runs) for A items of one kind and B of the other in random order. Even r = 2k adds 2
// C(A-1, k-1) C(B-1, k-1)/C(A+B, A); odd r = 2k + 1 adds the two mixed products. Example A = B =
// 2: r = 2, 3, 4 give 2/6 each, summing to 1.
double ExactRunsTest(int A, int B, int runs) {
  if (A < 0 || B < 0 || runs < 2) return 0.0;
  // The sum is symmetric in A and B; swapping makes A the smaller, which sets the cap 2A + 1.
  if (A > B) std::swap(A, B);
  const int64_t total = static_cast<int64_t>(A) + B;
  if (total > INT_MAX) return 0.0;
  const TLnBinom lnC(static_cast<int>(total));
  const Extended lnAll = lnC(static_cast<int>(total), A);
  // R cannot exceed 2 A + 1; the sum stops there.
  const int64_t last = std::min<int64_t>(runs, 2 * static_cast<int64_t>(A) + 1);
  Extended p = 0.0L;
  for (int64_t r = 2; r <= last; ++r) {
    const int k = static_cast<int>(r / 2);
    if (r % 2 == 0) {
      p += 2.0L * std::exp(lnC(A - 1, k - 1) + lnC(B - 1, k - 1) - lnAll);
    } else {
      p += std::exp(lnC(A - 1, k) + lnC(B - 1, k - 1) - lnAll) +
           std::exp(lnC(A - 1, k - 1) + lnC(B - 1, k) - lnAll);
    }
  }
  // Clipped at 1 against rounding in the summed exponentials.
  return static_cast<double>(std::min(p, 1.0L));
}

namespace {

// Mean and variance (divisor n - 1) of n values, summed in Extended.
void MeanAndVariance(std::span<const double> x, Extended& mean, Extended& variance) {
  // The divisor n - 1 needs at least two values; Perform2SampleTTest checks that before calling.
  Extended sum = 0.0L;
  for (double v : x) sum += v;
  mean = sum / static_cast<Extended>(x.size());
  Extended ss = 0.0L;
  for (double v : x) ss += (v - mean) * (v - mean);
  variance = ss / static_cast<Extended>(x.size() - 1);
}

std::span<const double> Values(const TVector* v) {
  // A view of the first NrOfElem stored values.
  return std::as_const(*v).Storage().first(static_cast<size_t>(v->NrOfElem()));
}

}  // namespace

// Returns the p-value of t: -1 for null input, an unknown version, fewer than two values or
// unequal paired sizes; -2 when the standard error is not positive, with t and the p-value left
// uncomputed. One-sided uses the upper tail at t.
double Perform2SampleTTest(const TVector* Data1, const TVector* Data2, TtTestVersion Version, bool TwoSided,
                           double& Mean1, double& StdDev1, double& Mean2, double& StdDev2, double& MeanDiff,
                           double& StdErr, double& t, int& df) {
  if (!Data1 || !Data2 || Version > ttHeteroScedastic) return -1.0;
  const std::span<const double> x = Values(Data1), y = Values(Data2);
  const size_t n1 = x.size(), n2 = y.size();
  if (n1 < 2 || n2 < 2 || (Version == ttPaired && n1 != n2)) return -1.0;
  Extended m1 = 0, v1 = 0, m2 = 0, v2 = 0;
  MeanAndVariance(x, m1, v1);
  MeanAndVariance(y, m2, v2);
  Extended diff = m1 - m2, se = 0.0L;
  if (Version == ttPaired) {
    std::vector<double> d(n1);
    for (size_t i = 0; i < n1; ++i) d[i] = x[i] - y[i];
    Extended vd = 0;
    // Paired: the mean and variance of the differences replace diff; se = s_d/sqrt(n) and df = n -
    // 1.
    MeanAndVariance(d, diff, vd);
    se = std::sqrt(vd / n1);
    df = static_cast<int>(n1 - 1);
  } else if (Version == ttHomoScedastic) {
    // Pooled variance with n1 + n2 - 2 degrees of freedom.
    const Extended pooled = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2);
    se = std::sqrt(pooled * (1.0L / n1 + 1.0L / n2));
    df = static_cast<int>(std::min<size_t>(n1 + n2 - 2, INT_MAX));
  } else {
    const Extended a = v1 / n1, b = v2 / n2;
    se = std::sqrt(a + b);
    // Welch-Satterthwaite degrees of freedom, truncated to an int.
    const Extended welch = (a + b) * (a + b) / (a * a / (n1 - 1) + b * b / (n2 - 1));
    // NaN (both variances 0) and values beyond int end at the limits.
    df = welch >= static_cast<Extended>(INT_MAX) ? INT_MAX : (welch >= 1.0L ? static_cast<int>(welch) : 1);
  }
  Mean1 = static_cast<double>(m1);
  StdDev1 = static_cast<double>(std::sqrt(v1));
  Mean2 = static_cast<double>(m2);
  StdDev2 = static_cast<double>(std::sqrt(v2));
  MeanDiff = static_cast<double>(diff);
  StdErr = static_cast<double>(se);
  if (!(se > 0.0L)) return -2.0;
  t = static_cast<double>(diff / se);
  // Two-sided doubles the upper tail of |t|, capped at 1.
  if (TwoSided) return std::min(1.0, 2.0 * (1.0 - tDistriIntegral(std::fabs(t), df)));
  return 1.0 - tDistriIntegral(t, df);
}

double Perform2SampleTTest(const TVector* Data1, const TVector* Data2, TtTestVersion Version, bool TwoSided) {
  double m1 = 0, s1 = 0, m2 = 0, s2 = 0, diff = 0, se = 0, t = 0;
  int df = 0;
  return Perform2SampleTTest(Data1, Data2, Version, TwoSided, m1, s1, m2, s2, diff, se, t, df);
}

// U counts pairs with x above y, ties as half. Example x = {1, 3}, y = {2, 3}: 1 adds 0 and 3 adds
// 1 + 0.5, so U = 1.5.
double PerformMannWhitneyUTest(const TVector* Data1, const TVector* Data2, bool TwoSided, double& U) {
  U = 0.0;
  if (!Data1 || !Data2) return -1.0;
  const std::span<const double> x = Values(Data1), y = Values(Data2);
  const int64_t pairs = static_cast<int64_t>(x.size()) * static_cast<int64_t>(y.size());
  if (pairs > INT_MAX) return -1.0;
  auto isNaN = [](double v) { return std::isnan(v); };
  // NaN has no order for the sort and the binary searches, so such samples get -1.
  if (std::any_of(x.begin(), x.end(), isNaN) || std::any_of(y.begin(), y.end(), isNaN)) return -1.0;
  // U by binary searches in the sorted second sample: for each x, the values below it
  // and the values equal to it.
  std::vector<double> ys(y.begin(), y.end());
  std::sort(ys.begin(), ys.end());
  Extended u = 0.0L;
  for (double v : x) {
    const auto lo = std::lower_bound(ys.begin(), ys.end(), v);
    const auto hi = std::upper_bound(lo, ys.end(), v);
    u += static_cast<Extended>(lo - ys.begin()) + 0.5L * static_cast<Extended>(hi - lo);
  }
  U = static_cast<double>(u);
  const int nA = static_cast<int>(x.size()), nB = static_cast<int>(y.size());
  const double total = static_cast<double>(pairs);
  // By symmetry P(U' >= U) = P(U' <= total - U); floor turns a half-integer bound into an integer
  // one. Example total 4, U = 1.5: floor(2.5) = 2.
  const double upper = UDistriIntegral(nA, nB, static_cast<int>(std::floor(total - U)));  // P(U' >= U)
  if (!TwoSided) return upper;
  const double lower = UDistriIntegral(nA, nB, static_cast<int>(std::floor(U)));  // P(U' <= U)
  // Two-sided doubles the smaller tail, capped at 1.
  return std::min(1.0, 2.0 * std::min(lower, upper));
}

bool RunsTest(const TBitFld* Bits, double& p) {
  p = -1.0;
  if (!Bits || Bits->Size() < 0) return false;
  int a = 0, b = 0, changes = 0;
  // Size() is the last bit index, so Size() + 1 bits are read; a counts set bits, b clear ones,
  // and R is one more than the number of changes.
  for (int i = 0; i <= Bits->Size(); ++i) {
    const bool bit = Bits->GetBit(i);
    (bit ? a : b) += 1;
    if (i > 0 && bit != Bits->GetBit(i - 1)) ++changes;
  }
  const int R = changes + 1;
  // Above 25 of either kind: normal approximation with mean 2ab/n + 1, taking the lower tail for z
  // <= 0 and the upper one otherwise.
  if (a > 25 || b > 25) {
    const double da = a, db = b, ab = 2.0 * da * db, n = da + db;
    const double sd = std::sqrt(ab * (ab - da - db) / (n * n * (n - 1.0)));
    // sd is 0 when one kind is absent (ab = 0); p is then 0 and true is returned.
    if (sd == 0.0) {
      p = 0.0;
      return true;
    }
    const double z = (R - ab / n - 1.0) / sd;
    p = z <= 0.0 ? nDistriIntegral(z) : 1.0 - nDistriIntegral(z);
  } else {
    // Small counts: the exact P(R <= observed runs); ExactRunsTest orders the counts itself.
    p = ExactRunsTest(b, a, R);
  }
  return p < 0.05;
}

bool RunsTestSerial(const TVector* Data, double& p) {
  p = -1.0;
  if (!Data) return false;
  const int n = Data->NrOfElem();
  double q1 = 0.0, median = 0.0, q3 = 0.0;
  // A failing Quartiles leaves p at -1 and returns false.
  if (!Data->Quartiles(1, n, q1, median, q3)) return false;
  TBitFld bits;
  bits.SetSize(n - 1);
  // Values equal to the median count as below it.
  for (int i = 1; i <= n; ++i) bits.SetBit(i - 1, Data->GetVal(i) > median);
  return RunsTest(&bits, p);
}

// One-way ANOVA of Data by the labels in Groups. Example: data 1, 2, 3, 4 in groups 1, 1, 2, 2
// give C = 100/4 = 25, B = 9/2 + 49/2 = 29 and S = 30, so SSbetween 4, SSwithin 1 and F = 4/0.5 =
// 8 with 1 and 2 df.
double Anova1F(const TVector* Data, const TIntVector* Groups, double& SSbetween, double& SSwithin,
               double& SStotal, int& dfBetween, int& dfWithin, int& dfTotal, double& F) {
  if (!Data || !Groups) return -1.0;
  const int N = Data->NrOfElem();
  std::unordered_map<int32_t, size_t> index;  // label -> group, in order of appearance
  std::vector<Extended> sum;
  std::vector<int> count;
  Extended T = 0.0L, S = 0.0L;
  for (int i = 1; i <= N; ++i) {
    const Extended x = Data->GetVal(i);
    // A new label gets the next group number and a zero sum and count.
    const auto [it, added] = index.try_emplace(Groups->GetVal(i), sum.size());
    if (added) {
      sum.push_back(0.0L);
      count.push_back(0);
    }
    sum[it->second] += x;
    count[it->second] += 1;
    T += x;
    S += x * x;
  }
  const int g = static_cast<int>(sum.size());
  if (g <= 1) return -1.0;
  // With one value in every group there are no within-group degrees of freedom.
  if (g >= N) return -2.0;
  const Extended C = T * T / N;
  Extended B = 0.0L;
  for (size_t j = 0; j < sum.size(); ++j) B += sum[j] * sum[j] / count[j];
  SSbetween = static_cast<double>(B - C);
  SSwithin = static_cast<double>(S - B);
  SStotal = static_cast<double>(S - C);
  dfBetween = g - 1;
  dfWithin = N - g;
  dfTotal = N - 1;
  const double MSB = static_cast<double>((B - C) / (g - 1));
  const double MSW = static_cast<double>((S - B) / (N - g));
  // No variation within groups: -3 and F = 0 when the group means also agree, else F is set to
  // uc_MaxReal and the p-value is 0.
  if (MSW == 0.0) {
    if (MSB == 0.0) {
      F = 0.0;
      return -3.0;
    }
    F = static_cast<double>(uc_MaxReal);
    return 0.0;
  }
  F = MSB / MSW;
  return 1.0 - FDistriIntegral(F, g - 1, N - g);
}

// Returns 0 with Value set, or an error code; when several checks fail the last one decides, so -2
// (percentile) wins over -3 (order), which wins over -1 (range).
int PercentileOfArray(TDoubleArray& Data, double Percentile, int FirstIx, int LastIx, double& Value) {
  Value = 0.0;
  int code = 0;
  const int64_t length = static_cast<int64_t>(Data.size());
  if (FirstIx < 0 || FirstIx >= length || LastIx < 0 || LastIx >= length) code = -1;
  if (LastIx < FirstIx) code = -3;
  if (!(Percentile >= 0.0 && Percentile <= 100.0)) code = -2;
  if (code != 0) return code;
  const int count = LastIx - FirstIx + 1;
  // The rank counts from the start of the stretch; past its end it is the largest value.
  const int k = std::min(static_cast<int>(std::nearbyint(Percentile / 100.0 * count)), count - 1);
  // A NaN has no rank: the percentile of a stretch holding one is NaN.
  for (int i = FirstIx; i <= LastIx; ++i)
    if (std::isnan(Data[static_cast<size_t>(i)])) {
      Value = std::numeric_limits<double>::quiet_NaN();
      return 0;
    }
  // QuickSelect is given absolute indices: rank FirstIx + k inside FirstIx..LastIx.
  Value = QuickSelect(std::span<double>(Data), FirstIx + k, FirstIx, LastIx);
  return 0;
}

// Sorts Data ascending in place, then fills Density with NumSteps + 1 values of a Gaussian kernel
// estimate at evenly spaced points from RangeLow to RangeHigh, each data value with its own
// bandwidth. MinIx and MaxIx receive the 1-based positions of the smallest and largest value.
void EstimateProbDensity(TVector* Data, TVector* Density, double RangeLow, double RangeHigh, double BwFactor,
                         double Window, int NumSteps, int& MinIx, int& MaxIx,
                         const TProbDensityFeedback& Feedback) {
  if (!Data || !Density) return;
  NumSteps = std::clamp(NumSteps, 10, 10000);
  if (!(BwFactor > 0.0)) BwFactor = 1.0;
  Window = std::fabs(Window);
  Data->SortElems(true, 0, 0);
  const int N = Data->NrOfElem();
  // A copy: Density may be Data itself.
  const std::vector<double> x(Data->Storage().begin(), Data->Storage().begin() + N);
  double step = 0.0;
  const double steps = static_cast<double>(N) + NumSteps + 1.0;  // one report per value and per point
  auto report = [&] {
    step += 1.0;
    if (Feedback) Feedback(nullptr, step, step / steps * 100.0);
  };

  // Bandwidth of each value: BwFactor times the mean gap between sorted neighbours that
  // both lie inside the window around it.
  std::vector<double> bw(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) {
    const double xi = x[static_cast<size_t>(i)];
    double sum = 0.0;
    int c = 0;
    // Walks outward from value i while neighbours stay inside the window, summing the gaps passed.
    // Example x = 0, 1, 3 with Window 2.5, at x = 1: gaps 2 and 1, c = 2, s = 1.5.
    for (int j = i + 1; j < N && std::fabs(x[static_cast<size_t>(j)] - xi) < Window; ++j) {
      sum += std::fabs(x[static_cast<size_t>(j)] - x[static_cast<size_t>(j - 1)]);
      ++c;
    }
    for (int j = i - 1; j >= 0 && std::fabs(x[static_cast<size_t>(j)] - xi) < Window; --j) {
      sum += std::fabs(x[static_cast<size_t>(j + 1)] - x[static_cast<size_t>(j)]);
      ++c;
    }
    double s = Window;
    // With no neighbour in the window s is the window itself; with only equal neighbours it is
    // Window/c.
    if (c > 0) s = sum > 0.0 ? sum / c : Window / c;
    const double b = BwFactor * s;
    // A zero product falls back to BwFactor, which is positive by now, so the kernel never divides
    // by 0.
    bw[static_cast<size_t>(i)] = b != 0.0 ? b : BwFactor;
    report();
  }

  Density->Resize(NumSteps + 1);
  const std::span<double> out = Density->Storage();
  double largest = 0.0;
  double smallest = static_cast<double>(uc_MaxDouble);
  for (int k = 0; k <= NumSteps; ++k) {
    const double xk = RangeLow + k * (RangeHigh - RangeLow) / NumSteps;
    double sum = 0.0;
    for (int j = 0; j < N; ++j) {
      const double b = bw[static_cast<size_t>(j)];
      const double u = (xk - x[static_cast<size_t>(j)]) / b;
      sum += std::exp(-0.5 * u * u) / b;
    }
    const double value = static_cast<double>(uc_sqrt2pitom1) * sum / N;
    out[static_cast<size_t>(k)] = value;
    // Strict comparisons keep the first grid point at an extreme; MaxIx is written only when some
    // value exceeds 0.
    if (value > largest) {
      largest = value;
      MaxIx = k + 1;
    }
    if (value < smallest) {
      smallest = value;
      MinIx = k + 1;
    }
    report();
  }
  Density->SetIsEmpty(false);
  Density->Changed();
}

}  // namespace dari
