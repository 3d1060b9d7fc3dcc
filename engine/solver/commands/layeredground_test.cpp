// The forward model on meshes built by GENERATEMESH over grounds of three layers, against the layered
// ground's Hankel integral.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config/reader.h"
#include "engine/config/updaters.h"
#include "engine/core/survey.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forward.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/groundoracles.h"
#include "engine/testsupport/scratchfolder.h"

namespace {

struct SurfaceQuad {
    int a, b, m, n; // electrode numbers, 1 to 12, at x = number - 1
};

// Dipole-dipole a = 1 (n = 1 to 6) and a = 2 (n = 1, 2), and Wenner a = 3 along 12 electrodes 1 m apart.
std::vector<SurfaceQuad> gradedLineQuadrupoles() {
    std::vector<SurfaceQuad> quads;
    for (int n = 1; n <= 6; ++n)
        for (int a = 1; a + n + 2 <= 12; ++a)
            quads.push_back({a, a + 1, a + n + 1, a + n + 2});
    for (int n = 1; n <= 2; ++n)
        for (int a = 1; a + 4 + 2 * n <= 12; ++a)
            quads.push_back({a, a + 2, a + 2 + 2 * n, a + 4 + 2 * n});
    for (int a = 1; a + 9 <= 12; ++a)
        quads.push_back({a, a + 9, a + 3, a + 6});
    return quads;
}

constexpr double kLayerBottom = 1.84089350286454, kBedThickness = 2;

// A layered ground: resistivity[0] on top, each next below thickness[l] of the one above.
struct Layers {
    std::vector<double> resistivity, thickness;
};

Layers threeLayers(double top, double bed, double basement) {
    return {{top, bed, basement}, {kLayerBottom, kBedThickness}};
}

// Each layer's anomaly line below the top.
std::string layerLines(const Layers &g) {
    std::ostringstream out;
    out.precision(15);
    double depth = 0;
    for (std::size_t l = 1; l < g.resistivity.size(); ++l) {
        depth += g.thickness[l - 1];
        const double bottom = l + 1 < g.resistivity.size() ? depth + g.thickness[l] : 100000;
        out << "#res_anomaly= -100000 100000 -100000 100000 " << -bottom << " " << -depth << " "
            << g.resistivity[l] << "\r\n";
    }
    return out.str();
}

std::string describe(const Layers &g) {
    std::ostringstream out;
    for (std::size_t l = 0; l < g.resistivity.size(); ++l)
        out << (l == 0 ? "" : " / ") << g.resistivity[l];
    out << " ohm m, the layers' bottoms";
    double depth = 0;
    for (double t : g.thickness)
        out << " " << (depth += t);
    return out.str() + " m";
}

// The graded mesh: eighth-metre cells under the line and 0.5 m beside it down to the layer's bottom, then
// pads of 0.5 m growing to 32 m on every side but the top.
std::string gradedMeshLines() {
    std::ostringstream out;
    out.precision(15);
    out << "#dim_grid_x= 0.125\r\n#dim_grid_y= 0.125\r\n#dim_grid_z= 0.125\r\n#foreground_x_min= 0\r\n"
           "#foreground_x_max= 11\r\n#foreground_y_min= -0.5\r\n#foreground_y_max= 0.5\r\n"
           "#foreground_z_max= 0\r\n#pads_z_max= 0\r\n#foreground_z_min= "
        << -kLayerBottom << "\r\n#depth_of_investigation= " << kLayerBottom << "\r\n";
    for (const char *side : {"x_min", "x_max", "y_min", "y_max", "z_min"})
        out << "#pads_" << side << "= 4 8 16 32 64 96 128 160 192 224 256\r\n";
    return out.str();
}

std::string layeredSurvey(const Layers &g, const std::string &settings) {
    std::ostringstream out;
    out << "#Quarvo_VRK\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
           "#elec_z_col= 5\r\n#data_res_col= 10\r\n#flat_grid= 1\r\n#pc_num_core= 2\r\n#background_res= "
        << g.resistivity[0] << "\r\n"
        << settings << "\r\n#elec_start\r\n";
    for (int e = 1; e <= 12; ++e)
        out << "L1\t" << e << "\t" << e - 1 << "\t0\t0\r\n";
    out << "#elec_end\r\n#data_start\r\n";
    int id = 0;
    for (const SurfaceQuad &q : gradedLineQuadrupoles())
        out << ++id << "\tL1\t" << q.a << "\tL1\t" << q.b << "\tL1\t" << q.m << "\tL1\t" << q.n << "\t1\r\n";
    out << "#data_end\r\n";
    return out.str();
}

// The largest and the mean |R / R(layered ground) - 1| of the line's quadrupoles over the ground, on the
// graded mesh or on the mesh UPDATESETTINGS MESH derives (the layers loaded after it); -1 when a step failed.
struct LayeredError {
    double worst = -1, mean = -1;
};

LayeredError layeredError(const Layers &g, bool graded, std::string &console) {
    freshEngine();
    const auto folder = freshTestFolder("threelayers");
    const std::string surveyPath = (folder / "survey.data").string(),
                      layersPath = (folder / "layers.data").string();
    std::ofstream(surveyPath, std::ios::binary)
        << layeredSurvey(g, graded ? gradedMeshLines() + layerLines(g) : "");
    std::ofstream(layersPath, std::ios::binary) << "#Quarvo_VRK\r\n" << layerLines(g);
    JobContext job;
    ::testing::internal::CaptureStdout();
    const bool solved = readConfiguration(job, FilePath(WString(surveyPath))) &&
                        (graded || (updateMeshSettings(globalElectrodes()) &&
                                    readConfiguration(job, FilePath(WString(layersPath))))) &&
                        runForwardCommand(job);
    console = ::testing::internal::GetCapturedStdout();
    if (!solved)
        return {};
    const std::vector<SurfaceQuad> quads = gradedLineQuadrupoles();
    auto potential = [&](int a, int m) {
        return layeredSurfacePotential(std::fabs(a - m), g.resistivity, g.thickness);
    };
    LayeredError error{0, 0};
    for (std::size_t q = 0; q < quads.size(); ++q) {
        const SurfaceQuad &d = quads[q];
        const double expected = potential(d.a, d.m) - potential(d.a, d.n) - potential(d.b, d.m) +
                                potential(d.b, d.n),
                     off = std::fabs(globalWorkspace().calcResistance[q] / expected - 1);
        error.worst = std::max(error.worst, off);
        error.mean += off / static_cast<double>(quads.size());
    }
    return error;
}

} // namespace

TEST(LayeredGround, OracleOfTwoLayersIsTheImageSeries) {
    // The Hankel integral of a stack against the two-layer image series, also with the top layer split in
    // two.
    for (double r : {0.5, 3.0, 11.0})
        for (double basement : {10.0, 1000.0, 1e5}) {
            const double series = twoLayerSurfacePotential(r, 100, basement, kLayerBottom);
            EXPECT_NEAR(layeredSurfacePotential(r, {100, basement}, {kLayerBottom}) / series, 1, 1e-12);
            EXPECT_NEAR(layeredSurfacePotential(r, {100, 100, basement}, {1, kLayerBottom - 1}) / series, 1,
                        1e-12);
        }
}

TEST(LayeredGround, ThreeLayersReadTheirHankelIntegralOnGradedAndDerivedMeshes) {
    // A resistive bed closed by the top's resistivity, a resistive bed over a yet more resistive basement and
    // a conductive bed over a resistive basement, 2 m thick below 1.84 m. Each interface's own two-layer
    // series, as if it were the only one under a uniform top, read 5.3, 26.6 and 13.0 % off on the graded
    // mesh and 3.3 % for the second on the derived one.
    for (const Layers &g :
         {threeLayers(100, 1000, 100), threeLayers(100, 1000, 10000), threeLayers(100, 10, 1000)})
        for (bool graded : {true, false}) {
            std::string console;
            const double worst = layeredError(g, graded, console).worst;
            EXPECT_GE(worst, 0) << console;
            EXPECT_LT(worst, 0.025) << describe(g) << " on the " << (graded ? "graded" : "derived")
                                    << " mesh";
        }
    freshEngine();
}

TEST(LayeredGround, ALayerWhoseBottomFallsInsideACellReadsItsImageSeriesOnTheDerivedMesh) {
    // 100 over 1000 ohm m below 2 m and 1.5 m: the derived mesh's half-metre cells put each bottom inside a
    // cell, whose volume mix makes two resistive faces one cell apart. Read as a thin bed of their own, the
    // line's quadrupoles read 0.61 / 0.43 % and 0.91 / 0.40 % off (largest / mean).
    struct Case {
        double bottom, worst, mean;
    };
    for (const Case &c : {Case{2, 0.0055, 0.0036}, Case{1.5, 0.0082, 0.0038}}) {
        const Layers g{{100, 1000}, {c.bottom}};
        std::string console;
        const LayeredError error = layeredError(g, /*graded=*/false, console);
        EXPECT_GE(error.worst, 0) << console;
        EXPECT_LT(error.worst, c.worst) << describe(g);
        EXPECT_LT(error.mean, c.mean) << describe(g);
    }
    freshEngine();
}
