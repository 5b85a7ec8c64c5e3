// The library's exceptions as Python exceptions: dari.Error is the base of all
// of them, with one subclass per C++ error class; the message is the library's
// text unchanged. std::bad_alloc and the standard errors keep pybind11's
// mapping (MemoryError, ValueError, ...).
#include <pybind11/pybind11.h>

#include <exception>

#include "bindings.h"
#include "dari/base/error.h"
#include "dari/complex/complex_error.h"
#include "dari/datatable/datatable_error.h"
#include "dari/fourier/fourier_error.h"
#include "dari/math1/math1_error.h"
#include "dari/math2/math2_error.h"
#include "dari/matrix/matrix_error.h"
#include "dari/platform/exceptions.h"
#include "dari/sline/sline_error.h"
#include "dari/statis/statis_error.h"
#include "dari/vector/vector_error.h"
#include "dari/wavelet/wavelet_error.h"

namespace dari::python {

namespace {

// The Python classes, created once per process; the module holds references.
struct TErrorClasses {
  // Each pointer holds the new reference from PyErr_NewExceptionWithDoc. The module takes a
  // reference of its own, so the pointers stay valid for as long as the process runs.
  PyObject* Error;
  PyObject* MathError;
  PyObject* ConvertError;
  PyObject* StreamError;
  PyObject* FileOpenError;
  PyObject* VectorError;
  PyObject* MatrixError;
  PyObject* Math1Error;
  PyObject* Math2Error;
  PyObject* MathExpError;
  PyObject* StatisError;
  PyObject* DataTableError;
  PyObject* FourierError;
  PyObject* WaveletError;
  PyObject* ComplexError;
  PyObject* SLineError;
};
// RegisterErrors writes these fields and Translate reads them. The translator is registered only
// after every field is set.
TErrorClasses Classes;

// The "dari." prefix sets the class's module and name as Python shows them. Bases may be one class
// or a tuple. A failed creation leaves a Python error set, which is raised as error_already_set.
PyObject* NewClass(py::module_& m, const char* Name, PyObject* Bases, const char* Doc) {
  const std::string full = std::string("dari.") + Name;
  PyObject* cls = PyErr_NewExceptionWithDoc(full.c_str(), Doc, Bases, nullptr);
  if (!cls) throw py::error_already_set();
  m.add_object(Name, py::reinterpret_borrow<py::object>(cls));
  return cls;
}

PyObject* NewClass(py::module_& m, const char* Name, PyObject* Base, PyObject* Base2, const char* Doc) {
  // A second base gives the class two parents. StreamError uses this to derive from both
  // dari.Error and OSError.
  py::tuple bases = Base2 ? py::make_tuple(py::handle(Base), py::handle(Base2)) : py::make_tuple(py::handle(Base));
  return NewClass(m, Name, bases.ptr(), Doc);
}

void Translate(std::exception_ptr p) {
  // Most derived first: the first matching catch decides the class.
  try {
    // Rethrowing the stored exception lets the ordinary C++ catch clauses select its type.
    // PyErr_SetString then raises the matching Python class with what() as its message.
    std::rethrow_exception(p);
  } catch (const DARIVectorError& e) {
    PyErr_SetString(Classes.VectorError, e.what());
  } catch (const DARIMatrixError& e) {
    PyErr_SetString(Classes.MatrixError, e.what());
  } catch (const DARIMath1Error& e) {
    PyErr_SetString(Classes.Math1Error, e.what());
  } catch (const DARIMath2Error& e) {
    PyErr_SetString(Classes.Math2Error, e.what());
  } catch (const DARIMathExp& e) {
    PyErr_SetString(Classes.MathExpError, e.what());
  } catch (const DARIStatisError& e) {
    PyErr_SetString(Classes.StatisError, e.what());
  } catch (const DARIDataTableError& e) {
    PyErr_SetString(Classes.DataTableError, e.what());
  } catch (const DARIFourierError& e) {
    PyErr_SetString(Classes.FourierError, e.what());
  } catch (const DARIWaveletError& e) {
    PyErr_SetString(Classes.WaveletError, e.what());
  } catch (const DARIComplexError& e) {
    PyErr_SetString(Classes.ComplexError, e.what());
  } catch (const EVOKSLineError& e) {
    // EFOpenError is listed before EStreamError, so when both clauses could match, the narrower
    // FileOpenError wins over StreamError.
    PyErr_SetString(Classes.SLineError, e.what());
  } catch (const EFOpenError& e) {
    PyErr_SetString(Classes.FileOpenError, e.what());
  } catch (const EStreamError& e) {
    PyErr_SetString(Classes.StreamError, e.what());
  } catch (const EConvertError& e) {
    PyErr_SetString(Classes.ConvertError, e.what());
  } catch (const EMathError& e) {
    PyErr_SetString(Classes.MathError, e.what());
  } catch (const Exception& e) {  // DARIError and the platform's general exception
    PyErr_SetString(Classes.Error, e.what());
  }
  // Anything else travels on to pybind11's own translators.
}

}  // namespace

// Order matters here: each base must exist before its subclass, so Error is created first and
// StreamError before FileOpenError. The translator is installed last.
void RegisterErrors(py::module_& m) {
  auto& c = Classes;
  c.Error = NewClass(m, "Error", PyExc_Exception, nullptr, "Base class of every error the dari library raises.");
  c.MathError = NewClass(m, "MathError", c.Error, nullptr, "An elementary function outside its domain.");
  c.ConvertError = NewClass(m, "ConvertError", c.Error, nullptr, "An impossible assignment or conversion.");
  // With OSError as a second base, `except OSError` also catches dari.StreamError and its subclass
  // FileOpenError.
  c.StreamError = NewClass(m, "StreamError", c.Error, PyExc_OSError, "A stream or file operation failed.");
  c.FileOpenError = NewClass(m, "FileOpenError", c.StreamError, nullptr, "A file could not be opened or created.");
  c.VectorError = NewClass(m, "VectorError", c.Error, nullptr, "Error of the vector classes.");
  c.MatrixError = NewClass(m, "MatrixError", c.Error, nullptr, "Error of the matrix classes.");
  c.Math1Error = NewClass(m, "Math1Error", c.Error, nullptr, "Error of the array, sorting and scalar routines.");
  c.Math2Error = NewClass(m, "Math2Error", c.Error, nullptr,
                          "Error of multivariate analysis, curve fitting, smoothing and filters.");
  c.MathExpError = NewClass(m, "MathExpError", c.Error, nullptr, "Error of expression evaluation.");
  c.StatisError = NewClass(m, "StatisError", c.Error, nullptr, "Error of the distributions and statistical tests.");
  c.DataTableError = NewClass(m, "DataTableError", c.Error, nullptr, "Error of the data table.");
  c.FourierError = NewClass(m, "FourierError", c.Error, nullptr, "Error of the Fourier transform.");
  c.WaveletError = NewClass(m, "WaveletError", c.Error, nullptr, "Error of the wavelet transform.");
  c.ComplexError = NewClass(m, "ComplexError", c.Error, nullptr, "Error of the complex numbers.");
  c.SLineError = NewClass(m, "SLineError", c.Error, nullptr, "Error of the straight lines.");
  // pybind11 tries translators from the most recently registered, and exceptions Translate does
  // not catch pass on to the next one.
  py::register_exception_translator(Translate);
}

}  // namespace dari::python
