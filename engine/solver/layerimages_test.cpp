#include "engine/solver/layerimages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testsupport/solverfixture.h"

namespace {

// A column of cells 0.25 m thick to 4 m and growing below, a few columns wide, with `resistivity[l]` from
// `top[l]` m down (top[0] = 0): each cell's conductivity the volume mix of the layers it holds, as the
// starting model's anomalies give it.
struct LayeredColumns {
    Mesh mesh;
    GroundPlane plane;

    LayeredColumns(const std::vector<double> &top, const std::vector<double> &resistivity) {
        const std::vector<double> down = downAxis(4, 0.25, 8, 1.5);
        buildRegularMesh(mesh, {-1, 0, 1, 2, 4, 8, 16}, {-1, 0, 1}, down);
        plane = groundPlane(mesh);
        for (std::size_t k = 0; k < mesh.cz; ++k) {
            const double upper = -down[k], lower = -down[k + 1];
            double mix = 0;
            for (std::size_t l = 0; l < top.size(); ++l) {
                const double from = std::max(upper, top[l]),
                             to = std::min(lower, l + 1 < top.size() ? top[l + 1] : lower);
                if (to > from)
                    mix += (to - from) / (lower - upper) / resistivity[l];
            }
            for (std::size_t j = 0; j < mesh.cy; ++j)
                for (std::size_t i = 0; i < mesh.cx; ++i)
                    mesh.conductivity[mesh.cellColumn(i, j, k)] = mix;
        }
    }
};

// The integral of f over [0, b] by the eight-point Gauss-Legendre rule on panels of `width` at most.
double layeredGroundQuadrature(const std::function<double(double)> &f, double b, double width) {
    constexpr double kNode[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                 0.9602898564975363};
    constexpr double kWeight[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                   0.1012285362903763};
    const auto panels = static_cast<int>(std::ceil(b / width));
    const double h = b / panels;
    double sum = 0;
    for (int p = 0; p < panels; ++p) {
        const double mid = h * (p + 0.5);
        for (int q = 0; q < 4; ++q)
            sum += h / 2 * kWeight[q] * (f(mid - h / 2 * kNode[q]) + f(mid + h / 2 * kNode[q]));
    }
    return sum;
}

// Cell c's weight's change with the conductivity of cell `beside` of its column, from its slopes by the
// reflections of the faces that cell bounds: q = (upper - lower) / (upper + lower) of the conductivities.
double slopeByCell(const ColumnImageWeights &weights, const std::vector<LayerInterface> &faces,
                   std::size_t beside, std::size_t c) {
    double slope = 0;
    for (std::size_t n = 0; n < faces.size(); ++n) {
        const LayerInterface &e = faces[n];
        const double sum = e.upper + e.lower;
        if (e.k - 1 == beside)
            slope += weights.slope(n, c) * 2 * e.lower / (sum * sum);
        else if (e.k == beside)
            slope -= weights.slope(n, c) * 2 * e.upper / (sum * sum);
    }
    return slope;
}

} // namespace

TEST(LayerImages, UnderOneInterfaceEachCellIsWeightedByItsTwoLayerImageSeries) {
    // 100 over 1000 ohm m at 2 m: above the interface 1 + sum over n of k^n ((R / R(d - 2nh))^5 + (R / R(d +
    // 2nh))^5), below it (1 - k) sum over n of k^n (R / R(d + 2nh))^5, R(z) = sqrt(r^2 + z^2). A bed of 10
    // ohm m from 1 to 2 m in 100, which the column closes again, is left to the mesh: its column reads the
    // series of its bottom alone (10 over 100), as a block's did before its top and its reference were read
    // with it (2.04 % off on average against 2.03 %).
    struct Case {
        std::vector<double> top, resistivity;
        double k, h;
    };
    for (const auto &[top, resistivity, k, h] :
         {Case{{0, 2}, {100, 1000}, 900.0 / 1100.0, 2}, Case{{0, 1, 2}, {100, 10, 100}, 0.09 / 0.11, 2}}) {
        LayeredColumns g(top, resistivity);
        const LayerImages images = layerImages(g.mesh, g.plane, g.mesh.conductivity);
        ASSERT_TRUE(images.any());
        const double source[3] = {0, 0, 0};
        ColumnImageWeights weights;
        for (std::size_t i = 0; i < g.mesh.cx; ++i) {
            weights.evaluate(g.mesh, images, i, 1, source, false);
            for (std::size_t c = 0; c < g.mesh.cz; ++c) {
                const CellPlace place = cellPlace(g.mesh, g.plane, source, i, 1, c);
                const double d = place.depth, rho2 = place.rho2;
                auto fifth = [&](double z) { return std::pow((rho2 + d * d) / (rho2 + z * z), 2.5); };
                double series = d < h ? 1 : 0, kn = 1;
                for (int n = 0; n < 20000; ++n, kn *= k)
                    series += d < h ? (n == 0 ? 0 : kn * (fifth(d - 2 * n * h) + fifth(d + 2 * n * h)))
                                    : (1 - k) * kn * fifth(d + 2 * n * h);
                EXPECT_NEAR(weights.factor(c), series - 1, 1e-6 * series)
                    << resistivity.size() << " layers, column " << i << ", cell " << c;
            }
        }
    }
}

TEST(LayerImages, TheSlopesAreTheDerivativeOfTheWeights) {
    // Interfaces in the step of their weight, conductive and resistive, with the whole stack closing (a bed
    // of 30 between 100 and more, a bed of 10 whose bottom is in its step) or opening on its basement in the
    // step (100 / 20 / 300); and a layer's bottom inside a cell, whose two faces merge in the steps of their
    // weights, under 100 ohm m and under a face right above it in its step (100 / 250, the merge partly held
    // back). The change of each cell's weight with the conductivity of a cell beside an interface is sum
    // over its interfaces f of slope(f) dk_f / dsigma, against central differences; a mixed cell is beside
    // both its faces, and moves the merged face's depth.
    struct Case {
        std::vector<double> top, resistivity;
        std::size_t faces;
    };
    for (const auto &[top, resistivity, faceCount] :
         {Case{{0, 1, 2, 3}, {100, 30, 1000, 300}, 3}, Case{{0, 1.5, 3}, {100, 20, 300}, 2},
          Case{{0, 1, 2}, {100, 10, 25}, 2}, Case{{0, 2.078}, {100, 500}, 2},
          Case{{0, 1.75, 2.078}, {100, 250, 2500}, 3}}) {
        LayeredColumns g(top, resistivity);
        const double source[3] = {0, 0, 0};
        const std::size_t i = 3, j = 1, cz = g.mesh.cz;
        LayerImages images = layerImages(g.mesh, g.plane, g.mesh.conductivity);
        ASSERT_TRUE(images.any());
        const std::vector<LayerInterface> faces = images.columns[i + g.mesh.cx * j];
        ASSERT_EQ(faces.size(), faceCount);
        ColumnImageWeights weights, moved;
        weights.evaluate(g.mesh, images, i, j, source, true);
        for (const LayerInterface &f : faces)
            for (const std::size_t beside : {f.k - 1, f.k}) {
                const std::size_t cell = g.mesh.cellColumn(i, j, beside);
                const double sigma = g.mesh.conductivity[cell], step = 1e-5 * sigma;
                std::vector<double> value[2];
                for (int side = 0; side < 2; ++side) {
                    DoubleVector conductivity = g.mesh.conductivity;
                    conductivity[cell] = sigma + (side == 0 ? -step : step);
                    moved.evaluate(g.mesh, layerImages(g.mesh, g.plane, conductivity), i, j, source, false);
                    for (std::size_t c = 0; c < cz; ++c)
                        value[side].push_back(moved.factor(c));
                }
                for (std::size_t c = 0; c < cz; ++c) {
                    const double slope = slopeByCell(weights, faces, beside, c);
                    const double difference = (value[1][c] - value[0][c]) / (2 * step);
                    EXPECT_NEAR(slope, difference, 1e-6 * (std::fabs(difference) + 1 / sigma))
                        << "cell " << c << ", changed cell " << beside;
                }
            }
    }
}

TEST(LayerImages, UnderManyFacesEachCellIsWeightedByTheLayeredGroundsIntegral) {
    // A cell of layer j at depth z and distance R = sqrt(r^2 + z^2) from the source takes, for a stack of
    // effective reflections c_f = a(|q_f|) q_f, W = s_j R^5 / (3 r^2) times the integral over lambda of
    // lambda^2 J2(lambda r) K_j(lambda) less 1, K_j the layers' multiple reflections (here by direct
    // quadrature), s_j the product over f < j of (1 - c_f) / (1 + c_f); with conductive faces, W of the
    // whole stack less (1 - b) W of the stack without its resistive faces, b = a of (1 - s_m) / (1 + s_m); a
    // conductive face above resistive ones first loses what of it the stack does not open on.
    // A face every half metre to 3 m, each five times as resistive below, and a rough column with a face
    // under nearly every cell, resistive and conductive, weighed whole and in their step; columns near the
    // source and further off.
    auto smoothStep = [](double q) {
        const double t = std::clamp((std::fabs(q) - 1.0 / 3.0) / (3.0 / 5.0 - 1.0 / 3.0), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    std::vector<double> resistive{10}, halfMetre{0};
    while (resistive.size() < 7) {
        resistive.push_back(5 * resistive.back());
        halfMetre.push_back(0.5 * static_cast<double>(halfMetre.size()));
    }
    std::vector<double> rough{100, 1000, 300, 3000, 30, 1000, 100, 30, 1000, 300, 3000, 150}, quarter;
    for (std::size_t l = 0; l < rough.size(); ++l)
        quarter.push_back(0.25 * static_cast<double>(l));
    for (const auto &[faceTops, resistivity] :
         {std::pair<std::vector<double>, std::vector<double>>{halfMetre, resistive}, {quarter, rough}}) {
        const std::vector<double> &top = faceTops; // a lambda below reads it, which a binding cannot be
        LayeredColumns g(top, resistivity);
        const LayerImages images = layerImages(g.mesh, g.plane, g.mesh.conductivity);
        const std::size_t m = top.size() - 1;
        std::vector<double> q(m), full(m), reference(m);
        bool conductive = false;
        for (std::size_t f = 0; f < m; ++f) {
            q[f] = (resistivity[f + 1] - resistivity[f]) / (resistivity[f + 1] + resistivity[f]);
            full[f] = smoothStep(q[f]) * q[f];
            conductive = conductive || q[f] < 0;
        }
        auto ratio = [&](const std::vector<double> &c, std::size_t layer) {
            double s = 1;
            for (std::size_t f = 0; f < layer; ++f)
                s *= (1 - c[f]) / (1 + c[f]);
            return s;
        };
        // A conductive face above resistive ones keeps 1 - W (1 - b) of its reflection, W = 1 less the
        // product of (1 - a) of those below it, b of the faces' own reflections.
        const double ownWhole = (1 - ratio(full, m)) / (1 + ratio(full, m)), ownOpen = smoothStep(ownWhole);
        for (std::size_t f = 0; f < m; ++f) {
            if (q[f] >= 0)
                continue;
            double keep = 1;
            for (std::size_t r = f + 1; r < m; ++r)
                if (q[r] > 0)
                    keep *= 1 - smoothStep(q[r]);
            full[f] *= 1 - (1 - keep) * (1 - ownOpen);
        }
        for (std::size_t f = 0; f < m; ++f)
            reference[f] = q[f] > 0 ? 0.0 : full[f];
        auto kernel = [&](const std::vector<double> &c, double lambda, std::size_t layer, double z) {
            std::vector<double> reflected(m + 1, 0.0), atTop(m + 1, 0.0);
            for (std::size_t f = m; f-- > 0;) {
                reflected[f] = (c[f] + atTop[f + 1]) / (1 + c[f] * atTop[f + 1]);
                atTop[f] = reflected[f] * std::exp(-2 * lambda * (top[f + 1] - top[f]));
            }
            double a = 1 / (1 - atTop[0]);
            for (std::size_t f = 0; f < layer; ++f)
                a *= (1 + reflected[f]) / (1 + atTop[f + 1]);
            const double rising =
                layer < m ? reflected[layer] * std::exp(-lambda * (2 * top[layer + 1] - z)) : 0.0;
            return a * (std::exp(-lambda * z) + rising);
        };
        const double whole = (1 - ratio(full, m)) / (1 + ratio(full, m)), open = smoothStep(whole),
                     source[3] = {0, 0, 0};
        ColumnImageWeights weights;
        for (const std::size_t i : {1, 3}) {
            ASSERT_EQ(images.columns[i + g.mesh.cx].size(), m);
            weights.evaluate(g.mesh, images, i, 1, source, false);
            for (std::size_t k = 0; k < g.mesh.cz; ++k) {
                const CellPlace place = cellPlace(g.mesh, g.plane, source, i, 1, k);
                const double z = place.depth, rho2 = place.rho2;
                std::size_t layer = 0;
                while (layer < m && z > top[layer + 1])
                    ++layer;
                const double r = std::sqrt(rho2), fifth = std::pow(rho2 + z * z, 2.5);
                auto weight = [&](const std::vector<double> &c) {
                    auto integrand = [&](double lambda) {
                        return lambda * lambda * std::cyl_bessel_j(2.0, lambda * r) *
                               kernel(c, lambda, layer, z);
                    };
                    return ratio(c, layer) * fifth / (3 * rho2) *
                               layeredGroundQuadrature(integrand, 50 / z, 0.25) -
                           1;
                };
                const double expected = weight(full) - (conductive ? (1 - open) * weight(reference) : 0.0);
                EXPECT_NEAR(weights.factor(k), expected, 1e-6 * (1 + std::fabs(expected)))
                    << "column " << i << ", cell " << k << " of " << m << " faces";
            }
        }
    }
}

TEST(LayerImages, InARoughColumnTheSlopesAreTheDerivativeOfTheWeights) {
    // A face under nearly every cell, resistive and conductive, weighed whole (ratios of 10 and more) and in
    // their step (3 and 3.3), the whole stack opening in the step (100 over 150 ohm m): each cell's change
    // with the conductivity of a cell beside a face against fourth-order central differences, near the
    // source (the trapezoid's cells) and further off.
    std::vector<double> top, resistivity{100, 1000, 300, 3000, 30, 1000, 100, 30, 1000, 300, 3000, 150};
    for (std::size_t l = 0; l < resistivity.size(); ++l)
        top.push_back(0.25 * static_cast<double>(l));
    LayeredColumns g(top, resistivity);
    const double source[3] = {0, 0, 0};
    for (const std::size_t i : {1, 3}) {
        const std::size_t j = 1, cz = g.mesh.cz;
        const LayerImages images = layerImages(g.mesh, g.plane, g.mesh.conductivity);
        const std::vector<LayerInterface> faces = images.columns[i + g.mesh.cx * j];
        ASSERT_EQ(faces.size(), resistivity.size() - 1);
        ColumnImageWeights weights, moved;
        weights.evaluate(g.mesh, images, i, j, source, true);
        for (const LayerInterface &f : faces)
            for (const std::size_t beside : {f.k - 1, f.k}) {
                const std::size_t cell = g.mesh.cellColumn(i, j, beside);
                const double sigma = g.mesh.conductivity[cell], step = 2e-4 * sigma;
                std::vector<double> difference(cz, 0.0);
                for (const auto &[times, factor] :
                     {std::pair(-2.0, 1.0), {-1.0, -8.0}, {1.0, 8.0}, {2.0, -1.0}}) {
                    DoubleVector conductivity = g.mesh.conductivity;
                    conductivity[cell] = sigma + times * step;
                    moved.evaluate(g.mesh, layerImages(g.mesh, g.plane, conductivity), i, j, source, false);
                    for (std::size_t c = 0; c < cz; ++c)
                        difference[c] += factor * moved.factor(c) / (12 * step);
                }
                for (std::size_t c = 0; c < cz; ++c) {
                    const double slope = slopeByCell(weights, faces, beside, c);
                    EXPECT_NEAR(slope, difference[c], 1e-9 * (std::fabs(difference[c]) + 1 / sigma))
                        << "column " << i << ", cell " << c << ", changed cell " << beside;
                }
            }
    }
}

TEST(LayerImages, AMixedCellsWeightsMoveLittleWhereItsFacesBeginAndEndToMerge) {
    // 100 over 1000 ohm m with the cell from 2 to 2.25 m between them: its faces merge from an upper
    // reflection of 1/3 (a ratio of 2) and fully from 3/7 (2.5). On either side of both, a change of the
    // cell's conductivity by 1e-8 moves every weight by about as much, as it does between them.
    LayeredColumns g({0, 2}, {100, 1000});
    const std::size_t mixed = 8, i = 3, j = 1;
    const double above = 0.01;
    ColumnImageWeights weights;
    for (double q : {1.0 / 3.0, 3.0 / 7.0, 0.38}) {
        const double sigma = above * (1 - q) / (1 + q);
        std::vector<double> value[3];
        for (int step = 0; step < 3; ++step) {
            DoubleVector conductivity = g.mesh.conductivity;
            for (std::size_t jj = 0; jj < g.mesh.cy; ++jj)
                for (std::size_t ii = 0; ii < g.mesh.cx; ++ii)
                    conductivity[g.mesh.cellColumn(ii, jj, mixed)] = sigma * (1 + 1e-8 * (step - 1));
            const LayerImages images = layerImages(g.mesh, g.plane, conductivity);
            ASSERT_FALSE(images.columns[i + g.mesh.cx * j].empty());
            weights.evaluate(g.mesh, images, i, j, std::array<double, 3>{0, 0, 0}.data(), false);
            for (std::size_t c = 0; c < g.mesh.cz; ++c)
                value[step].push_back(weights.factor(c));
        }
        for (std::size_t c = 0; c < g.mesh.cz; ++c)
            EXPECT_LT(std::fabs(value[2][c] - value[0][c]), 1e-6 * (std::fabs(value[1][c]) + 1))
                << "upper reflection " << q << ", cell " << c;
    }
}
