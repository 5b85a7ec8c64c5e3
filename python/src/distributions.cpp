// Python bindings: distribution functions and quantiles.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterDistributions(py::module_& m) { (void)m; }

}  // namespace dari::python
