// k-means, the centre finder, agglomerative clustering and Fisher's quotient.
#include "dari/math2/clustering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dari/base/constants.h"
#include "dari/base/progress.h"
#include "dari/math2/internal/scratch.h"
#include "dari/math2/math2_error.h"
#include "dari/platform/numeric.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// ---- k-means ----------------------------------------------------------------

// Objects are assigned in blocks of kKMeansLanes: for each centre the squared
// distances of the block's objects are summed over ascending columns side by
// side (one lane per object, so each sum keeps its column order), which the
// compiler turns into vector code over the contiguous columns.
constexpr int kKMeansBlock = 256;
constexpr int kKMeansLanes = 8;

struct TKMeansWork {
  int n, p, k;
  const TMatrix& Data;
  std::vector<double> centre;      // k x p, centre j at [j * p]
  std::vector<const double*> col;  // the p columns of Data
};

// Nearest centre (1-based) of the objects first..first + L - 1 (L = Lanes, or
// 1 for the tail); 0 when no distance is below the largest double.
template <int L>
void NearestOfLanes(const TKMeansWork& w, int first, int32_t* nearest) {
  double m[L];
  int32_t arg[L];
  for (int l = 0; l < L; ++l) {
    m[l] = std::numeric_limits<double>::max();
    arg[l] = 0;
  }
  for (int j = 0; j < w.k; ++j) {
    const double* cen = w.centre.data() + static_cast<size_t>(j) * w.p;
    double acc[L] = {};
    for (int c = 0; c < w.p; ++c) {
      const double* x = w.col[static_cast<size_t>(c)] + first;
      const double cj = cen[c];
      for (int l = 0; l < L; ++l) {
        const double t = x[l] - cj;
        acc[l] += t * t;
      }
    }
    for (int l = 0; l < L; ++l) {
      const bool closer = acc[l] < m[l];
      m[l] = closer ? acc[l] : m[l];
      arg[l] = closer ? j + 1 : arg[l];
    }
  }
  for (int l = 0; l < L; ++l) nearest[l] = arg[l];
}

// Nearest centre of every object in [first, first + len).
void NearestCentres(const TKMeansWork& w, int first, int len, int32_t* nearest) {
  int i = 0;
  for (; i + kKMeansLanes <= len; i += kKMeansLanes) NearestOfLanes<kKMeansLanes>(w, first + i, nearest + i);
  for (; i < len; ++i) NearestOfLanes<1>(w, first + i, nearest + i);
}

// Centres := member means; sizes := member counts. Objects with membership 0
// take no part.
void RecomputeCentres(TKMeansWork& w, const int32_t* memb, int32_t* sizes) {
  std::fill(w.centre.begin(), w.centre.end(), 0.0);
  std::fill(sizes, sizes + w.k, 0);
  for (int i = 0; i < w.n; ++i)
    if (memb[i] > 0) ++sizes[memb[i] - 1];
  // Object-major: each centre cell still sums its members in ascending order.
  for (int i = 0; i < w.n; ++i) {
    if (memb[i] <= 0) continue;
    double* cen = w.centre.data() + static_cast<size_t>(memb[i] - 1) * w.p;
    for (int c = 0; c < w.p; ++c) cen[c] += w.col[static_cast<size_t>(c)][i];
  }
  for (int j = 0; j < w.k; ++j) {
    if (sizes[j] == 0) continue;
    for (int c = 0; c < w.p; ++c) w.centre[static_cast<size_t>(j) * w.p + c] /= sizes[j];
  }
}

// ---- agglomerative clustering ------------------------------------------------

// The working distance matrix: symmetric, column-major, D(x, y) = D(y, x).
struct TDistView {
  double* base;
  int64_t stride;
  double& operator()(int x, int y) const { return base[static_cast<int64_t>(x - 1) * stride + (y - 1)]; }
  const double* Col(int x) const { return base + static_cast<int64_t>(x - 1) * stride; }
};

// Each active slot's nearest later active slot: the first j > i (ascending)
// with the smallest non-NaN distance; 0 when there is none.
struct TNearest {
  std::vector<int> nn;
  std::vector<double> nd;
};

void RecomputeNearest(const TDistView& D, const std::vector<int32_t>& cluster, int n, int i, TNearest& t) {
  const double* col = D.Col(i);
  int arg = 0;
  double m = 0.0;
  for (int j = i + 1; j <= n; ++j) {
    if (cluster[static_cast<size_t>(j)] == 0) continue;
    const double d = col[j - 1];
    if (std::isnan(d)) continue;
    if (arg == 0 || d < m) {
      arg = j;
      m = d;
    }
  }
  t.nn[static_cast<size_t>(i)] = arg;
  t.nd[static_cast<size_t>(i)] = m;
}

// Restores a matrix's OnCalcDistance handler on every path.
class TDistHandlerSwap {
 public:
  TDistHandlerSwap(TMatrix& M, const TOnCalcDistanceEvent& H) : FM(M), FSaved(M.OnCalcDistance()) {
    FM.SetOnCalcDistance(H);
  }
  ~TDistHandlerSwap() { FM.SetOnCalcDistance(std::move(FSaved)); }
  TDistHandlerSwap(const TDistHandlerSwap&) = delete;
  TDistHandlerSwap& operator=(const TDistHandlerSwap&) = delete;

 private:
  TMatrix& FM;
  TOnCalcDistanceEvent FSaved;
};

}  // namespace

double kMeansClustering(const TMatrix* Data, int Dummy1, int Dummy2, int NClusters, int Seed, TMatrix* Centers,
                        TIntVector* Membership, TIntVector* ClusterSize) {
  (void)Dummy1;
  (void)Dummy2;
  const int n = Data != nullptr ? Data->NrOfRows() : 0;
  const int k = NClusters;
  if (n < k || k < 1 || Centers == nullptr || Membership == nullptr || ClusterSize == nullptr)
    throw DARIMath2Error("kMeansClustering: number of clusters is greater than number of objects");
  const int p = Data->NrOfColumns();
  if (Centers->NrOfColumns() != p || Centers->NrOfRows() != k) Centers->Resize(p, k);
  if (Membership->NrOfElem() != n) Membership->Resize(n);
  ClusterSize->Resize(k);

  TKMeansWork w{n, p, k, *Data, detail::MakeScratch<double>(static_cast<uint64_t>(k) * p, "kMeansClustering"),
                std::vector<const double*>(static_cast<size_t>(p))};
  for (int c = 0; c < p; ++c) w.col[static_cast<size_t>(c)] = Data->ColPtr(c + 1);
  if (Seed > 0) SeedUniformRandom(static_cast<uint64_t>(Seed));
  for (int j = 0; j < k; ++j) {
    const int obj = Seed > 0 ? UniformRandomInt(n) : j;
    for (int c = 0; c < p; ++c) w.centre[static_cast<size_t>(j) * p + c] = Data->ColPtr(c + 1)[obj];
  }
  int32_t* memb = Membership->Storage().data();
  int32_t* sizes = ClusterSize->Storage().data();
  std::vector<int32_t> nearest(kKMeansBlock);
  int t = 0;
  bool changed;
  do {
    StepProgress();
    ++t;
    changed = false;
    for (int first = 0; first < n; first += kKMeansBlock) {
      const int len = std::min(kKMeansBlock, n - first);
      NearestCentres(w, first, len, nearest.data());
      for (int i = 0; i < len; ++i) {
        if (memb[first + i] != nearest[static_cast<size_t>(i)]) {
          memb[first + i] = nearest[static_cast<size_t>(i)];
          changed = true;
        }
      }
    }
    if (changed) RecomputeCentres(w, memb, sizes);
  } while (changed && t <= 1000 && !AbortMathProc);
  Membership->SetIsEmpty(false);
  ClusterSize->SetIsEmpty(false);

  const auto writeCentres = [&] {
    for (int c = 0; c < p; ++c) {
      double* col = Centers->ColPtr(c + 1);
      for (int j = 0; j < k; ++j) col[j] = w.centre[static_cast<size_t>(j) * p + c];
    }
  };
  if (AbortMathProc) {
    writeCentres();
    Centers->Changed();
    Membership->Changed();
    ClusterSize->Changed();
    return 0.0;
  }

  // Sum of squares of the members' distances to their centres.
  double result = 0.0;
  for (int first = 0; first < n; first += kKMeansBlock) {
    const int len = std::min(kKMeansBlock, n - first);
    for (int i = 0; i < len; ++i) {
      const int32_t j = memb[first + i];
      if (j <= 0) continue;
      double s = 0.0;
      for (int c = 0; c < p; ++c) {
        const double d = Data->ColPtr(c + 1)[first + i] - w.centre[static_cast<size_t>(j - 1) * p + c];
        s += d * d;
      }
      result += s;
    }
  }

  // The sizes follow the final membership, also when the first pass found the
  // incoming membership already in place and no centre update ran.
  std::fill(sizes, sizes + k, 0);
  for (int i = 0; i < n; ++i)
    if (memb[i] > 0) ++sizes[memb[i] - 1];

  // Renumber by decreasing size: (cluster, size) sorted descending by size,
  // ranks written into the size column, sorted back by cluster number.
  TIntMatrix table;
  table.Resize(2, k);
  for (int j = 1; j <= k; ++j) {
    table.SetVal(1, j, j);
    table.SetVal(2, j, sizes[j - 1]);
  }
  table.SortRows(2, false, 1, 1, 2, k);
  for (int j = 1; j <= k; ++j) table.SetVal(2, j, j);
  table.SortRows(1, true, 1, 1, 2, k);
  std::vector<int32_t> rank(static_cast<size_t>(k) + 1, 0);
  for (int j = 1; j <= k; ++j) rank[static_cast<size_t>(j)] = table.GetVal(2, j);
  for (int i = 0; i < n; ++i)
    if (memb[i] > 0) memb[i] = rank[static_cast<size_t>(memb[i])];
  for (int c = 0; c < p; ++c) {
    double* col = Centers->ColPtr(c + 1);
    for (int j = 1; j <= k; ++j) col[rank[static_cast<size_t>(j)] - 1] = w.centre[static_cast<size_t>(j - 1) * p + c];
  }
  ClusterSize->SortElems(false, 0, 0);
  Centers->Changed();
  Membership->Changed();
  ClusterSize->Changed();
  if (t > 1000) throw DARIMath2Error("kMeansClustering: max. number of iterations exceeded");
  return result;
}

double kMeansClustering(const TMatrix* Data, int Dummy1, int Dummy2, int NClusters, TMatrix* Centers,
                        TIntVector* Membership) {
  TIntVector sizes;
  return kMeansClustering(Data, Dummy1, Dummy2, NClusters, 0, Centers, Membership, &sizes);
}

int kMeansEstimatedSteps(int a, int b, int c) {
  const double ab = static_cast<double>(a) * b;
  const double ac = static_cast<double>(a) * c;
  const double x = 0.18232 * std::sqrt(ab) - 108 - 0.00092427 * a - 0.00017557 * ac + 0.38775 * std::sqrt(ac);
  if (std::isnan(x)) return 20;
  return std::max<int32_t>(20, RoundToIntSaturated(x));
}

void FindCenters(const TMatrix* Data, int FirstRow, int LastRow, int Count, TMatrix* Centers, double& MeanDist) {
  MeanDist = 0.0;
  if (Data == nullptr || Centers == nullptr) return;
  Data->MakeValidRowRange(FirstRow, LastRow);
  const int m = LastRow - FirstRow + 1;
  const int p = Data->NrOfColumns();
  if (m < 1) return;
  Count = std::clamp(Count, 1, m);
  // The rows of the range, object-major (row r at [r * p]), with their weights.
  std::vector<double> x = detail::MakeScratch<double>(static_cast<uint64_t>(m) * p, "FindCenters");
  for (int c = 0; c < p; ++c) {
    const double* col = Data->ColPtr(c + 1) + (FirstRow - 1);
    for (int r = 0; r < m; ++r) x[static_cast<size_t>(r) * p + c] = col[r];
  }
  std::vector<double> weight(static_cast<size_t>(m), 1.0);
  const auto row = [&](int r) { return x.data() + static_cast<size_t>(r) * p; };
  const auto sqrDist = [&](int i, int j) {
    const double* a = row(i);
    const double* b = row(j);
    double s = 0.0;
    for (int c = 0; c < p; ++c) {
      const double d = a[c] - b[c];
      s += d * d;
    }
    return s;
  };
  int last = m - 1;
  while (last + 1 > Count) {
    StepProgress();
    // The first smallest non-NaN distance; the first pair when every one is NaN.
    int bi = 0, bj = 1;
    bool found = false;
    double best = 0.0;
    for (int i = 0; i < last; ++i) {
      for (int j = i + 1; j <= last; ++j) {
        const double d = sqrDist(i, j);
        if (std::isnan(d)) continue;
        if (!found || d < best) {
          found = true;
          best = d;
          bi = i;
          bj = j;
        }
      }
    }
    double* ri = row(bi);
    const double* rj = row(bj);
    const double wi = weight[static_cast<size_t>(bi)], wj = weight[static_cast<size_t>(bj)];
    for (int c = 0; c < p; ++c) ri[c] = (wi * ri[c] + wj * rj[c]) / (wi + wj);
    weight[static_cast<size_t>(bi)] = wi + wj;
    if (bj != last) std::copy(row(last), row(last) + p, row(bj));
    weight[static_cast<size_t>(bj)] = weight[static_cast<size_t>(last)];
    --last;
  }
  const int cc = std::min(Centers->NrOfColumns(), p);
  const int cr = std::min(Centers->NrOfRows(), Count);
  for (int c = 1; c <= Centers->NrOfColumns(); ++c) {
    double* col = Centers->ColPtr(c);
    for (int r = 0; r < cr; ++r) col[r] = c <= cc ? row(r)[c - 1] : 0.0;
  }
  Centers->Changed();
  double sum = 0.0;
  for (int i = 0; i < Count; ++i) {
    double m2 = 1e10;
    for (int j = 0; j < Count; ++j) {
      if (j == i) continue;
      m2 = std::min(m2, sqrDist(i, j));
    }
    sum += std::sqrt(m2);
  }
  MeanDist = sum / Count;
}

int AgglomClustering(TObject* Sender, TMatrix* Data, TDistMode DistMode, TClusterMethod Method, double FlexParam,
                     TIntMatrix* Dendrogram, TVector* MergeDist, TVector* Positions,
                     const TClusterProgressProc& Progress, const TOnCalcDistanceEvent& DistMethod) {
  if (Data == nullptr || Dendrogram == nullptr || MergeDist == nullptr || Positions == nullptr) return -1;
  if (Progress) Progress(Sender, 0.0, ProcStat);
  const double beta = std::clamp(FlexParam, 0.5, 1.0);
  const int n = Data->NrOfRows();
  if (n < 2) {
    if (n == 1 && Positions->Resize(1)) Positions->SetVal(1, 1.0);
    return 0;
  }
  TMatrix dm;
  {
    TDistHandlerSwap swap(*Data, DistMethod);
    dm.Resize(n, n);
    Data->CalcDistMat(DistMode, &dm);
  }
  if (Dendrogram->NrOfColumns() != 3 || Dendrogram->NrOfRows() != n - 1) Dendrogram->Resize(3, n - 1);
  MergeDist->Resize(n - 1);
  Positions->Resize(2 * n - 1);
  AbortMathProc = false;

  const TDistView D{dm.ColPtr(1), dm.Stride()};
  std::vector<int32_t> cluster(static_cast<size_t>(n) + 1), size(static_cast<size_t>(n) + 1);
  for (int s = 1; s <= n; ++s) {
    cluster[static_cast<size_t>(s)] = s;
    size[static_cast<size_t>(s)] = 1;
  }
  TNearest near{std::vector<int>(static_cast<size_t>(n) + 1, 0), std::vector<double>(static_cast<size_t>(n) + 1)};
  for (int i = 1; i < n; ++i) RecomputeNearest(D, cluster, n, i, near);
  std::vector<int32_t> dendro(static_cast<size_t>(3) * (n - 1), 0);
  std::vector<double> merged(static_cast<size_t>(n) - 1, 0.0);
  std::vector<int> redo;
  for (int s = 1; s <= n - 1 && !AbortMathProc; ++s) {
    StepProgress();
    if (Progress) Progress(Sender, static_cast<double>(s) / n * 100, ProcStat);
    // The closest pair: the first slot (ascending) with the smallest nearest
    // distance, with that slot's nearest later slot.
    int a = 0;
    double best = 0.0;
    for (int i = 1; i < n; ++i) {
      const int j = near.nn[static_cast<size_t>(i)];
      if (j == 0) continue;
      const double d = near.nd[static_cast<size_t>(i)];
      if (a == 0 || d < best) {
        a = i;
        best = d;
      }
    }
    int b;
    if (a != 0) {
      b = near.nn[static_cast<size_t>(a)];
    } else {
      // Only NaN distances remain: the first two active slots.
      a = 1;
      while (cluster[static_cast<size_t>(a)] == 0) ++a;
      b = a + 1;
      while (cluster[static_cast<size_t>(b)] == 0) ++b;
    }
    const double dab = D(a, b);
    const double na = size[static_cast<size_t>(a)], nb = size[static_cast<size_t>(b)];
    for (int i = 1; i <= n; ++i) {
      if (i == a || i == b || cluster[static_cast<size_t>(i)] == 0) continue;
      const double dai = D(a, i), dbi = D(b, i), ni = size[static_cast<size_t>(i)];
      double d;
      switch (Method) {
        case cmSingleLink: d = std::min(dai, dbi); break;
        case cmCompleteLink: d = std::max(dai, dbi); break;
        case cmWard: d = (dai * (na + ni) + dbi * (nb + ni) - dab * ni) / (na + nb + ni); break;
        case cmAvgLink: d = (dai + dbi) * 0.5; break;
        case cmFlexLink: d = (dai + dbi) * beta + dab * (1 - 2 * beta); break;
        case cmUpgma: d = dai * na / (na + nb) + dbi * nb / (na + nb); break;
        default: d = dai; break;
      }
      D(i, b) = d;
      D(b, i) = d;
    }
    const size_t row = static_cast<size_t>(s - 1) * 3;
    dendro[row] = cluster[static_cast<size_t>(a)];
    dendro[row + 1] = cluster[static_cast<size_t>(b)];
    dendro[row + 2] = n + s;
    merged[static_cast<size_t>(s - 1)] = dab;
    cluster[static_cast<size_t>(b)] = n + s;
    size[static_cast<size_t>(b)] = static_cast<int32_t>(na + nb);
    cluster[static_cast<size_t>(a)] = 0;
    size[static_cast<size_t>(a)] = 0;
    near.nn[static_cast<size_t>(a)] = 0;
    // Keep every slot's nearest later slot: slots that pointed at a or b are
    // searched again, the others only compare their new distance to b.
    for (int i = 1; i < b; ++i) {
      if (cluster[static_cast<size_t>(i)] == 0) continue;
      const int j = near.nn[static_cast<size_t>(i)];
      if (j == a || j == b) {
        RecomputeNearest(D, cluster, n, i, near);
        continue;
      }
      const double d = D(i, b);
      if (std::isnan(d)) continue;
      const double cur = near.nd[static_cast<size_t>(i)];
      if (j == 0 || d < cur || (d == cur && b < j)) {
        near.nn[static_cast<size_t>(i)] = b;
        near.nd[static_cast<size_t>(i)] = d;
      }
    }
    RecomputeNearest(D, cluster, n, b, near);
  }

  const bool aborted = AbortMathProc;
  double* pos = Positions->Storage().data();
  if (aborted) {
    std::fill(pos, pos + (2 * n - 1), 0.0);
    MergeDist->Fill(0.0);
    Dendrogram->Fill(0);
    Positions->Changed();
    return -1;
  }
  // Leaf order: the root's parts in dendrogram order, every merged cluster
  // inside them replaced by its second part followed by its first.
  const auto part = [&](int c, int col) { return dendro[static_cast<size_t>(c - n - 1) * 3 + col]; };
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  std::vector<int32_t> stack;
  const int root = 2 * n - 1;
  stack.push_back(part(root, 1));
  stack.push_back(part(root, 0));
  while (!stack.empty()) {
    const int32_t c = stack.back();
    stack.pop_back();
    if (c <= n) {
      order.push_back(c);
    } else {
      stack.push_back(part(c, 0));
      stack.push_back(part(c, 1));
    }
  }
  for (int e = 1; e <= n; ++e) pos[order[static_cast<size_t>(e - 1)] - 1] = e;
  for (int s = 1; s <= n - 1; ++s)
    pos[n + s - 1] = (pos[part(n + s, 0) - 1] + pos[part(n + s, 1) - 1]) / 2;
  Positions->SetIsEmpty(false);
  Positions->Changed();
  std::copy(merged.begin(), merged.end(), MergeDist->Storage().begin());
  MergeDist->SetIsEmpty(false);
  MergeDist->Changed();
  for (int s = 1; s <= n - 1; ++s)
    for (int c = 0; c < 3; ++c) Dendrogram->SetVal(c + 1, s, dendro[static_cast<size_t>(s - 1) * 3 + c]);
  return 0;
}

}  // namespace dari
