#include "engine/solver/layerimages.h"

#include <algorithm>
#include <array>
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
                double d = 0, rho2 = 0;
                cellPlace(g.mesh, g.plane, source, i, 1, c, d, rho2);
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
