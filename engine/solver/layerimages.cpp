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
    if (depth == 0 || std::sqrt(dot(d, d)) > 3 * size) {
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

// The weight of an interface of reflection k: 0 up to 1/3 (a resistivity ratio of 2), 1 from 3/5 (a ratio
// of 4), the smooth step between, so that it and its slope follow the model continuously.
constexpr double kReflectionFloor = 1.0 / 3.0, kReflectionFull = 3.0 / 5.0;

double interfaceWeight(double k) {
    if (!(k > kReflectionFloor))
        return 0;
    if (k >= kReflectionFull)
        return 1;
    const double t = (k - kReflectionFloor) / (kReflectionFull - kReflectionFloor);
    return t * t * (3 - 2 * t);
}

// (R(d) / R(z))^5 from the squares.
double fifth(double r0Squared, double rho2, double z) {
    const double q = r0Squared / (rho2 + z * z);
    return q * q * std::sqrt(q);
}

// What one interface adds to the weight of a cell at depth d and squared horizontal distance rho2.
double imageTerm(const LayerInterface &f, double rho2, double d) {
    const double k = f.reflection, h = f.depth, r0Squared = rho2 + d * d;
    double sum = 0, kn = 1;
    if (d < h) {
        kn = k;
        for (int n = 1; n < 2000 && kn > 1e-12; ++n, kn *= k)
            sum += kn * (fifth(r0Squared, rho2, d - 2 * n * h) + fifth(r0Squared, rho2, d + 2 * n * h));
        return f.weight * sum;
    }
    for (int n = 0; n < 2000 && kn > 1e-12; ++n, kn *= k)
        sum += kn * fifth(r0Squared, rho2, d + 2 * n * h);
    return f.weight * ((1 - k) * sum - 1);
}

} // namespace

LayerImages layerImages(const Mesh &mesh, const GroundPlane &plane, const DoubleVector &conductivity) {
    LayerImages images;
    if (!plane.found || plane.normal[0] != 0 || plane.normal[1] != 0 || mesh.cz < 2)
        return images;
    const double *nz = mesh.nodes.rowData(2);
    std::vector<std::vector<LayerInterface>> columns(mesh.cx * mesh.cy);
    bool any = false;
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i)
            for (std::size_t k = 1; k < mesh.cz; ++k) {
                const double upper = conductivity[mesh.cellColumn(i, j, k - 1)],
                             lower = conductivity[mesh.cellColumn(i, j, k)];
                const double reflection = (upper - lower) / (upper + lower);
                const double weight = interfaceWeight(reflection);
                if (weight == 0)
                    continue;
                const double depth = plane.offset - nz[mesh.cornerNodeColumn(i, j, k, 0)];
                columns[i + mesh.cx * j].push_back({k, depth, reflection, weight});
                any = true;
            }
    if (any)
        images.columns = std::move(columns);
    return images;
}

void addLayerImageResidual(const Mesh &mesh, const GroundPlane &plane, const LayerImages &images,
                           const HalfSpaceSource &primary, const double *field, double *y) {
    if (!images.any() || !primary.imageAtSource())
        return;
    const double *nx = mesh.nodes.rowData(0), *ny = mesh.nodes.rowData(1), *nz = mesh.nodes.rowData(2);
    const double *source = primary.source();
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i) {
            const std::vector<LayerInterface> &interfaces = images.columns[i + mesh.cx * j];
            if (interfaces.empty())
                continue;
            for (std::size_t k = 0; k < mesh.cz; ++k) {
                std::size_t node[8];
                for (unsigned corner = 0; corner < 8; ++corner)
                    node[corner] = mesh.cornerNodeColumn(i, j, k, corner);
                const double cx = 0.5 * (nx[node[0]] + nx[node[7]]) - source[0],
                             cy = 0.5 * (ny[node[0]] + ny[node[7]]) - source[1];
                const double d = plane.offset - 0.5 * (nz[node[0]] + nz[node[7]]);
                const double rho2 = cx * cx + cy * cy;
                double factor = 0;
                for (const LayerInterface &f : interfaces)
                    factor += imageTerm(f, rho2, d);
                if (factor == 0)
                    continue;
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
                        interpolated = interpolated + field[n[a]] * g[a];
                    const Vec3 excess = volume * interpolated - integrateGradient(primary, v, 4);
                    for (unsigned a = 0; a < 4; ++a)
                        y[n[a]] += factor * dot(g[a], excess);
                }
            }
        }
}
