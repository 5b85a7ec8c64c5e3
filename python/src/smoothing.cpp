// Python bindings: smoothing and filters.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterSmoothing(py::module_& m) { (void)m; }

}  // namespace dari::python
