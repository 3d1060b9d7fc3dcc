/*
 * Exercises the edits of the electrode and quadrupole tables without a window. A Review holds a
 * data set, a grid filled from it and a prompt that replays queued answers; a test places the
 * current cell or a selection, runs an edit, then checks the data, the cell texts and the boxes
 * the prompt recorded. Answers have to be queued before the command runs, and a question with
 * nothing queued counts as cancelled. Where a test writes to the data directly and the table must
 * agree, it refills the table or shows the row again.
 */
#include "converters/review/edits.h"

#include "converters/review/fixture_test.h"
#include "converters/review/tables.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

using namespace conv;
using namespace conv::review;
using quarvo::Grid;
using quarvo::PromptAnswer;
using quarvo::ScriptedPrompt;

namespace {

// Grid rows count from 1 and the data set's electrodes from 0, so the accessors subtract one and
// row 0 must not be passed. In the default line, row r stands at x = (r - 1) * spacing, with y, z
// and terrain 0.
struct Review {
    ConverterDataset data;
    Grid grid;
    ScriptedPrompt prompt;

    explicit Review(int electrodes = 10, double spacing = 1)
        : data(fixture::lineDataset({"L1"}, electrodes, spacing)) {
        // A quadrupole needs four electrodes, so the three-electrode reviews below have none and
        // cannot check recomputed factors.
        if (electrodes >= 4)
            fixture::addQuads(data, 5, electrodes);
        fillElectrodeTable(data, grid);
    }
    // A selection made by pressing on `from` and dragging to `to` in one column.
    void select(int from, int to, int col) {
        // The current cell is where the press began and the selection's far corner is where the
        // drag ended. Passing `from` larger than `to` therefore models a bottom-up drag, which the
        // commands have to put in order themselves.
        grid.setCurrent(from, col);
        grid.setSelection(from, col, to, col);
    }
    double x(int row) const { return data.electrodes[static_cast<std::size_t>(row - 1)].xyz[0]; }
    double z(int row) const { return data.electrodes[static_cast<std::size_t>(row - 1)].xyz[2]; }
    double terrain(int row) const { return data.electrodes[static_cast<std::size_t>(row - 1)].terrain; }
    // The size of the value is the kind, 1 for borehole and 2 for surface, and a negative sign is
    // the remote mark. So -1 is a remote borehole electrode.
    std::int16_t type(int row) const { return data.electrodes[static_cast<std::size_t>(row - 1)].type; }
    // Sets the terrain alone and leaves z as it was, unlike an edit through the table. The row is
    // shown again so that data and table agree before a command runs.
    void setTerrainShown(int row, double t) {
        data.electrodes[static_cast<std::size_t>(row - 1)].terrain = t;
        showCoordinates(data, grid, row);
    }
};

} // namespace

TEST(CellEditor, StoresOnlyANumberOrAPlainZeroAndAlwaysRecomputes) {
    struct Case {
        const char *text;
        bool taken;
        double x;
    };
    // "0.0" is refused because only the exact text "0" may give zero; any other text that reads as
    // 0 looks the same as text that is no number. "1e999" is beyond the range of a double and is
    // refused too.
    for (const Case &c : {Case{"0", true, 0}, Case{"12.5", true, 12.5}, Case{"0.0", false, 1},
                          Case{"", false, 1}, Case{"abc", false, 1}, Case{"1e999", false, 1}}) {
        Review r;
        // A value the geometry will not produce, so a changed k proves that the recomputation ran,
        // also for the refused texts.
        r.data.quads[0].k = 123; // stale
        // The current cell is put on another row to show that the edit follows its row and column
        // arguments and leaves the cursor on row 4.
        r.grid.setCurrent(4, ElectrodeColumnId);
        EXPECT_EQ(storeCellEdit(r.data, r.grid, 2, ElectrodeColumnX, c.text), c.taken) << c.text;
        EXPECT_DOUBLE_EQ(r.x(2), c.x) << c.text;
        // After a refusal the cell has to show the stored coordinate, not the typed text.
        EXPECT_EQ(r.grid.text(2, ElectrodeColumnX), c.taken ? review::fixed(c.x, 3) : "1.000") << c.text;
        EXPECT_NE(r.data.quads[0].k, 123) << c.text;
        EXPECT_EQ(r.grid.row(), 4);
    }
}

TEST(CellEditor, SurfaceZAndTerrainMoveTogetherButNotOnABorehole) {
    Review r;
    // This is row 3. On a borehole electrode z is a depth position of its own, so the -7 typed
    // below must leave its terrain at 0.
    r.data.electrodes[2].type = 1;
    storeCellEdit(r.data, r.grid, 2, ElectrodeColumnZ, "-3");
    EXPECT_DOUBLE_EQ(r.terrain(2), -3);
    EXPECT_EQ(r.grid.text(2, ElectrodeColumnTerrain), "-3.000");
    storeCellEdit(r.data, r.grid, 2, ElectrodeColumnTerrain, "4");
    EXPECT_DOUBLE_EQ(r.z(2), 4);
    storeCellEdit(r.data, r.grid, 3, ElectrodeColumnZ, "-7");
    EXPECT_DOUBLE_EQ(r.terrain(3), 0);
    EXPECT_EQ(r.grid.text(3, ElectrodeColumnTerrain), "0.000");
}

TEST(CellEditor, TypeAndRemoteTogglesKeepTheOtherMark) {
    Review r;
    // A remote surface electrode. The toggle changes the size and keeps the sign, so -2 becomes
    // -1.
    r.data.electrodes[0].type = -2;
    fillElectrodeTable(r.data, r.grid);
    r.select(1, 1, ElectrodeColumnType);
    EXPECT_TRUE(toggleTypeOrRemote(r.data, r.grid));
    EXPECT_EQ(r.type(1), -1);
    EXPECT_EQ(r.grid.text(1, ElectrodeColumnRemote), "Remote");
    // The opposite case: the remote toggle changes the sign and keeps the kind, so 1 becomes -1
    // and then 1 again.
    r.data.electrodes[1].type = 1;
    r.select(2, 2, ElectrodeColumnRemote);
    toggleTypeOrRemote(r.data, r.grid);
    EXPECT_EQ(r.type(2), -1);
    EXPECT_EQ(electrodeLook(r.grid, 2, ElectrodeColumnRemote).shade, Shade::Grey);
    toggleTypeOrRemote(r.data, r.grid);
    EXPECT_EQ(r.type(2), 1);
    EXPECT_EQ(r.grid.text(2, ElectrodeColumnRemote), "");
    // In a column other than type and remote the toggle has to report that nothing changed.
    r.select(2, 2, ElectrodeColumnId);
    EXPECT_FALSE(toggleTypeOrRemote(r.data, r.grid));
}

TEST(ElectrodeCommands, ColumnAndSelectionDecideTheCommand) {
    // Six electrodes make rows 1 to 6 the whole table. On the terrain column that selection,
    // dragged either way, asks for one common value, while 2 to 6 leaves a row out and
    // interpolates.
    Review r(6);
    struct Case {
        // `toCol` differs from `col` in one case only: a selection across two columns has no
        // command.
        int from, to, col, toCol;
        ElectrodeCommand command;
    };
    for (const Case &c :
         {Case{2, 2, ElectrodeColumnX, ElectrodeColumnX, ElectrodeCommand::OpenEditor},
          Case{2, 2, ElectrodeColumnType, ElectrodeColumnType, ElectrodeCommand::None},
          Case{2, 4, ElectrodeColumnId, ElectrodeColumnId, ElectrodeCommand::None},
          Case{2, 4, ElectrodeColumnX, ElectrodeColumnY, ElectrodeCommand::None},
          Case{4, 2, ElectrodeColumnZ, ElectrodeColumnZ, ElectrodeCommand::FillZ},
          Case{1, 6, ElectrodeColumnTerrain, ElectrodeColumnTerrain, ElectrodeCommand::CommonTerrain},
          Case{6, 1, ElectrodeColumnTerrain, ElectrodeColumnTerrain, ElectrodeCommand::CommonTerrain},
          Case{2, 6, ElectrodeColumnTerrain, ElectrodeColumnTerrain, ElectrodeCommand::InterpolateTerrain},
          Case{2, 3, ElectrodeColumnType, ElectrodeColumnType, ElectrodeCommand::SetType},
          Case{2, 3, ElectrodeColumnRemote, ElectrodeColumnRemote, ElectrodeCommand::ClearRemote}}) {
        r.grid.setCurrent(c.from, c.col);
        r.grid.setSelection(c.from, c.col, c.to, c.toCol);
        EXPECT_EQ(commandFor(r.grid), c.command) << c.from << "-" << c.to << " col " << c.col;
    }
}

TEST(ElectrodeCommands, FillReadsStartAndStepFromTheAnswersWords) {
    struct Case {
        const char *answer;
        double second, third;
    };
    // A lone word serves as both start and step, so "5" gives 5, 10, 15. "0;1" has neither blank
    // nor comma and counts as one word reading 0, which makes every row 0. With "0 ; 1" the step
    // comes out as 0 as well, and a blank answer still fills with zeros instead of cancelling.
    for (const Case &c : {Case{"0; 1", 1, 2}, Case{"0,1", 1, 2}, Case{"0 1", 1, 2}, Case{"0;1", 0, 0},
                          Case{"0 ; 1", 0, 0}, Case{"5", 10, 15}, Case{"   ", 0, 0}}) {
        Review r;
        r.select(2, 4, ElectrodeColumnX);
        r.prompt.answer(c.answer);
        EXPECT_TRUE(runCommand(ElectrodeCommand::FillX, r.data, r.grid, r.prompt)) << c.answer;
        EXPECT_DOUBLE_EQ(r.x(3), c.second) << c.answer;
        EXPECT_DOUBLE_EQ(r.x(4), c.third) << c.answer;
        // Row 5 lies just below the selection and has to keep its x of 4.
        EXPECT_DOUBLE_EQ(r.x(5), 4) << c.answer;
        EXPECT_EQ(r.grid.text(4, ElectrodeColumnX), review::fixed(c.third, 3));
    }
    Review r;
    r.select(2, 4, ElectrodeColumnY);
    // The box is recorded even though no answer was queued, so its title can still be checked.
    EXPECT_FALSE(runCommand(ElectrodeCommand::FillY, r.data, r.grid, r.prompt)); // cancelled
    EXPECT_EQ(r.prompt.shown()[0].title, "Modify Y coordinates");
}

TEST(ElectrodeCommands, BottomUpSelectionFillsTopDownAndOffersTheStartRowsValue) {
    Review r;
    // Gives the row where the drag starts a value of its own, so that the offered default shows
    // which row it came from.
    storeCellEdit(r.data, r.grid, 10, ElectrodeColumnX, "12.5");
    r.select(10, 5, ElectrodeColumnX);
    r.prompt.answer("100; 2");
    runCommand(ElectrodeCommand::FillX, r.data, r.grid, r.prompt);
    // The offered start is that of row 10, where the press began, but the filling begins at the
    // top: row 5 gets 100 and row 10, five steps on, gets 100 + 5 * 2 = 110.
    EXPECT_EQ(r.prompt.shown()[0].defaultText, "12.5; 1");
    EXPECT_EQ(r.prompt.shown()[0].text, "Insert STARTING X coordinate and STEP (ex. 0; 1)");
    EXPECT_DOUBLE_EQ(r.x(5), 100);
    EXPECT_DOUBLE_EQ(r.x(10), 110);
    EXPECT_DOUBLE_EQ(r.x(4), 3);
}

TEST(ElectrodeCommands, FillZCarriesSurfaceTerrainOnly) {
    Review r;
    r.data.electrodes[2].type = 1; // row 3 borehole
    r.select(2, 3, ElectrodeColumnZ);
    r.prompt.answer("-1; -1");
    runCommand(ElectrodeCommand::FillZ, r.data, r.grid, r.prompt);
    // For z the offered step is -1, where x offers 1.
    EXPECT_EQ(r.prompt.shown()[0].defaultText, "0; -1");
    // Row 2 is a surface electrode, so its terrain follows z to -1. Row 3 takes the next value, -1
    // + -1 = -2, but as a borehole keeps its terrain.
    EXPECT_DOUBLE_EQ(r.terrain(2), -1);
    EXPECT_DOUBLE_EQ(r.z(3), -2);
    EXPECT_DOUBLE_EQ(r.terrain(3), 0);
}

TEST(ElectrodeCommands, CommonTerrainIgnoresACancelledOrEmptyAnswer) {
    for (std::optional<std::string> answer :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("  ")}) {
        Review r(4);
        // A terrain other than 0 shows up a blank answer being stored as zero.
        r.setTerrainShown(2, 7);
        r.select(1, 4, ElectrodeColumnTerrain);
        r.prompt.answer(answer);
        EXPECT_FALSE(runCommand(ElectrodeCommand::CommonTerrain, r.data, r.grid, r.prompt));
        EXPECT_DOUBLE_EQ(r.terrain(2), 7);
    }
    Review r(4);
    // Row 1 becomes a borehole: it takes the common terrain of 2.5 but keeps its z, while the
    // surface rows move both.
    r.data.electrodes[0].type = 1;
    r.select(1, 4, ElectrodeColumnTerrain);
    r.prompt.answer("2.5");
    EXPECT_TRUE(runCommand(ElectrodeCommand::CommonTerrain, r.data, r.grid, r.prompt));
    EXPECT_DOUBLE_EQ(r.terrain(1), 2.5);
    EXPECT_DOUBLE_EQ(r.z(1), 0);
    EXPECT_DOUBLE_EQ(r.z(4), 2.5);
    EXPECT_EQ(r.grid.text(4, ElectrodeColumnZ), "2.500");
}

TEST(TerrainInterpolation, LinearInRowPositionWhateverTheSpacing) {
    for (bool bottomUp : {false, true}) {
        Review r(8, 3);
        // From 10 at row 3 to 14 at row 7 there are four equal steps of 1, so row r gets 7 + r,
        // for example 12 at row 5. The spacing of 3 does not enter.
        r.setTerrainShown(3, 10);
        r.setTerrainShown(7, 14);
        bottomUp ? r.select(7, 3, ElectrodeColumnTerrain) : r.select(3, 7, ElectrodeColumnTerrain);
        r.prompt.answer("2");
        EXPECT_TRUE(runCommand(ElectrodeCommand::InterpolateTerrain, r.data, r.grid, r.prompt));
        for (int row = 3; row <= 7; ++row) {
            EXPECT_DOUBLE_EQ(r.terrain(row), 7 + row) << row;
            // The end rows count too: their z was still 0, because setTerrainShown touches the
            // terrain only, and the command has to bring it level.
            EXPECT_DOUBLE_EQ(r.z(row), 7 + row) << row;
        }
        // Answer 2 takes the coordinates as horizontal already, so row 7 stays at 6 * 3 = 18.
        EXPECT_DOUBLE_EQ(r.x(7), 18);
        // The cursor ends on the upper row, and Z1 in the question is the upper row's terrain,
        // whichever way the drag went.
        EXPECT_EQ(r.grid.row(), 3);
        EXPECT_EQ(r.prompt.shown()[0].text,
                  "Limits of interpolation: Z1 = 10m - Z2 = 14m\n\nSelect function:\n"
                  "Update x and y coordinates - 1\nTrue horizontal coordinates - 2");
    }
}

TEST(TerrainInterpolation, SlopeDistancesBecomeHorizontalCoordinates) {
    for (bool bottomUp : {false, true}) {
        Review r(3, 5);
        // The terrain becomes 0, 3, 6. Each spacing of 5 is taken as a distance along the slope
        // with a rise of 3, which leaves sqrt(25 - 9) = 4 horizontally, so x becomes 0, 4, 8 with
        // the first row fixed.
        r.setTerrainShown(3, 6);
        bottomUp ? r.select(3, 1, ElectrodeColumnTerrain) : r.select(1, 3, ElectrodeColumnTerrain);
        r.prompt.answer("1");
        EXPECT_TRUE(runCommand(ElectrodeCommand::InterpolateTerrain, r.data, r.grid, r.prompt));
        EXPECT_DOUBLE_EQ(r.terrain(2), 3);
        EXPECT_DOUBLE_EQ(r.x(1), 0);
        EXPECT_DOUBLE_EQ(r.x(2), 4);
        EXPECT_DOUBLE_EQ(r.x(3), 8);
        EXPECT_DOUBLE_EQ(r.data.electrodes[1].xyz[1], 0);
        EXPECT_EQ(r.grid.text(3, ElectrodeColumnX), "8.000");
    }
}

TEST(TerrainInterpolation, RefusesWithoutChangingAnything) {
    struct Case {
        const char *name;
        double secondY; // moves the second electrode off the line of constant y
        double lastTerrain;
        const char *answer;
        std::size_t boxes;
    };
    // A last terrain of 20 makes each step rise 10 over a slope distance of 5, which no horizontal
    // distance can satisfy; that shows only after the question is answered, hence two boxes. An
    // answer other than 1 or 2 is refused without a further box.
    for (const Case &c : {Case{"diagonal", 1, 6, nullptr, 1}, Case{"steep step", 0, 20, "1", 2},
                          Case{"answer 3", 0, 6, "3", 1}, Case{"cancel", 0, 6, nullptr, 1}}) {
        Review r(3, 5);
        r.data.electrodes[1].xyz[1] = c.secondY;
        r.setTerrainShown(3, c.lastTerrain);
        r.select(1, 3, ElectrodeColumnTerrain);
        if (c.answer)
            r.prompt.answer(c.answer);
        EXPECT_FALSE(runCommand(ElectrodeCommand::InterpolateTerrain, r.data, r.grid, r.prompt)) << c.name;
        EXPECT_EQ(r.prompt.shown().size(), c.boxes) << c.name;
        // The refusal must leave no partial result: the middle row keeps terrain 0 and both later
        // rows keep their x.
        EXPECT_DOUBLE_EQ(r.terrain(2), 0) << c.name;
        EXPECT_DOUBLE_EQ(r.x(2), 5) << c.name;
        EXPECT_DOUBLE_EQ(r.x(3), 10) << c.name;
    }
}

TEST(ElectrodeCommands, TypeKeepsTheRemoteMarkAndRemoteQuestionAlwaysRecomputes) {
    Review r(4);
    r.data.electrodes[1].type = -2;
    fillElectrodeTable(r.data, r.grid);
    r.select(2, 3, ElectrodeColumnType);
    // Only 1 and 2 are kinds, so 3 is refused and the selected rows stay as they are.
    r.prompt.answer("3");
    EXPECT_FALSE(runCommand(ElectrodeCommand::SetType, r.data, r.grid, r.prompt));
    r.prompt.answer("1");
    EXPECT_TRUE(runCommand(ElectrodeCommand::SetType, r.data, r.grid, r.prompt));
    // Row 2 was -2 and keeps its sign, while the unmarked row 3 becomes plain 1.
    EXPECT_EQ(r.type(2), -1);
    EXPECT_EQ(r.type(3), 1);
    EXPECT_EQ(r.grid.text(2, ElectrodeColumnType), "Borehole");
    EXPECT_EQ(r.grid.text(2, ElectrodeColumnRemote), "Remote");

    r.select(1, 2, ElectrodeColumnRemote);
    // Answering No changes no electrode and returns false, yet the factors are still recomputed,
    // so this stale value has to go.
    r.data.quads[0].k = 123;
    r.prompt.answer(PromptAnswer::No);
    EXPECT_FALSE(runCommand(ElectrodeCommand::ClearRemote, r.data, r.grid, r.prompt));
    EXPECT_EQ(r.type(2), -1);
    EXPECT_NE(r.data.quads[0].k, 123);
    r.prompt.answer(PromptAnswer::Yes);
    EXPECT_TRUE(runCommand(ElectrodeCommand::ClearRemote, r.data, r.grid, r.prompt));
    EXPECT_EQ(r.type(2), 1);
    EXPECT_EQ(r.grid.text(2, ElectrodeColumnRemote), "");
}

TEST(SkipToggle, DoubleClickSkipsAndRestoresWithTheCount) {
    Review r;
    Grid quads;
    setupQuadrupoleTable(quads);
    fillQuadrupolePage(r.data, 1, quads);
    // An arbitrary starting count that does not match the flags, all of which are clear: the
    // toggle moves the count by one and does not recount.
    long removed = 2;
    quads.setCurrent(3, QuadColumnSkip);
    EXPECT_TRUE(toggleSkip(r.data, quads, removed));
    EXPECT_EQ(r.data.quads[2].skip, 1);
    EXPECT_EQ(quads.text(3, QuadColumnSkip), "1");
    EXPECT_EQ(removed, 3);
    // The toggle moves the current cell to column 0, so the skip column has to be made current
    // again before the next toggle.
    EXPECT_EQ(quads.col(), 0);
    quads.setCurrent(3, QuadColumnSkip);
    EXPECT_TRUE(toggleSkip(r.data, quads, removed));
    EXPECT_EQ(r.data.quads[2].skip, 0);
    EXPECT_EQ(removed, 2);
    quads.setCurrent(3, QuadColumnVI);
    EXPECT_FALSE(toggleSkip(r.data, quads, removed));
}
