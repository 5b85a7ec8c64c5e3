// Python bindings: nearest neighbours.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterNeighbors(py::module_& m) { (void)m; }

}  // namespace dari::python
