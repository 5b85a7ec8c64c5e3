// Python bindings: the statistical tests.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterStatTests(py::module_& m) { (void)m; }

}  // namespace dari::python
