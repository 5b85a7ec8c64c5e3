// Outlier tests (Dean-Dixon, Grubbs) and tests of normality (Kolmogorov-Smirnov
// against the standard normal, Lilliefors, Shapiro-Wilk) on the values of a
// TVector.
//
// Some tests change the caller's vector, and say so: PerformKSNormalityTest sorts it
// unless told it is sorted, PerformLillieforsTest sorts and standardises it. The
// outlier tests and ShapiroWilkTest work on a sorted copy.
//
// Invalid input gives the documented sentinel results; only DeanDixonTest and
// GrubbsTest raise DARIStatisError.
#pragma once

#include <cstdint>

#include "dari/statis/statis_error.h"
#include "dari/vector/vector.h"

namespace dari {

// Significance levels 0.20, 0.15, 0.10, 0.05, 0.01 (Kolmogorov-Smirnov table).
enum TSignifLevel : uint8_t { Dot20, Dot15, Dot10, Dot05, Dot01 };
// Significance levels 0.001 ... 0.50 (Dean-Dixon table).
enum TSignifLevelEx : uint8_t { Dot001, Dot002, Dot005, Dot010, Dot020, Dot050, Dot100, Dot200, Dot500 };

// --- Dean-Dixon ---------------------------------------------------------------------

// Critical value of Dixon's ratio for n values at the level (r10 for n = 3..7, r11 for
// 8..10, r21 for 11..13, r22 for 14..100). Rows between the tabulated n (16..19, 21..24,
// 26..29, 31..39, ...) are interpolated linearly in n between the neighbouring rows.
// -1 for n outside 3..100 or a level outside the enumeration.
double DeanDixonCriticalValues(int n, TSignifLevelEx level);

// Dixon's test for one outlier at either end. r receives the larger of the low and the
// high ratio (0 when every value is equal). Returns the 1-based index in Data of the
// first element equal to the suspect value when r exceeds the critical value, else 0.
// Data is not changed. Raises "DeanDixonTest: number of data points is too low" (fewer
// than 3) and "...is too high" (more than 100); a null vector counts as too few.
int DeanDixonTest(const TVector* Data, TSignifLevelEx level, double& r);

// --- Grubbs -------------------------------------------------------------------------

// Critical value of Grubbs' G for n values, one- or two-sided level alpha:
// (n - 1)/sqrt(n) * sqrt(t^2/(n - 2 + t^2)), t the Student quantile at 1 - alpha/(k n),
// k = 2 when TwoSided. -1 for n <= 2 or alpha not inside (0, 1).
double GrubbsCriticalValues(int n, double alpha, bool TwoSided);

// Grubbs' two-sided test: G := max |x_i - mean|/s (s from MeanVar); returns the first
// index attaining it when G exceeds the critical value, else 0 (also when s = 0).
// Raises "GrubbsTest: invalid level of significance" for alpha not inside (0, 1) (checked
// first) and "GrubbsTest: number of data points is too low" for 3 values or fewer.
int GrubbsTest(const TVector* Data, double alpha, double& G);

// --- Kolmogorov-Smirnov ---------------------------------------------------------------

// Tabulated critical value of the one-sample statistic D for n = 1..20; c/sqrt(n) beyond
// (c = 1.073, 1.138, 1.224, 1.358, 1.628). -1 for n < 1 or a level outside the enumeration.
double KolmogSmir1SampleTestStat(int n, TSignifLevel level);

// Upper tail P(D_n >= d) of the Kolmogorov distribution, by the matrix method of
// Marsaglia, Tsang and Wang (2003) for n <= 1000 and their tail formula where it applies;
// for n > 1000 the limiting distribution at d sqrt(n) + 1/(6 sqrt(n)) (within about 1e-4). -1 for n < 1; 1
// for d <= 0; 0 for d >= 1.
double KSPValue(int n, double d);

// The D whose p-value equals the level, by the fixed-point iteration D := (1 + v) D from
// the tabulated value (v the p-value minus the level) until |v| <= 1e-4, at most 1000
// steps. -1 for n < 1 or a level outside the enumeration.
double KSQuantile(int n, TSignifLevel level);

// D of the sample against the standard normal distribution (the values are taken as
// standardised): max over i of |i/N - Phi(x_i)| and |(i - 1)/N - Phi(x_i)|. Sorts the
// caller's vector ascending in place unless Sorted. 0 for a null vector.
double PerformKSNormalityTest(TVector* Data, bool Sorted);

// --- Lilliefors -----------------------------------------------------------------------

// Approximate p-value of the Lilliefors statistic D for n values (n > 100 is scaled to
// n = 100 by D (n/100)^0.49). -1 for n <= 5; at most 1.
double LillieforsPValue(int n, double D);

// Critical D at level alpha: 1/sqrt(n P1(1 - alpha) + P2(1 - alpha)) with two fitted
// polynomials of degree 6. -1 when the radicand is not positive.
double LillieforsQuantile(int n, double alpha);

// As PerformKSNormalityTest after sorting (unless Sorted) and standardising the caller's
// vector in place (TVector::Standardize); returns D of the standardised values.
double PerformLillieforsTest(TVector* Data, bool Sorted);

// --- Shapiro-Wilk ---------------------------------------------------------------------

// Shapiro-Wilk W of the values of Data and its p-value P(W <= w) (ShapiroWilkIntegral).
// The coefficients are Royston's approximation (algorithm AS R94, 1995). n1 is the number
// of uncensored values, the n1 smallest (n1 <= 0 or n1 = N: a complete sample). Data is
// not changed. Result: 0 when W and p were computed; -1 for fewer than 3 or more than
// 5000 values, a value that is not finite, n1 > N or n1 < 3 (W and p are set to 0); -2
// when the uncensored values are all equal (W := 1, p := 1); -3 when W was computed but
// no p-value exists for this censoring (p := -1).
int ShapiroWilkTest(const TVector* Data, int n1, double& W, double& p);

}  // namespace dari
