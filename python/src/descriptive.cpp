// Python bindings: descriptive statistics over vectors and over matrices as a
// whole, per column (axis=0) or per row (axis=1). One-dimensional inputs follow
// TVector's rules, two-dimensional ones TMatrix's (their percentile rules
// differ: a vector interpolates between neighbours, a matrix takes the value of
// rank round(N q / 100)).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

namespace {

// An input of one or two dimensions: a Vector/Matrix object or any array-like.
struct TData {
  // DataArg sets exactly one of Vec and Mat. Reduce and Histogram pick the vector or matrix path
  // by which one is present and reach the object with a double dereference.
  std::optional<TInput<TVector>> Vec;
  std::optional<TInput<TMatrix>> Mat;
};

// Vector and Matrix objects are passed as they are. Anything else goes through AsNumeric and is
// dispatched on its number of dimensions, so a scalar 5 raises "got 0-D" and a 3-D array raises
// "got 3-D".
TData DataArg(py::handle Obj) {
  TData d;
  if (py::isinstance<TVector>(Obj)) {
    d.Vec.emplace(VectorArg(Obj, "a"));
  } else if (py::isinstance<TMatrix>(Obj)) {
    d.Mat.emplace(MatrixArg(Obj, "a"));
  } else {
    py::array a = AsNumeric(Obj, false, -1, "a");
    if (a.ndim() == 1) {
      d.Vec.emplace(VectorArg(a, "a"));
    } else if (a.ndim() == 2) {
      d.Mat.emplace(MatrixArg(a, "a"));
    } else {
      throw py::value_error("a must be a 1-D or 2-D array, got " + std::to_string(a.ndim()) + "-D");
    }
  }
  return d;
}

// The axis keyword: -1 for None (all values), 0 per column, 1 per row.
int AxisArg(const py::object& Axis, int Ndim) {
  // For a 2-D input, axis -1 becomes 1 (per row) and axis 2 raises. For a 1-D input, both valid
  // axes (0 and -1) collapse to -1, because a vector has only one axis to reduce.
  if (Axis.is_none()) return -1;
  if (!py::isinstance<py::int_>(Axis)) throw py::type_error("axis must be an int or None");
  int axis = Axis.cast<int>();
  if (axis < -Ndim || axis >= Ndim)
    throw py::value_error("axis " + std::to_string(axis) + " is out of bounds for a " + std::to_string(Ndim) +
                          "-D array");
  if (axis < 0) axis += Ndim;
  return Ndim == 1 ? -1 : axis;
}

// Applies a statistic of K values to the whole input or to each column/row.
// OnVec(vector) and OnRange(matrix, LowCol, LowRow, HighCol, HighRow) return
// std::array<double, K>. Axis None gives a float (K = 1) or a tuple of K floats;
// an axis gives an array of shape (n,) (K = 1) or (K, n).
template <size_t K, class VecFn, class RangeFn>
py::object Reduce(py::handle Obj, const py::object& AxisObj, VecFn OnVec, RangeFn OnRange) {
  // The data is converted first, so AxisArg can check the axis against the input's real number of
  // dimensions.
  TData d = DataArg(Obj);
  const int axis = AxisArg(AxisObj, d.Vec ? 1 : 2);
  // The lock covers the whole call, including every per-column or per-row statistic of the loop
  // below.
  TProgressStateLock lock;  // the sorts of the order statistics step the progress counter
  std::array<double, K> r{};
  if (d.Vec) {
    r = OnVec(**d.Vec);
  } else if (axis < 0) {
    // Zero bounds stand for the whole matrix here, just as the vector lambdas pass 0, 0 for the
    // whole vector.
    r = OnRange(**d.Mat, 0, 0, 0, 0);
  } else {
    const TMatrix& m = **d.Mat;
    // With axis 0 there is one result per column, over the range (i, 1, i, rows). For a 3×4
    // matrix, n = 4 and column i spans rows 1..3. Axis 1 instead spans all columns of row i.
    const int n = axis == 0 ? m.NrOfColumns() : m.NrOfRows();
    std::vector<std::array<double, K>> all(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i)
      all[static_cast<size_t>(i - 1)] =
          axis == 0 ? OnRange(m, i, 1, i, m.NrOfRows()) : OnRange(m, 1, i, m.NrOfColumns(), i);
    if constexpr (K == 1) {
      auto out = std::make_unique<TVector>(nullptr);
      out->Resize(n);
      // The results are written straight into the storage, so the vector is then marked as not
      // empty.
      for (int i = 0; i < n; ++i) out->Storage()[static_cast<size_t>(i)] = all[static_cast<size_t>(i)][0];
      out->SetIsEmpty(false);
      return ToArray(std::move(out));
    } else {
      // K rows (one per value), n columns.
      auto out = std::make_unique<TMatrix>(nullptr);
      // The matrix is resized to n columns of K rows, and value k of result i goes into column i +
      // 1 at row k. For example, quartiles with axis 0 on 4 columns give a 3×4 matrix, which
      // becomes an array of shape (3, 4).
      out->Resize(n, static_cast<int>(K));
      for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < K; ++k) out->ColPtr(i + 1)[k] = all[static_cast<size_t>(i)][k];
      return ToArray(std::move(out));
    }
  }
  if constexpr (K == 1) {
    // Without an axis, or for 1-D input, the result is a Python float or a tuple of K floats, not
    // an array.
    return py::float_(r[0]);
  } else {
    py::tuple t(K);
    for (size_t k = 0; k < K; ++k) t[k] = py::float_(r[k]);
    return t;
  }
}

using A1 = std::array<double, 1>;
using A2 = std::array<double, 2>;
using A3 = std::array<double, 3>;

// The helpers gather the library's out-parameters into arrays that the Reduce lambdas can return:
// index 0 is the mean, index 1 the variance.
A2 MeanVarOf(const TVector& v) {
  A2 r{};
  v.MeanVar(0, 0, r[0], r[1]);
  return r;
}
A2 MeanVarOf(const TMatrix& m, int lc, int lr, int hc, int hr) {
  A2 r{};
  m.MeanVar(lc, lr, hc, hr, r[0], r[1]);
  return r;
}

// sample picks the small-sample-corrected moments. Index 0 is the skewness, index 1 the kurtosis.
A2 SkewKurtOf(const TVector& v, bool sample) {
  A2 r{};
  if (sample)
    v.SkewKurtSample(0, 0, r[0], r[1]);
  else
    v.SkewKurt(0, 0, r[0], r[1]);
  return r;
}
A2 SkewKurtOf(const TMatrix& m, int lc, int lr, int hc, int hr, bool sample) {
  A2 r{};
  if (sample)
    m.SkewKurtSample(lc, lr, hc, hr, r[0], r[1]);
  else
    m.SkewKurt(lc, lr, hc, hr, r[0], r[1]);
  return r;
}

// Percentiles for each q (in percent): a float for a scalar q, else an array
// with q's axis first.
py::object Percentiles(py::handle a, py::handle q, const py::object& axis) {
  // A scalar q gives one Reduce call and a float. A 1-D q gives one Reduce per entry, stacked by
  // numpy.array, so q's axis comes first. For example, q = [25, 75] with axis 0 on 3 columns gives
  // shape (2, 3). Each entry converts a again.
  py::array qs = AsNumeric(q, false, -1, "q");
  if (qs.ndim() > 1) throw py::value_error("q must be a number or a 1-D sequence");
  auto one = [&](double p) {
    return Reduce<1>(
        a, axis, [p](const TVector& v) { return A1{v.Percentile(p, 0, 0)}; },
        [p](const TMatrix& m, int lc, int lr, int hc, int hr) { return A1{m.Percentile(p, lc, lr, hc, hr)}; });
  };
  if (qs.ndim() == 0) return one(qs.attr("item")().cast<double>());
  py::list parts;
  // qs is known to be 1-D at this point, so it is read through an unchecked one-dimensional view
  // of doubles.
  auto view = py::reinterpret_borrow<py::array_t<double, 0>>(qs).unchecked<1>();
  for (py::ssize_t i = 0; i < view.shape(0); ++i) parts.append(one(view(i)));
  return NumPy().attr("array")(parts);
}

py::object Histogram(py::handle Obj, double FirstBin, double LastBin, double BinWidth) {
  TData d = DataArg(Obj);
  TProgressStateLock lock;
  auto histo = std::make_unique<TIntVector>(nullptr);
  int under = 0, over = 0, maxcnt = 0;
  bool ok;
  // The vector is binned over elements 1..NrOfElem and the matrix over its whole range (zero
  // bounds). A false return from either is reported as the ValueError below.
  if (d.Vec)
    ok = (*d.Vec)->Histogram(1, (*d.Vec)->NrOfElem(), FirstBin, LastBin, BinWidth, histo.get(), under, over, maxcnt);
  else
    ok = (*d.Mat)->Histogram(0, 0, 0, 0, FirstBin, LastBin, BinWidth, histo.get(), under, over, maxcnt);
  if (!ok)
    throw py::value_error(
        "histogram: bin_width must be > 0 and round(|last_bin - first_bin| / bin_width) within 1..500");
  // Returns the bin counts as an array, then the underflow and overflow counts as Python ints.
  return py::make_tuple(ToArray(std::move(histo)), under, over);
}

}  // namespace

void RegisterDescriptive(py::module_& m) {
  // Each statistic is a Reduce call with two lambdas. The vector one ignores ranges, and the
  // matrix one receives the bounds Reduce picks for the whole matrix, a column or a row.
  m.def(
      "mean",
      [](py::handle a, py::object axis) {
        return Reduce<1>(
            a, axis, [](const TVector& v) { return A1{MeanVarOf(v)[0]}; },
            [](const TMatrix& x, int lc, int lr, int hc, int hr) { return A1{MeanVarOf(x, lc, lr, hc, hr)[0]}; });
      },
      py::arg("a"), py::arg("axis") = py::none(),
      "Arithmetic mean of a 1-D or 2-D array (axis=0 per column, axis=1 per row).");
  m.def(
      "var",
      [](py::handle a, py::object axis) {
        return Reduce<1>(
            a, axis, [](const TVector& v) { return A1{MeanVarOf(v)[1]}; },
            [](const TMatrix& x, int lc, int lr, int hc, int hr) { return A1{MeanVarOf(x, lc, lr, hc, hr)[1]}; });
      },
      py::arg("a"), py::arg("axis") = py::none(),
      "Variance with divisor n - 1; by the library's convention 1.0 for fewer than three values.");
  m.def(
      "std",
      [](py::handle a, py::object axis) {
        // The standard deviation is the square root of the same variance, so it follows var's
        // conventions, including the 1.0 for short inputs.
        return Reduce<1>(
            a, axis, [](const TVector& v) { return A1{std::sqrt(MeanVarOf(v)[1])}; },
            [](const TMatrix& x, int lc, int lr, int hc, int hr) {
              return A1{std::sqrt(MeanVarOf(x, lc, lr, hc, hr)[1])};
            });
      },
      py::arg("a"), py::arg("axis") = py::none(), "Square root of var() (same conventions).");
  m.def("percentile", &Percentiles, py::arg("a"), py::arg("q"), py::arg("axis") = py::none(),
        "q-th percentile(s), q in percent (clamped into 0..100). 1-D: linear interpolation between the "
        "neighbours of a sorted copy (NumPy's default); 2-D: the value of rank round(N q / 100).");
  // Passing a float 50 sends Percentiles down its scalar-q path, so median returns a float or an
  // array without a q axis.
  m.def(
      "median", [](py::handle a, py::object axis) { return Percentiles(a, py::float_(50.0), axis); }, py::arg("a"),
      py::arg("axis") = py::none(), "percentile(a, 50, axis).");
  m.def(
      "quartiles",
      [](py::handle a, py::object axis) {
        // K = 3, so the result is a tuple of three floats without an axis, or an array of shape
        // (3, n) with one.
        return Reduce<3>(
            a, axis,
            [](const TVector& v) {
              A3 r{};
              v.Quartiles(0, 0, r[0], r[1], r[2]);
              return r;
            },
            [](const TMatrix& x, int lc, int lr, int hc, int hr) {
              A3 r{};
              x.Quartiles(lc, lr, hc, hr, r[0], r[1], r[2]);
              return r;
            });
      },
      py::arg("a"), py::arg("axis") = py::none(),
      "(Q1, Q2, Q3) at positions (n + 1) q of the sorted values; with an axis an array of shape (3, n).");
  m.def(
      "skewness",
      [](py::handle a, py::object axis, bool sample) {
        // sample is captured by value in both lambdas, so each column or row is reduced with the
        // same choice.
        return Reduce<1>(
            a, axis, [sample](const TVector& v) { return A1{SkewKurtOf(v, sample)[0]}; },
            [sample](const TMatrix& x, int lc, int lr, int hc, int hr) {
              return A1{SkewKurtOf(x, lc, lr, hc, hr, sample)[0]};
            });
      },
      py::arg("a"), py::arg("axis") = py::none(), py::arg("sample") = false,
      "Skewness: third central moment over n divided by the cube of the standard deviation (divisor n - 1); "
      "sample=True applies the small-sample correction.");
  m.def(
      "kurtosis",
      [](py::handle a, py::object axis, bool sample) {
        return Reduce<1>(
            a, axis, [sample](const TVector& v) { return A1{SkewKurtOf(v, sample)[1]}; },
            [sample](const TMatrix& x, int lc, int lr, int hc, int hr) {
              return A1{SkewKurtOf(x, lc, lr, hc, hr, sample)[1]};
            });
      },
      py::arg("a"), py::arg("axis") = py::none(), py::arg("sample") = false,
      "Excess kurtosis: fourth central moment over n divided by the fourth power of the standard deviation "
      "(divisor n - 1), minus 3; sample=True applies the small-sample correction.");
  m.def(
      "gmean",
      [](py::handle a, py::object axis) {
        return Reduce<1>(
            a, axis, [](const TVector& v) { return A1{v.GeometricMean(0, 0)}; },
            [](const TMatrix& x, int lc, int lr, int hc, int hr) { return A1{x.GeometricMean(lc, lr, hc, hr)}; });
      },
      py::arg("a"), py::arg("axis") = py::none(), "Geometric mean; 0 when a value is 0, negative values raise.");
  m.def(
      "hmean",
      [](py::handle a, py::object axis) {
        return Reduce<1>(
            a, axis, [](const TVector& v) { return A1{v.HarmonicMean(0, 0)}; },
            [](const TMatrix& x, int lc, int lr, int hc, int hr) { return A1{x.HarmonicMean(lc, lr, hc, hr)}; });
      },
      py::arg("a"), py::arg("axis") = py::none(), "Harmonic mean; values must be positive.");
  m.def("histogram", &Histogram, py::arg("a"), py::arg("first_bin"), py::arg("last_bin"), py::arg("bin_width"),
        "(counts, underflow, overflow): round(|last_bin - first_bin| / bin_width) bins of width bin_width from "
        "first_bin; values below first_bin are underflow, values past the last bin and NaN overflow.");
}

}  // namespace dari::python
