// Inversions of layered grounds: the engine's own forward model of a layered ground, noise-free, inverted
// from a uniform start with the settings UPDATESETTINGS derives, must come below the number of data within
// the iterations a smooth inversion takes on it. A Gauss-Newton step that is not a descent direction of the
// forward model it is tested on shows here as a run that stops with "found no model with a smaller data
// misfit" or one that needs more iterations.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/testsupport/gradedsurvey.h"
#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

// 12 surface electrodes 1 m apart; dipole-dipole a = 1 (n = 1 to 6) and a = 2 (n = 1, 2), Wenner a = 3: 52
// quadrupoles, by electrode index.
std::vector<std::array<int, 4>> lineQuadrupoles() {
    std::vector<std::array<int, 4>> quads;
    for (int n = 1; n <= 6; ++n)
        for (int a = 0; a + n + 2 < 12; ++a)
            quads.push_back({a, a + 1, a + 1 + n, a + 2 + n});
    for (int n = 1; n <= 2; ++n)
        for (int a = 0; a + 4 + 2 * n < 12; ++a)
            quads.push_back({a, a + 2, a + 2 + 2 * n, a + 4 + 2 * n});
    for (int a = 0; a + 9 < 12; ++a)
        quads.push_back({a, a + 9, a + 3, a + 6});
    return quads;
}

// A data file of the line over a uniform 100 ohm m: its settings, and the resistances (1 where none).
void writeSurvey(const fs::path &path, const std::vector<std::string> &settings,
                 const std::vector<std::string> &resistances) {
    std::ofstream out(path, std::ios::binary);
    auto line = [&out](const std::string &text) { out << text << "\r\n"; };
    line("#Quarvo_VRK");
    const char *columns[] = {"elec_cable",   "elec_id",        "elec_x",       "elec_y",       "elec_z",
                             "elec_elev",    "elec_type",      "data_id",      "data_a_cable", "data_a_elec",
                             "data_b_cable", "data_b_elec",    "data_m_cable", "data_m_elec",  "data_n_cable",
                             "data_n_elec",  "data_geom_fact", "data_res"};
    const int numbers[] = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (std::size_t c = 0; c < std::size(columns); ++c)
        line("#" + std::string(columns[c]) + "_col= " + std::to_string(numbers[c]));
    line("#data_appres= 1");
    line("#flat_grid= 1");
    line("#background_res= 100");
    line("#pc_num_core= 2");
    for (const std::string &setting : settings)
        line(setting);
    line("#elec_start");
    for (int e = 0; e < 12; ++e)
        line("L1\t" + std::to_string(e + 1) + "\t" + std::to_string(e) + "\t0\t0\t0\t2");
    line("#elec_end");
    line("#data_start");
    const auto quads = lineQuadrupoles();
    for (std::size_t q = 0; q < quads.size(); ++q) {
        std::string row = std::to_string(q + 1);
        for (int electrode : quads[q])
            row += "\tL1\t" + std::to_string(electrode + 1);
        line(row + "\t1\t" + (resistances.empty() ? std::string("1") : resistances[q]));
    }
    line("#data_end");
}

// The calculated resistances of a saved data file, in the order of its ids, as data to read back: each
// written in full so that it reads as the same number.
std::vector<std::string> calculatedResistances(const fs::path &path) {
    std::vector<std::string> values;
    char text[32];
    for (const auto &[id, value] : savedCalculatedResistances(path)) {
        std::snprintf(text, sizeof text, "%.17g", value);
        values.push_back(text);
    }
    return values;
}

// Runs the engine on `script` in `folder`; answers its console.
std::string runEngine(const fs::path &folder, const std::string &script) {
    std::ofstream(folder / "script.txt", std::ios::binary) << script;
    const std::string console = (folder / "console.txt").string();
    const ProcessRun run = runProcess(QUARVO_ENGINE, {"RUNSCRIPT", "script.txt"},
                                      {folder.string(), console, true, std::chrono::minutes(5)});
    EXPECT_EQ(run.exitCode, 0) << folder;
    return readWholeFile(console);
}

struct LayeredGround {
    const char *name;
    std::vector<std::string> model; // the ground's anomaly lines
    std::size_t iterations;         // a smooth inversion's iterations to the number of data
    // the mesh settings; none for the mesh UPDATESETTINGS MESH derives
    std::vector<std::string> mesh = {};
};

// The test's name says the ground; gtest prints the parameter by it too.
void PrintTo(const LayeredGround &ground, std::ostream *out) {
    *out << ground.name;
}

class LayeredInversion : public testing::TestWithParam<LayeredGround> {};

TEST_P(LayeredInversion, ComesBelowTheNumberOfDataWithinTheIterationsOfASmoothInversion) {
    const LayeredGround &ground = GetParam();
    const fs::path folder =
        fs::temp_directory_path() / ("quarvo-layered-" + std::to_string(::getpid()) + "-" + ground.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const bool derived = ground.mesh.empty();
    writeSurvey(folder / "forward.data", ground.mesh, {});
    {
        std::ofstream model(folder / "model.data", std::ios::binary);
        model << "#Quarvo_VRK\r\n";
        for (const std::string &line : ground.model)
            model << line << "\r\n";
    }
    const std::string meshStep = derived ? "UPDATESETTINGS MESH\r\n" : "";
    const std::string forward =
        runEngine(folder, "LOADCONFIGURATION forward.data\r\n" + meshStep +
                              "LOADCONFIGURATION model.data\r\nGENERATEMESH\r\nRUNFORWARDMODEL\r\n"
                              "SAVECONFIGURATION modelled.data\r\n");
    ASSERT_NE(forward.find("Forward Model Correctly Run"), std::string::npos) << forward;
    const std::vector<std::string> data = calculatedResistances(folder / "modelled.data");
    ASSERT_EQ(data.size(), lineQuadrupoles().size());

    writeSurvey(folder / "survey.data", ground.mesh, data);
    const std::string console =
        runEngine(folder, "LOADCONFIGURATION survey.data\r\n" + meshStep +
                              "UPDATESETTINGS INVERSION\r\nGENERATEMESH\r\nRUNINVERSION\r\n");
    EXPECT_EQ(console.find("found no model with a smaller data misfit"), std::string::npos) << console;
    EXPECT_NE(console.find("Inversion Correctly Run"), std::string::npos) << console;
    const std::regex misfit(R"(Data Resid=\s*([0-9.]+))");
    std::vector<double> misfits;
    for (auto it = std::sregex_iterator(console.begin(), console.end(), misfit); it != std::sregex_iterator();
         ++it)
        misfits.push_back(std::stod((*it)[1]));
    ASSERT_FALSE(misfits.empty()) << console;
    EXPECT_LE(misfits.size(), ground.iterations);
    EXPECT_LT(misfits.back(), static_cast<double>(data.size()));
    fs::remove_all(folder);
}

// The layer's bottom on a node plane of the derived mesh and between two; a conductive layer; three
// layers with a conductive bed; and a resistive basement below the graded mesh's foreground, in the
// growing cells, whose first iteration leaves the ground around the electrodes rough. Then two grounds
// whose steps roughen the ground around the electrodes until the sums around neighbouring dipoles stand 5
// to 30 % apart: a basement of 3000 ohm m on the derived mesh, and one of 5 ohm m on the graded mesh at the
// foreground's bottom. Where those differences moved the readings, each took an iteration more (52.03
// after two on 3000, 55.6 after three on 5).
INSTANTIATE_TEST_SUITE_P(
    Grounds, LayeredInversion,
    testing::Values(
        LayeredGround{
            "resistive", {"#res_anomaly= -100000 100000 -100000 100000 -100000 -1.84089350286454 1000"}, 2},
        LayeredGround{"resistivebetween", {"#res_anomaly= -100000 100000 -100000 100000 -100000 -2 1000"}, 2},
        LayeredGround{
            "conductive", {"#res_anomaly= -100000 100000 -100000 100000 -100000 -1.84089350286454 10"}, 3},
        LayeredGround{"threelayers",
                      {"#res_anomaly= -100000 100000 -100000 100000 -3.84089350286454 -1.84089350286454 10",
                       "#res_anomaly= -100000 100000 -100000 100000 -100000 -3.84089350286454 1000"},
                      3},
        LayeredGround{"basementbelowtheforeground",
                      {"#res_anomaly= -100000 100000 -100000 100000 -100000 -2.7 3000"},
                      3,
                      gradedMeshSettings(1.84089350286454)},
        LayeredGround{"resistivebasement",
                      {"#res_anomaly= -100000 100000 -100000 100000 -100000 -1.84089350286454 3000"},
                      2},
        LayeredGround{"conductivebasementgraded",
                      {"#res_anomaly= -100000 100000 -100000 100000 -100000 -1.84089350286454 5"},
                      3,
                      gradedMeshSettings(1.84089350286454)}),
    [](const testing::TestParamInfo<LayeredGround> &info) { return std::string(info.param.name); });

} // namespace
