/*
 * Holds FNumData complex samples in FData as interleaved real and imaginary pairs, windows them
 * and runs an in-place FFT with a twiddle table shared per length. Spectral values for line l
 * combine bins l and N-l and are scaled by 1/N. Setters and transforms clear MaxValuesValid, and
 * the cached extremes are recomputed on the next query. Sample accessors are 1-based; out-of-range
 * reads give 0 and out-of-range writes are ignored.
 */
#include "dari/fourier/fourier.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

#include "dari/base/constants.h"
#include "dari/fourier/internal/fft.h"
#include "dari/platform/memory.h"
#include "dari/platform/numeric.h"

namespace dari {

namespace {

constexpr int kMaxNumData = 1 << 23;
constexpr double kPi = std::numbers::pi;

// A power of two has a single set bit, so n & (n-1) is 0; for example, 256 & 255 is 0.
bool IsValidLength(int n) { return n >= 1 && n <= kMaxNumData && (n & (n - 1)) == 0; }

}  // namespace

TFastFourier::TFastFourier(TComponent* AOwner)
    : TComponent(AOwner),
      FNumData(256),
      FUserWgt(256, 1.0),
      FData(512, 0.0),
      FTwiddle(detail::SharedFFTTwiddles(256)) {}

TFastFourier::~TFastFourier() = default;

void TFastFourier::Fail(const char* Text) const {
  throw DARIFourierError(ComponentMessage(Name(), Text));
}

void TFastFourier::SetNumData(int n) {
  if (!IsValidLength(n)) Fail("data length must be power of 2");
  const auto noMemory = [this] { Fail("not enough memory on heap"); };
  // All buffers are allocated before any member changes, so a failed allocation throws and leaves
  // the old length and data in place. On success, the old samples and weights are gone.
  std::vector<double> data = detail::ScratchBuffer<double>(2 * static_cast<uint64_t>(n), noMemory);
  std::vector<double> wgt = detail::ScratchBuffer<double>(static_cast<uint64_t>(n), noMemory);
  auto tw = detail::RaiseOnAllocFailure(noMemory, [n] { return detail::SharedFFTTwiddles(n); });
  FData.swap(data);
  FUserWgt.swap(wgt);
  FTwiddle.swap(tw);
  FNumData = n;
  MaxValuesValid = false;
}

double TFastFourier::GetRealVal(int ix) const {
  return ix >= 1 && ix <= FNumData ? Re(ix - 1) : 0.0;
}

void TFastFourier::SetRealVal(int ix, double v) {
  if (ix < 1 || ix > FNumData) return;
  // Sample k is stored at index 2k (real) and 2k+1 (imaginary).
  FData[2 * static_cast<size_t>(ix - 1)] = v;
  MaxValuesValid = false;
}

double TFastFourier::GetImagVal(int ix) const {
  return ix >= 1 && ix <= FNumData ? Im(ix - 1) : 0.0;
}

void TFastFourier::SetImagVal(int ix, double v) {
  if (ix < 1 || ix > FNumData) return;
  FData[2 * static_cast<size_t>(ix - 1) + 1] = v;
  MaxValuesValid = false;
}

double TFastFourier::GetWgtVal(int ix) const {
  return ix >= 1 && ix <= FNumData ? FUserWgt[static_cast<size_t>(ix - 1)] : 0.0;
}

void TFastFourier::SetWgtVal(int ix, double v) {
  if (ix >= 1 && ix <= FNumData) FUserWgt[static_cast<size_t>(ix - 1)] = v;
}

void TFastFourier::Clear() {
  std::fill(FData.begin(), FData.end(), 0.0);
  MaxValuesValid = false;
}

void TFastFourier::ClearReal() {
  for (size_t i = 0; i < FData.size(); i += 2) FData[i] = 0.0;
  MaxValuesValid = false;
}

void TFastFourier::ClearImag() {
  for (size_t i = 1; i < FData.size(); i += 2) FData[i] = 0.0;
  MaxValuesValid = false;
}

void TFastFourier::ApplyWindow() {
  const int n = FNumData;
  double* x = FData.data();
  auto scale = [x](int k, double w) {
    x[2 * static_cast<size_t>(k)] *= w;
    x[2 * static_cast<size_t>(k) + 1] *= w;
  };
  if (FWgtWin == fwRectangle) return;
  if (FWgtWin == fwTriangle) {
    // Triangle weights rise from both ends toward the middle. With n = 8, samples 0 and 7 get
    // 0.25, and samples 3 and 4 get 1.
    for (int b = 1; b <= n / 2; ++b) {
      const double w = 2.0 * b / n;
      scale(b - 1, w);
      scale(n - b, w);
    }
    return;
  }
  const double halfN = n / 2.0;
  for (int a = 1; a <= n; ++a) {
    // u runs from (1 - n/2)/n up to 1/2. With n = 8, u is 0 at a = 4 (sample 3) and 0.5 at the
    // last sample.
    const double u = (a - halfN) / n;
    double w = 1.0;
    switch (FWgtWin) {
      case fwCos2: {
        const double c = std::cos(kPi * u);
        w = c * c;
        break;
      }
      case fwGauss: {
        const double e = 6.0 * u;
        w = std::exp(-0.5 * (e * e));
        break;
      }
      case fwHamming:
        w = 0.543478261 + 0.456521739 * std::cos(2 * kPi * u);
        break;
      case fwBlackman:
        w = 0.42659 + 0.49656 * std::cos(2 * kPi * u) + 0.076848 * std::cos(4 * kPi * u);
        break;
      case fwBlkmHarris:
        w = 0.35875 + 0.48829 * std::cos(2 * kPi * u) + 0.14128 * std::cos(4 * kPi * u) +
            0.01168 * std::cos(6 * kPi * u);
        break;
      case fwBlkmNuttall:
        w = 0.3635819 + 0.4891775 * std::cos(2 * kPi * u) + 0.1365995 * std::cos(4 * kPi * u) +
            0.0106411 * std::cos(6 * kPi * u);
        break;
      case fwUserDef:
        // User weights come from SetWgtVal; the constructor fills them with 1, which leaves the
        // samples unchanged.
        w = FUserWgt[static_cast<size_t>(a - 1)];
        break;
      default:
        break;
    }
    scale(a - 1, w);
  }
}

void TFastFourier::DoFFT(int sign) {
  const int n = FNumData;
  detail::FFTInPlace(FData.data(), FTwiddle->data(), n, sign);
  // Only the inverse is scaled, so a forward transform followed by an inverse returns the windowed
  // samples.
  if (sign < 0) {
    // 1/N is exact for a power of two, so this equals dividing by N.
    const double scale = 1.0 / n;
    for (double& v : FData) v *= scale;
  }
  MaxValuesValid = false;
}

void TFastFourier::Transform() {
  ApplyWindow();
  // The window is applied in place before the forward pass, so the stored samples change;
  // InverseTransform applies no window.
  DoFFT(+1);
}

void TFastFourier::InverseTransform() { DoFFT(-1); }

double TFastFourier::FreqOfLine(int ix, double SampleTime) const {
  if (ix < 1 || ix > FNumData / 2 || SampleTime == 0.0) return 0.0;
  return ix / (SampleTime * FNumData);
}

int TFastFourier::LineOfFreq(double f, double SampleTime) const {
  // Rounded inverse of FreqOfLine; results outside 1..N/2, including those from a zero sample
  // time, give 0.
  const int r = RoundToIntSaturated(FNumData * f * SampleTime, 0);
  return r >= 1 && r <= FNumData / 2 ? r : 0;
}

double TFastFourier::LinePowerSum(int l) const {
  if (l == 0) return Re(0) * Re(0) + Im(0) * Im(0);
  const int m = FNumData - l;
  return Re(l) * Re(l) + Im(l) * Im(l) + Re(m) * Re(m) + Im(m) * Im(m);
}

double TFastFourier::RMS(int FirstIx, int LastIx) const {
  const int top = FNumData / 2;
  FirstIx = std::clamp(FirstIx, 0, top);
  LastIx = std::clamp(LastIx, 0, top);
  if (FirstIx > LastIx) std::swap(FirstIx, LastIx);
  double s = 0.0;
  for (int l = FirstIx; l <= LastIx; ++l) s += LinePowerSum(l);
  return std::sqrt(s) / FNumData;
}

double TFastFourier::GetPowerSpec(int ix) const {
  if (ix < 0 || ix > FNumData / 2) return 0.0;
  return LinePowerSum(ix) / FNumData;
}

double TFastFourier::GetMagnitude(int ix) const {
  if (ix == 0) return std::sqrt(Re(0) * Re(0) + Im(0) * Im(0)) / FNumData;
  if (ix < 1 || ix > FNumData / 2) return 0.0;
  // Bins ix and N-ix are combined, with their imaginary parts subtracted. For real input the two
  // bins are conjugates, so this gives twice the bin's real and imaginary parts.
  const double r = Re(ix) + Re(FNumData - ix);
  const double i = Im(ix) - Im(FNumData - ix);
  return std::sqrt(r * r + i * i) / FNumData;
}

double TFastFourier::GetPhase(int ix) const {
  if (ix < 1 || ix > FNumData / 2) return 0.0;
  const double r = Re(ix), i = Im(ix);
  // Taking atan of the ratio keeps the phase within -pi/2..pi/2. A zero real part gives -pi/2 when
  // the imaginary part is not positive.
  if (r != 0.0) return std::atan(i / r);
  return i <= 0.0 ? -kPi / 2 : kPi / 2;
}

double TFastFourier::GetFSerCos(int n) const {
  if (n == 0) return Re(0) / FNumData;
  if (n < 1 || n > FNumData / 2) return 0.0;
  return (Re(n) + Re(FNumData - n)) / FNumData;
}

double TFastFourier::GetFSerSin(int n) const {
  if (n < 1 || n > FNumData / 2) return 0.0;
  return (Im(n) - Im(FNumData - n)) / FNumData;
}

void TFastFourier::CalcMaxValues() const {
  const double big = static_cast<double>(uc_MaxDouble);
  // The extremes start at the opposite limit, so the first sample replaces them. These members are
  // written from a const method.
  FMaxReal = -big;
  FMaxImag = -big;
  FMinReal = big;
  FMinImag = big;
  for (int k = 0; k < FNumData; ++k) {
    const double r = Re(k), i = Im(k);
    if (r > FMaxReal) FMaxReal = r;
    if (r < FMinReal) FMinReal = r;
    if (i > FMaxImag) FMaxImag = i;
    if (i < FMinImag) FMinImag = i;
  }
  double maxPower = 0.0, maxMagni = 0.0;
  for (int l = 1; l <= FNumData / 2; ++l) {
    // The power maximum skips line N/2, while the magnitude maximum includes it.
    if (l < FNumData / 2) {
      const double p = LinePowerSum(l);
      if (p > maxPower) maxPower = p;
    }
    const double r = Re(l) + Re(FNumData - l);
    const double i = Im(l) - Im(FNumData - l);
    const double m = std::sqrt(r * r + i * i);
    if (m > maxMagni) maxMagni = m;
  }
  FMaxPower = maxPower / FNumData;
  FMaxMagni = maxMagni / FNumData;
  MaxValuesValid = true;
}

double TFastFourier::PowerMax() const {
  // Recomputed only after a setter or transform has cleared MaxValuesValid. SetWgtVal does not
  // clear it, because weights affect the data only through a transform.
  EnsureMaxValues();
  return FMaxPower;
}
double TFastFourier::MagniMax() const {
  EnsureMaxValues();
  return FMaxMagni;
}
double TFastFourier::RealMax() const {
  EnsureMaxValues();
  return FMaxReal;
}
double TFastFourier::ImagMax() const {
  EnsureMaxValues();
  return FMaxImag;
}
double TFastFourier::RealMin() const {
  EnsureMaxValues();
  return FMinReal;
}
double TFastFourier::ImagMin() const {
  EnsureMaxValues();
  return FMinImag;
}

}  // namespace dari
