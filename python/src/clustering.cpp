// Python bindings: clustering of the rows (objects) of a data matrix whose
// columns are variables: k-means, the centre finder and hierarchical
// agglomerative clustering. Cluster numbers, labels and dendrogram ids are
// 0-based on the Python side.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>

#include "bindings.h"
#include "convert.h"
#include "dari/math2/clustering.h"
#include "long_call.h"
#include "result_util.h"

namespace dari::python {

namespace {

py::tuple KMeans(py::handle Data, int K, int Seed, py::object Progress) {
  if (K < 1) throw py::value_error("kmeans: k must be at least 1");
  if (Seed < 0) throw py::value_error("kmeans: seed must be >= 0");
  auto data = ToMatrix(Data, "data");  // a copy: the GIL is let go while it is read
  auto centers = std::make_unique<TMatrix>(nullptr);
  auto membership = std::make_unique<TIntVector>(nullptr);
  auto sizes = std::make_unique<TIntVector>(nullptr);
  TLongCall call(std::move(Progress));
  const double inertia = call.Run(
      [&] { return kMeansClustering(data.get(), 0, 0, K, Seed, centers.get(), membership.get(), sizes.get()); });
  // Cluster j (1-based) becomes label j - 1; an object left out (0) becomes -1.
  for (int32_t& m : membership->Storage()) m -= 1;
  return py::make_tuple(ToArray(std::move(centers)), ToArray(std::move(membership)), ToArray(std::move(sizes)),
                        inertia);
}

py::tuple FindCentersOf(py::handle Data, int Count, py::object Progress) {
  auto data = ToMatrix(Data, "data");  // a copy: the GIL is let go while it is read
  const int count = std::clamp(Count, 1, data->NrOfRows());
  auto centers = NewMat<TMatrix>(count, data->NrOfColumns());
  double meanDist = 0.0;
  TLongCall call(std::move(Progress));
  call.Run([&] { FindCenters(data.get(), 0, 0, count, centers.get(), meanDist); });
  return py::make_tuple(ToArray(std::move(centers)), meanDist);
}

py::tuple Linkage(py::handle Data, py::handle Method, py::handle Metric, double FlexBeta, py::object Progress) {
  // The rules in the order of TClusterMethod, named as SciPy names the same rules.
  const int method = Choice(Method, "method", {"single", "complete", "ward", "weighted", "flexible", "average"});
  static constexpr TDistMode kModes[] = {dmEuclid, dmEuclidSqr, dmManhattan};
  const TDistMode mode = kModes[Choice(Metric, "metric", {"euclidean", "sqeuclidean", "cityblock"})];
  auto data = ToMatrix(Data, "data");  // the library swaps a handler on it: use a private copy
  const int n = data->NrOfRows();
  if (n < 2) throw py::value_error("linkage: data must hold at least 2 objects (rows)");
  auto dendro = std::make_unique<TIntMatrix>(nullptr);
  auto mergeDist = std::make_unique<TVector>(nullptr);
  auto positions = std::make_unique<TVector>(nullptr);
  TLongCall call(std::move(Progress));
  const int rc = call.Run([&] {
    return AgglomClustering(nullptr, data.get(), mode, static_cast<TClusterMethod>(method), FlexBeta, dendro.get(),
                            mergeDist.get(), positions.get(), nullptr, nullptr);
  });
  if (rc != 0) throw std::runtime_error("linkage: the clustering was aborted");
  // Objects 1..n and merged clusters n + s become 0-based ids, positions
  // 0-based coordinates along the leaf order.
  if (dendro->IsSparse()) dendro->SparseToArray();
  for (int c = 1; c <= 3; ++c) {
    int32_t* col = dendro->ColPtr(c);
    for (int r = 0; r < n - 1; ++r) col[r] -= 1;
  }
  for (double& p : positions->Storage()) p -= 1.0;
  return py::make_tuple(ToArray(std::move(dendro)), ToArray(std::move(mergeDist)), ToArray(std::move(positions)));
}

}  // namespace

void RegisterClustering(py::module_& m) {
  m.def("kmeans", &KMeans, py::arg("data"), py::arg("k"), py::arg("seed") = 0, py::arg("progress") = py::none(),
        "k-means of the rows of data (n, p) into k clusters: (centers (k, p), labels (n,), sizes (k,), inertia).\n"
        "seed 0 starts from the first k rows; seed > 0 seeds the library's process-wide generator and starts\n"
        "from randomly drawn rows. Clusters are numbered by decreasing size; an object whose distances are all\n"
        "NaN or infinite gets label -1. inertia is the sum of squared distances of the objects to their\n"
        "centres. Raises Math2Error for more clusters than objects or after 1000 passes. Releases the GIL;\n"
        "progress(value) is called once per pass.");
  m.def("find_centers", &FindCentersOf, py::arg("data"), py::arg("count"), py::arg("progress") = py::none(),
        "Reduces the rows of data to count centres (clamped into 1..rows) by repeatedly merging the closest\n"
        "pair into its weighted mean: (centers (count, p), mean_dist), mean_dist the mean distance of each\n"
        "centre to its nearest other centre (1e5 for a single centre). Releases the GIL; takes progress=.");
  m.def("linkage", &Linkage, py::arg("data"), py::arg("method") = "single", py::arg("metric") = "euclidean",
        py::arg("flex_beta") = 0.5, py::arg("progress") = py::none(),
        "Hierarchical agglomerative clustering of the rows of data: (dendrogram (n-1, 3) int32, merge_dist\n"
        "(n-1,), positions (2n-1,)). Row s of dendrogram is (a, b, n + s): the clusters a and b merged in step s\n"
        "into cluster n + s (objects are 0..n-1), at distance merge_dist[s]. positions[i] is the place of\n"
        "cluster i along the dendrogram's leaf order (leaves at 0..n-1, a merged cluster midway between its\n"
        "parts). method: 'single', 'complete', 'average' (UPGMA), 'weighted' (WPGMA), 'ward' (Lance-Williams\n"
        "update on the chosen distances; use metric='sqeuclidean' for Ward's criterion) or 'flexible' (beta =\n"
        "flex_beta, clamped into 0.5..1). metric: 'euclidean', 'sqeuclidean' or 'cityblock'. Releases the GIL;\n"
        "progress(value) is called once per merge.");
}

}  // namespace dari::python
