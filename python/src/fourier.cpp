// Python bindings: the library's radix-2 FFT with its weighting windows and the
// spectra derived from it, and the Daubechies discrete wavelet transform.
//
// Sign and scale: fft computes X[n] = sum_k x[k] e^(+2 pi i k n / N) without
// scaling and ifft x[k] = (1/N) sum_n X[n] e^(-2 pi i k n / N), so fft(x) is
// N * numpy.fft.ifft(x) and ifft(X) is numpy.fft.fft(X) / N.
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <complex>
#include <string>

#include "bindings.h"
#include "convert.h"
#include "dari/fourier/fourier.h"
#include "dari/wavelet/wavelet.h"
#include "result_util.h"

namespace dari::python {

namespace {

using cplx = std::complex<double>;

// x as a 1-D complex128 array (real inputs converted without loss).
py::array_t<cplx, 0> ComplexArg(py::handle X, const char* Name) {
  py::array a = NumPy().attr("asarray")(X);
  if (a.dtype().kind() != 'c') a = AsNumeric(a, false, 1, Name);
  if (a.ndim() != 1)
    throw py::value_error(std::string(Name) + " must be a 1-D array, got " + std::to_string(a.ndim()) + "-D");
  if (a.dtype().kind() == 'c' && a.dtype().itemsize() > 16)
    throw py::type_error(std::string(Name) + ": cannot convert values of dtype " +
                         a.dtype().attr("__str__")().cast<std::string>() + " to complex128 without loss");
  if (a.shape(0) == 0) throw py::value_error(std::string(Name) + " must not be empty");
  return NumPy().attr("asarray")(a, py::dtype::of<cplx>());
}

// A transform block holding x (the length is checked by the library).
std::unique_ptr<TFastFourier> Block(const py::array_t<cplx, 0>& X) {
  auto f = std::make_unique<TFastFourier>(nullptr);
  f->SetName("fft");
  const auto n = X.shape(0);
  if (n > (py::ssize_t{1} << 23)) f->SetNumData(0);  // raises the library's length error
  f->SetNumData(static_cast<int>(n));
  auto v = X.unchecked<1>();
  for (int i = 0; i < static_cast<int>(n); ++i) {
    f->SetRealSpec(i + 1, v(i).real());
    f->SetImagSpec(i + 1, v(i).imag());
  }
  return f;
}

// Sets the weighting window: a name, or the weights themselves (one per sample).
void SetWindow(TFastFourier& F, py::handle Window) {
  if (py::isinstance<py::str>(Window)) {
    F.SetWgtWin(static_cast<TFastFourierWgtWin>(
        Choice(Window, "window",
               {"rectangle", "triangle", "cos2", "gauss", "hamming", "blackman", "blackman_harris",
                "blackman_nuttall"})));
    return;
  }
  auto w = ToVector(Window, "window");
  SameLength(static_cast<size_t>(w->NrOfElem()), static_cast<size_t>(F.SpectrumSize()), "window", "x");
  for (int i = 1; i <= w->NrOfElem(); ++i) F.SetWgtFunction(i, w->Storage()[i - 1]);
  F.SetWgtWin(fwUserDef);
}

py::array_t<cplx> Samples(const TFastFourier& F) {
  const int n = F.SpectrumSize();
  py::array_t<cplx> out(n);
  auto o = out.mutable_unchecked<1>();
  for (int i = 0; i < n; ++i) o(i) = cplx(F.RealSpec(i + 1), F.ImagSpec(i + 1));
  return out;
}

std::unique_ptr<TFastFourier> Forward(py::handle X, py::handle Window) {
  auto f = Block(ComplexArg(X, "x"));
  SetWindow(*f, Window);
  py::gil_scoped_release release;  // the block is private to this call
  f->Transform();
  return f;
}

// Lines 0..N/2 of one of the spectral read-outs.
template <class Get>
py::array Lines(const TFastFourier& F, Get get) {
  const int half = F.SpectrumSize() / 2;
  auto out = NewVec<TVector>(half + 1);
  for (int l = 0; l <= half; ++l) out->Storage()[l] = get(F, l);
  return ToArray(std::move(out));
}

// The wavelet component holding x, of the given order and extension mode.
std::unique_ptr<TWavelet1D> Wavelet(py::handle X, int Order, py::handle Mode) {
  const auto mode = static_cast<TWLSigExtMode>(Choice(Mode, "mode", {"wrap", "zero", "symmetric"}));
  auto x = ToVector(X, "x");
  auto w = std::make_unique<TWavelet1D>(nullptr);
  w->SetName("dwt");
  w->SetOrder(Order);
  w->SetSigExtMode(mode);
  const int n = x->NrOfElem();
  w->SetNumData(n);
  for (int i = 1; i <= n; ++i) w->SetData(i, x->Storage()[i - 1]);
  return w;
}

// log2 of N (a power of two).
int Log2(int N) {
  int l = 0;
  while ((1 << l) < N) ++l;
  return l;
}

int Levels(const TWavelet1D& W, const py::object& Level) {
  const int full = Log2(W.Size());
  if (Level.is_none()) return full;
  if (!py::isinstance<py::int_>(Level)) throw py::type_error("level must be an int or None");
  const py::int_ level(Level);  // compared as Python integers: any size
  if (level < py::int_(1)) throw py::value_error("level must be at least 1");
  if (level > py::int_(full)) return full;
  return level.cast<int>();
}

py::array WaveletResult(const TWavelet1D& W) {
  auto out = NewVec<TVector>(W.Size());
  for (int i = 1; i <= W.Size(); ++i) out->Storage()[i - 1] = W.Data(i);
  return ToArray(std::move(out));
}

py::array Dwt(py::handle X, int Order, py::object Level, py::handle Mode) {
  auto w = Wavelet(X, Order, Mode);
  const int levels = Levels(*w, Level);
  {
    py::gil_scoped_release release;
    if (levels > 0) w->Transform(levels);
  }
  return WaveletResult(*w);
}

py::array Idwt(py::handle C, int Order, py::object Level, py::handle Mode) {
  auto w = Wavelet(C, Order, Mode);
  const int levels = Levels(*w, Level);
  {
    // Undo the levels coarsest first: dwt with L levels left its coarsest
    // level on the first N / 2^(L-1) samples.
    py::gil_scoped_release release;
    if (levels > 0)
      for (int n = w->Size() >> (levels - 1); n <= w->Size(); n *= 2) w->PartialWLT(n, 0, true);
  }
  return WaveletResult(*w);
}

}  // namespace

void RegisterFourier(py::module_& m) {
  m.def(
      "fft",
      [](py::handle x, py::handle window) { return Samples(*Forward(x, window)); }, py::arg("x"),
      py::arg("window") = "rectangle",
      "Discrete Fourier transform of x (real or complex, length a power of two up to 2^23) after multiplying it\n"
      "by the weighting window: X[n] = sum_k w[k] x[k] e^(+2 pi i k n / N), unscaled (N * numpy.fft.ifft for\n"
      "the rectangle window). window: 'rectangle', 'triangle', 'cos2', 'gauss', 'hamming', 'blackman',\n"
      "'blackman_harris', 'blackman_nuttall', or an array of N weights. Raises FourierError for a length that\n"
      "is not a power of two.");
  m.def(
      "ifft",
      [](py::handle x) {
        auto f = Block(ComplexArg(x, "x"));
        {
          py::gil_scoped_release release;
          f->InverseTransform();
        }
        return Samples(*f);
      },
      py::arg("x"), "Inverse of fft: x[k] = (1/N) sum_n X[n] e^(-2 pi i k n / N) (numpy.fft.fft(X) / N).");
  m.def(
      "power_spectrum",
      [](py::handle x, py::handle window) {
        return Lines(*Forward(x, window), [](const TFastFourier& f, int l) { return f.PowerSpec(l); });
      },
      py::arg("x"), py::arg("window") = "rectangle",
      "Power of lines 0..N/2 of fft(x, window): |X[0]|^2 / N, then (|X[l]|^2 + |X[N-l]|^2) / N (line N/2\n"
      "counts its sample twice).");
  m.def(
      "magnitude_spectrum",
      [](py::handle x, py::handle window) {
        return Lines(*Forward(x, window), [](const TFastFourier& f, int l) { return f.Magnitude(l); });
      },
      py::arg("x"), py::arg("window") = "rectangle",
      "Magnitude of lines 0..N/2 of fft(x, window): |X[0]| / N, then |X[l] + conj(X[N-l])| / N (for a real\n"
      "signal the amplitude of the cosine/sine pair of line l).");
  m.def(
      "phase_spectrum",
      [](py::handle x, py::handle window) {
        return Lines(*Forward(x, window), [](const TFastFourier& f, int l) { return f.Phase(l); });
      },
      py::arg("x"), py::arg("window") = "rectangle",
      "Phase of lines 0..N/2 of fft(x, window): arctan(Im X[l] / Re X[l]) in -pi/2..pi/2 (+-pi/2 when the real\n"
      "part is 0); 0 for line 0.");
  m.def(
      "fourier_series",
      [](py::handle x, py::handle window) {
        auto f = Forward(x, window);
        return py::make_tuple(Lines(*f, [](const TFastFourier& t, int l) { return t.FourSerCosCoeff(l); }),
                              Lines(*f, [](const TFastFourier& t, int l) { return t.FourSerSinCoeff(l); }));
      },
      py::arg("x"), py::arg("window") = "rectangle",
      "Fourier-series coefficients (a, b) of lines 0..N/2: a real x equals sum_l a[l] cos(2 pi l k / N) +\n"
      "b[l] sin(2 pi l k / N), except that line N/2 counts twice. a[0] is the mean, b[0] is 0.");
  m.def("dwt", &Dwt, py::arg("x"), py::arg("order") = 2, py::arg("level") = py::none(), py::arg("mode") = "wrap",
        "Discrete wavelet transform of x (length a power of two up to 2^23) with the orthonormal Daubechies\n"
        "filter of 2 * order taps (order 1..3), over level levels (None: all, log2 N; more are limited to\n"
        "that). Each level leaves its approximation in the first half of the samples it worked on and its\n"
        "details in the second half; the next level works on the approximation. mode is how samples left of\n"
        "the start are read: 'wrap', 'zero' or 'symmetric'. Raises WaveletError for a bad length or order.");
  m.def("idwt", &Idwt, py::arg("c"), py::arg("order") = 2, py::arg("level") = py::none(), py::arg("mode") = "wrap",
        "Inverse of dwt with the same order, level and mode (exact in mode 'wrap').");
}

}  // namespace dari::python
