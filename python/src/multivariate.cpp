// Python bindings: covariance and principal components.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterMultivariate(py::module_& m) { (void)m; }

}  // namespace dari::python
