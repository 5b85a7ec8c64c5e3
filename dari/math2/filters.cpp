#include "dari/math2/filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "dari/math2/internal/scratch.h"
#include "dari/math2/internal/window_sum.h"
#include "dari/math2/math2_error.h"

namespace dari {
namespace {

constexpr double kPi = std::numbers::pi;

void CheckNumPoints(int NumPoints, const char* Func) {
  if (NumPoints < 1) throw DARIMath2Error(std::string(Func) + ": NumPoints must be at least 1");
}

// The windowed-sinc low-pass kernel of K.size() points into K.
void SincLowPass(std::vector<double>& K, double Freq, int WindowType) {
  const int m = static_cast<int>(K.size());
  const int c = m / 2 + 1;
  const double fc = std::clamp(Freq, 0.0, 0.5);
  for (int i = 1; i <= m; ++i) {
    const double d = i - c;
    K[static_cast<size_t>(i - 1)] = i == c ? 2 * kPi * fc : std::sin(2 * kPi * fc * d) / d;
  }
  const double m1 = static_cast<double>(m) + 1.0;
  if (WindowType == 1) {
    for (int i = 1; i <= m; ++i) K[static_cast<size_t>(i - 1)] *= 0.54 - 0.46 * std::cos(2 * kPi * i / m1);
  } else if (WindowType == 2) {
    for (int i = 1; i <= m; ++i)
      K[static_cast<size_t>(i - 1)] *=
          0.42 - 0.5 * std::cos(2 * kPi * i / m1) + 0.08 * std::cos(4 * kPi * i / m1);
  }
  double sum = 0;
  for (double v : K) sum += v;
  if (sum != 0)
    for (double& v : K) v /= sum;
}

// Spectral inversion: negate every point and add 1 at the centre.
void Invert(std::vector<double>& K) {
  for (double& v : K) v = -v;
  K[K.size() / 2] += 1.0;
}

void SincHighPass(std::vector<double>& K, double Freq, int WindowType) {
  SincLowPass(K, Freq, WindowType);
  Invert(K);
}

void SincBandStop(std::vector<double>& K, double Freq1, double Freq2, int WindowType,
                  const char* Func) {
  SincLowPass(K, std::min(Freq1, Freq2), WindowType);
  std::vector<double> t = detail::MakeScratch<double>(K.size(), Func);
  SincHighPass(t, std::max(Freq1, Freq2), WindowType);
  for (size_t i = 0; i < K.size(); ++i) K[i] += t[i];
}

// Computes a kernel of NumPoints points with Design into a fresh array and
// hands it to the caller's array or vector.
template <class Design>
void KernelToArray(int NumPoints, std::vector<double>& Kernel, const char* Func, Design design) {
  CheckNumPoints(NumPoints, Func);
  std::vector<double> k = detail::MakeScratch<double>(static_cast<uint64_t>(NumPoints), Func);
  design(k);
  Kernel = std::move(k);
}

template <class Design>
void KernelToVector(int NumPoints, TVector* Kernel, const char* Func, Design design) {
  CheckNumPoints(NumPoints, Func);
  if (Kernel == nullptr) throw DARIMath2Error(std::string(Func) + ": Kernel is undefined");
  std::vector<double> k = detail::MakeScratch<double>(static_cast<uint64_t>(NumPoints), Func);
  design(k);
  Kernel->SetNrOfElem(NumPoints);
  std::copy(k.begin(), k.end(), Kernel->Storage().begin());
  Kernel->SetIsEmpty(false);
  Kernel->Changed();
}


// The two passes of ChebychevFilter over positions k = 1..e with p coefficient
// pairs a[1..p], b[1..p]: forward U(k) = A0 x(k - q) + sum over r of
// (a(r) x(k - q - r) + b(r) U(k - r)) with x(k - q) at x[k + p - 1] and U(k) at
// u[p + k - 1] (p zeros before and after); backward V(k) = A0 U(k) + sum over r
// of (a(r) U(k + r) + b(r) V(k + r)) with V(k) at v[k - 1] (p zeros after).
// P > 0 fixes the number of pairs at compile time so that the inner loops
// unroll; P = 0 reads it from p.
template <size_t P>
void Passes(size_t p, size_t e, double A0, const double* a, const double* b, const double* x,
            double* u, double* v) {
  const size_t np = P > 0 ? P : p;
  for (size_t k = 0; k < e; ++k) {
    const double* xk = x + k + np;  // x(k + 1 - q)
    double* uk = u + k + np;        // U(k + 1)
    double acc = A0 * xk[0];
    for (size_t r = 1; r <= np; ++r) acc += a[r] * *(xk - r) + b[r] * *(uk - r);
    *uk = acc;
  }
  for (size_t k = e; k-- > 0;) {
    const double* uk = u + k + np;  // U(k + 1)
    double* vk = v + k;             // V(k + 1)
    double acc = A0 * uk[0];
    for (size_t r = 1; r <= np; ++r) acc += a[r] * uk[r] + b[r] * vk[r];
    *vk = acc;
  }
}

void RecursivePasses(size_t p, size_t e, double A0, const double* a, const double* b,
                     const double* x, double* u, double* v) {
  switch (p) {
    case 2: return Passes<2>(p, e, A0, a, b, x, u, v);
    case 4: return Passes<4>(p, e, A0, a, b, x, u, v);
    case 6: return Passes<6>(p, e, A0, a, b, x, u, v);
    case 8: return Passes<8>(p, e, A0, a, b, x, u, v);
    case 10: return Passes<10>(p, e, A0, a, b, x, u, v);
    default: return Passes<0>(p, e, A0, a, b, x, u, v);
  }
}

}  // namespace

void CalcSincLPKernel(int NumPoints, double Freq, int WindowType, TVector* Kernel) {
  KernelToVector(NumPoints, Kernel, "CalcSincLPKernel",
                 [&](std::vector<double>& k) { SincLowPass(k, Freq, WindowType); });
}
void CalcSincLPKernel(int NumPoints, double Freq, int WindowType, std::vector<double>& Kernel) {
  KernelToArray(NumPoints, Kernel, "CalcSincLPKernel",
                [&](std::vector<double>& k) { SincLowPass(k, Freq, WindowType); });
}

void CalcSincHPKernel(int NumPoints, double Freq, int WindowType, TVector* Kernel) {
  KernelToVector(NumPoints, Kernel, "CalcSincHPKernel",
                 [&](std::vector<double>& k) { SincHighPass(k, Freq, WindowType); });
}
void CalcSincHPKernel(int NumPoints, double Freq, int WindowType, std::vector<double>& Kernel) {
  KernelToArray(NumPoints, Kernel, "CalcSincHPKernel",
                [&](std::vector<double>& k) { SincHighPass(k, Freq, WindowType); });
}

void CalcSincBSKernel(int NumPoints, double Freq1, double Freq2, int WindowType, TVector* Kernel) {
  KernelToVector(NumPoints, Kernel, "CalcSincBSKernel", [&](std::vector<double>& k) {
    SincBandStop(k, Freq1, Freq2, WindowType, "CalcSincBSKernel");
  });
}
void CalcSincBSKernel(int NumPoints, double Freq1, double Freq2, int WindowType,
                      std::vector<double>& Kernel) {
  KernelToArray(NumPoints, Kernel, "CalcSincBSKernel", [&](std::vector<double>& k) {
    SincBandStop(k, Freq1, Freq2, WindowType, "CalcSincBSKernel");
  });
}

void CalcSincBPKernel(int NumPoints, double Freq1, double Freq2, int WindowType, TVector* Kernel) {
  KernelToVector(NumPoints, Kernel, "CalcSincBPKernel", [&](std::vector<double>& k) {
    SincBandStop(k, Freq1, Freq2, WindowType, "CalcSincBPKernel");
    Invert(k);
  });
}
void CalcSincBPKernel(int NumPoints, double Freq1, double Freq2, int WindowType,
                      std::vector<double>& Kernel) {
  KernelToArray(NumPoints, Kernel, "CalcSincBPKernel", [&](std::vector<double>& k) {
    SincBandStop(k, Freq1, Freq2, WindowType, "CalcSincBPKernel");
    Invert(k);
  });
}

void MovingKernelFilter(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                        const TVector* Kernel) {
  constexpr const char* kFunc = "MovingKernelfilter";
  if (SourceVec == nullptr || DestVec == nullptr || Kernel == nullptr)
    throw DARIMath2Error(std::string(kFunc) + ": SourceVec, DestVec and/or FilterKernel is undefined");
  const int n = SourceVec->NrOfElem();
  FirstIx = std::clamp(FirstIx, 1, n);
  LastIx = std::clamp(LastIx, 1, n);
  if (LastIx < FirstIx) std::swap(FirstIx, LastIx);
  const int len = Kernel->NrOfElem();
  if (LastIx - FirstIx < len)
    throw DARIMath2Error(std::string(kFunc) +
                         ": specified range for smoothing is smaller than the length of the kernel");

  // Copies of the kernel and of the stretch, padded with its end samples, so
  // that any of the three vectors may be the destination.
  const size_t l = static_cast<size_t>(len);
  const size_t m = static_cast<size_t>(LastIx - FirstIx + 1);
  const size_t before = l / 2, after = l - 1 - before;
  std::vector<double> k = detail::MakeScratch<double>(l, kFunc);
  std::copy_n(Kernel->Storage().begin(), l, k.begin());
  std::vector<double> x = detail::MakeScratch<double>(before + m + after, kFunc);
  const double* src = SourceVec->Storage().data() + (FirstIx - 1);
  std::fill_n(x.begin(), before, src[0]);
  std::copy_n(src, m, x.begin() + static_cast<ptrdiff_t>(before));
  std::fill_n(x.begin() + static_cast<ptrdiff_t>(before + m), after, src[m - 1]);

  DestVec->SetNrOfElem(n);
  detail::WindowSum(x.data(), DestVec->Storage().data(), m, k, [](double a) { return a; });
  DestVec->SetIsEmpty(false);
  DestVec->Changed();
}

void CalcChebFilterCoeffs(int NPoles, bool HighPass, double CutOff, double Ripple, double& A0,
                          TMatrix* Coeffs) {
  const std::string name = "CalcChebFilterCoeffs";
  if (NPoles % 2 != 0) throw DARIMath2Error(name + ": NPoles must be even");
  // The cascade's polynomials have 23 places, enough for 20 poles.
  constexpr int kMaxPoles = 20;
  if (NPoles < 2 || NPoles > kMaxPoles)
    throw DARIMath2Error(name + ": NPoles must be between 2 and 20");
  if (!(Ripple >= 0 && Ripple <= 29)) throw DARIMath2Error(name + ": invalid Ripple value");
  // At 0 (low-pass) or 0.5 (high-pass) the frequency transform divides by 0.
  if (!(CutOff > 0 && CutOff < 0.5)) throw DARIMath2Error(name + ": invalid cutoff frequency");
  if (Coeffs == nullptr) throw DARIMath2Error(name + ": Coeffs matrix is undefined");

  constexpr int kPlaces = kMaxPoles + 3;
  double a[kPlaces] = {}, b[kPlaces] = {};
  a[2] = b[2] = 1.0;
  const double np = NPoles;
  for (int p = 1; p <= NPoles / 2; ++p) {
    // Pole pair p of the analogue prototype (cut-off 1 rad/s) on the unit circle.
    const double angle = kPi / (2 * np) + (p - 1) * kPi / np;
    double rp = -std::cos(angle);
    double ip = std::sin(angle);
    if (Ripple != 0) {
      // Chebyshev: the circle becomes an ellipse, scaled so the gain at the
      // cut-off stays 1/sqrt 2. A ripple too small to show in the ratio
      // (es = 0) keeps the Butterworth poles, its limit.
      const double ratio = 100.0 / (100.0 - Ripple);
      const double es = std::sqrt(ratio * ratio - 1.0);
      if (es > 0) {
        const double vx = std::log(1 / es + std::sqrt(1 / (es * es) + 1)) / np;
        double kx = std::log(1 / es + std::sqrt(1 / (es * es) - 1)) / np;
        kx = (std::exp(kx) + std::exp(-kx)) / 2;
        rp = rp * ((std::exp(vx) - std::exp(-vx)) / 2) / kx;
        ip = ip * ((std::exp(vx) + std::exp(-vx)) / 2) / kx;
      }
    }
    // Bilinear transform into the z-domain.
    const double t = 2 * std::tan(0.5);
    const double mm = rp * rp + ip * ip;
    double d = 4 - 4 * rp * t + mm * t * t;
    const double x0 = t * t / d, x1 = 2 * t * t / d, x2 = t * t / d;
    const double y1 = (8 - 2 * mm * t * t) / d, y2 = (-4 - 4 * rp * t - mm * t * t) / d;
    // Low-pass to low-pass or high-pass transform moving the cut-off to CutOff.
    const double w = 2 * kPi * CutOff;
    const double k = HighPass ? -std::cos(w / 2 + 0.5) / std::cos(w / 2 - 0.5)
                              : std::sin(0.5 - w / 2) / std::sin(0.5 + w / 2);
    d = 1 + y1 * k - y2 * k * k;
    const double a0 = (x0 - x1 * k + x2 * k * k) / d;
    double a1 = (-2 * x0 * k + x1 + x1 * k * k - 2 * x2 * k) / d;
    const double a2 = (x0 * k * k - x1 * k + x2) / d;
    double b1 = (2 * k + y1 + y1 * k * k - 2 * y2 * k) / d;
    const double b2 = (-k * k - y1 * k + y2) / d;
    if (HighPass) {
      a1 = -a1;
      b1 = -b1;
    }
    // Cascade the stage onto the polynomials built so far.
    double ta[kPlaces], tb[kPlaces];
    std::copy_n(a, kPlaces, ta);
    std::copy_n(b, kPlaces, tb);
    for (int i = 2; i < kPlaces; ++i) {
      a[i] = a0 * ta[i] + a1 * ta[i - 1] + a2 * ta[i - 2];
      b[i] = tb[i] - b1 * tb[i - 1] - b2 * tb[i - 2];
    }
  }
  b[2] = 0;
  for (int i = 0; i <= kMaxPoles; ++i) {
    a[i] = a[i + 2];
    b[i] = -b[i + 2];
  }
  // Unit gain at 0 (low-pass) or at the Nyquist frequency (high-pass).
  double sa = 0, sb = 0;
  for (int i = 0; i <= kMaxPoles; ++i) {
    const double s = HighPass && i % 2 != 0 ? -1.0 : 1.0;
    sa += a[i] * s;
    sb += b[i] * s;
  }
  const double gain = sa / (1 - sb);
  for (int i = 0; i <= kMaxPoles; ++i) a[i] /= gain;

  Coeffs->Resize(2, NPoles);
  A0 = a[0];
  for (int r = 1; r <= NPoles; ++r) {
    Coeffs->SetVal(1, r, a[r]);
    Coeffs->SetVal(2, r, b[r]);
  }
}

void ChebychevFilter(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec, double A0,
                     const TMatrix* Coeffs) {
  constexpr const char* kFunc = "ChebychevFilter";
  if (SourceVec == nullptr || DestVec == nullptr || Coeffs == nullptr)
    throw DARIMath2Error(std::string(kFunc) + ": SourceVec, DestVec and/or Coeffs is undefined");
  const int n = SourceVec->NrOfElem();
  FirstIx = std::clamp(FirstIx, 1, n);
  LastIx = std::clamp(LastIx, 1, n);
  if (LastIx < FirstIx) std::swap(FirstIx, LastIx);

  const size_t p = static_cast<size_t>(Coeffs->NrOfRows());
  const size_t q = p + 1;
  const size_t e = static_cast<size_t>(LastIx) + 2 * q;  // positions 1..e of the two passes
  std::vector<double> a = detail::MakeScratch<double>(p + 1, kFunc);
  std::vector<double> b = detail::MakeScratch<double>(p + 1, kFunc);
  for (size_t r = 1; r <= p; ++r) {
    a[r] = Coeffs->Elem(1, static_cast<int>(r));
    b[r] = Coeffs->Elem(2, static_cast<int>(r));
  }

  // x(s) for s = 1 - q - p .. e - q at x[s + q + p - 1]; 0 outside the source.
  std::vector<double> x = detail::MakeScratch<double>(e + p, kFunc);
  const size_t count = std::min(static_cast<size_t>(n), e - q);
  std::copy_n(SourceVec->Storage().begin(), count, x.begin() + static_cast<ptrdiff_t>(q + p));
  std::vector<double> u = detail::MakeScratch<double>(e + 2 * p, kFunc);
  std::vector<double> v = detail::MakeScratch<double>(e + p, kFunc);
  RecursivePasses(p, e, A0, a.data(), b.data(), x.data(), u.data(), v.data());

  // Dest[i] = V(i + q) for i = FirstIx..LastIx within DestVec.
  const int last = std::min(LastIx, DestVec->NrOfElem());
  double* dest = DestVec->Storage().data();
  for (int i = FirstIx; i <= last; ++i) dest[i - 1] = v[static_cast<size_t>(i) + q - 1];
  DestVec->SetIsEmpty(false);
  DestVec->Changed();
}

}  // namespace dari
