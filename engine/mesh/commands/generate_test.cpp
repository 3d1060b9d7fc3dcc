/*
 * Runs the mesh generation on small surveys whose node positions can be worked out by hand, and
 * checks the mesh, the electrode heights, the stored settings and the console lines it leaves. The
 * fixture resets the global settings around each test and holds the survey and the mesh, so a test
 * can run twice and compare. Successful builds are compared with listed axes or with an earlier
 * mesh; refused builds must report their error, cancel their job and leave what was held
 * untouched. The last test goes through the command table instead of calling the function.
 */
#include "engine/mesh/commands/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/config/settings.h"
#include "engine/config/writer.h"
#include "engine/core/interpreter.h"
#include "engine/mesh/cellsplit.h"
#include "engine/mesh/commands/commands.h"
#include "engine/testsupport/consolelines.h"

namespace {

// The electrode number is the count before the row is added, so the rows are numbered 0, 1, 2 and
// so on.
void addElectrode(ElectrodeSet &e, double x, double y, double z, double terrain, bool remote = false,
                  bool borehole = false) {
    const std::uint8_t one = 1, isRemote = remote ? 1 : 0, isBorehole = borehole ? 1 : 0, zero = 0;
    const std::int64_t cable = 0, number = static_cast<std::int64_t>(e.count);
    e.addElectrode(x, y, z, terrain, one, one, isRemote, isBorehole, cable, number, zero, zero);
}

// The axes of the flat survey below, in its local frame (foreground 0..10 along x and y with cell
// sizes 3 and 4, -3..0 along z with 1.5, and pads).
const std::vector<double> kXAxis{-3, 0, 3, 6, 10, 13, 16};
// Foreground nodes step by 4 from 0 to 8 and end on the edge at 10, so the last cell is 2 wide.
// The one pad below lies one cell size out, at -4; the empty padsYMax leaves nothing beyond 10.
const std::vector<double> kYAxis{-4, 0, 4, 8, 10};
// Listed from the bottom up, while the mesh counts planes from the top: plane k is kZAxis[size -
// k], so plane 1 is 0 and plane 4 is -6. The pad of 2 cell sizes below -3 gives -3 - 2 * 1.5 = -6.
const std::vector<double> kZAxis{-6, -3, -1.5, 0};

// Holds the survey and the mesh of one test. The settings live outside it as a global object,
// which is why they are reset both before and after.
class GenerateMeshTest : public testing::Test {
protected:
    void SetUp() override {
        engineSettings() = EngineSettings();
        EngineSettings &s = engineSettings();
        s.dimGridX = DoubleVector{3};
        s.dimGridY = DoubleVector{4};
        s.dimGridZ = DoubleVector{1.5};
        // The foreground lies at large survey coordinates while the axes above start at 0, so a
        // shift into or out of the local frame that went missing would show in the node positions.
        s.foregroundXMin = 1000;
        s.foregroundXMax = DoubleVector{1010};
        s.foregroundYMin = 2000;
        s.foregroundYMax = DoubleVector{2010};
        s.foregroundZMin = 147;
        s.foregroundZMax = DoubleVector{150};
        s.padsXMin = IndexVector{1};
        s.padsXMax = IndexVector{1, 2};
        s.padsYMin = IndexVector{1};
        s.padsYMax = IndexVector{};
        s.padsZMin = IndexVector{2};
        s.padsZMax = IndexVector{0};
        // The ground does not shape the grid by default; tests that need terrain turn this off
        // together with flatZBottom.
        s.flatGrid = true;
        s.useElecInTopography = false;
        s.updateZSurfaceElectrodes = false;
    }
    void TearDown() override { engineSettings() = EngineSettings(); }

    // Metre cells under a foreground 6 m by 4 m and 4 m deep to `top`, with pads of 2 and 4 m on every side
    // but the top.
    static void setMetreCells(double top) {
        // Replaces only sizes, bounds, depth and pads. The flat-grid and electrode-height flags
        // stay as SetUp or the test left them.
        EngineSettings &s = engineSettings();
        s.dimGridX = s.dimGridY = s.dimGridZ = DoubleVector{1};
        s.foregroundXMin = 0;
        s.foregroundXMax = DoubleVector{6};
        s.foregroundYMin = -2;
        s.foregroundYMax = DoubleVector{2};
        s.foregroundZMin = -4;
        s.foregroundZMax = DoubleVector{top};
        s.depthOfInvestigation = DoubleVector{4};
        // Pad values count cell sizes from the foreground edge, not from the previous pad. With
        // metre cells the x nodes beyond 6 are therefore 8 and 10, and those below 0 are -2 and
        // -4.
        s.padsXMin = s.padsXMax = s.padsYMin = s.padsYMax = s.padsZMin = IndexVector{2, 4};
        s.padsZMax = IndexVector{0};
    }

    bool run(std::string *console = nullptr) {
        // Only one stdout capture can be open at a time, so run must not be called inside another
        // capture.
        testing::internal::CaptureStdout();
        const bool ok = generateMesh(job_, topography_, electrodes_, mesh_);
        const std::string out = testing::internal::GetCapturedStdout();
        if (console)
            *console = out;
        return ok;
    }

    // The indices count the frame planes too, so the first real node is (1, 1, 1).
    std::vector<double> node(std::size_t i, std::size_t j, std::size_t k) const {
        const std::size_t c = mesh_.nodeColumn(i, j, k);
        return {mesh_.nodes(0, c), mesh_.nodes(1, c), mesh_.nodes(2, c)};
    }

    JobContext job_;
    Topography topography_;
    ElectrodeSet electrodes_;
    Mesh mesh_;
};

TEST_F(GenerateMeshTest, StoresTheMeshInSurveyCoordinatesTopFirst) {
    addElectrode(electrodes_, 1000, 2000, 150, 150); // the origin
    // At (2.5, 4.5) in the local frame this electrode lies between nodes; the nearest top node,
    // (3, 4), has to move to it.
    addElectrode(electrodes_, 1002.5, 2004.5, 150, 150);
    // A name left in the old mesh shows whether the result replaces it as a whole or is merely
    // filled in.
    mesh_.entityNames.append("left over");
    const ElectrodeSet before = electrodes_;

    std::string console;
    ASSERT_TRUE(run(&console));
    EXPECT_TRUE(linesWith(console, "LOG: ").empty());
    // One frame plane on either side adds 2 to the axis length, here 7 + 2 = 9. The cells do not
    // count the frame: 7 nodes in x give 6 cells.
    EXPECT_EQ(mesh_.nx, kXAxis.size() + 2);
    EXPECT_EQ(mesh_.ny, kYAxis.size() + 2);
    EXPECT_EQ(mesh_.nz, kZAxis.size() + 2);
    EXPECT_EQ(mesh_.cx * mesh_.cy * mesh_.cz, 6u * 4u * 3u);
    EXPECT_TRUE(mesh_.entityNames.isEmpty());

    for (std::size_t k = 0; k < mesh_.nz; ++k)
        for (std::size_t j = 0; j < mesh_.ny; ++j)
            for (std::size_t i = 0; i < mesh_.nx; ++i) {
                const std::size_t c = mesh_.nodeColumn(i, j, k);
                // Parity alternates between neighbouring nodes, and the parity of corner 0 selects
                // the split pattern, so cells that share a face get opposite patterns.
                EXPECT_EQ(mesh_.nodeParity[c], (i + j + k) % 2 ? 1 : 0);
                // Frame nodes are left out when the mesh is shifted back to survey coordinates, so
                // they keep exact zeros.
                if (i == 0 || j == 0 || k == 0 || i == mesh_.nx - 1 || j == mesh_.ny - 1 ||
                    k == mesh_.nz - 1) {
                    EXPECT_EQ(node(i, j, k), (std::vector<double>{0, 0, 0}));
                    continue;
                }
                // Top first: plane 1 is the top level.
                std::vector<double> expected{kXAxis[i - 1] + 1000, kYAxis[j - 1] + 2000,
                                             kZAxis[kZAxis.size() - k] + 150};
                if (i == 3 && j == 3 && k == 1)
                    expected = {1002.5, 2004.5, 150}; // moved onto the second electrode
                EXPECT_EQ(node(i, j, k), expected) << i << " " << j << " " << k;
                // The bounds are the node indices of the foreground: i from 2 to 5 is x from 0 to
                // 10, j from 2 to 5 is y from 0 to 10, and k from 1 to 3 is z from 0 down to -3.
                // Edge nodes belong to it.
                const bool foreground = i >= 2 && i <= 5 && j >= 2 && j <= 5 && k >= 1 && k <= 3;
                EXPECT_EQ(mesh_.nodeInForeground[c], foreground ? 1 : 0) << i << " " << j << " " << k;
            }
    for (std::size_t c = 0; c < mesh_.conductivity.count(); ++c) {
        EXPECT_DOUBLE_EQ(mesh_.conductivity[c], 0.01);
        EXPECT_DOUBLE_EQ(mesh_.chargeability[c], 0.01 / 1000);
        EXPECT_EQ(mesh_.sensitivity[c], -1);
    }
    // Exact equality is intended: heights that did not move are not written back, so they must not
    // pick up a rounding from the frame shift.
    EXPECT_EQ(electrodes_.z, before.z);
    EXPECT_EQ(electrodes_.terrainElevation, before.terrainElevation);
    EXPECT_EQ(engineSettings().foregroundZMax, (DoubleVector{150}));
}

TEST_F(GenerateMeshTest, TheSavedConfigurationCarriesTheAxesAsItsMeshBlock) {
    // The same survey with its origin electrode at (0, 0, 0): the mesh block lists the axes as they
    // are, x fastest, then y, then z from the top down, type 1 inside the foreground.
    EngineSettings &s = engineSettings();
    s.foregroundXMin = 0;
    s.foregroundXMax = DoubleVector{10};
    s.foregroundYMin = 0;
    s.foregroundYMax = DoubleVector{10};
    s.foregroundZMin = -3;
    s.foregroundZMax = DoubleVector{0};
    // Each electrode stands on an x node of the axis, so no node moves and the saved block can be
    // compared with the plain axes.
    for (double x : {0.0, 3.0, 6.0, 10.0})
        addElectrode(electrodes_, x, 0, 0, 0);
    ASSERT_TRUE(run());

    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quarvo-generate-" + std::to_string(::getpid()) + ".data");
    testing::internal::CaptureStdout();
    const bool saved = writeConfiguration(job_, FilePath(WString(path.string())), false, electrodes_,
                                          Dataset(), topography_, mesh_, SolverWorkspace(), InversionState());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Removed before the comparisons, so a failing one does not leave the file behind.
    std::filesystem::remove(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line.substr(0, line.size() - 1)); // CR LF

    // Returns the lines from first to last, both included. The search for last begins where first
    // was found; if either is missing the result is empty and the comparison fails instead of
    // reading past the end.
    const auto block = [&](const std::string &first, const std::string &last) {
        const auto from = std::find(lines.begin(), lines.end(), first);
        const auto to = std::find(from, lines.end(), last);
        return to == lines.end() ? std::vector<std::string>() : std::vector<std::string>(from, to + 1);
    };
    EXPECT_EQ(
        block("#mesh_node_x_size=7", "#mesh_node_z_size=4"),
        (std::vector<std::string>{"#mesh_node_x_size=7", "#mesh_node_y_size=5", "#mesh_node_z_size=4"}));

    std::vector<std::string> nodes{"#mesh_node_start", "!\t\tX\tY\tZ\tType"};
    // Default stream formatting drops trailing zeros, so -1.5 stays -1.5 and 10.0 becomes 10, the
    // form expected in the file.
    const auto number = [](double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    for (auto z = kZAxis.rbegin(); z != kZAxis.rend(); ++z)
        for (double y : kYAxis)
            for (double x : kXAxis) {
                // Nodes on the foreground edge count as inside. There is no upper test on z
                // because no pad lies above the top level at 0.
                const bool inside = x >= 0 && x <= 10 && y >= 0 && y <= 10 && *z >= -3;
                nodes.push_back(number(x) + "\t" + number(y) + "\t" + number(*z) + "\t" +
                                (inside ? "1" : "2"));
            }
    nodes.push_back("#mesh_node_end");
    EXPECT_EQ(block("#mesh_node_start", "#mesh_node_end"), nodes);

    std::vector<std::string> model{"#model_start", "!\tRES\tIP"};
    // The 72 cells all carry the uniform model: a conductivity of 0.01 is written as its
    // reciprocal 100, and a chargeability of 0.01 / 1000 as 0.01.
    model.insert(model.end(), 6 * 4 * 3, "100\t0.01");
    model.push_back("#model_end");
    EXPECT_EQ(block("#model_start", "#model_end"), model);
}

TEST_F(GenerateMeshTest, WithoutAnElectrodeOnTheGroundTheOriginIsTheForegroundCorner) {
    // Remote electrodes do not give the origin; the one here sits on a node already.
    addElectrode(electrodes_, 1016, 1996, 144, 150, true);
    ASSERT_TRUE(run());
    // The frame origin is now z = 147 instead of 150, yet the survey coordinates must come out the
    // same. Exact comparison works because these multiples of 0.5 are represented exactly in
    // binary.
    for (std::size_t k = 1; k + 1 < mesh_.nz; ++k)
        for (std::size_t j = 1; j + 1 < mesh_.ny; ++j)
            for (std::size_t i = 1; i + 1 < mesh_.nx; ++i)
                EXPECT_EQ(node(i, j, k), (std::vector<double>{kXAxis[i - 1] + 1000, kYAxis[j - 1] + 2000,
                                                              kZAxis[kZAxis.size() - k] + 150}));
}

TEST_F(GenerateMeshTest, TheElectrodeRowOrderChangesNoNode) {
    // Positions that no frame shift carries there and back exactly: the frame's origin is the electrode
    // first by position, whichever row it is given in.
    setMetreCells(0);
    // The first and last positions share x = 0.1, so y decides and (0.1, -1.1, 0) is the origin.
    // Reversed, the list starts with the other one, and a frame taken from row 0 would round
    // differently.
    const std::vector<std::array<double, 3>> positions{
        {0.1, -1.1, 0}, {2.1, -1.1, 0}, {4.1, 1.1, 0}, {5.7, 1.3, 0}, {0.1, 1.1, 0}};
    Mesh given;
    for (const auto &p : positions)
        addElectrode(electrodes_, p[0], p[1], p[2], p[2]);
    ASSERT_TRUE(run());
    // The swap keeps the first result and leaves an empty mesh for the second run, so nothing can
    // carry over between them.
    std::swap(given, mesh_);
    electrodes_.clear();
    for (auto p = positions.rbegin(); p != positions.rend(); ++p)
        addElectrode(electrodes_, (*p)[0], (*p)[1], (*p)[2], (*p)[2]);
    ASSERT_TRUE(run());
    // Compared bit for bit in effect, without a tolerance, since a different rounding is exactly
    // what this test looks for.
    EXPECT_TRUE(mesh_.nodes == given.nodes);
}

TEST_F(GenerateMeshTest, ElectrodeHeightsMovedOntoTheGroundAreWrittenBack) {
    engineSettings().updateZSurfaceElectrodes = true;
    addElectrode(electrodes_, 1000, 2000, 150, 150);
    addElectrode(electrodes_, 1003, 2004, 151.25, 151.25);
    // Only the height is exempt for a borehole electrode; its terrain elevation still follows the
    // ground from 151.25 to 150.
    addElectrode(electrodes_, 1006, 2004, 140, 151.25, false, true); // borehole: keeps its depth
    ASSERT_TRUE(run());
    // This electrode was on the ground already, so its height is compared exactly, not within
    // rounding.
    EXPECT_EQ(electrodes_.z[0], 150);
    EXPECT_DOUBLE_EQ(electrodes_.z[1], 150);
    EXPECT_DOUBLE_EQ(electrodes_.terrainElevation[1], 150);
    EXPECT_EQ(electrodes_.z[2], 140);
    EXPECT_DOUBLE_EQ(electrodes_.terrainElevation[2], 150);
}

TEST_F(GenerateMeshTest, ATopographyThatMovesTheForegroundTopIsLoggedAndStored) {
    EngineSettings &s = engineSettings();
    s.flatGrid = false;
    s.flatZBottom = false;
    s.foregroundXMin = 0;
    s.foregroundXMax = DoubleVector{10};
    s.foregroundYMin = 0;
    s.foregroundYMax = DoubleVector{10};
    s.foregroundZMin = -5;
    // Two zone ends go in and one comes out: the ground at 102.5 replaces both 100 and 120, and
    // the log line shows the whole old row.
    s.foregroundZMax = DoubleVector{100, 120};
    s.depthOfInvestigation = DoubleVector{3};
    // Four corner points and a middle one, all at one height, reach beyond the pads, which span -3
    // to 16 in x and -4 to 10 in y.
    topography_.surfaceX.append(DoubleVector{-10, 20, -10, 20, 5});
    topography_.surfaceY.append(DoubleVector{-10, -10, 20, 20, 5});
    topography_.surfaceZ.append(DoubleVector{102.5, 102.5, 102.5, 102.5, 102.5});
    topography_.isTopography.append(1);

    std::string console;
    ASSERT_TRUE(run(&console)) << console;
    EXPECT_EQ(linesWith(console, "LOG: "),
              (std::vector<std::string>{"Updating foreground_z_max because the Topography",
                                        "From 100\t120 To 102.5"}));
    EXPECT_EQ(s.foregroundZMax, (DoubleVector{102.5}));
    // Top first: the top level of the depth axis is the ground.
    EXPECT_DOUBLE_EQ(node(1, 1, 1)[2], 102.5);
    // One cell size of 1.5 below the ground: 102.5 - 1.5 = 101.
    EXPECT_DOUBLE_EQ(node(1, 1, 2)[2], 101);

    // Once the top follows the ground nothing more is said.
    ASSERT_TRUE(run(&console));
    EXPECT_TRUE(linesWith(console, "LOG: ").empty());
}

TEST_F(GenerateMeshTest, AFailedRunLeavesMeshElectrodesAndSettingsAsTheyWere) {
    addElectrode(electrodes_, 1000, 2000, 150, 150);
    // A good build first, so that the refused ones have a real mesh to leave alone.
    ASSERT_TRUE(run());
    const Mesh previous = mesh_;
    const ElectrodeSet before = electrodes_;
    const EngineSettings good = engineSettings();

    struct Case {
        const char *name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(EngineSettings &);
        const char *error;
    };
    // One setting is spoiled at a time, apart from the last case, which needs depth mode as well.
    // A cell size of 1e-9 asks for 10 / 1e-9 = 1e10 cells along x. One negative size among good
    // ones is enough for a refusal, and NaN gets the same message as a size that is not positive.
    const std::vector<Case> cases{
        {"foreground without width", [](EngineSettings &s) { s.foregroundXMax = DoubleVector{1000}; },
         "Error: Mesh is needing more elements in the x axe"},
        {"foreground upside down", [](EngineSettings &s) { s.foregroundYMax = DoubleVector{1990}; },
         "Error: Mesh is needing more elements in the y axe"},
        {"zero cell size", [](EngineSettings &s) { s.dimGridY = DoubleVector{0}; },
         "Error: Only positive values allowed for dim_grid_y"},
        {"negative cell size",
         [](EngineSettings &s) {
             s.dimGridX = DoubleVector{3, -1};
         },
         "Error: Only positive values allowed for dim_grid_x"},
        {"no cell size", [](EngineSettings &s) { s.dimGridZ = DoubleVector{}; },
         "Error: Only positive values allowed for dim_grid_z"},
        {"cell size not a number", [](EngineSettings &s) { s.dimGridX = DoubleVector{std::nan("")}; },
         "Error: Only positive values allowed for dim_grid_x"},
        {"more nodes than an axis holds", [](EngineSettings &s) { s.dimGridX = DoubleVector{1e-9}; },
         "Error: Bad mesh setting for axe x"},
        {"no top in depth mode",
         [](EngineSettings &s) {
             s.flatGrid = s.flatZBottom = false;
             s.foregroundZMax = DoubleVector{};
         },
         "Error: Bad mesh setting for axe z"},
    };
    for (const Case &c : cases) {
        // Starts from the good settings again, otherwise the spoiled values of earlier cases would
        // add up and the wrong error could come first.
        engineSettings() = good;
        c.spoil(engineSettings());
        // Taken after the spoiling, since the last case empties this very setting.
        const DoubleVector topBefore = engineSettings().foregroundZMax;
        // A fresh job per case: a cancelled one reused here would make the isCancelled check below
        // pass without proof.
        JobContext failing;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(generateMesh(failing, topography_, electrodes_, mesh_)) << c.name;
        EXPECT_EQ(linesWith(testing::internal::GetCapturedStdout(), "ERR: "),
                  std::vector<std::string>{c.error})
            << c.name;
        EXPECT_TRUE(failing.isCancelled()) << c.name;
        EXPECT_EQ(mesh_.nodes, previous.nodes) << c.name;
        EXPECT_EQ(mesh_.cellCorners, previous.cellCorners) << c.name;
        EXPECT_EQ(electrodes_.z, before.z) << c.name;
        EXPECT_EQ(engineSettings().foregroundZMax, topBefore) << c.name;
    }
}

TEST_F(GenerateMeshTest, ACellTheGroundBendsFlatIsNamedAndNothingHeldChanges) {
    // Metre cells over a flat ground but for one point 4 m high at x = 3, y = 1: its column of nodes rises
    // with it down to the foreground bottom 4 m below, and a cell beside it, bent by twice its height,
    // has a flat tetrahedron. The electrodes lie half a metre above the ground, and the foreground top
    // is half a metre high: a mesh that was built would put both on the ground.
    EngineSettings &s = engineSettings();
    setMetreCells(0.5);
    for (double x : {0, 2, 4, 6})
        addElectrode(electrodes_, x, 0, 0.5, 0.5);
    ASSERT_TRUE(run());
    const Mesh previous = mesh_;
    const ElectrodeSet before = electrodes_;

    // From here on the ground shapes the grid and electrode heights may move, so a build that got
    // through would change both the electrodes and the foreground top.
    s.flatGrid = false;
    s.flatZBottom = false;
    s.updateZSurfaceElectrodes = true;
    DoubleVector x, y, z;
    for (int i = -2; i <= 8; ++i)
        for (int j = -4; j <= 4; ++j) {
            x.append(i);
            y.append(j);
            z.append(i == 3 && j == 1 ? 4 : 0);
        }
    topography_.surfaceX.append(x);
    topography_.surfaceY.append(y);
    topography_.surfaceZ.append(z);
    topography_.isTopography.append(1);
    // The refusal cancels this job only; job_ stays usable for the last run of the test.
    JobContext failing;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(generateMesh(failing, topography_, electrodes_, mesh_));
    const std::string console = testing::internal::GetCapturedStdout();
    const std::vector<std::string> errors = linesWith(console, "ERR: ");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Error: Mesh creation");
    // Cells count from 1 and include the pads. In x they are -4..-2, -2..0, 0..1, 1..2 and 2..3,
    // so the fifth has its centre at 2.5; in y the fifth runs from 0 to 1, centre 0.5.
    const std::string beside = " (x 5, y 5, z ";
    EXPECT_EQ(errors[1].find("Cell "), 0u) << errors[1];
    EXPECT_NE(errors[1].find(beside), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find(" from the top) at x=2.500 y=0.500 z="), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find(" encloses no volume: make dim_grid_z larger or the pads narrower, or set "
                             "flat_grid to 1"),
              std::string::npos)
        << errors[1];
    // The volume check comes before the new foreground top is logged and stored, so a refused mesh
    // must not announce it.
    EXPECT_TRUE(linesWith(console, "LOG: ").empty());
    EXPECT_TRUE(failing.isCancelled());
    EXPECT_EQ(mesh_.nodes, previous.nodes);
    EXPECT_EQ(mesh_.cellCorners, previous.cellCorners);
    EXPECT_EQ(electrodes_.z, before.z);
    EXPECT_EQ(electrodes_.terrainElevation, before.terrainElevation);
    EXPECT_EQ(engineSettings().foregroundZMax, DoubleVector{0.5});

    // Cells four times as high take the same bend.
    s.dimGridZ = DoubleVector{4};
    s.foregroundZMin = -8;
    s.depthOfInvestigation = DoubleVector{8};
    EXPECT_TRUE(run());
}

TEST_F(GenerateMeshTest, AFoldInThePadsIsEasedAndAFoldInTheForegroundIsNamed) {
    // Metre cells over a flat ground but for one point: at x = 3 it lies in the foreground (0..6), at x = 8
    // on the first pad node. A point 4 m high bends a cell beside it flat, one 6 m high turns it over. The
    // pads take their heights off the ground until each of their cells encloses its volume; the foreground
    // keeps the ground as it is measured, so a fold there is named.
    struct Case {
        const char *what;
        int x;
        double height;
        // True where the build must succeed with changed pads, false where it must be refused.
        bool eased;
    };
    const Case cases[] = {
        {"flat in the foreground", 3, 4, false},
        {"turned over in the foreground", 3, 6, false},
        {"flat in the pads", 8, 4, true},
        {"turned over in the pads", 8, 6, true},
        {"turned over far in the pads", 8, 12, true},
    };
    // Puts the whole fixture back to a fresh state, since one test body builds several surveys.
    // The mesh is cleared as well, so that a refused build can be recognised by a mesh that is
    // still empty.
    const auto settle = [&](int spikeX, double height) {
        SetUp();
        EngineSettings &s = engineSettings();
        setMetreCells(0);
        s.flatGrid = false;
        s.flatZBottom = false;
        s.updateZSurfaceElectrodes = true;
        electrodes_ = ElectrodeSet();
        for (double x : {0, 2, 4, 6})
            addElectrode(electrodes_, x, 0, 0, 0);
        topography_ = Topography();
        DoubleVector x, y, z;
        for (int i = -2; i <= 8; ++i)
            for (int j = -4; j <= 4; ++j) {
                x.append(i);
                y.append(j);
                // Only the point at (spikeX, 1) is raised; with height 0 the ground is flat and
                // spikeX has no effect.
                z.append(i == spikeX && j == 1 ? height : 0);
            }
        topography_.surfaceX.append(x);
        topography_.surfaceY.append(y);
        topography_.surfaceZ.append(z);
        topography_.isTopography.append(1);
        mesh_.clear();
    };
    const auto build = [&](std::string *console) {
        // Each build gets its own job, because a refused case cancels the one it ran in.
        JobContext job;
        testing::internal::CaptureStdout();
        const bool ok = generateMesh(job, topography_, electrodes_, mesh_);
        *console = testing::internal::GetCapturedStdout();
        return ok;
    };
    std::string flatConsole;
    settle(3, 0);
    ASSERT_TRUE(build(&flatConsole));
    // Copied because settle clears mesh_ before the next case.
    const Mesh flatGround = mesh_;

    for (const Case &c : cases) {
        settle(c.x, c.height);
        std::string console;
        EXPECT_EQ(build(&console), c.eased) << c.what;
        const std::vector<std::string> errors = linesWith(console, "ERR: ");
        if (!c.eased) {
            ASSERT_EQ(errors.size(), 2u) << c.what;
            EXPECT_EQ(errors[0], "Error: Mesh creation") << c.what;
            // Both foreground cases name the same cell, the one beside the point on its lower x
            // and y side: x from 2 to 3 and y from 0 to 1.
            EXPECT_NE(errors[1].find(" at x=2.500 y=0.500 z="), std::string::npos)
                << c.what << ": " << errors[1];
            EXPECT_NE(errors[1].find(" encloses no volume: "), std::string::npos) << c.what;
            EXPECT_EQ(mesh_.nodes.columns(), 0u) << c.what << ": nothing held changes";
            // The refused cases have no mesh to compare node by node.
            continue;
        }
        EXPECT_TRUE(errors.empty()) << c.what;
        EXPECT_TRUE(linesWith(console, "LOG: ").empty()) << c.what << ": the easing is silent";
        // The cell count is the answer for a mesh in which each cell encloses its volume.
        EXPECT_EQ(firstCellWithoutVolume(mesh_), mesh_.cellCorners.columns()) << c.what;
        // Must stop the test on a mismatch, because the loop below uses one index for both meshes.
        ASSERT_EQ(mesh_.nodes.columns(), flatGround.nodes.columns()) << c.what;
        std::size_t padsMoved = 0;
        for (std::size_t n = 0; n < mesh_.nodes.columns(); ++n) {
            EXPECT_EQ(mesh_.nodes(0, n), flatGround.nodes(0, n)) << c.what;
            EXPECT_EQ(mesh_.nodes(1, n), flatGround.nodes(1, n)) << c.what;
            // The raised point lies outside the foreground, so the easing must leave these heights
            // exactly as over flat ground.
            if (mesh_.nodeInForeground[n] != 0) {
                EXPECT_EQ(mesh_.nodes(2, n), flatGround.nodes(2, n)) << c.what << ": foreground node " << n;
            }
            // Counts pad nodes that differ from flat ground. Without this, an easing that simply
            // flattened the pads completely would pass too.
            padsMoved += mesh_.nodeInForeground[n] == 0 && mesh_.nodes(2, n) != flatGround.nodes(2, n);
        }
        EXPECT_GT(padsMoved, 0u) << c.what << ": the point still raises the pads";
    }
}

TEST_F(GenerateMeshTest, CommandBuildsTheGlobalMesh) {
    installGenerateMeshCommand();
    globalMesh().clear();
    WStringList words;
    words.append("generatemesh");
    // A surplus word only draws a warning; the command still runs and succeeds.
    words.append("extra");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(executeCommand(words, job_));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Warning: Too Many Parameters"), std::string::npos);
    // Takes the last LOG line, so messages logged earlier in the run do not matter.
    EXPECT_EQ(linesWith(console, "LOG: ").back(), "Mesh Correctly Generated");
    EXPECT_EQ(globalMesh().nx, kXAxis.size() + 2);
    // The global mesh outlives the fixture, so it is emptied for whatever test runs next.
    globalMesh().clear();
}

} // namespace
