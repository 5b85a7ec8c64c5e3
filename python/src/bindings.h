// The registration functions of the Python module dari._dari: module.cpp calls
// each once, in this order. One source file per area.
#pragma once

#include <pybind11/pybind11.h>

namespace dari::python {

namespace py = pybind11;

// Foundation: exception classes, the container classes.
void RegisterErrors(py::module_& m);      // errors.cpp
void RegisterContainers(py::module_& m);  // containers.cpp

// Areas.
void RegisterDescriptive(py::module_& m);    // descriptive.cpp: means, variances, percentiles, histograms
void RegisterDistributions(py::module_& m);  // distributions.cpp: distribution functions and quantiles
void RegisterStatTests(py::module_& m);      // stat_tests.cpp: the statistical tests
void RegisterLinalg(py::module_& m);         // linalg.cpp: inverse, determinant, LU, Cholesky, SVD, pinv
void RegisterMultivariate(py::module_& m);   // multivariate.cpp: covariance, principal components
void RegisterDataTable(py::module_& m);      // datatable.cpp: DataTable, CSV
void RegisterClustering(py::module_& m);     // clustering.cpp
void RegisterNeighbors(py::module_& m);      // neighbors.cpp: nearest neighbours
void RegisterCurveFit(py::module_& m);       // curve_fit.cpp: curve fits, rank correlations
void RegisterSmoothing(py::module_& m);      // smoothing.cpp: smoothing and filters
void RegisterFourier(py::module_& m);        // fourier.cpp: FFT and wavelets

}  // namespace dari::python
