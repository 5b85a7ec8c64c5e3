#include "dari/math2/polygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace dari {
namespace {

const TPDblArray kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const TPDblArray kSquareCw = {{0, 4}, {4, 4}, {4, 0}, {0, 0}};

bool SamePoint(const TPointDouble& a, const TPointDouble& b) { return a.x == b.x && a.y == b.y; }

TEST(PointIsInsidePolygon, CrossingParityWithBoundaryOutside) {
  // A U shape (notch between x = 2 and 4 above y = 2) and a diamond whose
  // vertices lie on the horizontals through the test points.
  const TPDblArray u = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
  const TPDblArray diamond = {{2, 0}, {4, 2}, {2, 4}, {0, 2}};
  struct Case {
    const TPDblArray* poly;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {&kSquare, 2, 2, true},      {&kSquare, 5, 2, false},   {&kSquare, 4, 2, false},  // on an edge
      {&kSquare, 0, 0, false},     {&kSquare, 2, 4, false},   {&kSquare, 2, 0, false},  // vertex, top, bottom
      {&kSquareCw, 2, 2, true},    {&kSquare, -1, 2, false},  {&kSquare, 2, 5, false},
      {&u, 1, 4, true},            {&u, 5, 4, true},          {&u, 3, 4, false},  // in the notch
      {&u, 3, 1, true},            {&u, 3, 2, false},         {&u, -1, 6, false},
      {&diamond, 1, 2, true},      {&diamond, 3, 2, true},    {&diamond, -1, 2, false},  // ray through vertices
      {&diamond, 5, 2, false},     {&diamond, 2, 4, false},   {&diamond, 3, 3, false},   // vertex, edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointIsInsidePolygon(c.x, c.y, *c.poly), c.inside) << c.x << "," << c.y;
}

TEST(PolygonArea, SignedShoelaceArea) {
  struct Case {
    TPDblArray poly;
    double area;
  };
  const Case cases[] = {
      {kSquare, 16},
      {kSquareCw, -16},
      {{{0, 0}, {4, 0}, {0, 3}}, 6},                                // right triangle 4 x 3 / 2
      {{{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}}, 28},  // 36 minus the 2 x 4 notch
      {{{1, 1}, {3, 5}}, 0},
      {{{1, 1}}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PolygonArea(c.poly), c.area);
}

TEST(OuterRectOfPolygon, SpansEveryVertexAndLeavesOutputsForEmptyPolygon) {
  double minX = -7, minY = -7, maxX = -7, maxY = -7;
  OuterRectOfPolygon({{1, 1}, {3, 0}, {2, 5}}, minX, minY, maxX, maxY);
  EXPECT_EQ(minX, 1);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxX, 3);
  EXPECT_EQ(maxY, 5);
  OuterRectOfPolygon({{-2, 9}}, minX, minY, maxX, maxY);
  EXPECT_EQ(minX, -2);
  EXPECT_EQ(maxX, -2);
  EXPECT_EQ(minY, 9);
  EXPECT_EQ(maxY, 9);
  OuterRectOfPolygon({}, minX, minY, maxX, maxY);
  EXPECT_EQ(minX, -2);
  EXPECT_EQ(maxY, 9);
}

TEST(PointIsInsideConvexHull, NeedsCounterClockwiseHullBoundaryOutside) {
  struct Case {
    TPDblArray hull;
    double x, y;
    bool inside;
  };
  const Case cases[] = {
      {kSquare, 2, 2, true},   {kSquareCw, 2, 2, false}, {kSquare, 4, 2, false},  {kSquare, 0, 0, false},
      {kSquare, 5, 2, false},  {kSquare, 2, -0.5, false}, {kSquare, 3.999, 0.001, true},
      {{{0, 0}, {1, 0}}, 0.5, 0.5, false},  // a degenerate "hull": one edge each way
      {{{0, 0}}, 0, 0, false}, {{}, 0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointIsInsideConvexHull(c.x, c.y, c.hull), c.inside) << c.x << "," << c.y;
}

TEST(Convex2DHull, SmallSetsAndTheDirectionalCases) {
  struct Case {
    TPDblArray points;
    TPDblArray hull;  // in the expected order
  };
  const Case cases[] = {
      // Up to three points come back as given.
      {{{5, 5}, {0, 0}, {1, 1}}, {{5, 5}, {0, 0}, {1, 1}}},
      {{}, {}},
      // The square and its centre: the corners, starting below-right of the centre.
      {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}}, {{4, 0}, {4, 4}, {0, 4}, {0, 0}}},
      // Removals leave a chord spanning more than half a turn around the centroid.
      {{{2, 7}, {6, 0}, {6, 1}, {5, 2}, {7, 6}}, {{6, 0}, {7, 6}, {2, 7}}},
      // Points on edges, a duplicate corner and one in the same direction as a corner.
      {{{0, 0}, {2, 0}, {4, 0}, {4, 4}, {4, 4}, {3, 3}, {0, 4}, {0, 2}}, {{4, 0}, {4, 4}, {0, 4}, {0, 0}}},
      // All on one line: the two ends; all in one place: one of them.
      {{{0, 0}, {1, 0}, {2, 0}, {5, 0}}, {{5, 0}, {0, 0}}},
      {{{3, 1}, {3, 1}, {3, 1}, {3, 1}, {3, 1}}, {{3, 1}}},
  };
  for (const Case& c : cases) {
    const TPDblArray hull = Convex2DHull(c.points);
    ASSERT_EQ(hull.size(), c.hull.size());
    for (size_t i = 0; i < hull.size(); ++i)
      EXPECT_TRUE(SamePoint(hull[i], c.hull[i])) << i << ": " << hull[i].x << "," << hull[i].y;
  }
}

// A small deterministic generator, so the sets are the same on every platform.
struct Lcg {
  uint64_t s;
  double Next() {  // uniform in [0, 1)
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * 0x1.0p-53;
  }
};

double Cross(const TPointDouble& o, const TPointDouble& a, const TPointDouble& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Reference: the monotone-chain hull, counter-clockwise, without points on edges.
TPDblArray MonotoneChainHull(TPDblArray p) {
  std::sort(p.begin(), p.end(), [](const TPointDouble& a, const TPointDouble& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  p.erase(std::unique(p.begin(), p.end(), SamePoint), p.end());
  if (p.size() < 3) return p;
  TPDblArray h(2 * p.size());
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
  return h;
}

// Equal as cyclic sequences: the same vertices in the same rotational order.
bool SameCycle(const TPDblArray& a, const TPDblArray& b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  size_t shift = 0;
  while (shift < a.size() && !SamePoint(a[shift], b[0])) ++shift;
  if (shift == a.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (!SamePoint(a[(shift + i) % a.size()], b[i])) return false;
  return true;
}

TEST(Convex2DHull, AgreesWithMonotoneChainOnRandomSets) {
  Lcg rng{12345};
  for (int set = 0; set < 3000; ++set) {
    const bool grid = set % 2 == 1;  // small integer grid: duplicates and collinear points
    // Every 100th set is large: most points are inside, and the scan must still
    // go all the way round.
    const int n = set % 100 == 0 ? 5000 : 4 + static_cast<int>(rng.Next() * (grid ? 37 : 57));
    TPDblArray pts(static_cast<size_t>(n));
    for (TPointDouble& p : pts) {
      if (grid) {
        p = {std::floor(rng.Next() * 8), std::floor(rng.Next() * 8)};
      } else {
        p = {rng.Next() * 200 - 100, rng.Next() * 200 - 100};
      }
    }
    const TPDblArray ref = MonotoneChainHull(pts);
    const TPDblArray hull = Convex2DHull(pts);
    if (ref.size() < 3) {  // all on one line: only termination and input points matter
      for (const TPointDouble& h : hull)
        EXPECT_TRUE(std::any_of(pts.begin(), pts.end(), [&](const TPointDouble& p) { return SamePoint(p, h); }));
      continue;
    }
    ASSERT_TRUE(SameCycle(hull, ref)) << "set " << set << ": " << hull.size() << " vertices, expected "
                                      << ref.size();
  }
}

TEST(Convex2DHull, NonFiniteInputTerminates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TPDblArray sets[] = {
      {{0, 0}, {4, 0}, {nan, 1}, {4, 4}, {0, 4}},
      {{0, 0}, {inf, 0}, {4, 4}, {0, 4}, {1, 1}},
      {{nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}},
  };
  for (const TPDblArray& s : sets) EXPECT_LE(Convex2DHull(s).size(), s.size());
}

TEST(SphereGreatCircleDist, ClosedFormsAndCityPairs) {
  constexpr double pi = std::numbers::pi;
  struct Case {
    double r, lat1, lon1, lat2, lon2, expected, tol;
  };
  const Case cases[] = {
      {6371, 0, 0, 0, 90, 6371 * pi / 2, 1e-9},     // a quarter of the equator, 10007.54 km
      {6371, 0, 0, 0, 180, 6371 * pi, 1e-9},        // antipodes
      {1, 90, 0, 0, 123, pi / 2, 1e-12},            // pole to equator
      {1, 10, 20, 10, 20, 0, 1e-7},                 // equal positions (cosine 1 - 1 ulp)
      {6371, 2.5, 10, 2.5, 10, 0, 0},               // cosine rounds above 1: clamped
      {6371, 51.5074, -0.1278, 48.8566, 2.3522, 343.55606034104153, 1e-6},    // London - Paris (haversine)
      {6371, 40.7128, -74.0060, -33.8688, 151.2093, 15988.755507039632, 1e-6},  // New York - Sydney
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SphereGreatCircleDist(c.r, c.lat1, c.lon1, c.lat2, c.lon2), c.expected, c.tol)
        << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2;
}

}  // namespace
}  // namespace dari
