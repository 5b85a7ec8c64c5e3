// Python bindings: FFT and wavelets.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterFourier(py::module_& m) { (void)m; }

}  // namespace dari::python
