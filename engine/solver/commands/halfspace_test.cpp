// The forward model on meshes built by GENERATEMESH, against the homogeneous half-space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config/reader.h"
#include "engine/config/settings.h"
#include "engine/config/updaters.h"
#include "engine/core/survey.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forward.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/scratchfolder.h"

namespace {

struct QuadElectrodes {
    int a, b, m, n;
};

// Wenner and dipole-dipole quadrupoles of a line of 11 electrodes 2 m apart.
std::vector<QuadElectrodes> lineQuadrupoles() {
    std::vector<QuadElectrodes> quads;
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
    for (const QuadElectrodes &q : lineQuadrupoles())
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

// Sixteen surface electrodes scattered over 50 m by 50 m, numbered along their cable in no order of
// place, with quadrupoles of near neighbours: the steps between consecutive numbers are no spacing.
const char *const kScatteredSurvey =
    "#Quarvo_VRK\r\n#background_res= 100\r\n\r\n#elec_start\r\n"
    "C1\t9\t31.15\t37.09\t0\r\nC1\t14\t39.76\t47.12\t0\r\nC1\t6\t1.45\t23.28\t0\r\n"
    "C1\t2\t47.17\t32.45\t0\r\nC1\t16\t45.05\t5.66\t0\r\nC1\t13\t23.45\t12.33\t0\r\n"
    "C1\t1\t27.19\t28.7\t0\r\nC1\t5\t0.66\t10.84\t0\r\nC1\t7\t13.97\t45.82\t0\r\n"
    "C1\t11\t38.29\t7.98\t0\r\nC1\t10\t30.87\t6.33\t0\r\nC1\t4\t0.09\t43.57\t0\r\n"
    "C1\t8\t10.47\t10.77\t0\r\nC1\t3\t49.12\t43.62\t0\r\nC1\t12\t44.69\t14.94\t0\r\n"
    "C1\t15\t18.06\t8.3\t0\r\n#elec_end\r\n#data_start\r\n"
    "1\tC1\t9\tC1\t1\tC1\t13\tC1\t15\t1\r\n2\tC1\t14\tC1\t3\tC1\t2\tC1\t9\t1\r\n"
    "3\tC1\t6\tC1\t5\tC1\t8\tC1\t15\t1\r\n4\tC1\t2\tC1\t3\tC1\t14\tC1\t9\t1\r\n"
    "5\tC1\t16\tC1\t11\tC1\t10\tC1\t13\t1\r\n6\tC1\t13\tC1\t15\tC1\t8\tC1\t5\t1\r\n"
    "7\tC1\t1\tC1\t9\tC1\t14\tC1\t3\t1\r\n8\tC1\t5\tC1\t8\tC1\t15\tC1\t13\t1\r\n"
    "9\tC1\t7\tC1\t4\tC1\t6\tC1\t5\t1\r\n10\tC1\t11\tC1\t16\tC1\t12\tC1\t10\t1\r\n"
    "11\tC1\t10\tC1\t11\tC1\t16\tC1\t12\t1\r\n12\tC1\t4\tC1\t7\tC1\t9\tC1\t1\t1\r\n"
    "13\tC1\t8\tC1\t15\tC1\t13\tC1\t10\t1\r\n14\tC1\t3\tC1\t14\tC1\t9\tC1\t1\t1\r\n"
    "15\tC1\t12\tC1\t16\tC1\t11\tC1\t10\t1\r\n16\tC1\t15\tC1\t13\tC1\t10\tC1\t11\t1\r\n"
    "#data_end\r\n";

// Loads the survey text, derives the mesh settings from its electrodes as UPDATESETTINGS MESH does and
// runs the forward model on a fresh engine; false when a step failed, with the console of the last two.
bool solveWithDerivedMeshSettings(const char *folder, const std::string &survey, std::string &console) {
    freshEngine();
    const std::string path = (freshTestFolder(folder) / "survey.data").string();
    std::ofstream(path, std::ios::binary) << survey;
    JobContext job;
    const bool read = readConfiguration(job, FilePath(WString(path)));
    std::remove(path.c_str());
    if (!read)
        return false;
    ::testing::internal::CaptureStdout();
    const bool solved = updateMeshSettings(globalElectrodes()) && runForwardCommand(job);
    console = ::testing::internal::GetCapturedStdout();
    return solved;
}

} // namespace

TEST(HalfSpace, ScatteredLayoutGivesTheHalfSpaceResistivityWithTheDerivedMeshSettings) {
    std::string console;
    ASSERT_TRUE(solveWithDerivedMeshSettings("scattered", kScatteredSurvey, console)) << console;
    const Dataset &data = globalDataset();
    ASSERT_EQ(data.count, 16u);
    std::vector<double> rho;
    for (std::size_t q = 0; q < data.count; ++q)
        rho.push_back(data.geometricFactors[q] * globalWorkspace().calcResistance[q]);
    EXPECT_LT(worstError(rho, 100), 0.10) << console;
    freshEngine();
}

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
    // Both are exact to rounding on one plane over a uniform model, where the closed form is the field.
    EXPECT_LE(fineError, coarseError + 1e-12);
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

namespace {

struct Electrode {
    double x, z;
    bool borehole;
};

// Two boreholes 8 m apart (x = 0 and 8, y = 0) with electrodes from 1 to 10 m deep (the first ten in
// the first hole), and, when asked, five surface electrodes 1 m apart between them.
std::vector<Electrode> boreholeElectrodes(bool withSurface) {
    std::vector<Electrode> out;
    for (int hole = 0; hole < 2; ++hole)
        for (int e = 1; e <= 10; ++e)
            out.push_back({8.0 * hole, -double(e), true});
    if (withSurface)
        for (int e = 0; e < 5; ++e)
            out.push_back({2.0 + e, 0.0, false});
    return out;
}

// Cross-hole bipole-bipole (A and M in one hole, B and N in the other), in-hole dipole-dipole, and
// with the surface electrodes their dipole-dipole and surface dipoles read in either hole.
std::vector<QuadElectrodes> boreholeQuadrupoles(bool withSurface) {
    std::vector<QuadElectrodes> quads;
    for (int a = 1; a <= 4; ++a)
        for (int e = 0; e + a < 10; ++e)
            quads.push_back({e, 10 + e, e + a, 10 + e + a});
    for (int hole = 0; hole < 2; ++hole)
        for (int n = 1; n <= 4; ++n)
            for (int e = 0; e + n + 2 < 10; ++e)
                quads.push_back(
                    {10 * hole + e, 10 * hole + e + 1, 10 * hole + e + n + 1, 10 * hole + e + n + 2});
    if (withSurface) {
        for (int n = 1; n <= 2; ++n)
            for (int e = 20; e + n + 2 < 25; ++e)
                quads.push_back({e, e + 1, e + n + 1, e + n + 2});
        for (int hole = 0; hole < 2; ++hole)
            for (int e = 0; e < 8; e += 2) {
                quads.push_back({20, 21, 10 * hole + e, 10 * hole + e + 1});
                quads.push_back({10 * hole + e, 10 * hole + e + 1, 23, 24});
            }
    }
    return quads;
}

// The resistance of a quadrupole on a half-space of `resistivity` under z = 0: each current electrode
// with its image above the ground.
double halfSpaceResistance(const std::vector<Electrode> &e, const QuadElectrodes &q, double resistivity) {
    const auto potential = [&](int s, int at) {
        const double r = std::hypot(e[s].x - e[at].x, e[s].z - e[at].z);
        const double image = std::hypot(e[s].x - e[at].x, e[s].z + e[at].z);
        return resistivity / (4 * std::numbers::pi) * (1 / r + 1 / image);
    };
    return potential(q.a, q.m) - potential(q.a, q.n) - potential(q.b, q.m) + potential(q.b, q.n);
}

std::string boreholeSurvey(const std::vector<Electrode> &electrodes,
                           const std::vector<QuadElectrodes> &quads) {
    std::ostringstream out;
    out << "#Quarvo_VRK\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
           "#elec_z_col= 5\r\n#elec_elev_col= 6\r\n#elec_type_col= 7\r\n#data_res_col= 10\r\n"
           "#background_res= 100\r\n\r\n#elec_start\r\n";
    for (std::size_t e = 0; e < electrodes.size(); ++e) {
        const char *cable = e < 10 ? "B1" : e < 20 ? "B2" : "S1";
        out << cable << "\t" << e % 10 + 1 << "\t" << electrodes[e].x << "\t0\t" << electrodes[e].z << "\t0\t"
            << (electrodes[e].borehole ? 1 : 2) << "\r\n";
    }
    out << "#elec_end\r\n#data_start\r\n";
    const auto name = [](int e) {
        return std::string(e < 10 ? "B1" : e < 20 ? "B2" : "S1") + "\t" + std::to_string(e % 10 + 1);
    };
    int id = 0;
    for (const QuadElectrodes &q : quads)
        out << ++id << "\t" << name(q.a) << "\t" << name(q.b) << "\t" << name(q.m) << "\t" << name(q.n)
            << "\t1\r\n";
    out << "#data_end\r\n";
    return out.str();
}

} // namespace

// Buried electrodes below the depth the derived settings give the foreground take nodes of their own,
// as surface electrodes do: on a uniform ground every quadrupole reads the half-space with its images.
TEST(HalfSpace, BoreholeElectrodesReadTheHalfSpaceWithTheDerivedMeshSettings) {
    for (bool withSurface : {false, true}) {
        SCOPED_TRACE(withSurface ? "with surface electrodes" : "boreholes alone");
        const std::vector<Electrode> electrodes = boreholeElectrodes(withSurface);
        const std::vector<QuadElectrodes> quads = boreholeQuadrupoles(withSurface);
        std::string console;
        ASSERT_TRUE(solveWithDerivedMeshSettings("boreholes", boreholeSurvey(electrodes, quads), console))
            << console;
        ASSERT_EQ(globalDataset().count, quads.size());
        double worst = 0, sum = 0;
        for (std::size_t q = 0; q < quads.size(); ++q) {
            const double expected = halfSpaceResistance(electrodes, quads[q], 100);
            const double error =
                std::fabs(globalWorkspace().calcResistance[q] - expected) / std::fabs(expected);
            EXPECT_LT(error, 0.02) << "quadrupole " << q + 1;
            worst = std::max(worst, error);
            sum += error;
        }
        std::printf("relative error against the half-space: largest %.3g %%, mean %.3g %%\n", 100 * worst,
                    100 * sum / double(quads.size()));
        freshEngine();
    }
}
