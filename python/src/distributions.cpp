// Python bindings: distribution functions, quantiles and special functions.
// The first argument may be a number (giving a float) or an array-like (giving
// an array of its shape); degrees of freedom and sizes are plain integers. The
// library's out-of-domain results are kept (0 for a probability outside (0, 1)
// in a quantile, for degrees of freedom below 1, ...).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>

#include "bindings.h"
#include "convert.h"
#include "dari/statis/distributions.h"

namespace dari::python {

namespace {

// Fn applied to every value of X: a float for a 0-d input, else an array.
template <class Fn>
py::object Elementwise(py::handle X, const char* Name, Fn fn) {
  // AsNumeric converts the input first. A 0-d input goes through fn once and comes back as a
  // Python float. Anything else is run element by element into a new array of the input's shape: a
  // 2×3 list gives six calls and a 2×3 array. An empty input gives an empty array.
  py::array x = AsNumeric(X, false, -1, Name);
  if (x.ndim() == 0) return py::float_(fn(x.attr("item")().cast<double>()));
  // A C-contiguous copy or view makes the flat index i of src match the flat index i of the new,
  // C-ordered output.
  py::array_t<double, py::array::c_style> in = NumPy().attr("ascontiguousarray")(x);
  // The output shape is copied dimension by dimension from the converted input.
  py::array_t<double> out(std::vector<py::ssize_t>(x.shape(), x.shape() + x.ndim()));
  const double* src = in.data();
  double* dst = out.mutable_data();
  const py::ssize_t n = in.size();
  for (py::ssize_t i = 0; i < n; ++i) dst[i] = fn(src[i]);
  return out;
}

}  // namespace

void RegisterDistributions(py::module_& m) {
  // Functions whose first argument is a py::handle go through Elementwise and accept arrays.
  // Functions bound directly or taking plain ints and doubles accept scalars only.
  m.def(
      "norm_pdf", [](py::handle x) { return Elementwise(x, "x", nDistriDensity); }, py::arg("x"),
      "Standard normal density.");
  m.def(
      "norm_cdf", [](py::handle x) { return Elementwise(x, "x", nDistriIntegral); }, py::arg("x"),
      "Standard normal distribution function (relative accuracy about 1e-8).");
  m.def(
      "norm_ppf", [](py::handle p) { return Elementwise(p, "p", nDistriQuantile); }, py::arg("p"),
      "Standard normal quantile (0 for p outside (0, 1)).");
  // df is captured by value, so every element uses the same degrees of freedom.
  m.def(
      "t_pdf", [](py::handle t, int df) { return Elementwise(t, "t", [df](double v) { return tDistriDensity(v, df); }); },
      py::arg("t"), py::arg("df"), "Student t density.");
  m.def(
      "t_cdf",
      [](py::handle t, int df) { return Elementwise(t, "t", [df](double v) { return tDistriIntegral(v, df); }); },
      py::arg("t"), py::arg("df"), "Student t distribution function.");
  m.def(
      "t_ppf",
      [](py::handle p, int df) { return Elementwise(p, "p", [df](double v) { return tDistriQuantile(v, df); }); },
      py::arg("p"), py::arg("df"), "Student t quantile.");
  m.def(
      "chi2_pdf",
      [](py::handle x, int df) { return Elementwise(x, "x", [df](double v) { return Chi2DistriDensity(v, df); }); },
      py::arg("x"), py::arg("df"), "Chi-square density (0 at the pole of df = 1).");
  m.def(
      "chi2_cdf",
      [](py::handle x, int df) { return Elementwise(x, "x", [df](double v) { return chi2DistriIntegral(v, df); }); },
      py::arg("x"), py::arg("df"), "Chi-square distribution function.");
  m.def(
      "chi2_ppf",
      [](py::handle p, int df) { return Elementwise(p, "p", [df](double v) { return chi2DistriQuantile(v, df); }); },
      py::arg("p"), py::arg("df"), "Chi-square quantile.");
  m.def(
      "f_pdf",
      [](py::handle x, int df1, int df2) {
        return Elementwise(x, "x", [=](double v) { return FDistriDensity(v, df1, df2); });
      },
      py::arg("x"), py::arg("df1"), py::arg("df2"), "F density.");
  m.def(
      "f_cdf",
      [](py::handle x, int df1, int df2) {
        return Elementwise(x, "x", [=](double v) { return FDistriIntegral(v, df1, df2); });
      },
      py::arg("x"), py::arg("df1"), py::arg("df2"), "F distribution function.");
  m.def(
      "f_ppf",
      [](py::handle p, int df1, int df2) {
        return Elementwise(p, "p", [=](double v) { return FDistriQuantile(v, df1, df2); });
      },
      py::arg("p"), py::arg("df1"), py::arg("df2"), "F quantile.");
  // The Python argument order (u, n_a, n_b) differs from the library's (n_a, n_b, u), and the
  // lambda reorders the arguments.
  m.def(
      "u_pmf", [](int u, int n_a, int n_b) { return UDistriDensity(n_a, n_b, u); }, py::arg("u"), py::arg("n_a"),
      py::arg("n_b"), "P(U = u) of the Mann-Whitney U statistic for samples of sizes n_a and n_b.");
  m.def(
      "u_cdf", [](int u, int n_a, int n_b) { return UDistriIntegral(n_a, n_b, u); }, py::arg("u"), py::arg("n_a"),
      py::arg("n_b"), "P(U <= u) of the Mann-Whitney U statistic.");
  m.def(
      "u_critical",
      [](double alpha, int n_a, int n_b) -> py::object {
        // A negative quantile from the library means no u qualifies, and it is returned as None
        // instead of an int.
        const int u = UDistriQuantile(n_a, n_b, alpha);
        return u < 0 ? py::object(py::none()) : py::object(py::int_(u));
      },
      py::arg("alpha"), py::arg("n_a"), py::arg("n_b"),
      "Largest u with P(U <= u) <= alpha (a one-sided test rejects when U <= it); None when no such u exists.");
  m.def(
      "shapiro_wilk_cdf",
      [](double w, int n, std::optional<int> n1) -> py::object {
        // Leaving out n1 passes n, so all values count as uncensored. A negative library result is
        // returned as NaN.
        const double p = ShapiroWilkIntegral(w, n, n1.value_or(n));
        return py::float_(p < 0 ? std::nan("") : p);
      },
      py::arg("w"), py::arg("n"), py::arg("n1") = py::none(),
      "P(W <= w) of the Shapiro-Wilk statistic of n values of which the n1 smallest are uncensored (default all); "
      "NaN where no p-value exists.");
  m.def(
      "erf", [](py::handle x) { return Elementwise(x, "x", Erf); }, py::arg("x"), "Error function.");
  // Python takes (a, x) but the library call takes (x, a). Only x is broadcast over an array, and
  // a stays a scalar.
  m.def(
      "gammainc",
      [](double a, py::handle x) { return Elementwise(x, "x", [a](double v) { return IncompleteGamma(v, a); }); },
      py::arg("a"), py::arg("x"), "Regularised lower incomplete gamma function P(a, x).");
  // As with gammainc, a and b are fixed scalars and only x is taken element by element, passed to
  // the library first.
  m.def(
      "betainc",
      [](double a, double b, py::handle x) {
        return Elementwise(x, "x", [a, b](double v) { return IncompleteBeta(v, a, b); });
      },
      py::arg("a"), py::arg("b"), py::arg("x"), "Regularised incomplete beta function I_x(a, b).");
  m.def(
      "gammaln", [](py::handle x) { return Elementwise(x, "x", LnGamma); }, py::arg("x"),
      "ln Gamma(x) (0 for x <= 0).");
  // Bound directly, so betaln, binom_coeff and ln_binom_coeff accept scalars only and return the
  // library's value unchanged.
  m.def("betaln", &LnBeta, py::arg("a"), py::arg("b"), "ln B(a, b).");
  m.def("binom_coeff", &BinomCoeff, py::arg("n"), py::arg("k"),
        "Binomial coefficient C(n, k); raises dari.StatisError beyond the 32-bit range.");
  m.def("ln_binom_coeff", &LnBinomCoeff, py::arg("n"), py::arg("k"), "ln C(n, k) (-1 for k outside 0..n).");
  // The lambda moves k from the first Python argument to the library's last parameter.
  m.def(
      "hypergeom_pmf", [](int k, double p, int npop, int nsample) { return HyperGeoDistriDensity(p, npop, nsample, k); },
      py::arg("k"), py::arg("p"), py::arg("npop"), py::arg("nsample"),
      "Probability of k successes in nsample items drawn without replacement from npop items, round(p * npop) "
      "of which are successes.");
  m.def(
      "weibull_pdf",
      [](py::handle x, double shape, double scale) {
        return Elementwise(x, "x", [=](double v) { return WeibullDensity(v, shape, scale); });
      },
      py::arg("x"), py::arg("shape"), py::arg("scale"), "Weibull density.");
  // fisher_z takes one scalar, while its inverse, fisher_z_inv, runs element by element and
  // accepts arrays.
  m.def("fisher_z", &FisherTransform, py::arg("r"),
        "Fisher's z = atanh(r); raises dari.StatisError unless -1 < r < 1.");
  m.def(
      "fisher_z_inv", [](py::handle z) { return Elementwise(z, "z", FisherTransformInv); }, py::arg("z"),
      "Inverse of fisher_z: tanh(z).");
  // Bound directly, so alpha, s and n are scalars and no array broadcasting takes place.
  m.def("confidence_interval", &ConfidenceInterval, py::arg("alpha"), py::arg("s"), py::arg("n"),
        "Half-width of the two-sided normal confidence interval of a mean: norm_ppf(1 - alpha/2) s / sqrt(n).");
}

}  // namespace dari::python
