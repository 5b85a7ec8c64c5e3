// Python bindings: curve fits and rank correlations.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterCurveFit(py::module_& m) { (void)m; }

}  // namespace dari::python
