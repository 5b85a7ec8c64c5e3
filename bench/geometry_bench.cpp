// Convex2DHull of 1e6 random points against a monotone-chain hull of the same
// points in the same run. Both are a sort plus a linear scan; dari sorts by the
// direction around the centroid (one arctangent per point) and returns the input
// points of the hull. Report the ratio of the two times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "dari/math2/polygons.h"

namespace {

constexpr size_t kPoints = 1000000;

dari::TPDblArray RandomPoints() {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  dari::TPDblArray p(kPoints);
  for (dari::TPointDouble& q : p) q = {dist(gen), dist(gen)};
  return p;
}

void BM_ConvexHull_Dari(benchmark::State& state) {
  const dari::TPDblArray pts = RandomPoints();
  for (auto _ : state) {
    dari::TPDblArray hull = dari::Convex2DHull(pts);
    benchmark::DoNotOptimize(hull.data());
  }
}
BENCHMARK(BM_ConvexHull_Dari)->Unit(benchmark::kMillisecond);

double Cross(const dari::TPointDouble& o, const dari::TPointDouble& a, const dari::TPointDouble& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain on a copy of the points (the copy is timed, as dari
// also builds its own working array).
void BM_ConvexHull_MonotoneChain(benchmark::State& state) {
  const dari::TPDblArray pts = RandomPoints();
  for (auto _ : state) {
    dari::TPDblArray p = pts;
    std::sort(p.begin(), p.end(), [](const dari::TPointDouble& a, const dari::TPointDouble& b) {
      return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    dari::TPDblArray h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
      h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
      while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
      h[k++] = p[i];
    }
    h.resize(k - 1);
    benchmark::DoNotOptimize(h.data());
  }
}
BENCHMARK(BM_ConvexHull_MonotoneChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
