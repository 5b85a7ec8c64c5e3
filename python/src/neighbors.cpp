// Python bindings: nearest neighbours among the rows (objects) of a data
// matrix, response estimation from the neighbours, the mean distance of every
// object to its nearest neighbours and Gaussian kernels. Row numbers are
// 0-based on the Python side.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "bindings.h"
#include "convert.h"
#include "dari/base/constants.h"
#include "dari/base/progress.h"
#include "dari/math2/nearest_neighbors.h"
#include "long_call.h"
#include "result_util.h"

namespace dari::python {

namespace {

// The query points: a 1-D array (one point) or a 2-D array of one point per
// row, each with as many values as data has columns.
struct TQueries {
  std::unique_ptr<TMatrix> Points;  // one point per row
  bool Single = false;
};

TQueries QueryArg(py::handle Query, int Columns) {
  TQueries q;
  py::array a = AsNumeric(Query, false, -1, "query");
  if (a.ndim() == 1) {
    q.Single = true;
    a = a.attr("reshape")(1, -1);
  } else if (a.ndim() != 2) {
    throw py::value_error("query must be a 1-D or 2-D array, got " + std::to_string(a.ndim()) + "-D");
  }
  q.Points = ToMatrix(a, "query");
  if (q.Points->NrOfColumns() != Columns)
    throw py::value_error("query has " + std::to_string(q.Points->NrOfColumns()) + " values per point, data has " +
                          std::to_string(Columns) + " columns");
  return q;
}

void CopyRow(const TMatrix& M, int Row, TVector& To) {
  double* t = To.Storage().data();
  for (int c = 1; c <= M.NrOfColumns(); ++c) t[c - 1] = M.ColPtr(c)[Row - 1];
}

py::tuple NearestNeighbors(py::handle Data, py::handle Query, int K, py::object Progress) {
  if (K < 1) throw py::value_error("nearest_neighbors: k must be at least 1");
  auto data = ToMatrix(Data, "data");  // a copy: the GIL is let go while it is read
  TQueries q = QueryArg(Query, data->NrOfColumns());
  const int m = q.Points->NrOfRows();
  const int k = std::min({K, MaxKnnNeighbors, data->NrOfRows()});
  // One row of results per query point: k columns.
  auto index = NewMat<TIntMatrix>(m, k);
  auto dist = NewMat<TMatrix>(m, k);
  TLongCall call(std::move(Progress));
  call.Run([&] {
    auto target = NewVec<TVector>(data->NrOfColumns());
    auto list = NewMat<TMatrix>(k, 2);
    const double none = static_cast<double>(uc_MaxReal);
    for (int i = 1; i <= m && !AbortMathProc; ++i) {
      CopyRow(*q.Points, i, *target);
      FindNearestNeighbors(k, data.get(), 1, data->NrOfRows(), target.get(), list.get(), nullptr);
      for (int j = 1; j <= k; ++j) {
        const double row = list->ColPtr(1)[j - 1], d = list->ColPtr(2)[j - 1];
        // A place no row filled (fewer than k rows with a number as distance).
        const bool empty = row < 1 || d == none;
        index->ColPtr(j)[i - 1] = empty ? -1 : static_cast<int32_t>(row) - 1;
        dist->ColPtr(j)[i - 1] = empty ? std::numeric_limits<double>::infinity() : d;
      }
      StepProgress();
    }
  });
  if (q.Single) {
    py::array idx = ToArray(std::move(index)), dd = ToArray(std::move(dist));
    return py::make_tuple(idx[py::int_(0)], dd[py::int_(0)]);
  }
  return py::make_tuple(ToArray(std::move(index)), ToArray(std::move(dist)));
}

py::tuple KnnEstimate(py::handle Data, py::handle Response, py::handle Query, int K, py::handle Mode, double Param,
                      py::object Progress) {
  const auto mode = static_cast<TKnnWMode>(Choice(Mode, "mode", {"gauss", "average", "median", "linear", "biquad"}));
  if (K < 1) throw py::value_error("knn_estimate: k must be at least 1");
  auto data = ToMatrix(Data, "data");  // a copy: the GIL is let go while it is read
  auto resp = ToVector(Response, "response");
  SameLength(static_cast<size_t>(data->NrOfRows()), static_cast<size_t>(resp->NrOfElem()), "data rows",
             "response");
  TQueries q = QueryArg(Query, data->NrOfColumns());
  const int m = q.Points->NrOfRows();
  auto estimate = NewVec<TVector>(m);
  auto meanDist = NewVec<TVector>(m);
  TLongCall call(std::move(Progress));
  call.Run([&] {
    auto target = NewVec<TVector>(data->NrOfColumns());
    for (int i = 1; i <= m && !AbortMathProc; ++i) {
      CopyRow(*q.Points, i, *target);
      EstimateByKNN(data.get(), resp.get(), K, mode, Param, target.get(), estimate->Storage()[i - 1],
                    meanDist->Storage()[i - 1]);
      StepProgress();
    }
  });
  if (q.Single) return py::make_tuple(estimate->Storage()[0], meanDist->Storage()[0]);
  return py::make_tuple(ToArray(std::move(estimate)), ToArray(std::move(meanDist)));
}

py::array MeanKnnDistance(py::handle Data, int K) {
  auto data = ToMatrix(Data, "data");  // a copy: the GIL is let go while it is read
  auto out = NewVec<TVector>(data->NrOfRows());
  {
    TProgressStateLock lock;  // may reach the library sorts, which step the process-wide progress counter
    py::gil_scoped_release release;
    MeanDistanceKNN(data.get(), K, 1, data->NrOfRows(), out.get());
  }
  return ToArray(std::move(out));
}

py::object GaussKernel(py::handle A, py::handle B, double Width) {
  auto a = VectorArg(A, "a");
  py::array b = AsNumeric(B, false, -1, "b");
  if (b.ndim() == 1) {
    auto bv = VectorArg(b, "b");
    SameLength(static_cast<size_t>(a->NrOfElem()), static_cast<size_t>(bv->NrOfElem()), "a", "b");
    return py::float_(CalcGaussKernel(a.get(), bv.get(), Width));
  }
  if (b.ndim() != 2) throw py::value_error("b must be a 1-D or 2-D array, got " + std::to_string(b.ndim()) + "-D");
  auto bm = MatrixArg(b, "b");
  SameLength(static_cast<size_t>(a->NrOfElem()), static_cast<size_t>(bm->NrOfColumns()), "a", "columns of b");
  auto out = NewVec<TVector>(bm->NrOfRows());
  for (int r = 1; r <= bm->NrOfRows(); ++r) out->Storage()[r - 1] = CalcGaussKernelMat(a.get(), bm.get(), r, Width);
  return ToArray(std::move(out));
}

}  // namespace

void RegisterNeighbors(py::module_& m) {
  m.def("nearest_neighbors", &NearestNeighbors, py::arg("data"), py::arg("query"), py::arg("k") = 1,
        py::arg("progress") = py::none(),
        "The k nearest rows of data (n, p) to each query point (Euclidean distance): (indices, distances) of\n"
        "shape (k,) for one point (p,), (m, k) for m points (m, p), by increasing distance; among equal\n"
        "distances the later row comes first. k is limited to min(k, 100, n). Rows whose distance is NaN are\n"
        "passed over; places left empty read index -1 and distance inf. Releases the GIL; progress(value) is\n"
        "called once per query point.");
  m.def("knn_estimate", &KnnEstimate, py::arg("data"), py::arg("response"), py::arg("query"), py::arg("k"),
        py::arg("mode") = "gauss", py::arg("param") = 1.0, py::arg("progress") = py::none(),
        "Estimates the response at each query point from its k = min(k, 100, n) nearest rows of data:\n"
        "(estimate, mean_dist), floats for one point, arrays for a 2-D query. md is the mean neighbour\n"
        "distance (0.001 when 0). mode 'gauss': weights exp(-(param d / md)^2); 'average': the mean; 'median':\n"
        "the median; 'linear': weights 1 - d / md / param where positive; 'biquad': a full quadratic model of\n"
        "the columns fitted to the neighbours by least squares. Releases the GIL; takes progress=.");
  m.def("mean_knn_distance", &MeanKnnDistance, py::arg("data"), py::arg("k"),
        "For each row of data the mean of its k smallest Euclidean distances to the rows of data, the row\n"
        "itself (distance 0) included; k is clamped into 1..min(50, n).");
  m.def("gauss_kernel", &GaussKernel, py::arg("a"), py::arg("b"), py::arg("width"),
        "exp(-min(sum (a - b)^2 / width^2, 20)); b 2-D gives one value per row. width 0 gives 1 for a zero sum\n"
        "and e^-20 otherwise.");
}

}  // namespace dari::python
