// Conversions between NumPy arrays (or anything array-like) and the library's
// containers.
//
// Inputs: any array-like of a dtype that converts to float64 (int32 for the
// integer twins) without loss, of any strides and memory order, is copied into
// the container's column-major, 1-based storage. Python shape (rows, columns)
// maps to a TMatrix of NrOfColumns = columns, NrOfRows = rows; Python index
// [i, j] is Elem(j + 1, i + 1). A dtype that would lose values (complex, float
// to int, integers beyond 2^53 to float64, beyond 32 bits to int32, objects,
// strings) raises TypeError; a wrong number of dimensions, an empty input or an
// extent beyond the 32-bit index range raises ValueError.
//
// Outputs: a container handed over in a unique_ptr becomes a NumPy array that
// views the container's storage (a TMatrix is a Fortran-ordered array of shape
// (rows, columns)); the array's base is a capsule that deletes the container
// when the last view goes. A container owned by a Python object (the Vector,
// Matrix, ... classes) is viewed with that object as the base.
//
// Every function here needs the GIL.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dari/matrix/int_matrix.h"
#include "dari/matrix/matrix.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari::python {

namespace py = pybind11;

// A container argument: the object of a Python Vector/Matrix/... borrowed as
// it is, or a fresh copy of any other array-like. Read-only use only: functions
// that modify their input take a copy (ToVector, ToMatrix, ...).
template <class C>
class TInput {
 public:
  explicit TInput(const C* Borrowed) : FPtr(Borrowed) {}
  explicit TInput(std::unique_ptr<C> Owned) : FPtr(Owned.get()), FOwned(std::move(Owned)) {}
  const C& operator*() const { return *FPtr; }
  const C* operator->() const { return FPtr; }
  const C* get() const { return FPtr; }

 private:
  const C* FPtr;
  std::unique_ptr<C> FOwned;
};

// obj as a NumPy array of native float64 (Integer: int32), converted without
// loss or refused with TypeError. Ndim >= 0 demands that many dimensions
// (ValueError otherwise). Name is the argument's name in messages.
py::array AsNumeric(py::handle Obj, bool Integer, int Ndim, const char* Name);

// Fresh containers holding a copy of obj (1-D for vectors, 2-D for matrices).
std::unique_ptr<TVector> ToVector(py::handle Obj, const char* Name);
std::unique_ptr<TIntVector> ToIntVector(py::handle Obj, const char* Name);
std::unique_ptr<TMatrix> ToMatrix(py::handle Obj, const char* Name);
std::unique_ptr<TIntMatrix> ToIntMatrix(py::handle Obj, const char* Name);

// Borrowing forms: a wrapped container is used directly, anything else copied.
TInput<TVector> VectorArg(py::handle Obj, const char* Name);
TInput<TIntVector> IntVectorArg(py::handle Obj, const char* Name);
TInput<TMatrix> MatrixArg(py::handle Obj, const char* Name);
TInput<TIntMatrix> IntMatrixArg(py::handle Obj, const char* Name);

// Arrays that take over the container and view its storage.
py::array ToArray(std::unique_ptr<TVector> Vec);
py::array ToArray(std::unique_ptr<TIntVector> Vec);
py::array ToArray(std::unique_ptr<TMatrix> Mat);
py::array ToArray(std::unique_ptr<TIntMatrix> Mat);

// Arrays viewing a container that Base (a Python object) keeps alive.
py::array ViewOf(TVector& Vec, py::handle Base);
py::array ViewOf(TIntVector& Vec, py::handle Base);
py::array ViewOf(TMatrix& Mat, py::handle Base);
py::array ViewOf(TIntMatrix& Mat, py::handle Base);

// The numpy module (imported once).
py::module_ NumPy();

// A collections.namedtuple class dari.<Name> with the given fields, also set
// as attribute Name of m (results with several parts: res.statistic, res.pvalue).
py::object NamedTupleType(py::module_& m, const char* Name, const std::vector<std::string>& Fields);

// Raises numpy.linalg.LinAlgError with Message (a decomposition that failed).
[[noreturn]] void RaiseLinAlgError(const std::string& Message);

}  // namespace dari::python
