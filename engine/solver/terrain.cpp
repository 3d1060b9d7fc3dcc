#include "engine/solver/terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/mesh/cellsplit.h"

namespace {

// A triangle is split in four while its longest edge exceeds this share of the distance from its
// centroid to the source or the image, down to kMaxLevels splits.
constexpr double kSplitRatio = 0.5;
constexpr int kMaxLevels = 14;

// Seven-point rule of degree five on a triangle: barycentric coordinates and weights (summing to 1).
constexpr double kRuleA1 = 0.059715871789769820, kRuleB1 = 0.470142064105115090,
                 kRuleA2 = 0.797426985353087322, kRuleB2 = 0.101286507323456339;
constexpr double kRuleW0 = 0.225, kRuleW1 = 0.132394152788506181, kRuleW2 = 0.125939180544827153;
constexpr double kRule[7][4] = {{1.0 / 3, 1.0 / 3, 1.0 / 3, kRuleW0}, {kRuleA1, kRuleB1, kRuleB1, kRuleW1},
                                {kRuleB1, kRuleA1, kRuleB1, kRuleW1}, {kRuleB1, kRuleB1, kRuleA1, kRuleW1},
                                {kRuleA2, kRuleB2, kRuleB2, kRuleW2}, {kRuleB2, kRuleA2, kRuleB2, kRuleW2},
                                {kRuleB2, kRuleB2, kRuleA2, kRuleW2}};

struct Point {
    double x, y, z;
};

Point midpoint(const Point &a, const Point &b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

double distance(const Point &a, const double *b) {
    return std::hypot(a.x - b[0], a.y - b[1], a.z - b[2]);
}

// The normal derivative of a source's field on one triangle of the surface. With n the triangle's unit
// normal, (x - s) . n is the same at every point x of the triangle: the height of the triangle's plane
// above the source (likewise the image), so dP / dn = -(hs / rs^3 + hi / ri^3) / (4 pi), or
// -hs / (2 pi rs^3) for a source on its own plane.
struct FluxKernel {
    const double *source, *image;
    bool single;
    double sourceHeight, imageHeight;

    double scale;

    double at(const Point &p) const {
        const double rs = distance(p, source);
        if (single)
            return sourceHeight == 0 ? 0.0 : -scale * sourceHeight / (2 * std::numbers::pi * rs * rs * rs);
        const double ri = distance(p, image);
        double value = imageHeight / (ri * ri * ri);
        if (sourceHeight != 0)
            value += sourceHeight / (rs * rs * rs);
        return -value / (4 * std::numbers::pi);
    }
    // The distance from p to the nearer point where the field is singular.
    double singularDistance(const Point &p) const {
        double d = sourceHeight != 0 ? distance(p, source) : INFINITY;
        if (!single)
            d = std::min(d, distance(p, image));
        return d;
    }
};

// A part of a surface triangle: its corners and their barycentric coordinates in the whole triangle.
struct Piece {
    Point corner[3];
    double weight[3][3];
};

// Adds the integral over the piece (of `area`) of the kernel times each of the whole triangle's three
// test functions to out.
void integratePiece(const FluxKernel &kernel, const Piece &piece, double area, int level, double out[3]) {
    const Point *c = piece.corner;
    const Point centroid{(c[0].x + c[1].x + c[2].x) / 3, (c[0].y + c[1].y + c[2].y) / 3,
                         (c[0].z + c[1].z + c[2].z) / 3};
    auto edge = [](const Point &a, const Point &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
    const double longest = std::max({edge(c[0], c[1]), edge(c[1], c[2]), edge(c[2], c[0])});
    if (level < kMaxLevels && longest > kSplitRatio * kernel.singularDistance(centroid)) {
        Piece parts[4];
        const Point mid[3] = {midpoint(c[0], c[1]), midpoint(c[1], c[2]), midpoint(c[2], c[0])};
        double midWeight[3][3];
        for (int m = 0; m < 3; ++m)
            midWeight[0][m] = (piece.weight[0][m] + piece.weight[1][m]) / 2,
            midWeight[1][m] = (piece.weight[1][m] + piece.weight[2][m]) / 2,
            midWeight[2][m] = (piece.weight[2][m] + piece.weight[0][m]) / 2;
        // Corner pieces, then the middle one.
        const Point *corners[4][3] = {{&c[0], &mid[0], &mid[2]},
                                      {&mid[0], &c[1], &mid[1]},
                                      {&mid[2], &mid[1], &c[2]},
                                      {&mid[0], &mid[1], &mid[2]}};
        const double *weights[4][3] = {{piece.weight[0], midWeight[0], midWeight[2]},
                                       {midWeight[0], piece.weight[1], midWeight[1]},
                                       {midWeight[2], midWeight[1], piece.weight[2]},
                                       {midWeight[0], midWeight[1], midWeight[2]}};
        for (int p = 0; p < 4; ++p) {
            for (int k = 0; k < 3; ++k) {
                parts[p].corner[k] = *corners[p][k];
                std::copy(weights[p][k], weights[p][k] + 3, parts[p].weight[k]);
            }
            integratePiece(kernel, parts[p], area / 4, level + 1, out);
        }
        return;
    }
    for (const auto &rule : kRule) {
        const Point p{rule[0] * c[0].x + rule[1] * c[1].x + rule[2] * c[2].x,
                      rule[0] * c[0].y + rule[1] * c[1].y + rule[2] * c[2].y,
                      rule[0] * c[0].z + rule[1] * c[1].z + rule[2] * c[2].z};
        const double value = rule[3] * area * kernel.at(p);
        for (int m = 0; m < 3; ++m)
            out[m] += value * (rule[0] * piece.weight[0][m] + rule[1] * piece.weight[1][m] +
                               rule[2] * piece.weight[2][m]);
    }
}

// The solid angle under which the triangle a b c is seen from the origin, unsigned.
double triangleSolidAngle(const double *a, const double *b, const double *c) {
    auto dot = [](const double *u, const double *v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const double cross[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), lc = std::sqrt(dot(c, c));
    return std::fabs(
        2 * std::atan2(dot(a, cross), la * lb * lc + dot(a, b) * lc + dot(a, c) * lb + dot(b, c) * la));
}

} // namespace

double solidAngleAt(const Mesh &mesh, std::size_t node) {
    const std::size_t nx = mesh.nx, ny = mesh.ny, i = node % nx, j = (node / nx) % ny, k = node / (nx * ny);
    double total = 0;
    // The cells of which the node is a corner: cell (ci, cj, ck) has its corners at positions ci + 1 and
    // ci + 2 along x (likewise y and z).
    for (unsigned corner = 0; corner < 8; ++corner) {
        const std::size_t bx = corner & 1u, by = (corner >> 1) & 1u, bz = (corner >> 2) & 1u;
        if (i < 1 + bx || j < 1 + by || k < 1 + bz)
            continue;
        const std::size_t ci = i - 1 - bx, cj = j - 1 - by, ck = k - 1 - bz;
        if (ci >= mesh.cx || cj >= mesh.cy || ck >= mesh.cz)
            continue;
        const bool patternA = mesh.nodeParity[mesh.cornerNodeColumn(ci, cj, ck, 0)] == 1;
        const std::array<std::uint8_t, 20> &tetrahedra = patternA ? kTetrahedraA : kTetrahedraB;
        for (std::size_t t = 0; t < 20; t += 4) {
            const std::uint8_t *tet = &tetrahedra[t];
            if (std::find(tet, tet + 4, corner) == tet + 4)
                continue;
            double edge[3][3];
            int e = 0;
            for (int v = 0; v < 4; ++v) {
                if (tet[v] == corner)
                    continue;
                const std::size_t other = mesh.cornerNodeColumn(ci, cj, ck, tet[v]);
                for (int d = 0; d < 3; ++d)
                    edge[e][d] = mesh.nodes(d, other) - mesh.nodes(d, node);
                ++e;
            }
            total += triangleSolidAngle(edge[0], edge[1], edge[2]);
        }
    }
    return total;
}

HalfSpaceSource terrainSource(const Mesh &mesh, std::size_t node) {
    const GroundPlane plane = surfacePlaneAt(mesh, node);
    const HalfSpaceSource source(mesh, plane, node);
    if (!source.imageAtSource())
        return source;
    const double angle = solidAngleAt(mesh, node);
    return angle > 0 ? HalfSpaceSource(mesh, plane, node, 2 * std::numbers::pi / angle) : source;
}

GroundPlane surfacePlaneAt(const Mesh &mesh, std::size_t node) {
    const double *x = mesh.nodes.rowData(0), *y = mesh.nodes.rowData(1), *z = mesh.nodes.rowData(2);
    const std::size_t nx = mesh.nx, ny = mesh.ny, i = node % nx, j = (node / nx) % ny;
    const std::size_t left = std::max<std::size_t>(i, 2) - 1, right = std::min<std::size_t>(i + 1, nx - 2),
                      front = std::max<std::size_t>(j, 2) - 1, back = std::min<std::size_t>(j + 1, ny - 2);
    const std::size_t top = mesh.nodeColumn(i, j, 1), l = mesh.nodeColumn(left, j, 1),
                      r = mesh.nodeColumn(right, j, 1), f = mesh.nodeColumn(i, front, 1),
                      b = mesh.nodeColumn(i, back, 1);
    const double u[3] = {x[r] - x[l], y[r] - y[l], z[r] - z[l]},
                 v[3] = {x[b] - x[f], y[b] - y[f], z[b] - z[f]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    GroundPlane plane;
    plane.found = true;
    if (length > 0 && std::isfinite(length) && n[2] > 0)
        for (int a = 0; a < 3; ++a)
            plane.normal[a] = n[a] / length;
    const double *normal = plane.normal;
    // The same expression as the source's depth, so that the top node itself lies on the plane exactly.
    plane.offset = normal[0] * x[top] + normal[1] * y[top] + normal[2] * z[top];
    return plane;
}

GroundSurface::GroundSurface(const Mesh &mesh) : mesh_(&mesh) {
    const double *x = mesh.nodes.rowData(0), *y = mesh.nodes.rowData(1), *z = mesh.nodes.rowData(2);
    triangles_.reserve(2 * mesh.cx * mesh.cy);
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i) {
            std::size_t corner[4];
            for (unsigned c = 0; c < 4; ++c)
                corner[c] = mesh.cornerNodeColumn(i, j, 0, c);
            // The split that puts the diagonal 0-3 into the upper face when corner 0 has odd parity,
            // else the diagonal 1-2 (cellsplit.h).
            const bool patternA = mesh.nodeParity[corner[0]] == 1;
            const unsigned faces[2][3] = {{0, 1, patternA ? 3u : 2u}, {patternA ? 0u : 1u, 3, 2}};
            for (const auto &face : faces) {
                Triangle t{};
                for (int k = 0; k < 3; ++k)
                    t.node[k] = corner[face[k]];
                const std::size_t a = t.node[0], b = t.node[1], c = t.node[2];
                const double u[3] = {x[b] - x[a], y[b] - y[a], z[b] - z[a]},
                             v[3] = {x[c] - x[a], y[c] - y[a], z[c] - z[a]};
                double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
                const double twice = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (!(twice > 0) || !std::isfinite(twice))
                    continue;
                const double orientation = n[2] < 0 ? -1.0 : 1.0;
                for (int d = 0; d < 3; ++d)
                    t.normal[d] = orientation * n[d] / twice;
                t.area = twice / 2;
                triangles_.push_back(t);
            }
        }
}

void GroundSurface::subtractFlux(const HalfSpaceSource &source, double *y) const {
    const double *x = mesh_->nodes.rowData(0), *yc = mesh_->nodes.rowData(1), *z = mesh_->nodes.rowData(2);
    const double *s = source.source(), *image = source.image();
    for (const Triangle &t : triangles_) {
        const std::size_t a = t.node[0];
        const double *n = t.normal;
        FluxKernel kernel{s, image, source.imageAtSource(), 0, 0, source.scale()};
        const bool holdsSource =
            t.node[0] == source.node() || t.node[1] == source.node() || t.node[2] == source.node();
        if (!holdsSource)
            kernel.sourceHeight = (x[a] - s[0]) * n[0] + (yc[a] - s[1]) * n[1] + (z[a] - s[2]) * n[2];
        if (!kernel.single)
            kernel.imageHeight =
                (x[a] - image[0]) * n[0] + (yc[a] - image[1]) * n[1] + (z[a] - image[2]) * n[2];
        if (kernel.sourceHeight == 0 && kernel.imageHeight == 0)
            continue;
        Piece whole;
        for (int k = 0; k < 3; ++k) {
            whole.corner[k] = {x[t.node[k]], yc[t.node[k]], z[t.node[k]]};
            for (int m = 0; m < 3; ++m)
                whole.weight[k][m] = k == m ? 1.0 : 0.0;
        }
        double flux[3] = {0, 0, 0};
        integratePiece(kernel, whole, t.area, 0, flux);
        for (int k = 0; k < 3; ++k)
            y[t.node[k]] -= flux[k];
    }
}
