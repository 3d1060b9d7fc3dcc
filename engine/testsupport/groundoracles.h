// For tests and benchmarks: closed-form potentials of a unit current on the surface of simple grounds,
// the oracles that the forward model is measured against.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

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

// Potential at distance r of unit current on the surface of a stack of layers: resistivity[0] on top,
// thickness[i] the thickness of layer i, the last resistivity a half-space below the last thickness. The
// Hankel integral V = (1 / 2 pi) integral over lambda of T(lambda) J0(lambda r), T the stack's transformed
// resistivity at the surface (T = rho_i + ... by the recurrence from the half-space up), taken by adaptive
// Gauss-Legendre quadrature with rho[0] / r, the top layer's own field, taken out of it.
inline double layeredSurfacePotential(double r, const std::vector<double> &resistivity,
                                      const std::vector<double> &thickness) {
    const double rho1 = resistivity.front();
    auto transformed = [&](double lambda) { // T - rho1
        double t = resistivity.back();
        for (std::size_t i = thickness.size(); i-- > 0;) {
            const double th = std::tanh(lambda * thickness[i]), rho = resistivity[i];
            t = (t + rho * th) / (1 + t * th / rho);
        }
        return t - rho1;
    };
    auto integrand = [&](double lambda) { return transformed(lambda) * std::cyl_bessel_j(0.0, lambda * r); };
    static const double kNode[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                    -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                    0.7966664774136267,  0.9602898564975363};
    static const double kWeight[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                      0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                      0.2223810344533745, 0.1012285362903763};
    auto gauss = [&](double a, double b) {
        double sum = 0;
        for (int q = 0; q < 8; ++q)
            sum += kWeight[q] * integrand(0.5 * (a + b) + 0.5 * (b - a) * kNode[q]);
        return 0.5 * (b - a) * sum;
    };
    auto adaptive = [&](auto &self, double a, double b, double whole, int depth) -> double {
        const double m = 0.5 * (a + b), left = gauss(a, m), right = gauss(m, b);
        if (depth == 0 || std::fabs(left + right - whole) <= 1e-13 * rho1)
            return left + right;
        return self(self, a, m, left, depth - 1) + self(self, m, b, right, depth - 1);
    };
    // T - rho1 falls as exp(-2 lambda thickness[0]); the pieces are no longer than a quarter period of J0
    // and grow geometrically from 0, where T turns from the half-space's resistivity to rho1.
    const double end = 25 / thickness.front(),
                 piece = std::min(0.5 * std::numbers::pi / r, 0.25 / thickness.front());
    double sum = 0, a = 0;
    for (double b = 1e-9 * piece; a < end; a = b, b = std::min(b < piece ? 2 * b : b + piece, end))
        sum += adaptive(adaptive, a, b, gauss(a, b), 30);
    return (rho1 / r + sum) / (2 * std::numbers::pi);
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
