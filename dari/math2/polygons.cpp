#include "dari/math2/polygons.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dari/math1/interpolation.h"

namespace dari {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Points whose directions from the centroid differ by less than this (radians)
// count as lying in one direction; only the farthest of them is kept.
constexpr double kEqualDirection = 1e-4;

// The crossing test of Q against the edge (B, C): 0 when Q lies on the edge,
// -1 when the horizontal ray to the right of Q crosses it, +1 otherwise.
int EdgeCrossing(double qx, double qy, TPointDouble B, TPointDouble C) {
  if (qy == B.y && qy == C.y) {
    const bool between = (B.x <= qx && qx <= C.x) || (C.x <= qx && qx <= B.x);
    return between ? 0 : 1;
  }
  if (B.y > C.y) std::swap(B, C);
  if (qx == B.x && qy == B.y) return 0;
  if (qy <= B.y || qy > C.y) return 1;
  const double d = (B.x - qx) * (C.y - qy) - (B.y - qy) * (C.x - qx);
  if (d > 0) return -1;
  if (d < 0) return 1;
  return 0;
}

// One point of the hull computation: its offset from the centroid, the sort
// key (direction from the centroid, starting straight down) and its input index.
struct HullPoint {
  double key;
  double dx;
  double dy;
  size_t index;
};

// Strict weak order on the keys that places NaN keys last, so that points with
// non-finite coordinates cannot break the sort.
bool KeyLess(const HullPoint& a, const HullPoint& b) {
  if (std::isnan(a.key)) return false;
  if (std::isnan(b.key)) return true;
  return a.key < b.key;
}

}  // namespace

bool PointIsInsidePolygon(double x, double y, const TPDblArray& Polygon) {
  const size_t n = Polygon.size();
  if (n < 2) return false;
  int t = -EdgeCrossing(x, y, Polygon[n - 1], Polygon[0]);
  for (size_t i = 0; i + 1 < n && t != 0; ++i) t *= EdgeCrossing(x, y, Polygon[i], Polygon[i + 1]);
  return t == 1;
}

double PolygonArea(const TPDblArray& Polygon) {
  const size_t n = Polygon.size();
  if (n == 0) return 0.0;
  double sum = (Polygon[n - 1].x - Polygon[0].x) * (Polygon[n - 1].y + Polygon[0].y);
  for (size_t i = 0; i + 1 < n; ++i)
    sum += (Polygon[i].x - Polygon[i + 1].x) * (Polygon[i].y + Polygon[i + 1].y);
  return 0.5 * sum;
}

void OuterRectOfPolygon(const TPDblArray& Polygon, double& MinX, double& MinY, double& MaxX, double& MaxY) {
  if (Polygon.empty()) return;
  MinX = MaxX = Polygon[0].x;
  MinY = MaxY = Polygon[0].y;
  for (size_t i = 1; i < Polygon.size(); ++i) {
    const TPointDouble& p = Polygon[i];
    if (p.x < MinX) MinX = p.x;
    if (p.x > MaxX) MaxX = p.x;
    if (p.y < MinY) MinY = p.y;
    if (p.y > MaxY) MaxY = p.y;
  }
}

bool PointIsInsideConvexHull(double x, double y, const TPDblArray& Hull) {
  const size_t n = Hull.size();
  if (n < 2) return false;
  const auto leftOf = [x, y](const TPointDouble& A, const TPointDouble& B) {
    return (x - A.x) * (A.y - B.y) + (y - A.y) * (B.x - A.x) > 0;
  };
  if (!leftOf(Hull[n - 1], Hull[0])) return false;
  for (size_t i = 0; i + 1 < n; ++i)
    if (!leftOf(Hull[i], Hull[i + 1])) return false;
  return true;
}

TPDblArray Convex2DHull(const TPDblArray& Points) {
  const size_t n = Points.size();
  if (n <= 3) return Points;

  double cx = 0.0;
  double cy = 0.0;
  for (const TPointDouble& p : Points) {
    cx += p.x;
    cy += p.y;
  }
  cx /= static_cast<double>(n);
  cy /= static_cast<double>(n);

  std::vector<HullPoint> pts(n);
  for (size_t i = 0; i < n; ++i) {
    const double dx = Points[i].x - cx;
    const double dy = Points[i].y - cy;
    double key = AngleToXAxis(dx, dy) + kPi / 2;
    if (key > kTwoPi) key -= kTwoPi;
    pts[i] = {key, dx, dy, i};
  }
  std::sort(pts.begin(), pts.end(), KeyLess);

  // Of the points in (nearly) one direction only the farthest stays.
  std::vector<uint8_t> removed(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (removed[i]) continue;
    const double di = pts[i].dx * pts[i].dx + pts[i].dy * pts[i].dy;
    for (size_t step = 1; step < n; ++step) {
      const size_t j = (i + step) % n;
      if (!(std::fabs(pts[i].key - pts[j].key) < kEqualDirection)) break;
      if (removed[j]) continue;
      const double dj = pts[j].dx * pts[j].dx + pts[j].dy * pts[j].dy;
      if (di >= dj) {
        removed[j] = 1;
      } else {
        removed[i] = 1;
        break;
      }
    }
  }

  // The remaining points as a cyclic doubly linked list in key order, so that
  // the nearest remaining neighbour of a point is always one step away.
  std::vector<size_t> next(n), prev(n);
  size_t count = 0;
  size_t first = n;
  size_t last = n;
  for (size_t i = 0; i < n; ++i) {
    if (removed[i]) continue;
    if (first == n) first = i;
    if (last != n) {
      next[last] = i;
      prev[i] = last;
    }
    last = i;
    ++count;
  }

  if (count >= 3) {
    next[last] = first;
    prev[first] = last;
    // The scan starts at the lowest (then leftmost) remaining point, which is a
    // vertex of the hull, and goes once round. A point is dropped when the turn
    // prev -> cur -> next is not counter-clockwise; this decision holds however
    // far apart prev and next lie around the centroid. The scan then backs up
    // by one point, as dropping cur may make prev a reflex point.
    size_t start = first;
    for (size_t i = next[first]; i != first; i = next[i]) {
      const TPointDouble& p = Points[pts[i].index];
      const TPointDouble& s = Points[pts[start].index];
      if (p.y < s.y || (p.y == s.y && p.x < s.x)) start = i;
    }
    size_t a = start;
    size_t b = next[a];
    size_t c = next[b];
    // One round takes at most one step per point reached and one per removal,
    // so at most 2n; the bound only matters for non-finite input.
    const uint64_t maxSteps = 3 * static_cast<uint64_t>(n) + 3;
    for (uint64_t step = 0; step < maxSteps && count >= 3; ++step) {
      // The turn is taken on the input coordinates: exact for exactly collinear
      // points, where offsets from the centroid would carry its rounding.
      const TPointDouble& pa = Points[pts[a].index];
      const TPointDouble& pb = Points[pts[b].index];
      const TPointDouble& pc = Points[pts[c].index];
      const double cross = (pb.x - pa.x) * (pc.y - pb.y) - (pb.y - pa.y) * (pc.x - pb.x);
      if (!(cross > 0)) {
        removed[b] = 1;
        next[a] = c;
        prev[c] = a;
        --count;
        b = a;
        a = prev[a];
      } else {
        a = b;
        b = c;
        c = next[c];
        if (b == start) break;
      }
    }
  }

  TPDblArray hull;
  hull.reserve(count);
  for (size_t i = 0; i < n; ++i)
    if (!removed[i]) hull.push_back(Points[pts[i].index]);
  return hull;
}

double SphereGreatCircleDist(double R, double Lat1, double Lon1, double Lat2, double Lon2) {
  constexpr double toRad = kPi / 180.0;
  const double lat1 = Lat1 * toRad;
  const double lat2 = Lat2 * toRad;
  const double dLon = (Lon1 - Lon2) * toRad;
  double c = std::cos(lat1) * std::cos(lat2) * std::cos(dLon) + std::sin(lat1) * std::sin(lat2);
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return R * std::acos(c);
}

}  // namespace dari
