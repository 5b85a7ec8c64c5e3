// Python bindings: covariance-type matrices, the symmetric eigenproblem and
// principal components. Objects are rows, variables columns (NumPy's
// rowvar=False). The library keeps the last eigen-decomposition in
// process-wide state; these wrappers read it out into arrays and release it
// while still holding the long-call lock, so Python never sees that state.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <string>

#include "bindings.h"
#include "convert.h"
#include "dari/math2/covariance.h"
#include "dari/math2/eigen.h"
#include "long_call.h"
#include "result_util.h"

namespace dari::python {

namespace {

// The covariance mode numbers are the positions of their names.
static_assert(cmRawCrossProducts == 0 && cmCovariance == 1 && cmCorrelation == 2 && cmSquaredCorrelation == 3 &&
              cmMeanSquaredDifference == 4);
int CovarModeArg(const std::string& Mode) {
  return Choice(py::str(Mode), "mode",
                {"raw", "covariance", "correlation", "squared_correlation", "mean_squared_difference"});
}

void RequireTwoRows(const TMatrix& Mat) {
  if (Mat.NrOfRows() < 2) throw py::value_error("a must have at least two rows (objects)");
}

// Eigenvalues (n) and eigenvectors (n x n, column k for eigenvalue k) of the
// stored decomposition, which is then released.
void TakeEigenState(int n, TVector& Values, TMatrix& Vectors) {
  Values.Resize(n);
  Vectors.Resize(n, n);
  for (int k = 1; k <= n; ++k) {
    Values.Storage()[static_cast<size_t>(k - 1)] = GetEigenResult(k, 0);
    double* col = Vectors.ColPtr(k);
    for (int r = 1; r <= n; ++r) col[r - 1] = GetEigenResult(k, r);
  }
  Values.SetIsEmpty(false);
  RemoveEigenMatrix();
}

// Prepares Data in place for the scores of the mode: raw data for raw cross
// products, centred columns for the covariance, standardised columns (divisor
// n - 1; a constant column stays centred at 0) for the correlation.
void PrepareForScores(TMatrix& Data, int Mode) {
  if (Mode == cmRawCrossProducts) return;
  const int rows = Data.NrOfRows();
  for (int c = 1; c <= Data.NrOfColumns(); ++c) {
    double* x = Data.ColPtr(c);
    double sum = 0.0;
    for (int r = 0; r < rows; ++r) sum += x[r];
    const double mean = sum / rows;
    double ss = 0.0;
    for (int r = 0; r < rows; ++r) {
      x[r] -= mean;
      ss += x[r] * x[r];
    }
    if (Mode == cmCorrelation) {
      const double sd = std::sqrt(ss / (rows - 1));
      if (sd > 0.0)
        for (int r = 0; r < rows; ++r) x[r] /= sd;
    }
  }
}

}  // namespace

void RegisterMultivariate(py::module_& m) {
  m.def(
      "cov",
      [](py::handle a, const std::string& mode, py::object progress) {
        const int cm = CovarModeArg(mode);
        auto data = MatrixArg(a, "a");  // read only: a dari.Matrix is used without a copy
        RequireTwoRows(*data);
        const int nv = data->NrOfColumns();
        auto res = std::make_unique<TMatrix>(nullptr);
        res->Resize(nv, nv);
        TLongCall call(std::move(progress));
        if (!call.Run([&] { return CalcCovar(data.get(), res.get(), 0, 0, 0, 0, cm); }))
          throw py::value_error("cov: the covariance could not be computed");
        return ToArray(std::move(res));
      },
      py::arg("a"), py::arg("mode") = "covariance", py::arg("progress") = py::none(),
      "Covariance-type matrix of the columns of a (objects in rows), divisor n - 1. mode: 'covariance', "
      "'correlation', 'raw' (sum x_i x_j / (n - 1)), 'squared_correlation', 'mean_squared_difference'. "
      "Releases the GIL; progress(value) is called while it runs.");

  py::object eigResult = NamedTupleType(m, "EigResult", {"eigenvalues", "eigenvectors"});
  m.def(
      "eig_sym",
      [eigResult](py::handle a, py::object progress) {
        auto mat = ToMatrix(a, "a");
        const int n = mat->NrOfColumns();
        if (n != mat->NrOfRows()) throw py::value_error("eig_sym: a must be square");
        if (n > 10000) throw py::value_error("eig_sym: a must have at most 10000 columns");
        auto values = std::make_unique<TVector>(nullptr);
        auto vectors = std::make_unique<TMatrix>(nullptr);
        TLongCall call(std::move(progress));
        const bool ok = call.Run([&] {
          const bool done = CalcEigVec(mat.get());
          if (done) TakeEigenState(n, *values, *vectors);
          RemoveEigenMatrix();
          return done;
        });
        if (!ok) RaiseLinAlgError("eig_sym: no convergence, or the matrix holds a NaN or an infinity");
        return eigResult(ToArray(std::move(values)), ToArray(std::move(vectors)));
      },
      py::arg("a"), py::arg("progress") = py::none(),
      "Eigenvalues (unsorted, in the order of the diagonal) and unit eigenvectors (columns) of a symmetric "
      "matrix by Jacobi rotations; the upper triangle is read. Releases the GIL; progress as cov().");

  py::object pcaResult = NamedTupleType(m, "PCAResult", {"eigenvalues", "loadings", "scores"});
  m.def(
      "pca",
      [pcaResult](py::handle a, const std::string& mode, bool normalize, py::object progress) {
        const int cm = CovarModeArg(mode);
        auto data = ToMatrix(a, "a");  // a copy: the scores are formed in it
        RequireTwoRows(*data);
        const int nv = data->NrOfColumns();
        if (nv > 10000) throw py::value_error("pca: a must have at most 10000 columns");
        auto values = std::make_unique<TVector>(nullptr);
        auto loadings = std::make_unique<TMatrix>(nullptr);
        std::unique_ptr<TMatrix> scores;
        const bool withScores = cm == cmRawCrossProducts || cm == cmCovariance || cm == cmCorrelation;
        TLongCall call(std::move(progress));
        const bool ok = call.Run([&] {
          const bool done = CalcPrincComp(data.get(), 1, nv, 0, 0, cm, normalize);
          if (done) TakeEigenState(nv, *values, *loadings);
          RemoveEigenMatrix();
          if (done && withScores) {
            PrepareForScores(*data, cm);
            scores = std::make_unique<TMatrix>(nullptr);
            data->Multiply(loadings.get(), scores.get());
          }
          return done;
        });
        if (!ok) RaiseLinAlgError("pca: the decomposition did not converge or the data hold a NaN or an infinity");
        return pcaResult(ToArray(std::move(values)), ToArray(std::move(loadings)),
                         scores ? py::object(ToArray(std::move(scores))) : py::object(py::none()));
      },
      py::arg("a"), py::arg("mode") = "covariance", py::arg("normalize") = false, py::arg("progress") = py::none(),
      "Principal components of the columns of a (objects in rows) from the covariance-type matrix of mode (see "
      "cov). eigenvalues: positive ones first in descending order (with normalize=True each divided by the sum "
      "of their absolute values); loadings: column k holds component k; scores: the centred (covariance), "
      "standardised (correlation) or raw data times the loadings, None for the other modes. Releases the GIL; "
      "progress as cov().");
}

}  // namespace dari::python
