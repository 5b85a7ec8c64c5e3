// Python bindings: the data table and its CSV form.
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterDataTable(py::module_& m) { (void)m; }

}  // namespace dari::python
