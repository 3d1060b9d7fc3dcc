#include "engine/solver/layerimages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/solver/elements.h"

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

// grad P at `at`.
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

// The integral of grad P over the tetrahedron v: the four-point rule of degree 2, or, while the tetrahedron
// lies within three times its longest edge of the source, the sum over its eight halves, down to `depth`
// levels.
Vec3 integrateGradient(const HalfSpaceSource &p, const Vec3 (&v)[4], int depth) {
    const double volume = std::fabs(dot(v[1] - v[0], cross(v[2] - v[0], v[3] - v[0]))) / 6;
    const Vec3 centre = 0.25 * (((v[0] + v[1]) + v[2]) + v[3]);
    const Vec3 src{p.source()[0], p.source()[1], p.source()[2]};
    double sizeSquared = 0; // of the longest edge
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            sizeSquared = std::max(sizeSquared, dot(v[a] - v[b], v[a] - v[b]));
    const Vec3 d = centre - src;
    if (depth == 0 || dot(d, d) > 9 * sizeSquared) {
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
    const Vec3 children[8][4] = {{v[0], m[0][1], m[0][2], m[0][3]},    {m[0][1], v[1], m[1][2], m[1][3]},
                                 {m[0][2], m[1][2], v[2], m[2][3]},    {m[0][3], m[1][3], m[2][3], v[3]},
                                 {m[0][1], m[0][2], m[0][3], m[1][3]}, {m[0][1], m[0][2], m[1][2], m[1][3]},
                                 {m[0][2], m[0][3], m[1][3], m[2][3]}, {m[0][2], m[1][2], m[1][3], m[2][3]}};
    Vec3 sum{0, 0, 0};
    for (const auto &child : children)
        sum = sum + integrateGradient(p, child, depth - 1);
    return sum;
}

// The interface weight: 0 up to a reflection of 1/3 (a resistivity ratio of 2), 1 from 3/5 (a ratio of 4),
// the smooth step between.
constexpr double kReflectionFloor = 1.0 / 3.0, kReflectionFull = 3.0 / 5.0;

void interfaceWeight(double k, double &weight, double &slope) {
    weight = slope = 0;
    if (!(k > kReflectionFloor))
        return;
    if (k >= kReflectionFull) {
        weight = 1;
        return;
    }
    const double width = kReflectionFull - kReflectionFloor, t = (k - kReflectionFloor) / width;
    weight = t * t * (3 - 2 * t);
    slope = 6 * t * (1 - t) / width;
}

// (R(d) / R(z))^5 from R(d)^2.
double fifth(double r0Squared, double rho2, double z) {
    const double q = r0Squared / (rho2 + z * z);
    return q * q * std::sqrt(q);
}

} // namespace

LayerImages layerImages(const Mesh &mesh, const GroundPlane &plane, const DoubleVector &conductivity) {
    LayerImages images;
    if (!plane.found || plane.normal[0] != 0 || plane.normal[1] != 0 || mesh.cz < 2)
        return images;
    images.plane = plane;
    const double *nz = mesh.nodes.rowData(2);
    std::vector<std::vector<LayerInterface>> columns(mesh.cx * mesh.cy);
    bool any = false;
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i)
            for (std::size_t k = 1; k < mesh.cz; ++k) {
                LayerInterface f;
                f.k = k;
                f.upper = conductivity[mesh.cellColumn(i, j, k - 1)];
                f.lower = conductivity[mesh.cellColumn(i, j, k)];
                f.reflection = (f.upper - f.lower) / (f.upper + f.lower);
                interfaceWeight(f.reflection, f.weight, f.weightSlope);
                if (f.weight == 0 && f.weightSlope == 0)
                    continue;
                f.depth = plane.offset - nz[mesh.cornerNodeColumn(i, j, k, 0)];
                columns[i + mesh.cx * j].push_back(f);
                any = true;
            }
    if (any)
        images.columns = std::move(columns);
    return images;
}

ImageSeries imageSeries(const LayerInterface &f, double rho2, double d) {
    const double k = f.reflection, h = f.depth, r0Squared = rho2 + d * d;
    // The terms fall with n both through k^n and through the distances; the sums stop once a term of
    // either adds less than 1e-9 (the weights are of order 1).
    ImageSeries s;
    double sum = 0, dSum = 0, kn = 1, knLess = 0; // k^n and n k^(n - 1)
    if (d < h) {
        for (int n = 1; n < 100000; ++n) {
            knLess = n * kn; // n k^(n - 1), kn still k^(n - 1)
            kn *= k;
            const double term = fifth(r0Squared, rho2, d - 2 * n * h) + fifth(r0Squared, rho2, d + 2 * n * h);
            sum += kn * term;
            dSum += knLess * term;
            if (knLess * term < 1e-9)
                break;
        }
        s.value = sum;
        s.slope = dSum;
        return s;
    }
    for (int n = 0; n < 100000; ++n) {
        const double term = fifth(r0Squared, rho2, d + 2 * n * h);
        sum += kn * term;
        dSum += knLess * term;
        if (n > 0 && knLess * term < 1e-9)
            break;
        knLess = (n + 1) * kn;
        kn *= k;
    }
    s.value = (1 - k) * sum - 1;
    s.slope = (1 - k) * dSum - sum;
    return s;
}

void cellPlace(const Mesh &mesh, const GroundPlane &plane, const double *source, std::size_t i, std::size_t j,
               std::size_t k, double &depth, double &rho2) {
    const std::size_t a = mesh.cornerNodeColumn(i, j, k, 0), b = mesh.cornerNodeColumn(i, j, k, 7);
    const double dx = 0.5 * (mesh.nodes(0, a) + mesh.nodes(0, b)) - source[0],
                 dy = 0.5 * (mesh.nodes(1, a) + mesh.nodes(1, b)) - source[1];
    depth = plane.offset - 0.5 * (mesh.nodes(2, a) + mesh.nodes(2, b));
    rho2 = dx * dx + dy * dy;
}

void cellResidual(const Mesh &mesh, const HalfSpaceSource &primary, std::size_t i, std::size_t j,
                  std::size_t k, double *residual) {
    const double *nx = mesh.nodes.rowData(0), *ny = mesh.nodes.rowData(1), *nz = mesh.nodes.rowData(2);
    double *e = residual;
    std::fill(e, e + 8, 0.0);
    std::size_t node[8];
    double atCorner[8]; // P, shared by the tetrahedra
    for (unsigned corner = 0; corner < 8; ++corner) {
        node[corner] = mesh.cornerNodeColumn(i, j, k, corner);
        atCorner[corner] = primary.atNode(node[corner]);
    }
    const auto &split = splitPattern(mesh.nodeParity[node[0]] == 1);
    for (unsigned t = 0; t < 5; ++t) {
        unsigned corner[4];
        Vec3 v[4];
        double value[4];
        bool atSource = false;
        for (unsigned a = 0; a < 4; ++a) {
            corner[a] = split[4 * t + a];
            const std::size_t n = node[corner[a]];
            v[a] = {nx[n], ny[n], nz[n]};
            value[a] = atCorner[corner[a]];
            atSource = atSource || n == primary.node();
        }
        if (atSource)
            continue;
        const Vec3 e1 = v[1] - v[0], e2 = v[2] - v[0], e3 = v[3] - v[0];
        const double det = dot(e1, cross(e2, e3));
        const double volume = std::fabs(det) / 6;
        Vec3 g[4];
        g[1] = (1 / det) * cross(e2, e3);
        g[2] = (1 / det) * cross(e3, e1);
        g[3] = (1 / det) * cross(e1, e2);
        g[0] = -1.0 * ((g[1] + g[2]) + g[3]);
        Vec3 interpolated{0, 0, 0};
        for (unsigned a = 0; a < 4; ++a)
            interpolated = interpolated + value[a] * g[a];
        const Vec3 excess = volume * interpolated - integrateGradient(primary, v, 2);
        for (unsigned a = 0; a < 4; ++a)
            e[corner[a]] += dot(g[a], excess);
    }
}

void addLayerImageResidual(const Mesh &mesh, const LayerImages &images, const HalfSpaceSource &primary,
                           double *y) {
    if (!images.any() || !primary.imageAtSource())
        return;
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i) {
            const std::vector<LayerInterface> &interfaces = images.columns[i + mesh.cx * j];
            if (interfaces.empty())
                continue;
            for (std::size_t k = 0; k < mesh.cz; ++k) {
                double depth, rho2;
                cellPlace(mesh, images.plane, primary.source(), i, j, k, depth, rho2);
                double factor = 0;
                for (const LayerInterface &f : interfaces)
                    factor += f.weight * imageSeries(f, rho2, depth).value;
                if (!(std::fabs(factor) > kNegligibleImageWeight))
                    continue;
                double residual[8];
                cellResidual(mesh, primary, i, j, k, residual);
                for (unsigned corner = 0; corner < 8; ++corner)
                    y[mesh.cornerNodeColumn(i, j, k, corner)] += factor * residual[corner];
            }
        }
}
