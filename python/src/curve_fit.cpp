// Python bindings: curve fits of pairs (x, y) and rank correlations through the
// library's bivariate accumulator TCurveFit, and the decomposition-based
// linear models (multiple linear and ridge regression).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bindings.h"
#include "convert.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/linear_models.h"
#include "long_call.h"
#include "result_util.h"

namespace dari::python {

namespace {

// An accumulator holding the pairs (x[i], y[i]) in order.
std::unique_ptr<TCurveFit> Pairs(py::handle X, py::handle Y) {
  auto x = ToVector(X, "x");  // copies: the GIL is let go while they are read
  auto y = ToVector(Y, "y");
  // Mismatched lengths raise before any pair is entered.
  SameLength(static_cast<size_t>(x->NrOfElem()), static_cast<size_t>(y->NrOfElem()), "x", "y");
  auto fit = std::make_unique<TCurveFit>(nullptr);
  // The GIL is released only after every Python object is read. The loop then touches only the C++
  // copies.
  py::gil_scoped_release release;  // the accumulator is private to this call
  const double* xs = x->Storage().data();
  const double* ys = y->Storage().data();
  // Each pair is entered in index order.
  for (int i = 0; i < x->NrOfElem(); ++i) fit->EnterStatValue(xs[i], ys[i]);
  return fit;
}

// No GIL release here. k, d and q come back as the tuple (slope, intercept, r2) described in the
// docstring.
py::tuple LinFit(py::handle X, py::handle Y) {
  auto fit = Pairs(X, Y);
  double k = 0, d = 0, q = 0;
  fit->CalcLinFit(k, d, q);
  return py::make_tuple(k, d, q);
}

py::tuple PolyFit(py::handle X, py::handle Y, int Deg, py::object Progress) {
  // Deg is cast to uint8_t below. The range check keeps, for example, 256 from wrapping to 0.
  if (Deg < 0 || Deg > 255) throw py::value_error("polyfit: deg must be within 0..255");
  auto fit = Pairs(X, Y);
  // There are Deg + 1 coefficients, lowest power first, so deg 2 gives three.
  auto coef = NewVec<TVector>(Deg + 1);
  double q = 0;
  bool nearSingular = false;
  // Progress defaults to None. Run executes the lambda and returns its bool. False becomes a
  // ValueError.
  TLongCall call(std::move(Progress));
  const bool ok = call.Run([&] {
    return fit->CalcPolyFit(static_cast<uint8_t>(Deg), coef->Storage(), q, nearSingular);
  });
  if (!ok) throw py::value_error("polyfit: the decomposition failed (a NaN or infinite value, or no convergence)");
  // The coefficient vector moves into an array that owns it through a capsule.
  return py::make_tuple(ToArray(std::move(coef)), q, nearSingular);
}

py::tuple CircleFit(py::handle X, py::handle Y) {
  auto fit = Pairs(X, Y);
  double r = 0, cx = 0, cy = 0;
  fit->CalcCircleFit(r, cx, cy);
  return py::make_tuple(r, cx, cy);
}

py::tuple KendallTau(py::handle X, py::handle Y) {
  auto fit = Pairs(X, Y);
  double p = 0;
  // tau is assigned inside the block. Leaving the block takes back the GIL before make_tuple
  // builds Python objects. Destructors run in reverse order, so the GIL returns before the lock is
  // dropped.
  double tau;
  {
    TProgressStateLock lock;  // may reach the library sorts, which step the process-wide progress counter
    py::gil_scoped_release release;
    tau = fit->KendallsTau(p);
  }
  return py::make_tuple(tau, p);
}

double Spearman(py::handle X, py::handle Y) {
  auto fit = Pairs(X, Y);
  // Only a double is returned, so nothing touches Python while the GIL is released. The release
  // guard ends at the return.
  TProgressStateLock lock;  // may reach the library sorts, which step the process-wide progress counter
  py::gil_scoped_release release;
  return fit->SpearmanRankCorr();
}

double Gamma(py::handle X, py::handle Y) {
  auto fit = Pairs(X, Y);
  TProgressStateLock lock;  // may reach the library sorts, which step the process-wide progress counter
  py::gil_scoped_release release;
  return fit->KruskalGamma();
}

// This runs with the GIL held throughout.
double Pearson(py::handle X, py::handle Y) { return Pairs(X, Y)->CorrCoeff(); }

// X (m, n) and y (m,) of a regression, checked to fit together.
struct TRegressionArgs {
  // Both fields hold owned copies, never a borrowed Python object.
  TInput<TMatrix> X;
  TInput<TVector> Y;
};

TRegressionArgs RegressionArgs(py::handle X, py::handle Y) {
  // Copies: the GIL is let go while they are read.
  TRegressionArgs r{TInput<TMatrix>(ToMatrix(X, "x")), TInput<TVector>(ToVector(Y, "y"))};
  // The row count of x must equal the length of y. For example, an x of shape (5, 2) with a y of
  // length 4 raises ValueError.
  SameLength(static_cast<size_t>(r.X->NrOfRows()), static_cast<size_t>(r.Y->NrOfElem()), "rows of x", "y");
  return r;
}

// This is the shared ValueError for every decomposition call that returns false.
[[noreturn]] void RegressionFailed(const char* Func) {
  throw py::value_error(std::string(Func) + ": the decomposition failed (a NaN or infinite value, or no convergence)");
}

py::tuple LinearRegression(py::handle X, py::handle Y, py::object Progress) {
  auto args = RegressionArgs(X, Y);
  // The output vectors are not sized here. The library call fills them, and ToArray then takes
  // them over.
  auto coef = std::make_unique<TVector>(nullptr);
  auto stderrs = std::make_unique<TVector>(nullptr);
  bool singular = false;
  TLongCall call(std::move(Progress));
  if (!call.Run([&] { return MultiLinReg(args.X.get(), args.Y.get(), coef.get(), stderrs.get(), singular); }))
    RegressionFailed("linear_regression");
  return py::make_tuple(ToArray(std::move(coef)), ToArray(std::move(stderrs)), singular);
}

py::tuple RidgeRegression(py::handle X, py::handle Y, double Alpha, py::object Progress) {
  // The negated comparison also refuses NaN, for which every comparison is false.
  if (!(Alpha >= 0)) throw py::value_error("ridge_regression: alpha must be >= 0");
  auto args = RegressionArgs(X, Y);
  auto coef = std::make_unique<TVector>(nullptr);
  auto fitted = std::make_unique<TVector>(nullptr);
  bool singular = false;
  TLongCall call(std::move(Progress));
  if (!call.Run([&] { return RidgeReg(args.X.get(), args.Y.get(), Alpha, coef.get(), fitted.get(), singular); }))
    RegressionFailed("ridge_regression");
  return py::make_tuple(ToArray(std::move(coef)), ToArray(std::move(fitted)), singular);
}

py::tuple RidgeRegressionStd(py::handle X, py::handle Y, double Alpha, py::object Progress) {
  if (!(Alpha >= 0)) throw py::value_error("ridge_regression_std: alpha must be >= 0");
  auto args = RegressionArgs(X, Y);
  // The standard deviation uses divisor m - 1, which needs at least two rows.
  if (args.X->NrOfRows() < 2) throw py::value_error("ridge_regression_std: x must have at least 2 rows");
  auto coef = std::make_unique<TVector>(nullptr);
  auto coefStd = std::make_unique<TVector>(nullptr);
  auto means = std::make_unique<TVector>(nullptr);
  auto stds = std::make_unique<TVector>(nullptr);
  bool singular = false;
  TLongCall call(std::move(Progress));
  if (!call.Run([&] {
        return RidgeRegStd(args.X.get(), args.Y.get(), Alpha, coef.get(), coefStd.get(), means.get(), stds.get(),
                           singular);
      }))
    RegressionFailed("ridge_regression_std");
  return py::make_tuple(ToArray(std::move(coef)), ToArray(std::move(coefStd)), ToArray(std::move(means)),
                        ToArray(std::move(stds)), singular);
}

py::dict PlsRegression(py::handle X, py::handle Y, int NComponents, bool Center, py::object Progress) {
  auto x = ToMatrix(X, "x");  // copies: the GIL is let go while they are read
  // Ndim -1 accepts any number of dimensions. A 1-D y of length 5 becomes a (5, 1) column.
  // Anything other than 1-D or 2-D is then refused by ToMatrix's 2-D check.
  py::array ya = AsNumeric(Y, false, -1, "y");
  if (ya.ndim() == 1) ya = ya.attr("reshape")(-1, 1);
  auto y = ToMatrix(ya, "y");
  SameLength(static_cast<size_t>(x->NrOfRows()), static_cast<size_t>(y->NrOfRows()), "rows of x", "rows of y");
  // For an x of shape (10, 3), n_components may be 1, 2 or 3.
  if (NComponents < 1 || NComponents > std::min(x->NrOfRows(), x->NrOfColumns()))
    throw py::value_error("pls_regression: n_components must be within 1..min(rows, columns) of x");
  std::unique_ptr<TMatrix> b = std::make_unique<TMatrix>(nullptr), t = std::make_unique<TMatrix>(nullptr),
                           p = std::make_unique<TMatrix>(nullptr), u = std::make_unique<TMatrix>(nullptr),
                           q = std::make_unique<TMatrix>(nullptr), r = std::make_unique<TMatrix>(nullptr),
                           v = std::make_unique<TMatrix>(nullptr);
  auto xm = std::make_unique<TVector>(nullptr);
  auto ym = std::make_unique<TVector>(nullptr);
  TLongCall call(std::move(Progress));
  if (!call.Run([&] {
        return SimPLS(x.get(), y.get(), NComponents, Center, b.get(), t.get(), p.get(), u.get(), q.get(), r.get(),
                      xm.get(), ym.get(), v.get());
      }))
    RegressionFailed("pls_regression");
  // The dict keys name the SIMPLS outputs, each moved into an array that owns it.
  py::dict out;
  out["coef"] = ToArray(std::move(b));
  out["x_scores"] = ToArray(std::move(t));
  out["x_loadings"] = ToArray(std::move(p));
  out["y_scores"] = ToArray(std::move(u));
  out["y_loadings"] = ToArray(std::move(q));
  out["x_weights"] = ToArray(std::move(r));
  out["x_mean"] = ToArray(std::move(xm));
  out["y_mean"] = ToArray(std::move(ym));
  out["basis"] = ToArray(std::move(v));
  return out;
}

py::tuple VertexComponents(py::handle Data, int NVertices, bool ProjScaling, py::object Progress) {
  auto data = ToMatrix(Data, "data");  // a copy: the GIL is let go while it is read
  if (NVertices < 1 || NVertices > std::min(data->NrOfRows(), data->NrOfColumns()))
    throw py::value_error("vertex_components: n_vertices must be within 1..min(rows, columns) of data");
  auto vertices = std::make_unique<TMatrix>(nullptr);
  auto index = std::make_unique<TIntVector>(nullptr);
  auto proj = std::make_unique<TMatrix>(nullptr);
  TLongCall call(std::move(Progress));
  if (!call.Run([&] {
        return VertexCompAnalysis(data.get(), NVertices, ProjScaling, vertices.get(), index.get(), proj.get());
      }))
    RegressionFailed("vertex_components");
  // The library's row numbers are 1-based, so 1 and 4 become 0 and 3. The shift happens while the
  // vector is still owned here, before ToArray.
  for (int32_t& i : index->Storage()) i -= 1;  // row numbers become 0-based
  return py::make_tuple(ToArray(std::move(index)), ToArray(std::move(vertices)), ToArray(std::move(proj)));
}

}  // namespace

// Every function here is registered with named arguments. The ones that take progress default it
// to None.
void RegisterCurveFit(py::module_& m) {
  m.def("linfit", &LinFit, py::arg("x"), py::arg("y"),
        "Least-squares line y = slope x + intercept: (slope, intercept, r2). All three are 0 when every x is\n"
        "the same. Raises Math2Error for fewer than 2 pairs.");
  m.def("polyfit", &PolyFit, py::arg("x"), py::arg("y"), py::arg("deg"), py::arg("progress") = py::none(),
        "Least-squares polynomial of degree deg through the SVD of the design matrix: (coef, r2, near_singular)\n"
        "with coef lowest power first (y = coef[0] + coef[1] x + ...). Singular values below 1e-14 of the\n"
        "largest are dropped and reported by near_singular; r2 is the squared correlation of fitted and\n"
        "observed y. Releases the GIL; takes progress=.");
  m.def("circle_fit", &CircleFit, py::arg("x"), py::arg("y"),
        "Algebraic least-squares circle through the points: (radius, center_x, center_y). Raises Math2Error\n"
        "for fewer than 3 points or collinear points.");
  m.def("pearson", &Pearson, py::arg("x"), py::arg("y"),
        "Pearson's correlation coefficient; 0 for fewer than 3 pairs or a constant x or y.");
  m.def("spearman", &Spearman, py::arg("x"), py::arg("y"),
        "Spearman's rank correlation (mid-ranks for ties); 0 for fewer than 3 pairs or when all x (or all y)\n"
        "are tied.");
  m.def("kendall_tau", &KendallTau, py::arg("x"), py::arg("y"),
        "Kendall's tau-b and the two-sided p-value of its normal approximation (variance (4n + 10) / (9n(n -\n"
        "1)), without a tie correction; the error function is a fast approximation, absolute error about 1e-7):\n"
        "(tau, p). Both 0 for fewer than 3 pairs or when the denominator is 0.");
  m.def("goodman_kruskal_gamma", &Gamma, py::arg("x"), py::arg("y"),
        "Goodman-Kruskal gamma (C - D) / (C + D) of the concordant and discordant pairs; 0 when C + D = 0.");
  m.def("linear_regression", &LinearRegression, py::arg("x"), py::arg("y"), py::arg("progress") = py::none(),
        "Least-squares coefficients c of y = x c (x of shape (m, n); add a column of ones for an intercept):\n"
        "(coef, stderr, singular). Singular values below 1e-14 of the largest are dropped (singular True);\n"
        "stderr are the standard errors, 0 when m <= the rank. Releases the GIL; takes progress=.");
  m.def("ridge_regression", &RidgeRegression, py::arg("x"), py::arg("y"), py::arg("alpha"),
        py::arg("progress") = py::none(),
        "Ridge regression minimising |y - x c|^2 + alpha |c|^2: (coef, fitted, singular), fitted = x c. With\n"
        "alpha 0 least squares. Releases the GIL; takes progress=.");
  m.def("ridge_regression_std", &RidgeRegressionStd, py::arg("x"), py::arg("y"), py::arg("alpha"),
        py::arg("progress") = py::none(),
        "Ridge regression on standardised columns of x (centred, divided by the standard deviation with\n"
        "divisor m - 1) and centred y: (coef, coef_std, means, stds, singular). coef holds the intercept then\n"
        "the n slopes in the original units, coef_std the standardised coefficients; a constant column gets\n"
        "slope 0 and sets singular. Releases the GIL; takes progress=.");
  m.def("pls_regression", &PlsRegression, py::arg("x"), py::arg("y"), py::arg("n_components"),
        py::arg("center") = true, py::arg("progress") = py::none(),
        "SIMPLS partial least squares of y (m,) or (m, q) on x (m, n) with a components. Returns a dict:\n"
        "coef (n, q) with y ~ (x - x_mean) coef + y_mean, x_scores (m, a) orthonormal, x_loadings (n, a),\n"
        "y_scores (m, a), y_loadings (q, a), x_weights (n, a) with x_scores = (x - x_mean) x_weights,\n"
        "x_mean, y_mean (0 unless center), basis (n, a) orthonormal basis of the loadings. When x has rank\n"
        "below a the remaining columns are 0. Releases the GIL; takes progress=.");
  m.def("vertex_components", &VertexComponents, py::arg("data"), py::arg("n_vertices"),
        py::arg("proj_scaling") = false, py::arg("progress") = py::none(),
        "Vertex component analysis: picks n_vertices rows of data that span the data as the vertices of a\n"
        "simplex. Returns (indices (n_vertices,) int32, vertices (n_vertices, p) the rows themselves,\n"
        "projections (m, n_vertices) the data on the leading right singular vectors; with proj_scaling each\n"
        "projected row is divided by its product with the mean projection). Releases the GIL; takes progress=.");
}

}  // namespace dari::python
