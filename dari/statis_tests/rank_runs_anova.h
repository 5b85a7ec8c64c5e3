// Rank, runs and variance tests: the critical value of Wilcoxon's signed-rank
// statistic, runs tests for randomness, one-way analysis of variance, the percentile of
// a stretch of a plain array and a kernel estimate of a probability density.
//
// None of these functions raises an error of its own; invalid input gives the
// documented sentinel results. Anova1F passes on what FDistriIntegral raises.
#pragma once

#include <cstdint>
#include <functional>

#include "dari/base/bitfield.h"
#include "dari/base/types.h"
#include "dari/platform/component.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari {

// Versions of the two-sample t test: paired values, equal variances (pooled), unequal
// variances (Welch).
enum TtTestVersion : uint8_t { ttPaired, ttHomoScedastic, ttHeteroScedastic };
// Scaling modes of the PLS models (declared for the module's callers).
enum TPLSSclMode : uint8_t { scmCenter, scmStandardize };

// Critical value T of Wilcoxon's signed-rank statistic for n pairs at level alpha
// (two-sided, or one-sided when TwoSided is false): the null hypothesis is rejected
// when T <= the result. For 8 <= n <= 100 a parabola in ln(alpha) is fitted through the
// table row of n (two-sided levels 0.10, 0.05, 0.02, 0.01, 0.001; the columns a sample
// of n can reach) and evaluated at ln(alpha), ln(2 alpha) one-sided; a negative value
// becomes 0. Rows between the tabulated ones are the exact critical values: the largest
// T with P(T' <= T) <= level/2 under the null distribution. For n > 100 the normal
// approximation n(n+1)/4 - z sqrt(n(n+1)(2n+1)/24), rounded. -1 for n < 8,
// n > 1000000, alpha outside 0.0005 .. 0.2, or a value beyond the integer range.
int WilcoxonSRQuantile(int n, double alpha, bool TwoSided);

// Two-sample t test of the means of Data1 and Data2. Means and standard deviations
// (divisor n - 1) of both samples are returned; MeanDiff is mean1 - mean2 (the mean of
// the differences x_i - y_i when paired), StdErr its standard error, t = MeanDiff/StdErr
// with df degrees of freedom: n - 1 paired, n1 + n2 - 2 pooled, and for Welch's version
// the Welch-Satterthwaite value truncated to an integer (at least 1), which errs on the
// safe side. Result: the p-value, two-sided when TwoSided, else one-sided for
// mean1 > mean2; -1 for a null vector, fewer than 2 values in a sample (or, paired,
// samples of different sizes); -2 when the standard error is 0 (the outputs except t and
// the p-value are written). Outputs are written only when the result is not -1.
double Perform2SampleTTest(const TVector* Data1, const TVector* Data2, TtTestVersion Version, bool TwoSided,
                           double& Mean1, double& StdDev1, double& Mean2, double& StdDev2, double& MeanDiff,
                           double& StdErr, double& t, int& df);
// The same test giving the p-value (or the negative code) only.
double Perform2SampleTTest(const TVector* Data1, const TVector* Data2, TtTestVersion Version, bool TwoSided);

// Mann-Whitney U test (Wilcoxon rank-sum). U := the number of pairs (x from Data1, y from
// Data2) with x > y, ties counting 1/2. The p-value comes from the null distribution of
// U (UDistriIntegral: exact up to n1 n2 = 40000, which does not allow for ties): two-sided
// 2 min(P(U' <= U), P(U' >= U)) at most 1 when TwoSided, else P(U' >= U) (Data1 tends to
// be larger). -1 (U := 0) for a null vector, a NaN value or n1 n2 beyond the integer
// range.
double PerformMannWhitneyUTest(const TVector* Data1, const TVector* Data2, bool TwoSided, double& U);

// Runs test on bits 0..Bits->Size(): a = set bits, b = clear bits, R = changes + 1.
// With a > 25 or b > 25 the normal approximation (p one-sided in the direction of z;
// 0 when its standard deviation is 0), otherwise p := ExactRunsTest(b, a, R). Returns
// p < 0.05. A null bit field or one without bits gives p := -1 and false.
bool RunsTest(const TBitFld* Bits, double& p);

// Runs test on the signs of x_i - median (the median of TVector::Quartiles): bit i - 1
// is set when x_i > median. p := -1 and false for a null vector.
bool RunsTestSerial(const TVector* Data, double& p);

// P(R <= runs) for the number of runs R in a random arrangement of A and B items of
// two kinds. 0 for runs < 2 or a count below 0.
double ExactRunsTest(int A, int B, int runs);

// One-way analysis of variance of Data with group labels Groups (element i labels
// element i; groups in order of first appearance). Returns the p-value
// 1 - FDistriIntegral(F, g - 1, N - g); -1 for fewer than two groups (or a null vector),
// -2 for as many groups as values (outputs then unwritten); -3 with F := 0 when every
// group is constant and all means are equal; 0 with F := uc_MaxReal when the groups are
// constant but differ.
double Anova1F(const TVector* Data, const TIntVector* Groups, double& SSbetween, double& SSwithin,
               double& SStotal, int& dfBetween, int& dfWithin, int& dfTotal, double& F);

// Value := the value at position k = round(Percentile/100 * (LastIx - FirstIx + 1)) of
// the sorted stretch Data[FirstIx..LastIx] (0-based), counted from FirstIx and at most
// LastIx (so 100 % is the largest value); NaN when the stretch holds a NaN, whatever
// the order. The stretch may be reordered. Result 0, or -1
// (an index outside the array), -3 (LastIx < FirstIx), -2 (Percentile outside 0..100),
// the last failed check deciding; Value := 0 on failure.
int PercentileOfArray(TDoubleArray& Data, double Percentile, int FirstIx, int LastIx, double& Value);

// Progress callback of EstimateProbDensity: Sender (null), the step counter and the
// percentage done.
using TProbDensityFeedback = std::function<void(TObject* Sender, double Step, double Percent)>;

// Gaussian kernel estimate of the density of Data at NumSteps + 1 equidistant points
// from RangeLow to RangeHigh, written to Density (resized to NumSteps + 1 elements;
// OnChange once the values are written). NumSteps is clamped to 10..10000, BwFactor <= 0 becomes 1, and
// |Window| is used. Each value x_i gets a local scale s_i: the mean of the gaps between neighbouring sorted
// values that both lie closer than Window to x_i (Window/c when those gaps are all 0, Window when there are
// none); its bandwidth is BwFactor s_i, or BwFactor when that is 0. Data is sorted ascending in place.
// MaxIx/MinIx receive the first index of the largest value above 0 and of the smallest value, and are left
// unchanged when no value qualifies. Feedback is called after each value and each point, with a step counter
// that counts from 1 and the percentage step/(N + NumSteps + 1)*100, which ends at 100.
// Null vectors do nothing.
void EstimateProbDensity(TVector* Data, TVector* Density, double RangeLow, double RangeHigh, double BwFactor,
                         double Window, int NumSteps, int& MinIx, int& MaxIx,
                         const TProbDensityFeedback& Feedback);

}  // namespace dari
