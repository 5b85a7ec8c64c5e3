// Python bindings: linear algebra. Shapes that do not fit raise ValueError; a
// decomposition that fails (singular, not positive definite, no convergence)
// raises numpy.linalg.LinAlgError, as NumPy does.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "bindings.h"
#include "convert.h"
#include "dari/math2/linear_models.h"
#include "dari/math2/pseudo_inverse.h"
#include "long_call.h"

namespace dari::python {

namespace {

std::unique_ptr<TMatrix> SquareMatrix(py::handle a, const char* Func) {
  auto mat = ToMatrix(a, "a");
  if (mat->NrOfColumns() != mat->NrOfRows())
    throw py::value_error(std::string(Func) + ": a must be square, got shape (" + std::to_string(mat->NrOfRows()) +
                          ", " + std::to_string(mat->NrOfColumns()) + ")");
  return mat;
}

// The library's SVD of the m x n matrix a with m >= n (decomposing the
// transpose when m < n), singular values sorted in descending order, as
// NumPy's reduced form: u (m x k), s (k), vt (k x n), k = min(m, n).
py::tuple Svd(py::handle a, py::object progress) {
  auto mat = ToMatrix(a, "a");
  const int m = mat->NrOfRows(), n = mat->NrOfColumns();
  const bool transposed = m < n;
  if (transposed) mat->Transpose();
  const int k = std::min(m, n);
  auto v = std::make_unique<TMatrix>(nullptr);
  auto w = std::make_unique<TVector>(nullptr);
  v->Resize(k, k);
  w->Resize(k);
  TLongCall call(std::move(progress));
  if (!call.Run([&] { return SingValDecomp(mat.get(), v.get(), w.get()); }))
    RaiseLinAlgError("svd: the decomposition did not converge or the matrix holds a NaN or an infinity");
  // Now mat (rows x k) = U, v (k x k) = V of the decomposed matrix B = U W V^T.
  std::vector<int> order(static_cast<size_t>(k));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return w->GetVal(i) > w->GetVal(j); });
  const int rows = mat->NrOfRows();
  auto s = std::make_unique<TVector>(nullptr);
  s->Resize(k);
  auto left = std::make_unique<TMatrix>(nullptr);   // columns: left singular vectors of B
  auto right = std::make_unique<TMatrix>(nullptr);  // columns: right singular vectors of B
  left->Resize(k, rows);
  right->Resize(k, k);
  for (int c = 1; c <= k; ++c) {
    const int src = order[static_cast<size_t>(c - 1)];
    s->Storage()[static_cast<size_t>(c - 1)] = w->GetVal(src);
    std::copy_n(mat->ColPtr(src), rows, left->ColPtr(c));
    std::copy_n(v->ColPtr(src), k, right->ColPtr(c));
  }
  s->SetIsEmpty(false);
  // a = B (m >= n): u = left, vt = right^T. a = B^T (m < n): u = right, vt = left^T.
  auto u = transposed ? std::move(right) : std::move(left);
  auto vt = transposed ? std::move(left) : std::move(right);
  vt->Transpose();
  return py::make_tuple(ToArray(std::move(u)), ToArray(std::move(s)), ToArray(std::move(vt)));
}

}  // namespace

void RegisterLinalg(py::module_& m) {
  m.def(
      "inv",
      [](py::handle a, py::object progress) {
        auto mat = SquareMatrix(a, "inv");
        TLongCall call(std::move(progress));
        if (!call.Run([&] { return mat->Invert(); }))
          RaiseLinAlgError("inv: the matrix is singular or holds a NaN or an infinity");
        return ToArray(std::move(mat));
      },
      py::arg("a"), py::arg("progress") = py::none(),
      "Inverse of a square matrix (LU with partial pivoting). Releases the GIL; progress(value) is called "
      "while it runs.");
  m.def(
      "det",
      [](py::handle a) {
        auto mat = SquareMatrix(a, "det");
        py::gil_scoped_release release;
        return mat->Determinant();
      },
      py::arg("a"), "Determinant of a square matrix: 0 when singular, NaN when a value is NaN or infinite.");
  m.def(
      "lu",
      [](py::handle a) {
        auto mat = SquareMatrix(a, "lu");
        auto l = std::make_unique<TMatrix>(nullptr);
        auto u = std::make_unique<TMatrix>(nullptr);
        bool ok;
        {
          py::gil_scoped_release release;
          ok = mat->LUdecomposition(l.get(), u.get());
        }
        if (!ok) RaiseLinAlgError("lu: the matrix is singular or has a zero row");
        return py::make_tuple(ToArray(std::move(l)), ToArray(std::move(u)));
      },
      py::arg("a"),
      "(l, u): Crout LU decomposition with partial pivoting; l is unit lower triangular, u upper triangular "
      "and l @ u equals a with its rows permuted.");
  m.def(
      "cholesky",
      [](py::handle a) {
        auto mat = SquareMatrix(a, "cholesky");
        auto l = std::make_unique<TMatrix>(nullptr);
        bool ok;
        {
          py::gil_scoped_release release;
          ok = mat->CholeskyDecomp(l.get());
        }
        if (!ok) RaiseLinAlgError("cholesky: the matrix is not positive definite");
        return ToArray(std::move(l));
      },
      py::arg("a"),
      "Lower triangular l with l @ l.T == a for a symmetric positive definite a (its lower triangle is read).");
  m.def("svd", &Svd, py::arg("a"), py::arg("progress") = py::none(),
        "(u, s, vt) with a == u @ diag(s) @ vt, s in descending order (NumPy's reduced form). Releases the GIL; "
        "progress(value) is called while it runs.");
  m.def(
      "pinv",
      [](py::handle a, double threshold, py::object progress) {
        auto mat = ToMatrix(a, "a");
        auto res = std::make_unique<TMatrix>(nullptr);
        TLongCall call(std::move(progress));
        if (!call.Run([&] { return PseudoInverse(mat.get(), res.get(), threshold); }))
          RaiseLinAlgError("pinv: the decomposition did not converge or the matrix holds a NaN or an infinity");
        return ToArray(std::move(res));
      },
      py::arg("a"), py::arg("threshold") = 0.0, py::arg("progress") = py::none(),
      "Moore-Penrose pseudo-inverse (shape (n, m) for a of shape (m, n)). Singular values not above threshold "
      "count as 0; threshold 0 stands for max(m, n) * largest * 1.2e-16, a negative one keeps them all.");
}

}  // namespace dari::python
