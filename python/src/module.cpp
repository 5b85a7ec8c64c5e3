// The compiled part of the Python package dari (imported as dari._dari and
// re-exported by dari/__init__.py).
#include <pybind11/pybind11.h>

#include "bindings.h"

PYBIND11_MODULE(_dari, m) {
  using namespace dari::python;
  m.doc() = "dari: numerical and statistical routines over NumPy arrays";
  m.attr("__version__") = "0.1.0";
  RegisterErrors(m);
  RegisterContainers(m);
  RegisterDescriptive(m);
  RegisterDistributions(m);
  RegisterStatTests(m);
  RegisterLinalg(m);
  RegisterMultivariate(m);
  RegisterDataTable(m);
  RegisterClustering(m);
  RegisterNeighbors(m);
  RegisterCurveFit(m);
  RegisterSmoothing(m);
  RegisterFourier(m);
}
