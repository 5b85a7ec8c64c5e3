// Smoothing a noisy signal three ways and low-pass filtering it: a slow wave
// with Gaussian noise and a few spikes goes through a moving average, a moving
// median and a Savitzky-Golay filter, and through a zero-phase Chebyshev
// low-pass filter. All four results are drawn with the clean and the noisy
// signal in smoothing.svg, written into the directory given as the first
// argument (default: examples/output in the build tree); the rms error of each
// result against the clean signal is printed.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>

#include "dari/dari.h"
#include "example_files.h"
#include "svg_plot.h"

namespace {

constexpr int kN = 600;

double Clean(int i) {
  const double t = i;
  return std::sin(2 * std::numbers::pi * t / 240) + 0.4 * std::sin(2 * std::numbers::pi * t / 75);
}

double RmsError(const dari::TVector& v) {
  double sum = 0;
  for (int i = 1; i <= kN; ++i) sum += (v.Elem(i) - Clean(i)) * (v.Elem(i) - Clean(i));
  return std::sqrt(sum / kN);
}

example::Series AsSeries(const char* label, const char* color, double width, const dari::TVector& v) {
  example::Series s{label, color, width, {}, {}};
  for (int i = 1; i <= kN; ++i) {
    s.x.push_back(i);
    s.y.push_back(v.Elem(i));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dari;
  namespace fs = std::filesystem;
  if (argc > 2) {
    std::fprintf(stderr, "usage: smoothing_example [output directory]\n");
    return 2;
  }
  const fs::path outDir = argc == 2 ? fs::path(argv[1]) : example::DefaultOutputDir();

  // The signal: clean wave + noise (sd 0.25) + a spike every 97 samples.
  SeedUniformRandom(2026);
  TVector clean, noisy;
  clean.SetNrOfElem(kN);
  noisy.SetNrOfElem(kN);
  noisy.FillRandomGauss(0.0, 0.25);
  for (int i = 1; i <= kN; ++i) {
    clean.SetVal(i, Clean(i));
    noisy.SetVal(i, noisy.Elem(i) + Clean(i) + (i % 97 == 0 ? 3.0 : 0.0));
  }

  // Three smoothers over the whole signal, 15 or 25 samples wide.
  TVector average, median, savgol, lowpass;
  for (TVector* v : {&average, &median, &savgol, &lowpass}) v->SetNrOfElem(kN);
  MovingAverageSmooth(&noisy, 1, kN, &average, 15);
  MovingMedianSmooth(&noisy, 1, kN, &median, 15);
  PolynomialSmooth(&noisy, 1, kN, &savgol, 25);

  // A 4-pole Chebyshev low-pass (0.5 % ripple) with its cut-off at 0.03 of the
  // sampling frequency, run forward and backward so that it does not shift the
  // wave.
  double a0 = 0;
  TMatrix coeffs;
  CalcChebFilterCoeffs(4, false, 0.03, 0.5, a0, &coeffs);
  ChebychevFilter(&noisy, 1, kN, &lowpass, a0, &coeffs);

  example::Panel plot{"Smoothing a noisy signal", "Sample", "Amplitude", {}};
  plot.series.push_back(AsSeries("noisy signal", "#c8c8c8", 1.0, noisy));
  plot.series.push_back(AsSeries("clean signal", "#000000", 1.0, clean));
  plot.series.push_back(AsSeries("moving average 15", "#1f5fbf", 1.6, average));
  plot.series.push_back(AsSeries("moving median 15", "#2a9d3a", 1.6, median));
  plot.series.push_back(AsSeries("Savitzky-Golay 25", "#e08a00", 1.6, savgol));
  plot.series.push_back(AsSeries("Chebyshev low-pass", "#d0342c", 1.6, lowpass));
  const fs::path file = outDir / "smoothing.svg";
  std::error_code ec;
  if (!outDir.empty()) fs::create_directories(outDir, ec);
  example::SvgFigure figure;
  figure.Add(std::move(plot));
  if (!figure.Write(file.string())) {
    std::fprintf(stderr, "could not write %s\n", file.string().c_str());
    return 1;
  }
  std::printf("wrote %s\n", file.string().c_str());
  std::printf("rms error against the clean signal:\n");
  std::printf("  noisy signal        %.3f\n", RmsError(noisy));
  std::printf("  moving average 15   %.3f\n", RmsError(average));
  std::printf("  moving median 15    %.3f\n", RmsError(median));
  std::printf("  Savitzky-Golay 25   %.3f\n", RmsError(savgol));
  std::printf("  Chebyshev low-pass  %.3f\n", RmsError(lowpass));
  return 0;
}
