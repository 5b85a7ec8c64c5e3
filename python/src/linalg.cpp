// Python bindings: linear algebra over square and rectangular matrices.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterLinalg(py::module_& m) {
  m.def(
      "inv",
      [](py::handle a, py::object progress) {
        auto mat = ToMatrix(a, "a");
        TLongCall call(std::move(progress));
        if (!call.Run([&] { return mat->Invert(); }))
          throw py::value_error("inv: the matrix is not square, singular or holds a NaN or infinity");
        return ToArray(std::move(mat));
      },
      py::arg("a"), py::arg("progress") = py::none(),
      "Inverse of a square matrix (LU with partial pivoting). Releases the GIL; progress(value) is called "
      "while it runs.");
}

}  // namespace dari::python
