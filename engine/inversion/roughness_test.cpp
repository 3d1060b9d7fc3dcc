/*
 * Checks the roughness product and the preconditioner against values worked out by a second route,
 * and the model transforms against a table of results. The helpers build a small grid, weights
 * that change from cell to cell, and constant or seeded vectors; roughness() reduces
 * addRoughnessGradient to the bare product R^T W_R R u. The spike, symmetry and preconditioner
 * tests rest on that helper, so a fault in the product can show in them as well.
 */
#include "engine/inversion/roughness.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "engine/inversion/dataweights.h"
#include "engine/inversion/transforms.h"

namespace {

// A mesh of cx x cy x cz cells; the roughness only reads the cell counts.
Mesh cellGrid(std::size_t cx, std::size_t cy, std::size_t cz) {
    Mesh mesh;
    // EXPECT and not ASSERT: GoogleTest's ASSERT macros return without a value, which a helper
    // that returns an object cannot do. A failure is recorded and the caller carries on.
    EXPECT_TRUE(mesh.allocate(cx + 3, cy + 3, cz + 3, cx, cy, cz));
    return mesh;
}

DoubleVector filled(std::size_t n, double value) {
    DoubleVector v;
    EXPECT_TRUE(v.allocate(n));
    v.fill(value);
    return v;
}

// The seed fixes the sequence, so a failing case can be repeated; different seeds give the tests
// independent vectors with entries of both signs.
DoubleVector randomVector(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    DoubleVector v = filled(n, 0.0);
    for (double &value : v)
        value = uniform(generator);
    return v;
}

// Weights that differ from cell to cell, so that a pair weighted by the wrong cell shows.
InversionState varyingWeights(const Mesh &mesh) {
    InversionState state;
    // The call sizes the three vectors; the ones it fills in are overwritten below. The X weight
    // rises with c and so is unique to its cell, while Y repeats after 5 cells and Z after 3.
    EXPECT_TRUE(initRoughnessWeights(mesh, 1, 1, 1, state));
    for (std::size_t c = 0; c < state.roughnessWeightX.count(); ++c) {
        state.roughnessWeightX[c] = 1.0 + 0.25 * static_cast<double>(c);
        state.roughnessWeightY[c] = 2.0 + 0.5 * static_cast<double>(c % 5);
        state.roughnessWeightZ[c] = 0.1 + 0.01 * static_cast<double>(c % 3);
    }
    return state;
}

// R^T W_R R u.
DoubleVector roughness(const Mesh &mesh, const InversionState &state, const DoubleVector &u) {
    DoubleVector zero = filled(u.count(), 0.0), out;
    // With f = 1, g = 0 and m0 = 0 the sum g + f x R^T W_R R (a - m0) leaves just the product.
    EXPECT_TRUE(addRoughnessGradient(1.0, u, zero, zero, state, mesh, out));
    return out;
}

TEST(RoughnessWeights, SizedToTheCellsAndFilledPerAxis) {
    Mesh mesh = cellGrid(4, 3, 2);
    InversionState state;
    ASSERT_TRUE(initRoughnessWeights(mesh, 1.0, 0.5, 0.1, state));
    // 4 x 3 x 2 = 24: the vectors have one entry per cell, including the last cells of an axis,
    // which have no upper neighbour there.
    ASSERT_EQ(state.roughnessWeightX.count(), 24u);
    ASSERT_EQ(state.roughnessWeightY.count(), 24u);
    ASSERT_EQ(state.roughnessWeightZ.count(), 24u);
    EXPECT_EQ(state.roughnessWeightX, filled(24, 1.0));
    EXPECT_EQ(state.roughnessWeightY, filled(24, 0.5));
    EXPECT_EQ(state.roughnessWeightZ, filled(24, 0.1));
}

TEST(RoughnessGradient, ConstantModelOrModelAtTheReferenceLeavesTheGradient) {
    Mesh mesh = cellGrid(4, 3, 3);
    InversionState state = varyingWeights(mesh);
    const DoubleVector g = randomVector(36, 1), a = randomVector(36, 2);
    DoubleVector out;
    // Equal neighbours give differences of exactly zero, so g must come back bit for bit, whatever
    // the weights and f. In the second call a - m0 is zero instead.
    ASSERT_TRUE(addRoughnessGradient(-7.5, filled(36, 3.25), g, filled(36, 0.0), state, mesh, out));
    EXPECT_EQ(out, g);
    ASSERT_TRUE(addRoughnessGradient(-7.5, a, g, a, state, mesh, out));
    EXPECT_EQ(out, g);
}

// u varies along x only: the x pairs give w_x (u[c] - u[c+1]) at c and its opposite at c+1, the y and z
// pairs nothing; so out[c] = g[c] + f (wx[c] (u[c] - u[c+1]) + wx[c-1] (u[c] - u[c-1])).
TEST(RoughnessGradient, ModelAlongOneAxisGivesTheWeightedDifferencesOfThatAxis) {
    const std::size_t cx = 5, cy = 3, cz = 2;
    Mesh mesh = cellGrid(cx, cy, cz);
    InversionState state = varyingWeights(mesh);
    const std::size_t n = cx * cy * cz;
    // The reference is 0.5 and not 0, so a product that left out m0 would still pass here, as a
    // constant shift cancels in the differences; what matters is that u - m0 is i^2.
    DoubleVector u = filled(n, 0.0), g = randomVector(n, 3), m0 = filled(n, 0.5);
    for (std::size_t k = 0; k < cz; ++k)
        for (std::size_t j = 0; j < cy; ++j)
            for (std::size_t i = 0; i < cx; ++i)
                u[mesh.cellColumn(i, j, k)] = 0.5 + static_cast<double>(i * i); // u - m0 = i^2
    const double f = 2.5;
    DoubleVector out = g;
    // g keeps its own copy of the start values, since out is overwritten while it serves as the
    // input gradient.
    ASSERT_TRUE(addRoughnessGradient(f, u, out, m0, state, mesh, out)); // in place
    for (std::size_t k = 0; k < cz; ++k)
        for (std::size_t j = 0; j < cy; ++j)
            for (std::size_t i = 0; i < cx; ++i) {
                const std::size_t c = mesh.cellColumn(i, j, k);
                const double di = static_cast<double>(i);
                double expected = 0;
                // Worked for i = 2, j = k = 0: wx[2] = 1.5 and wx[1] = 1.25, so expected = 1.5 x
                // (4 - 9) + 1.25 x (4 - 1) = -3.75, and out gains 2.5 x -3.75 = -9.375. The two
                // conditions drop the pair that would cross the grid's outside.
                if (i + 1 < cx)
                    expected += state.roughnessWeightX[c] * (di * di - (di + 1) * (di + 1));
                if (i > 0)
                    expected += state.roughnessWeightX[c - 1] * (di * di - (di - 1) * (di - 1));
                EXPECT_NEAR(out[c], g[c] + f * expected, 1e-12) << i << " " << j << " " << k;
            }
}

// Along y and z the same holds with the pair's lower cell's weight; checked on one cell's neighbours.
TEST(RoughnessGradient, EachAxisWeightsItsPairsByTheLowerCell) {
    const std::size_t cx = 3, cy = 3, cz = 3;
    Mesh mesh = cellGrid(cx, cy, cz);
    InversionState state = varyingWeights(mesh);
    const std::size_t centre = mesh.cellColumn(1, 1, 1);
    // A unit spike reads out one column of the operator: the diagonal at the centre and minus one
    // pair weight at each of the six neighbours. In cell order those lie 1, 3 (cx) and 9 (cx x cy)
    // entries away.
    DoubleVector spike = filled(27, 0.0);
    spike[centre] = 1.0;
    const DoubleVector out = roughness(mesh, state, spike);
    const auto &wx = state.roughnessWeightX, &wy = state.roughnessWeightY, &wz = state.roughnessWeightZ;
    // The centre is cell 13, the only one with both neighbours on each axis: 4.25 + 4 + 3.5 + 2 +
    // 0.11 + 0.11 = 13.97.
    EXPECT_DOUBLE_EQ(out[centre],
                     wx[centre] + wx[centre - 1] + wy[centre] + wy[centre - 3] + wz[centre] + wz[centre - 9]);
    EXPECT_DOUBLE_EQ(out[centre + 1], -wx[centre]);
    EXPECT_DOUBLE_EQ(out[centre - 1], -wx[centre - 1]);
    EXPECT_DOUBLE_EQ(out[centre + 3], -wy[centre]);
    EXPECT_DOUBLE_EQ(out[centre - 3], -wy[centre - 3]);
    EXPECT_DOUBLE_EQ(out[centre + 9], -wz[centre]);
    EXPECT_DOUBLE_EQ(out[centre - 9], -wz[centre - 9]);
    EXPECT_DOUBLE_EQ(out[mesh.cellColumn(0, 0, 0)], 0.0); // no pair with the centre
}

TEST(RoughnessGradient, OperatorIsSymmetricAndNeverNegative) {
    Mesh mesh = cellGrid(4, 3, 5);
    InversionState state = varyingWeights(mesh);
    for (unsigned seed = 0; seed < 4; ++seed) {
        const DoubleVector u = randomVector(60, 10 + seed), v = randomVector(60, 20 + seed);
        // Symmetry means u . (A v) = (A u) . v for any two vectors, so random pairs test it
        // without forming the matrix.
        const double uDotAv = dotProduct(u, roughness(mesh, state, v));
        const double auDotV = dotProduct(roughness(mesh, state, u), v);
        // The tolerance grows with the product, and the + 1 keeps it usable when the product is
        // close to zero.
        EXPECT_NEAR(uDotAv, auDotV, 1e-12 * (std::abs(uDotAv) + 1));
        // u . (A u) is the sum over the pairs of weight x difference squared, which cannot be
        // negative with these positive weights.
        EXPECT_GE(dotProduct(u, roughness(mesh, state, u)), 0.0);
    }
}

TEST(RoughnessGradient, SingleCellGridHasNoPairs) {
    Mesh mesh = cellGrid(1, 1, 1);
    InversionState state = varyingWeights(mesh);
    DoubleVector out;
    // With no neighbour there is no pair, so f = 3 has nothing to scale and g = 1.5 is returned
    // unchanged.
    ASSERT_TRUE(addRoughnessGradient(3.0, filled(1, 5.0), filled(1, 1.5), filled(1, 0.0), state, mesh, out));
    EXPECT_EQ(out, filled(1, 1.5));
    DoubleVector m;
    // The roughness diagonal is 0 here, so lambda = 10 has no effect and M is 1 / 2; the 1e-30 is
    // lost in rounding beside 2.
    ASSERT_TRUE(buildNormalPreconditioner(mesh, filled(1, 2.0), state, 10.0, m));
    EXPECT_EQ(m, filled(1, 1 / (2.0 + 1e-30)));
}

TEST(RoughnessGradient, ShortVectorIsRefused) {
    // 3 x 2 x 2 = 12 cells, so a vector of 11 is one entry short.
    Mesh mesh = cellGrid(3, 2, 2);
    InversionState state = varyingWeights(mesh);
    // Starts with three entries, so that the final check proves that old contents do not survive
    // the refusals.
    DoubleVector out = filled(3, 1.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        addRoughnessGradient(1.0, filled(11, 0.0), filled(12, 0.0), filled(12, 0.0), state, mesh, out));
    EXPECT_FALSE(buildNormalPreconditioner(mesh, filled(11, 0.0), state, 1.0, out));
    // One line per refused call, in call order; the capture must begin before the first of them.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERR: Error: Software Bug\r\nERR: Error: Software Bug\r\n");
    EXPECT_TRUE(out.isEmpty());
}

// M[c] = 1 / (D[c] + lambda r[c] + 1e-30) with r[c] the diagonal of R^T W_R R, read here as e_c . (A e_c).
TEST(NormalPreconditioner, InverseOfDataDiagonalPlusWeightedRoughnessDiagonal) {
    Mesh mesh = cellGrid(3, 4, 2);
    InversionState state = varyingWeights(mesh);
    const std::size_t n = 24;
    DoubleVector d = randomVector(n, 5);
    // The diagonal of J^T W^2 J is a sum of squares, so the random entries are made non-negative;
    // this also keeps the denominator above zero.
    for (double &value : d)
        value = std::abs(value);
    const double lambda = 3.5;
    DoubleVector m;
    ASSERT_TRUE(buildNormalPreconditioner(mesh, d, state, lambda, m));
    ASSERT_EQ(m.count(), n);
    for (std::size_t c = 0; c < n; ++c) {
        DoubleVector unit = filled(n, 0.0);
        unit[c] = 1.0;
        // Entry c of A e_c is the diagonal element, which gives r[c] by way of
        // addRoughnessGradient and not from the builder's own sum.
        const double r = roughness(mesh, state, unit)[c];
        // The tolerance is relative to m[c], as the entries differ in size with d and the weights.
        EXPECT_NEAR(m[c], 1 / (d[c] + lambda * r + 1e-30), 1e-14 * m[c]) << c;
    }
    // Without roughness and data the entry is 1e30.
    ASSERT_TRUE(buildNormalPreconditioner(mesh, filled(n, 0.0), state, 0.0, m));
    EXPECT_DOUBLE_EQ(m[7], 1e30);
}

// The table has values inside and beyond each limit. For 45 only the exponential clamps, giving
// exp(30), while the logarithm takes 45 as it is; 1e12 is cut in all three maps.
TEST(ModelTransforms, ClampThenMap) {
    struct Case {
        double in, log, exp, ip;
    } cases[] = {
        {0.0, std::log(1e-10), 1.0, 0.0},
        {-5.0, std::log(1e-10), std::exp(-5.0), -5.0},
        {0.01, std::log(0.01), std::exp(0.01), 0.01},
        {45.0, std::log(45.0), std::exp(30.0), 45.0},
        {-45.0, std::log(1e-10), std::exp(-30.0), -45.0},
        {1e12, std::log(1e10), std::exp(30.0), 1e10},
        {-1e9, std::log(1e-10), std::exp(-30.0), -1e8},
    };
    DoubleVector in;
    for (const Case &c : cases)
        in.append(c.in);
    const DoubleVector original = in;
    DoubleVector log, exp, ip;
    ASSERT_TRUE(logModelTransform(in, log));
    ASSERT_TRUE(ipModelTransform(in, ip));
    EXPECT_EQ(in, original);
    // Must run after the other two, because it clamps in itself: run first, it would hand them 30
    // in place of 45.
    ASSERT_TRUE(expModelTransform(in, exp));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_DOUBLE_EQ(log[i], cases[i].log) << i;
        EXPECT_DOUBLE_EQ(exp[i], cases[i].exp) << i;
        EXPECT_DOUBLE_EQ(ip[i], cases[i].ip) << i;
    }
    // The input holds the clamped values.
    EXPECT_EQ(in, (DoubleVector{0.0, -5.0, 0.01, 30.0, -30.0, 30.0, -30.0}));
}

} // namespace
