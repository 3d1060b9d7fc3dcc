// The preview's axes are the axes of the mesh the run inverts: the settings the main program holds, read by
// the engine's own key reader and handed to the engine's own axis builders, give the nodes the main
// program's axes give, node for node.
#include "engine/config/keys.h"
#include "engine/config/meshoptions.h"
#include "engine/config/settings.h"
#include "engine/mesh/axes.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

using namespace meshitem;

struct EngineAxes {
    std::vector<double> x, y, z; // ascending
};

std::vector<double> ascending(const DoubleVector &v) {
    return std::vector<double>(v.begin(), v.end());
}

// The mesh settings as the engine reads them from the main program's settings file ("#key= value" lines),
// then its axes as its mesh generation builds them.
EngineAxes engineAxes(MeshForm &f) {
    engineSettings() = EngineSettings{};
    for (int k = kCellX; k <= kDepthOfInvestigation; ++k) {
        std::string key = settingsItem(k).key;
        if (key.empty())
            continue;
        // The engine's reader lower-cases a key ("#foreground_Z_max").
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        ::testing::internal::CaptureStdout();
        const KeyLineResult stored = storeKeyLine(WString(key.substr(1)), WString(" " + f.value(k)));
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(stored, KeyLineResult::Stored) << key << "= " << f.value(k) << ": " << console;
    }
    const EngineSettings &s = engineSettings();
    ForegroundZones zones = foregroundZones(s);
    const AxisOptions options = axisOptions(s);
    EngineAxes axes;
    DoubleVector x, y, z;
    EXPECT_TRUE(buildHorizontalAxes(x, y, zones, options));
    EXPECT_TRUE(buildVerticalAxis(z, zones, options));
    engineSettings() = EngineSettings{};
    return {ascending(x), ascending(y), ascending(z)};
}

void expectSameAxis(const std::vector<double> &preview, const std::vector<double> &run, const char *axis) {
    ASSERT_EQ(preview.size(), run.size()) << axis;
    for (std::size_t i = 0; i < run.size(); ++i)
        EXPECT_NEAR(preview[i], run[i], 1e-9 * std::max(1.0, std::fabs(run[i]))) << axis << " node " << i;
}

struct RunCase {
    const char *name;
    std::vector<std::pair<int, const char *>> settings;
};

TEST(RunAxes, ThePreviewHasTheNodesOfTheRunsMesh) {
    // A line of 1.5 m cells whose foreground goes down to -15.508 m: the run's top layer is 2.008 m thick
    // (the level at -0.508 m lies within half a cell of the top), its x axis ends on 100 m, its y axis is one
    // node with pads.
    const std::vector<std::pair<int, const char *>> line = {
        {kCellX, "1.5"}, {kCellY, "1.5"},
        {kCellZ, "1.5"}, {kXMin, "0"},
        {kXMax, "100"},  {kYMin, "0"},
        {kYMax, "0"},    {kZMin, "-15.508"},
        {kZMax, "0"},    {kDepthOfInvestigation, "15.508"}};
    auto with = [&](std::vector<std::pair<int, const char *>> extra) {
        auto all = line;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const std::vector<RunCase> cases = {
        {"flat terrain, flat bottom", line},
        {"terrain, depth below the top", with({{kFlatGrid, "2"}, {kFlatBottom, "2"}})},
        {"flat terrain, no flat bottom: from the minimum Z value",
         with({{kFlatBottom, "2"}, {kZMin, "-7.3"}, {kDepthOfInvestigation, "30"}})},
        {"survey coordinates, uneven cells and pads", with({{kXMin, "401234.25"},
                                                            {kXMax, "401327.7"},
                                                            {kYMin, "5712001.1"},
                                                            {kYMax, "5712044.9"},
                                                            {kCellX, "0.7"},
                                                            {kCellY, "1.3"},
                                                            {kCellZ, "0.35"},
                                                            {kZMin, "312.4"},
                                                            {kZMax, "331.05"},
                                                            {kPadsXMax, " 1 3 9"},
                                                            {kPadsYMin, " 0 2 2 5"},
                                                            {kPadsZMin, " 1 4"}})},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        MeshForm f;
        for (const auto &[k, text] : c.settings)
            f.set(k, text);
        ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
        const EngineAxes run = engineAxes(f);
        std::vector<double> z = values(f.project.meshZ);
        std::reverse(z.begin(), z.end()); // the preview's z runs top first
        expectSameAxis(values(f.project.meshX), run.x, "x");
        expectSameAxis(values(f.project.meshY), run.y, "y");
        expectSameAxis(z, run.z, "z");
        EXPECT_EQ(f.project.meshX.ub() * f.project.meshY.ub() * f.project.meshZ.ub(),
                  static_cast<int>(run.x.size() * run.y.size() * run.z.size()));
    }
}

// The same line by the rules themselves: the level 0.508 m below the top lies within half a cell (0.75 m)
// of it and gives way, so the top layer is 2.008 m thick.
TEST(RunAxes, ALevelWithinHalfACellOfTheTopGivesWay) {
    MeshForm f;
    for (const auto &[k, text] : std::vector<std::pair<int, const char *>>{
             {kCellZ, "1.5"}, {kZMin, "-15.508"}, {kZMax, "0"}, {kPadsZMin, ""}})
        f.set(k, text);
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    const std::vector<double> z = values(f.project.meshZ);
    ASSERT_EQ(z.size(), 11u);
    EXPECT_EQ(z[0], 0);
    EXPECT_NEAR(z[0] - z[1], 2.008, 1e-12);
    for (std::size_t i = 1; i + 1 < z.size(); ++i)
        EXPECT_NEAR(z[i] - z[i + 1], 1.5, 1e-12) << i;
    EXPECT_EQ(z.back(), -15.508);
}

} // namespace
