/*
 * Checks both fitting passes on a freshly built default mesh for each case. Expected nodes are
 * worked out from the regular 0.5 m spacing, independently of the search under test. The tests
 * cover moved and refused nodes, the exact warning text, a failure that must change nothing, and
 * the heights given to surface electrodes.
 */
#include "mainapp/mesh/adapt.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/nodemesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A default mesh (nodes every 0.5 m in the foreground, top at 0).
struct AdaptForm : MeshForm {
    // Throwing here stops a test from running on a mesh that was not built.
    AdaptForm() {
        if (buildMeshAxes(project) != AxesResult::Built || buildNodeMesh(project) != NodeMeshResult::Built)
            throw std::logic_error("mesh not built");
    }
    // The default axes have 43 nodes each in x and y; k counts layers from the top, starting at 1.
    int node(int i, int j, int k) const { return static_cast<int>(nodeNumber(43, 43, i, j, k)); }
    std::array<double, 3> at(int n) const {
        return {project.meshNodes(0, n), project.meshNodes(1, n), project.meshNodes(2, n)};
    }
    AdaptResult adapt(std::string &warning) { return adaptMeshToElectrodes(project, warning); }
};

// Axis index of a foreground coordinate of the default mesh (0 is index 12 in x and y, 1 in z from the top).
int ix(double x) {
    // ix(3) is 12 + 6 = 18. The formula holds from -1 to 11, where the nodes are evenly spaced;
    // further out the pads widen.
    return 12 + static_cast<int>(x / 0.5);
}

TEST(GridAdaptation, NearestNodesMoveOntoTheirElectrodes) {
    struct Case {
        const char *name;
        std::vector<TestElectrode> electrodes;
        AdaptResult result;
        std::vector<bool> moved; // per electrode: its nearest node now lies on it
        const char *listed;      // the warning's list, after its two lines of text
    };
    // The cells are 0.5 m, so the third case has r = 0.2 / 0.5 + 0.25 / 0.5 = 0.9, within the
    // limit of 0.95, and the fourth has 0.5 + 0.5 = 1.0. The two electrodes apart are each only
    // 0.1 cell from their node, so sharing it is the sole reason they are listed.
    const std::vector<Case> cases = {
        {"no electrodes", {}, AdaptResult::Adapted, {}, ""},
        {"on a node", {{1, 1, 2, 3, -1, -1, 1}}, AdaptResult::Adapted, {true}, ""},
        {"r = 0.9 moves", {{1, 1, 2.2, 3.25, -1, -1, 1}}, AdaptResult::Adapted, {true}, ""},
        {"r = 1.0 is listed",
         {{1, 1, 2.25, 3.25, -1, -1, 1}},
         AdaptResult::SomeLeft,
         {false},
         "\r\nCable: C1, Electrode: 1"},
        {"two apart on one node",
         {{1, 1, 2.05, 3, -1, -1, 1}, {2, 7, 1.95, 3, -1, -1, 1}},
         AdaptResult::SomeLeft,
         {false, false},
         "\r\nCable: C1, Electrode: 1\r\nCable: C2, Electrode: 7"},
        {"two at one place share",
         {{1, 1, 2.1, 3, -1, -1, 1}, {1, 2, 2.1, 3, -1, -1, 1}},
         AdaptResult::Adapted,
         {true, true},
         ""},
        {"remote far outside",
         {{1, 1, 2, 3, 0, 0, 2}, {1, 2, 500, 3, 0, 0, -2}},
         AdaptResult::SomeLeft,
         {true, false},
         "\r\nCable: C1, Electrode: 2"},
    };
    for (const Case &c : cases) {
        AdaptForm f;
        f.setElectrodes(c.electrodes);
        // The old text shows that a full success empties the warning and a partial one replaces
        // it.
        std::string warning = "old";
        EXPECT_EQ(f.adapt(warning), c.result) << c.name;
        if (c.result == AdaptResult::Adapted) {
            EXPECT_EQ(warning, "") << c.name;
        } else {
            EXPECT_EQ(warning,
                      std::string("Electrodes are too close to adapt grid to electrodes or their arrangement "
                                  "could cause numerical instability!\r\nFollowing electrodes will be "
                                  "adapted to grid:") +
                          c.listed)
                << c.name;
        }
        for (std::size_t e = 0; e < c.moved.size(); ++e) {
            const TestElectrode &el = c.electrodes[e];
            // The node nearest the electrode in the unmoved grid.
            const int i = std::clamp(ix(std::nearbyint(el.x * 2) / 2), 1, 43),
                      j = ix(std::nearbyint(el.y * 2) / 2);
            const int k = 1 + static_cast<int>(std::nearbyint(-el.z * 2));
            const std::array<double, 3> expected =
                c.moved[e]
                    ? std::array<double, 3>{el.x, el.y, el.z}
                    : std::array<double, 3>{f.project.meshX(i), f.project.meshY(j), f.project.meshZ(k)};
            // The remote electrode is judged by the result and the warning alone.
            if (el.x < 100) {
                EXPECT_EQ(f.at(f.node(i, j, k)), expected) << c.name << " electrode " << e + 1;
            }
        }
    }
}

TEST(GridAdaptation, ZeroCellSizeFailsWithoutMovingNodes) {
    AdaptForm f;
    f.setElectrodes({{1, 1, 2.2, 3, -1, -1, 1}});
    // The size is changed after the mesh was built, so the nodes exist and the failure comes from
    // the adaptation reading its settings.
    f.set(meshitem::kCellZ, "0");
    std::string warning = "kept";
    EXPECT_EQ(f.adapt(warning), AdaptResult::Failed);
    EXPECT_EQ(warning, "kept");
    // The electrode at x = 2.2 would have pulled this node off x = 2.
    EXPECT_EQ(f.at(f.node(ix(2), ix(3), 3))[0], 2);
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].source, "funAdaptGridElec");
}

TEST(GridAdaptation, SurfaceElectrodesTakeTheTopNodesElevation) {
    AdaptForm f;
    ProjectData &p = f.project;
    // Raise one top node so that the electrode above it can see where its z came from.
    p.meshNodes(2, f.node(ix(3), ix(4), 1)) = 0.75;
    // Electrodes 1 and 3 lie on different sides of the raised node at (3, 4), and both have it as
    // nearest in plan. Their starting height of 9 shows that the value was replaced.
    f.setElectrodes({{1, 1, 3.1, 4.2, 9, 9, 2}, {1, 2, 3.1, 4.2, -2, 9, 1}, {1, 3, 2.9, 3.9, 9, 9, -2}});
    updateElectrodeElevations(f.project);
    EXPECT_EQ(p.electrodes.z(1), 0.75);
    EXPECT_EQ(p.electrodes.elevation(1), 0.75);
    EXPECT_EQ(p.electrodes.z(2), -2); // a borehole electrode keeps its z
    EXPECT_EQ(p.electrodes.z(3), 0.75);
    EXPECT_TRUE(f.log.entries().empty());
}

} // namespace
