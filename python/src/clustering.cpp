// Python bindings: clustering (k-means, centre finder, agglomerative clustering).
#include "bindings.h"
#include "convert.h"
#include "long_call.h"

namespace dari::python {

void RegisterClustering(py::module_& m) { (void)m; }

}  // namespace dari::python
