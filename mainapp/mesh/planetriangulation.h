// A Delaunay triangulation of points in the plane, built by incremental insertion with edge flips, for
// the linear interpolation of scattered elevations. The points go in along a space-filling curve and each
// is found by walking from the last one, so that a large topography costs about n log n, not n squared.
//
// The hull is closed by "ghost" triangles that join each hull edge to a vertex at infinity; a query that
// ends in one lies outside the hull. Edges are flipped only where the two new triangles keep a positive
// area, so the result is always a valid triangulation even when nearly co-circular points (a regular
// survey grid) make the circle test uncertain; any valid triangulation reproduces a plane exactly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class PlaneTriangulation {
public:
    // Points given by their coordinates; a point equal to an earlier one is left out. Fewer than three
    // points not on one line give no triangle.
    PlaneTriangulation(const std::vector<double> &x, const std::vector<double> &y);

    struct Location {
        bool inside = false;            // within the hull (on its boundary included)
        std::array<int, 3> vertex{};    // the points (indices into the input) of the triangle
        std::array<double, 3> weight{}; // the barycentric weights of the query in it, summing to 1
    };
    // The triangle that holds (x, y). Queries that follow each other closely are found fastest.
    Location locate(double x, double y) const;

    // The triangles (point indices, counter-clockwise) and, for tests, the steps that the walks of the
    // insertions took in all.
    std::vector<std::array<int, 3>> triangles() const;
    std::int64_t insertionWalkSteps() const { return walkSteps_; }

private:
    static constexpr int kGhost = -1;
    struct Triangle {
        std::array<int, 3> v; // vertices counter-clockwise; kGhost for the vertex at infinity
        std::array<int, 3> n; // n[k]: the triangle across the edge opposite v[k]
    };

    double orient(int a, int b, int c) const;
    double orientTo(int a, int b, double qx, double qy) const;
    bool isGhost(int t) const;
    bool inCircle(int t, int q) const;
    int walk(int start, double qx, double qy, std::int64_t &steps) const;
    int scan(double qx, double qy) const;
    void insert(int q, int t);
    void legalize(int q, std::vector<int> &stack);
    void relink(int t, int from, int to);

    std::vector<double> x_, y_; // the points moved to their centre and scaled to about unit size
    double cx_ = 0, cy_ = 0, scale_ = 1;
    std::vector<Triangle> tris_;
    std::int64_t walkSteps_ = 0;
    mutable int hint_ = 0;
};
