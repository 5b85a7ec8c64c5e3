/*
 * Provides outlier and normality tests on TVector data: the Dean-Dixon and Grubbs outlier tests
 * with their critical values, a one-sample Kolmogorov-Smirnov statistic against the standard
 * normal with tabulated critical values, an exact p-value and a quantile search, a Lilliefors
 * variant that standardizes first, and the Shapiro-Wilk W with its p-value. Tests that need order
 * either work on a sorted copy or sort Data in place when the caller says it is unsorted.
 * KSQuantile iterates on KSPValue, which uses the matrix-power helpers for moderate n and closed
 * formulas elsewhere. DeanDixonTest and GrubbsTest throw DARIStatisError on bad input; the other
 * functions return negative codes, or 0 for missing data.
 */
#include "dari/statis_tests/outlier_normality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "dari/math1/interpolation.h"
#include "dari/statis/distributions.h"

namespace dari {

namespace {

// Iteration limits: the fixed-point search of KSQuantile, the terms of Kolmogorov's
// alternating series (they fall below 1e-17 long before), the largest n of the matrix
// method (its order grows as 2 sqrt(7.24 n)).
constexpr int kKSQuantileMaxSteps = 1000;
constexpr int kKolmogorovMaxTerms = 100;
constexpr int kKSMatrixMaxN = 1000;

// Dixon's critical values for the tabulated n, columns in TSignifLevelEx order.
struct TDixonRow {
  int n;
  std::array<double, 9> v;
};
// Rows must stay ascending in n because DeanDixonCriticalValues searches them with lower_bound;
// sizes between tabulated rows are interpolated linearly.
constexpr TDixonRow kDixonRows[] = {
    {3, {0.999, 0.998, 0.994, 0.988, 0.976, 0.941, 0.886, 0.782, 0.501}},
    {4, {0.964, 0.949, 0.921, 0.889, 0.847, 0.766, 0.679, 0.561, 0.324}},
    {5, {0.895, 0.869, 0.824, 0.782, 0.729, 0.643, 0.559, 0.452, 0.251}},
    {6, {0.822, 0.792, 0.744, 0.698, 0.646, 0.563, 0.484, 0.387, 0.210}},
    {7, {0.763, 0.731, 0.681, 0.636, 0.587, 0.507, 0.433, 0.344, 0.184}},
    {8, {0.799, 0.769, 0.724, 0.682, 0.633, 0.554, 0.480, 0.386, 0.211}},
    {9, {0.750, 0.720, 0.675, 0.634, 0.586, 0.512, 0.441, 0.352, 0.190}},
    {10, {0.713, 0.683, 0.637, 0.597, 0.551, 0.477, 0.409, 0.325, 0.174}},
    {11, {0.770, 0.746, 0.708, 0.674, 0.636, 0.575, 0.518, 0.445, 0.304}},
    {12, {0.739, 0.714, 0.676, 0.643, 0.605, 0.546, 0.489, 0.420, 0.284}},
    {13, {0.713, 0.687, 0.649, 0.617, 0.580, 0.522, 0.467, 0.399, 0.269}},
    {14, {0.732, 0.708, 0.672, 0.640, 0.603, 0.546, 0.491, 0.422, 0.287}},
    {15, {0.708, 0.685, 0.648, 0.617, 0.582, 0.524, 0.470, 0.403, 0.272}},
    {20, {0.627, 0.604, 0.568, 0.538, 0.503, 0.450, 0.401, 0.339, 0.224}},
    {25, {0.574, 0.550, 0.517, 0.489, 0.457, 0.406, 0.359, 0.302, 0.197}},
    {30, {0.539, 0.517, 0.484, 0.456, 0.425, 0.376, 0.332, 0.278, 0.179}},
    {40, {0.490, 0.469, 0.438, 0.412, 0.382, 0.337, 0.295, 0.246, 0.157}},
    {50, {0.460, 0.439, 0.410, 0.384, 0.355, 0.312, 0.272, 0.226, 0.143}},
    {60, {0.437, 0.417, 0.388, 0.363, 0.336, 0.294, 0.256, 0.211, 0.133}},
    {70, {0.422, 0.403, 0.374, 0.349, 0.321, 0.280, 0.244, 0.201, 0.125}},
    {80, {0.408, 0.389, 0.360, 0.337, 0.310, 0.270, 0.234, 0.192, 0.119}},
    {90, {0.397, 0.377, 0.350, 0.326, 0.300, 0.261, 0.226, 0.185, 0.115}},
    {100, {0.387, 0.368, 0.341, 0.317, 0.292, 0.253, 0.219, 0.179, 0.111}},
};

// Kolmogorov-Smirnov critical values for n = 1..20, columns in TSignifLevel order.
constexpr double kKSTable[20][5] = {
    {0.900, 0.925, 0.950, 0.975, 0.995}, {0.684, 0.726, 0.776, 0.842, 0.929},
    {0.565, 0.597, 0.642, 0.708, 0.828}, {0.494, 0.525, 0.564, 0.624, 0.733},
    {0.446, 0.474, 0.510, 0.565, 0.669}, {0.410, 0.436, 0.470, 0.521, 0.618},
    {0.381, 0.405, 0.438, 0.486, 0.577}, {0.358, 0.381, 0.411, 0.457, 0.543},
    {0.339, 0.360, 0.388, 0.432, 0.514}, {0.322, 0.342, 0.368, 0.410, 0.490},
    {0.307, 0.326, 0.352, 0.391, 0.468}, {0.295, 0.313, 0.338, 0.375, 0.450},
    {0.284, 0.302, 0.325, 0.361, 0.433}, {0.274, 0.292, 0.314, 0.349, 0.418},
    {0.266, 0.283, 0.304, 0.338, 0.404}, {0.258, 0.274, 0.295, 0.328, 0.392},
    {0.250, 0.266, 0.286, 0.318, 0.381}, {0.244, 0.259, 0.278, 0.309, 0.371},
    {0.237, 0.252, 0.272, 0.301, 0.363}, {0.231, 0.246, 0.264, 0.294, 0.356},
};
// For n above 20 the critical value is this constant divided by sqrt(n).
constexpr double kKSLargeN[5] = {1.073, 1.138, 1.224, 1.358, 1.628};
// The significance of each TSignifLevel index; KSQuantile aims its p-value at these.
constexpr double kKSLevels[5] = {0.20, 0.15, 0.10, 0.05, 0.01};

// Lilliefors quantile polynomials, ascending powers.
constexpr double kLillieP1[7] = {6.32207539843126, -17.1398870006148, 38.42812675101057, -45.93241384693391,
                                 7.88697700041829, 29.79317711037858, -18.48090137098585};
constexpr double kLillieP2[7] = {12.940399038404,  -53.458334259532,  186.923866119699, -410.582178349305,
                                 517.377862566267, -343.581476222384, 92.123451358715};

// The values of Data, sorted ascending, NaNs last (an order std::sort can rely on).
std::vector<double> SortedCopy(const TVector* Data) {
  const auto s = Data->Storage();
  std::vector<double> x(s.begin(), s.begin() + Data->NrOfElem());
  std::sort(x.begin(), x.end(),
            [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  return x;
}

// Square matrix of order m, row-major, for the Kolmogorov matrix method.
struct TSquare {
  int m = 0;
  std::vector<double> a;
  explicit TSquare(int Order) : m(Order), a(static_cast<size_t>(Order) * static_cast<size_t>(Order), 0.0) {}
  double& at(int i, int j) {
    return a[static_cast<size_t>(i) * static_cast<size_t>(m) + static_cast<size_t>(j)];
  }
  double at(int i, int j) const {
    return a[static_cast<size_t>(i) * static_cast<size_t>(m) + static_cast<size_t>(j)];
  }
};

TSquare Product(const TSquare& A, const TSquare& B) {
  const int m = A.m;
  TSquare C(m);
  for (int i = 0; i < m; ++i)
    for (int k = 0; k < m; ++k) {
      const double aik = A.at(i, k);
      // Skipping zero entries saves the whole inner loop; H is zero above its first superdiagonal.
      if (aik == 0.0) continue;
      for (int j = 0; j < m; ++j) C.at(i, j) += aik * B.at(k, j);
    }
  return C;
}

// H^n with a decimal exponent kept apart (Marsaglia, Tsang and Wang's mPower).
TSquare Power(const TSquare& H, int n, int& exponent) {
  if (n == 1) {
    exponent = 0;
    return H;
  }
  int half = 0;
  // Exponentiation by squaring. Example: n = 5 builds H^2, squares it to H^4, then multiplies by
  // H, so it needs about log2 n products.
  TSquare V = Power(H, n / 2, half);
  TSquare B = Product(V, V);
  int e = 2 * half;
  // H carries exponent 0, so multiplying by it leaves e unchanged.
  if (n % 2 == 1) B = Product(H, B);
  const int mid = B.m / 2;
  // The middle diagonal entry (index k - 1, since m = 2k - 1) is the one KSPValue reads, so it
  // serves as the scale test. Above 1e140 the whole matrix is scaled down and 140 is added to the
  // decimal exponent so no value overflows.
  if (B.at(mid, mid) > 1e140) {
    for (double& v : B.a) v *= 1e-140;
    e += 140;
  }
  exponent = e;
  return B;
}

// Kolmogorov's limiting upper tail Q(l) = 2 sum (-1)^(k-1) exp(-2 k^2 l^2).
double KolmogorovQ(double l) {
  // Small l returns 1 directly instead of summing a slowly converging series.
  if (l < 0.2) return 1.0;
  double sum = 0.0;
  for (int k = 1; k <= kKolmogorovMaxTerms; ++k) {
    const double term = std::exp(-2.0 * k * k * l * l);
    sum += (k % 2 == 1) ? term : -term;
    if (term < 1e-17) break;
  }
  // The clamp keeps rounding in the alternating sum from leaving [0, 1].
  return std::clamp(2.0 * sum, 0.0, 1.0);
}

// D of sorted values against the standard normal distribution.
double KSStatistic(const TVector* Data) {
  // Data must already be sorted ascending. D is the largest gap between Phi(x_i) and either side
  // of the empirical step. Example: n = 2 with values -1 and 1 gives Phi of about 0.159 and 0.841,
  // so D is about 0.341.
  const int n = Data->NrOfElem();
  double d = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double f = nDistriIntegral(Data->GetVal(i));
    d = std::max(
        {d, std::fabs(static_cast<double>(i) / n - f), std::fabs(static_cast<double>(i - 1) / n - f)});
  }
  return d;
}

}  // namespace

double DeanDixonCriticalValues(int n, TSignifLevelEx level) {
  // Only n from 3 to 100 and levels up to Dot500 have critical values; anything else gives -1.
  if (n < 3 || n > 100 || level > Dot500) return -1.0;
  // lower_bound finds the first row with n at or above the key. Because 3 and 100 are tabulated,
  // hi is valid, and it is the first row only on an exact match.
  const auto* hi = std::lower_bound(std::begin(kDixonRows), std::end(kDixonRows), n,
                                    [](const TDixonRow& row, int key) { return row.n < key; });
  if (hi->n == n) return hi->v[level];
  const auto* lo = hi - 1;  // n lies strictly between two tabulated rows
  // Example: n = 17 lies between 15 and 20, so f = 0.4; the first column gives 0.708 + 0.4 *
  // (0.627 - 0.708) = 0.6756.
  const double f = static_cast<double>(n - lo->n) / (hi->n - lo->n);
  return lo->v[level] + f * (hi->v[level] - lo->v[level]);
}

int DeanDixonTest(const TVector* Data, TSignifLevelEx level, double& r) {
  r = 0.0;
  const int n = Data ? Data->NrOfElem() : 0;
  if (n < 3) throw DARIStatisError("DeanDixonTest: number of data points is too low");
  if (n > 100) throw DARIStatisError("DeanDixonTest: number of data points is too high");
  // A sorted copy keeps Data in its original order for the index lookup below.
  const std::vector<double> s = SortedCopy(Data);
  auto x = [&s](int i) { return s[static_cast<size_t>(i - 1)]; };  // 1-based
  // A zero range, as in all-equal data, gives ratio 0, so no outlier is reported.
  auto ratio = [](double num, double den) { return den == 0.0 ? 0.0 : num / den; };
  double low = 0.0, high = 0.0;
  // As n grows, the gap and the range skip more extreme values. Example: n = 5 with values 1, 2,
  // 3, 4, 10 gives high = 6/9 = 0.667 and low = 1/9, so 10 is the candidate.
  if (n <= 7) {
    low = ratio(x(2) - x(1), x(n) - x(1));
    high = ratio(x(n) - x(n - 1), x(n) - x(1));
  } else if (n <= 10) {
    low = ratio(x(2) - x(1), x(n - 1) - x(1));
    high = ratio(x(n) - x(n - 1), x(n) - x(2));
  } else if (n <= 13) {
    low = ratio(x(3) - x(1), x(n - 1) - x(1));
    high = ratio(x(n) - x(n - 2), x(n) - x(2));
  } else {
    low = ratio(x(3) - x(1), x(n - 2) - x(1));
    high = ratio(x(n) - x(n - 2), x(n) - x(3));
  }
  double candidate = 0.0;
  // Ties go to the low end.
  if (high > low) {
    r = high;
    candidate = x(n);
  } else {
    r = low;
    candidate = x(1);
  }
  // The negated test returns 0 (no outlier) when r does not exceed the critical value, and also
  // when r is NaN.
  if (!(r > DeanDixonCriticalValues(n, level))) return 0;
  // Returns the 1-based position of the first original element equal to the candidate.
  for (int i = 1; i <= n; ++i)
    if (Data->GetVal(i) == candidate) return i;
  // Reached only when no element compares equal, as with a NaN candidate.
  return n;
}

double GrubbsCriticalValues(int n, double alpha, bool TwoSided) {
  if (!(alpha > 0.0 && alpha < 1.0) || n <= 2) return -1.0;
  const double k = TwoSided ? 2.0 : 1.0;
  // Uses tDistriQuantile at 1 - alpha/(k n) with n - 2 degrees of freedom, where k is 2 for the
  // two-sided value.
  const double t = tDistriQuantile(1.0 - alpha / (k * n), n - 2);
  return (n - 1) / std::sqrt(static_cast<double>(n)) * std::sqrt(t * t / (n - 2 + t * t));
}

int GrubbsTest(const TVector* Data, double alpha, double& G) {
  G = 0.0;
  if (!(alpha > 0.0 && alpha < 1.0)) throw DARIStatisError("GrubbsTest: invalid level of significance");
  const int n = Data ? Data->NrOfElem() : 0;
  // At least 4 values are required.
  if (n <= 3) throw DARIStatisError("GrubbsTest: number of data points is too low");
  double mean = 0.0, var = 0.0;
  Data->MeanVar(1, n, mean, var);
  const double s = std::sqrt(var);
  // A zero or NaN spread returns 0 with G left at 0.
  if (!(s > 0.0)) return 0;
  int index = 1;
  for (int i = 1; i <= n; ++i) {
    const double g = std::fabs(Data->GetVal(i) - mean) / s;
    // The strict comparison keeps the first of several equally extreme values.
    if (g > G) {
      G = g;
      index = i;
    }
  }
  // The test always compares against the two-sided critical value.
  return G > GrubbsCriticalValues(n, alpha, true) ? index : 0;
}

double KolmogSmir1SampleTestStat(int n, TSignifLevel level) {
  if (n < 1 || level > Dot01) return -1.0;
  if (n <= 20) return kKSTable[n - 1][level];
  // Example: n = 25 at level index 3 gives 1.358 / 5 = 0.2716.
  return kKSLargeN[level] / std::sqrt(static_cast<double>(n));
}

double KSPValue(int n, double d) {
  if (n < 1) return -1.0;
  if (std::isnan(d)) return -1.0;
  // Boundary values are answered directly: d at or below 0 gives 1, and d at or above 1 gives 0.
  if (d <= 0.0) return 1.0;
  if (d >= 1.0) return 0.0;
  const double s = d * d * n;
  // Far in the tail a one-term exponential approximation replaces the matrix computation.
  if (s > 7.24 || (s > 3.76 && n >= 100))
    return 2.0 * std::exp(-(2.000071 + 0.331 / std::sqrt(static_cast<double>(n)) + 1.409 / n) * s);
  if (n > kKSMatrixMaxN) {
    // The matrix would have some 2 sqrt(7.24 n) rows. The limiting distribution at
    // d sqrt(n) + 1/(6 sqrt(n)) (the first term of the expansion in 1/sqrt(n)) is within
    // about 1e-4 of the exact value from n = 1000 on.
    const double rn = std::sqrt(static_cast<double>(n));
    return KolmogorovQ(d * rn + 1.0 / (6.0 * rn));
  }
  // Example: n = 10, d = 0.25 gives nd = 2.5, k = 3, m = 5 and h = 0.5; h always lies in [0, 1).
  const int k = static_cast<int>(n * d) + 1;
  const int m = 2 * k - 1;
  const double h = k - n * d;
  TSquare H(m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) H.at(i, j) = (i - j + 1 >= 0) ? 1.0 : 0.0;
  for (int i = 0; i < m; ++i) {
    H.at(i, 0) -= std::pow(h, i + 1);
    H.at(m - 1, i) -= std::pow(h, m - i);
  }
  // The corner correction applies only when h exceeds 0.5.
  if (2.0 * h - 1.0 > 0.0) H.at(m - 1, 0) += std::pow(2.0 * h - 1.0, m);
  // Each entry on or below the superdiagonal is divided by (i - j + 1)!.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (i - j + 1 > 0)
        for (int g = 1; g <= i - j + 1; ++g) H.at(i, j) /= g;
  int exponent = 0;
  const TSquare Q = Power(H, n, exponent);
  double q = Q.at(k - 1, k - 1);
  // Multiplying by i/n for i = 1..n applies n!/n^n, with rescaling keeping q from underflowing.
  for (int i = 1; i <= n; ++i) {
    q = q * i / n;
    if (q < 1e-140) {
      q *= 1e140;
      exponent -= 140;
    }
  }
  // Restoring the decimal exponent gives P(D < d); the upper tail is returned.
  q *= std::pow(10.0, exponent);
  return 1.0 - q;
}

double KSQuantile(int n, TSignifLevel level) {
  if (n < 1 || level > Dot01) return -1.0;
  const double alpha = kKSLevels[level];
  double D = KolmogSmir1SampleTestStat(n, level);
  // This is a fixed-point search started from the tabulated critical value. When the p-value
  // exceeds alpha, v > 0 and D grows, which lowers the p-value. It stops within 1e-4 or after the
  // step limit.
  for (int step = 0; step < kKSQuantileMaxSteps; ++step) {
    const double v = KSPValue(n, D) - alpha;
    if (std::fabs(v) <= 1e-4) break;
    D = (1.0 + v) * D;
  }
  return D;
}

double PerformKSNormalityTest(TVector* Data, bool Sorted) {
  if (!Data) return 0.0;
  // The caller's vector is reordered.
  if (!Sorted) Data->SortElems(true, 0, 0);
  // The data is not standardized here, so it is compared with the standard normal exactly as
  // given.
  return KSStatistic(Data);
}

double LillieforsPValue(int n, double D) {
  if (n <= 5) return -1.0;
  // For n above 100, D is scaled by (n/100)^0.49 and the n = 100 formula is used.
  if (n > 100) {
    D *= std::pow(n / 100.0, 0.49);
    n = 100;
  }
  const double n2 = n + 2.78019;
  double e = -7.01256 * D * D * n2 + 2.99587 * D * std::sqrt(n2) - 0.122119 +
             0.97498 / std::sqrt(static_cast<double>(n)) + 1.67997 / n;
  // Capping the exponent at 0 keeps the p-value at or below 1.
  if (e > 0.0) e = 0.0;
  return std::exp(e);
}

double LillieforsQuantile(int n, double alpha) {
  const double x = 1.0 - alpha;
  const double radicand = n * Polynomial(kLillieP1, 6, x) + Polynomial(kLillieP2, 6, x);
  // A zero, negative or NaN radicand has no quantile, so -1 is returned.
  if (!(radicand > 0.0)) return -1.0;
  return 1.0 / std::sqrt(radicand);
}

double PerformLillieforsTest(TVector* Data, bool Sorted) {
  if (!Data) return 0.0;
  if (!Sorted) Data->SortElems(true, 0, 0);
  double mean = 0.0, stddev = 0.0;
  // The caller's vector is standardized in place after sorting; the sorted order still holds when
  // the spread is positive.
  Data->Standardize(mean, stddev);
  return KSStatistic(Data);
}

int ShapiroWilkTest(const TVector* Data, int n1, double& W, double& p) {
  W = 0.0;
  p = 0.0;
  const int n = Data ? Data->NrOfElem() : 0;
  // n1 counts the smallest values taken as uncensored; 0 or less means all n.
  if (n1 <= 0) n1 = n;
  if (n < 3 || n > 5000 || n1 > n || n1 < 3) return -1;
  const std::vector<double> x = SortedCopy(Data);
  // NaNs sort last, but any non-finite value anywhere rejects the sample with -1.
  if (!std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); })) return -1;
  // The range covers only the first n1 sorted values; when it is zero, W and p are set to 1 and -2
  // is returned.
  const double range = x[static_cast<size_t>(n1 - 1)] - x[0];
  if (!(range > 0.0)) {
    W = 1.0;
    p = 1.0;
    return -2;
  }

  // Royston's coefficients a_1..a_(n/2) for the smallest values (AS R94): the expected
  // normal order statistics m_i by Blom's approximation, the two extreme coefficients
  // by polynomials in 1/sqrt(n), the rest scaled so that the a_i have unit sum of squares.
  const int half = n / 2;
  // Index 0 is unused so that a[i] matches the 1-based formulas.
  std::vector<double> a(static_cast<size_t>(half) + 1, 0.0);  // a[1..half]
  if (n == 3) {
    // For n = 3 the single coefficient is fixed at sqrt(0.5).
    a[1] = std::sqrt(0.5);
  } else {
    constexpr double c1[6] = {0.0, 0.221157, -0.147981, -2.07119, 4.434685, -2.706056};
    constexpr double c2[6] = {0.0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633};
    std::vector<double> m(static_cast<size_t>(half) + 1, 0.0);
    double summ2 = 0.0;
    for (int i = 1; i <= half; ++i) {
      // Example: n = 10, i = 1 gives nDistriQuantile(0.625/10.25 = 0.061), about -1.55; the
      // lower-half m_i are negative.
      m[i] = nDistriQuantile((i - 0.375) / (n + 0.25));
      summ2 += m[i] * m[i];
    }
    // The sum is doubled because the upper half mirrors the lower half.
    summ2 *= 2.0;
    const double ssumm2 = std::sqrt(summ2);
    const double rsn = 1.0 / std::sqrt(static_cast<double>(n));
    const double a1 = Polynomial(c1, 5, rsn) - m[1] / ssumm2;
    int first = 2;
    double fac = 0.0;
    // For n above 5 both extreme coefficients come from polynomials; fac scales the others so that
    // the squares of all coefficients sum to 1.
    if (n > 5) {
      const double a2 = Polynomial(c2, 5, rsn) - m[2] / ssumm2;
      fac =
          std::sqrt((summ2 - 2.0 * m[1] * m[1] - 2.0 * m[2] * m[2]) / (1.0 - 2.0 * a1 * a1 - 2.0 * a2 * a2));
      a[2] = a2;
      first = 3;
    } else {
      fac = std::sqrt((summ2 - 2.0 * m[1] * m[1]) / (1.0 - 2.0 * a1 * a1));
    }
    a[1] = a1;
    // The coefficients are positive because the m_i here are negative.
    for (int i = first; i <= half; ++i) a[i] = -m[i] / fac;
  }

  // Weight of the value at sorted position i (0-based): -a for the lower half, +a for the
  // upper half, 0 for the middle value of an odd sample.
  auto weight = [&](int i) {
    // Example: n = 5 gives -a[1] at i = 0, +a[1] at i = 4, and 0 at the middle value i = 2.
    const int j = n - 1 - i;
    if (i < j) return -a[static_cast<size_t>(i + 1)];
    if (i > j) return a[static_cast<size_t>(j + 1)];
    return 0.0;
  };
  // W is the squared correlation of the weights and the uncensored values, formed as
  // 1 - (1 - W) so that W near 1 keeps its digits. Values are scaled by the range.
  double sa = 0.0, sx = 0.0;
  for (int i = 0; i < n1; ++i) {
    sa += weight(i);
    sx += x[static_cast<size_t>(i)] / range;
  }
  sa /= n1;
  sx /= n1;
  double ssa = 0.0, ssx = 0.0, sax = 0.0;
  for (int i = 0; i < n1; ++i) {
    const double asa = weight(i) - sa;
    const double xsx = x[static_cast<size_t>(i)] / range - sx;
    ssa += asa * asa;
    ssx += xsx * xsx;
    sax += asa * xsx;
  }
  const double ssassx = std::sqrt(ssa * ssx);
  // (S - sax)(S + sax) equals ssa * ssx - sax^2, so w1 is 1 - r^2 computed without cancellation.
  const double w1 = (ssassx - sax) * (ssassx + sax) / (ssa * ssx);
  W = 1.0 - w1;
  p = ShapiroWilkIntegral(W, n, n1);
  // A negative p from ShapiroWilkIntegral is reported as -3.
  return p < 0.0 ? -3 : 0;
}

}  // namespace dari
