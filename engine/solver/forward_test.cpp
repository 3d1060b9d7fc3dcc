#include "engine/solver/forward.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/config/failing_allocation_test.h"
#include "engine/core/interpreter.h"
#include "engine/solver/forwardsolve.h"
#include "engine/solver/jacobian.h"
#include "engine/testsupport/groundoracles.h"
#include "engine/testsupport/solverfixture.h"
#include "engine/testsupport/testsurvey.h"

namespace {

using Quad = std::array<std::int64_t, 4>; // A, B, M, N

// Surface electrodes at x = 0, 2, ..., 12 on y = 0, and quadrupoles whose electrodes are at least
// 2 m apart.
const std::vector<Quad> kLineQuads = {
    {0, 3, 1, 2}, // Wenner, a = 2
    {0, 6, 2, 4}, // Wenner, a = 4
    {0, 1, 2, 3}, // dipole-dipole, n = 1
    {0, 1, 3, 4}, // dipole-dipole, n = 2
    {0, 1, 4, 5}, // dipole-dipole, n = 3
    {0, 5, 2, 3}, // Schlumberger
    {1, 6, 3, 5},
};

// A half-space of 100 ohm m under a line of electrodes; cell size h in the core, padding reaching
// some 80 m beyond it.
void buildLineSurvey(TestSurvey &s, double h, const std::vector<Quad> &quads = kLineQuads) {
    int pads = h < 1 ? 10 : 8;
    buildRegularMesh(s.mesh, paddedAxis(-2, 14, h, pads, 1.5), paddedAxis(-3, 3, h, pads, 1.5),
                     downAxis(5, h, pads, 1.5));
    for (int e = 0; e <= 6; ++e)
        addSurfaceElectrode(s.electrodes, 2.0 * e, 0.0);
    for (const Quad &q : quads)
        addQuad(s.data, q[0], q[1], q[2], q[3]);
}

bool runForward(TestSurvey &s, WorkerLimit *limit = nullptr, bool skip = false,
                ForwardUse use = ForwardUse::Plain) {
    JobContext job;
    return runForwardModel(job, s.options, skip ? TxElectrodes::SkipWithoutRx : TxElectrodes::All, use,
                           s.problem(), s.mesh.conductivity, s.mesh.chargeability, limit);
}

// Largest relative error of K x R against 100 ohm m.
double worstApparentError(TestSurvey &s) {
    double worst = 0;
    for (std::size_t q = 0; q < s.data.count; ++q) {
        double k = halfSpaceFactor(s.electrodes, s.data.quadrupoles(0, q), s.data.quadrupoles(1, q),
                                   s.data.quadrupoles(2, q), s.data.quadrupoles(3, q));
        worst = std::max(worst, std::fabs(k * s.workspace.calcResistance[q] - 100) / 100);
    }
    return worst;
}

// Every other cell twice as conductive, so that no electrode's closed-form start is its solution.
void checkerboard(TestSurvey &s) {
    for (std::size_t c = 0; c < s.mesh.conductivity.count(); c += 2)
        s.mesh.conductivity[c] *= 2;
}

// A conductive cell beside the first electrode: the fields of the far electrodes start within the
// tolerance of 1e-7 and take no lane, the near ones iterate.
void cellBesideFirstElectrode(TestSurvey &s) {
    const double *x = s.mesh.nodes.rowData(0), *y = s.mesh.nodes.rowData(1);
    for (std::size_t j = 0; j < s.mesh.cy; ++j)
        for (std::size_t i = 0; i < s.mesh.cx; ++i) {
            const std::size_t corner = s.mesh.cornerNodeColumn(i, j, 0, 0);
            if (x[corner] == 0 && y[corner] == 0)
                s.mesh.conductivity[s.mesh.cellColumn(i, j, 0)] *= 1.001;
        }
}

TEST(ForwardModel, UniformGroundGivesItsResistivityOnCoarseAndFineCells) {
    // Cells of one and two electrode steps; before the closed-form start the 2 m dipoles read some
    // 15 % high on 1 m cells.
    // Every field keeps its start, also when only the fields of paired electrodes are solved (as an
    // inversion's trials solve them): the model reads every quadrupole here through both dipoles, so every
    // electrode is solved.
    for (double h : {1.0, 0.5})
        for (bool skip : {false, true}) {
            TestSurvey s;
            buildLineSurvey(s, h);
            WorkerLimit limit(4);
            std::string console = captureConsole([&] {
                EXPECT_TRUE(runForward(s, &limit, skip, skip ? ForwardUse::InInversion : ForwardUse::Plain));
            });
            EXPECT_TRUE(linesWith(console, "ERR: ").empty());
            EXPECT_LT(worstApparentError(s), 1e-6) << "cells of " << h << " m";
            const std::vector<std::string> lines = linesWith(console, "FME: ");
            EXPECT_EQ(lines.size(), 7u) << "one line per solved electrode";
            for (const std::string &line : lines)
                EXPECT_NE(line.find(" 0 "), std::string::npos) << line;
        }
}

// Transfer resistance of a surface quadrupole on a layer of resistivity rho1 and thickness t over a
// half-space of rho2 (the image series of a surface point source).
double twoLayerResistance(const ElectrodeSet &e, const Quad &q, double rho1, double rho2, double t) {
    auto potential = [&](std::int64_t a, std::int64_t m) {
        auto u = static_cast<std::size_t>(a), v = static_cast<std::size_t>(m);
        return twoLayerSurfacePotential(std::hypot(e.x[u] - e.x[v], e.y[u] - e.y[v]), rho1, rho2, t);
    };
    return potential(q[0], q[2]) - potential(q[0], q[3]) - potential(q[1], q[2]) + potential(q[1], q[3]);
}

// 100 ohm m down to `depth`, `below` S/m under it.
void setLayer(TestSurvey &s, double depth, double below) {
    const double *z = s.mesh.nodes.rowData(2);
    for (std::size_t k = 0; k < s.mesh.cz; ++k)
        for (std::size_t j = 0; j < s.mesh.cy; ++j)
            for (std::size_t i = 0; i < s.mesh.cx; ++i)
                s.mesh.conductivity[s.mesh.cellColumn(i, j, k)] =
                    z[s.mesh.cornerNodeColumn(i, j, k, 0)] > -depth + 1e-9 ? 0.01 : below;
}

// Twelve surface electrodes 1 m apart from x = 0 with the quadrupoles.
void addTwelveElectrodeLine(TestSurvey &s, const std::vector<Quad> &quads) {
    for (int e = 0; e < 12; ++e)
        addSurfaceElectrode(s.electrodes, e, 0.0);
    for (const Quad &q : quads)
        addQuad(s.data, q[0], q[1], q[2], q[3]);
}

TEST(ForwardModel, TwoLayerGroundMatchesItsImageSeries) {
    // 100 ohm m over a conductive and over a resistive half-space at 2 m, under electrodes 2 m apart on
    // 1 m cells; point sources read 4 to 18 % high here.
    for (double rho2 : {20.0, 500.0}) {
        TestSurvey s;
        buildLineSurvey(s, 1.0);
        setLayer(s, 2, 1 / rho2);
        captureConsole([&] { ASSERT_TRUE(runForward(s)); });
        for (std::size_t q = 0; q < kLineQuads.size(); ++q)
            EXPECT_NEAR(s.workspace.calcResistance[q] /
                            twoLayerResistance(s.electrodes, kLineQuads[q], 100, rho2, 2),
                        1.0, 0.01)
                << "100 over " << rho2 << " ohm m, quadrupole " << q;
    }
}

TEST(ForwardModel, AValueMovesLittleWhereAnInterfaceBeginsAndEndsToCount) {
    // The images of an interface count from a resistivity ratio of 2 across it and fully from 4: on either
    // side of both, a change of the basement's resistivity by 1e-6 moves every value by about as much.
    for (double ratio : {2.0, 4.0}) {
        std::vector<double> values[3];
        for (int step = 0; step < 3; ++step) {
            TestSurvey s;
            buildLineSurvey(s, 1.0);
            setLayer(s, 2, 1 / (100 * ratio * (1 + 1e-6 * (step - 1))));
            s.options.solve.tolerance = 1e-12;
            s.options.solve.maxIterations = 5000;
            captureConsole([&] { ASSERT_TRUE(runForward(s)); });
            for (std::size_t q = 0; q < kLineQuads.size(); ++q)
                values[step].push_back(s.workspace.calcResistance[q]);
        }
        for (std::size_t q = 0; q < kLineQuads.size(); ++q)
            for (int step = 0; step < 2; ++step)
                EXPECT_LT(std::fabs(values[step + 1][q] / values[step][q] - 1), 2e-6)
                    << "ratio " << ratio << ", quadrupole " << q << ", step " << step;
    }
}

// Node coordinates from `from` to `to` in steps of `step`, then nodes 0.5, 1, 2 and 4 m beyond each end:
// the first cell outside is four times an eighth-metre step.
std::vector<double> axisWithCoarseEnds(double from, double to, double step) {
    std::vector<double> out;
    for (double d : {4.0, 2.0, 1.0, 0.5})
        out.push_back(from - d);
    for (int i = 0, n = static_cast<int>(std::lround((to - from) / step)); i <= n; ++i)
        out.push_back(from + step * i);
    for (double d : {0.5, 1.0, 2.0, 4.0})
        out.push_back(to + d);
    return out;
}

TEST(ForwardModel, AQuadrupoleBesideLargerCellsIsReadThroughItsDipoleThere) {
    // Twelve electrodes 1 m apart on eighth-metre cells that end at the last electrodes in cells four times
    // larger, over 100 ohm m on 10 ohm m at 1 m. Read through the fields of A and B, the dipole-dipoles
    // whose M and N sit at an end of the line were 9.5 % low; through those of M and N all are within 4 %.
    const std::vector<Quad> quads = {{4, 5, 10, 11}, {5, 6, 10, 11}, {3, 4, 10, 11}, {0, 1, 6, 7},
                                     {0, 1, 5, 6},   {2, 4, 8, 10},  {3, 5, 9, 11}};
    TestSurvey s;
    buildRegularMesh(s.mesh, axisWithCoarseEnds(0, 11, 0.125), axisWithCoarseEnds(-0.5, 0.5, 0.125),
                     downAxis(1.875, 0.125, 4, 2));
    addTwelveElectrodeLine(s, quads);
    setLayer(s, 1, 0.1);
    captureConsole([&] { ASSERT_TRUE(runForward(s)); });
    for (std::size_t q = 0; q < quads.size(); ++q)
        EXPECT_NEAR(s.workspace.calcResistance[q] / twoLayerResistance(s.electrodes, quads[q], 100, 10, 1),
                    1.0, 0.05)
            << "quadrupole " << quads[q][0] << " " << quads[q][1] << " " << quads[q][2] << " " << quads[q][3];
}

TEST(ForwardModel, OverAResistiveBasementOnCellsGrowingBelowTheLayerTheImagesAreRead) {
    // Twelve electrodes 1 m apart on eighth-metre cells down to 1.875 m, where 100 ohm m ends on 1000 ohm m
    // and the cells grow from 0.5 m to 8 m, as they do beside the line. The mesh's residual of each source's
    // closed form alone, without that of the layer's images, read the dipole-dipoles up to 44 % high.
    auto axis = [](double from, double to, double step) {
        std::vector<double> out;
        const std::vector<double> pads = {0.5, 1, 2, 4, 8};
        double at = from;
        for (double pad : pads)
            at -= pad;
        for (auto p = pads.rbegin(); p != pads.rend(); ++p) {
            out.push_back(at);
            at += *p;
        }
        for (int i = 0, n = static_cast<int>(std::lround((to - from) / step)); i <= n; ++i)
            out.push_back(from + step * i);
        at = to;
        for (double pad : pads)
            out.push_back(at += pad);
        return out;
    };
    std::vector<double> down;
    for (int i = 0; i <= 15; ++i)
        down.push_back(-0.125 * i);
    for (double at = -1.875; double pad : {0.5, 1.0, 2.0, 4.0, 8.0})
        down.push_back(at -= pad);
    const std::vector<Quad> quads = {{0, 1, 2, 3}, {0, 1, 4, 5},   {0, 1, 6, 7}, {2, 3, 9, 10},
                                     {1, 2, 8, 9}, {4, 5, 10, 11}, {0, 3, 6, 9}, {2, 5, 8, 11}};
    {
        TestSurvey s;
        buildRegularMesh(s.mesh, axis(0, 11, 0.125), axis(-0.5, 0.5, 0.125), down);
        addTwelveElectrodeLine(s, quads);
        setLayer(s, 1.875, 0.001);
        captureConsole([&] { ASSERT_TRUE(runForward(s)); });
        for (std::size_t q = 0; q < quads.size(); ++q)
            EXPECT_NEAR(s.workspace.calcResistance[q] /
                            twoLayerResistance(s.electrodes, quads[q], 100, 1000, 1.875),
                        1.0, 0.02)
                << "quadrupole " << quads[q][0] << " " << quads[q][1] << " " << quads[q][2] << " "
                << quads[q][3];
    }
}

TEST(ForwardModel, AnInterfaceInsideTheTopCellIsReadAsTheGroundTheCellsHold) {
    // Twelve electrodes 1 m apart on half-metre cells under a top cell of 0.34 m, over 1000 ohm m: a top
    // cell of 100 ohm m, and one of the volume mix of 100 ohm m to 0.25 m and 1000 ohm m below, as the
    // starting model gives a cell that an interface crosses. The ground such cells hold is the mixed value
    // over 1000 ohm m at the top cell's bottom, whatever interface gave the mix, and the images read it as
    // closely as the unmixed one: within 2 %, and on average under half of what the mesh's residual of the
    // sources' closed form alone reads. No rule of the mesh and the model could tell the two tops apart
    // from a layer of their own value, so none leaves the images out of either.
    const double top = 0.340893502864543, mixed = (0.25 / 100 + (top - 0.25) / 1000) / top;
    std::vector<double> down = {0};
    for (double at = top; at < 1.9; at += 0.5)
        down.push_back(-at);
    for (double at = -down.back(), pad = 1; pad <= 16; pad *= 2)
        down.push_back(-(at += pad));
    const std::vector<Quad> quads = {{0, 1, 2, 3}, {3, 4, 5, 6},   {0, 1, 3, 4}, {2, 3, 6, 7},
                                     {0, 1, 5, 6}, {4, 5, 10, 11}, {0, 2, 4, 6}, {3, 5, 9, 11},
                                     {0, 3, 1, 2}, {4, 7, 5, 6},   {0, 6, 2, 4}, {2, 11, 5, 8}};
    for (const double upper : {0.01, mixed}) {
        double worst[2] = {}, mean[2] = {};
        for (const bool images : {true, false}) {
            TestSurvey s;
            buildRegularMesh(s.mesh, paddedAxis(-1, 12, 0.5, 8, 1.6), paddedAxis(-1, 1, 0.5, 8, 1.6), down);
            addTwelveElectrodeLine(s, quads);
            setLayer(s, top, 0.001);
            for (std::size_t j = 0; j < s.mesh.cy; ++j)
                for (std::size_t i = 0; i < s.mesh.cx; ++i)
                    s.mesh.conductivity[s.mesh.cellColumn(i, j, 0)] = upper;
            s.options.solve.layerImages = images;
            captureConsole([&] { ASSERT_TRUE(runForward(s)); });
            const int side = images ? 0 : 1;
            for (std::size_t q = 0; q < quads.size(); ++q) {
                const double series = twoLayerResistance(s.electrodes, quads[q], 1 / upper, 1000, top),
                             off = std::fabs(s.workspace.calcResistance[q] / series - 1);
                worst[side] = std::max(worst[side], off);
                mean[side] += off / static_cast<double>(quads.size());
            }
        }
        EXPECT_LT(worst[0], 0.02) << "top cell " << 1 / upper << " ohm m";
        EXPECT_LT(mean[0], 0.5 * mean[1]) << "top cell " << 1 / upper << " ohm m";
    }
}

// Geometric factor of a quadrupole of buried electrodes in a half-space: each potential has the image of
// its source in the ground surface.
double buriedHalfSpaceFactor(const ElectrodeSet &e, const Quad &q) {
    auto potential = [&](std::int64_t a, std::int64_t m) {
        auto u = static_cast<std::size_t>(a), v = static_cast<std::size_t>(m);
        return 1 / std::hypot(e.x[u] - e.x[v], e.y[u] - e.y[v], e.z[u] - e.z[v]) +
               1 / std::hypot(e.x[u] - e.x[v], e.y[u] - e.y[v], e.z[u] + e.z[v]);
    };
    return 4 * std::numbers::pi /
           (potential(q[0], q[2]) - potential(q[0], q[3]) - potential(q[1], q[2]) + potential(q[1], q[3]));
}

TEST(ForwardModel, BoreholeElectrodesOnAUniformGroundReadItsResistivity) {
    // Two boreholes 8 m apart with electrodes at 1 to 8 m depth and three surface electrodes between
    // them, on 1 m cells: in-hole, cross-hole and surface-to-hole quadrupoles. Each buried source's
    // closed-form field carries its image in the ground surface; point sources read up to 10 % off here.
    TestSurvey s;
    buildRegularMesh(s.mesh, paddedAxis(-3, 11, 1.0, 8, 1.5), paddedAxis(-4, 4, 1.0, 8, 1.5),
                     downAxis(11, 1.0, 8, 1.5));
    for (double x : {0.0, 8.0})
        for (int depth = 1; depth <= 8; ++depth)
            addSurfaceElectrode(s.electrodes, x, 0.0, -depth);
    for (double x : {2.0, 4.0, 6.0})
        addSurfaceElectrode(s.electrodes, x, 0.0);
    const std::vector<Quad> quads = {
        {0, 3, 1, 2},    {4, 5, 6, 7},   {1, 2, 5, 6},   // in-hole: Wenner, dipole-dipole n = 1 and n = 3
        {0, 1, 8, 9},    {3, 4, 12, 13}, {2, 6, 10, 14}, // cross-hole: level, one step apart, spread
        {16, 18, 3, 11}, {0, 8, 16, 17},                 // surface to holes and holes to surface
    };
    for (const Quad &q : quads)
        addQuad(s.data, q[0], q[1], q[2], q[3]);
    std::string console = captureConsole([&] { EXPECT_TRUE(runForward(s)); });
    EXPECT_TRUE(linesWith(console, "ERR: ").empty());
    for (std::size_t q = 0; q < quads.size(); ++q)
        EXPECT_NEAR(buriedHalfSpaceFactor(s.electrodes, quads[q]) * s.workspace.calcResistance[q], 100, 1e-4)
            << "quadrupole " << q;
}

// Lifts every node column and electrode of the survey by lift(x).
void liftGround(TestSurvey &s, const std::function<double(double)> &lift) {
    for (std::size_t node = 0; node < s.mesh.nodes.columns(); ++node)
        s.mesh.nodes(2, node) += lift(s.mesh.nodes(0, node));
    for (std::size_t e = 0; e < s.electrodes.count; ++e) {
        s.electrodes.z[e] += lift(s.electrodes.x[e]);
        s.electrodes.terrainElevation[e] = s.electrodes.z[e];
    }
}

// A hill 1 m high and 6 m wide under the middle of the line.
double hill(double x) {
    const double c = std::cos(std::numbers::pi * (x - 6) / 6);
    return std::fabs(x - 6) < 3 ? c * c : 0.0;
}

TEST(ForwardModel, OnAHillHalfMetreCellsReadLikeQuarterMetreOnesAndSeeTheHill) {
    // A uniform ground under a hill: each electrode's closed form takes the plane of the ground at its
    // column, and its flux through the hill leaves the right-hand side; nothing tells the two dipoles of
    // a quadrupole apart, and both read it. The two meshes agree within 1.3 % (1.9 % read through one
    // dipole, 4.4 % with point sources at the nodes), and the hill moves the values up to 35 % off those
    // of a flat ground, which the closed form alone would give on both meshes.
    TestSurvey coarse, fine;
    buildLineSurvey(coarse, 0.5);
    buildLineSurvey(fine, 0.25);
    for (TestSurvey *s : {&coarse, &fine}) {
        liftGround(*s, hill);
        captureConsole([&] { ASSERT_TRUE(runForward(*s)); });
    }
    double hillEffect = 0;
    for (std::size_t q = 0; q < kLineQuads.size(); ++q) {
        EXPECT_NEAR(coarse.workspace.calcResistance[q] / fine.workspace.calcResistance[q], 1.0, 0.015) << q;
        const Quad &quad = kLineQuads[q];
        const double flat = 100 / halfSpaceFactor(fine.electrodes, quad[0], quad[1], quad[2], quad[3]);
        hillEffect = std::max(hillEffect, std::fabs(fine.workspace.calcResistance[q] / flat - 1));
    }
    EXPECT_GT(hillEffect, 0.2);
}

TEST(ForwardModel, AGroundOffItsPlaneByATenthOfAMillimetreReadsLikeThePlanarOne) {
    // One top node beside the middle electrode raised by 0.1 mm, on a uniform and a layered ground.
    // Point sources read up to 17 % (uniform) and 19 % (layered) off the planar values here.
    for (bool layered : {false, true}) {
        TestSurvey planar, raised;
        for (TestSurvey *s : {&planar, &raised}) {
            buildLineSurvey(*s, 1.0);
            if (layered)
                for (std::size_t k = 2; k < s->mesh.cz; ++k)
                    for (std::size_t c = 0; c < s->mesh.cx * s->mesh.cy; ++c)
                        s->mesh.conductivity[k * s->mesh.cx * s->mesh.cy + c] = 0.1;
        }
        const double *x = raised.mesh.nodes.rowData(0), *y = raised.mesh.nodes.rowData(1);
        for (std::size_t j = 1; j + 1 < raised.mesh.ny; ++j)
            for (std::size_t i = 1; i + 1 < raised.mesh.nx; ++i) {
                const std::size_t node = raised.mesh.nodeColumn(i, j, 1);
                if (x[node] == 7 && y[node] == 0)
                    raised.mesh.nodes(2, node) += 1e-4;
            }
        for (TestSurvey *s : {&planar, &raised})
            captureConsole([&] { ASSERT_TRUE(runForward(*s)); });
        for (std::size_t q = 0; q < kLineQuads.size(); ++q)
            EXPECT_NEAR(raised.workspace.calcResistance[q] / planar.workspace.calcResistance[q], 1.0, 2e-4)
                << (layered ? "layered, " : "uniform, ") << q;
    }
}

TEST(ForwardModel, LineOnAVerticalContactReadsTheMeanConductivity) {
    // The line runs along the contact of two quarter-spaces, so that every electrode's node touches
    // cells of both: each potential is that of a half-space of the mean conductivity, and
    // K R = 2 / (sigma1 + sigma2). Point sources read up to 17 % high here.
    for (double ratio : {5.0, 0.2}) {
        TestSurvey s;
        buildLineSurvey(s, 1.0);
        const double *y = s.mesh.nodes.rowData(1);
        for (std::size_t k = 0; k < s.mesh.cz; ++k)
            for (std::size_t j = 0; j < s.mesh.cy; ++j)
                for (std::size_t i = 0; i < s.mesh.cx; ++i)
                    if (y[s.mesh.cornerNodeColumn(i, j, k, 0)] >= 0)
                        s.mesh.conductivity[s.mesh.cellColumn(i, j, k)] = 0.01 * ratio;
        captureConsole([&] { ASSERT_TRUE(runForward(s)); });
        for (std::size_t q = 0; q < s.data.count; ++q) {
            const double k = halfSpaceFactor(s.electrodes, s.data.quadrupoles(0, q), s.data.quadrupoles(1, q),
                                             s.data.quadrupoles(2, q), s.data.quadrupoles(3, q));
            EXPECT_NEAR(k * s.workspace.calcResistance[q] * (0.01 + 0.01 * ratio) / 2, 1.0, 1e-3)
                << "conductivity ratio " << ratio << ", quadrupole " << q;
        }
    }
}

TEST(ForwardModel, AQuadrupoleDoesNotDependOnTheRestOfTheDataSet) {
    // More quadrupoles on the last electrodes reorder the electrodes by use; on a ground that is not
    // uniform each quadrupole still reads the same fields at the same nodes. The mixed boundary keeps
    // its reference point (as in an inversion), which otherwise follows the data set.
    std::vector<Quad> more = kLineQuads;
    for (std::int64_t a = 3; a < 6; ++a)
        more.push_back({6, a, 5, 4});
    TestSurvey alone, among;
    buildLineSurvey(alone, 1.0);
    buildLineSurvey(among, 1.0, more);
    checkerboard(alone);
    checkerboard(among);
    captureConsole([&] {
        ASSERT_TRUE(runForward(alone, nullptr, true));
        among.workspace.dataCentroid = alone.workspace.dataCentroid;
        among.workspace.centroidFixed = true;
        ASSERT_TRUE(runForward(among, nullptr, true));
    });
    for (std::size_t q = 0; q < kLineQuads.size(); ++q)
        EXPECT_NEAR(among.workspace.calcResistance[q], alone.workspace.calcResistance[q],
                    1e-12 * std::fabs(alone.workspace.calcResistance[q]))
            << "quadrupole " << q;
}

// Twelve surface electrodes 1 m apart at x = 0 .. 11 on half-metre cells (the spacing UPDATESETTINGS
// MESH derives), listed in `order` (order[row] is the electrode at x = order[row]); dipole-dipole
// (a = 1, 2, n = 1 to 6) and Wenner (a = 1 to 3) along the line, by position, whatever the list order.
// The ground is `left` ohm m for x < 5.5 and `right` beyond: a vertical contact across the line.
void buildContactSurvey(TestSurvey &s, const std::vector<int> &order, double left, double right) {
    buildRegularMesh(s.mesh, paddedAxis(-3, 14, 0.5, 10, 1.5), paddedAxis(-3, 3, 0.5, 10, 1.5),
                     downAxis(5, 0.5, 10, 1.5));
    std::vector<std::int64_t> rowOf(order.size());
    for (std::size_t row = 0; row < order.size(); ++row) {
        addSurfaceElectrode(s.electrodes, order[row], 0.0);
        rowOf[static_cast<std::size_t>(order[row])] = static_cast<std::int64_t>(row);
    }
    auto quad = [&](int a, int b, int m, int n) {
        addQuad(s.data, rowOf[static_cast<std::size_t>(a)], rowOf[static_cast<std::size_t>(b)],
                rowOf[static_cast<std::size_t>(m)], rowOf[static_cast<std::size_t>(n)]);
    };
    for (int d = 1; d <= 2; ++d)
        for (int n = 1; n <= 6; ++n)
            for (int a = 0; a + (n + 2) * d < 12; ++a)
                quad(a, a + d, a + d + n * d, a + 2 * d + n * d);
    for (int w = 1; w <= 3; ++w)
        for (int a = 0; a + 3 * w < 12; ++a)
            quad(a, a + 3 * w, a + w, a + 2 * w);
    const double *x = s.mesh.nodes.rowData(0);
    for (std::size_t k = 0; k < s.mesh.cz; ++k)
        for (std::size_t j = 0; j < s.mesh.cy; ++j)
            for (std::size_t i = 0; i < s.mesh.cx; ++i)
                s.mesh.conductivity[s.mesh.cellColumn(i, j, k)] =
                    1 / (x[s.mesh.cornerNodeColumn(i, j, k, 0)] < 5.5 ? left : right);
}

std::vector<int> ascending(int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

TEST(ForwardModel, VerticalContactAcrossTheLineReadsItsImageInEitherElectrodeOrder) {
    // Read through the field of the electrode listed first, the quadrupole 5 6 7 8 read 4.8 % off with
    // the rows as given and 48 % with them reversed. Whichever the order and the side of the resistive
    // ground, every quadrupole is now within 5 %.
    std::vector<int> reversed = ascending(12);
    std::reverse(reversed.begin(), reversed.end());
    for (const auto &[left, right] : {std::pair{100.0, 10.0}, std::pair{10.0, 100.0}})
        for (const std::vector<int> &order : {ascending(12), reversed}) {
            TestSurvey s;
            buildContactSurvey(s, order, left, right);
            captureConsole([&] { ASSERT_TRUE(runForward(s)); });
            for (std::size_t q = 0; q < s.data.count; ++q) {
                auto at = [&](std::size_t slot) { return s.electrodes.x[s.data.quadrupoles(slot, q)]; };
                const double oracle = contactPotential(at(0), at(2), left, right) -
                                      contactPotential(at(0), at(3), left, right) -
                                      contactPotential(at(1), at(2), left, right) +
                                      contactPotential(at(1), at(3), left, right);
                EXPECT_NEAR(s.workspace.calcResistance[q] / oracle, 1.0, 0.05)
                    << left << " | " << right << " ohm m, rows " << (order[0] == 0 ? "as given" : "reversed")
                    << ", quadrupole " << at(0) << " " << at(1) << " " << at(2) << " " << at(3);
            }
        }
}

// The centre of cell (i, j, k).
std::array<double, 3> cellCentre(const Mesh &mesh, std::size_t i, std::size_t j, std::size_t k) {
    std::array<double, 3> centre{};
    for (unsigned c = 0; c < 8; ++c)
        for (std::size_t axis = 0; axis < 3; ++axis)
            centre[axis] += mesh.nodes(axis, mesh.cornerNodeColumn(i, j, k, c)) / 8;
    return centre;
}

TEST(ForwardModel, AValueMovesLittleWhereTheGroundsOfItsDipolesTie) {
    // Twelve electrodes 1 m apart over 100 ohm m, a block of R ohm m at x 1.5 to 3.5 m and one of 20 ohm m
    // at x 5.5 to 7.5 m (1 m down, 2 m across): at R = 20 the grounds around the dipoles of 2 3 6 7 tie.
    // Read through the dipole in the more resistive ground alone, a change of 2e-6 in R tipped the reading
    // from one dipole to the other, and the value jumped by 2.5 %; the weights now change smoothly.
    std::vector<double> values;
    for (double r : {20 - 2e-6, 20.0, 20 + 2e-6}) {
        TestSurvey s;
        buildContactSurvey(s, ascending(12), 100, 100);
        s.data.clear();
        addQuad(s.data, 1, 2, 5, 6);
        for (std::size_t k = 0; k < s.mesh.cz; ++k)
            for (std::size_t j = 0; j < s.mesh.cy; ++j)
                for (std::size_t i = 0; i < s.mesh.cx; ++i) {
                    const auto [x, y, z] = cellCentre(s.mesh, i, j, k);
                    if (std::fabs(y) < 1 && z > -1)
                        for (const auto &[from, rho] : {std::pair{1.5, r}, std::pair{5.5, 20.0}})
                            if (x > from && x < from + 2)
                                s.mesh.conductivity[s.mesh.cellColumn(i, j, k)] = 1 / rho;
                }
        s.options.solve.tolerance = 1e-12;
        s.options.solve.maxIterations = 5000;
        captureConsole([&] { ASSERT_TRUE(runForward(s)); });
        values.push_back(s.workspace.calcResistance[0]);
    }
    EXPECT_NEAR(values[0] / values[1], 1.0, 1e-5);
    EXPECT_NEAR(values[2] / values[1], 1.0, 1e-5);
}

TEST(ForwardModel, PermutedElectrodeRowsChangeNoValueOrSensitivity) {
    // The same survey with its electrode rows reversed and shuffled: every transfer resistance, J v,
    // J' u and the sensitivities' column sums to the bit. Over a contact and a checkerboard, and on a
    // uniform hill, where nothing tells the two dipoles of a quadrupole apart and both read it.
    std::vector<int> reversed = ascending(12);
    std::reverse(reversed.begin(), reversed.end());
    const std::vector<int> shuffled = {7, 2, 11, 0, 5, 9, 3, 10, 1, 6, 4, 8};
    for (bool onHill : {false, true}) {
        auto build = [onHill](TestSurvey &s, const std::vector<int> &order) {
            if (onHill) {
                buildContactSurvey(s, order, 100, 100);
                liftGround(s, hill);
            } else {
                buildContactSurvey(s, order, 100, 10);
                checkerboard(s);
            }
        };
        TestSurvey given;
        build(given, ascending(12));
        captureConsole([&] { ASSERT_TRUE(runForward(given)); });
        if (onHill) {
            EXPECT_EQ(pairFields(given.workspace).pairCount, 8 * given.data.count);
        }
        const std::size_t cells = given.mesh.conductivity.count();
        DoubleVector v, u, weights;
        ASSERT_TRUE(v.allocate(cells) && u.allocate(given.data.count) && weights.allocate(given.data.count));
        for (std::size_t c = 0; c < cells; ++c)
            v[c] = std::sin(0.7 * static_cast<double>(c));
        for (std::size_t q = 0; q < given.data.count; ++q) {
            u[q] = std::cos(1.3 * static_cast<double>(q));
            weights[q] = 1 + 0.01 * static_cast<double>(q);
        }
        DoubleVector jv, jtu, diagonal;
        ASSERT_TRUE(jacobianTimesVector(given.problem(), given.mesh.conductivity, v, jv));
        ASSERT_TRUE(jacobianTransposeTimesVector(given.problem(), u, given.mesh.conductivity, jtu));
        ASSERT_TRUE(jacobianDiagonal(given.problem(), weights, given.mesh.conductivity, diagonal));
        for (const std::vector<int> &order : {reversed, shuffled}) {
            TestSurvey s;
            build(s, order);
            captureConsole([&] { ASSERT_TRUE(runForward(s)); });
            EXPECT_TRUE(s.workspace.calcResistance == given.workspace.calcResistance) << onHill;
            DoubleVector jvHere, jtuHere, diagonalHere;
            ASSERT_TRUE(jacobianTimesVector(s.problem(), s.mesh.conductivity, v, jvHere));
            ASSERT_TRUE(jacobianTransposeTimesVector(s.problem(), u, s.mesh.conductivity, jtuHere));
            ASSERT_TRUE(jacobianDiagonal(s.problem(), weights, s.mesh.conductivity, diagonalHere));
            EXPECT_TRUE(jvHere == jv) << onHill;
            EXPECT_TRUE(jtuHere == jtu) << onHill;
            EXPECT_TRUE(diagonalHere == diagonal) << onHill;
        }
    }
}

TEST(ForwardModel, ReciprocityAndResistivityScaling) {
    std::vector<Quad> quads = kLineQuads;
    for (const Quad &q : kLineQuads)
        quads.push_back({q[2], q[3], q[0], q[1]}); // current and potential pairs swapped
    TestSurvey s, tenfold;
    buildLineSurvey(s, 1.0, quads);
    buildLineSurvey(tenfold, 1.0, quads);
    // Compare the discrete solutions, not the iterates.
    s.options.solve.tolerance = tenfold.options.solve.tolerance = 1e-12;
    tenfold.mesh.conductivity.fill(0.001);
    captureConsole([&] {
        ASSERT_TRUE(runForward(s));
        ASSERT_TRUE(runForward(tenfold));
    });
    const std::size_t half = kLineQuads.size();
    for (std::size_t q = 0; q < half; ++q)
        EXPECT_EQ(s.workspace.calcResistance[q], s.workspace.calcResistance[q + half]) << q;
    for (std::size_t q = 0; q < quads.size(); ++q)
        EXPECT_NEAR(tenfold.workspace.calcResistance[q] / s.workspace.calcResistance[q], 10.0, 1e-8) << q;
}

TEST(ForwardModel, ResultsDoNotDependOnTheThreadCount) {
    TestSurvey one, four;
    buildLineSurvey(one, 1.0);
    buildLineSurvey(four, 1.0);
    checkerboard(one);
    checkerboard(four);
    WorkerLimit single(1), several(4);
    captureConsole([&] {
        ASSERT_TRUE(runForward(one, &single));
        ASSERT_TRUE(runForward(four, &several));
    });
    EXPECT_TRUE(one.workspace.calcResistance == four.workspace.calcResistance);
    EXPECT_TRUE(one.workspace.potentials == four.workspace.potentials);
}

// Bits of the doubles, so that equal values of another sign of zero or NaN count as different.
bool sameBitsOfArrays(const double *a, const double *b, std::size_t n) {
    return std::memcmp(a, b, n * sizeof(double)) == 0;
}

TEST(ForwardModel, BlockWidthChangesNeitherPotentialsNorIterationCounts) {
    struct Case {
        std::int64_t width;
        std::ptrdiff_t workers;
    };
    // Seven electrodes: widths that divide the count into full blocks and into a short last block,
    // blocks with idle lanes (3 runs in lanes of 4, 5 in lanes of 6), one block for all in 8, 12 and
    // 16 lanes, on one and on several workers.
    const Case cases[] = {{1, 1},  {2, 1},  {3, 1}, {4, 1}, {5, 1}, {6, 2}, {8, 1},
                          {12, 1}, {16, 2}, {4, 3}, {2, 4}, {0, 1}, {0, 4}};
    TestSurvey reference;
    buildLineSurvey(reference, 1.0);
    cellBesideFirstElectrode(reference);
    reference.options.solve.blockWidth = 1;
    WorkerLimit single(1);
    std::string referenceConsole = captureConsole([&] { ASSERT_TRUE(runForward(reference, &single)); });
    const std::vector<std::string> referenceLines = linesWith(referenceConsole, "FME: ");
    ASSERT_EQ(referenceLines.size(), 7u);
    const auto startsOnly =
        std::count_if(referenceLines.begin(), referenceLines.end(),
                      [](const std::string &line) { return line.find(" 0 ") != std::string::npos; });
    EXPECT_GT(startsOnly, 0) << "some fields keep their start";
    EXPECT_LT(startsOnly, 7) << "some fields iterate";
    for (const Case &c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", workers " + std::to_string(c.workers));
        TestSurvey s;
        buildLineSurvey(s, 1.0);
        cellBesideFirstElectrode(s);
        s.options.solve.blockWidth = c.width;
        WorkerLimit limit(static_cast<std::uint64_t>(c.workers));
        std::string console = captureConsole([&] { ASSERT_TRUE(runForward(s, &limit)); });
        std::vector<std::string> lines = linesWith(console, "FME: ");
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, referenceLines);
        const DoubleMatrix &potentials = s.workspace.potentials, &expected = reference.workspace.potentials;
        ASSERT_EQ(potentials.rows(), expected.rows());
        ASSERT_EQ(potentials.columns(), expected.columns());
        for (std::size_t w = 0; w < expected.rows(); ++w)
            EXPECT_TRUE(sameBitsOfArrays(potentials.rowData(w), expected.rowData(w), expected.columns()))
                << w;
        ASSERT_EQ(s.workspace.calcResistance.count(), reference.workspace.calcResistance.count());
        EXPECT_TRUE(sameBitsOfArrays(&s.workspace.calcResistance[0], &reference.workspace.calcResistance[0],
                                     reference.workspace.calcResistance.count()));
    }
}

// Iterations of each FME line, in electrode order.
std::vector<int> iterationCounts(const std::string &console) {
    std::vector<std::string> lines = linesWith(console, "FME: ");
    std::sort(lines.begin(), lines.end(),
              [](const std::string &a, const std::string &b) { return std::stoi(a) < std::stoi(b); });
    std::vector<int> counts;
    for (const std::string &line : lines)
        counts.push_back(std::stoi(line.substr(line.find(' ') + 1)));
    return counts;
}

// Solves the survey's present model from the fields of `from` (a copy of the fields another model left):
// the widths and worker counts given must all leave the same bits.
TEST(ForwardModel, AStartFromEarlierFieldsMeetsTheSameRuleInFewerIterationsWhateverTheWidth) {
    TestSurvey s;
    buildLineSurvey(s, 1.0);
    // An earlier model that is not uniform, whose fields the closed-form start does not give already.
    for (std::size_t c = 0; c < s.mesh.conductivity.count(); ++c)
        s.mesh.conductivity[c] *= 1.0 + 0.5 * std::sin(0.03 * static_cast<double>(c));
    WorkerLimit single(1), several(3);
    std::string console = captureConsole([&] { ASSERT_TRUE(runForward(s, &single)); });
    const std::vector<int> fromZero = iterationCounts(console);
    const DoubleMatrix earlierFields = s.workspace.potentials;
    const DoubleVector earlierResistance = s.workspace.calcResistance;

    // The same model from its own fields: each electrode stops after its first iteration.
    FieldReuse reuse;
    reuse.start = &s.workspace.potentials;
    JobContext job;
    console = captureConsole([&] {
        ASSERT_TRUE(runForwardModel(job, s.options, TxElectrodes::All, ForwardUse::Plain, s.problem(),
                                    s.mesh.conductivity, s.mesh.chargeability, &single, reuse));
    });
    EXPECT_EQ(iterationCounts(console), std::vector<int>(7, 1));
    for (std::size_t q = 0; q < s.data.count; ++q)
        EXPECT_NEAR(s.workspace.calcResistance[q], earlierResistance[q],
                    1e-5 * std::fabs(earlierResistance[q]));

    // Half of the cells up to 30 % more or less conductive, as an inversion's step changes a model: from
    // its plain start and from the earlier model's fields, on several widths.
    for (std::size_t c = 0; c < s.mesh.conductivity.count() / 2; ++c)
        s.mesh.conductivity[c] *= 1.0 + 0.3 * std::sin(0.1 * static_cast<double>(c));
    TestSurvey plain;
    buildLineSurvey(plain, 1.0);
    plain.mesh.conductivity = s.mesh.conductivity;
    console = captureConsole([&] { ASSERT_TRUE(runForward(plain, &single)); });
    const std::vector<int> changedFromZero = iterationCounts(console);
    DoubleMatrix referenceFields;
    DoubleVector referenceResistance;
    for (const auto &[width, workers] :
         {std::pair{std::int64_t{1}, &single}, {std::int64_t{4}, &single}, {std::int64_t{0}, &several}}) {
        SCOPED_TRACE("width " + std::to_string(width));
        WorkerLimit *limit = workers; // the solve's lambda reads it, which a binding cannot be
        s.workspace.potentials = earlierFields;
        s.options.solve.blockWidth = width;
        console = captureConsole([&] {
            ASSERT_TRUE(runForwardModel(job, s.options, TxElectrodes::All, ForwardUse::Plain, s.problem(),
                                        s.mesh.conductivity, s.mesh.chargeability, limit, reuse));
        });
        const std::vector<int> warm = iterationCounts(console);
        ASSERT_EQ(warm.size(), changedFromZero.size());
        EXPECT_LT(std::accumulate(warm.begin(), warm.end(), 0),
                  std::accumulate(changedFromZero.begin(), changedFromZero.end(), 0));
        for (std::size_t q = 0; q < s.data.count; ++q)
            EXPECT_NEAR(s.workspace.calcResistance[q], plain.workspace.calcResistance[q],
                        1e-4 * std::fabs(plain.workspace.calcResistance[q]))
                << q;
        if (referenceFields.rows() == 0) {
            referenceFields = s.workspace.potentials;
            referenceResistance = s.workspace.calcResistance;
            continue;
        }
        for (std::size_t w = 0; w < referenceFields.rows(); ++w)
            EXPECT_TRUE(sameBitsOfArrays(s.workspace.potentials.rowData(w), referenceFields.rowData(w),
                                         referenceFields.columns()))
                << w;
        EXPECT_TRUE(s.workspace.calcResistance == referenceResistance);
    }
    EXPECT_LT(std::accumulate(fromZero.begin(), fromZero.end(), 0), 1000) << "a sane solve";
}

// A solve of another model keeps each reading field less its electrode's field, and the new model's reading
// fields start from its fields plus these: they read as reading fields solved afresh, and a width or a worker
// count changes no bit of them.
TEST(ForwardModel, ReadingFieldsOfANewModelStartFromTheOldOnesLessTheirFieldsAndReadTheSame) {
    auto stepModel = [](TestSurvey &s) {
        for (std::size_t c = 0; c < s.mesh.conductivity.count() / 2; ++c)
            s.mesh.conductivity[c] *= 1.0 + 0.3 * std::sin(0.1 * static_cast<double>(c));
    };
    TestSurvey fresh;
    buildLineSurvey(fresh, 1.0);
    checkerboard(fresh);
    stepModel(fresh);
    WorkerLimit single(1), several(3);
    captureConsole([&] { ASSERT_TRUE(runForward(fresh, &single)); });
    ASSERT_TRUE(solveReadingFields(fresh.problem(), &single));
    const DoubleMatrix &want = fresh.workspace.readingFields;
    ASSERT_EQ(want.rows(), 7u);
    double largest = 0;
    for (std::size_t w = 0; w < want.rows(); ++w)
        for (std::size_t i = 0; i < want.columns(); ++i)
            largest = std::max(largest, std::fabs(want.rowData(w)[i]));

    DoubleMatrix first;
    for (const auto &[width, workers] : {std::pair{std::int64_t{1}, &single}, {std::int64_t{0}, &several}}) {
        SCOPED_TRACE("width " + std::to_string(width));
        WorkerLimit *limit = workers; // the lambdas read it, which a binding cannot be
        TestSurvey s;
        buildLineSurvey(s, 1.0);
        checkerboard(s);
        s.options.solve.blockWidth = width;
        captureConsole([&] { ASSERT_TRUE(runForward(s, limit)); });
        ASSERT_TRUE(solveReadingFields(s.problem(), limit));
        DoubleMatrix corrections = s.workspace.readingFields;
        for (std::size_t w = 0; w < corrections.rows(); ++w)
            for (std::size_t i = 0; i < corrections.columns(); ++i)
                corrections.rowData(w)[i] -= s.workspace.potentials.rowData(w)[i];

        stepModel(s);
        FieldReuse reuse;
        reuse.start = &s.workspace.potentials;
        JobContext job;
        captureConsole([&] {
            ASSERT_TRUE(runForwardModel(job, s.options, TxElectrodes::All, ForwardUse::Plain, s.problem(),
                                        s.mesh.conductivity, s.mesh.chargeability, limit, reuse));
        });
        EXPECT_TRUE(s.workspace.readingCorrections);
        EXPECT_FALSE(s.workspace.readingFieldsCurrent);
        EXPECT_TRUE(s.workspace.readingFields == corrections);
        ASSERT_TRUE(solveReadingFields(s.problem(), limit));
        EXPECT_FALSE(s.workspace.readingCorrections);
        const DoubleMatrix &got = s.workspace.readingFields;
        ASSERT_EQ(got.rows(), want.rows());
        double worst = 0;
        for (std::size_t w = 0; w < got.rows(); ++w)
            for (std::size_t i = 0; i < got.columns(); ++i)
                worst = std::max(worst, std::fabs(got.rowData(w)[i] - want.rowData(w)[i]));
        EXPECT_LT(worst, 1e-4 * largest);
        if (first.rows() == 0) {
            first = got;
            continue;
        }
        for (std::size_t w = 0; w < got.rows(); ++w)
            EXPECT_TRUE(sameBitsOfArrays(got.rowData(w), first.rowData(w), got.columns())) << w;
    }
}

// The fields of a model far from the present one (as a wild inversion step leaves them) are no start:
// each electrode takes its plain start and needs what a solve from it needs.
TEST(ForwardModel, AnEarlierFieldFurtherOffThanThePlainStartIsLeftAside) {
    TestSurvey s, plain;
    buildLineSurvey(s, 1.0);
    buildLineSurvey(plain, 1.0);
    WorkerLimit single(1);
    captureConsole([&] { ASSERT_TRUE(runForward(s, &single)); });
    for (TestSurvey *t : {&s, &plain})
        for (std::size_t c = 0; c < t->mesh.conductivity.count(); c += 3)
            t->mesh.conductivity[c] *= 1e4;
    const std::string plainConsole = captureConsole([&] { ASSERT_TRUE(runForward(plain, &single)); });
    FieldReuse reuse;
    reuse.start = &s.workspace.potentials;
    JobContext job;
    const std::string console = captureConsole([&] {
        ASSERT_TRUE(runForwardModel(job, s.options, TxElectrodes::All, ForwardUse::Plain, s.problem(),
                                    s.mesh.conductivity, s.mesh.chargeability, &single, reuse));
    });
    EXPECT_EQ(iterationCounts(console), iterationCounts(plainConsole));
    EXPECT_TRUE(s.workspace.calcResistance == plain.workspace.calcResistance);
}

// The cells within 1 m of the electrode at x = 4 along the line and those from 8 to 9 m, beside the one at
// x = 8, 2 m across it and 3 m down a hundred times as conductive: every quadrupole of kLineQuads is then
// read through A and B alone (the grounds of its dipoles at least 0.3 apart, well beyond where the reading
// through A and B takes a quadrupole whole), and the fields of those two electrodes read nothing.
void conductiveAroundTwoReceivers(TestSurvey &s) {
    const Mesh &mesh = s.mesh;
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t a = mesh.cornerNodeColumn(i, j, k, 0),
                                  b = mesh.cornerNodeColumn(i, j, k, 7);
                const double x = 0.5 * (mesh.nodes(0, a) + mesh.nodes(0, b)),
                             y = 0.5 * (mesh.nodes(1, a) + mesh.nodes(1, b)),
                             z = 0.5 * (mesh.nodes(2, a) + mesh.nodes(2, b));
                if (z > -3 && std::fabs(y) < 2 && (std::fabs(x - 4) < 1 || (x > 8 && x < 9)))
                    s.mesh.conductivity[mesh.cellColumn(i, j, k)] *= 100;
            }
}

// A skipping solve keeps the fields of the electrodes it solves; a completion then solves only the
// others and leaves the transfer resistances: together the fields and values of a whole solve. All as an
// inversion's solves, whose lists hold both readings of every quadrupole and whose weights follow the model.
TEST(ForwardModel, KeptFieldsOfASkippingSolveCompleteToAWholeSolve) {
    // Electrodes 2 and 4 are only ever in dipoles whose reading weighs 0 on this model: a skipping solve
    // leaves them out, and the completion solves just them.
    const ForwardUse use = ForwardUse::InInversion;
    TestSurvey whole, parts;
    buildLineSurvey(whole, 1.0);
    buildLineSurvey(parts, 1.0);
    conductiveAroundTwoReceivers(whole);
    conductiveAroundTwoReceivers(parts);
    WorkerLimit limit(2);
    captureConsole([&] { ASSERT_TRUE(runForward(whole, &limit, false, use)); });
    DoubleMatrix kept;
    FieldReuse keep;
    keep.keep = &kept;
    JobContext job;
    std::string console = captureConsole([&] {
        ASSERT_TRUE(runForwardModel(job, parts.options, TxElectrodes::SkipWithoutRx, use, parts.problem(),
                                    parts.mesh.conductivity, parts.mesh.chargeability, &limit, keep));
    });
    const std::vector<std::string> skipped = linesWith(console, "FME: ");
    EXPECT_EQ(skipped.size(), 5u);
    EXPECT_TRUE(parts.workspace.calcResistance == whole.workspace.calcResistance);
    ASSERT_EQ(kept.rows(), 7u);
    parts.workspace.potentials = kept;
    FieldReuse complete;
    complete.onlyUnpaired = true;
    console = captureConsole([&] {
        ASSERT_TRUE(runForwardModel(job, parts.options, TxElectrodes::All, use, parts.problem(),
                                    parts.mesh.conductivity, parts.mesh.chargeability, &limit, complete));
    });
    const std::vector<std::string> completed = linesWith(console, "FME: ");
    ASSERT_EQ(completed.size(), 2u);
    // Each electrode is solved once over the two runs.
    std::vector<int> solved;
    for (const std::vector<std::string> *lines : {&skipped, &completed})
        for (const std::string &line : *lines)
            solved.push_back(std::stoi(line));
    std::sort(solved.begin(), solved.end());
    EXPECT_EQ(solved, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(parts.workspace.calcResistance == whole.workspace.calcResistance);
    EXPECT_TRUE(parts.workspace.potentials == whole.workspace.potentials);

    // Without the memory to keep them, a skipping solve keeps no fields and still gives its values.
    DoubleMatrix none;
    keep.keep = &none;
    parts.options.solve.blockWidth = 1; // block vectors of one field's size
    const std::size_t fieldsBytes = 7 * parts.workspace.potentials.columns() * sizeof(double);
    failingAllocationSize = fieldsBytes;
    bool ok = false;
    console = captureConsole([&] {
        ok = runForwardModel(job, parts.options, TxElectrodes::SkipWithoutRx, use, parts.problem(),
                             parts.mesh.conductivity, parts.mesh.chargeability, &limit, keep);
    });
    failingAllocationSize = std::numeric_limits<std::size_t>::max();
    EXPECT_TRUE(ok) << console;
    EXPECT_EQ(none.rows(), 0u);
    EXPECT_TRUE(linesWith(console, "ERR: ").empty());
    EXPECT_TRUE(parts.workspace.calcResistance == whole.workspace.calcResistance);
}

TEST(ForwardModel, BlockWidthFollowsTheRequestTheWorkersAndTheElectrodes) {
    struct Case {
        std::int64_t requested;
        std::size_t electrodes;
        std::uint64_t workers;
        std::size_t width;
    };
    const Case cases[] = {
        {3, 96, 8, 3},
        {20, 96, 1, 16},
        {0, 96, 1, kSingleWorkerBlockWidth},
        {0, 96, 8, 12},
        {0, 200, 8, kManyWorkerBlockWidth},
        {0, 64, 8, 8},
        {0, 25, 8, 4},
        {0, 24, 8, 4},
        {0, 7, 8, 1},
        {0, 9, 8, 2},
        {0, 0, 8, 1},
        {0, 0, 1, kSingleWorkerBlockWidth},
    };
    for (const Case &c : cases)
        EXPECT_EQ(forwardBlockWidth(c.requested, c.electrodes, c.workers), c.width)
            << c.requested << " " << c.electrodes << " " << c.workers;
}

TEST(ForwardModel, HomogeneousChargeabilityComesBackAsTheApparentChargeability) {
    // On a checkerboard of conductivities, with a flat ground and on a bent one: the fields from their
    // closed-form start, read through point-source fields.
    const double m = 0.05;
    for (bool bent : {false, true}) {
        SCOPED_TRACE(bent ? "bent ground" : "flat ground");
        TestSurvey s, zero;
        for (TestSurvey *t : {&s, &zero}) {
            buildLineSurvey(*t, 1.0);
            checkerboard(*t);
            if (bent)
                for (std::size_t node = 0; node < t->mesh.nodes.columns(); ++node)
                    t->mesh.nodes(2, node) +=
                        0.01 * (t->mesh.nodes(0, node) - 6) * (t->mesh.nodes(0, node) - 6);
            t->options.modelIp = true;
        }
        s.mesh.chargeability.fill(m);
        zero.mesh.chargeability.fill(0.0);
        std::string console;
        console = captureConsole([&] {
            ASSERT_TRUE(runForward(s, nullptr, true));
            ASSERT_TRUE(runForward(zero, nullptr, true));
        });
        EXPECT_EQ(linesWith(console, "FME: ").size(), 14u) << "every electrode solved despite the skip flag";
        EXPECT_FALSE(s.workspace.pointSourceFields);
        for (std::size_t q = 0; q < s.data.count; ++q) {
            EXPECT_NEAR(-s.workspace.calcIpResponse[q] / s.workspace.calcResistance[q], m, m * 1e-4) << q;
            EXPECT_EQ(zero.workspace.calcIpResponse[q], 0.0) << q;
        }
    }
}

TEST(ForwardModel, WithoutIpModellingTheIpVectorIsKeptOrSetAbsent) {
    TestSurvey s;
    buildLineSurvey(s, 1.0);
    captureConsole([&] { ASSERT_TRUE(runForward(s)); });
    EXPECT_TRUE(std::all_of(s.workspace.calcIpResponse.begin(), s.workspace.calcIpResponse.end(),
                            [](double v) { return v == -1.0; }));
    s.workspace.calcIpResponse.fill(7.0);
    captureConsole([&] { ASSERT_TRUE(runForward(s)); });
    EXPECT_EQ(s.workspace.calcIpResponse[0], 7.0);
}

TEST(ForwardModel, RemotePoleIsABadParameter) {
    TestSurvey s;
    buildLineSurvey(s, 1.0, {{0, -1, 1, 2}});
    bool ok = true;
    std::string console = captureConsole([&] { ok = runForward(s); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(linesWith(console, "ERR: "), std::vector<std::string>{"Error: Bad Parameter"});
}

// The limit alone warns (also when the last permitted iteration met the tolerance), and so does a near
// miss of the tolerance: its field is used.
TEST(ForwardModel, IterationLimitWarnsAndANearMissIsUsed) {
    TestSurvey s;
    buildLineSurvey(s, 1.0);
    checkerboard(s);
    WorkerLimit single(1);
    std::string console = captureConsole([&] { ASSERT_TRUE(runForward(s, &single)); });
    const std::vector<double> converged(s.workspace.calcResistance.begin(), s.workspace.calcResistance.end());
    std::uint64_t most = 0;
    for (const std::string &line : linesWith(console, "FME: "))
        most = std::max<std::uint64_t>(most, std::stoull(line.substr(line.find(' ') + 1)));
    ASSERT_GT(most, 3u);

    s.options.solve.maxIterations = static_cast<std::int64_t>(most);
    bool ok = false;
    console = captureConsole([&] { ok = runForward(s, &single); });
    EXPECT_TRUE(ok) << "the tolerance was met within the limit";
    std::vector<std::string> logs = linesWith(console, "LOG: ");
    const auto warning =
        std::find(logs.begin(), logs.end(), "Warning: Too much itarations, bad accuracy probable");
    ASSERT_NE(warning, logs.end());
    ASSERT_NE(warning + 1, logs.end());
    std::string count = std::to_string(most);
    count.insert(0, count.size() < 4 ? 4 - count.size() : 0, ' ');
    EXPECT_NE((warning + 1)->find("Number Iterations: " + count + " - "), std::string::npos)
        << *(warning + 1);
    EXPECT_TRUE(linesWith(console, "ERR: ").empty());

    // One iteration short: the slowest electrodes end just above the tolerance.
    s.options.solve.maxIterations = static_cast<std::int64_t>(most - 1);
    console = captureConsole([&] { ok = runForward(s, &single); });
    EXPECT_TRUE(ok) << console;
    EXPECT_TRUE(linesWith(console, "ERR: ").empty());
    logs = linesWith(console, "LOG: ");
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Warning: Too much itarations, bad accuracy probable"),
              logs.end());
    EXPECT_EQ(linesWith(console, "FME: ").size(), s.electrodes.count);
    for (std::size_t q = 0; q < converged.size(); ++q)
        EXPECT_NEAR(s.workspace.calcResistance[q], converged[q], 1e-4 * std::fabs(converged[q])) << q;
}

// A ground that iterates long (100 ohm m beside 10 ohm m, a tight tolerance): whatever the limit, and
// however far above the tolerance its residual still is, every electrode's last iterate is used with
// the limit's warning and the run succeeds, with a value near the converged one.
TEST(ForwardModel, AnyIterationLimitEndsWithTheLastIterateAndItsWarning) {
    struct Outcome {
        bool ok = false;
        std::string console;
        std::size_t warnings = 0, atLimit = 0, electrodeLines = 0;
        double value = 0; // dipole-dipole 4 5 6 7, across the contact
    };
    auto solve = [](std::int64_t limit) {
        TestSurvey s;
        buildContactSurvey(s, ascending(12), 100, 10);
        s.options.solve.tolerance = 1e-12;
        s.options.solve.maxIterations = limit;
        WorkerLimit single(1);
        Outcome o;
        o.console = captureConsole([&] { o.ok = runForward(s, &single); });
        o.value = s.workspace.calcResistance[4];
        const std::vector<std::string> logs = linesWith(o.console, "LOG: ");
        o.warnings = static_cast<std::size_t>(
            std::count(logs.begin(), logs.end(), "Warning: Too much itarations, bad accuracy probable"));
        for (const std::string &line : linesWith(o.console, "FME: ")) {
            ++o.electrodeLines;
            o.atLimit += std::stoll(line.substr(line.find(' ') + 1)) == limit ? 1 : 0;
        }
        return o;
    };
    const Outcome converged = solve(5000);
    ASSERT_TRUE(converged.ok) << converged.console;
    ASSERT_EQ(converged.warnings, 0u) << "the tolerance is met within 5000 iterations";
    for (std::int64_t limit : {10, 15, 16, 20, 30, 60, 400}) {
        const Outcome o = solve(limit);
        EXPECT_TRUE(o.ok) << limit << "\n" << o.console;
        EXPECT_TRUE(linesWith(o.console, "ERR: ").empty()) << limit;
        EXPECT_EQ(o.electrodeLines, 12u) << limit;
        EXPECT_EQ(o.warnings, o.atLimit) << limit << ": one warning for each electrode at the limit";
        if (limit <= 60) {
            EXPECT_EQ(o.atLimit, 12u) << limit << ": the tolerance is out of reach within the limit";
        }
        const double share = limit <= 20 ? 0.05 : limit <= 60 ? 0.01 : 1e-9;
        EXPECT_NEAR(o.value, converged.value, share * std::fabs(converged.value)) << limit;
    }
}

TEST(ForwardModel, BadInputsFailBeforeAnyResultIsReported) {
    struct Case {
        const char *name;
        std::function<void(TestSurvey &)> spoil;
        std::string firstError;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"zero conductivity", [](TestSurvey &s) { s.mesh.conductivity[5] = 0; }, "Error: Bad Parameter"},
        {"negative conductivity", [](TestSurvey &s) { s.mesh.conductivity[5] = -0.01; },
         "Error: Bad Parameter"},
        {"NaN conductivity", [&](TestSurvey &s) { s.mesh.conductivity[5] = nan; }, "Error: Bad Parameter"},
        {"infinite conductivity", [&](TestSurvey &s) { s.mesh.conductivity[5] = inf; },
         "Error: Bad Parameter"},
        {"conductivities missing", [](TestSurvey &s) { s.mesh.conductivity.clear(); },
         "Error: Bad Parameter"},
        {"NaN relaxation factor",
         [&](TestSurvey &s) {
             s.options.solve.ssorOmega = nan;
             checkerboard(s);
         },
         "Error: Forward model, no finite solution for electrode 1"},
        {"NaN tolerance", [&](TestSurvey &s) { s.options.solve.tolerance = nan; }, "Error: Bad Parameter"},
        {"NaN electrode position", [&](TestSurvey &s) { s.electrodes.x[2] = nan; }, "Error: Bad Parameter"},
        {"IP modelling without chargeability",
         [](TestSurvey &s) {
             s.options.modelIp = true;
             s.mesh.chargeability.fill(-1);
         },
         "Error: Bad Parameter"},
        {"IP modelling with a NaN chargeability",
         [&](TestSurvey &s) {
             s.options.modelIp = true;
             s.mesh.chargeability.fill(0.01);
             s.mesh.chargeability[3] = nan;
         },
         "Error: Bad Parameter"},
    };
    for (const Case &c : cases) {
        TestSurvey s;
        buildLineSurvey(s, 1.0);
        c.spoil(s);
        WorkerLimit single(1);
        bool ok = true;
        std::string console = captureConsole([&] { ok = runForward(s, &single); });
        EXPECT_FALSE(ok) << c.name;
        std::vector<std::string> errors = linesWith(console, "ERR: ");
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors[0], c.firstError) << c.name;
        EXPECT_TRUE(linesWith(console, "FME: ").empty()) << c.name;
    }
}

TEST(ForwardModel, ModelErrorsNameTheCellAndTheCause) {
    struct Case {
        const char *name;
        std::function<void(TestSurvey &)> spoil;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"conductivity", [](TestSurvey &s) { s.mesh.conductivity[5] = -1; },
         "Conductivity of cell 6 is not a finite number above 0"},
        {"chargeability absent in every cell",
         [](TestSurvey &s) {
             s.options.modelIp = true;
             s.mesh.chargeability.fill(-1);
         },
         "Chargeability of cell 1 is absent (below 0): IP modelling needs a chargeability model"},
        {"chargeability absent in one cell",
         [](TestSurvey &s) {
             s.options.modelIp = true;
             s.mesh.chargeability.fill(0.0);
             s.mesh.chargeability[8] = -1;
         },
         "Chargeability of cell 9 is absent (below 0): IP modelling needs a chargeability model"},
        {"chargeability count",
         [](TestSurvey &s) {
             s.options.modelIp = true;
             s.mesh.chargeability = DoubleVector{0.01, 0.01};
         },
         "The model has 2 chargeabilities for {cells} cells"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSurvey s;
        buildLineSurvey(s, 1.0);
        c.spoil(s);
        std::string cause = c.cause;
        if (std::size_t at = cause.find("{cells}"); at != std::string::npos)
            cause.replace(at, 7, std::to_string(s.mesh.cx * s.mesh.cy * s.mesh.cz));
        std::string console = captureConsole([&] { EXPECT_FALSE(runForward(s)); });
        EXPECT_EQ(linesWith(console, "ERR: "), (std::vector<std::string>{"Error: Bad Parameter", cause}));
        EXPECT_TRUE(linesWith(console, "FME: ").empty());
    }
}

TEST(ForwardModel, EmptyDataSetKeepsTheBoundaryTermsFinite) {
    TestSurvey s;
    buildLineSurvey(s, 1.0, {});
    captureConsole([&] { ASSERT_TRUE(runForward(s)); });
    EXPECT_EQ(s.workspace.calcResistance.count(), 0u);
    const DoubleMatrix &elements = s.workspace.elementMatrices;
    for (std::size_t c = 0; c < elements.rows(); ++c)
        for (std::size_t p = 0; p < 26; ++p)
            ASSERT_TRUE(std::isfinite(elements(c, p))) << c << " " << p;
    for (double v : s.workspace.dataCentroid)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ForwardModel, MeshesWithOneCellAlongAnAxisSolve) {
    const std::vector<std::vector<std::vector<double>>> axes = {
        {{-20, -8, -3, 0, 2, 4, 6, 9, 14, 26}, {-20, -5, 0, 5, 20}, {0, -30}}, // one cell layer
        {{-20, 26}, {-20, -5, 0, 5, 20}, {0, -2, -5, -10, -30}},               // one cell along x
    };
    for (const auto &axis : axes) {
        TestSurvey s;
        buildRegularMesh(s.mesh, axis[0], axis[1], axis[2]);
        for (double x : {0.0, 2.0, 4.0, 6.0})
            addSurfaceElectrode(s.electrodes, x, 0);
        addQuad(s.data, 0, 3, 1, 2);
        bool ok = false;
        std::string console = captureConsole([&] { ok = runForward(s); });
        EXPECT_TRUE(ok) << console;
        EXPECT_TRUE(std::isfinite(s.workspace.calcResistance[0]));
        EXPECT_EQ(linesWith(console, "FME: ").size(), 4u);
    }
}

bool refuseEveryThread(std::thread &, std::function<void()>) {
    return false;
}

TEST(ForwardModel, ThreadThatCannotStartFailsTheRun) {
    TestSurvey s;
    buildLineSurvey(s, 1.0);
    ThreadStarter previous = setThreadStarter(&refuseEveryThread);
    bool ok = true;
    std::string console = captureConsole([&] { ok = runForward(s); });
    setThreadStarter(previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(linesWith(console, "ERR: "), std::vector<std::string>{"Error: Can not start a worker thread"});
}

} // namespace
