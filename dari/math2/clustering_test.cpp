#include "dari/math2/clustering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "dari/base/progress.h"
#include "dari/math2/math2_error.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One-column data (one object per value).
void FillColumn(TMatrix& m, const std::vector<double>& x) {
  m.Resize(1, static_cast<int>(x.size()));
  for (size_t r = 0; r < x.size(); ++r) m.SetVal(1, static_cast<int>(r + 1), x[r]);
}

std::vector<double> ColumnOf(const TMatrix& m, int c) {
  std::vector<double> v;
  for (int r = 1; r <= m.NrOfRows(); ++r) v.push_back(m.Elem(c, r));
  return v;
}

std::vector<int32_t> ElemsOf(const TIntVector& v) {
  std::vector<int32_t> out;
  for (int i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.Elem(i));
  return out;
}

std::vector<double> ElemsOf(const TVector& v) {
  std::vector<double> out;
  for (int i = 1; i <= v.NrOfElem(); ++i) out.push_back(v.Elem(i));
  return out;
}

// Restores the progress hooks after a test that sets them.
struct ProgressGuard {
  ~ProgressGuard() {
    MathFeedBackProc = nullptr;
    AbortMathProc = false;
  }
};

// ---- k-means ------------------------------------------------------------------

struct KMeansCase {
  const char* name;
  std::vector<double> x;
  int k;
  std::vector<int32_t> membership, sizes;
  std::vector<double> centres;
  double result;
  double passes;
};

// Worked by hand from the start centres object 1..k:
//  * 0, 0.1, 10, 0.2, 10.1: centres (0, 0.1) -> (0, 5.1) -> (0.1, 10.05), three
//    passes, sum 0.01 + 0 + 0.01 + 0.0025 + 0.0025;
//  * 0, 10, 10.1, 10.2: cluster 2 is the larger one and is renumbered 1;
//  * a NaN object and one whose distances overflow get membership 0 and take
//    no part in centres, sizes or the sum;
//  * k = n puts every object in its own cluster.
TEST(kMeansClustering, ConvergesToTheHandWorkedPartitions) {
  const KMeansCase cases[] = {
      {"two groups", {0, 0.1, 10, 0.2, 10.1}, 2, {1, 1, 2, 1, 2}, {3, 2}, {0.1, 10.05}, 0.025, 3},
      {"renumbered", {0, 10, 10.1, 10.2}, 2, {2, 1, 1, 1}, {3, 1}, {10.1, 0}, 0.02, 2},
      {"non-finite", {0, 10, kNaN, 0.2, 1e300}, 2, {1, 2, 0, 1, 0}, {2, 1}, {0.1, 10}, 0.02, 2},
      {"k = n", {3, 1, 2}, 3, {1, 2, 3}, {1, 1, 1}, {3, 1, 2}, 0, 2},
  };
  ProgressGuard guard;
  for (const KMeansCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    TMatrix data, centres;
    TIntVector memb, sizes;
    FillColumn(data, tc.x);
    const double before = ProcStat;
    const double r = kMeansClustering(&data, 0, 0, tc.k, 0, &centres, &memb, &sizes);
    EXPECT_NEAR(r, tc.result, 1e-12);
    EXPECT_EQ(ProcStat - before, tc.passes);
    EXPECT_EQ(ElemsOf(memb), tc.membership);
    EXPECT_EQ(ElemsOf(sizes), tc.sizes);
    ASSERT_EQ(centres.NrOfColumns(), 1);
    const std::vector<double> c = ColumnOf(centres, 1);
    ASSERT_EQ(c.size(), tc.centres.size());
    for (size_t j = 0; j < c.size(); ++j) EXPECT_NEAR(c[j], tc.centres[j], 1e-12) << j;
  }
}

// Two variables: the centres are the member means in both columns.
TEST(kMeansClustering, CentresAreMemberMeansOverAllVariables) {
  TMatrix data, centres;
  data.Resize(2, 5);
  const double pts[5][2] = {{0, 0}, {10, 10}, {0, 2}, {2, 0}, {12, 10}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c) data.SetVal(c + 1, r + 1, pts[r][c]);
  TIntVector memb;
  const double r = kMeansClustering(&data, 7, 7, 2, &centres, &memb);
  EXPECT_EQ(ElemsOf(memb), (std::vector<int32_t>{1, 2, 1, 1, 2}));
  ASSERT_EQ(centres.NrOfColumns(), 2);
  ASSERT_EQ(centres.NrOfRows(), 2);
  EXPECT_NEAR(centres.Elem(1, 1), 2.0 / 3, 1e-15);
  EXPECT_NEAR(centres.Elem(2, 1), 2.0 / 3, 1e-15);
  EXPECT_EQ(centres.Elem(1, 2), 11);
  EXPECT_EQ(centres.Elem(2, 2), 10);
  // (4/9 + 4/9) + (4/9 + 16/9) + (16/9 + 4/9) + 1 + 1
  EXPECT_NEAR(r, 48.0 / 9 + 2, 1e-12);
}

TEST(kMeansClustering, ErrorsAndAbort) {
  TMatrix data, centres;
  TIntVector memb, sizes;
  FillColumn(data, {1, 2, 3});
  for (int k : {4, 0, -2}) {
    try {
      kMeansClustering(&data, 0, 0, k, 0, &centres, &memb, &sizes);
      ADD_FAILURE() << k;
    } catch (const DARIMath2Error& e) {
      EXPECT_EQ(std::string(e.what()), "kMeansClustering: number of clusters is greater than number of objects");
    }
  }
  ProgressGuard guard;
  MathFeedBackProc = [](double) { AbortMathProc = true; };
  EXPECT_EQ(kMeansClustering(&data, 0, 0, 2, 0, &centres, &memb, &sizes), 0.0);
}

// A positive seed makes the random start reproducible.
TEST(kMeansClustering, PositiveSeedRepeatsTheRun) {
  TMatrix data, c1, c2;
  std::vector<double> x;
  for (int i = 0; i < 40; ++i) x.push_back(std::fmod(i * 7.31, 13.0));
  FillColumn(data, x);
  TIntVector m1, m2, s1, s2;
  const double r1 = kMeansClustering(&data, 0, 0, 3, 17, &c1, &m1, &s1);
  SeedUniformRandom(99);
  const double r2 = kMeansClustering(&data, 0, 0, 3, 17, &c2, &m2, &s2);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(ElemsOf(m1), ElemsOf(m2));
  EXPECT_EQ(ColumnOf(c1, 1), ColumnOf(c2, 1));
}

TEST(kMeansEstimatedSteps, FormulaWithoutIntegerOverflow) {
  struct Case {
    int a, b, c, expected;
  };
  // Exact values of the formula: 110.415..., 18237.93... (a b = 1e10 does not
  // fit 32 bits), 572.315..., 12239.126...; small and negative arguments 20.
  const Case cases[] = {{1000, 1000, 10, 110},  {100000, 100000, 8, 18238}, {50000, 200, 5, 572},
                        {2000000, 3000, 2, 12239}, {1, 1, 1, 20},           {-5, 10, 3, 20}};
  for (const Case& tc : cases) EXPECT_EQ(kMeansEstimatedSteps(tc.a, tc.b, tc.c), tc.expected) << tc.a;
}

// ---- FindCenters ----------------------------------------------------------------

// Objects 0, 1, 5, 6, 20 by hand: (0, 1) merge to 0.5 (weight 2) and 20 moves
// into the freed row; then (5, 6) -> 5.5; then (0.5, 5.5) -> 3 (weights 2 + 2).
TEST(FindCenters, MergesClosestPairsIntoWeightedMeans) {
  struct Case {
    int first, last, count;
    std::vector<double> centres;
    double meanDist;
  };
  const Case cases[] = {
      {1, 5, 2, {3, 20}, 17},
      {1, 5, 3, {0.5, 20, 5.5}, 24.5 / 3},
      {1, 5, 5, {0, 1, 5, 6, 20}, 3.6},
      {0, 0, 0, {6.4}, 1e5},
      {1, 5, -3, {6.4}, 1e5},
      {4, 2, 1, {4}, 1e5},
      {1, 5, 9, {0, 1, 5, 6, 20}, 3.6},
  };
  TMatrix data;
  FillColumn(data, {0, 1, 5, 6, 20});
  ASSERT_FALSE(std::filesystem::exists("MAT.$$$"));
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.count);
    TMatrix centres;
    centres.Resize(1, 5);
    centres.Fill(-1);
    double md = 0;
    FindCenters(&data, tc.first, tc.last, tc.count, &centres, md);
    for (size_t j = 0; j < tc.centres.size(); ++j) EXPECT_DOUBLE_EQ(centres.Elem(1, static_cast<int>(j + 1)), tc.centres[j]);
    if (tc.centres.size() < 5) {
      EXPECT_EQ(centres.Elem(1, static_cast<int>(tc.centres.size() + 1)), -1);
    }
    EXPECT_DOUBLE_EQ(md, tc.meanDist);
    // The data is left as it was, and no file is written.
    EXPECT_EQ(ColumnOf(data, 1), (std::vector<double>{0, 1, 5, 6, 20}));
    EXPECT_FALSE(std::filesystem::exists("MAT.$$$"));
  }
}

// Squared distances of 1e10 and more (here 1e12 .. 9e12, and an overflow to
// infinity) still merge the closest pair; NaN distances are passed over.
TEST(FindCenters, LargeAndNonFiniteDistances) {
  struct Case {
    std::vector<double> x;
    std::vector<double> centres;
  };
  const Case cases[] = {
      {{0, 1e6, 3e6}, {5e5, 3e6}},
      {{0, 1e200, -1e200}, {5e199, -1e200}},
  };
  for (const Case& tc : cases) {
    TMatrix data, centres;
    FillColumn(data, tc.x);
    centres.Resize(2, 2);
    double md = 0;
    FindCenters(&data, 0, 0, static_cast<int>(tc.centres.size()), &centres, md);
    for (size_t j = 0; j < tc.centres.size(); ++j) EXPECT_DOUBLE_EQ(centres.Elem(1, static_cast<int>(j + 1)), tc.centres[j]);
    EXPECT_EQ(centres.Elem(2, 1), 0);  // columns beyond the data receive 0
  }
  // Rows NaN, 4, 0, 3: (4, 3) merge to 3.5 (weight 2), then (3.5, 0) to 7/3;
  // the NaN row takes part in no pair.
  TMatrix data, centres;
  FillColumn(data, {kNaN, 4, 0, 3});
  centres.Resize(1, 2);
  double md = 0;
  FindCenters(&data, 0, 0, 2, &centres, md);
  EXPECT_TRUE(std::isnan(centres.Elem(1, 1)));
  EXPECT_DOUBLE_EQ(centres.Elem(1, 2), 7.0 / 3);
}

// ---- AgglomClustering -------------------------------------------------------------

struct Outputs {
  TIntMatrix dendro;
  TVector merge, pos;
};

std::vector<int32_t> DendroOf(const TIntMatrix& d) {
  std::vector<int32_t> out;
  for (int r = 1; r <= d.NrOfRows(); ++r)
    for (int c = 1; c <= 3; ++c) out.push_back(d.Elem(c, r));
  return out;
}

// Objects 0, 1, 5, 6 with single linkage: merges (1, 2) at 1, (3, 4) at 1 and
// (5, 6) at 4; leaf order 2, 1, 4, 3.
TEST(AgglomClustering, SingleLinkageOfFourPoints) {
  TMatrix data;
  FillColumn(data, {0, 1, 5, 6});
  Outputs o;
  ProgressGuard guard;
  std::vector<double> percents;
  const auto progress = [&](TObject* s, double pct, double) {
    EXPECT_EQ(s, &data);
    percents.push_back(pct);
  };
  ASSERT_EQ(AgglomClustering(&data, &data, dmEuclid, cmSingleLink, 0.5, &o.dendro, &o.merge, &o.pos, progress,
                             nullptr),
            0);
  EXPECT_EQ(DendroOf(o.dendro), (std::vector<int32_t>{1, 2, 5, 3, 4, 6, 5, 6, 7}));
  EXPECT_EQ(ElemsOf(o.merge), (std::vector<double>{1, 1, 4}));
  EXPECT_EQ(ElemsOf(o.pos), (std::vector<double>{2, 1, 4, 3, 1.5, 3.5, 2.5}));
  EXPECT_EQ(percents, (std::vector<double>{0, 25, 50, 75}));
}

// Objects 0, 1, 3, 10 (distances 1, 3, 10, 2, 9, 7), by hand for every rule:
// every rule merges (1, 2), then (5, 3), then (6, 4); the merge distances
// differ. Leaf order 3, 2, 1, 4.
TEST(AgglomClustering, SixLinkageRulesByHand) {
  struct Case {
    TClusterMethod method;
    double flex;
    std::vector<double> merge;
  };
  const Case cases[] = {
      {cmSingleLink, 0, {1, 2, 7}},
      {cmCompleteLink, 0, {1, 3, 10}},
      {cmWard, 0, {1, 3, 12}},
      {cmAvgLink, 0, {1, 2.5, 8.25}},
      {cmUpgma, 0, {1, 2.5, 26.0 / 3}},
      {cmFlexLink, 0.75, {1, 3.25, 13.9375}},
      {cmFlexLink, 0.2, {1, 2.5, 8.25}},  // clamped to 0.5: average linkage
      {cmFlexLink, 3, {1, 4, 21}},        // clamped to 1
  };
  TMatrix data;
  FillColumn(data, {0, 1, 3, 10});
  for (const Case& tc : cases) {
    SCOPED_TRACE(ClusterMethodID[tc.method]);
    SCOPED_TRACE(tc.flex);
    Outputs o;
    ASSERT_EQ(AgglomClustering(nullptr, &data, dmEuclid, tc.method, tc.flex, &o.dendro, &o.merge, &o.pos, nullptr,
                               nullptr),
              0);
    EXPECT_EQ(DendroOf(o.dendro), (std::vector<int32_t>{1, 2, 5, 5, 3, 6, 6, 4, 7}));
    const std::vector<double> m = ElemsOf(o.merge);
    ASSERT_EQ(m.size(), 3u);
    for (size_t s = 0; s < 3; ++s) EXPECT_NEAR(m[s], tc.merge[s], 1e-12) << s;
    EXPECT_EQ(ElemsOf(o.pos), (std::vector<double>{3, 2, 1, 4, 2.5, 1.75, 2.875}));
  }
}

// The merges equal those of scanning every active pair in every step (first
// smallest pair, a outer), on data full of ties, for every rule.
TEST(AgglomClustering, SameMergesAsTheFullPairScan) {
  const int n = 40;
  TMatrix data;
  data.Resize(2, n);
  for (int r = 1; r <= n; ++r) {
    data.SetVal(1, r, (r * 7) % 5);
    data.SetVal(2, r, (r * 3) % 4);
  }
  for (int method = cmSingleLink; method <= cmUpgma; ++method) {
    SCOPED_TRACE(method);
    // Reference: the plain O(n^3) scan.
    std::vector<std::vector<double>> D(n + 1, std::vector<double>(n + 1, 0));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) D[i][j] = data.DistanceOfObjects(dmManhattan, i, j);
    std::vector<int> cl(n + 1), sz(n + 1, 1);
    for (int i = 1; i <= n; ++i) cl[i] = i;
    std::vector<int32_t> dendro;
    std::vector<double> merge;
    const double beta = 0.7;
    for (int s = 1; s < n; ++s) {
      int a = 0, b = 0;
      double best = std::numeric_limits<double>::max();
      for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
          if (cl[i] != 0 && cl[j] != 0 && D[i][j] < best) {
            best = D[i][j];
            a = i;
            b = j;
          }
      const double na = sz[a], nb = sz[b], dab = D[a][b];
      for (int i = 1; i <= n; ++i) {
        if (cl[i] == 0 || i == a || i == b) continue;
        const double x = D[a][i], y = D[b][i], ni = sz[i];
        double d = 0;
        switch (method) {
          case cmSingleLink: d = std::min(x, y); break;
          case cmCompleteLink: d = std::max(x, y); break;
          case cmWard: d = (x * (na + ni) + y * (nb + ni) - dab * ni) / (na + nb + ni); break;
          case cmAvgLink: d = (x + y) * 0.5; break;
          case cmFlexLink: d = (x + y) * beta + dab * (1 - 2 * beta); break;
          default: d = x * na / (na + nb) + y * nb / (na + nb); break;
        }
        D[i][b] = D[b][i] = d;
      }
      dendro.insert(dendro.end(), {cl[a], cl[b], n + s});
      merge.push_back(dab);
      cl[b] = n + s;
      sz[b] = sz[a] + sz[b];
      cl[a] = 0;
    }
    Outputs o;
    ASSERT_EQ(AgglomClustering(nullptr, &data, dmManhattan, static_cast<TClusterMethod>(method), beta, &o.dendro,
                               &o.merge, &o.pos, nullptr, nullptr),
              0);
    EXPECT_EQ(DendroOf(o.dendro), dendro);
    EXPECT_EQ(ElemsOf(o.merge), merge);
  }
}

// A NaN object: (1, 3) merge at 1; only NaN distances remain, so the first two
// active slots (2 and 3) merge. Leaf order 2, 3, 1.
TEST(AgglomClustering, NonFiniteDistancesNeverMergeASlotWithItself) {
  TMatrix data;
  FillColumn(data, {0, kNaN, 1});
  Outputs o;
  ASSERT_EQ(AgglomClustering(nullptr, &data, dmEuclid, cmSingleLink, 0.5, &o.dendro, &o.merge, &o.pos, nullptr,
                             nullptr),
            0);
  EXPECT_EQ(DendroOf(o.dendro), (std::vector<int32_t>{1, 3, 4, 2, 4, 5}));
  EXPECT_EQ(o.merge.Elem(1), 1);
  EXPECT_TRUE(std::isnan(o.merge.Elem(2)));
  EXPECT_EQ(ElemsOf(o.pos), (std::vector<double>{3, 1, 2, 2.5, 1.75}));

  // Every squared distance overflows to infinity: the first pair still merges.
  FillColumn(data, {0, 1e300, -1e300});
  ASSERT_EQ(AgglomClustering(nullptr, &data, dmEuclidSqr, cmCompleteLink, 0.5, &o.dendro, &o.merge, &o.pos,
                             nullptr, nullptr),
            0);
  EXPECT_EQ(DendroOf(o.dendro), (std::vector<int32_t>{1, 2, 4, 4, 3, 5}));

  // One object: nothing to merge.
  FillColumn(data, {7});
  Outputs one;
  EXPECT_EQ(AgglomClustering(nullptr, &data, dmEuclid, cmAvgLink, 0.5, &one.dendro, &one.merge, &one.pos, nullptr,
                             nullptr),
            0);
  EXPECT_EQ(ElemsOf(one.pos), (std::vector<double>{1}));
}

// The user distance is the given method while the call runs; the data's own
// handler is back afterwards. An abort request during the merging gives -1 and
// zeroed outputs.
TEST(AgglomClustering, UserDistanceHandlerAndAbort) {
  TMatrix data;
  FillColumn(data, {0, 0, 0, 0});
  int ownCalls = 0;
  data.SetOnCalcDistance([&](TObject*, int, int, double& d) {
    ++ownCalls;
    d = 99;
  });
  // |r1 - r2|^2 of the row numbers: single linkage merges 1-2, then (5)-3, (6)-4.
  const TOnCalcDistanceEvent byRow = [](TObject*, int r1, int r2, double& d) { d = (r1 - r2) * (r1 - r2); };
  Outputs o;
  ASSERT_EQ(AgglomClustering(nullptr, &data, dmUserDef, cmSingleLink, 0.5, &o.dendro, &o.merge, &o.pos, nullptr,
                             byRow),
            0);
  EXPECT_EQ(DendroOf(o.dendro), (std::vector<int32_t>{1, 2, 5, 5, 3, 6, 6, 4, 7}));
  EXPECT_EQ(ElemsOf(o.merge), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(ownCalls, 0);
  double d = 0;
  data.OnCalcDistance()(nullptr, 1, 2, d);
  EXPECT_EQ(d, 99);

  ProgressGuard guard;
  AbortMathProc = true;  // cleared by the call after the distance matrix
  const auto abortAtHalf = [](TObject*, double pct, double) {
    if (pct >= 50) AbortMathProc = true;
  };
  EXPECT_EQ(AgglomClustering(nullptr, &data, dmUserDef, cmSingleLink, 0.5, &o.dendro, &o.merge, &o.pos, abortAtHalf,
                             byRow),
            -1);
  EXPECT_EQ(DendroOf(o.dendro), std::vector<int32_t>(9, 0));
  EXPECT_EQ(ElemsOf(o.merge), std::vector<double>(3, 0));
  EXPECT_EQ(ElemsOf(o.pos), std::vector<double>(7, 0));
}

TEST(ClusterMethodID, NamesInEnumerationOrder) {
  EXPECT_EQ(ClusterMethodID[cmSingleLink], "single linkage");
  EXPECT_EQ(ClusterMethodID[cmWard], "Ward's method");
  EXPECT_EQ(ClusterMethodID[cmUpgma], "unweighted pair group");
}

}  // namespace
}  // namespace dari
