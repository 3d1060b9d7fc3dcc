#include "mainapp/project/geomfactor.h"

#include <cmath>

namespace {

// The factor's constant: 4 x 3.1416, as every factor of the program carries it.
constexpr double FourPi = 4 * 3.1416;

struct Point {
    double x = 0, y = 0, z = 0, elevation = 0;
};

Point pole(const ProjectData &p, const Array2<std::int32_t> &quads, int q, int cableColumn) {
    const std::int32_t row = p.electrodeRow(quads(cableColumn, q), quads(cableColumn + 1, q));
    if (row < 0 || !p.ElecXYZ.allocated() || row > p.ElecXYZ.ub2() || p.ElecXYZ.ub1() < 4)
        return {};
    return {p.ElecXYZ(1, row), p.ElecXYZ(2, row), p.ElecXYZ(3, row), p.ElecXYZ(4, row)};
}

// 1/r(PQ) + 1/r'(PQ); NaN when a distance is 0.
double reciprocalPair(const Point &P, const Point &Q, bool flat) {
    const double dx = P.x - Q.x, dy = P.y - Q.y;
    if (flat) {
        const double r = std::sqrt(dx * dx + dy * dy);
        return r == 0 ? NAN : 2 / r;
    }
    const double dz = P.z - Q.z, dzImage = P.z + Q.z - 2 * P.elevation;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double rImage = std::sqrt(dx * dx + dy * dy + dzImage * dzImage);
    return r == 0 || rImage == 0 ? NAN : 1 / r + 1 / rImage;
}

} // namespace

Array1<double> funGeomFactor(const ProjectData &p, std::int32_t nQuad, const Array2<std::int32_t> &quads,
                             std::int16_t modelSwitch) {
    const bool flat = modelSwitch != 0;
    Array1<double> k(nQuad);
    for (int q = 1; q <= nQuad; ++q) {
        const Point A = pole(p, quads, q, 2), B = pole(p, quads, q, 4), M = pole(p, quads, q, 6),
                    N = pole(p, quads, q, 8);
        const double sum = reciprocalPair(A, M, flat) - reciprocalPair(A, N, flat) -
                           reciprocalPair(B, M, flat) + reciprocalPair(B, N, flat);
        const double factor = FourPi / sum;
        k(q) = std::isfinite(sum) && sum != 0 && std::isfinite(factor) ? factor : UncomputableFactor;
    }
    return k;
}
