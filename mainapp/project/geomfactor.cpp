/*
 * Turns pole positions into factors one quadrupole at a time: the four current-potential pairs
 * become signed reciprocal terms, and the constant is divided by their sum. A zero distance yields
 * NaN, which survives the sum and is replaced only at the end. No state passes between
 * quadrupoles, so one bad entry leaves the others intact.
 */
#include "mainapp/project/geomfactor.h"

#include <cmath>

namespace {

// The factor's constant: 4 x 3.1416, as every factor of the program carries it.
constexpr double kFourPi = 4 * 3.1416;

struct Point {
    double x = 0, y = 0, z = 0, elevation = 0;
};

Point place(const ProjectData &p, const QuadrupoleTable &quads, int q, int pole) {
    const std::int32_t row = p.electrodeRow(quads.cable(q, pole), quads.electrode(q, pole));
    if (row < 0 || !p.electrodes.allocated() || row > p.electrodes.ub())
        return {};
    return {p.electrodes.x(row), p.electrodes.y(row), p.electrodes.z(row), p.electrodes.elevation(row)};
}

// 1/r(PQ) + 1/r'(PQ); NaN when a distance is 0.
double reciprocalPair(const Point &first, const Point &second, bool flat) {
    const double dx = first.x - second.x, dy = first.y - second.y;
    if (flat) {
        const double r = std::sqrt(dx * dx + dy * dy);
        return r == 0 ? NAN : 2 / r;
    }
    // The first point's image lies at 2 * elevation - z, so argument order matters; z -5,
    // elevation 5 and second z 5 make both differences -10.
    const double dz = first.z - second.z, dzImage = first.z + second.z - 2 * first.elevation;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double rImage = std::sqrt(dx * dx + dy * dy + dzImage * dzImage);
    return r == 0 || rImage == 0 ? NAN : 1 / r + 1 / rImage;
}

} // namespace

Array1<double> computeGeometricFactors(const ProjectData &p, std::int32_t nQuad, const QuadrupoleTable &quads,
                                       std::int16_t modelSwitch) {
    const bool flat = modelSwitch != 0;
    Array1<double> k(nQuad);
    for (int q = 1; q <= nQuad; ++q) {
        const Point poleA = place(p, quads, q, kPoleA), poleB = place(p, quads, q, kPoleB),
                    poleM = place(p, quads, q, kPoleM), poleN = place(p, quads, q, kPoleN);
        // Flat, with A, M, N, B at x = 0, 1, 2, 3: 2 - 1 - 1 + 2 = 2, giving 6.2832.
        const double sum = reciprocalPair(poleA, poleM, flat) - reciprocalPair(poleA, poleN, flat) -
                           reciprocalPair(poleB, poleM, flat) + reciprocalPair(poleB, poleN, flat);
        const double factor = kFourPi / sum;
        // A tiny nonzero sum can still overflow the division, hence the second finiteness test.
        k(q) = std::isfinite(sum) && sum != 0 && std::isfinite(factor) ? factor : kUncomputableFactor;
    }
    return k;
}
