// Clustering: AgglomClustering (average linkage) against a plain scan of every
// pair in every merge step (O(n^3)) and against the nearest-neighbour chain
// (O(n^2)), over 500..4000 objects of 10 variables; kMeansClustering against a
// textbook Lloyd pass over the same data, reported per pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dari/base/progress.h"
#include "dari/math2/clustering.h"
#include "dari/platform/uniform_random.h"

namespace {

using dari::TMatrix;

// The code addresses these variables as columns 1..kVars of the data matrix, with one row per
// object.
constexpr int kVars = 10;

// n objects of kVars variables around `groups` centres (uniform noise).
void FillBlobs(TMatrix& m, int n, int groups, uint64_t seed) {
  // Reseeding makes the data depend only on the seed, so the three agglomerative benchmarks (seed
  // 7) see identical objects, as do the two k-means benchmarks (seed 11).
  dari::SeedUniformRandom(seed);
  std::vector<double> centre(static_cast<size_t>(groups) * kVars);
  for (double& c : centre) c = 20.0 * dari::UniformRandom();
  m.Resize(kVars, n);
  for (int r = 0; r < n; ++r) {
    // Objects go to groups round robin; with 12 groups, object 13 belongs to group 1.
    const int g = r % groups;
    for (int c = 0; c < kVars; ++c)
      m.ColPtr(c + 1)[r] = centre[static_cast<size_t>(g) * kVars + c] + 4.0 * dari::UniformRandom();
  }
}

// The n x n Euclidean distance matrix (row-major, full).
std::vector<double> Distances(const TMatrix& m) {
  const int n = m.NrOfRows();
  // The full matrix takes n*n doubles: 128 MB at n = 4000, 32 MB at n = 2000.
  std::vector<double> d(static_cast<size_t>(n) * n, 0.0);
  // Only the upper triangle is computed and then mirrored, and the diagonal stays 0.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      double s = 0;
      for (int c = 1; c <= kVars; ++c) {
        const double t = m.ColPtr(c)[i] - m.ColPtr(c)[j];
        s += t * t;
      }
      d[static_cast<size_t>(i) * n + j] = d[static_cast<size_t>(j) * n + i] = std::sqrt(s);
    }
  return d;
}

void BM_AgglomClustering_Dari(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix data;
  FillBlobs(data, n, 12, 7);
  dari::TIntMatrix dendro;
  dari::TVector merge, pos;
  for (auto _ : state) {
    const int r =
        dari::AgglomClustering(nullptr, &data, dari::dmEuclid, dari::cmAvgLink, 0.5, &dendro, &merge, &pos, nullptr,
                               nullptr);
    benchmark::DoNotOptimize(r);
  }
  // SetComplexityN together with Complexity() lets the library fit a growth curve over the Arg
  // sizes.
  state.SetComplexityN(n);
}
BENCHMARK(BM_AgglomClustering_Dari)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Every merge step scans all active pairs: the textbook O(n^3) procedure.
void BM_AgglomClustering_FullScan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix data;
  FillBlobs(data, n, 12, 7);
  for (auto _ : state) {
    // The distances are rebuilt inside the timed loop because the merges overwrite them.
    std::vector<double> d = Distances(data);
    std::vector<char> active(static_cast<size_t>(n), 1);
    double last = 0;
    // n - 1 merges reduce n objects to one cluster.
    for (int s = 1; s < n; ++s) {
      int a = 0, b = 0;
      // The strict < in the scan keeps the first minimal pair in (i, j) order when distances tie.
      double best = std::numeric_limits<double>::max();
      for (int i = 0; i < n; ++i) {
        if (!active[static_cast<size_t>(i)]) continue;
        const double* row = d.data() + static_cast<size_t>(i) * n;
        for (int j = i + 1; j < n; ++j)
          if (active[static_cast<size_t>(j)] && row[j] < best) {
            best = row[j];
            a = i;
            b = j;
          }
      }
      for (int i = 0; i < n; ++i) {
        if (!active[static_cast<size_t>(i)] || i == a || i == b) continue;
        // The merged cluster's distance to i is the unweighted mean of the two old distances, e.g.
        // 2 and 4 give 3.
        const double v = (d[static_cast<size_t>(a) * n + i] + d[static_cast<size_t>(b) * n + i]) * 0.5;
        d[static_cast<size_t>(i) * n + b] = d[static_cast<size_t>(b) * n + i] = v;
      }
      // Slot b now stands for the union and slot a leaves the scan.
      active[static_cast<size_t>(a)] = 0;
      last = best;
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetComplexityN(n);
}
// This benchmark runs only up to 2000 objects, while the other two go to 4000.
BENCHMARK(BM_AgglomClustering_FullScan)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The nearest-neighbour chain: O(n^2) for reducible linkages such as this one.
void BM_AgglomClustering_NNChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMatrix data;
  FillBlobs(data, n, 12, 7);
  for (auto _ : state) {
    std::vector<double> d = Distances(data);
    std::vector<char> active(static_cast<size_t>(n), 1);
    // Each entry on the chain is the nearest active neighbour of the entry below it.
    std::vector<int> chain;
    double last = 0;
    for (int s = 1; s < n; ++s) {
      // After a merge empties the chain, the walk restarts from the lowest active index.
      if (chain.empty()) {
        int i = 0;
        while (!active[static_cast<size_t>(i)]) ++i;
        chain.push_back(i);
      }
      for (;;) {
        const int x = chain.back();
        const int prev = chain.size() > 1 ? chain[chain.size() - 2] : -1;
        int y = prev;
        // Seeding best with the distance to prev, together with the strict <, lets prev win ties,
        // so the walk stops instead of cycling between equal distances.
        double best = prev >= 0 ? d[static_cast<size_t>(x) * n + prev] : std::numeric_limits<double>::max();
        const double* row = d.data() + static_cast<size_t>(x) * n;
        for (int j = 0; j < n; ++j)
          if (j != x && active[static_cast<size_t>(j)] && row[j] < best) {
            best = row[j];
            y = j;
          }
        // No nearer neighbour than prev means x and prev are mutual nearest neighbours, and they
        // are merged.
        if (y == prev) break;
        chain.push_back(y);
      }
      // The top of the chain becomes b, which survives as the merged cluster, and the entry below
      // it becomes a, which is retired.
      const int b = chain.back();
      chain.pop_back();
      const int a = chain.back();
      chain.pop_back();
      for (int i = 0; i < n; ++i) {
        if (!active[static_cast<size_t>(i)] || i == a || i == b) continue;
        const double v = (d[static_cast<size_t>(a) * n + i] + d[static_cast<size_t>(b) * n + i]) * 0.5;
        d[static_cast<size_t>(i) * n + b] = d[static_cast<size_t>(b) * n + i] = v;
      }
      // The loop above skips a and b, so d[a][b] still holds the merge distance.
      last = d[static_cast<size_t>(a) * n + b];
      // The entries left on the chain are still active and carry over to the next step.
      active[static_cast<size_t>(a)] = 0;
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_AgglomClustering_NNChain)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// k-means of 100 000 objects x 10 variables (scattered around 1000 random
// points, so that many passes are needed) into 8 clusters from the first eight
// objects; the counter gives the time per pass.
constexpr int kObjects = 100000;
constexpr int kClusters = 8;

void BM_KMeansPass_Dari(benchmark::State& state) {
  TMatrix data, centres;
  FillBlobs(data, kObjects, 1000, 11);
  dari::TIntVector memb, sizes;
  double passes = 0;
  for (auto _ : state) {
    memb.Resize(1);
    // The change in dari::ProcStat across the call is added up as the number of passes.
    const double before = dari::ProcStat;
    benchmark::DoNotOptimize(dari::kMeansClustering(&data, 0, 0, kClusters, 0, &centres, &memb, &sizes));
    passes += dari::ProcStat - before;
  }
  // passes counts passes per iteration.
  state.counters["passes"] = passes / static_cast<double>(state.iterations());
  // kIsRate divides the total passes by the elapsed time, and kInvert flips the result to seconds
  // per pass, e.g. 30 passes in 1.5 s gives 0.05.
  state.counters["s_per_pass"] = benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KMeansPass_Dari)->Unit(benchmark::kMillisecond);

// Textbook Lloyd passes over the same data (object outer, centre, variable
// inner), as many as dari needs, until no membership changes.
void BM_KMeansPass_Textbook(benchmark::State& state) {
  TMatrix data;
  FillBlobs(data, kObjects, 1000, 11);
  const int n = kObjects, p = kVars, k = kClusters;
  double passes = 0;
  for (auto _ : state) {
    std::vector<double> cen(static_cast<size_t>(k) * p);
    // The starting centres are the first k objects, rows 0..7.
    for (int j = 0; j < k; ++j)
      for (int c = 0; c < p; ++c) cen[static_cast<size_t>(j) * p + c] = data.ColPtr(c + 1)[j];
    // Starting at -1 makes the first pass mark every object as changed.
    std::vector<int> memb(static_cast<size_t>(n), -1);
    bool changed = true;
    // The loop ends after an assignment pass that changes nothing, and that last pass is counted
    // too.
    while (changed) {
      passes += 1;
      changed = false;
      for (int i = 0; i < n; ++i) {
        int arg = 0;
        double best = std::numeric_limits<double>::max();
        for (int j = 0; j < k; ++j) {
          double s = 0;
          for (int c = 0; c < p; ++c) {
            const double t = data.ColPtr(c + 1)[i] - cen[static_cast<size_t>(j) * p + c];
            s += t * t;
          }
          // Ties go to the lower centre index.
          if (s < best) {
            best = s;
            arg = j;
          }
        }
        if (memb[static_cast<size_t>(i)] != arg) {
          memb[static_cast<size_t>(i)] = arg;
          changed = true;
        }
      }
      // When nothing changed, the loop exits before the centres are recomputed.
      if (!changed) break;
      std::vector<double> sum(static_cast<size_t>(k) * p, 0.0);
      std::vector<int> cnt(static_cast<size_t>(k), 0);
      for (int i = 0; i < n; ++i) {
        const int j = memb[static_cast<size_t>(i)];
        ++cnt[static_cast<size_t>(j)];
        for (int c = 0; c < p; ++c) sum[static_cast<size_t>(j) * p + c] += data.ColPtr(c + 1)[i];
      }
      // A centre with no members is set to all zeros.
      for (int j = 0; j < k; ++j)
        for (int c = 0; c < p; ++c)
          cen[static_cast<size_t>(j) * p + c] = cnt[static_cast<size_t>(j)] ? sum[static_cast<size_t>(j) * p + c] / cnt[static_cast<size_t>(j)] : 0.0;
    }
    benchmark::DoNotOptimize(memb.data());
  }
  state.counters["passes"] = passes / static_cast<double>(state.iterations());
  state.counters["s_per_pass"] = benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KMeansPass_Textbook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
