/*
 * Checks the starting model on small hand-built grids: the corners of sub-cells, the layered
 * background, and the box anomalies with their refusals. gridMesh lays out nodes and cell corners
 * as the model expects them, and the tests then fill the mesh through buildStartingModel or call
 * assignAnomalyValues on a separate target vector. Expected values are either written out as
 * formulas or come from referenceAnomalies, a slow direct sampling built on subCellCorner. That
 * helper leans on the function tested first, so a failure in the sub-cell test should be looked at
 * before a failure on the distorted grid.
 */
#include "engine/mesh/startmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// A grid as the grid builder leaves it before the top-first renumbering: node (i+1, j+1, k+1) at
// (x[i], y[j], z[k] + lift(x, y, k)), frame nodes at 0, cell corners 0-3 on plane k+2 (upper face)
// and 4-7 on plane k+1.
Mesh gridMesh(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
              const std::function<MeshPoint(std::size_t, std::size_t, std::size_t)> &shift = {}) {
    Mesh mesh;
    const std::size_t nx = x.count(), ny = y.count(), nz = z.count();
    // The node counts include one frame node at each end of an axis, the cell counts do not. Three
    // x values give 5 node columns and 2 cells along x.
    EXPECT_TRUE(mesh.allocate(nx + 2, ny + 2, nz + 2, nx - 1, ny - 1, nz - 1));
    // The loops below write only node indices 1 to nx, ny and nz, so the frame nodes get their
    // value from this fill.
    mesh.nodes.fill(0.0);
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i) {
                // An empty std::function tests as false, so a grid built without the argument
                // stays exactly on its axis values.
                MeshPoint d = shift ? shift(i, j, k) : MeshPoint{0, 0, 0};
                std::size_t n = mesh.nodeColumn(i + 1, j + 1, k + 1);
                mesh.nodes(0, n) = x[i] + d[0];
                mesh.nodes(1, n) = y[j] + d[1];
                mesh.nodes(2, n) = z[k] + d[2];
            }
    for (std::size_t k = 0; k + 1 < nz; ++k)
        for (std::size_t j = 0; j + 1 < ny; ++j)
            for (std::size_t i = 0; i + 1 < nx; ++i) {
                std::size_t c = mesh.cellColumn(i, j, k);
                // Bit 0 of r picks the x+ side, bit 1 the y+ side, and r < 4 the upper node plane.
                // For cell (0, 0, 0), r = 5 gives node (2, 1, 1): x+, y-, lower face.
                for (unsigned r = 0; r < 8; ++r)
                    mesh.cellCorners(r, c) = static_cast<std::int64_t>(
                        mesh.nodeColumn(i + 1 + (r & 1u), j + 1 + ((r >> 1) & 1u), k + (r < 4 ? 2 : 1)));
            }
    return mesh;
}

// The fixtures count on both ends being included: range(0, 2, 1) has to give 0, 1, 2, since the
// tests expect two cells from it.
DoubleVector range(double a, double b, double step) {
    DoubleVector v;
    v.fillRange(a, b, step);
    return v;
}

// The bounds are inclusive. Through anomalyTable the value is a resistivity or chargeability in
// data units; where a test calls assignAnomalyValues itself, the value goes into the target as it
// stands, without a reciprocal or scale.
struct Anomaly {
    bool flat;
    double x0, x1, y0, y1, z0, z1, value;
};

// One column per anomaly in the settings' layout (row 0 flag, rows 1-6 the box, row 7 the value).
DoubleMatrix anomalyTable(const std::vector<Anomaly> &list) {
    // An empty list returns the matrix without columns, which the model reads as no anomalies.
    DoubleMatrix m;
    for (const Anomaly &a : list)
        m.appendColumn(DoubleVector{a.flat ? 1.0 : 0.0, a.x0, a.x1, a.y0, a.y1, a.z0, a.z1, a.value});
    return m;
}

// The anomaly step taken straight from its description: every sampled sub-cell, its eight corners
// from subCellCorner, the last box holding all of them, the plain mean of the sub-cell values.
DoubleVector referenceAnomalies(const Mesh &mesh, const DoubleVector &x, const DoubleVector &y,
                                const DoubleVector &z, const std::vector<Anomaly> &list,
                                DoubleVector target) {
    // The cost is 24389 sub-cells times the boxes times up to eight corners for each cell, so this
    // is only fit for grids of a few cells.
    const std::size_t cx = mesh.cx, cy = mesh.cy, cz = mesh.cz;
    for (std::size_t k = 0; k < cz; ++k)
        for (std::size_t j = 0; j < cy; ++j)
            for (std::size_t i = 0; i < cx; ++i) {
                std::size_t cell = mesh.cellColumn(i, j, k);
                CellCornerPoints real, flat;
                // Both corner sets are prepared once per cell: real from the possibly shifted
                // nodes, flat from the bare axes. Each anomaly then chooses its set by its own
                // flag, so one cell can be tested against both geometries.
                for (unsigned r = 0; r < 8; ++r) {
                    auto node = static_cast<std::size_t>(mesh.cellCorners(r, cell));
                    real[r] = {mesh.nodes(0, node), mesh.nodes(1, node), mesh.nodes(2, node)};
                    flat[r] = {x[i + (r & 1u)], y[j + ((r >> 1) & 1u)], z[r < 4 ? k + 1 : k]};
                }
                double sum = 0;
                for (std::size_t c = 0; c < 29; ++c)
                    for (std::size_t b = 0; b < 29; ++b)
                        for (std::size_t a = 0; a < 29; ++a) {
                            // target[cell] still holds the starting value here, because it is
                            // overwritten only after all sub-cells of the cell are summed.
                            double value = target[cell];
                            // There is no early exit from this loop: a later box overwrites the
                            // value of an earlier one, which is how the last match in column order
                            // wins.
                            for (const Anomaly &an : list) {
                                bool inside = true;
                                // One corner outside is enough to reject the box, so the loop
                                // stops there. A sub-cell cut by a box face therefore counts as
                                // outside.
                                for (unsigned t = 0; t < 8 && inside; ++t) {
                                    MeshPoint p;
                                    subCellCorner(a, b, c, 30, t, an.flat ? flat : real, p);
                                    inside = an.x0 <= p[0] && p[0] <= an.x1 && an.y0 <= p[1] &&
                                             p[1] <= an.y1 && an.z0 <= p[2] && p[2] <= an.z1;
                                }
                                if (inside)
                                    value = an.value;
                            }
                            sum += value;
                        }
                // 24389 is 29 x 29 x 29. Summing that many terms rounds differently from a mix by
                // counts, so results are compared with a tolerance and not for equality.
                target[cell] = sum / 24389.0;
            }
    return target;
}

// The settings of the background, with the rest at their defaults.
StartModelOptions background(DoubleVector res, DoubleVector ip, double ipScale = 1000.0) {
    // The vectors are taken by value and moved in, so a test can pass brace lists directly.
    StartModelOptions s;
    s.backgroundRes = std::move(res);
    s.backgroundIp = std::move(ip);
    s.ipScale = ipScale;
    return s;
}

// ---- Sub-cell corners ----

TEST(StartModelSubCell, CornersOfTheUnitCubeAndTrilinearShape) {
    CellCornerPoints cube;
    for (unsigned r = 0; r < 8; ++r)
        cube[r] = {double(r & 1u), double((r >> 1) & 1u), r < 4 ? 1.0 : 0.0};
    // Worked case for (5, 2, 9) with type 6: the type is even, so u = 5/30; it is among 2, 3, 6,
    // 7, so v = 3/30; it is not below 4, so w = 9/30. On the unit cube the point is (u, v, w)
    // itself. The case (28, 28, 28) ends at 29/30, the far limit of the sampled region.
    struct Case {
        std::size_t a, b, c;
        unsigned type;
        MeshPoint expected;
    } cases[] = {
        {0, 0, 0, 0, {0, 0, 1.0 / 30}},
        {0, 0, 0, 7, {1.0 / 30, 1.0 / 30, 0}},
        {0, 0, 0, 4, {0, 0, 0}},
        {28, 28, 28, 3, {29.0 / 30, 29.0 / 30, 29.0 / 30}},
        {5, 2, 9, 6, {5.0 / 30, 3.0 / 30, 9.0 / 30}},
    };
    for (const Case &t : cases) {
        // Starting from -1, which no case expects, makes a coordinate that was never written fail
        // the comparison.
        MeshPoint p{-1, -1, -1};
        ASSERT_TRUE(subCellCorner(t.a, t.b, t.c, 30, t.type, cube, p));
        for (int d = 0; d < 3; ++d)
            EXPECT_DOUBLE_EQ(p[d], t.expected[d]) << t.a << t.b << t.c << " type " << t.type;
    }

    // A skewed cell: the upper face is lifted by 2 x + y, so the point follows the bilinear surface.
    CellCornerPoints skewed = cube;
    // The upper corners 0 to 3 end up at heights 1, 3, 2 and 4 while the lower face stays at 0.
    for (unsigned r = 0; r < 4; ++r)
        skewed[r][2] += 2 * skewed[r][0] + skewed[r][1];
    MeshPoint p;
    // u = (1 + 1) / 4, v = 2 / 4 and w = (3 + 1) / 4, so the point is the middle of the upper face
    // and its height is the mean of 1, 3, 2 and 4, which is 2.5.
    ASSERT_TRUE(subCellCorner(1, 2, 3, 4, 1, skewed, p)); // u = 0.5, v = 0.5, w = 1
    EXPECT_DOUBLE_EQ(p[2], 1 + 2 * 0.5 + 0.5);

    // Zero divisions and corner type 8 are the two refusals, and neither may touch the output.
    MeshPoint untouched{7, 7, 7};
    EXPECT_FALSE(subCellCorner(0, 0, 0, 0, 0, cube, untouched));
    EXPECT_FALSE(subCellCorner(0, 0, 0, 30, 8, cube, untouched));
    EXPECT_EQ(untouched, (MeshPoint{7, 7, 7}));
}

// ---- Layered background ----

TEST(StartModelBackground, LayersFromTheGroundDown) {
    // 24 cell layers (z levels 0 .. 24); surfaces at levels 0 (bottom), 12 (layer) and 20 (ground).
    Mesh mesh = gridMesh(range(0, 2, 1), range(0, 1, 1), range(0, 24, 1));
    // With levels 0, 12, 20 the walk gives the first value to k <= 20 and the second to k <= 12.
    // Layers 21 to 23 above the ground keep the first value from the initial fill. With a top
    // surface at 24 the walk has to start one surface lower; otherwise the second value would
    // reach up to k = 20. With four values, the third reaches p = 0 and covers only k = 0, and the
    // fourth finds no surface left.
    struct Case {
        const char *name;
        DoubleVector res, ip;
        IndexVector levels;
        bool top;
        std::function<double(std::size_t)> conductivity, chargeability;
    } cases[] = {
        {"one value everywhere",
         {50},
         {20},
         {0, 12, 20},
         false,
         [](std::size_t) { return 1.0 / 50; },
         [](std::size_t) { return 20.0 / 1000; }},
        {"layer under the ground",
         {100, 10},
         {5, 50},
         {0, 12, 20},
         false,
         [](std::size_t k) { return k <= 12 ? 0.1 : 0.01; },
         [](std::size_t k) { return k <= 12 ? 50.0 / 1000 : 5.0 / 1000; }},
        {"top surface added above the ground",
         {100, 10},
         {5, 50},
         {0, 12, 20, 24},
         true,
         [](std::size_t k) { return k <= 12 ? 0.1 : 0.01; },
         [](std::size_t k) { return k <= 12 ? 50.0 / 1000 : 5.0 / 1000; }},
        {"more values than surfaces: the bottom surface is the last",
         {100, 10, 1, 0.5},
         {1, 2, 3, 4},
         {0, 12, 20},
         false,
         [](std::size_t k) { return k == 0    ? 1.0
                                    : k <= 12 ? 0.1
                                              : 0.01; },
         [](std::size_t k) { return k == 0    ? 3.0 / 1000
                                    : k <= 12 ? 2.0 / 1000
                                              : 1.0 / 1000; }},
        {"only the ground's value when a single surface",
         {100, 10},
         {5, 50},
         {20},
         false,
         [](std::size_t) { return 0.01; },
         [](std::size_t) { return 5.0 / 1000; }},
    };
    // The mesh is shared by all cases, so a build that failed to refill a cell would leave the
    // previous case's value to be found here.
    for (const Case &c : cases) {
        JobContext job;
        ASSERT_TRUE(buildStartingModel(job, mesh, range(0, 2, 1), range(0, 1, 1), range(0, 24, 1), c.levels,
                                       c.top, DoubleMatrix(), DoubleMatrix(), background(c.res, c.ip)))
            << c.name;
        // Two cells along x, one along y and 24 along z: the arrays have to match the cell counts
        // without frame entries.
        ASSERT_EQ(mesh.conductivity.count(), 2u * 24);
        for (std::size_t k = 0; k < 24; ++k)
            for (std::size_t i = 0; i < 2; ++i) {
                std::size_t cell = mesh.cellColumn(i, 0, k);
                // Equality is exact on purpose: the model has to take the same single division as
                // the expected value.
                EXPECT_EQ(mesh.conductivity[cell], c.conductivity(k)) << c.name << " k " << k;
                EXPECT_EQ(mesh.chargeability[cell], c.chargeability(k)) << c.name << " k " << k;
                EXPECT_EQ(mesh.sensitivity[cell], -1.0);
            }
    }
}

TEST(StartModelBackground, ChargeabilityIsDividedByTheIpScale) {
    // 3 / 10 and 3 x (1 / 10) differ in the last bit: the model takes the quotient.
    Mesh mesh = gridMesh(range(0, 1, 1), range(0, 1, 1), range(0, 2, 1));
    JobContext job;
    // The flat box spans z from 1 to 2, which is the upper of the two cells. Cell 0 thus shows the
    // scaled background and cell 1 the scaled anomaly.
    DoubleMatrix ip = anomalyTable({{true, -1, 2, -1, 2, 1, 2, 7}});
    ASSERT_TRUE(buildStartingModel(job, mesh, range(0, 1, 1), range(0, 1, 1), range(0, 2, 1), {0, 2}, false,
                                   DoubleMatrix(), ip, background({100}, {3}, 10)));
    EXPECT_EQ(mesh.chargeability[0], 3.0 / 10);
    EXPECT_NE(mesh.chargeability[0], 3 * (1.0 / 10));
    EXPECT_EQ(mesh.chargeability[1], 7.0 / 10);
    // The resistivity table has no columns, so the chargeability box must leave both
    // conductivities at 1 / 100.
    EXPECT_EQ(mesh.conductivity, (DoubleVector{0.01, 0.01}));
}

// ---- Box anomalies ----

TEST(StartModelAnomalies, BoxOnCellFacesGivesItsValueExactlyInside) {
    // Uneven spacing so that the box faces are not at round parameters of the cells.
    const DoubleVector x{0, 0.7, 1.9, 3.0, 4.4, 5.0}, y{-2, -1.3, 0.1, 1.6, 2.0}, z{-6, -4.5, -3.3, -1.1, 0};
    Mesh mesh = gridMesh(x, y, z);
    // The nodes lie exactly on the axes here, so testing against the flat grid and against the
    // cell's own nodes must give the same result.
    for (bool flat : {false, true}) {
        JobContext job;
        // The box runs from x[1] to x[3], y[1] to y[3] and z[1] to z[3], which is cells 1 and 2 on
        // each axis. The chargeability box below covers cells 2 and 3 along x, all of y, and the
        // two lowest layers.
        DoubleMatrix res = anomalyTable({{flat, 0.7, 3.0, -1.3, 1.6, -4.5, -1.1, 3}});
        DoubleMatrix ip = anomalyTable({{flat, 1.9, 4.4, -2, 2.0, -6, -3.3, 40}});
        ASSERT_TRUE(buildStartingModel(job, mesh, x, y, z, {0, 4}, false, res, ip, background({100}, {10})));
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t j = 0; j < 4; ++j)
                for (std::size_t i = 0; i < 5; ++i) {
                    std::size_t cell = mesh.cellColumn(i, j, k);
                    bool inRes = i >= 1 && i <= 2 && j >= 1 && j <= 2 && k >= 1 && k <= 2;
                    bool inIp = i >= 2 && i <= 3 && k <= 1;
                    // Exact equality holds only because a cell whose sub-cells all agree takes
                    // that value directly; an average of equal terms could be off in the last bit.
                    EXPECT_EQ(mesh.conductivity[cell], inRes ? 1.0 / 3 : 1.0 / 100) << i << j << k;
                    EXPECT_EQ(mesh.chargeability[cell], inIp ? 40.0 / 1000 : 10.0 / 1000) << i << j << k;
                }
    }
}

TEST(StartModelAnomalies, PartlyCoveredCellsMixByVolume) {
    // One unit cell; boxes reach over it on every side but x. Of the 29 sampled sub-cell columns
    // along x, a box up to x = 0.5 holds the first 15 and a box from x = 0.5 the last 14.
    const DoubleVector x{0, 1}, y{0, 1}, z{0, 1};
    Mesh mesh = gridMesh(x, y, z);
    // Sub-cell a spans a/30 to (a + 1)/30, so a box up to 0.5 holds a = 0 to 14 and a box from 0.5
    // holds a = 15 to 28. The lower half thus gives (15 x 10 + 14 x 100) / 29, about 53.45, and
    // the upper half about 56.55. Whole cell then half gives (14 x 1 + 15 x 10) / 29, about 5.66.
    struct Case {
        const char *name;
        std::vector<Anomaly> boxes;
        double expected;
    } cases[] = {
        {"lower half", {{false, -5, 0.5, -5, 5, -5, 5, 10}}, 15.0 / 29 * 10 + 14.0 / 29 * 100},
        {"upper half", {{false, 0.5, 5, -5, 5, -5, 5, 10}}, 14.0 / 29 * 10 + 15.0 / 29 * 100},
        {"touching face only", {{false, 1, 5, -5, 5, -5, 5, 10}}, 100},
        {"whole cell then half: the later box wins its half",
         {{false, -5, 5, -5, 5, -5, 5, 10}, {false, 0.5, 5, -5, 5, -5, 5, 1}},
         14.0 / 29 * 1 + 15.0 / 29 * 10},
        {"half then whole cell: the whole cell wins",
         {{false, 0.5, 5, -5, 5, -5, 5, 1}, {false, -5, 5, -5, 5, -5, 5, 10}},
         10},
        {"two halves with the same value",
         {{false, -5, 0.5, -5, 5, -5, 5, 10}, {false, 0.5, 5, -5, 5, -5, 5, 10}},
         10},
    };
    for (const Case &c : cases) {
        // The cell starts at 100, so that is what every sub-cell outside the boxes contributes to
        // the mix.
        DoubleVector target{100};
        DoubleMatrix boxes;
        DoubleVector values;
        ByteVector flags;
        for (const Anomaly &a : c.boxes) {
            boxes.appendColumn(DoubleVector{a.x0, a.x1, a.y0, a.y1, a.z0, a.z1});
            values.append(a.value);
            flags.append(a.flat);
        }
        ASSERT_TRUE(assignAnomalyValues(mesh, 1, 1, 1, x, y, z, flags, boxes, values, target)) << c.name;
        EXPECT_NEAR(target[0], c.expected, 1e-12) << c.name;
    }
}

TEST(StartModelAnomalies, FlatGridBoxesIgnoreTheGround) {
    // A steep ground lifts every node by 3 x; a box at the flat levels of the top cell layer.
    const DoubleVector x{0, 1, 2, 3}, y{0, 1}, z{-2, -1, 0};
    // The lift is 0, 3, 6 and 9 at the four x positions, so the cells become sheared while the
    // axes passed to the model stay flat.
    Mesh mesh = gridMesh(x, y, z, [&](std::size_t i, std::size_t, std::size_t) {
        return MeshPoint{0, 0, 3 * x[i]};
    });
    for (bool flat : {true, false}) {
        JobContext job;
        DoubleMatrix res = anomalyTable({{flat, -1, 4, -1, 2, -1, 0, 1}});
        ASSERT_TRUE(buildStartingModel(job, mesh, x, y, z, {0, 2}, false, res, DoubleMatrix(),
                                       background({100}, {1})));
        auto at = [&](std::size_t i, std::size_t k) { return mesh.conductivity[mesh.cellColumn(i, 0, k)]; };
        for (std::size_t i = 0; i < 3; ++i) {
            if (flat) {
                // The whole top layer, nothing of the layer under it.
                EXPECT_EQ(at(i, 1), 1.0) << i;
                // The lower layer ends at z = -1, where the box begins. Sharing that face must not
                // bring any of the anomaly into it.
                EXPECT_EQ(at(i, 0), 0.01) << i;
            } else if (i == 0) {
                // Only the first column's cells reach into the box; the lifted others lie above it.
                for (std::size_t k = 0; k < 2; ++k) {
                    // The nodes of column 0 rise from their flat levels at x = 0 to 3 higher at x
                    // = 1, so both of its cells pass through z = -1 to 0 only in part and end
                    // strictly between the two values.
                    EXPECT_GT(at(i, k), 0.01) << k;
                    EXPECT_LT(at(i, k), 1.0) << k;
                }
            } else {
                // The lowest node of column 1 is at -2 + 3 = 1, already above the box top at 0.
                EXPECT_EQ(at(i, 1), 0.01) << i;
                EXPECT_EQ(at(i, 0), 0.01) << i;
            }
        }
    }
}

TEST(StartModelAnomalies, AgreesWithSubCellSamplingOnADistortedGrid) {
    const DoubleVector x{0, 1, 2.5, 3}, y{0, 0.8, 2}, z{-3, -2, -0.5, 0};
    // Every interior node moved by a different small amount in all three axes.
    Mesh mesh = gridMesh(x, y, z, [](std::size_t i, std::size_t j, std::size_t k) {
        // The sine of the indices gives a repeatable distortion, so a failure shows the same
        // numbers on every run.
        double s = std::sin(1.3 * double(i) + 2.1 * double(j) + 0.7 * double(k));
        return MeshPoint{0.2 * s, -0.15 * s, 0.3 * s + 0.1 * double(i)};
    });
    // Real-node and flat-grid boxes alternate, so the two corner sets have to be kept apart within
    // one call while column order still decides overlaps.
    const std::vector<Anomaly> list = {
        {false, 0.4, 2.2, -1, 1.1, -2.6, -0.3, 7},
        {true, 1.1, 3.5, 0.5, 3, -1.7, 1, 0.25},
        {false, -1, 0.9, 0.3, 1.4, -5, -1.2, 40},
        {true, 2.6, 2.7, 0.1, 0.2, -0.2, -0.1, 5}, // smaller than one sub-cell in x
    };
    // Each of the 18 cells starts at its own value, from 1.0 to 2.7, so mixing in the background
    // of a wrong cell would show.
    DoubleVector start;
    for (std::size_t c = 0; c < 3 * 2 * 3; ++c)
        start.append(1 + 0.1 * double(c));
    DoubleMatrix boxes;
    DoubleVector values;
    ByteVector flags;
    for (const Anomaly &a : list) {
        boxes.appendColumn(DoubleVector{a.x0, a.x1, a.y0, a.y1, a.z0, a.z1});
        values.append(a.value);
        flags.append(a.flat);
    }
    // The call writes in place; start is kept for the reference run and for counting the changed
    // cells.
    DoubleVector target = start;
    ASSERT_TRUE(assignAnomalyValues(mesh, 3, 2, 3, x, y, z, flags, boxes, values, target));
    DoubleVector expected = referenceAnomalies(mesh, x, y, z, list, start);
    int mixed = 0;
    for (std::size_t c = 0; c < target.count(); ++c) {
        // Summation order aside, one sub-cell decided differently would move a value by about 1e-4.
        EXPECT_NEAR(target[c], expected[c], 1e-9) << "cell " << c;
        mixed += target[c] != start[c];
    }
    EXPECT_GT(mixed, 5); // the fixture does exercise the anomalies
}

TEST(StartModelAnomalies, MismatchedShapesAreRefused) {
    const DoubleVector x{0, 1}, y{0, 1}, z{0, 1};
    Mesh mesh = gridMesh(x, y, z);
    DoubleMatrix box;
    box.appendColumn(DoubleVector{-1, 2, -1, 2, -1, 2});
    // The mesh has one cell and there is one box, so flags, values and target need one entry each
    // and an axis at least two. Each case breaks exactly one of these.
    struct Case {
        const char *name;
        ByteVector flags;
        DoubleVector values, target;
        DoubleVector zAxis;
    } cases[] = {
        {"flags short", {}, {5}, {1}, z},
        {"values long", {0, 0}, {5, 6}, {1}, z},
        {"target long", {0}, {5}, {1, 1}, z},
        {"axis short", {1}, {5}, {1}, {0}},
    };
    for (const Case &c : cases) {
        // Working on a copy lets the last check compare with c.target, which shows that a refusal
        // left the values alone.
        DoubleVector target = c.target;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(assignAnomalyValues(mesh, 1, 1, 1, x, y, c.zAxis, c.flags, box, c.values, target))
            << c.name;
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ERR: Error: Bad Parameter"), std::string::npos) << c.name;
        EXPECT_EQ(target, c.target) << c.name;
    }

    // Corner rows that name no node.
    mesh.cellCorners(5, 0) = -1;
    DoubleVector target{1};
    ::testing::internal::CaptureStdout();
    // With flag 0 the box is tested against the cell's own nodes, so the negative corner index has
    // to be refused before it is used to read a node.
    EXPECT_FALSE(assignAnomalyValues(mesh, 1, 1, 1, x, y, z, {0}, box, {5}, target));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(assignAnomalyValues(mesh, 1, 1, 1, x, y, z, {1}, box, {5}, target)); // flat: corners unused
    // The box reaches beyond the cell on all sides, so every sub-cell agrees and the result is
    // exactly 5.
    EXPECT_EQ(target, (DoubleVector{5}));
}

TEST(StartModelAnomalies, BadSettingsCancelTheJob) {
    const DoubleVector x{0, 1}, y{0, 1}, z{0, 1};
    // Seven rows hold the flag and the six bounds; row 7, the value, is absent although the table
    // has a column.
    DoubleMatrix shortTable;
    shortTable.appendColumn(DoubleVector{0, -1, 2, -1, 2, -1, 2}); // no value row
    struct Case {
        const char *name;
        StartModelOptions settings;
        DoubleMatrix res;
    } cases[] = {
        {"no background resistivity", background({}, {1}), DoubleMatrix()},
        {"no background chargeability", background({100}, {}), DoubleMatrix()},
        {"anomaly without its value", background({100}, {1}), shortTable},
    };
    // A new job for each case is needed: a job cancelled by an earlier case would make the cancel
    // check pass without proving anything.
    for (const Case &c : cases) {
        Mesh mesh = gridMesh(x, y, z);
        JobContext job;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(buildStartingModel(job, mesh, x, y, z, {0, 1}, false, c.res, DoubleMatrix(), c.settings))
            << c.name;
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ERR: Error: Bad Parameter"), std::string::npos) << c.name;
        EXPECT_TRUE(job.isCancelled()) << c.name;
    }
}

} // namespace
