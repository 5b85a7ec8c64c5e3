#include "dari/math2/smoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dari/math2/math2_error.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

using TFilterFn = void (*)(const TVector*, int, int, TVector*, int);

struct NamedFilter {
  const char* Name;
  TFilterFn Fn;
};

const NamedFilter kAllFilters[] = {
    {"MovingAverageSmooth", MovingAverageSmooth}, {"MovingMedianSmooth", MovingMedianSmooth},
    {"WeightedAverageSmooth", WeightedAverageSmooth}, {"PolynomialSmooth", PolynomialSmooth},
    {"SecondDeriv", SecondDeriv},                   {"FirstDeriv", FirstDeriv},
};

void Fill(TVector& v, const std::vector<double>& values) {
  v.SetNrOfElem(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v.SetVal(static_cast<int>(i + 1), values[i]);
}

std::vector<double> Values(const TVector& v) {
  std::vector<double> out;
  for (int i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.Elem(i));
  return out;
}

// The message a call raises, or "" when it does not raise.
template <class F>
std::string MessageOf(F call) {
  try {
    call();
  } catch (const DARIMath2Error& e) {
    return e.what();
  }
  return "";
}

TEST(Smoothing, HandComputedAveragesAndMedian) {
  struct Case {
    const char* what;
    TFilterFn fn;
    std::vector<double> x;
    int first, last, win;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"average", MovingAverageSmooth, {1, 2, 3, 4, 5, 6, 7}, 1, 7, 3, {2, 2, 3, 4, 5, 6, 6}},
      // Reversed and clamped bounds: 5..2 is 2..5, -3 is 1.
      {"reversed", MovingAverageSmooth, {1, 2, 4, 8, 16, 32, 64}, 5, 2, 3, {14 / 3.0, 14 / 3.0, 28 / 3.0, 28 / 3.0}},
      {"clamped", MovingAverageSmooth, {1, 2, 4, 8, 16}, -3, 99, 3, {7 / 3.0, 7 / 3.0, 14 / 3.0, 28 / 3.0, 28 / 3.0}},
      {"average 5", MovingAverageSmooth, {0, 5, 10, 0, 5, 10, 30}, 1, 7, 5, {4, 4, 4, 6, 11, 11, 11}},
      {"median", MovingMedianSmooth, {1, 9, 1, 1, 1}, 1, 5, 3, {1, 1, 1, 1, 1}},
      {"median 5", MovingMedianSmooth, {5, -1, 7, 3, 100, 2, 2, -50}, 1, 8, 5, {5, 5, 5, 3, 3, 2, 2, 2}},
      // Weights 1 2 1 / 4 and 1 2 3 2 1 / 9.
      {"weighted 3", WeightedAverageSmooth, {1, 2, 4, 8, 16}, 1, 5, 3, {9 / 4.0, 9 / 4.0, 18 / 4.0, 36 / 4.0, 36 / 4.0}},
      {"weighted 5", WeightedAverageSmooth, {9, 0, 0, 0, 0, 0, 9}, 1, 7, 5, {1, 1, 1, 0, 1, 1, 1}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    TVector x, y;
    Fill(x, tc.x);
    y.SetNrOfElem(static_cast<int>(tc.expected.size()));
    tc.fn(&x, tc.first, tc.last, &y, tc.win);
    const std::vector<double> got = Values(y);
    ASSERT_EQ(got.size(), tc.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], tc.expected[i], 1e-14) << i;
  }
}

TEST(Smoothing, ValidationMessagesInOrder) {
  TVector seven, y;
  Fill(seven, {1, 2, 3, 4, 5, 6, 7});
  TVector long30;
  long30.SetNrOfElem(30);
  y.SetNrOfElem(30);
  struct Case {
    TFilterFn fn;
    const TVector* x;
    TVector* y;
    int win;
    const char* message;
  };
  const Case cases[] = {
      {MovingAverageSmooth, nullptr, &y, 3, "MovingAverageSmooth: either SourceVec or DestVec is undefined"},
      {MovingMedianSmooth, &seven, nullptr, 3, "MovingMedianSmooth: either SourceVec or DestVec is undefined"},
      {FirstDeriv, nullptr, nullptr, 5, "FirstDeriv: either SourceVec or DestVec is undefined"},
      // 7 - 1 < 7: the range message comes before the window checks.
      {MovingAverageSmooth, &seven, &y, 7,
       "MovingAverageSmooth: specified range for smoothing is smaller than the length of the smoothing windows"},
      {WeightedAverageSmooth, &seven, &y, 100,
       "WeightedAverageSmooth: specified range for smoothing is smaller than the length of the smoothing windows"},
      {PolynomialSmooth, &seven, &y, 7,
       "PolynomialSmooth: specified range for smoothing is smaller than the length of the polynomial"},
      {SecondDeriv, &seven, &y, 9,
       "SecondDeriv: specified range for smoothing is smaller than the length of the polynomial"},
      {FirstDeriv, &seven, &y, 7,
       "FirstDeriv: specified range for calculation is smaller than the length of the polynomial"},
      {MovingAverageSmooth, &seven, &y, 4, "MovingAverageSmooth: length of smoothing window must be odd"},
      {MovingMedianSmooth, &seven, &y, 2, "MovingMedianSmooth: length of smoothing window is out of range"},
      {WeightedAverageSmooth, &seven, &y, -5, "WeightedAverageSmooth: length of smoothing window is out of range"},
      {PolynomialSmooth, &long30, &y, 27, "PolynomialSmooth: length of polynomial is out of range"},
      {SecondDeriv, &long30, &y, 3, "SecondDeriv: length of polynomial is out of range"},
      {FirstDeriv, &long30, &y, 0, "FirstDeriv: length of polynomial is out of range"},
      {PolynomialSmooth, &long30, &y, 6, "PolynomialSmooth: length of polynomial must be odd"},
      {SecondDeriv, &long30, &y, 24, "SecondDeriv: length of polynomial must be odd"},
      {FirstDeriv, &long30, &y, 8, "FirstDeriv: length of polynomial must be odd"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.message);
    y.Fill(-1);
    EXPECT_EQ(MessageOf([&] { tc.fn(tc.x, 1, 30, tc.y, tc.win); }), tc.message);
    EXPECT_EQ(y.Elem(1), -1);  // nothing written
  }
}

// Savitzky-Golay coefficients from their closed forms (least-squares fits of a
// quadratic over offsets -h..h), applied to a unit impulse: smoothing
// 3 (3h^2 + 3h - 1 - 5k^2) / ((2h + 1)(2h - 1)(2h + 3)); second derivative
// 2 (k^2 - h(h+1)/3) / sum_j (j^2 - h(h+1)/3)^2; first derivative k / sum_j j^2.
TEST(Smoothing, SavitzkyGolayImpulseResponsesMatchTheLeastSquaresFits) {
  for (int win = 5; win <= 25; win += 2) {
    SCOPED_TRACE(win);
    const int h = win / 2;
    const int n = 2 * win + 1, centre = win + 1;
    TVector impulse, smooth, second, first;
    impulse.SetNrOfElem(n);
    impulse.SetVal(centre, 1.0);
    for (TVector* v : {&smooth, &second, &first}) v->SetNrOfElem(n);
    PolynomialSmooth(&impulse, 1, n, &smooth, win);
    SecondDeriv(&impulse, 1, n, &second, win);
    FirstDeriv(&impulse, 1, n, &first, win);
    const double hh = h, meanSq = hh * (hh + 1) / 3;
    double sumSq = 0, sumDev = 0;
    for (int j = -h; j <= h; ++j) {
      sumSq += j * j;
      sumDev += (j * j - meanSq) * (j * j - meanSq);
    }
    for (int k = -h; k <= h; ++k) {
      const double smoothK = 3 * (3 * hh * hh + 3 * hh - 1 - 5.0 * k * k) /
                             ((2 * hh + 1) * (2 * hh - 1) * (2 * hh + 3));
      EXPECT_NEAR(smooth.Elem(centre + k), smoothK, 1e-15) << k;
      EXPECT_NEAR(second.Elem(centre + k), 2 * (k * k - meanSq) / sumDev, 1e-15) << k;
      // y(i) = sum_k k x(i + k) / S: the impulse at p gives y(p - k) = k / S.
      EXPECT_NEAR(first.Elem(centre - k), k / sumSq, 1e-15) << k;
    }
  }
}

// Exact on polynomials: smoothing keeps a cubic, the second derivative of x^2
// is 2 and the first derivative of 3x is 3, away from the edges; the edges
// repeat the nearest computed value.
TEST(Smoothing, SavitzkyGolayIsExactOnPolynomials) {
  const int n = 60;
  TVector cubic, square, line, out;
  cubic.SetNrOfElem(n);
  square.SetNrOfElem(n);
  line.SetNrOfElem(n);
  out.SetNrOfElem(n);
  for (int i = 1; i <= n; ++i) {
    const double t = i;
    cubic.SetVal(i, 0.01 * t * t * t - 0.7 * t * t + 3 * t - 5);
    square.SetVal(i, t * t);
    line.SetVal(i, 3 * t);
  }
  for (int win = 5; win <= 25; win += 2) {
    SCOPED_TRACE(win);
    const int h = win / 2;
    PolynomialSmooth(&cubic, 1, n, &out, win);
    for (int i = h + 1; i <= n - h; ++i) EXPECT_NEAR(out.Elem(i), cubic.Elem(i), 1e-11) << i;
    for (int i = 1; i <= h; ++i) {
      EXPECT_EQ(out.Elem(i), out.Elem(h + 1));
      EXPECT_EQ(out.Elem(n + 1 - i), out.Elem(n - h));
    }
    SecondDeriv(&square, 1, n, &out, win);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(out.Elem(i), 2.0, 1e-12) << i;
    FirstDeriv(&line, 1, n, &out, win);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(out.Elem(i), 3.0, 1e-13) << i;
  }
}

// One vector as source and destination: the stretch is read before it is
// overwritten. Hand values: windows of 1, 2, 4, 8, ... (powers of two).
TEST(Smoothing, InPlaceFilteringReadsTheOriginalSamples) {
  struct Case {
    const char* what;
    TFilterFn fn;
    int win;
    std::vector<double> x, expected;
  };
  const Case cases[] = {
      {"average", MovingAverageSmooth, 3, {1, 2, 4, 8, 16, 32},
       {7 / 3.0, 7 / 3.0, 14 / 3.0, 28 / 3.0, 56 / 3.0, 56 / 3.0}},
      {"median", MovingMedianSmooth, 3, {3, 1, 2, 9, 0, 5}, {2, 2, 2, 2, 5, 5}},
      {"weighted", WeightedAverageSmooth, 3, {4, 0, 0, 4, 0, 0}, {1, 1, 1, 2, 1, 1}},
      // Second difference of 0, 0, 0, 7, 0, 0 with weights (2, -1, -2, -1, 2) / 7.
      {"second derivative", SecondDeriv, 5, {0, 0, 0, 7, 0, 0, 0}, {-1, -1, -1, -2, -1, -1, -1}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    TVector v;
    Fill(v, tc.x);
    tc.fn(&v, 1, v.NrOfElem(), &v, tc.win);
    const std::vector<double> got = Values(v);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], tc.expected[i], 1e-14) << i;
  }
  // A stretch inside the vector: results go to 1..M of the same vector.
  TVector v;
  Fill(v, {100, 1, 2, 4, 8, 16, 100});
  MovingAverageSmooth(&v, 2, 6, &v, 3);
  EXPECT_EQ(Values(v), (std::vector<double>{7 / 3.0, 7 / 3.0, 14 / 3.0, 28 / 3.0, 28 / 3.0, 16, 100}));
}

TEST(Smoothing, DestinationIsNeitherResizedNorOverrunAndNotifiesOnce) {
  TVector x;
  Fill(x, {1, 2, 3, 4, 5, 6, 7});
  for (const NamedFilter& f : kAllFilters) {
    SCOPED_TRACE(f.Name);
    TVector small, big;
    small.SetNrOfElem(2);
    big.SetNrOfElem(9);
    big.Fill(-4);
    int events = 0;
    big.SetOnChange([&](TObject*) { ++events; });
    const int win = f.Fn == MovingAverageSmooth || f.Fn == MovingMedianSmooth || f.Fn == WeightedAverageSmooth ? 3 : 5;
    f.Fn(&x, 1, 7, &small, win);
    f.Fn(&x, 1, 7, &big, win);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(small.NrOfElem(), 2);
    EXPECT_EQ(big.NrOfElem(), 9);
    EXPECT_EQ(small.Elem(1), big.Elem(1));
    EXPECT_EQ(small.Elem(2), big.Elem(2));
    EXPECT_EQ(big.Elem(8), -4);
    EXPECT_EQ(big.Elem(9), -4);
    EXPECT_FALSE(big.IsEmpty());
  }
}

// The median against a brute-force median (nth_element of each window) on
// random data with repeated values, for several window lengths.
TEST(MovingMedianSmooth, MatchesTheMedianOfEveryWindow) {
  SeedUniformRandom(77);
  const int n = 400;
  TVector x, y;
  x.SetNrOfElem(n);
  y.SetNrOfElem(n);
  for (int i = 1; i <= n; ++i) x.SetVal(i, static_cast<double>(UniformRandomInt(20)) - 10.0);
  x.SetVal(50, -0.0);
  for (int win : {3, 5, 51, 199}) {
    SCOPED_TRACE(win);
    const int h = win / 2;
    MovingMedianSmooth(&x, 1, n, &y, win);
    for (int i = h + 1; i <= n - h; ++i) {
      std::vector<double> w;
      for (int k = -h; k <= h; ++k) w.push_back(x.Elem(i + k));
      std::nth_element(w.begin(), w.begin() + h, w.end());
      EXPECT_EQ(y.Elem(i), w[static_cast<size_t>(h)]) << i;
      if (y.Elem(i) == 0) {
        EXPECT_FALSE(std::signbit(y.Elem(i))) << i;  // -0 reads as +0
      }
    }
  }
}

// An infinite spike is removed like any other outlier (the median of 1, inf, 2
// is 2, not NaN); a window holding a NaN gives NaN (the median of values with a
// NaN, whatever their order) and leaves later windows unaffected.
TEST(MovingMedianSmooth, InfiniteAndNaNSamples) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TVector x, y;
  Fill(x, {1, inf, 2, -inf, 3, 4, 5, 6});
  y.SetNrOfElem(8);
  MovingMedianSmooth(&x, 1, 8, &y, 3);
  EXPECT_EQ(Values(y), (std::vector<double>{2, 2, 2, 2, 3, 4, 5, 5}));
  Fill(x, {1, 2, nan, 3, 4, 5, 6, 7});
  MovingMedianSmooth(&x, 1, 8, &y, 3);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(std::isnan(y.Elem(i))) << i;  // windows around x3
  for (int i = 5; i <= 8; ++i) EXPECT_EQ(y.Elem(i), i == 8 ? 6 : i - 1);
}

}  // namespace
}  // namespace dari
