#include "engine/solver/layerimages.h"

#include <algorithm>
#include <cmath>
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

} // namespace

TEST(LayerImages, UnderOneInterfaceEachCellIsWeightedByItsTwoLayerImageSeries) {
    // 100 over 1000 ohm m at 2 m: above the interface 1 + sum over n of k^n ((R / R(d - 2nh))^5 + (R / R(d +
    // 2nh))^5), below it (1 - k) sum over n of k^n (R / R(d + 2nh))^5, R(z) = sqrt(r^2 + z^2).
    LayeredColumns g({0, 2}, {100, 1000});
    const LayerImages images = layerImages(g.mesh, g.plane, g.mesh.conductivity);
    ASSERT_TRUE(images.any());
    const double source[3] = {0, 0, 0}, k = 900.0 / 1100.0, h = 2;
    ColumnImageWeights weights;
    for (std::size_t i = 0; i < g.mesh.cx; ++i) {
        weights.evaluate(g.mesh, images, i, 1, source, false);
        for (std::size_t c = 0; c < g.mesh.cz; ++c) {
            double d = 0, rho2 = 0;
            cellPlace(g.mesh, g.plane, source, i, 1, c, d, rho2);
            auto fifth = [&](double z) { return std::pow((rho2 + d * d) / (rho2 + z * z), 2.5); };
            double series = d < h ? 1 : 0, kn = 1;
            for (int n = 0; n < 20000; ++n, kn *= k)
                series += d < h ? (n == 0 ? 0 : kn * (fifth(d - 2 * n * h) + fifth(d + 2 * n * h)))
                                : (1 - k) * kn * fifth(d + 2 * n * h);
            EXPECT_NEAR(weights.factor(c), series - 1, 1e-6 * series) << "column " << i << ", cell " << c;
        }
    }
}

TEST(LayerImages, TheSlopesAreTheDerivativeOfTheWeights) {
    // Interfaces in the step of their weight, conductive and resistive, with the whole stack closing (a bed
    // of 30 between 100 and more) or opening on its basement in the step (100 / 20 / 300); and a layer's
    // bottom inside a cell, whose two faces merge in the steps of their weights, under 100 ohm m and under a
    // face right above it in its step (100 / 250, the merge partly held back). The change of each cell's
    // weight with the conductivity of a cell beside an interface is sum over its interfaces f of slope(f)
    // dk_f / dsigma, against central differences; a mixed cell is beside both its faces, and moves the
    // merged face's depth.
    struct Case {
        std::vector<double> top, resistivity;
        std::size_t faces;
    };
    for (const auto &[top, resistivity, faceCount] :
         {Case{{0, 1, 2, 3}, {100, 30, 1000, 300}, 3}, Case{{0, 1.5, 3}, {100, 20, 300}, 2},
          Case{{0, 2.078}, {100, 500}, 2}, Case{{0, 1.75, 2.078}, {100, 250, 2500}, 3}}) {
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
                    double slope = 0;
                    for (std::size_t n = 0; n < faces.size(); ++n) {
                        const LayerInterface &e = faces[n];
                        const double sum = e.upper + e.lower;
                        if (e.k - 1 == beside)
                            slope += weights.slope(n, c) * 2 * e.lower / (sum * sum);
                        else if (e.k == beside)
                            slope -= weights.slope(n, c) * 2 * e.upper / (sum * sum);
                    }
                    const double difference = (value[1][c] - value[0][c]) / (2 * step);
                    EXPECT_NEAR(slope, difference, 1e-6 * (std::fabs(difference) + 1 / sigma))
                        << "cell " << c << ", changed cell " << beside;
                }
            }
    }
}
