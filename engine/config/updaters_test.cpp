/*
 * Checks the updaters and dialog masks end to end through the global engine settings. A test
 * builds a small survey, either a local set handed straight to an updater or the global one that
 * the commands and masks read, runs the call and compares settings, console text or the written
 * file. Since settings, electrodes, dataset and remote flags are global, the fixture resets them
 * around each test, and table-driven tests reset the settings again for each case. Expected
 * numbers are worked out by hand from the layout, so a change to a formula in the updaters shows
 * up here as a changed value.
 */
#include "engine/config/updaters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/config/commands/commands.h"
#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/core/json.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"

namespace fs = std::filesystem;

namespace {

// Returns a copy by value, so the result may outlive its source; several checks pass a member of a
// temporary EngineSettings() to get the default list.
std::vector<double> values(const DoubleVector &v) {
    return v.items();
}

std::vector<std::int64_t> values(const IndexVector &v) {
    return v.items();
}

// Opens in binary mode so that the carriage returns of the masks reach the comparison unchanged. A
// file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Filled by position in braces: x, y, z, terrain, remote, borehole, cable, number. A new member
// has to go at the end, or the tables below shift silently.
struct Electrode {
    double x, y, z, terrain;
    // Left at 0, both flags describe an ordinary surface electrode that counts towards the steps
    // and the box.
    std::uint8_t remote = 0, borehole = 0;
    // The number gives the order along the cable, counted from 0 in these tests; the console shows
    // it one higher.
    std::int64_t cable = 0, number = 0;
};

// ASSERT_TRUE returns from the enclosing function, so this helper must stay void. A failure ends
// the helper and marks the test as failed, but the calling test carries on.
void addElectrode(ElectrodeSet &set, const Electrode &e) {
    const std::uint8_t one = 1, zero = 0;
    ASSERT_TRUE(set.addElectrode(e.x, e.y, e.z, e.terrain, one, one, e.remote, e.borehole, e.cable, e.number,
                                 zero, zero));
}

// A surface cable along x at y = 0 and z = terrain = 0: `count` electrodes `step` metres apart.
void addSurfaceLine(ElectrodeSet &set, int count, double step, std::int64_t cable = 0) {
    // Numbers rise together with x, so every step along the cable equals `step`; 21 electrodes 2 m
    // apart reach from 0 to 40.
    for (int i = 0; i < count; ++i)
        addElectrode(set, {i * step, 0.0, 0.0, 0.0, 0, 0, cable, i});
}

// The four electrode indices are the same for each quadrupole because the medians depend on K, R,
// IP and the skip byte alone. Passing -1 as r or ip marks that value as absent.
void addQuadrupole(Dataset &data, double k, double r, double ip, std::uint8_t skip = 0) {
    const std::int64_t a = 0, b = 1, m = 2, n = 3;
    const double absent = -1.0;
    ASSERT_TRUE(data.addQuadrupole(a, b, m, n, k, skip, absent, r, ip, absent, absent));
}

class UpdatersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Assigns into the existing object instead of replacing it, so the reference settings_
        // taken at construction keeps seeing the current values.
        engineSettings() = EngineSettings();
        globalElectrodes().clear();
        globalDataset().clear();
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("quarvo-updaters-" + std::to_string(::getpid()));
        // A folder left by an aborted run with the same process id would otherwise leave stale
        // masks behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        engineSettings() = EngineSettings();
        globalElectrodes().clear();
        globalDataset().clear();
        // The mesh updater fills this global list with one entry per electrode, so it has to be
        // emptied along with the survey.
        remoteElectrodeFlags().clear();
        fs::remove_all(dir_);
    }
    EngineSettings &settings_ = engineSettings();
    fs::path dir_;
};

// ---- Mesh settings ----

TEST_F(UpdatersTest, UpdateSettingsMeshOnASurfaceLineGivesTheGridBoxAndDepth) {
    // Electrodes 0 to 40 every 2 m: the median step is 2, half of it gives cells of 1 m.
    addSurfaceLine(globalElectrodes(), 21, 2.0);
    // The command has to be registered before executeCommand can find UPDATESETTINGS.
    installSettingsCommands();
    JobContext job;
    WStringList words;
    words.append("UPDATESETTINGS");
    words.append("MESH");
    testing::internal::CaptureStdout();
    const bool ok = executeCommand(words, job);
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    EXPECT_NE(console.find("Settings Correctly Updated\r\nDone\r\n"), std::string::npos) << console;

    // The depth is a sixth of the box's horizontal diagonal: 40 m along x and 2 m along y, since y
    // is widened from 0 to -1..1. That is sqrt(1604) / 6, about 6.68 m.
    const double d = std::sqrt(40.0 * 40.0 + 2.0 * 2.0) / 6.0;
    EXPECT_EQ(values(settings_.dimGridX), std::vector<double>{1.0});
    EXPECT_EQ(values(settings_.dimGridY), std::vector<double>{1.0}); // no y step: raised to hx
    EXPECT_EQ(values(settings_.dimGridZ), std::vector<double>{1.0});
    EXPECT_EQ(settings_.foregroundXMin, 0.0);
    EXPECT_EQ(values(settings_.foregroundXMax), std::vector<double>{40.0});
    EXPECT_EQ(settings_.foregroundYMin, -1.0); // a zero-width extent widened by one cell
    EXPECT_EQ(values(settings_.foregroundYMax), std::vector<double>{1.0});
    // On a surface line the bottom is the highest terrain minus the depth, here 0 - 6.68.
    EXPECT_DOUBLE_EQ(settings_.foregroundZMin, -d);
    EXPECT_EQ(values(settings_.foregroundZMax), std::vector<double>{0.0});
    ASSERT_EQ(settings_.depthOfInvestigation.count(), 1u);
    EXPECT_DOUBLE_EQ(settings_.depthOfInvestigation[0], d);
    EXPECT_TRUE(settings_.flatGrid);
    EXPECT_TRUE(settings_.useElecInTopography);
    EXPECT_TRUE(settings_.updateZSurfaceElectrodes);
    EXPECT_FALSE(settings_.flatZBottom);
    EXPECT_TRUE(settings_.adaptGridToElectrodes);
    EXPECT_EQ(values(settings_.padsXMin), values(EngineSettings().padsXMin)); // pads are not reset
    EXPECT_EQ(values(settings_.padsZMax), std::vector<std::int64_t>{0});
    // One entry for each electrode of the set, including those that are not remote.
    EXPECT_EQ(remoteElectrodeFlags().count(), 21u);
}

TEST_F(UpdatersTest, CellSizesFollowTheMedianStepAndAreBalanced) {
    // hx, hy and hz are the expected cell sizes, each half of the step that the case's electrodes
    // lead to.
    struct Case {
        const char *name;
        std::vector<Electrode> electrodes;
        double hx, hy, hz;
    };
    std::vector<Case> cases;
    {
        // A borehole 1 m apart in depth: the electrodes lie off the terrain, so all sizes are hz.
        Case c{"borehole", {}, 0.5, 0.5, 0.5};
        // Depths run from -1 to -6, so the only steps are 1 m along z and the cell is 0.5.
        for (int i = 0; i < 6; ++i)
            c.electrodes.push_back({5.0, 5.0, -1.0 - i, 0.0, 0, 1, 0, i});
        cases.push_back(c);
    }
    {
        // Steps of 10 m along x on one cable, 0.5 m along y on another: hy is raised to hx.
        Case c{"balanced", {}, 5.0, 5.0, 5.0};
        // The first cable gives x steps of 10, hence hx = 5. The 0.5 m steps of the second cable
        // would give hy = 0.25, which is raised so that the cells are not stretched.
        for (int i = 0; i < 3; ++i)
            c.electrodes.push_back({10.0 * i, 0.0, 0.0, 0.0, 0, 0, 0, i});
        for (int i = 0; i < 3; ++i)
            c.electrodes.push_back({0.0, 0.5 * i, 0.0, 0.0, 0, 0, 1, i});
        cases.push_back(c);
    }
    {
        // Median of the x steps (0, 0, 3) is 0: the smallest non-zero step is taken.
        Case c{"zero median", {}, 1.5, 1.5, 1.5};
        // Half of a zero median would be a cell of no size, so the step of 3 is used and the cell
        // is 1.5.
        c.electrodes = {{0, 0, 0, 0, 0, 0, 0, 0},
                        {0, 0, 0, 0, 0, 0, 0, 1},
                        {0, 0, 0, 0, 0, 0, 0, 2},
                        {3, 0, 0, 0, 0, 0, 0, 3}};
        cases.push_back(c);
    }
    {
        // Electrodes are taken in the order of their numbers, not of the set; remote ones are left out.
        Case c{"numbers", {}, 2.0, 2.0, 2.0};
        // By number x runs 0, 4, 8, so both steps are 4 and the cell is 2. In the order of the set
        // the steps would be 8 and 4.
        c.electrodes = {{8, 0, 0, 0, 0, 0, 0, 2},
                        {0, 0, 0, 0, 0, 0, 0, 0},
                        {4, 0, 0, 0, 0, 0, 0, 1},
                        {5, 0, 0, 0, 1, 0, 0, 3}};
        cases.push_back(c);
    }
    {
        // No cable holds two electrodes: no step to measure, the sizes already set stay.
        Case c{"no steps", {}, 0.5, 0.5, 0.5};
        // Each electrode is alone on its cable, and the distance from one cable to another does
        // not count as a step.
        c.electrodes = {{0, 0, 0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0, 1, 0}, {0, 10, 0, 0, 0, 0, 2, 0}};
        cases.push_back(c);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed between cases: the case without steps keeps the sizes it finds, which would
        // otherwise be the 2.0 left by the case before it.
        engineSettings() = EngineSettings();
        ElectrodeSet set;
        for (const Electrode &e : c.electrodes)
            addElectrode(set, e);
        ASSERT_TRUE(updateMeshSettings(set));
        EXPECT_EQ(values(settings_.dimGridX), std::vector<double>{c.hx});
        EXPECT_EQ(values(settings_.dimGridY), std::vector<double>{c.hy});
        EXPECT_EQ(values(settings_.dimGridZ), std::vector<double>{c.hz});
    }
}

TEST_F(UpdatersTest, BottomOfTheBoxDependsOnTheElectrodeTypes) {
    // Surface line 0..12 along x (d = sqrt(12^2 + 2^2) / 6 after widening y by hx = 1); a borehole
    // electrode at z = -20 below terrain 3 turns the set into a mix.
    const double d = std::sqrt(12.0 * 12.0 + 2.0 * 2.0) / 6.0;
    // The extents are 12 m and, after widening, 2 m, so d is sqrt(148) / 6, about 2.03, and the
    // bottom lies that far below terrain 0.
    ElectrodeSet surface;
    addSurfaceLine(surface, 7, 2.0);
    ASSERT_TRUE(updateMeshSettings(surface));
    EXPECT_DOUBLE_EQ(settings_.foregroundZMin, -d);

    // Depths -2, -4, -6 and -8: with boreholes alone nothing is subtracted, as the electrodes
    // themselves reach the depth of interest.
    ElectrodeSet boreholes;
    for (int i = 0; i < 4; ++i)
        addElectrode(boreholes, {0.0, 0.0, -2.0 - 2.0 * i, 0.0, 0, 1, 0, i});
    ASSERT_TRUE(updateMeshSettings(boreholes));
    EXPECT_EQ(settings_.foregroundZMin, -8.0); // the deepest electrode, unchanged
    EXPECT_EQ(values(settings_.foregroundZMax), std::vector<double>{0.0});

    // The added electrode has z = 1 under terrain 3 and lies within the x range, so d stays about
    // 2.03. The candidates are 0 and 3 - 2.03 = 0.97; the lower one, 0, becomes the bottom, which
    // keeps the surface line inside the box.
    ElectrodeSet mixed;
    addSurfaceLine(mixed, 7, 2.0);
    addElectrode(mixed, {6.0, 0.0, 1.0, 3.0, 0, 1, 1, 0});
    ASSERT_TRUE(updateMeshSettings(mixed));
    // The lower of the lowest z (0) and the highest terrain (3) minus d.
    EXPECT_DOUBLE_EQ(settings_.foregroundZMin, std::min(0.0, 3.0 - d));
    // The top follows the highest terrain, not the highest electrode, which is at z = 1.
    EXPECT_EQ(values(settings_.foregroundZMax), std::vector<double>{3.0});
}

TEST_F(UpdatersTest, WithoutElectrodesNothingChanges) {
    // Both values differ from what a run with electrodes would leave (flatGrid true, a cell from
    // the steps), so any write by the updater would be noticed.
    settings_.flatGrid = false;
    settings_.dimGridX = DoubleVector{7.0};
    ElectrodeSet none;
    ASSERT_TRUE(updateMeshSettings(none));
    EXPECT_FALSE(settings_.flatGrid);
    EXPECT_EQ(values(settings_.dimGridX), std::vector<double>{7.0});
}

// The count for a remote electrode is the distance beyond the end of the axis divided by the cell
// at that end, plus 3, cut to a whole number. The distances refer to the axis before it is
// lengthened, so the counts of several electrodes add up.
TEST_F(UpdatersTest, NearRemoteElectrodesLengthenThePadsEachByItsOwnCount) {
    // Electrodes 0..40 every 4 m: cells of 2 m; pads_x_min [0] adds no node, so the x axis starts at
    // 0 with a first cell of 2 m; pads_x_max keeps its default, so the axis ends at 40 + 64 x 2 = 168
    // with a last step of 16.
    ElectrodeSet set;
    addSurfaceLine(set, 11, 4.0);
    // Fixes the start of the x axis at 0, so that the distances on the minus side are simply 30
    // and 10.
    settings_.padsXMin = IndexVector{0};
    // The 18 pads for this electrode already reach past the one at -10, which still adds its own
    // 8.
    addElectrode(set, {-30.0, 0.0, 0.0, 0.0, 1, 0, 1, 0});  // trunc(30 / 2 + 3) = 18 pads
    addElectrode(set, {-10.0, 0.0, 0.0, 0.0, 1, 0, 1, 1});  // trunc(10 / 2 + 3) = 8 more
    addElectrode(set, {184.0, 0.0, 0.0, 0.0, 1, 0, 1, 2});  // trunc(16 / 16 + 3) = 4 on the + side
    addElectrode(set, {-500.0, 0.0, 0.0, 0.0, 1, 0, 1, 3}); // far away: flagged, no pad
    ASSERT_TRUE(updateMeshSettings(set));

    // 11 electrodes of the line plus 4 remote ones.
    ASSERT_EQ(remoteElectrodeFlags().count(), 15u);
    // Flags follow the order of the set, so index 14 is the last electrode added, the one at -500.
    EXPECT_EQ(remoteElectrodeFlags()[14], 1);
    std::vector<std::int64_t> lower{0};
    // 18 + 8 = 26 new entries, each 8 more than the one before, starting from the 0 set above: 8,
    // 16, up to 208.
    for (int k = 1; k <= 26; ++k)
        lower.push_back(8 * k);
    EXPECT_EQ(values(settings_.padsXMin), lower);
    std::vector<std::int64_t> upper = values(EngineSettings().padsXMax);
    // The default list ends at 64, the factor behind the 64 x 2 above, and the four new entries go
    // on from there in steps of 8.
    for (std::int64_t f : {72, 80, 88, 96})
        upper.push_back(f);
    EXPECT_EQ(values(settings_.padsXMax), upper);
    // The remote electrodes lie at y = 0 and z = 0, inside those axes, so only the x lists grow.
    EXPECT_EQ(values(settings_.padsYMin), values(EngineSettings().padsYMin));
    EXPECT_EQ(values(settings_.padsZMax), std::vector<std::int64_t>{0});
    // Remote electrodes take no part in the extents.
    EXPECT_EQ(settings_.foregroundXMin, 0.0);
    EXPECT_EQ(values(settings_.foregroundXMax), std::vector<double>{40.0});
}

TEST_F(UpdatersTest, OnlyFarRemoteElectrodesLeaveThePadsAlone) {
    ElectrodeSet set;
    addSurfaceLine(set, 11, 4.0);
    // The + side of the x axis ends at 168 as in the test above, so this electrode is beyond it,
    // but too far off for padding to reach it.
    addElectrode(set, {1000.0, 0.0, 0.0, 0.0, 1, 0, 1, 0});
    ASSERT_TRUE(updateMeshSettings(set));
    EXPECT_EQ(values(settings_.padsXMax), values(EngineSettings().padsXMax));
    EXPECT_EQ(values(settings_.padsXMin), values(EngineSettings().padsXMin));
}

TEST_F(UpdatersTest, AnElectrodeFarFromTheOthersIsLeftOutOfTheForegroundWithAWarning) {
    // A remote pole entered as an ordinary electrode 100 km away from a 40 m line.
    ElectrodeSet set;
    // The warning names the cable by its entry in this list; index 0 is the cable that
    // addSurfaceLine uses by default.
    set.cableNames.append("L1");
    addSurfaceLine(set, 11, 4.0);
    // The remote flag is 0, so the distance alone must give it away. Number 11 is shown as
    // electrode 12, and 100000 - 40 makes the 99960 m of the warning.
    addElectrode(set, {100000.0, 0.0, 0.0, 0.0, 0, 0, 0, 11});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(updateMeshSettings(set));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        console.find("Warning: Electrode far from the others, left out of the foreground as a remote pole "
                     "(Cable: L1, Electrode: 12, 99960.000 m from the others)"),
        std::string::npos)
        << console;
    EXPECT_EQ(values(settings_.foregroundXMax), std::vector<double>{40.0});
    // The one step of 99960 m does not move the median of the ten 4 m steps, so the cell is 2.
    EXPECT_EQ(values(settings_.dimGridX), std::vector<double>{2.0});
    // Depth from the box without the far pole: 40 m along x and 4 m along y after widening by 2 m
    // on both sides, about 6.70 m. With the pole included it would be more than 16 km.
    EXPECT_NEAR(values(settings_.depthOfInvestigation)[0], std::sqrt(40.0 * 40.0 + 4.0 * 4.0) / 6, 1e-12);

    // Nine times the extent away is still part of the layout, and says nothing.
    ElectrodeSet near;
    addSurfaceLine(near, 11, 4.0);
    addElectrode(near, {40.0 + 9 * 40.0, 0.0, 0.0, 0.0, 0, 0, 0, 11});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(updateMeshSettings(near));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(values(settings_.foregroundXMax), std::vector<double>{400.0});
}

TEST_F(UpdatersTest, AScatteredLayoutTakesItsCellsFromTheDistancesBetweenNeighbours) {
    // Nine electrodes on a 10 m square grid with a little scatter, numbered along their cable in no
    // order of place: the steps between consecutive numbers are about 20 to 28 m, the neighbours 9 to 11.
    ElectrodeSet set;
    const double places[9][2] = {{0.3, 0.1},   {20.4, 20.2}, {10.2, -0.4}, {0.6, 20.3}, {19.7, 0.8},
                                 {10.5, 10.1}, {-0.2, 9.8},  {20.1, 9.6},  {9.6, 19.5}};
    for (int i = 0; i < 9; ++i)
        addElectrode(set, {places[i][0], places[i][1], 0.0, 0.0, 0, 0, 0, i});
    ASSERT_TRUE(updateMeshSettings(set));
    ASSERT_EQ(settings_.dimGridX.count(), 1u);
    // The expected cell is a sixth of the distance between neighbours, 1.5 to 1.83 m, not half of
    // a step. Half of the 20 m and longer jumps between consecutive numbers would give cells as
    // wide as the electrode spacing. Bounds are used because of the scatter.
    EXPECT_GT(settings_.dimGridX[0], 9.0 / 6);
    EXPECT_LT(settings_.dimGridX[0], 11.0 / 6);
    EXPECT_EQ(values(settings_.dimGridY), values(settings_.dimGridX));
    EXPECT_EQ(values(settings_.dimGridZ), values(settings_.dimGridX));

    // The same places numbered from neighbour to neighbour, and a grid of lines 1 m apart with
    // electrodes 5 m apart along them, keep the cells of the steps.
    const int path[9] = {0, 2, 4, 7, 5, 6, 3, 8, 1};
    ElectrodeSet walked;
    for (int i = 0; i < 9; ++i)
        addElectrode(walked, {places[path[i]][0], places[path[i]][1], 0.0, 0.0, 0, 0, 0, i});
    ASSERT_TRUE(updateMeshSettings(walked));
    // Half of a step of nearly 10 m gives a cell just under 5 m, well above the 1.83 m that the
    // neighbour rule could give.
    EXPECT_GT(settings_.dimGridX[0], 4.0);
    ElectrodeSet lines;
    // Every line is its own cable, so the jump back to the start of the next line is not a step.
    // The nearest neighbour is 1 m away across the lines, yet the 5 m steps along them decide: 5 /
    // 2 = 2.5.
    for (int line = 0; line < 4; ++line)
        for (int e = 0; e < 6; ++e)
            addElectrode(lines, {5.0 * e, 1.0 * line, 0.0, 0.0, 0, 0, line, e});
    ASSERT_TRUE(updateMeshSettings(lines));
    EXPECT_EQ(values(settings_.dimGridX), std::vector<double>{2.5});
    EXPECT_EQ(values(settings_.dimGridY), std::vector<double>{2.5});
}

// ---- Model settings ----

TEST_F(UpdatersTest, BackgroundValuesAreMediansOverPresentValuesOfUsedQuadrupoles) {
    // One quadrupole of a case; the apparent resistivity is k times r, and -1 in r or ip means
    // absent.
    struct Quad {
        double k, r, ip;
        std::uint8_t skip;
    };
    struct Case {
        const char *name;
        std::vector<Quad> quads;
        std::vector<double> res, ip;
    };
    // The values of fresh settings, expected wherever the data give no usable median.
    const std::vector<double> defRes{100.0}, defIp{0.01};
    // With an even count the upper of the two middle values is taken: 10, 20, 30, 40 gives 30.
    // Signs are dropped for chargeability only: 0.3, 0.2 and 0.4 give 0.3, while resistivities of
    // -20 and -30 keep their sign and are refused.
    const std::vector<Case> cases{
        {"upper median", {{10, 1, -1, 0}, {10, 2, -1, 0}, {10, 3, -1, 0}, {10, 4, -1, 0}}, {30.0}, defIp},
        {"skipped left out",
         {{10, 1, -1, 0}, {10, 2, -1, 0}, {10, 900, -1, 1}, {10, 800, -1, 1}},
         {20.0},
         defIp},
        // Absent resistances (-1) take no place in the list: the median is 50, not -10.
        {"absent resistances",
         {{10, -1, -1, 0}, {10, -1, -1, 0}, {10, -1, -1, 0}, {10, 5, -1, 0}},
         {50.0},
         defIp},
        // Absent chargeabilities take no place either: 0.5, not the absent marker's 1.
        {"absent chargeability", {{10, 2, -1, 0}, {10, 2, 0.5, 0}, {10, 2, -1, 0}}, {20.0}, {0.5}},
        {"negative chargeability", {{10, 2, -0.3, 0}, {10, 2, 0.2, 0}, {10, 2, -0.4, 0}}, {20.0}, {0.3}},
        {"chargeability raised", {{10, 2, 0.001, 0}}, {20.0}, {0.01}},
        {"median of 1 is a value", {{10, 2, 1.0, 0}}, {20.0}, {1.0}},
        // Only a positive median is taken.
        {"negative apparent resistivity", {{-10, 2, -1, 0}, {-10, 3, -1, 0}}, defRes, defIp},
        {"zero values", {{10, 0, 0, 0}}, defRes, defIp},
        {"all skipped", {{10, 2, 0.5, 1}}, defRes, defIp},
        {"no data", {}, defRes, defIp},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case that changes nothing would be compared with the result of the
        // previous case instead of the defaults.
        engineSettings() = EngineSettings();
        Dataset data;
        for (const Quad &q : c.quads)
            addQuadrupole(data, q.k, q.r, q.ip, q.skip);
        // Having nothing to derive is not a failure, so the answer is true even with no data.
        EXPECT_TRUE(updateModelSettings(data));
        EXPECT_EQ(values(settings_.backgroundRes), c.res);
        EXPECT_EQ(values(settings_.backgroundIp), c.ip);
    }
}

// ---- Inversion settings ----

TEST_F(UpdatersTest, PlotBoundsAreABoxOnAFlatGridElseADepthBelowTheSurface) {
    // All the numbers differ, so the bounds show which entry was picked: the single minimum and
    // the last entry of each list, 9 of {5, 9}, 4 of {-3, 4} and 12 of {6, 12}.
    settings_.foregroundXMin = 1;
    settings_.foregroundXMax = DoubleVector{5, 9};
    settings_.foregroundYMin = 2;
    settings_.foregroundYMax = DoubleVector{8};
    settings_.foregroundZMin = -7;
    settings_.foregroundZMax = DoubleVector{-3, 4};
    settings_.depthOfInvestigation = DoubleVector{6, 12};

    settings_.flatGrid = false;
    settings_.flatZBottom = false;
    EXPECT_TRUE(updateInversionSettings());
    // Five values: x from 1 to 9, y from 2 to 8, then the depth 12. The z limits of the box are
    // not used here.
    EXPECT_EQ(values(settings_.plotBounds), (std::vector<double>{1, 9, 2, 8, 12}));

    // Either flag on its own is enough for the six-value box, which ends with -7 and 4 in place of
    // the depth.
    for (auto [flat, flatBottom] : {std::pair{true, false}, std::pair{false, true}}) {
        settings_.flatGrid = flat;
        settings_.flatZBottom = flatBottom;
        EXPECT_TRUE(updateInversionSettings());
        EXPECT_EQ(values(settings_.plotBounds), (std::vector<double>{1, 9, 2, 8, -7, 4}));
    }

    // An empty list that the bounds need leaves them as they were.
    settings_.foregroundXMax = DoubleVector();
    // The upper x bound has no last entry to read now. The call still answers true, and the six
    // values of the previous round stay.
    EXPECT_TRUE(updateInversionSettings());
    EXPECT_EQ(values(settings_.plotBounds), (std::vector<double>{1, 9, 2, 8, -7, 4}));
}

TEST_F(UpdatersTest, PlotBoundsAfterTheMeshUpdaterAreABox) {
    // Switched off here so that the six values below can only come from the mesh updater, which
    // turns flatGrid on.
    settings_.flatGrid = false;
    settings_.flatZBottom = false;
    ElectrodeSet set;
    addSurfaceLine(set, 21, 2.0);
    ASSERT_TRUE(updateMeshSettings(set));
    // Has to run after the mesh updater, since it reads the box and the flags which that one has
    // just written.
    updateInversionSettings();
    ASSERT_EQ(settings_.plotBounds.count(), 6u);
    EXPECT_EQ(settings_.plotBounds[1], 40.0);
    EXPECT_DOUBLE_EQ(settings_.plotBounds[4], settings_.foregroundZMin);
}

// ---- Dispatch ----

TEST_F(UpdatersTest, UpdateSettingsRunsTheGroupsUpdaterAndRefusesTheOthers) {
    // The blocks below share these settings without a reset, so their order matters: groups 3 and
    // 2 must find the default cells, and group 4 needs the box left by group 1.
    addSurfaceLine(globalElectrodes(), 21, 2.0);
    addQuadrupole(globalDataset(), 10, 3, -1);
    const EngineSettings defaults;
    {
        JobContext job;
        // A variable and not a literal, because updateSettings takes the group by non-const
        // reference.
        std::int32_t group = 3; // FORWARDMODEL: nothing to derive
        EXPECT_TRUE(updateSettings(job, group, globalElectrodes(), globalDataset()));
        EXPECT_EQ(values(settings_.dimGridX), values(defaults.dimGridX));
        EXPECT_EQ(values(settings_.backgroundRes), values(defaults.backgroundRes));
        EXPECT_EQ(values(settings_.plotBounds), values(defaults.plotBounds));
    }
    {
        JobContext job;
        std::int32_t group = 2;
        EXPECT_TRUE(updateSettings(job, group, globalElectrodes(), globalDataset()));
        // K x R = 10 x 3 = 30.
        EXPECT_EQ(values(settings_.backgroundRes), std::vector<double>{30.0});
        EXPECT_EQ(values(settings_.dimGridX), values(defaults.dimGridX));
    }
    {
        JobContext job;
        std::int32_t group = 1;
        EXPECT_TRUE(updateSettings(job, group, globalElectrodes(), globalDataset()));
        EXPECT_EQ(values(settings_.dimGridX), std::vector<double>{1.0});
    }
    {
        JobContext job;
        std::int32_t group = 4;
        EXPECT_TRUE(updateSettings(job, group, globalElectrodes(), globalDataset()));
        // The 40 is the end of the electrode line, which reached the foreground box through the
        // group 1 block above.
        EXPECT_EQ(settings_.plotBounds[1], 40.0);
    }
    // Values on both sides of the range 1 to 4. Each gets its own job, as one refusal leaves the
    // job cancelled.
    for (std::int32_t refused : {5, 0, 6, -1}) {
        SCOPED_TRACE(refused);
        JobContext job;
        std::int32_t group = refused;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(updateSettings(job, group, globalElectrodes(), globalDataset()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERR: Error: Setting Type Updater not implemented\r\n");
        EXPECT_TRUE(job.isCancelled());
    }
}

// ---- Dialog masks ----

TEST_F(UpdatersTest, ForwardModelMaskHoldsItsSixKeysInTheParameterLayout) {
    settings_.boundaryConds = IndexVector{0, 1, 1, 1, 1, 2};
    settings_.modelIp = true;
    JobContext job;
    std::int32_t group = 3;
    // The folder "sub" does not exist yet, so saving the mask must create it.
    const fs::path file = dir_ / "sub" / "forward.json";
    ASSERT_TRUE(saveDialogMask(job, group, FilePath(WString(file.string()))));
    // Compared byte for byte to pin the layout: CRLF line ends, one tab before each list entry,
    // three exponent digits as in 1e-007, no comma after the last key and no line end after the
    // closing brace.
    EXPECT_EQ(readFile(file),
              "{\r\n"
              "\"boundary_conds\": [\r\n\t0,\r\n\t1,\r\n\t1,\r\n\t1,\r\n\t1,\r\n\t2\r\n\t],\r\n"
              "\"forw_ssor_omega\": 1.6,\r\n"
              "\"forw_tolerance\": 1e-007,\r\n"
              "\"forw_max_iterations\": 400,\r\n"
              "\"skip_tx_electrodes_with_no_rx\": false,\r\n"
              "\"model_ip\": true\r\n"
              "}");
}

TEST_F(UpdatersTest, ModelMaskWritesTheAnomalyTablesOneLinePerAnomaly) {
    // The number of anomalies comes first here and the 8 fields of each second, while the element
    // access below takes the field first and the anomaly second.
    ASSERT_TRUE(settings_.resAnomalyBoxes.allocate(2, 8));
    const double first[8] = {0, 1, 2, 3, 4, -5, 0, 50};
    const double second[8] = {1, 10, 20, 30, 40, -50.5, 0, 123456789.5};
    for (std::size_t r = 0; r < 8; ++r) {
        settings_.resAnomalyBoxes(r, 0) = first[r];
        settings_.resAnomalyBoxes(r, 1) = second[r];
    }
    // The model updater runs before the mask is written, but the global dataset is empty, so this
    // list stays empty and must appear as [].
    settings_.backgroundIp = DoubleVector();
    JobContext job;
    std::int32_t group = 2;
    const fs::path file = dir_ / "model.json";
    ASSERT_TRUE(saveDialogMask(job, group, FilePath(WString(file.string()))));
    // Table fields are padded to 15 characters with six decimals, unlike the plain 100 in the
    // simple list. The value 123456789.500000 takes 16 characters and is written in full, not cut
    // to the column.
    EXPECT_EQ(readFile(file),
              "{\r\n"
              "\"resistivity_model_type\": 0,\r\n"
              "\"background_res\": [\r\n\t100\r\n\t],\r\n"
              "\"ip_model_type\": 0,\r\n"
              "\"background_ip\": [],\r\n"
              "\"res_anomaly_private\": [\r\n"
              "\t       0.000000\t       1.000000\t       2.000000\t       3.000000\t       4.000000\t"
              "      -5.000000\t       0.000000\t      50.000000,\r\n"
              "\t       1.000000\t      10.000000\t      20.000000\t      30.000000\t      40.000000\t"
              "     -50.500000\t       0.000000\t123456789.500000\r\n"
              "\t],\r\n"
              "\"ip_anomaly_private\": [],\r\n"
              "\"add_anomalies_to_flat_grid\": false,\r\n"
              "\"borehole_res_anomaly\": []\r\n"
              "}");
}

// Parses the mask back and returns its keys in file order. EXPECT_TRUE is used because ASSERT_TRUE
// cannot stand in a function that returns a value; after a parse error the caller still compares
// whatever keys were read.
WStringList keysOf(const fs::path &file) {
    WString text = WString(readFile(file));
    JsonObject object;
    std::size_t pos = 0;
    EXPECT_TRUE(object.parse(text, pos));
    return object.keys;
}

// Converts to plain strings so that the lists compare directly and a mismatch prints readable
// names.
std::vector<std::string> narrow(const WStringList &list) {
    std::vector<std::string> out;
    for (const WString &w : list)
        out.push_back(w.toNarrow());
    return out;
}

TEST_F(UpdatersTest, MeshMaskRunsBothUpdatersAndWritesMeshThenModelKeys) {
    addSurfaceLine(globalElectrodes(), 21, 2.0);
    // Gives a background resistivity of 10 x 3 = 30 and a background chargeability of 0.2, so that
    // the model updater leaves visible traces in a mesh mask.
    addQuadrupole(globalDataset(), 10, 3, 0.2);
    JobContext job;
    std::int32_t group = 1;
    const fs::path file = dir_ / "mesh.json";
    ASSERT_TRUE(saveDialogMask(job, group, FilePath(WString(file.string()))));
    // The order counts: 22 mesh keys up to adapt_grid_to_electrodes, then the same eight keys that
    // make up the model mask.
    const std::vector<std::string> expected{"mesh_type",
                                            "dim_grid_x",
                                            "dim_grid_y",
                                            "dim_grid_z",
                                            "foreground_x_min",
                                            "foreground_x_max",
                                            "foreground_y_min",
                                            "foreground_y_max",
                                            "foreground_z_min",
                                            "foreground_z_max",
                                            "pads_x_min",
                                            "pads_x_max",
                                            "pads_y_min",
                                            "pads_y_max",
                                            "pads_z_min",
                                            "pads_z_max",
                                            "flat_grid",
                                            "use_elec_in_topography",
                                            "update_z_surface_electrodes",
                                            "flat_z_bottom",
                                            "depth_of_investigation",
                                            "adapt_grid_to_electrodes",
                                            "resistivity_model_type",
                                            "background_res",
                                            "ip_model_type",
                                            "background_ip",
                                            "res_anomaly_private",
                                            "ip_anomaly_private",
                                            "add_anomalies_to_flat_grid",
                                            "borehole_res_anomaly"};
    EXPECT_EQ(narrow(keysOf(file)), expected);
    const std::string text = readFile(file);
    // These values exist only after the updaters have run: the 1 m cell and the widened y minimum
    // come from the electrode line, the 30 and the 0.2 from the quadrupole.
    EXPECT_NE(text.find("\"dim_grid_x\": [\r\n\t1\r\n\t],\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"foreground_y_min\": -1,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"flat_z_bottom\": false,\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"background_res\": [\r\n\t30\r\n\t],\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"background_ip\": [\r\n\t0.2\r\n\t],\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"pads_z_max\": [\r\n\t0\r\n\t],\r\n"), std::string::npos);
}

TEST_F(UpdatersTest, InversionMaskRefreshesThePlotBoundsFirst) {
    // flatGrid keeps its initial value, which must be off for the five-value form expected below.
    settings_.flatZBottom = false;
    settings_.depthOfInvestigation = DoubleVector{3, 7.5};
    JobContext job;
    std::int32_t group = 4;
    const fs::path file = dir_ / "inversion.json";
    ASSERT_TRUE(saveDialogMask(job, group, FilePath(WString(file.string()))));
    const std::vector<std::string> expected{"simple_inversion",         "rough_trials_iter",
                                            "constrain_to_starting",    "constrain_to_ref",
                                            "max_num_iterations_rho",   "max_num_iterations_ip",
                                            "max_internal_pcg_rho",     "max_internal_pcg_ip",
                                            "inv_pcg_tolerance_rho",    "inv_pcg_tolerance_ip",
                                            "optimal_rough_factor_rho", "optimal_rough_factor_ip",
                                            "rough_multiplier_rho",     "rough_multiplier_ip",
                                            "initial_rough_rho",        "initial_rough_ip",
                                            "x_rough_weight",           "y_rough_weight",
                                            "z_rough_weight",           "rough_anomaly",
                                            "res_noise_percent",        "res_noise_constant",
                                            "ip_noise_percent",         "ip_noise_constant",
                                            "use_robust_inv",           "reweight_iterations_rho",
                                            "reweight_iterations_ip",   "plot_bounds",
                                            "save_iterations",          "save_full_mesh"};
    EXPECT_EQ(narrow(keysOf(file)), expected);
    const std::string text = readFile(file);
    EXPECT_NE(text.find("\"rough_trials_iter\": [\r\n\t4,\r\n\t1\r\n\t],\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"rough_anomaly\": [],\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"ip_noise_constant\": 1e-005,\r\n"), std::string::npos);
    // The horizontal box of 0 to 10 comes from fresh settings, because this group does not run the
    // mesh updater. The 7.5 is the last depth set above, which shows that the bounds were
    // refreshed before writing.
    EXPECT_NE(text.find("\"plot_bounds\": [\r\n\t0,\r\n\t10,\r\n\t0,\r\n\t10,\r\n\t7.5\r\n\t],\r\n"),
              std::string::npos);
}

TEST_F(UpdatersTest, MaskFailuresWriteTheirLineAndNoFile) {
    {
        JobContext job;
        std::int32_t group = 5;
        const fs::path file = dir_ / "sensitivity.json";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(saveDialogMask(job, group, FilePath(WString(file.string()))));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERR: Error: Mask Type not implemented\r\n");
        // An unknown group cancels the job, whereas the failed write further down returns false
        // and leaves the job running.
        EXPECT_TRUE(job.isCancelled());
        EXPECT_FALSE(fs::exists(file));
    }
    {
        // A folder of the path is a file: the mask cannot be written.
        std::ofstream(dir_ / "blocker") << "x";
        JobContext job;
        std::int32_t group = 3;
        // "blocker" is an ordinary file, so it can neither be created as a folder nor hold a file,
        // whatever rights the test runs with.
        const std::string path = (dir_ / "blocker" / "mask.json").string();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(saveDialogMask(job, group, FilePath(WString(path))));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERR: Error: Can not save the file " + path + "\r\n");
        EXPECT_FALSE(job.isCancelled());
    }
}

} // namespace
