/*
 * Adds to a right-hand side, cell by cell, a multiple of the error that linear interpolation makes
 * in a point source's field. A factor is chosen for the cell first, from the conductivities and
 * thicknesses in its column or from a two-layer image series. Its five tetrahedra then compare the
 * constant gradient of the node values with the closed-form one, integrated by subdivision, and
 * spread the difference over their nodes. Environment settings are kept in function statics, so a
 * later change within the process has no effect.
 */
#include "engine/solver/truncation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/solver/elements.h"

bool truncationWeightsMeasured() {
    static const bool on = std::getenv("QUARVO_RHS_MODE") && std::atoi(std::getenv("QUARVO_RHS_MODE")) == 40;
    return on;
}

namespace {

struct Vec3 {
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The gradient of 1/r is -d/r^3. Source and image each carry 1/(4 pi); where they coincide the two
// terms merge into one of 1/(2 pi), times the primary's scale. A point on either would divide by
// zero.
Vec3 gradientAt(const HalfSpaceSource &p, Vec3 at) {
    auto term = [&](const double *s) {
        const Vec3 d = at - Vec3{s[0], s[1], s[2]};
        const double r = std::sqrt(dot(d, d));
        return (-1 / (r * r * r)) * d;
    };
    if (p.imageAtSource())
        return (p.scale() / (2 * std::numbers::pi)) * term(p.source());
    return (1 / (4 * std::numbers::pi)) * (term(p.source()) + term(p.image()));
}

Vec3 integrateGradient(const HalfSpaceSource &p, const Vec3 (&v)[4], int depth) {
    const double volume = std::fabs(dot(v[1] - v[0], cross(v[2] - v[0], v[3] - v[0]))) / 6;
    const Vec3 centre = 0.25 * (((v[0] + v[1]) + v[2]) + v[3]);
    const Vec3 src{p.source()[0], p.source()[1], p.source()[2]};
    double size = 0;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            size = std::max(size, std::sqrt(dot(v[a] - v[b], v[a] - v[b])));
    const Vec3 d = centre - src;
    // Nearness is relative to the longest edge: at size 2 a centre 7 away is integrated directly,
    // while one 5 away is split into eight. Depth 0 ends the recursion however near the source is,
    // so a start at depth 4 makes at most 4096 pieces.
    if (depth == 0 || std::sqrt(dot(d, d)) > 3 * size) {
        // alpha + 3 beta = 1, so each sample point lies strictly inside the tetrahedron and never
        // on a vertex. With equal weights the rule is exact for quadratics.
        const double alpha = 0.5854101966249685, beta = 0.1381966011250105;
        Vec3 sum{0, 0, 0};
        for (int q = 0; q < 4; ++q) {
            Vec3 at{0, 0, 0};
            for (int c = 0; c < 4; ++c)
                at = at + (c == q ? alpha : beta) * v[c];
            sum = sum + gradientAt(p, at);
        }
        return (volume / 4) * sum;
    }
    Vec3 m[4][4];
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            m[a][b] = 0.5 * (v[a] + v[b]);
    // Four children keep a corner of the parent; the other four share the inner octahedron's
    // diagonal from m[0][2] to m[1][3]. Each has an eighth of the volume, and together they fill
    // the parent without overlap.
    const Vec3 children[8][4] = {{v[0], m[0][1], m[0][2], m[0][3]},    {m[0][1], v[1], m[1][2], m[1][3]},
                                 {m[0][2], m[1][2], v[2], m[2][3]},    {m[0][3], m[1][3], m[2][3], v[3]},
                                 {m[0][1], m[0][2], m[0][3], m[1][3]}, {m[0][1], m[0][2], m[1][2], m[1][3]},
                                 {m[0][2], m[0][3], m[1][3], m[2][3]}, {m[0][2], m[1][2], m[1][3], m[2][3]}};
    Vec3 sum{0, 0, 0};
    for (const auto &child : children)
        sum = sum + integrateGradient(p, child, depth - 1);
    return sum;
}

} // namespace

void addWeightedTruncation(const Mesh &mesh, const DoubleVector &conductivity, const HalfSpaceSource &primary,
                           const double *field, double *y) {
    const double *nx = mesh.nodes.rowData(0), *ny = mesh.nodes.rowData(1), *nz = mesh.nodes.rowData(2);
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t c = mesh.cellColumn(i, j, k);
                const double dz = std::fabs(nz[mesh.cornerNodeColumn(i, j, k, 4)] - nz[mesh.cornerNodeColumn(i, j, k, 0)]);
                const double dzTop =
                    std::fabs(nz[mesh.cornerNodeColumn(i, j, 0, 4)] - nz[mesh.cornerNodeColumn(i, j, 0, 0)]);
                // Cells no thicker than their column's top cell get 0, the top cell included. With
                // dzTop = 1, dz = 4 and x = 3, mu is 0.75 and the factor 0.75 * 2 / 4 = 0.375.
                const double mu = std::clamp(1 - dzTop / dz, 0.0, 1.0);
                const double x = conductivity[c] / conductivity[mesh.cellColumn(i, j, 0)];
                double factor = mu * (x - 1) / (x + 1);
                static const int im = std::getenv("QUARVO_RHS_IMAGES") ? std::atoi(std::getenv("QUARVO_RHS_IMAGES")) : 0;
                if (im > 0) {
                    double h = 0;
                    // The comparison is exact, so the smallest difference from the top cell counts
                    // as the interface. A uniform column leaves h at 0 and its factor becomes 0.
                    for (std::size_t kk = 0; kk < mesh.cz; ++kk)
                        if (conductivity[mesh.cellColumn(i, j, kk)] != conductivity[mesh.cellColumn(i, j, 0)]) {
                            h = -nz[mesh.cornerNodeColumn(i, j, kk, 0)];
                            break;
                        }
                    factor = 0;
                    if (h > 0) {
                        // Corners 0 and 7 are diagonally opposite, so their midpoint is the cell's
                        // centre.
                        const std::size_t a = mesh.cornerNodeColumn(i, j, k, 0), b = mesh.cornerNodeColumn(i, j, k, 7);
                        const double px = 0.5 * (nx[a] + nx[b]) - primary.source()[0];
                        const double py = 0.5 * (ny[a] + ny[b]) - primary.source()[1];
                        const double d = -0.5 * (nz[a] + nz[b]);
                        const double rho = std::hypot(px, py), r0 = std::hypot(rho, d);
                        const double sTop = conductivity[mesh.cellColumn(i, j, 0)];
                        double sBelow = 0;
                        for (std::size_t kk = 0; kk < mesh.cz; ++kk)
                            if (conductivity[mesh.cellColumn(i, j, kk)] != sTop) { sBelow = conductivity[mesh.cellColumn(i, j, kk)]; break; }
                        const double kr = (sTop - sBelow) / (sTop + sBelow);
                        const double p = im;
                        double ideal = 0, kn = 1;
                        if (d < h) {
                            ideal = 1;
                            kn = kr;
                            // kn holds kr^n, and n = 0 is the leading 1 already in ideal. The
                            // series stops once |kn| is 1e-10 or less: for kr = 0.5 the last term
                            // added is n = 33. The cap of 400 bounds it when |kr| is near 1.
                            for (int n = 1; n < 400 && std::fabs(kn) > 1e-10; ++n, kn *= kr)
                                ideal += kn * (std::pow(r0 / std::hypot(rho, d - 2 * n * h), p) + std::pow(r0 / std::hypot(rho, d + 2 * n * h), p));
                        } else {
                            for (int n = 0; n < 400 && std::fabs(kn) > 1e-10; ++n, kn *= kr)
                                ideal += kn * std::pow(r0 / std::hypot(rho, d + 2 * n * h), p);
                            ideal *= 1 - kr;
                        }
                        // Only the excess over a weight of 1 is added, as in the other mode.
                        factor = ideal - 1;
                        static const bool resistiveOnly = std::getenv("QUARVO_RHS_RESISTIVE_ONLY") != nullptr;
                        // A negative kr means that the ground below the interface conducts better
                        // than the top cell.
                        if (resistiveOnly && kr < 0)
                            factor = 0;
                    }
                }
                if (factor == 0)
                    continue;
                std::size_t node[8];
                for (unsigned corner = 0; corner < 8; ++corner)
                    node[corner] = mesh.cornerNodeColumn(i, j, k, corner);
                const auto &split = splitPattern(mesh.nodeParity[node[0]] == 1);
                for (unsigned t = 0; t < 5; ++t) {
                    std::size_t n[4];
                    Vec3 v[4];
                    bool atSource = false;
                    for (unsigned a = 0; a < 4; ++a) {
                        n[a] = node[split[4 * t + a]];
                        v[a] = {nx[n[a]], ny[n[a]], nz[n[a]]};
                        atSource = atSource || n[a] == primary.node();
                    }
                    // The gradient grows without bound towards a source at a vertex, where the
                    // subdivision would not settle within its depth.
                    if (atSource)
                        continue;
                    const Vec3 e1 = v[1] - v[0], e2 = v[2] - v[0], e3 = v[3] - v[0];
                    // det is six times the signed volume. The gradients below divide by it with
                    // its sign, so they come out right for either vertex order; only the volume
                    // needs the absolute value.
                    const double det = dot(e1, cross(e2, e3));
                    const double volume = std::fabs(det) / 6;
                    Vec3 g[4];
                    g[1] = (1 / det) * cross(e2, e3);
                    g[2] = (1 / det) * cross(e3, e1);
                    g[3] = (1 / det) * cross(e1, e2);
                    // The four linear shape functions sum to 1, so their gradients sum to zero.
                    g[0] = -1.0 * ((g[1] + g[2]) + g[3]);
                    Vec3 interpolated{0, 0, 0};
                    for (unsigned a = 0; a < 4; ++a)
                        interpolated = interpolated + field[n[a]] * g[a];
                    // The interpolated gradient is constant, so its integral is just the volume
                    // times it. Conductivity does not enter here, only through factor.
                    const Vec3 excess = volume * interpolated - integrateGradient(primary, v, 4);
                    for (unsigned a = 0; a < 4; ++a)
                        y[n[a]] += factor * dot(g[a], excess);
                }
            }
}
