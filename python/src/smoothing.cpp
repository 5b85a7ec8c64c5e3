// Python bindings: smoothing and derivative filters over a whole 1-D signal,
// windowed-sinc kernels and their application, and the recursive Chebyshev /
// Butterworth filters (design and zero-phase application).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <utility>

#include "bindings.h"
#include "convert.h"
#include "dari/math2/filters.h"
#include "dari/math2/smoothing.h"
#include "long_call.h"
#include "result_util.h"

namespace dari::python {

namespace {

using TSmoother = void (*)(const TVector*, int, int, TVector*, int);

// Runs a smoother of the library over all of x; the result has x's length.
py::array Smooth(TSmoother Fn, py::handle X, int Window) {
  // Copied before the GIL is released, so Python cannot change or free the data while the library
  // reads it.
  auto x = ToVector(X, "x");  // a copy: the GIL is let go while it is read
  // The result has one element per input sample, and Fn fills elements 1 through NrOfElem.
  auto out = NewVec<TVector>(x->NrOfElem());
  {
    TProgressStateLock lock;  // may reach the library sorts, which step the process-wide progress counter
    py::gil_scoped_release release;
    // Every smoother runs over the whole signal, from element 1 through the last. Window is passed
    // through unchecked, so the library raises for an even window, one that is too long or one out
    // of range.
    Fn(x.get(), 1, x->NrOfElem(), out.get(), Window);
  }
  return ToArray(std::move(out));
}

// Window type of the kernel functions: 0 none, 1 Hamming, 2 Blackman.
int KernelWindow(py::handle Window) {
  // None picks type 0, the same code that the string "none" maps to.
  if (Window.is_none()) return 0;
  // The position in this list is the window code, so "none" gives 0, "hamming" 1 and "blackman" 2.
  // Reordering the names would change which window the library applies.
  return Choice(Window, "window", {"none", "hamming", "blackman"});
}

// Builds a windowed-sinc kernel. kind selects the library routine, and it also sets the shape freq
// must have: a scalar for lowpass or highpass, a pair for bandpass or bandstop.
py::array SincKernel(int NumPoints, py::handle Freq, py::handle Kind, py::handle Window) {
  // Choice gives kind 0 for lowpass, 1 for highpass, 2 for bandpass and 3 for bandstop. The tests
  // below compare against these numbers.
  const int kind = Choice(Kind, "kind", {"lowpass", "highpass", "bandpass", "bandstop"});
  const int window = KernelWindow(Window);
  py::array f = AsNumeric(Freq, false, -1, "freq");
  // Borrows f as a double array so its data can be read directly. No second conversion is made.
  const auto ff = py::reinterpret_borrow<py::array_t<double, 0>>(f);
  auto kernel = std::make_unique<TVector>(nullptr);
  // Kinds 0 and 1 take one cutoff. Kinds 2 and 3 take the two band edges.
  if (kind < 2) {
    // A 0-D array is the form a plain Python number takes, so a list or a 1-element array is
    // refused here.
    if (f.ndim() != 0) throw py::value_error("freq must be a number for a low-pass or high-pass kernel");
    // For example, freq=0.1 with kind "lowpass" reaches CalcSincLPKernel with fc = 0.1.
    const double fc = *ff.data();
    if (kind == 0)
      CalcSincLPKernel(NumPoints, fc, window, kernel.get());
    else
      CalcSincHPKernel(NumPoints, fc, window, kernel.get());
  } else {
    // Only a 1-D array of exactly two values passes, for example (0.1, 0.2).
    if (f.ndim() != 1 || f.shape(0) != 2)
      throw py::value_error("freq must be a pair (f1, f2) for a band-pass or band-stop kernel");
    // f1 and f2 go to the library in the order given. They are not sorted here.
    const double f1 = ff.data()[0], f2 = ff.data()[1];
    if (kind == 2)
      CalcSincBPKernel(NumPoints, f1, f2, window, kernel.get());
    else
      CalcSincBSKernel(NumPoints, f1, f2, window, kernel.get());
  }
  // The kernel has whatever length the library gave it for NumPoints.
  return ToArray(std::move(kernel));
}

// Convolves the whole of x with a user-supplied kernel. The output has the same length as x.
py::array KernelFilter(py::handle X, py::handle Kernel) {
  auto x = ToVector(X, "x");  // copies: the GIL is let go while they are read
  // The kernel is also copied, because the library reads it after the GIL has been released.
  auto kernel = ToVector(Kernel, "kernel");
  auto out = NewVec<TVector>(x->NrOfElem());
  {
    py::gil_scoped_release release;
    // The library checks lengths itself, so a kernel that is too long raises from inside this
    // call.
    MovingKernelFilter(x.get(), 1, x->NrOfElem(), out.get(), kernel.get());
  }
  return ToArray(std::move(out));
}

// Designs the filter with the library and splits its coefficient matrix into the two 1-D arrays
// that Python sees.
py::tuple ChebDesign(int NPoles, double CutOff, double Ripple, bool HighPass) {
  double a0 = 0;
  TMatrix coeffs(nullptr);
  // The library writes a0 and sizes coeffs itself. Its row count depends on NPoles.
  CalcChebFilterCoeffs(NPoles, HighPass, CutOff, Ripple, a0, &coeffs);
  // There is one coefficient row per delay r, with r = 1..p.
  const int p = coeffs.NrOfRows();
  auto a = NewVec<TVector>(p);
  auto b = NewVec<TVector>(p);
  for (int r = 0; r < p; ++r) {
    // Column 1 holds the x-term coefficient a and column 2 the y-term coefficient b. Python
    // element r is the coefficient for delay r + 1.
    a->Storage()[r] = coeffs.ColPtr(1)[r];
    b->Storage()[r] = coeffs.ColPtr(2)[r];
  }
  // Returned as (a0, a, b), the order that cheb_filter takes them in.
  return py::make_tuple(a0, ToArray(std::move(a)), ToArray(std::move(b)));
}

// Rebuilds the library's p x 2 coefficient layout from a and b. Because the layout matches what
// ChebDesign read, passing cheb_design's output straight in reproduces the designed filter.
py::array ChebFilter(py::handle X, double A0, py::handle A, py::handle B) {
  // Only x is copied for the GIL release. a and b are read into coeffs while the GIL is still
  // held.
  auto x = ToVector(X, "x");
  auto a = VectorArg(A, "a");
  auto b = VectorArg(B, "b");
  // Each delay needs one a and one b, so unequal lengths raise a ValueError before anything is
  // built.
  SameLength(static_cast<size_t>(a->NrOfElem()), static_cast<size_t>(b->NrOfElem()), "a", "b");
  const int p = a->NrOfElem();
  // NewMat takes rows first: p rows (one per delay) and 2 columns, the same shape ChebDesign read.
  auto coeffs = NewMat<TMatrix>(p, 2);
  for (int r = 0; r < p; ++r) {
    coeffs->ColPtr(1)[r] = a->Storage()[r];
    coeffs->ColPtr(2)[r] = b->Storage()[r];
  }
  auto out = NewVec<TVector>(x->NrOfElem());
  {
    py::gil_scoped_release release;
    // Filtering runs without the GIL. out has the length of x.
    ChebychevFilter(x.get(), 1, x->NrOfElem(), out.get(), A0, coeffs.get());
  }
  return ToArray(std::move(out));
}

}  // namespace

void RegisterSmoothing(py::module_& m) {
  // This shared note is appended to each of the five smoothing docstrings below. It is the only
  // part they have in common.
  const char* edges =
      " Element i of the result belongs to the window centred on x[i]; the first and last window // 2\n"
      "results, whose windows would leave the signal, repeat the nearest full-window value. Raises\n"
      "Math2Error for a window longer than len(x) - 1, out of range or even.";
  // Each binding below passes a different library smoother to Smooth. The function pointer must
  // match the TSmoother signature.
  m.def(
      "moving_average", [](py::handle x, int window) { return Smooth(MovingAverageSmooth, x, window); }, py::arg("x"),
      py::arg("window"), (std::string("Moving average over an odd window of at least 3 samples.") + edges).c_str());
  m.def(
      "moving_median", [](py::handle x, int window) { return Smooth(MovingMedianSmooth, x, window); }, py::arg("x"),
      py::arg("window"),
      (std::string("Moving median over an odd window of at least 3 samples (NaN where the window holds one).") +
       edges)
          .c_str());
  m.def(
      "triangular_average", [](py::handle x, int window) { return Smooth(WeightedAverageSmooth, x, window); },
      py::arg("x"), py::arg("window"),
      (std::string("Moving average with triangular weights h + 1 - |k|, k = -h..h (h = window // 2), summing to\n"
                   "1; window odd and at least 3.") +
       edges)
          .c_str());
  m.def(
      "savgol_smooth", [](py::handle x, int window) { return Smooth(PolynomialSmooth, x, window); }, py::arg("x"),
      py::arg("window"),
      (std::string("Savitzky-Golay smoothing (quadratic/cubic fit) over an odd window of 5..25 samples.") + edges)
          .c_str());
  m.def(
      "savgol_deriv",
      [](py::handle x, int window, int deriv) {
        // deriv is checked before Smooth is called, so any value other than 1 or 2 raises without
        // copying x.
        if (deriv != 1 && deriv != 2) throw py::value_error("savgol_deriv: deriv must be 1 or 2");
        // Picks the first- or second-derivative filter. Both have the TSmoother signature.
        return Smooth(deriv == 1 ? FirstDeriv : SecondDeriv, x, window);
      },
      py::arg("x"), py::arg("window"), py::arg("deriv") = 1,
      (std::string("Savitzky-Golay first (deriv=1, linear fit) or second (deriv=2, quadratic fit) derivative for\n"
                   "unit sample spacing over an odd window of 5..25 samples.") +
       edges)
          .c_str());
  // num_points and freq go straight to SincKernel. The defaults give a Hamming-windowed low-pass
  // kernel.
  m.def("sinc_kernel", &SincKernel, py::arg("num_points"), py::arg("freq"), py::arg("kind") = "lowpass",
        py::arg("window") = "hamming",
        "Windowed-sinc filter kernel of num_points points centred on index num_points // 2. freq is a fraction\n"
        "of the sampling frequency (clamped into 0..0.5): a number for kind 'lowpass' or 'highpass', a pair\n"
        "(f1, f2) for 'bandpass' or 'bandstop'. window: 'hamming', 'blackman' or None. The low-pass kernel\n"
        "sums to 1 (unless it is all 0). Raises Math2Error for num_points < 1.");
  m.def("kernel_filter", &KernelFilter, py::arg("x"), py::arg("kernel"),
        "Convolves x with kernel (centre index len(kernel) // 2): out[b] = sum_j x[b + j - len(kernel) // 2]\n"
        "kernel[j], samples before the start reading x[0] and after the end x[-1]. Raises Math2Error when\n"
        "len(x) - 1 < len(kernel).");
  // ripple defaults to 0, so without it the design is a Butterworth filter.
  m.def("cheb_design", &ChebDesign, py::arg("n_poles"), py::arg("cutoff"), py::arg("ripple") = 0.0,
        py::arg("highpass") = false,
        "Recursive Chebyshev low-pass (or high-pass) filter of n_poles poles (even, 2..20), cutoff a fraction\n"
        "of the sampling frequency (0..0.5) and pass-band ripple in percent (0..29; 0 gives a Butterworth\n"
        "filter): (a0, a, b) for y[n] = a0 x[n] + sum_r a[r-1] x[n-r] + b[r-1] y[n-r], r = 1..n_poles. The gain\n"
        "is 1 at frequency 0 (low-pass) or 0.5 (high-pass). Raises Math2Error for invalid arguments.");
  // a and b must have equal lengths, as SameLength checks.
  m.def("cheb_filter", &ChebFilter, py::arg("x"), py::arg("a0"), py::arg("a"), py::arg("b"),
        "Zero-phase filtering of x with the coefficients of cheb_design: the signal, read as 0 outside, runs\n"
        "forward through the filter and the result backward, so phases cancel and the gain is squared.");
}

}  // namespace dari::python
