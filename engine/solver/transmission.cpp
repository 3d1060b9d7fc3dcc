/*
 * Averages cell conductivities at the nodes and adds correction terms to a node vector y. The
 * averages find a node's cells through cellRange. The two add functions walk the cells, skip those
 * whose factor is zero and scatter the rest to the cells' corner nodes: one applies the stored
 * element matrix to a nodal field, the other compares that field's linear interpolation with the
 * closed-form gradient, integrated tetrahedron by tetrahedron. Both accumulate, so y must hold
 * valid values beforehand, and their order does not matter beyond rounding.
 */
#include "engine/solver/transmission.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/solver/elements.h"

namespace {

// The cells along one axis that hold real node position v (1 to cells + 1) as a corner: v - 2 and v - 1,
// those of them in [0, cells).
struct CellRange {
    std::size_t from, to;
};
// Half-open range [from, to). With 10 cells, v = 1 gives [0, 1), v = 5 gives [3, 5) and v = 11
// gives [9, 10). The test on v keeps the unsigned subtraction from wrapping; v = 0 gives an empty
// range.
CellRange cellRange(std::size_t v, std::size_t cells) {
    return {v >= 2 ? v - 2 : 0, std::min(v, cells)};
}

} // namespace

// The product of the three axis counts: 8 for an interior node, 2 * 2 * 1 = 4 inside a face, 1 at
// a mesh corner, 0 on the frame.
std::size_t cellsAtNode(const Mesh &mesh, std::size_t node) {
    const CellRange ri = cellRange(node % mesh.nx, mesh.cx),
                    rj = cellRange((node / mesh.nx) % mesh.ny, mesh.cy),
                    rk = cellRange(node / (mesh.nx * mesh.ny), mesh.cz);
    return (ri.to - ri.from) * (rj.to - rj.from) * (rk.to - rk.from);
}

// Plain arithmetic mean, not weighted by cell volume. The loops leave out the outermost layer of
// positions, which has no cells to divide by; its entries keep the 0 from assign.
void meanConductivityAtNodes(const Mesh &mesh, const DoubleVector &conductivity, std::vector<double> &mean) {
    const std::size_t nx = mesh.nx, ny = mesh.ny, nz = mesh.nz;
    mean.assign(nx * ny * nz, 0.0);
    for (std::size_t k = 1; k + 1 < nz; ++k) {
        const CellRange rk = cellRange(k, mesh.cz);
        for (std::size_t j = 1; j + 1 < ny; ++j) {
            const CellRange rj = cellRange(j, mesh.cy);
            for (std::size_t i = 1; i + 1 < nx; ++i) {
                const CellRange ri = cellRange(i, mesh.cx);
                double sum = 0;
                std::size_t count = 0;
                for (std::size_t ck = rk.from; ck < rk.to; ++ck)
                    for (std::size_t cj = rj.from; cj < rj.to; ++cj)
                        for (std::size_t ci = ri.from; ci < ri.to; ++ci) {
                            sum += conductivity[mesh.cellColumn(ci, cj, ck)];
                            ++count;
                        }
                mean[nx * (j + ny * k) + i] = sum / static_cast<double>(count);
            }
        }
    }
}

// Adds excess times the cell's element matrix times field to y, without assembling a global
// matrix.
void addTransmissionExcess(const Mesh &mesh, const DoubleMatrix &elementMatrices,
                           const DoubleVector &conductivity, double source, const double *field, double *y) {
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t c = mesh.cellColumn(i, j, k);
                const double excess = transmissionExcess(conductivity[c], source);
                if (excess == 0)
                    continue;
                std::size_t node[8];
                for (unsigned corner = 0; corner < 8; ++corner)
                    node[corner] = mesh.cornerNodeColumn(i, j, k, corner);
                const double *coefficient = elementMatrices.rowData(c);
                // The parity of corner 0 selects the pair table, which must list the corner pairs
                // in the order of the 26 coefficients in the cell's row.
                const CoefficientPairs &pairs = coefficientPairs(mesh.nodeParity[node[0]] == 1);
                for (std::size_t q = 0; q < 26; ++q) {
                    const std::size_t a = node[pairs[q][0]], b = node[pairs[q][1]];
                    const double kq = excess * coefficient[q];
                    y[a] += kq * field[b];
                    // Each off-diagonal coefficient is stored once and stands for both (a, b) and
                    // (b, a); a diagonal one must count only once.
                    if (a != b)
                        y[b] += kq * field[a];
                }
            }
}

// One entry of meanConductivityAtNodes, summed in the same cell order. The node must be a real
// one, or the count is zero.
double meanConductivityAround(const Mesh &mesh, const DoubleVector &conductivity, std::size_t node) {
    const CellRange ri = cellRange(node % mesh.nx, mesh.cx),
                    rj = cellRange((node / mesh.nx) % mesh.ny, mesh.cy),
                    rk = cellRange(node / (mesh.nx * mesh.ny), mesh.cz);
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t ck = rk.from; ck < rk.to; ++ck)
        for (std::size_t cj = rj.from; cj < rj.to; ++cj)
            for (std::size_t ci = ri.from; ci < ri.to; ++ci) {
                sum += conductivity[mesh.cellColumn(ci, cj, ck)];
                ++count;
            }
    return sum / static_cast<double>(count);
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

// Gradient of the source's field, from grad(1 / r) = -d / r^3 with d pointing from the source to
// the point. The point must not coincide with the source or the image.
Vec3 gradientAt(const HalfSpaceSource &p, Vec3 at) {
    auto term = [&](const double *s) {
        const Vec3 d = at - Vec3{s[0], s[1], s[2]};
        const double r = std::sqrt(dot(d, d));
        return (-1 / (r * r * r)) * d;
    };
    // With the image on the source the two equal terms merge, 2 / (4 pi) = 1 / (2 pi), and only
    // this case takes the scale.
    if (p.imageAtSource())
        return (p.scale() / (2 * std::numbers::pi)) * term(p.source());
    return (1 / (4 * std::numbers::pi)) * (term(p.source()) + term(p.image()));
}

// Integral of the gradient over the tetrahedron v, by recursive splitting near the source. Corner
// order is free, since the volume is taken unsigned.
Vec3 integrateGradient(const HalfSpaceSource &p, const Vec3 (&v)[4], int depth) {
    const double volume = std::fabs(dot(v[1] - v[0], cross(v[2] - v[0], v[3] - v[0]))) / 6;
    const Vec3 centre = 0.25 * (((v[0] + v[1]) + v[2]) + v[3]);
    const Vec3 src{p.source()[0], p.source()[1], p.source()[2]};
    double size = 0;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            size = std::max(size, std::sqrt(dot(v[a] - v[b], v[a] - v[b])));
    const Vec3 d = centre - src;
    // Far enough means more than three longest edges from the source: with edge 1 a centre at
    // distance 2.5 is split, while a corner child, with edges of 0.5, needs only 1.5. The depth
    // bounds the work at 8^depth leaves.
    if (depth == 0 || std::sqrt(dot(d, d)) > 3 * size) {
        // Four-point rule with equal weights, exact for quadratics. alpha + 3 beta = 1, so the
        // points lie strictly inside and never on a corner.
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
    // Four corner children, then the inner octahedron cut into four around its diagonal m[0][2] to
    // m[1][3]. Each child has an eighth of the volume.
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

// Per tetrahedron, adds factor times the integral of grad(test function) . (interpolated gradient
// - exact gradient). The four contributions sum to zero up to rounding, because the test
// functions' gradients do.
void addInterpolationExcess(const Mesh &mesh, const DoubleVector &conductivity, double source,
                            const HalfSpaceSource &primary, const double *field, double *y) {
    // These are coordinate rows here, not the node counts that carry the same names above.
    const double *nx = mesh.nodes.rowData(0), *ny = mesh.nodes.rowData(1), *nz = mesh.nodes.rowData(2);
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t c = mesh.cellColumn(i, j, k);
                // Relative contrast: conductivity 0.5 against source 0.25 gives 1, equal values
                // give 0 and the cell is skipped.
                const double factor = conductivity[c] / source - 1;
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
                    // The exact gradient is unbounded at the source, so a tetrahedron with the
                    // source as a corner gets no correction.
                    if (atSource)
                        continue;
                    const Vec3 e1 = v[1] - v[0], e2 = v[2] - v[0], e3 = v[3] - v[0];
                    const double det = dot(e1, cross(e2, e3));
                    const double volume = std::fabs(det) / 6;
                    Vec3 g[4];
                    // Gradients of the linear test functions: g[1] . e1 = 1 while g[1] . e2 = g[1]
                    // . e3 = 0. The signed det is needed here, so that either corner orientation
                    // gives the right direction.
                    g[1] = (1 / det) * cross(e2, e3);
                    g[2] = (1 / det) * cross(e3, e1);
                    g[3] = (1 / det) * cross(e1, e2);
                    // The four test functions sum to 1, so their gradients sum to zero.
                    g[0] = -1.0 * ((g[1] + g[2]) + g[3]);
                    Vec3 interpolated{0, 0, 0};
                    for (unsigned a = 0; a < 4; ++a)
                        interpolated = interpolated + field[n[a]] * g[a];
                    const Vec3 exact = integrateGradient(primary, v, 4);
                    // The interpolated gradient is constant over the tetrahedron, so its integral
                    // is just volume times it.
                    const Vec3 excess = volume * interpolated - exact;
                    for (unsigned a = 0; a < 4; ++a)
                        y[n[a]] += factor * dot(g[a], excess);
                }
            }
}
