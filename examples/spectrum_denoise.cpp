// A noisy signal made of two tones (12 Hz and 40 Hz, sampled at 1 kHz):
//  1. its power spectrum through TFastFourier with a Hamming window, plotted as
//     spectrum.svg over the band that holds the tones (up to twice the higher
//     peak), linear and in decibels, and the two strongest peaks printed;
//  2. the same signal denoised with TWavelet1D (Daubechies order 3): transform,
//     zero the small detail coefficients, transform back; plotted as denoised.svg.
// Usage: spectrum_denoise [output directory] (default: a folder in the build tree,
// printed by the program; it is created when missing).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "dari/fourier/fourier.h"
#include "dari/platform/uniform_random.h"
#include "dari/wavelet/wavelet.h"
#include "example_files.h"
#include "svg_plot.h"

namespace {

using example::Panel;
using example::Series;
using example::SvgFigure;

// ---------------------------------------------------------------------------

constexpr int kN = 1024;             // samples (a power of two)
constexpr double kSampleTime = 1e-3;  // seconds: 1 kHz sampling

double Tones(double t) {
  return 1.0 * std::sin(2 * std::numbers::pi * 12 * t) + 0.8 * std::sin(2 * std::numbers::pi * 40 * t);
}

// Normal deviate (Box-Muller) from the library's uniform generator.
double Gauss(double sigma) {
  const double u1 = 1.0 - dari::UniformRandom(), u2 = dari::UniformRandom();
  return sigma * std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: spectrum_denoise [output directory]\n");
    return 2;
  }
  const std::filesystem::path outDir = argc == 2 ? std::filesystem::path(argv[1]) : example::DefaultOutputDir();
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "spectrum_denoise: cannot create the directory %s: %s\n", outDir.string().c_str(),
                 ec.message().c_str());
    return 1;
  }

  dari::SeedUniformRandom(2024);
  std::vector<double> clean(kN), noisy(kN);
  for (int k = 0; k < kN; ++k) {
    clean[k] = Tones(k * kSampleTime);
    noisy[k] = clean[k] + Gauss(0.4);
  }

  // 1. Power spectrum with a Hamming window.
  dari::TFastFourier fft;
  fft.SetSpectrumSize(kN);
  fft.SetWeightingWindow(dari::fwHamming);
  for (int k = 0; k < kN; ++k) fft.SetRealSpec(k + 1, noisy[k]);
  fft.Transform();

  // The two strongest local maxima of the power spectrum.
  int best = 0, second = 0;
  for (int line = 2; line < kN / 2; ++line) {
    const double p = fft.PowerSpec(line);
    if (p < fft.PowerSpec(line - 1) || p < fft.PowerSpec(line + 1)) continue;
    if (best == 0 || p > fft.PowerSpec(best)) {
      second = best;
      best = line;
    } else if (second == 0 || p > fft.PowerSpec(second)) {
      second = line;
    }
  }
  // The band shown: from 0 Hz up to twice the higher of the two peaks (rounded
  // down to whole tens of Hz), where the signal's power lies; above it there is
  // only noise.
  double band = std::floor(2 * fft.FreqOfLine(std::max(best, second), kSampleTime) / 10) * 10;
  if (!(band > 0)) band = fft.FreqOfLine(kN / 2, kSampleTime);
  Series linear{"power", "#1f5fbf", 1.5, {}, {}};
  Series decibel{"power", "#1f5fbf", 1.5, {}, {}};
  for (int line = 1; line <= kN / 2; ++line) {
    const double f = fft.FreqOfLine(line, kSampleTime);
    if (f > band) break;
    const double p = fft.PowerSpec(line);
    linear.x.push_back(f);
    linear.y.push_back(p);
    decibel.x.push_back(f);
    decibel.y.push_back(10 * std::log10(std::max(p, 1e-300)));
  }
  char title[96];
  std::snprintf(title, sizeof title, "Power spectrum, 0 to %.0f Hz (Hamming window, %d samples)", band, kN);
  SvgFigure spectrum;
  spectrum.Add({title, "Frequency (Hz)", "Power", {linear}});
  spectrum.Add({"The same band on a logarithmic scale", "Frequency (Hz)", "Power (dB)", {decibel}});
  const bool spectrumOk = spectrum.Write((outDir / "spectrum.svg").string());

  // 2. Wavelet denoising: full-depth transform, hard threshold on the detail
  // coefficients at the universal level sigma sqrt(2 ln N), sigma estimated from
  // the finest details (median absolute value / 0.6745), inverse transform.
  dari::TWavelet1D wl;
  wl.SetOrder(3);
  wl.SetSize(kN);
  for (int k = 0; k < kN; ++k) wl.SetData(k + 1, noisy[k]);
  const int levels = static_cast<int>(std::log2(kN));
  wl.Transform(levels);
  std::vector<double> finest;
  for (int ix = kN / 2 + 1; ix <= kN; ++ix) finest.push_back(std::fabs(wl.Data(ix)));
  std::nth_element(finest.begin(), finest.begin() + finest.size() / 2, finest.end());
  const double sigma = finest[finest.size() / 2] / 0.6745;
  const double threshold = sigma * std::sqrt(2 * std::log(static_cast<double>(kN)));
  int kept = 0;
  for (int ix = 2; ix <= kN; ++ix) {  // ix = 1 is the overall approximation
    if (std::fabs(wl.Data(ix)) < threshold)
      wl.SetData(ix, 0.0L);
    else
      ++kept;
  }
  wl.InverseTransform(levels);

  const int shown = 500;  // the first half second
  Series raw{"noisy signal", "#b8b8b8", 1.2, {}, {}};
  Series truth{"clean tones", "#2a9d3a", 1.2, {}, {}};
  Series denoised{"denoised", "#d0342c", 2.0, {}, {}};
  double errNoisy = 0, errDenoised = 0;
  for (int k = 0; k < kN; ++k) {
    const double t = k * kSampleTime * 1000;  // ms
    const double d = wl.Data(k + 1);
    errNoisy += (noisy[k] - clean[k]) * (noisy[k] - clean[k]);
    errDenoised += (d - clean[k]) * (d - clean[k]);
    if (k >= shown) continue;
    raw.x.push_back(t), raw.y.push_back(noisy[k]);
    truth.x.push_back(t), truth.y.push_back(clean[k]);
    denoised.x.push_back(t), denoised.y.push_back(d);
  }
  SvgFigure plot;
  plot.Add({"Wavelet denoising (Daubechies order 3, hard threshold)", "Time (ms)", "Amplitude",
            {raw, truth, denoised}});
  const bool denoisedOk = plot.Write((outDir / "denoised.svg").string());

  if (!spectrumOk || !denoisedOk) {
    std::fprintf(stderr, "spectrum_denoise: could not write the SVG files into %s\n", outDir.string().c_str());
    return 1;
  }
  std::printf("pictures written into %s\n", outDir.string().c_str());
  const double f1 = fft.FreqOfLine(std::min(best, second), kSampleTime);
  const double f2 = fft.FreqOfLine(std::max(best, second), kSampleTime);
  std::printf("spectrum.svg: power spectrum of two tones (12 Hz, 40 Hz) in noise, 0 to %.0f Hz\n", band);
  std::printf("strongest peaks at %.1f Hz and %.1f Hz (line spacing %.2f Hz)\n", f1, f2,
              fft.FreqOfLine(1, kSampleTime));
  std::printf("denoised.svg: %d of %d wavelet coefficients kept\n", kept + 1, kN);
  std::printf("rms error against the clean tones: %.3f noisy, %.3f denoised\n",
              std::sqrt(errNoisy / kN), std::sqrt(errDenoised / kN));
  return 0;
}
