#include "dari/math2/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "dari/math2/math2_error.h"

namespace dari {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<double> Values(const TVector& v) {
  std::vector<double> out;
  for (int i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.Elem(i));
  return out;
}

void Fill(TVector& v, const std::vector<double>& values) {
  v.SetNrOfElem(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v.SetVal(static_cast<int>(i + 1), values[i]);
}

template <class F>
std::string MessageOf(F call) {
  try {
    call();
  } catch (const DARIMath2Error& e) {
    return e.what();
  }
  return "";
}

// Amplitude response of a kernel whose centre is 0-based position size / 2:
// the real part of sum K[n] e^(-i 2 pi f (n - c)) (exact for symmetric kernels).
double KernelResponse(const std::vector<double>& k, double f) {
  const int c = static_cast<int>(k.size()) / 2;
  double re = 0;
  for (size_t n = 0; n < k.size(); ++n) re += k[n] * std::cos(2 * kPi * f * (static_cast<int>(n) - c));
  return re;
}

// Three-point kernels by hand: raw values sin(pi/2 d)/d = 1, pi/2, 1 for
// fc = 0.25; windows at i = 1, 2, 3 of M + 1 = 4: Hamming 0.54, 1, 0.54,
// Blackman 0.42 - 0.08 = 0.34, 1, 0.34.
TEST(SincKernels, ThreePointKernelsByHand) {
  const double h = kPi / 2;
  struct Case {
    int window;
    double edge;  // window value at i = 1 and 3
  };
  for (const Case& tc : {Case{0, 1.0}, Case{1, 0.54}, Case{2, 0.34}, Case{7, 1.0}}) {
    SCOPED_TRACE(tc.window);
    const double sum = 2 * tc.edge + h;
    std::vector<double> k;
    CalcSincLPKernel(3, 0.25, tc.window, k);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_NEAR(k[0], tc.edge / sum, 1e-15);
    EXPECT_NEAR(k[1], h / sum, 1e-15);
    EXPECT_NEAR(k[2], tc.edge / sum, 1e-15);
    CalcSincHPKernel(3, 0.25, tc.window, k);
    EXPECT_NEAR(k[0], -tc.edge / sum, 1e-15);
    EXPECT_NEAR(k[1], 1 - h / sum, 1e-15);
  }
  // An even length centres at 0-based M div 2: M = 4, distances -2, -1, 0, 1,
  // raw values 0, 1, pi/2, 1 at fc = 0.25.
  std::vector<double> k;
  CalcSincLPKernel(4, 0.25, 0, k);
  const double sum = 2 + h;
  EXPECT_NEAR(k[0], 0.0, 1e-16);
  EXPECT_NEAR(k[1], 1 / sum, 1e-15);
  EXPECT_NEAR(k[2], h / sum, 1e-15);
  EXPECT_NEAR(k[3], 1 / sum, 1e-15);
}

// Frequency responses of 101-point Blackman kernels: pass band near 1, stop
// band below 1e-3 (a Blackman window's side lobes are about 74 dB down).
TEST(SincKernels, FrequencyResponsesOfTheFourKinds) {
  struct Case {
    const char* kind;
    double f1, f2;
    std::vector<std::pair<double, double>> freqGain;  // frequency, expected gain
  };
  const Case cases[] = {
      {"LP", 0.1, 0, {{0.0, 1}, {0.04, 1}, {0.16, 0}, {0.3, 0}, {0.5, 0}}},
      {"HP", 0.1, 0, {{0.0, 0}, {0.04, 0}, {0.16, 1}, {0.3, 1}, {0.5, 1}}},
      {"BP", 0.3, 0.1, {{0.0, 0}, {0.04, 0}, {0.2, 1}, {0.36, 0}, {0.5, 0}}},
      {"BS", 0.3, 0.1, {{0.0, 1}, {0.04, 1}, {0.2, 0}, {0.36, 1}, {0.5, 1}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.kind);
    const std::string kind = tc.kind;
    std::vector<double> k;
    TVector kv;
    if (kind == "LP") {
      CalcSincLPKernel(101, tc.f1, 2, k);
      CalcSincLPKernel(101, tc.f1, 2, &kv);
    } else if (kind == "HP") {
      CalcSincHPKernel(101, tc.f1, 2, k);
      CalcSincHPKernel(101, tc.f1, 2, &kv);
    } else if (kind == "BP") {
      CalcSincBPKernel(101, tc.f1, tc.f2, 2, k);
      CalcSincBPKernel(101, tc.f1, tc.f2, 2, &kv);
    } else {
      CalcSincBSKernel(101, tc.f1, tc.f2, 2, k);
      CalcSincBSKernel(101, tc.f1, tc.f2, 2, &kv);
    }
    EXPECT_EQ(Values(kv), k);  // both forms give the same values
    for (const auto& [f, gain] : tc.freqGain) EXPECT_NEAR(KernelResponse(k, f), gain, 1e-3) << f;
  }
}

TEST(SincKernels, ClampedFrequenciesExchangedBandEdgesAndErrors) {
  std::vector<double> a, b;
  CalcSincLPKernel(9, 0.0, 1, a);
  EXPECT_EQ(a, std::vector<double>(9, 0.0));  // every term 0: not normalised
  CalcSincLPKernel(9, -1.0, 1, b);
  EXPECT_EQ(a, b);
  CalcSincLPKernel(9, 0.7, 1, a);
  CalcSincLPKernel(9, 0.5, 1, b);
  EXPECT_EQ(a, b);
  CalcSincLPKernel(9, 0.25, 0, a);
  double sum = 0;
  for (double v : a) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-15);
  CalcSincHPKernel(9, 0.25, 0, a);
  sum = 0;
  for (double v : a) sum += v;
  EXPECT_NEAR(sum, 0.0, 1e-15);
  CalcSincBSKernel(31, 0.3, 0.1, 1, a);
  CalcSincBSKernel(31, 0.1, 0.3, 1, b);
  EXPECT_EQ(a, b);
  // One point: the centre alone, normalised to 1.
  CalcSincLPKernel(1, 0.2, 0, a);
  EXPECT_EQ(a, std::vector<double>{1.0});

  TVector kv;
  Fill(kv, {5, 6});
  const std::pair<std::string, std::string> errors[] = {
      {MessageOf([&] { CalcSincLPKernel(0, 0.1, 0, &kv); }), "CalcSincLPKernel: NumPoints must be at least 1"},
      {MessageOf([&] { CalcSincHPKernel(-3, 0.1, 0, a); }), "CalcSincHPKernel: NumPoints must be at least 1"},
      {MessageOf([&] { CalcSincBPKernel(-1, 0.1, 0.2, 0, &kv); }), "CalcSincBPKernel: NumPoints must be at least 1"},
      {MessageOf([&] { CalcSincBSKernel(0, 0.1, 0.2, 0, a); }), "CalcSincBSKernel: NumPoints must be at least 1"},
      {MessageOf([&] { CalcSincLPKernel(5, 0.1, 0, nullptr); }), "CalcSincLPKernel: Kernel is undefined"},
      {MessageOf([&] { CalcSincBSKernel(5, 0.1, 0.2, 0, nullptr); }), "CalcSincBSKernel: Kernel is undefined"},
  };
  for (const auto& [got, expected] : errors) EXPECT_EQ(got, expected);
  EXPECT_EQ(Values(kv), (std::vector<double>{5, 6}));
  EXPECT_EQ(b.size(), 31u);
}

TEST(MovingKernelFilter, ConvolvesWithRepeatedEndSamples) {
  struct Case {
    const char* what;
    std::vector<double> kernel;
    int first, last;
    std::vector<double> expected;  // DestVec after the call (size of the source)
  };
  const std::vector<double> x{1, 2, 4, 8, 16, 32};
  const Case cases[] = {
      // Centre at position 2: kernel point 1 reads x(b - 1), point 3 reads x(b + 1).
      {"delay", {1, 0, 0}, 1, 6, {1, 1, 2, 4, 8, 16}},
      {"advance", {0, 0, 1}, 1, 6, {2, 4, 8, 16, 32, 32}},
      {"smooth", {1, 2, 1}, 1, 6, {5, 9, 18, 36, 72, 112}},
      // Even length: centre at position 2 of 2, reads x(b - 1) and x(b).
      {"even", {1, 10}, 1, 6, {11, 21, 42, 84, 168, 336}},
      // The stretch 2..5 (reversed bounds) ends at its own samples 2 and 16.
      {"stretch", {1, 0, 1}, 5, 2, {6, 10, 20, 24, -9, -9}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    TVector src, kernel, dest;
    Fill(src, x);
    Fill(kernel, tc.kernel);
    Fill(dest, std::vector<double>(9, -9));
    int events = 0;
    dest.SetOnChange([&](TObject*) { ++events; });
    MovingKernelFilter(&src, tc.first, tc.last, &dest, &kernel);
    EXPECT_EQ(Values(dest), tc.expected);
    EXPECT_EQ(events, 2);  // the resize, then the results
  }
}

TEST(MovingKernelFilter, SharedVectorsAndErrors) {
  TVector v, kernel;
  Fill(v, {1, 2, 4, 8, 16, 32});
  Fill(kernel, {1, 2, 1});
  MovingKernelFilter(&v, 1, 6, &v, &kernel);  // in place
  EXPECT_EQ(Values(v), (std::vector<double>{5, 9, 18, 36, 72, 112}));
  Fill(v, {1, 2, 4, 8, 16, 32});
  MovingKernelFilter(&v, 1, 6, &kernel, &kernel);  // the kernel is the destination
  EXPECT_EQ(Values(kernel), (std::vector<double>{5, 9, 18, 36, 72, 112}));

  Fill(kernel, {1, 1, 1, 1, 1, 1});
  EXPECT_EQ(MessageOf([&] { MovingKernelFilter(&v, 1, 6, &v, &kernel); }),
            "MovingKernelfilter: specified range for smoothing is smaller than the length of the kernel");
  for (int missing = 0; missing < 3; ++missing) {
    EXPECT_EQ(MessageOf([&] {
                MovingKernelFilter(missing == 0 ? nullptr : &v, 1, 6, missing == 1 ? nullptr : &v,
                                   missing == 2 ? nullptr : &kernel);
              }),
              "MovingKernelfilter: SourceVec, DestVec and/or FilterKernel is undefined");
  }
  EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 4, 8, 16, 32}));
}

// Chebyshev polynomial of the first kind.
double ChebT(int n, double x) {
  return std::fabs(x) <= 1 ? std::cos(n * std::acos(x)) : std::cosh(n * std::acosh(std::fabs(x))) * (x < 0 && n % 2 ? -1 : 1);
}

// |H(e^(i 2 pi f))|^2 of the designed filter from its coefficients.
double PowerGain(double a0, const TMatrix& c, double f) {
  const int p = c.NrOfRows();
  double nr = a0, ni = 0, dr = 1, di = 0;
  for (int r = 1; r <= p; ++r) {
    const double w = 2 * kPi * f * r;
    nr += c.Elem(1, r) * std::cos(w);
    ni -= c.Elem(1, r) * std::sin(w);
    dr -= c.Elem(2, r) * std::cos(w);
    di += c.Elem(2, r) * std::sin(w);
  }
  return (nr * nr + ni * ni) / (dr * dr + di * di);
}

// The analogue prototypes carried through the bilinear transform: with
// W = tan(pi f) / tan(pi fc) (low-pass) or its reciprocal (high-pass),
// Butterworth 1 / (1 + W^2N); Chebyshev (1 + e^2) / (1 + e^2 T_N(k W)^2), e the
// ripple factor sqrt((100 / (100 - ripple))^2 - 1) and k = cosh(acosh(1/e) / N),
// the scaling that puts the half-power point at the cut-off.
double ExpectedPowerGain(int n, bool highPass, double fc, double ripple, double f) {
  double w = std::tan(kPi * f) / std::tan(kPi * fc);
  if (highPass) w = 1 / w;
  if (ripple == 0) return 1 / (1 + std::pow(w, 2 * n));
  const double r = 100 / (100 - ripple);
  const double e2 = r * r - 1;
  const double k = std::cosh(std::acosh(1 / std::sqrt(e2)) / n);
  const double t = ChebT(n, k * w);
  return (1 + e2) / (1 + e2 * t * t);
}

TEST(CalcChebFilterCoeffs, FrequencyResponseMatchesTheAnaloguePrototype) {
  struct Case {
    int poles;
    bool highPass;
    double cutoff, ripple;
  };
  const Case cases[] = {
      {2, false, 0.1, 0},   {4, false, 0.1, 0.5}, {6, true, 0.25, 0},  {8, false, 0.05, 2},
      {8, true, 0.3, 10},   {10, false, 0.2, 29}, {20, false, 0.25, 0}, {4, true, 0.01, 0.5},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << tc.poles << (tc.highPass ? " HP " : " LP ") << tc.cutoff << " "
                                      << tc.ripple);
    double a0 = 0;
    TMatrix c;
    CalcChebFilterCoeffs(tc.poles, tc.highPass, tc.cutoff, tc.ripple, a0, &c);
    ASSERT_EQ(c.NrOfColumns(), 2);
    ASSERT_EQ(c.NrOfRows(), tc.poles);
    // Unit gain at 0 (low-pass) or at the Nyquist frequency (high-pass).
    double sa = a0, sb = 0;
    for (int r = 1; r <= tc.poles; ++r) {
      const double s = tc.highPass && r % 2 ? -1 : 1;
      sa += s * c.Elem(1, r);
      sb += s * c.Elem(2, r);
    }
    EXPECT_NEAR(sa / (1 - sb), 1.0, 1e-9);
    // At the cut-off: half the pass band's peak power, (1 + e^2) / 2 of the gain at 0.
    const double r = 100 / (100 - tc.ripple);
    EXPECT_NEAR(PowerGain(a0, c, tc.cutoff), r * r / 2, 1e-6);
    for (double f = 0.0125; f < 0.5; f += 0.025)
      EXPECT_NEAR(PowerGain(a0, c, f), ExpectedPowerGain(tc.poles, tc.highPass, tc.cutoff, tc.ripple, f), 1e-6)
          << f;
  }
}

TEST(CalcChebFilterCoeffs, RefusesBadDesignsWithoutTouchingTheOutputs) {
  TMatrix c;
  c.Resize(3, 3);
  c.Fill(7);
  double a0 = -1;
  const std::string np = "CalcChebFilterCoeffs: NPoles must be even";
  const std::string range = "CalcChebFilterCoeffs: NPoles must be between 2 and 20";
  const std::string rip = "CalcChebFilterCoeffs: invalid Ripple value";
  const std::string cut = "CalcChebFilterCoeffs: invalid cutoff frequency";
  const double nan = std::nan("");
  struct Case {
    int poles;
    double cutoff, ripple;
    bool highPass;
    std::string message;
  };
  const Case cases[] = {
      {3, 0.1, 0.5, false, np},    {-1, 0.1, 0.5, false, np},   {0, 0.1, 0.5, false, range},
      {22, 0.1, 0.5, false, range}, {-4, 0.1, 0.5, false, range}, {4, 0.1, 30, false, rip},
      {4, 0.1, -0.1, false, rip},  {4, 0.1, nan, false, rip},   {4, 0.0, 0.5, false, cut},
      {4, 0.5, 0.5, true, cut},    {4, 0.0, 0.5, true, cut},    {4, 0.5, 0.5, false, cut},
      {4, -0.1, 0.5, false, cut},  {4, nan, 0.5, false, cut},   {3, 0.7, 40, false, np},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.message);
    EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(tc.poles, tc.highPass, tc.cutoff, tc.ripple, a0, &c); }),
              tc.message);
  }
  EXPECT_EQ(MessageOf([&] { CalcChebFilterCoeffs(4, false, 0.1, 0.5, a0, nullptr); }),
            "CalcChebFilterCoeffs: Coeffs matrix is undefined");
  EXPECT_EQ(a0, -1);
  EXPECT_EQ(c.NrOfColumns(), 3);
  EXPECT_EQ(c.Elem(3, 3), 7);
}

// A ripple too small to change the ratio 100 / (100 - ripple) designs the
// Butterworth filter instead of NaN coefficients.
TEST(CalcChebFilterCoeffs, NegligibleRippleIsButterworth) {
  double a0 = 0, b0 = 0;
  TMatrix c, d;
  CalcChebFilterCoeffs(6, false, 0.15, 1e-16, a0, &c);
  CalcChebFilterCoeffs(6, false, 0.15, 0, b0, &d);
  EXPECT_EQ(a0, b0);
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(c.Elem(1, r), d.Elem(1, r));
    EXPECT_EQ(c.Elem(2, r), d.Elem(2, r));
  }
}

// Zero phase: a sine comes out in phase, scaled by the power gain (two passes)
// of the analogue prototype; a constant passes a low-pass unchanged.
TEST(ChebychevFilter, ZeroPhaseSineAndConstant) {
  struct Case {
    int poles;
    bool highPass;
    double cutoff, ripple, f, dc;
  };
  const Case cases[] = {
      {4, false, 0.1, 0, 0.05, 0},   {4, false, 0.1, 0, 0.12, 0}, {6, false, 0.2, 0.5, 0.1, 3},
      {4, true, 0.1, 0, 0.2, 0},     {8, false, 0.1, 2, 0.0, 5},  {12, false, 0.2, 1, 0.15, 1},
  };
  const int n = 3000;
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::Message() << tc.poles << " " << tc.f);
    double a0 = 0;
    TMatrix c;
    CalcChebFilterCoeffs(tc.poles, tc.highPass, tc.cutoff, tc.ripple, a0, &c);
    TVector x, y;
    x.SetNrOfElem(n);
    y.SetNrOfElem(n);
    for (int i = 1; i <= n; ++i) x.SetVal(i, tc.dc + std::cos(2 * kPi * tc.f * i + 0.3));
    ChebychevFilter(&x, 1, n, &y, a0, &c);
    const double g = ExpectedPowerGain(tc.poles, tc.highPass, tc.cutoff, tc.ripple, tc.f);
    for (int i = n / 3; i <= 2 * n / 3; ++i)
      EXPECT_NEAR(y.Elem(i), tc.dc + g * std::cos(2 * kPi * tc.f * i + 0.3), 1e-6) << i;
  }
}

TEST(ChebychevFilter, WritesOnlyTheStretchAndWorksInPlace) {
  double a0 = 0;
  TMatrix c;
  CalcChebFilterCoeffs(4, false, 0.1, 0.5, a0, &c);
  const int n = 400;
  TVector x, full, part;
  x.SetNrOfElem(n);
  for (int i = 1; i <= n; ++i) x.SetVal(i, std::sin(0.05 * i) + (i % 7 == 0 ? 1.0 : 0.0));
  full.SetNrOfElem(n);
  ChebychevFilter(&x, 1, 300, &full, a0, &c);
  // The forward pass always starts at element 1, so FirstIx only selects what is
  // written; a destination shorter than LastIx takes what fits.
  Fill(part, std::vector<double>(250, -7));
  int events = 0;
  part.SetOnChange([&](TObject*) { ++events; });
  ChebychevFilter(&x, 300, 100, &part, a0, &c);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(part.NrOfElem(), 250);
  EXPECT_EQ(part.Elem(99), -7);
  for (int i = 100; i <= 250; ++i) EXPECT_EQ(part.Elem(i), full.Elem(i)) << i;
  ChebychevFilter(&x, 1, n, &full, a0, &c);

  TVector same;
  same.SetNrOfElem(n);
  for (int i = 1; i <= n; ++i) same.SetVal(i, x.Elem(i));
  ChebychevFilter(&same, 1, n, &same, a0, &c);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(same.Elem(i), full.Elem(i)) << i;

  // No coefficient rows: each pass only scales by A0.
  TMatrix none;
  none.Resize(2, 0);
  ChebychevFilter(&x, 1, n, &same, 0.5, &none);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(same.Elem(i), 0.25 * x.Elem(i)) << i;

  for (int missing = 0; missing < 3; ++missing)
    EXPECT_EQ(MessageOf([&] {
                ChebychevFilter(missing == 0 ? nullptr : &x, 1, n, missing == 1 ? nullptr : &part, a0,
                                missing == 2 ? nullptr : &c);
              }),
              "ChebychevFilter: SourceVec, DestVec and/or Coeffs is undefined");
}

}  // namespace
}  // namespace dari
