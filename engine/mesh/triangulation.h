// Planar building blocks of the scattered-point surfaces: a two-key sort, a sorted insertion of one
// point, the circumcircle test, the Delaunay triangulation of (x, y) points started from their
// bounding rectangle, the point-in-triangle test, the plane value of a triangle, and a search
// structure that finds the first triangle of a list holding a point.
//
// Triangles are three index lists (first, second, third vertex), each entry an index into the point
// lists. The triangulation orients every triangle clockwise in the (x, y) plane (x to the right,
// y up), and pointInTriangle relies on that orientation. Nothing here logs a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/vector.h"

// Orders both key lists by the primary key and, among equal primary keys, by the secondary key
// (keys compared as unsigned 64-bit numbers, so -1 sorts last). Both sorts are the engine's heap
// sort: the primary keys are heap-sorted with their positions, the secondary keys follow, and each
// run of equal primary keys then has its secondary keys heap-sorted. order[i] receives the position
// on entry of the entry now at position i, and this order is the answer. Lists of different lengths
// are left unchanged; they, like a shortage of memory, give no order at all.
std::optional<IndexVector> sortByTwoKeys(IndexVector &primary, IndexVector &secondary);

// Inserts (x, y, z) into the first `count` entries of xs, ys, zs, which ascend by x: before the first
// entry whose x exceeds x (entries whose x is NaN are passed over), or after the run of entries with
// that very x. Nothing is inserted when that run already holds the same y; otherwise count grows by
// one. Comparisons are exact. A count beyond the lists' lengths is taken as the shortest length.
void insertPointSortedByX(double x, double y, double z, DoubleVector &xs, DoubleVector &ys, DoubleVector &zs,
                          std::uint64_t &count);

// Centre (xc, yc) and radius r of the circle through the three corners; true when (xp, yp) lies
// inside or on it. A corner pair closer than 1e-8 in y is handled by taking the other pair's
// perpendicular bisector. Collinear corners have no circle: the numbers come out infinite or NaN and
// the result is false.
bool circumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                  double &xc, double &yc, double &r);

// Delaunay triangulation of the points (xs[i], ys[i]) by incremental insertion in ascending x,
// started from the two triangles of the bounding rectangle; the four rectangle corners must be among
// the points. Triangles of zero area are left out: those whose computed area is exactly 0 and those
// whose corners lie exactly on one line (points along an edge of the rectangle give such triangles,
// and their rounded area is seldom exactly 0). The vertex indices refer to the points as given.
// xs and ys are consumed: both are empty afterwards, on every path. False, with the triangle lists
// empty, when xs and ys differ in length, a corner of the bounding rectangle is not one of the
// points, or memory runs out.
bool triangulateDelaunay(DoubleVector &xs, DoubleVector &ys, IndexVector &first, IndexVector &second,
                         IndexVector &third);

// True for a triangle the triangulation leaves out: its area, computed as
// 0.5 (x1 y2 - x2 y1 + x2 y3 - x3 y2 + x3 y1 - x1 y3), is exactly 0, or its corners lie exactly on one
// line (decided without rounding).
bool triangleHasZeroArea(double x1, double y1, double x2, double y2, double x3, double y3);

// True when (xp, yp) lies inside or on the boundary of the clockwise triangle (x1, y1), (x2, y2),
// (x3, y3). The test of an edge is skipped when the point is exactly one of its ends.
bool pointInTriangle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3);

// The z at (xp, yp) of the plane through the three vertices of the given triangle. For a triangle
// whose vertices are collinear, the z of the first vertex lying exactly at (xp, yp), else 0. 0 as
// well when the triangle or one of its vertices is not in the lists.
double planeValueInTriangle(double xp, double yp, std::size_t triangle, const DoubleVector &xs,
                            const DoubleVector &ys, const DoubleVector &zs, const IndexVector &first,
                            const IndexVector &second, const IndexVector &third);

// The first triangle of the list, in list order, for which pointInTriangle holds at (xp, yp), by
// testing every triangle; -1 when none does. A triangle with a vertex outside the point lists holds
// no point.
std::int64_t firstTriangleHolding(double xp, double yp, const DoubleVector &xs, const DoubleVector &ys,
                                  const IndexVector &first, const IndexVector &second,
                                  const IndexVector &third);

// Answers firstTriangleHolding for many points without testing every triangle each time. The
// triangles are registered in a grid of buckets (narrow where triangles are dense) by their bounding
// boxes, widened by a margin that is shown (by a rounding-error bound on the edge tests) to hold
// every point the floating-point test can accept for a triangle whose angles are not vanishingly
// small. Triangles without that guarantee (slivers, triangles that are not clockwise, coordinates
// that are not finite or of extreme size) and points of extreme size are tested the plain way. The
// answer is always the one of firstTriangleHolding.
class TriangleLocator {
public:
    // False when memory runs out (every point then finds -1).
    bool build(const DoubleVector &xs, const DoubleVector &ys, const IndexVector &first,
               const IndexVector &second, const IndexVector &third);
    std::int64_t find(double xp, double yp) const;

private:
    bool holds(std::size_t t, double xp, double yp) const;
    std::int64_t scanAll(double xp, double yp) const;

    std::vector<double> corners_;         // six coordinates per triangle: x1 y1 x2 y2 x3 y3
    std::vector<char> usable_;            // 0 for a triangle with a vertex outside the point lists
    std::vector<double> columnBounds_;    // bucket boundaries along x, rising
    std::vector<double> rowBounds_;       // and along y
    std::vector<std::size_t> cellStart_;  // bucket c holds cellItems_[cellStart_[c] .. cellStart_[c+1])
    std::vector<std::size_t> cellItems_;  // triangle numbers, ascending within a bucket
    std::vector<std::size_t> everywhere_; // triangles tested for every point, ascending
    std::size_t cellsX_ = 0, cellsY_ = 0;
};
