// Array <-> container conversions (see convert.h for the rules).
#include "convert.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace dari::python {

namespace {

// The largest integer magnitude every float64 holds exactly.
constexpr int64_t kExactDoubleInt = int64_t{1} << 53;

// str(dtype), for example "int64", used only in error messages.
std::string DTypeName(const py::dtype& DType) { return DType.attr("__str__")().cast<std::string>(); }

// The message names the argument, the refused dtype and the target. For example: "x: cannot
// convert values of dtype complex128 to float64 without loss".
[[noreturn]] void RefuseDType(const py::dtype& DType, bool Integer, const char* Name) {
  throw py::type_error(std::string(Name) + ": cannot convert values of dtype " + DTypeName(DType) + " to " +
                       (Integer ? "int32" : "float64") + " without loss");
}

// True when every value of the integer array A lies within Low..High.
bool IntegersWithin(const py::array& A, py::module_& Np, int64_t Low, int64_t High) {
  // np.min and np.max raise on a zero-size array, so an empty array counts as within range here.
  // Its emptiness is refused later by CheckedExtent.
  if (A.size() == 0) return true;
  // Python integers compare exactly whatever the array's integer type.
  const py::int_ lo = Np.attr("min")(A).attr("item")();
  // .item() turns the NumPy scalar into a Python int. A uint64 value such as 2^64 - 1 then
  // compares exactly with the bounds and does not wrap.
  const py::int_ hi = Np.attr("max")(A).attr("item")();
  return py::int_(Low) <= lo && hi <= py::int_(High);
}

// Containers index with int. A 0 extent or one above INT_MAX raises ValueError, naming the
// argument.
int CheckedExtent(py::ssize_t N, const char* Name) {
  if (N == 0) throw py::value_error(std::string(Name) + " must not be empty");
  if (N > INT_MAX) throw py::value_error(std::string(Name) + " is too large (more than 2147483647 along an axis)");
  return static_cast<int>(N);
}

template <class T>
void FillVector(detail::TVectorBase<T>& Vec, py::handle Obj, const char* Name) {
  // AsNumeric already returns a native float64 or int32 array of one dimension. That is what makes
  // the reinterpret as array_t<T> valid.
  py::array a = AsNumeric(Obj, std::is_same_v<T, int32_t>, 1, Name);
  const int n = CheckedExtent(a.shape(0), Name);
  Vec.Resize(n);
  // unchecked<1> reads through the array's own strides, so a non-contiguous input such as a[::2]
  // is copied correctly.
  auto src = py::reinterpret_borrow<py::array_t<T, 0>>(a).template unchecked<1>();
  T* dst = Vec.Storage().data();
  for (int i = 0; i < n; ++i) dst[i] = src(i);
  // n is at least 1 after CheckedExtent, so the vector is marked as filled.
  Vec.SetIsEmpty(false);
}

template <class T>
void FillMatrix(detail::TMatrixBase<T>& Mat, py::handle Obj, const char* Name) {
  py::array a = AsNumeric(Obj, std::is_same_v<T, int32_t>, 2, Name);
  const int rows = CheckedExtent(a.shape(0), Name);
  const int cols = CheckedExtent(a.shape(1), Name);
  // The column count comes first. Python cell [r, c] goes to row offset r of column c + 1.
  Mat.Resize(cols, rows);
  auto src = py::reinterpret_borrow<py::array_t<T, 0>>(a).template unchecked<2>();
  // Blocks of 8 columns: a C-ordered input is then read in runs of 8 adjacent
  // values per row instead of one value per cache line.
  constexpr int kBlock = 8;
  // For cols = 20, the blocks start at 0, 8 and 16 and hold 8, 8 and 4 columns.
  for (int c0 = 0; c0 < cols; c0 += kBlock) {
    const int nb = std::min(kBlock, cols - c0);
    T* dst[kBlock];
    for (int k = 0; k < nb; ++k) dst[k] = Mat.ColPtr(c0 + k + 1);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < nb; ++k) dst[k][r] = src(r, c0 + k);
  }
}

template <class T>
py::array VectorArray(detail::TVectorBase<T>& Vec, py::handle Base) {
  // Passing Base makes pybind11 wrap the pointer without copying. The array then keeps Base alive
  // instead of owning the memory.
  auto storage = Vec.Storage();
  return py::array(py::dtype::of<T>(), {static_cast<py::ssize_t>(Vec.NrOfElem())},
                   {static_cast<py::ssize_t>(sizeof(T))}, storage.data(), Base);
}

template <class T>
py::array MatrixArray(detail::TMatrixBase<T>& Mat, py::handle Base) {
  const auto item = static_cast<py::ssize_t>(sizeof(T));
  // This is the same column-major layout as the Matrix buffer: strides of one item per row and
  // Stride items per column.
  return py::array(py::dtype::of<T>(), {static_cast<py::ssize_t>(Mat.NrOfRows()), static_cast<py::ssize_t>(Mat.NrOfColumns())},
                   {item, item * static_cast<py::ssize_t>(Mat.Stride())}, Mat.ColPtr(1), Base);
}

// A capsule that deletes Obj; the unique_ptr lets go only once the capsule exists.
template <class C>
py::capsule OwningCapsule(std::unique_ptr<C>& Obj) {
  py::capsule cap(Obj.get(), [](void* p) { delete static_cast<C*>(p); });
  // If the capsule constructor throws, the unique_ptr still deletes the object. After release,
  // only the capsule's destructor does.
  Obj.release();
  return cap;
}

template <class C, class Fill>
std::unique_ptr<C> Fresh(py::handle Obj, const char* Name, Fill fill) {
  // The container starts empty, and fill resizes it and copies Obj in. A fill that throws leaves c
  // to delete the container.
  auto c = std::make_unique<C>(nullptr);
  fill(*c, Obj, Name);
  return c;
}

template <class C>
TInput<C> Borrow(py::handle Obj, const char* Name, std::unique_ptr<C> (*copy)(py::handle, const char*)) {
  // An instance of the bound class is used by raw pointer without a copy. The Python object must
  // outlive the TInput, which owns nothing in this case. Anything else is copied, and the TInput
  // owns the copy.
  if (py::isinstance<C>(Obj)) return TInput<C>(Obj.cast<const C*>());
  return TInput<C>(copy(Obj, Name));
}

}  // namespace

py::module_ NumPy() {
  // The module reference is allocated on the heap and never freed, so it is never released, even
  // at process exit.
  static py::module_* np = new py::module_(py::module_::import("numpy"));  // lives as long as the process
  return *np;
}

py::object NamedTupleType(py::module_& m, const char* Name, const std::vector<std::string>& Fields) {
  py::list fields;
  for (const auto& f : Fields) fields.append(f);
  // module="dari" sets the class's __module__, so its repr reads dari.<Name>.
  py::object cls = py::module_::import("collections").attr("namedtuple")(Name, fields, py::arg("module") = "dari");
  m.attr(Name) = cls;
  return cls;
}

void RaiseLinAlgError(const std::string& Message) {
  py::object cls = NumPy().attr("linalg").attr("LinAlgError");
  // With the Python error set first, error_already_set carries numpy.linalg.LinAlgError and the
  // message back to the caller.
  PyErr_SetString(cls.ptr(), Message.c_str());
  throw py::error_already_set();
}

py::array AsNumeric(py::handle Obj, bool Integer, int Ndim, const char* Name) {
  py::module_ np = NumPy();
  py::array a = np.attr("asarray")(Obj);
  const py::dtype dt = a.dtype();
  const char kind = dt.kind();
  const auto size = dt.itemsize();
  bool lossless = false;
  if (Integer) {
    // These types always fit: bool, signed integers up to 4 bytes, and unsigned integers up to 2
    // bytes. A uint32 or int64 array is instead range-checked, so int64 [1, 2] passes and [2**40]
    // is refused.
    if (kind == 'b' || (kind == 'i' && size <= 4) || (kind == 'u' && size <= 2)) {
      lossless = true;
    } else if (kind == 'i' || kind == 'u') {
      lossless = IntegersWithin(a, np, INT32_MIN, INT32_MAX);
    }
  } else {
    // Bool, floats up to 8 bytes, and integers up to 4 bytes fit a double exactly. Wider integers
    // must lie within ±2^53. Complex, object, string and wider float kinds match no branch and are
    // refused.
    if (kind == 'b' || (kind == 'f' && size <= 8) || ((kind == 'i' || kind == 'u') && size <= 4)) {
      lossless = true;
    } else if (kind == 'i' || kind == 'u') {
      lossless = IntegersWithin(a, np, -kExactDoubleInt, kExactDoubleInt);
    }
  }
  if (!lossless) RefuseDType(dt, Integer, Name);
  // The dimension check comes after the dtype check. An Ndim of -1 skips it.
  if (Ndim >= 0 && a.ndim() != Ndim)
    throw py::value_error(std::string(Name) + " must be a " + std::to_string(Ndim) + "-D array, got " +
                          std::to_string(a.ndim()) + "-D");
  // Casts to the native target dtype. An array already of that dtype needs no cast.
  if (Integer) return np.attr("asarray")(a, py::dtype::of<int32_t>());
  return np.attr("asarray")(a, py::dtype::of<double>());
}

std::unique_ptr<TVector> ToVector(py::handle Obj, const char* Name) {
  return Fresh<TVector>(Obj, Name, FillVector<double>);
}
std::unique_ptr<TIntVector> ToIntVector(py::handle Obj, const char* Name) {
  return Fresh<TIntVector>(Obj, Name, FillVector<int32_t>);
}
std::unique_ptr<TMatrix> ToMatrix(py::handle Obj, const char* Name) {
  return Fresh<TMatrix>(Obj, Name, FillMatrix<double>);
}
std::unique_ptr<TIntMatrix> ToIntMatrix(py::handle Obj, const char* Name) {
  return Fresh<TIntMatrix>(Obj, Name, FillMatrix<int32_t>);
}

TInput<TVector> VectorArg(py::handle Obj, const char* Name) { return Borrow<TVector>(Obj, Name, ToVector); }
TInput<TIntVector> IntVectorArg(py::handle Obj, const char* Name) {
  return Borrow<TIntVector>(Obj, Name, ToIntVector);
}
TInput<TMatrix> MatrixArg(py::handle Obj, const char* Name) { return Borrow<TMatrix>(Obj, Name, ToMatrix); }
TInput<TIntMatrix> IntMatrixArg(py::handle Obj, const char* Name) {
  // A sparse TIntMatrix is not borrowed. It goes through ToIntMatrix, which yields a fresh copy.
  if (py::isinstance<TIntMatrix>(Obj) && !Obj.cast<const TIntMatrix*>()->IsSparse())
    return TInput<TIntMatrix>(Obj.cast<const TIntMatrix*>());
  return TInput<TIntMatrix>(ToIntMatrix(Obj, Name));
}

py::array ToArray(std::unique_ptr<TVector> Vec) {
  // The reference is taken first because OwningCapsule releases Vec, which leaves it null.
  TVector& v = *Vec;
  return VectorArray(v, OwningCapsule(Vec));
}
py::array ToArray(std::unique_ptr<TIntVector> Vec) {
  TIntVector& v = *Vec;
  return VectorArray(v, OwningCapsule(Vec));
}
py::array ToArray(std::unique_ptr<TMatrix> Mat) {
  TMatrix& m = *Mat;
  return MatrixArray(m, OwningCapsule(Mat));
}
py::array ToArray(std::unique_ptr<TIntMatrix> Mat) {
  // The matrix is made dense before viewing, since MatrixArray reads the ColPtr and Stride layout.
  if (Mat->IsSparse()) Mat->SparseToArray();
  TIntMatrix& m = *Mat;
  return MatrixArray(m, OwningCapsule(Mat));
}

py::array ViewOf(TVector& Vec, py::handle Base) { return VectorArray(Vec, Base); }
py::array ViewOf(TIntVector& Vec, py::handle Base) { return VectorArray(Vec, Base); }
py::array ViewOf(TMatrix& Mat, py::handle Base) { return MatrixArray(Mat, Base); }
py::array ViewOf(TIntMatrix& Mat, py::handle Base) {
  // The dense conversion happens in place, so the Python object's matrix stays dense afterwards.
  if (Mat.IsSparse()) Mat.SparseToArray();
  return MatrixArray(Mat, Base);
}

}  // namespace dari::python
