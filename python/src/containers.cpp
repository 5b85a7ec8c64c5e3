// The Python classes Vector, IntVector, Matrix and IntMatrix: a library
// container owned by a Python object. Constructed from any array-like (a copy);
// .array, np.asarray() and the buffer protocol view the container's memory, so
// writes through them reach the container. Their size is fixed once made, so a
// view can never outlive the storage it points into.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>

#include "bindings.h"
#include "convert.h"

namespace dari::python {

namespace {

// __array__(dtype=None, copy=None): the view, or NumPy's conversion of it.
template <class C>
py::array ArrayProtocol(py::object Self, py::object DType, py::object Copy) {
  // ViewOf builds a NumPy array over the container's storage with Self as its base, so the Python
  // object stays alive as long as the array does. For an IntMatrix, ViewOf first makes a sparse
  // matrix dense.
  py::array view = ViewOf(*Self.cast<C*>(), Self);
  // If no dtype is asked for and copy is None or False, the shared view itself is returned, so
  // np.asarray(v) writes straight into the container.
  if (DType.is_none() && (Copy.is_none() || !Copy.cast<bool>())) return view;
  // A dtype request or copy=True is left to numpy.array on the view, with a copy of None passed on
  // as False.
  return NumPy().attr("array")(view, DType, py::arg("copy") = Copy.is_none() ? py::bool_(false) : Copy);
}

// Registers one vector class. Make is the converter that copies the constructor's argument into a
// fresh container. T is the element type, and the buffer's format is taken from it, so T must be
// the container's storage element.
template <class C, class T>
void AddVectorClass(py::module_& m, const char* Name, std::unique_ptr<C> (*Make)(py::handle, const char*),
                    const char* Doc) {
  // With a unique_ptr holder, the Python object owns the container. The constructor and copy both
  // return unique_ptr, which pybind11 takes over.
  py::class_<C, std::unique_ptr<C>>(m, Name, py::buffer_protocol(), Doc)
      .def(py::init([Make](py::object data) { return Make(data, "data"); }), py::arg("data"),
           "A vector holding a copy of data (a non-empty 1-D array-like).")
      .def_buffer([](C& v) {
        // The buffer is one dimension of NrOfElem items with stride sizeof(T), pointing straight
        // into Storage(). Memoryview writes therefore reach the vector.
        return py::buffer_info(v.Storage().data(), static_cast<py::ssize_t>(sizeof(T)),
                               py::format_descriptor<T>::format(), 1, {static_cast<py::ssize_t>(v.NrOfElem())},
                               {static_cast<py::ssize_t>(sizeof(T))});
      })
      .def_property_readonly(
          "array", [](py::object self) { return ViewOf(*self.cast<C*>(), self); },
          "A NumPy array viewing the elements (shares memory with the vector).")
      .def("__array__", &ArrayProtocol<C>, py::arg("dtype") = py::none(), py::arg("copy") = py::none())
      .def("__len__", [](const C& v) { return v.NrOfElem(); })
      .def_property_readonly("shape", [](const C& v) { return py::make_tuple(v.NrOfElem()); })
      .def(
          "sum", [](const C& v) { return v.Sum(0, 0); },
          "Sum of the elements (32-bit integers wrap around in IntVector).")
      .def(
          "mean_var",
          [](const C& v) {
            // MeanVar fills mean and var by reference. They start at 0.0 so the tuple is built
            // from initialised values.
            double mean = 0.0, var = 0.0;
            v.MeanVar(0, 0, mean, var);
            return py::make_tuple(mean, var);
          },
          "(mean, variance): divisor n - 1; the variance is 1.0 for fewer than three elements.")
      .def(
          "copy",
          [](const C& v) {
            // Builds an empty container, resizes it, and duplicates every stored element. Carrying
            // over the IsEmpty flag makes the copy report the same state as the source.
            auto c = std::make_unique<C>(nullptr);
            c->Resize(v.NrOfElem());
            std::copy(v.Storage().begin(), v.Storage().end(), c->Storage().begin());
            c->SetIsEmpty(v.IsEmpty());
            return c;
          },
          "An independent copy.")
      .def("__repr__", [Name](py::object self) {
        // Wraps NumPy's repr of a fresh view, giving for example Vector(array([1., 2.])).
        return std::string(Name) + "(" + py::repr(ViewOf(*self.cast<C*>(), self)).template cast<std::string>() + ")";
      });
}

// The matrix counterpart of AddVectorClass. Make is ToMatrix or ToIntMatrix.
template <class C, class T>
void AddMatrixClass(py::module_& m, const char* Name, std::unique_ptr<C> (*Make)(py::handle, const char*),
                    const char* Doc) {
  py::class_<C, std::unique_ptr<C>>(m, Name, py::buffer_protocol(), Doc)
      .def(py::init([Make](py::object data) { return Make(data, "data"); }), py::arg("data"),
           "A matrix holding a copy of data (a 2-D array-like of shape (rows, columns), neither extent 0).")
      .def_buffer([](C& a) {
        const auto item = static_cast<py::ssize_t>(sizeof(T));
        // The buffer is column-major. Stepping a row moves one item, and stepping a column moves
        // Stride items from ColPtr(1), the first of the 1-based columns. For a double matrix with
        // Stride 3, the strides are (8, 24).
        return py::buffer_info(a.ColPtr(1), item, py::format_descriptor<T>::format(), 2,
                               {static_cast<py::ssize_t>(a.NrOfRows()), static_cast<py::ssize_t>(a.NrOfColumns())},
                               {item, item * static_cast<py::ssize_t>(a.Stride())});
      })
      .def_property_readonly(
          "array", [](py::object self) { return ViewOf(*self.cast<C*>(), self); },
          "A Fortran-ordered NumPy array of shape (rows, columns) viewing the cells (shares memory).")
      .def("__array__", &ArrayProtocol<C>, py::arg("dtype") = py::none(), py::arg("copy") = py::none())
      .def("__len__", [](const C& a) { return a.NrOfRows(); })
      .def_property_readonly("shape", [](const C& a) { return py::make_tuple(a.NrOfRows(), a.NrOfColumns()); })
      .def_property_readonly("nrows", [](const C& a) { return a.NrOfRows(); })
      .def_property_readonly("ncols", [](const C& a) { return a.NrOfColumns(); })
      .def(
          "copy",
          [](const C& a) {
            // Resize takes the column count first. Each of the 1-based columns is copied on its
            // own because columns lie Stride items apart.
            auto c = std::make_unique<C>(nullptr);
            c->Resize(a.NrOfColumns(), a.NrOfRows());
            for (int col = 1; col <= a.NrOfColumns(); ++col) std::ranges::copy(a.Column(col), c->ColPtr(col));
            return c;
          },
          "An independent copy.")
      .def("__repr__", [Name](py::object self) {
        return std::string(Name) + "(" + py::repr(ViewOf(*self.cast<C*>(), self)).template cast<std::string>() + ")";
      });
}

}  // namespace

// Pairs each container with its element type and its converter. A mismatch would give the buffer a
// wrong format.
void RegisterContainers(py::module_& m) {
  AddVectorClass<TVector, double>(m, "Vector", ToVector, "A vector of float64 values (the library's TVector).");
  AddVectorClass<TIntVector, int32_t>(m, "IntVector", ToIntVector,
                                      "A vector of int32 values (the library's TIntVector).");
  AddMatrixClass<TMatrix, double>(m, "Matrix", ToMatrix, "A matrix of float64 values (the library's TMatrix).");
  AddMatrixClass<TIntMatrix, int32_t>(m, "IntMatrix", ToIntMatrix,
                                      "A dense matrix of int32 values (the library's TIntMatrix).");
}

}  // namespace dari::python
