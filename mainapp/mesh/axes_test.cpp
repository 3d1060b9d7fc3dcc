/*
 * Builds mesh axes from a form's settings and compares them with node lists written out by hand.
 * The cases go from the defaults, through the rules for zone ends, pads and depth, to settings
 * that must be refused. Each case uses its own form, so changed settings never carry over.
 */
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"

#include <gtest/gtest.h>

namespace {

using Values = std::vector<double>;

TEST(MeshAxes, DefaultSettingsGiveThePadsAndFillOfEachAxis) {
    MeshForm f;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    // The fill from 0 to 10 in steps of 0.5 has 21 nodes, and 11 pads on each side make 43. A pad
    // lies its multiplier times the cell outside the fill: 64 cells of 0.5 m put the outermost
    // nodes at -32 and 42.
    const Values x{-32, -28, -24,  -20, -16, -12, -8, -4,  -2, -1,  -0.5, 0,   0.5, 1,   1.5,
                   2,   2.5, 3,    3.5, 4,   4.5, 5,  5.5, 6,  6.5, 7,    7.5, 8,   8.5, 9,
                   9.5, 10,  10.5, 11,  12,  14,  18, 22,  26, 30,  34,   38,  42};
    EXPECT_EQ(values(f.project.meshX), x);
    EXPECT_EQ(values(f.project.meshY), x);
    // Z runs downward from the top: 11 fill nodes from 0 to -5, then 11 pads below, and none
    // above.
    const Values z{0,    -0.5, -1, -1.5, -2,  -2.5, -3,  -3.5, -4,  -4.5, -5,
                   -5.5, -6,   -7, -9,   -13, -17,  -21, -25,  -29, -33,  -37};
    EXPECT_EQ(values(f.project.meshZ), z);
    // The dimensions the work forms show for these settings.
    const std::size_t nx = x.size(), nz = z.size();
    EXPECT_EQ(nx * nx * nz, 40678u);
    // Each axis has one cell fewer than nodes: 42 * 42 * 21 = 37044.
    EXPECT_EQ((nx - 1) * (nx - 1) * (nz - 1), 37044u);
    EXPECT_EQ(f.project.foregroundBox, (std::array<double, 6>{0, 10, 0, 10, -5, 0}));
}

// An empty x or z list means that the case does not check that axis.
struct AxisCase {
    const char *name;
    std::vector<std::pair<int, const char *>> settings;
    Values x, z;
};

// Each case changes a few settings and lists the complete axis expected, so a surplus node fails
// as surely as a missing one.
TEST(MeshAxes, FillEndsAndPadsFollowTheirRules) {
    using namespace meshitem;
    const std::vector<std::pair<int, const char *>> noPads = {
        {kPadsXMin, ""}, {kPadsXMax, ""}, {kPadsYMin, ""}, {kPadsYMax, ""}, {kPadsZMin, ""}};
    // The extra settings come after the emptied pads and are applied in that order, so a case can
    // set a pad list again.
    auto with = [&](std::vector<std::pair<int, const char *>> extra) {
        auto all = noPads;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    // With a limit of 1.2 the node at 1.0 is 0.2 away, less than half a cell (0.25), and is
    // dropped. With 1.25 the distance is exactly 0.25 and the node stays. The multiplier -1.5 puts
    // a pad at 2 - 0.75 = 1.25, between fill nodes, which is why the axis is sorted. Multipliers 0
    // 1 1 repeat the limit and the node at 1.5, and duplicates are removed.
    const std::vector<AxisCase> cases = {
        // The axis ends on its limit: a node within half a cell of it gives way, and the pads lie out from
        // the limit.
        {"right pads from the limit",
         with({{kXMax, "1.2"}, {kPadsXMax, "1 2"}}),
         {0, 0.5, 1.2, 1.7, 2.2},
         {}},
        {"a node half a cell below the limit stays",
         with({{kXMax, "1.25"}, {kPadsXMax, "1"}}),
         {0, 0.5, 1, 1.25, 1.75},
         {}},
        {"top taken by the node under a quarter cell", with({{kZMin, "-1.05"}}), {}, {0, -0.55, -1.05}},
        {"top taken by the node under half a cell", with({{kZMin, "-1.2"}}), {}, {0, -0.7, -1.2}},
        {"equal bounds: one fill node with pads",
         with({{kXMin, "3"}, {kXMax, "3"}, {kPadsXMin, "1"}, {kPadsXMax, "2"}}),
         {2.5, 3, 4},
         {}},
        {"zero and repeated multipliers leave one node",
         with({{kXMax, "1"}, {kPadsXMax, "0 1 1"}}),
         {0, 0.5, 1, 1.5},
         {}},
        {"a negative multiplier lies inside",
         with({{kXMax, "2"}, {kPadsXMax, "-1.5"}}),
         {0, 0.5, 1, 1.25, 1.5, 2},
         {}},
        // With terrain and no flat bottom the levels go down from the top, the last giving way to the bottom.
        {"flat bottom off: depth of investigation",
         with({{kFlatGrid, "2"}, {kFlatBottom, "2"}, {kZMin, "-100"}, {kDepthOfInvestigation, "1"}}),
         {},
         {0, -0.5, -1}},
        {"flat bottom off: the bottom takes the level under half a cell",
         with({{kFlatGrid, "2"}, {kFlatBottom, "2"}, {kDepthOfInvestigation, "1.2"}, {kPadsZMin, "1"}}),
         {},
         {0, -0.5, -1.2, -1.7}},
        // A flat terrain rises from the minimum Z value whatever the depth, as the run's mesh does.
        {"flat terrain, flat bottom off: from the minimum Z value",
         with({{kFlatBottom, "2"}, {kZMin, "-1"}, {kDepthOfInvestigation, "40"}}),
         {},
         {0, -0.5, -1}},
    };
    for (const AxisCase &c : cases) {
        MeshForm f;
        for (const auto &[k, text] : c.settings)
            f.set(k, text);
        ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built) << c.name;
        if (!c.x.empty()) {
            EXPECT_EQ(values(f.project.meshX), c.x) << c.name;
        }
        if (!c.z.empty()) {
            const Values z = values(f.project.meshZ);
            // Equal sizes must be certain before the loop indexes both lists.
            ASSERT_EQ(z.size(), c.z.size()) << c.name;
            // Levels come from repeated addition starting at values such as -1.05, which binary
            // numbers cannot hold exactly, so a small tolerance is allowed.
            for (std::size_t i = 0; i < z.size(); ++i)
                EXPECT_NEAR(z[i], c.z[i], 1e-12) << c.name << " node " << i;
        }
    }
}

TEST(MeshAxes, FlatBottomOffTakesTheDepthBelowTheTop) {
    MeshForm f;
    f.set(meshitem::kFlatBottom, "2");
    f.set(meshitem::kZMin, "-40");
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    // The box bottom is the top minus the depth of investigation, 0 - 5 = -5, and the minimum Z
    // value of -40 is ignored.
    EXPECT_EQ(f.project.foregroundBox[4], -5);
}

TEST(MeshAxes, BadSettingsAreRefusedAndKeepTheAxes) {
    struct Case {
        int item;
        const char *text;
        AxesResult result;
    };
    // The checks run in a fixed order, which decides the result when several apply: a limit of
    // 1e12 would also need too many nodes, but is reported as too far. A cell of 1e-5 would need
    // 10 / 1e-5 = 1,000,000 cells along x. A z pad of 4e7 cells of 0.5 m lies 2e7 m below the
    // fill. A cell of 1e7 leaves the limits alone but throws the default pads far out.
    const std::vector<Case> cases = {
        {meshitem::kXMin, "11", AxesResult::BadBox},
        {meshitem::kZMin, "1", AxesResult::BadBox},
        {meshitem::kCellX, "-0.5", AxesResult::BadCellSize},
        {meshitem::kCellZ, "0", AxesResult::BadCellSize},
        {meshitem::kCellY, "abc", AxesResult::BadCellSize},
        {meshitem::kCellX, "1e-5", AxesResult::TooLarge},
        {meshitem::kXMax, "1e12", AxesResult::BoxTooFar},
        {meshitem::kYMin, "-1.0000001e7", AxesResult::BoxTooFar},
        {meshitem::kPadsYMin, " 2 4 8 1e308", AxesResult::PadsTooFar},
        {meshitem::kPadsZMin, " 4e7", AxesResult::PadsTooFar},
        {meshitem::kCellX, "1e7", AxesResult::PadsTooFar},
    };
    for (const Case &c : cases) {
        MeshForm f;
        // A successful build comes first, so there are axes that the refused build could wrongly
        // replace.
        ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
        const Values before = values(f.project.meshX);
        f.set(c.item, c.text);
        EXPECT_EQ(buildMeshAxes(f.project), c.result) << c.text;
        EXPECT_EQ(values(f.project.meshX), before) << c.text;
        EXPECT_FALSE(axesResultText(c.result).empty());
    }
    MeshForm f;
    f.set(meshitem::kXMin, "11");
    buildMeshAxes(f.project);
    // The box is stored before the limits are checked, so it shows the refused value while the
    // axes stay as they were.
    EXPECT_EQ(f.project.foregroundBox[0], 11); // the box keeps the values read
}

} // namespace
