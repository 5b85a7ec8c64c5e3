// Nearest-neighbour search among the rows (objects) of a data matrix, response
// estimation from the neighbours with five weighting rules, the mean distance of
// every object to its nearest neighbours, and Gaussian kernels. Distances are
// Euclidean over the variables (columns) unless the caller supplies a function.
//
// A neighbour list is a TMatrix of 2 columns and k rows: column 1 the row number
// of the neighbour (as a double), column 2 its distance, by increasing distance.
#pragma once

#include <cstdint>
#include <functional>

#include "dari/matrix/matrix.h"
#include "dari/vector/vector.h"

namespace dari {

// Weighting rule of EstimateByKNN.
enum TKnnWMode : uint8_t { kwmGauss, kwmAverage, kwmMedian, kwmLinear, kwmBiQuad };

// Distance of the given row from the caller's target.
using TCalcDistFunc = std::function<double(int RowNr)>;

// FindNearestNeighbors keeps at most this many neighbours, MeanDistanceKNN this many.
inline constexpr int MaxKnnNeighbors = 100;
inline constexpr int MaxMeanDistNeighbors = 50;

// Fills rows 1..k of NNList with the k nearest of the rows FirstRow..LastRow
// (taken as passed; rows outside Data read as 0), k := min(k, 100, rows of
// Data). The distance of row r is CalcDist(r) when CalcDist is set, otherwise
// the Euclidean distance between row r and Target over columns 1..length of
// Target. Rows are scanned in ascending order and a row found later is placed
// before earlier rows of the same distance; a NaN distance never enters. When
// the range holds fewer than k rows, the remaining list rows read (0, uc_MaxReal).
// NNList is not resized (the caller gives it 2 columns and k rows); cells
// outside it are skipped. Nothing happens for a null Data or NNList, a null
// Target without CalcDist, or k <= 0.
void FindNearestNeighbors(int k, const TMatrix* Data, int FirstRow, int LastRow, const TVector* Target,
                          TMatrix* NNList, const TCalcDistFunc& CalcDist);

// Estimates the response at Target from the k := min(k, 100, rows of Data)
// nearest rows of Data (Euclidean over the elements of Target); y_i is
// element (row number) of Resp and d_i the distance of neighbour i. MeanDist
// receives the mean of the k distances; md is that mean, or 0.001 when it is 0.
//   kwmGauss    sum w_i y_i / sum w_i, w_i = exp(-(Param d_i / md)^2); 0 when
//               every weight underflows to 0
//   kwmAverage  sum y_i / k
//   kwmMedian   the median of the k responses (TVector::Quartiles)
//   kwmLinear   sum w_i y_i / sum w_i over w_i = 1 - d_i / md / Param > 0;
//               0 when no weight is positive
//   kwmBiQuad   the full quadratic model in the p = columns of Data (constant,
//               x_1..x_p, x_1^2..x_p^2, x_a x_b for a < b, a outer) fitted to
//               the neighbours by least squares (singular values below 1e-14
//               of the largest dropped), evaluated at Target; 0 when the
//               decomposition fails
// Estimate and MeanDist are 0 for k <= 0 or a null object; another WMode
// leaves Estimate at 0.
void EstimateByKNN(const TMatrix* Data, const TVector* Resp, int k, TKnnWMode WMode, double Param,
                   const TVector* Target, double& Estimate, double& MeanDist);

// For each row i of FirstRow..LastRow (each bound <= 0 becomes 1, above the row
// count that count, reversed bounds exchanged): the mean of the k smallest
// Euclidean distances (all columns) from row i to the rows of the range, row i
// itself included, written to element i of MeanDist (k <= 0 becomes 1, at most
// 50 and the number of rows of the range). MeanDist is not resized; elements beyond it are
// skipped. Nothing happens for a null object or an empty Data.
void MeanDistanceKNN(const TMatrix* Data, int k, int FirstRow, int LastRow, TVector* MeanDist);

// exp(-min(sum_e (a[e] - b[e])^2 / Width^2, 20)), the sum over the elements of b
// (elements beyond a read as 0). Width 0 gives the limit of small widths: 1 for
// a zero sum, e^-20 otherwise. 0 for a null vector.
double CalcGaussKernel(const TVector* a, const TVector* b, double Width);

// The same between a and row Row of Mat, the sum over the columns of Mat.
double CalcGaussKernelMat(const TVector* a, const TMatrix* Mat, int Row, double Width);

}  // namespace dari
