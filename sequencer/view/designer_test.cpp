/*
 * Drives a Designer through the commands its window would call and checks the model, form texts,
 * highlight, prompts and saved files that result. The base fixture supplies a scripted prompt, a
 * recorder for reported failures and a temporary directory, and a derived fixture adds a numbered
 * electrode grid. Where a command asks a question, its answer is queued before the call; what was
 * asked and what failed is read back afterwards. Cables, electrodes and sequence lines are
 * numbered from 1, so the expected table sizes are one more than the number of electrodes.
 */
#include "platform/scriptedprompt.h"
#include "sequencer/model/seqfile.h"
#include "sequencer/model/textfile.h"
#include "sequencer/view/designer.h"
#include "sequencer/view/pins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace quarvo::seq {
namespace {

// GoogleTest builds a new fixture for each test, so cables, queued answers and recorded failures
// do not carry over from one test to the next.
struct DesignerTest : ::testing::Test {
    ScriptedPrompt prompt;
    RecordingReporter reporter;
    // Designer holds references to the prompt and the reporter. Members are built in declaration
    // order and destroyed in reverse, so both must stay declared above it.
    Designer d{prompt, reporter};
    std::filesystem::path dir;

    void SetUp() override {
        // The layout view gets its pixel size before a test inserts cables; the mouse tests take
        // their coordinates from the points projected into this view.
        d.resizeView(600, 300);
        // The running test's name is part of the path, so tests that save under the same short
        // file name do not overwrite each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("quarvo_designer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Inserts a level cable at height y by filling the form as a user would. Both ends are given,
    // so the electrode spacing follows from them: count 24 from 0 to 23 gives 23 / 23 = 1. The new
    // cable is left selected, and the form keeps these texts for the next insert.
    void insert(const char *count, float x1, float x2, float y = 0) {
        d.cable.count = count;
        d.cable.ends = {std::to_string(x1), std::to_string(y), "0",
                        std::to_string(x2), std::to_string(y), "0"};
        d.insertCable();
    }
    // A dipole-dipole sequence with the surface frame's defaults.
    void generateDipoleDipole() {
        // The type flag stays set for later calls in the same test. The Ok is queued first because
        // createSurface prompts while it runs, before control comes back here.
        d.surface.types[2] = true;
        prompt.answer(PromptAnswer::Ok);
        d.createSurface();
    }
    // The cable number is the index itself; no 1 is subtracted.
    const CableRecord &cable(int c) { return d.model.cableTable.at(static_cast<size_t>(c)); }
    std::string path(const char *name) { return (dir / name).string(); }
};

// Two inserts with an untouched form: numbering goes on from the previous cable's last electrode,
// so 48 more electrodes give 49 to 96, and the selection moves to the new cable.
TEST_F(DesignerTest, InsertAddsCablesOnFromTheLastElectrode) {
    d.insertCable();
    d.insertCable();
    ASSERT_EQ(d.model.cableCounts.cables, 2);
    EXPECT_EQ(cable(1).firstElectrode, 1);
    EXPECT_EQ(cable(1).lastElectrode, 48);
    EXPECT_FLOAT_EQ(cable(1).dx, 1);
    EXPECT_EQ(cable(2).firstElectrode, 49);
    EXPECT_EQ(cable(2).lastElectrode, 96);
    // Each number in the label brings its own leading blank, which is why two blanks follow the
    // dash.
    EXPECT_EQ(d.cable.cableLabel, "Cable Selected: ( 49 -  96)");
    EXPECT_EQ(d.cable.cableCount, "Cable Count:  2");
    EXPECT_EQ(cable(1).colour, 0); // deselected, black
    EXPECT_EQ(cable(2).colour, 255);
    EXPECT_EQ(d.selectedCable, 2);
}

TEST_F(DesignerTest, InsertRefusesShortCablesAndRoundsTheCount) {
    d.cable.count = "1";
    d.insertCable();
    EXPECT_EQ(d.model.cableCounts.cables, 0);
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(),
              "Warning: InsertCableCmd_Click: A minimum of two electrodes is needed to insert a cable.");
    // A fractional count is rounded before use: 2.4 gives 2, which just meets the minimum of two
    // electrodes.
    d.cable.count = "2.4";
    d.insertCable();
    EXPECT_EQ(cable(1).electrodeCount, 2);
    // 40000 is above 32767, the largest signed 16-bit value, and is reported as Overflow. The
    // cable inserted with 2.4 must remain the sole one.
    d.cable.count = "40000";
    d.insertCable();
    EXPECT_EQ(d.model.cableCounts.cables, 1); // refused before anything changed
    EXPECT_EQ(reporter.failures.back().number, Overflow);
}

TEST_F(DesignerTest, FrameBoxesDeriveTheEndPoint) {
    d.cable.count = "24";
    d.cable.spacing = "2";
    // Ticking borehole hangs the cable straight down from its start: x and y of the end copy those
    // of the start, and z becomes -(24 - 1) * 2 = -46.
    d.boreholeClicked(true);
    EXPECT_EQ(d.cable.ends[3], d.cable.ends[0]);
    EXPECT_EQ(d.cable.ends[4], d.cable.ends[1]);
    EXPECT_EQ(d.cable.ends[5], "-46");
    EXPECT_TRUE(d.cable.updateEnabled);

    d.boreholeClicked(false);
    d.cable.ends[0] = "10";
    d.cable.count = "48";
    d.cable.spacing = "1";
    // An edited box stays bold until its value is applied; the Enter command below clears the bold
    // mark and hides the Enter hint.
    d.boxEdited(BoxCount);
    EXPECT_TRUE(d.cable.bold[BoxCount]);
    // The end follows from start, count and spacing: 10 + (48 - 1) * 1 = 57. The text is compared
    // exactly, trailing point included.
    d.countEnter();
    EXPECT_EQ(d.cable.ends[3], "57.");
    EXPECT_FALSE(d.cable.bold[BoxCount]);
    EXPECT_FALSE(d.cable.enterShown);

    d.cable.ends = {"0", "0", "0", "47", "0", "0"};
    d.cable.spacing = "2";
    // With the count still 48, a spacing of 2 puts the end at 0 + 47 * 2 = 94. This command writes
    // the number with a leading blank, unlike the count command above.
    d.spacingEnter();
    EXPECT_EQ(d.cable.ends[3], " 94");

    // A z above 0 turns the box red, here on a plain key press; the -1 that follows takes the
    // colour away again on Enter.
    d.cable.ends[2] = "0.5";
    d.boxKey(BoxZ1, false);
    EXPECT_TRUE(d.cable.z1Red);
    d.cable.ends[2] = "-1";
    d.boxKey(BoxZ1, true);
    EXPECT_FALSE(d.cable.z1Red);
}

TEST_F(DesignerTest, RemotesAreStoredAndAbsentOnesClearedOnSelection) {
    d.cable.remote = {true, true};
    d.cable.remotes[1] = {"5", "6", "7"};
    d.insertCable();
    // The remotes are stored as a bit sum: 1 for the first, 2 for the second, so both together
    // give 3.
    EXPECT_EQ(cable(1).remotes, 3);
    // The double click deselects cable 1 while both boxes are still ticked, so it keeps its
    // remotes. Unticking the boxes before this call would have written their absence into cable 1.
    d.pictureDoubleClick();
    d.cable.remote = {false, false};
    d.insertCable();
    EXPECT_EQ(cable(1).remotes, 3);
    EXPECT_EQ(cable(2).remotes, 0);
    // Selection works in the other direction: it fills the frame from the cable's record, which
    // brings back the ticks, coordinates, end point and spacing.
    d.selectCableFromText("1");
    EXPECT_TRUE(d.cable.remote[0]);
    EXPECT_TRUE(d.cable.remote[1]);
    EXPECT_EQ(d.cable.remotes[1][2], "7.");
    EXPECT_EQ(d.cable.ends[3], "47.");
    EXPECT_EQ(d.cable.spacing, "1.");
    EXPECT_EQ(d.cable.cableLabel, "Cable Selected: ( 1 -  48)");
    // Cable 2 has no remote: its selection clears the boxes, so its deselection gives it none.
    d.selectCableFromText("2");
    EXPECT_FALSE(d.cable.remote[0]);
    EXPECT_FALSE(d.cable.remote[1]);
    d.pictureDoubleClick();
    EXPECT_EQ(cable(2).remotes, 0);
    EXPECT_EQ(cable(1).remotes, 3);
    EXPECT_EQ(d.selectedCable, 0);
    d.selectCableFromText("9"); // outside the table: ignored
    EXPECT_EQ(d.selectedCable, 0);
}

// Unlike the test before, cable 1 is still selected when the remote boxes change. Insert must then
// deselect it without storing the frame, or cable 1 would take over the settings meant for cable 2
// and read 2 instead of 1.
TEST_F(DesignerTest, InsertKeepsTheRemotesOfTheCableSelectedBefore) {
    d.cable.remote = {true, false};
    d.cable.remotes[0] = {"-50", "0", "0"};
    d.insertCable(); // cable 1 stays selected
    d.cable.remote = {false, true};
    d.cable.remotes[1] = {"100", "0", "0"};
    d.insertCable();
    EXPECT_EQ(cable(1).remotes, 1);
    EXPECT_FLOAT_EQ(cable(1).r1x, -50);
    EXPECT_EQ(cable(2).remotes, 2);
    EXPECT_FLOAT_EQ(cable(2).r2x, 100);
}

TEST_F(DesignerTest, MovesFlipsAndTurnsTheSelectedCable) {
    d.insertCable();
    // One press shifts both ends by 1, so the length stays 47.
    d.move(MoveXPlus);
    EXPECT_FLOAT_EQ(cable(1).x1, 1);
    EXPECT_FLOAT_EQ(cable(1).x2, 48);
    // Ctrl multiplies the next step by 10, taking y from 0 to -10. The factor then falls back to
    // 1, so the following press gives -9.
    d.moveFactorFromShift(CtrlKey);
    d.move(MoveYMinus);
    EXPECT_FLOAT_EQ(cable(1).y1, -10);
    d.move(MoveYPlus); // the factor applied to one press only
    EXPECT_FLOAT_EQ(cable(1).y1, -9);
    // A horizontal flip is a half turn about the cable's middle. With ends at 1 and 48 the middle
    // is 24.5, so the two ends change places.
    d.move(FlipHorizontal);
    EXPECT_NEAR(cable(1).x1, 48, 1e-4);
    EXPECT_NEAR(cable(1).x2, 1, 1e-4);
    EXPECT_EQ(d.cable.rotation, " 180\u00b0");

    d.move(FlipHorizontal);
    d.cable.ends = {"0", "0", "0", "47", "0", "0"};
    // The typed ends reach the cable record only through this call; the turn below works on the
    // record, so it has to come first.
    d.updateCable();
    // The middle (23.5, 0) stays put. The start, 23.5 to its left, moves to 23.5 above it and the
    // end to 23.5 below, so the step in y per electrode is (-23.5 - 23.5) / 47 = -1.
    d.rotationEnter("90\u00b0");
    EXPECT_NEAR(cable(1).x1, 23.5, 1e-4);
    EXPECT_NEAR(cable(1).y1, 23.5, 1e-4);
    EXPECT_NEAR(cable(1).x2, 23.5, 1e-4);
    EXPECT_NEAR(cable(1).y2, -23.5, 1e-4);
    EXPECT_NEAR(cable(1).dy, -1, 1e-6);
}

// Angles run anticlockwise from the x axis and are given from 0 up to 359, so a cable pointing
// down reads 270 and not -90. From (10, 10) to (0, 0) both differences are -10, which is 180 + 45
// = 225. The first two cases have no x difference, where a plain slope would divide by zero.
TEST_F(DesignerTest, DirectionAngleOfACable) {
    struct Case {
        float x1, y1, x2, y2;
        int angle;
    } cases[] = {
        {0, 0, 0, 5, 90}, {0, 5, 0, 0, 270}, {10, 10, 0, 0, 225}, {0, 0, 47, 0, 0}, {0, 0, 5, -5, 315}};
    for (const auto &c : cases) {
        // A fresh model makes each case's cable number 1 again; without it the check would keep
        // reading the first case.
        d.model = SequencerModel{};
        CableRecord r;
        r.electrodeCount = 2;
        r.x1 = c.x1, r.y1 = c.y1, r.x2 = c.x2, r.y2 = c.y2;
        d.model.addCable(r);
        EXPECT_EQ(d.cableInclination(1), c.angle) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(DesignerTest, RemovingACableRenumbersTheLaterCables) {
    insert("48", 0, 47);
    insert("24", 0, 23, 5);
    insert("24", 0, 23, 10);
    d.selectCableFromText("1");
    // Removing the 48 electrodes of cable 1 lowers the later numbers by 48: 49 to 72 become 1 to
    // 24, and 73 to 96 become 25 to 48. The old cables 2 and 3 become 1 and 2, and the selection
    // ends on the new cable 2.
    d.removeCable();
    ASSERT_EQ(d.model.cableCounts.cables, 2);
    EXPECT_EQ(cable(1).firstElectrode, 1);
    EXPECT_EQ(cable(1).lastElectrode, 24);
    EXPECT_FLOAT_EQ(cable(1).y1, 5);
    EXPECT_EQ(cable(2).firstElectrode, 25);
    EXPECT_EQ(cable(2).lastElectrode, 48);
    EXPECT_EQ(d.selectedCable, 2);
    EXPECT_EQ(d.cable.cableCount, "Cable Count:  2");
}

TEST_F(DesignerTest, RemovingACableDropsAndRenumbersTheQuadrupolesThatNameIt) {
    insert("6", 0, 5);
    insert("6", 0, 5, 5);
    generateDipoleDipole();
    const int before = d.model.quadrupoleList.quadrupoleCount();
    ASSERT_GT(before, 0);
    int onSecond = 0;
    // Before the removal the second cable holds electrodes 7 to 12. Looking at pole a is enough if
    // no quadrupole mixes the cables; a mixed one would be dropped with cable 1 and the count
    // below would fall short.
    for (int i = 1; i <= before; ++i)
        onSecond += d.model.quadrupoleList.line(i).a > 6 ? 1 : 0;
    d.selectCableFromText("1");
    d.removeCable();
    // Only the second cable's quadrupoles stay, now naming electrodes 1..6.
    ASSERT_EQ(d.model.quadrupoleList.quadrupoleCount(), onSecond);
    for (int i = 1; i <= onSecond; ++i) {
        const QuadrupoleLine &q = d.model.quadrupoleList.line(i);
        // 0 is accepted as a pole because it stands for an absent one.
        for (int p : {q.a, q.b, q.m, q.n})
            EXPECT_TRUE(p >= 0 && p <= 6) << d.model.quadrupoleList.lineText(i);
    }
    // The model keeps its own quadrupole count beside the list's, so a deletion has to bring both
    // down together.
    EXPECT_EQ(d.model.quadrupoleCount, onSecond);
    ASSERT_FALSE(prompt.shown().empty());
    EXPECT_NE(prompt.shown().back().text.find(std::to_string(before - onSecond) + " quadrapoles"),
              std::string::npos);
    EXPECT_EQ(d.model.electrodeArray.size(), 7u);
    EXPECT_FLOAT_EQ(d.model.electrodeArray[1].y, 5);
    EXPECT_EQ(d.model.electrodeArray[1].number, 1);
}

// The quadrupoles name electrodes by number, so removing the cables must empty the sequence as
// well. No leaves both in place; Yes clears cables, electrodes and sequence.
TEST_F(DesignerTest, RemoveAllAsksFirst) {
    d.insertCable();
    generateDipoleDipole();
    prompt.answer(PromptAnswer::No);
    d.removeAllCables();
    EXPECT_EQ(d.model.cableCounts.cables, 1);
    EXPECT_GT(d.model.quadrupoleList.count(), 0);
    EXPECT_EQ(prompt.shown().back().title, "Quarvo Seqencer");
    prompt.answer(PromptAnswer::Yes);
    d.removeAllCables();
    EXPECT_EQ(d.model.cableCounts.cables, 0);
    EXPECT_EQ(d.model.cableCounts.electrodes, 0);
    EXPECT_EQ(d.model.quadrupoleList.count(), 0);
    EXPECT_EQ(d.cable.cableCount, "Cable Count:  0");
}

// Clicks number the cells in the order they are made, so the order of the loops decides which cell
// gets which electrode.
struct GridTest : DesignerTest {
    // A 3 x 2 grid, numbered along the top row and then the bottom row.
    void numberAll() {
        // The sizes are set before the frame is shown so that the table has its 3 columns and 2
        // rows when the clicks arrive. Row 0 and column 0 hold the position headers, hence loops
        // from 1.
        d.grid.xSize = 3;
        d.grid.ySize = 2;
        d.showGridFrame();
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c)
                d.gridMouseDown(r, c, LeftButton);
    }
};

TEST_F(GridTest, CreateElecMakesOneCableThroughTheNumberedCells) {
    numberAll();
    // Column 3 lies at x = (3 - 1) * 1 = 2. The y headers count upwards from the bottom row, so
    // the top row of two lies at y = 1.
    EXPECT_EQ(d.eleGrid.text(0, 3), "2.00");
    EXPECT_EQ(d.eleGrid.text(1, 0), "1.00");
    d.createGridElectrodes();
    ASSERT_EQ(d.model.cableCounts.cables, 1);
    EXPECT_EQ(cable(1).firstElectrode, 1);
    EXPECT_EQ(cable(1).lastElectrode, 6);
    // Electrodes 1 to 3 are the top row at y = 1 and 4 to 6 the bottom row at y = 0, with x
    // starting again at 0 in each row.
    const float xs[] = {0, 1, 2, 0, 1, 2}, ys[] = {1, 1, 1, 0, 0, 0};
    for (int e = 1; e <= 6; ++e) {
        EXPECT_FLOAT_EQ(d.model.electrodeArray[static_cast<size_t>(e)].x, xs[e - 1]);
        EXPECT_FLOAT_EQ(d.model.electrodeArray[static_cast<size_t>(e)].y, ys[e - 1]);
    }
    // Success also records that the layout came from a grid, moves on to the surface frame and
    // hides the grid table.
    EXPECT_EQ(d.model.electrodeMatrixMode, MatrixGrid);
    EXPECT_EQ(d.frame, Frame::Surface);
    EXPECT_FALSE(d.gridTableShown);
    // Every electrode is drawn.
    for (int e = 1; e <= 6; ++e)
        EXPECT_TRUE(d.screenPresent.at(static_cast<size_t>(e)));
}

TEST_F(GridTest, DuplicatesAreRefusedBeforeTheLayoutIsTouched) {
    d.insertCable();
    numberAll();
    d.eleGrid.setText(2, 3, "3"); // two cells hold 3, numbers 1..5: five cells for a range of five
    d.eleGrid.setText(2, 2, "3");
    // The cells now read 1, 2, 3 over 4, 3, 3: six filled cells, but a highest number of 4. The
    // refusal has to come before the question about removing the old cable, so no answer is
    // queued.
    d.createGridElectrodes();
    EXPECT_EQ(reporter.failures.back().text(), "Warning: CreateElCmd: Some electrode duplicate");
    EXPECT_EQ(d.model.cableCounts.cables, 1);
    EXPECT_EQ(cable(1).lastElectrode, 48); // the old layout is still there
    EXPECT_TRUE(prompt.shown().empty());   // and nobody was asked to remove it
}

// The numbering is valid here, so the command gets as far as asking to remove the existing cable.
// No must leave that cable and the matrix mode as they were.
TEST_F(GridTest, AnsweringNoToRemoveAllChangesNothing) {
    d.insertCable();
    numberAll();
    prompt.answer(PromptAnswer::No);
    d.createGridElectrodes();
    EXPECT_EQ(cable(1).lastElectrode, 48);
    EXPECT_EQ(d.model.electrodeMatrixMode, MatrixCables);
}

TEST_F(GridTest, RightClickStepsTheCounterBackAndANumberingWithAGapIsRefused) {
    numberAll();
    // After six cells the counter stands at 6. A right click lowers it to 5 and writes that into
    // the cell; the next left click raises it to 6 again.
    d.gridMouseDown(1, 1, RightButton);
    EXPECT_EQ(d.eleGrid.text(1, 1), "5");
    d.gridMouseDown(1, 2, LeftButton);
    EXPECT_EQ(d.eleGrid.text(1, 2), "6");
    // Numberings that leave an electrode of the cable nowhere on the grid: refused before the layout
    // that stands is touched.
    d.insertCable();
    // The first case has four filled cells and a highest number of 4, so comparing those two alone
    // would not reveal that 3 is missing. The second lacks both 1 and 4 and reports the lower. The
    // third is unbroken but starts at 3, so 1 is missing.
    const struct {
        std::vector<const char *> cells; // row 1 then row 2, left to right
        const char *message;
    } cases[] = {
        {{"1", "2", "2", "4", "", ""},
         "Warning: CreateElCmd: Electrode n.  3 missing: number the grid's electrodes from 1 without gaps"},
        {{"2", "3", "", "5", "", ""},
         "Warning: CreateElCmd: Electrode n.  1 missing: number the grid's electrodes from 1 without gaps"},
        {{"3", "4", "5", "6", "7", "8"},
         "Warning: CreateElCmd: Electrode n.  1 missing: number the grid's electrodes from 1 without gaps"},
    };
    for (const auto &c : cases) {
        // The headers are written again after the text is cleared, because the electrodes'
        // positions belong to them.
        d.eleGrid.clearText();
        d.configureElectrodeGrid();
        // Maps the flat index to a cell below and right of the headers: i = 4 gives row 1 + 1 = 2
        // and column 1 + 1 = 2.
        for (int i = 0; i < 6; ++i)
            d.eleGrid.setText(1 + i / 3, 1 + i % 3, c.cells[static_cast<size_t>(i)]);
        d.createGridElectrodes();
        EXPECT_EQ(reporter.failures.back().text(), c.message);
        EXPECT_EQ(d.model.cableCounts.cables, 1);
        EXPECT_EQ(cable(1).lastElectrode, 48);
        EXPECT_EQ(d.model.electrodeMatrixMode, MatrixCables);
    }
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(DesignerTest, ShiftDeleteRemovesOneQuadrupoleLineKeepingTheOtherNumbers) {
    insert("10", 0, 9);
    generateDipoleDipole();
    const int n = d.model.quadrupoleList.quadrupoleCount();
    ASSERT_GE(n, 10);
    const std::string sixth = d.model.quadrupoleList.lineText(6);
    d.model.quadrupoleList.selected = 0;
    d.quadrupoleListDelete(); // the header: nothing
    EXPECT_EQ(d.model.quadrupoleList.quadrupoleCount(), n);
    d.quadrupoleListClick(5);
    d.quadrupoleListDelete();
    EXPECT_EQ(d.model.quadrupoleList.quadrupoleCount(), n - 1);
    // The sixth line moves up with its text unchanged. The selection stays at position 5, so a
    // second delete would take the line that moved up.
    EXPECT_EQ(d.model.quadrupoleList.lineText(5), sixth);
    EXPECT_EQ(d.model.quadrupoleList.selected, 5);
    EXPECT_EQ(d.model.quadrupoleCount, n - 1);
    d.chooseFile = [&](const std::string &, const std::string &, int) { return path("s.txt"); };
    d.saveInstrument(Designer::Instrument::Electre);
    int rows = 0;
    bool quads = false;
    // The saved file also has other lines before the quadrupoles, so counting starts after the
    // line that opens with the column header. The header itself is not counted, and blank lines
    // are passed over.
    for (const auto &line : readTextLines(path("s.txt"))) {
        if (line.rfind(" #\t A", 0) == 0)
            quads = true;
        else if (quads && !line.empty())
            ++rows;
    }
    EXPECT_EQ(rows, n - 1);
}

TEST(PoleLabelRows, NeighbouringLabelsNeverShareARowWhereTheyWouldTouch) {
    // With a gap of 3, a label 25 wide at 0 blocks its row up to 28. In the first case the label
    // at 20 goes to row 1, the one at 40 returns to row 0, and the one at 60 finds row 0 taken up
    // to 68 but row 1 free from 48. The last two cases test the limit itself: 27 is too close, 28
    // fits.
    const struct {
        std::vector<int> left, width, rows;
    } cases[] = {
        {{0, 20, 40, 60}, {25, 25, 25, 25}, {0, 1, 0, 1}}, // A18 B19 M20 N21, 20 px apart
        {{60, 40, 20, 0}, {25, 25, 25, 25}, {1, 0, 1, 0}}, // the same, given right to left
        {{0, 100, 200}, {25, 25, 25}, {0, 0, 0}},          // far apart: one row
        {{0, 0, 0}, {25, 25, 25}, {0, 1, 2}},              // one spot: a row each
        {{0, 27}, {25, 25}, {0, 1}},                       // closer than the gap
        {{0, 28}, {25, 25}, {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(poleLabelRows(c.left, c.width, 3), c.rows);
}

TEST_F(DesignerTest, QuadrupoleHighlightShowsOnlyThePresentPoles) {
    insert("10", 0, 9);
    d.surface.types[1] = true; // pole-dipole: A, 0, M, N
    prompt.answer(PromptAnswer::Ok);
    d.createSurface();
    d.quadrupoleListClick(1);
    // The absent pole B gets no label at all, so M follows A directly at index 1.
    ASSERT_EQ(d.highlight.labels.size(), 3u);
    EXPECT_EQ(d.highlight.labels[0].text[0], 'A');
    EXPECT_EQ(d.highlight.labels[1].text[0], 'M');
    EXPECT_EQ(d.electrodeColour(d.highlight.labels[0].electrode), kRed);
    EXPECT_EQ(d.electrodeColour(d.highlight.labels[1].electrode), kGreen);
    d.symbolUp();
    EXPECT_TRUE(d.highlight.labels.empty());
    EXPECT_EQ(d.model.quadrupoleList.selected, 0);
    d.quadrupoleListClick(0);
    EXPECT_TRUE(d.highlight.labels.empty());
}

TEST_F(DesignerTest, ElectrodeListTogglesUseAndEditsPositions) {
    insert("10", 0, 9);
    d.showFrame(Frame::Electrodes);
    ASSERT_EQ(d.electrodeList.size(), 11u);
    // Electrode 7 lies at x = 6 because the cable starts at 0 with a spacing of 1. The field
    // before the last is the use flag, which a double click switches between 1 and 0 in both the
    // line and the electrode.
    EXPECT_EQ(d.electrodeList[7], " 7\t 1\t 7\t6.\t0.\t0.\t 1\t 0");
    d.electrodeListDoubleClick(7);
    EXPECT_EQ(d.electrodeList[7].substr(d.electrodeList[7].size() - 5), " 0\t 0");
    d.electrodeListDoubleClick(7);
    EXPECT_EQ(d.model.electrodeArray[7].used, 1);

    const std::string standard = positionDefault(d.model.electrodeArray[3]);
    EXPECT_EQ(standard, "N.  3 Cable.  1  X= 2.; Y= 0.; Z= 0.");
    // Confirming the offered text unchanged must keep the position, so the editor has to read back
    // its own format, including the electrode and cable numbers in front of X.
    prompt.answer(standard.c_str());
    d.electrodeListRightClick(3);
    EXPECT_FLOAT_EQ(d.model.electrodeArray[3].x, 2);
    prompt.answer("N.  3 Cable.  1  X= 10; Y= 2.5; Z= -1");
    // The count is taken just before the edit, so the check below shows that this edit alone
    // caused a redraw.
    const int redraws = d.redraws;
    d.electrodeListRightClick(3);
    EXPECT_FLOAT_EQ(d.model.electrodeArray[3].x, 10);
    EXPECT_FLOAT_EQ(d.model.electrodeArray[3].y, 2.5);
    EXPECT_FLOAT_EQ(d.model.electrodeArray[3].z, -1);
    EXPECT_GT(d.redraws, redraws);
    prompt.answer("X= 4, Y= 5, Z= 6"); // no ";" after X: refused before anything changes
    d.electrodeListRightClick(3);
    EXPECT_FLOAT_EQ(d.model.electrodeArray[3].x, 10);
    ASSERT_FALSE(reporter.failures.empty());
    EXPECT_EQ(reporter.failures.back().source, "El_MouseDown");
}

TEST_F(DesignerTest, SkipMarksInsideTheBoxKeepTheirElectrodesOutOfTheNextSequence) {
    insert("10", 0, 9);
    // A box around electrodes 3 to 5.
    const PixelPoint p3 = d.screenPoints[3], p5 = d.screenPoints[5];
    // The corners lie slightly outside the outer symbols, one pixel in x and three in y, so
    // electrodes 3 and 5 fall within the box and their neighbours stay out.
    d.mouseDown(LeftButton, AltKey, static_cast<float>(p3.x - 1), static_cast<float>(p3.y - 3));
    d.mouseMove(LeftButton, AltKey, static_cast<float>(p5.x + 1), static_cast<float>(p5.y + 3));
    d.mouseUp(LeftButton, AltKey);
    EXPECT_EQ(d.electrodeColour(4), kBlue);
    d.markBox(Designer::Mark::SetSkip);
    // Setting the skip mark also takes the blue of the box away.
    EXPECT_NE(d.electrodeColour(4), kBlue);
    generateDipoleDipole();
    ASSERT_GT(d.model.quadrupoleList.quadrupoleCount(), 0);
    for (int i = 1; i <= d.model.quadrupoleList.quadrupoleCount(); ++i) {
        const QuadrupoleLine &q = d.model.quadrupoleList.line(i);
        for (int p : {q.a, q.b, q.m, q.n})
            EXPECT_TRUE(p < 3 || p > 5) << d.model.quadrupoleList.lineText(i);
    }
    // A narrower box around electrode 4 and "Reset Skip": 3 and 5 stay skipped.
    const PixelPoint p4 = d.screenPoints[4];
    // One pixel around electrode 4 keeps its neighbours out of the new box, so resetting acts on
    // that electrode alone.
    d.mouseDown(LeftButton, AltKey, static_cast<float>(p4.x - 1), static_cast<float>(p4.y - 1));
    d.mouseMove(LeftButton, AltKey, static_cast<float>(p4.x + 1), static_cast<float>(p4.y + 1));
    d.mouseUp(LeftButton, AltKey);
    d.markBox(Designer::Mark::ResetSkip);
    EXPECT_EQ(d.model.electrodeArray[3].used, 0);
    EXPECT_EQ(d.model.electrodeArray[4].used, 1);
    EXPECT_EQ(d.model.electrodeArray[5].used, 0);
}

TEST_F(DesignerTest, PinEditorDefaultsEditsRenumbersAndChecks) {
    insert("48", 0, 47);
    insert("24", 0, 23, 5);
    d.redraw();
    ASSERT_TRUE(openPinEditor(d.model, prompt, reporter));
    // 48 + 24 electrodes and the unused row 0 make 73 rows. Row 49 is the first electrode of cable
    // 2; its pin, the second field, defaults to the electrode's own number.
    ASSERT_EQ(d.model.pinTable.size(), 73u);
    EXPECT_EQ(d.model.pinTable[49], (PinRow{0, 49, 2, 1}));
    EXPECT_TRUE(commitPinEdit(d.model, 3, "12"));
    EXPECT_EQ(d.model.pinTable[3][1], 12);
    EXPECT_FALSE(commitPinEdit(d.model, 3, "abc"));
    EXPECT_EQ(d.model.pinTable[3][1], 12);
    EXPECT_EQ(renumberTitle(5, 12), "Modify numbering for PINS: 5; 12");
    // Two numbers are a start and a step: rows 5 to 8 get 101, 103, 105 and 107. A single number
    // serves as both, so 20 gives 20, 40, 60 and 80.
    EXPECT_TRUE(renumberPins(d.model, 5, 8, "101; 2"));
    EXPECT_EQ(d.model.pinTable[8][1], 107);
    EXPECT_TRUE(renumberPins(d.model, 5, 8, "20"));
    EXPECT_EQ(d.model.pinTable[8][1], 80);
    EXPECT_FALSE(renumberPins(d.model, 5, 8, ""));
    // Puts rows 5 to 8 and row 3 back to their own numbers, so that closing the editor finds
    // nothing to complain about.
    renumberPins(d.model, 5, 8, "5; 1");
    commitPinEdit(d.model, 3, "3");
    closePinEditor(d.model, prompt);
    EXPECT_TRUE(prompt.shown().empty());

    // Rows 10 to 12 repeat the pin of row 7. Each repeat is reported once against the first
    // holder, giving three messages rather than one for each of the six possible pairs. Closing
    // then restores the default pins.
    for (int r : {10, 11, 12})
        d.model.pinTable[static_cast<size_t>(r)][1] = 7;
    d.model.pinTable[7][1] = 7;
    closePinEditor(d.model, prompt);
    ASSERT_EQ(prompt.shown().size(), 3u); // electrode 7 repeated by 10, 11 and 12
    EXPECT_EQ(prompt.shown()[0].text, "Duplicated PIN number detected. PIN nr. 7. Defaults will be restored");
    EXPECT_EQ(d.model.pinTable[12][1], 12);
    EXPECT_EQ(d.model.pinTable[3][1], 3);

    // The null pin is reported when the editor closes, with the defaults restored as for
    // duplicates.
    commitPinEdit(d.model, 3, "0");
    closePinEditor(d.model, prompt);
    EXPECT_EQ(prompt.shown().back().text, "Negative or null PIN number detected. Defaults will be restored");
}

TEST_F(DesignerTest, APinTableForAnotherLayoutIsNotSaved) {
    insert("4", 0, 3);
    generateDipoleDipole();
    ASSERT_TRUE(openPinEditor(d.model, prompt, reporter));
    // The table was built for 4 electrodes, and this second cable makes 8. The save must notice
    // the difference and write no file, although the chooser returns a valid path.
    insert("4", 0, 3, 5);
    d.chooseFile = [&](const std::string &, const std::string &, int) { return path("q.schd"); };
    d.saveQob();
    EXPECT_FALSE(std::filesystem::exists(path("q.schd")));
    EXPECT_NE(prompt.shown().back().text.find("PIN table no longer matches"), std::string::npos);
    // The editor rebuilds it for the present layout, and the save then goes through.
    ASSERT_TRUE(openPinEditor(d.model, prompt, reporter));
    // 8 electrodes and the unused row 0.
    EXPECT_EQ(d.model.pinTable.size(), 9u);
    d.saveQob();
    EXPECT_TRUE(std::filesystem::exists(path("q.schd")));
}

TEST_F(DesignerTest, ASessionRoundTripsThroughEverySaveAndReopens) {
    insert("12", 0, 11);
    insert("12", 0, 11, 4);
    generateDipoleDipole();
    const int count = d.model.quadrupoleList.quadrupoleCount();
    ASSERT_GT(count, 0);
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(d.model.quadrupoleList.lineText(i));

    std::string next;
    // The chooser reads the variable by reference, so each assignment to it decides which file the
    // next command opens or saves. An empty text acts as a cancelled dialog.
    d.chooseFile = [&](const std::string &, const std::string &, int) { return next; };
    next = path("s.schd");
    d.saveQuarvo();
    next = path("q.schd");
    d.saveQob();
    next = path("c.txt");
    d.saveCables();
    const struct {
        Designer::Instrument which;
        const char *name;
    } instruments[] = {{Designer::Instrument::Electre, "e.txt"},
                       {Designer::Instrument::Brq, "b.sch"},
                       {Designer::Instrument::Mae, "m.sem"},
                       {Designer::Instrument::Ares, "a.uds"}};
    for (const auto &i : instruments) {
        next = path(i.name);
        d.saveInstrument(i.which);
        EXPECT_GT(std::filesystem::file_size(next), 0u) << i.name;
    }
    // The text after << is evaluated only when the check fails, so the first failure is not looked
    // up in an empty list.
    EXPECT_TRUE(reporter.failures.empty()) << reporter.failures[0].text();

    for (const char *file : {"s.schd", "q.schd"}) {
        // Emptying the sequence first makes sure that the lines compared below come from the file
        // and are not left over from before.
        d.emptySequence();
        next = path(file);
        d.openQuarvo();
        ASSERT_EQ(d.model.cableCounts.cables, 2) << file;
        EXPECT_EQ(cable(2).lastElectrode, 24);
        ASSERT_EQ(d.model.quadrupoleList.quadrupoleCount(), count) << file;
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(d.model.quadrupoleList.lineText(i), lines[static_cast<size_t>(i - 1)]) << file;
    }
    // 24 electrodes and the unused row 0. The pin editor was not opened in this test, so the table
    // is there without it.
    EXPECT_EQ(d.model.pinTable.size(), 25u);

    d.emptySequence();
    next = path("e.txt");
    d.openElectre();
    EXPECT_EQ(d.model.quadrupoleList.quadrupoleCount(), count);
    next = path("c.txt");
    d.openCables();
    EXPECT_EQ(d.model.cableCounts.cables, 2);
    EXPECT_FLOAT_EQ(cable(2).y1, 4);

    // A cancelled dialog changes nothing.
    next.clear();
    d.openQuarvo();
    EXPECT_EQ(d.model.cableCounts.cables, 2);
    EXPECT_TRUE(reporter.failures.empty()) << reporter.failures[0].text();
}

TEST_F(DesignerTest, MultiBoreholeGroupBoxAndGroups) {
    d.showFrame(Frame::Borehole);
    // Without cables the group box is empty. With three it lists their numbers, each with a
    // leading blank.
    EXPECT_EQ(d.boreholeGroupText, "");
    for (int i = 0; i < 3; ++i)
        insert("6", 0, 5, static_cast<float>(i));
    d.showFrame(Frame::Borehole);
    EXPECT_EQ(d.boreholeGroupText, " 1 2 3");
    d.boreholeGroupText = "1 2";
    // Adding a group also makes it the one the next sequence uses; deleting it below falls back to
    // the group of all cables.
    d.addGroup();
    EXPECT_EQ(d.borehole.groupText, "1 2");
    d.borehole.dipoleDipole = true;
    prompt.answer(PromptAnswer::Ok);
    d.createBorehole();
    EXPECT_GT(d.model.quadrupoleList.quadrupoleCount(), 0);
    EXPECT_EQ(prompt.shown().back().text,
              strForm(d.model.quadrupoleList.quadrupoleCount()) + " total quadrapoles.");
    d.deleteGroup();
    EXPECT_EQ(d.groups, std::vector<std::string>{"All Cables"});
    EXPECT_EQ(d.borehole.groupText, "All Cables");
}

TEST_F(DesignerTest, FramesSwitchAndClearTheHighlight) {
    d.showFrame(Frame::Surface);
    d.showFrame(Frame::Cable);
    EXPECT_EQ(d.frame, Frame::Cable);
    d.showFrame(Frame::Grid);
    // The grid table belongs to the grid frame alone, so switching to another frame must hide it.
    EXPECT_TRUE(d.gridTableShown);
    d.showFrame(Frame::Tools);
    EXPECT_FALSE(d.gridTableShown);
    EXPECT_EQ(d.model.quadrupoleList.count(), 0);
}

TEST_F(DesignerTest, DoubleClickOnAnElectrodeSelectsItsCable) {
    insert("10", 0, 9);
    insert("10", 0, 9, 5);
    d.electrodeDoubleClick(3);
    EXPECT_EQ(d.selectedCable, 1);
    EXPECT_EQ(cable(1).colour, 255);
    EXPECT_EQ(cable(2).colour, 0);
    // Cable 2 holds electrodes 11 to 20, so 13 has the same x as electrode 3 and differs in y. The
    // lookup at its pixel must therefore tell the two cables apart.
    EXPECT_EQ(d.electrodeAt(d.screenPoints[13].x, d.screenPoints[13].y, 3), 13);
}

} // namespace
} // namespace quarvo::seq
