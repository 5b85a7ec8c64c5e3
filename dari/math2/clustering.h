// Grouping the objects (rows) of a data matrix whose columns are variables:
// k-means partitioning, a centre finder that merges the closest objects until a
// given number of centres remains, hierarchical agglomerative clustering with
// six linkage rules and its dendrogram layout, and Fisher's separation quotient
// of two groups. Distances between objects run over all columns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "dari/platform/component.h"
#include "dari/statis/distributions.h"
#include "dari/matrix/int_matrix.h"
#include "dari/matrix/matrix.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari {

// Linkage rule of AgglomClustering.
enum TClusterMethod : uint8_t { cmSingleLink, cmCompleteLink, cmWard, cmAvgLink, cmFlexLink, cmUpgma };

// Readable names of the linkage rules, in the order of TClusterMethod.
inline constexpr std::array<std::string_view, 6> ClusterMethodID = {
    "single linkage",  "complete linkage",  "Ward's method",
    "average linkage", "flexible strategy", "unweighted pair group"};

// Progress of AgglomClustering: (Sender, percentage done, ProcStat).
using TClusterProgressProc = std::function<void(TObject* Sender, double Percent, double Stat)>;

// k-means of the n rows of Data (p columns) into NClusters = k groups; returns
// the total within-cluster sum of squared Euclidean distances. The two integer
// parameters before NClusters are not used. Start: with Seed > 0 the
// process-wide generator is seeded with Seed and each centre is a randomly
// drawn object (with replacement); otherwise centre j is object j. Then passes
// (one progress step each) of assigning every object to its nearest centre
// (ties to the lower number; the incoming Membership takes part in the change
// test of the first pass) and, when anything changed, recomputing the centres
// as member means (a centre without members is all 0), until nothing changes,
// 1000 passes are exceeded or AbortMathProc is set. An object whose distances
// to every centre are NaN or infinite gets membership 0 and takes no part in
// centres, sizes or the sum. Finally the clusters are renumbered by decreasing
// size (comb-sort order among equal sizes), the centre rows moved along, and
// ClusterSize holds the sizes in decreasing order. Centers becomes p x k and
// Membership n elements, each only when its size differs; ClusterSize k.
// Returns 0 when aborted (outputs in their intermediate state). Raises
// DARIMath2Error "kMeansClustering: number of clusters is greater than number
// of objects" for n < k and for k < 1 (and for a null object), and
// "kMeansClustering: max. number of iterations exceeded" after more than 1000
// passes (with the outputs complete).
double kMeansClustering(const TMatrix* Data, int Dummy1, int Dummy2, int NClusters, int Seed, TMatrix* Centers,
                        TIntVector* Membership, TIntVector* ClusterSize);
// The same with Seed 0, without the sizes.
double kMeansClustering(const TMatrix* Data, int Dummy1, int Dummy2, int NClusters, TMatrix* Centers,
                        TIntVector* Membership);

// Estimated number of progress steps of a k-means run:
// max(20, R(0.18232 sqrt(ab) - 108 - 0.00092427 a - 0.00017557 ac + 0.38775 sqrt(ac)))
// with R rounding to nearest, halves to even, in double precision (no integer
// overflow). A NaN estimate (a negative product) gives 20; the result saturates
// at the 32-bit range.
int kMeansEstimatedSteps(int a, int b, int c);

// Reduces the rows FirstRow..LastRow of Data (range rule of the matrix: 0, 0 is
// every row; bounds clamped and ordered) to Count centres by repeatedly merging
// the closest pair (squared Euclidean distance; ties to the first pair in
// row-major order; NaN distances are passed over unless every pair is NaN, then
// the first pair merges) into their weighted mean; one progress step per merge.
// Count is clamped into 1..rows of the range. The centres are written to rows
// 1..Count of Centers over as many columns as it has (not resized; columns
// beyond Data receive 0, rows beyond Centers are skipped). MeanDist := the mean
// over the centres of the Euclidean distance to the nearest other centre, that
// search starting at the squared distance 1e10 (so a single centre gives 1e5).
// Data is never modified: the merging works on a copy in memory.
void FindCenters(const TMatrix* Data, int FirstRow, int LastRow, int Count, TMatrix* Centers, double& MeanDist);

// Hierarchical agglomerative clustering of the n rows of Data. The objects are
// clusters 1..n; the cluster formed in merge step s is n + s.
// Calls Progress(Sender, 0, ProcStat), clamps FlexParam into 0.5..1, computes
// the distance matrix with TMatrix::CalcDistMat in DistMode (Data's
// OnCalcDistance is replaced by DistMethod for the call and restored on every
// path), then clears AbortMathProc. Each step (ProcStat += 1, then
// Progress(Sender, s / n * 100, ProcStat)) merges the two active clusters a < b
// with the smallest distance (ties: the first pair with a outer; NaN distances
// are passed over unless no other pair remains, then the first pair merges),
// updating the distances of the merged cluster to every other cluster i by the
// method (n_a, n_b, n_i the sizes before the merge):
//   cmSingleLink   min(d_ai, d_bi)         cmCompleteLink  max(d_ai, d_bi)
//   cmWard         (d_ai (n_a + n_i) + d_bi (n_b + n_i) - d_ab n_i) / (n_a + n_b + n_i)
//   cmAvgLink      (d_ai + d_bi) 0.5       cmFlexLink      (d_ai + d_bi) b + d_ab (1 - 2b)
//   cmUpgma        d_ai n_a / (n_a + n_b) + d_bi n_b / (n_a + n_b)
// Dendrogram row s (3 columns, n - 1 rows) := (cluster a, cluster b, n + s) and
// MergeDist[s] := d_ab. Positions (2n - 1 elements) gives every leaf its place
// in the leaf order, which lists the root's two parts in dendrogram order, each
// merged cluster within them expanded second part first; cluster n + s sits at
// the middle of its two parts. Outputs are resized only when their size differs.
// Returns 0; -1 when AbortMathProc was set during the merging (Positions and
// MergeDist then all 0, Dendrogram filled with 0). With fewer than two objects
// nothing is merged: a single object gets Positions = (1), the other outputs
// stay as they are. Null Data or outputs: -1, nothing done.
// The closest pair is found from each cluster's nearest later neighbour, kept
// up to date across the merges, which gives the same merges as scanning every
// pair in every step at about O(n^2) cost for these linkage rules.
int AgglomClustering(TObject* Sender, TMatrix* Data, TDistMode DistMode, TClusterMethod Method, double FlexParam,
                     TIntMatrix* Dendrogram, TVector* MergeDist, TVector* Positions,
                     const TClusterProgressProc& Progress, const TOnCalcDistanceEvent& DistMethod);

// Fisher's separation quotient CalcFishQ(m1, m2, s1, s2) of two groups is the
// one of dari/statis/distributions.h, included above.

}  // namespace dari
