// Plane polygons and point sets: the crossing-parity point test, the signed
// area, the bounding rectangle, the point test for a counter-clockwise convex
// hull, the convex hull of a point set, and the great-circle distance of two
// positions on a sphere. A polygon is a 0-based array of vertices in order,
// not closed: the edge from the last vertex back to the first is implied.
#pragma once

#include "dari/base/types.h"

namespace dari {

// True when (x, y) lies strictly inside the polygon by crossing parity; points
// on an edge or a vertex are outside. Any simple or self-intersecting polygon;
// a polygon of fewer than two vertices contains nothing. No allocation.
bool PointIsInsidePolygon(double x, double y, const TPDblArray& Polygon);

// Signed area by the shoelace sum: positive for counter-clockwise vertices
// (y axis up), negative for clockwise ones; 0 for an empty polygon.
double PolygonArea(const TPDblArray& Polygon);

// The smallest axis-parallel rectangle holding every vertex. An empty polygon
// leaves the four outputs as they are.
void OuterRectOfPolygon(const TPDblArray& Polygon, double& MinX, double& MinY, double& MaxX, double& MaxY);

// True when (x, y) lies strictly to the left of every edge of Hull, which must
// be convex and counter-clockwise: points on the boundary are outside, and a
// clockwise hull contains nothing. Fewer than two vertices: false.
bool PointIsInsideConvexHull(double x, double y, const TPDblArray& Hull);

// The vertices of the convex hull of Points, counter-clockwise in the order of
// their direction from the centroid (starting below the centroid), each an
// input point unchanged. Up to three points come back as given. Points on a
// hull edge are not vertices; of points whose directions from the centroid
// differ by less than 1e-4 rad only the farthest is kept. For point sets
// without a two-dimensional hull (all on one line) the result has at most the
// input's points, in no guaranteed order. Cost: one sort plus a linear scan.
TPDblArray Convex2DHull(const TPDblArray& Points);

// Distance along the great circle through two positions on a sphere of radius
// R, in the unit of R; latitudes and longitudes in degrees (spherical law of
// cosines, the cosine clamped into [-1, 1]).
double SphereGreatCircleDist(double R, double Lat1, double Lon1, double Lat2, double Lon2);

}  // namespace dari
