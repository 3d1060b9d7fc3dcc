// For tests and benchmarks: closed-form potentials of a unit current on the surface of simple grounds,
// the oracles that the forward model is measured against.
#pragma once

#include <cmath>
#include <numbers>

// Potential at distance r of unit current on the surface of a layer of rho1, t thick, over a half-space
// of rho2: the image series, summed until its terms no longer count.
inline double twoLayerSurfacePotential(double r, double rho1, double rho2, double t) {
    const double k = (rho2 - rho1) / (rho2 + rho1);
    double sum = 1 / r, kn = 1;
    for (int n = 1; n <= 20000 && std::fabs(kn) > 1e-17; ++n) {
        kn *= k;
        sum += 2 * kn / std::hypot(r, 2 * n * t);
    }
    return rho1 / (2 * std::numbers::pi) * sum;
}

// Potential at x = m of unit current at x = a, both on the surface of a ground of `left` ohm m for
// x < contact and `right` beyond: the contact's image for two points on one side, the transmitted field
// for points on either side.
inline double contactPotential(double a, double m, double left, double right, double contact = 5.5) {
    const double here = a < contact ? left : right, there = a < contact ? right : left;
    const double k = (there - here) / (there + here), r = std::fabs(a - m);
    if ((a < contact) == (m < contact))
        return here / (2 * std::numbers::pi) * (1 / r + k / std::fabs(2 * contact - a - m));
    return here * (1 + k) / (2 * std::numbers::pi * r);
}
