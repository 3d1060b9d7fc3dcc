// The forward model on meshes built by GENERATEMESH, against the homogeneous half-space.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config/reader.h"
#include "engine/config/settings.h"
#include "engine/core/survey.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forward.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/scratchfolder.h"

namespace {

struct Quad {
    int a, b, m, n;
};

// Wenner and dipole-dipole quadrupoles of a line of 11 electrodes 2 m apart.
std::vector<Quad> lineQuadrupoles() {
    std::vector<Quad> quads;
    for (int s = 1; s <= 3; ++s)
        for (int a = 1; a + 3 * s <= 11; ++a)
            quads.push_back({a, a + 3 * s, a + s, a + 2 * s}); // Wenner, spacing 2 s m
    for (int n = 1; n <= 3; ++n)
        for (int a = 1; a + n + 2 <= 11; ++a)
            quads.push_back({a, a + 1, a + n + 1, a + n + 2}); // dipole-dipole
    return quads;
}

std::string survey(double cell, double resistivity) {
    std::ostringstream out;
    out << "#Quarvo_VRK\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
           "#elec_z_col= 5\r\n#data_res_col= 10\r\n#flat_grid= 1\r\n"
        << "#dim_grid_x= " << cell << "\r\n#dim_grid_y= " << cell << "\r\n#dim_grid_z= " << cell << "\r\n"
        << "#foreground_x_min= 0\r\n#foreground_x_max= 20\r\n#foreground_y_min= -2\r\n#foreground_y_max= "
           "2\r\n"
           "#foreground_z_min= -10\r\n#foreground_z_max= 0\r\n#background_res= "
        << resistivity << "\r\n\r\n#elec_start\r\n";
    for (int e = 1; e <= 11; ++e)
        out << "L1\t" << e << "\t" << 2 * (e - 1) << "\t0\t0\r\n";
    out << "#elec_end\r\n#data_start\r\n";
    int id = 0;
    for (const Quad &q : lineQuadrupoles())
        out << ++id << "\tL1\t" << q.a << "\tL1\t" << q.b << "\tL1\t" << q.m << "\tL1\t" << q.n << "\t1\r\n";
    out << "#data_end\r\n";
    return out.str();
}

// K times the calculated resistance of every quadrupole, on a mesh of the given cell size.
std::vector<double> apparentResistivities(double cell, double resistivity) {
    freshEngine();
    std::string path = (freshTestFolder("halfspace") / "survey.data").string();
    std::ofstream(path, std::ios::binary) << survey(cell, resistivity);
    JobContext job;
    EXPECT_TRUE(readConfiguration(job, FilePath(WString(path))));
    ::testing::internal::CaptureStdout();
    bool solved = runForwardCommand(job);
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(solved) << console;
    std::remove(path.c_str());
    std::vector<double> out;
    const Dataset &data = globalDataset();
    for (std::size_t q = 0; q < data.count; ++q)
        out.push_back(data.geometricFactors[q] * globalWorkspace().calcResistance[q]);
    return out;
}

double worstError(const std::vector<double> &rho, double expected) {
    double worst = 0;
    for (double r : rho)
        worst = std::max(worst, std::fabs(r - expected) / expected);
    return worst;
}

} // namespace

TEST(HalfSpace, GeneratedMeshGivesTheHalfSpaceResistivityAndConvergesWithFinerCells) {
    std::vector<double> coarse = apparentResistivities(1.0, 100);
    std::vector<double> fine = apparentResistivities(0.5, 100);
    ASSERT_EQ(coarse.size(), lineQuadrupoles().size());
    ASSERT_EQ(fine.size(), coarse.size());
    double coarseError = worstError(coarse, 100), fineError = worstError(fine, 100);
    std::printf("worst apparent-resistivity error: %.2f %% with 1 m cells, %.2f %% with 0.5 m cells\n",
                100 * coarseError, 100 * fineError);
    EXPECT_LT(coarseError, 0.10);
    EXPECT_LT(fineError, 0.05);
    EXPECT_LT(fineError, coarseError);
    freshEngine();
}

TEST(HalfSpace, ResistanceScalesWithResistivity) {
    std::vector<double> base = apparentResistivities(1.0, 100);
    std::vector<double> ten = apparentResistivities(1.0, 1000);
    ASSERT_EQ(base.size(), ten.size());
    for (std::size_t q = 0; q < base.size(); ++q)
        EXPECT_NEAR(ten[q] / base[q], 10, 1e-2) << q; // within the iterative solve's stopping tolerance
    freshEngine();
}
