// Editing electrodes in their table: the in-cell editor's commit rules, cable renames, the range operations
// with start and step, terrain elevations and their horizontal correction, types and remote marks, and K and
// apparent resistivity of the import workspace after each edit.
#include "mainapp/fieldimport/electrodeedit.h"
#include "mainapp/fieldimport/workspace.h"

#include "mainapp/project/blockreaders.h"
#include "mainapp/project/geomfactor.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fieldimport;
using quarvo::PromptAnswer;

// The place values of an electrode, as the grid's columns x(m), y(m), z(m) and z terrain(m) show them.
enum class Place { X, Y, Z, Elevation };

// n electrodes on cable "L1" along x (spacing `dx`), y = 0, the given types; the table filled.
struct Table {
    ProjectData a;
    quarvo::Grid grid;
    quarvo::ScriptedPrompt prompt;
    ElectrodeTableEditor editor{a, grid, prompt};

    explicit Table(int n, double dx = 1, std::vector<int> types = {}) {
        a.nElec = n;
        a.cableNames.redim(2);
        a.cableNames(1) = "L1";
        a.cableNames(2) = "L2";
        a.electrodes.redim(n);
        a.elecType.redim(n);
        for (int e = 1; e <= n; ++e) {
            a.electrodes.cable(e) = 1;
            a.electrodes.number(e) = e;
            a.electrodes.x(e) = dx * (e - 1);
            a.elecType(e) =
                static_cast<std::int16_t>(types.empty() ? 2 : types[static_cast<std::size_t>(e - 1)]);
        }
        fillElectrodeTable(grid, a);
    }
    // A press of the left button at (row, col), dragged to (endRow, col).
    void select(int row, int col, int endRow = -1) {
        grid.setCurrent(row, col);
        grid.setSelection(row, col, endRow < 0 ? row : endRow, col);
    }
    std::vector<double> column(Place place) const {
        std::vector<double> out;
        for (int e = 1; e <= a.nElec; ++e) {
            const ElectrodeTable &t = a.electrodes;
            out.push_back(place == Place::X   ? t.x(e)
                          : place == Place::Y ? t.y(e)
                          : place == Place::Z ? t.z(e)
                                              : t.elevation(e));
        }
        return out;
    }
};

TEST(ElectrodeEditor, TheInCellEditorTakesANumberOrExactlyZeroAndKeepsSurfaceZWithTerrain) {
    struct Case {
        const char *typed;
        int col;
        int type;
        double x, z, terrain; // of electrode 2 afterwards (x 1, z 0, terrain 0 before)
        const char *cell;
    };
    for (const Case c : {Case{"12.5", 3, 2, 12.5, 0, 0, "12.500"}, Case{"0", 3, 2, 0, 0, 0, "0.000"},
                         Case{"0.0", 3, 2, 1, 0, 0, "1.000"}, Case{"abc", 3, 2, 1, 0, 0, "1.000"},
                         Case{"", 3, 2, 1, 0, 0, "1.000"}, Case{"7", 6, 2, 1, 7, 7, "7.000"},
                         Case{"-3", 5, 2, 1, -3, -3, "-3.000"}, Case{"7", 6, 1, 1, 0, 7, "7.000"}}) {
        Table t(3, 1, {2, c.type, 2});
        t.select(2, c.col);
        ASSERT_TRUE(t.editor.doubleClick().editorOpened);
        EXPECT_EQ(t.editor.editor().row, 2);
        t.grid.setCurrent(3, 4); // the user clicked elsewhere; the row comes back after the commit
        const EditOutcome out = t.editor.commit(c.typed);
        EXPECT_TRUE(out.coordinates) << "every Enter recomputes";
        EXPECT_FALSE(t.editor.editor().open);
        EXPECT_DOUBLE_EQ(t.a.electrodes.x(2), c.x) << c.typed;
        EXPECT_DOUBLE_EQ(t.a.electrodes.z(2), c.z) << c.typed;
        EXPECT_DOUBLE_EQ(t.a.electrodes.elevation(2), c.terrain) << c.typed;
        EXPECT_EQ(t.grid.text(2, c.col), c.cell) << c.typed;
        if (c.type == 2 && c.col >= 5) {
            EXPECT_EQ(t.grid.text(2, c.col == 5 ? 6 : 5), c.cell) << "the paired cell";
        }
        EXPECT_EQ(t.grid.row(), 3);
        EXPECT_EQ(t.grid.col(), c.col);
    }
}

TEST(ElectrodeEditor, ClicksThatDoNothing) {
    Table t(3);
    // The electrode number, a selection of several cells, a right press on columns 1, 2 and on a single
    // type or remote cell, and a right press across two columns.
    t.select(2, 2);
    EXPECT_FALSE(t.editor.doubleClick().editorOpened);
    t.select(1, 3, 2);
    EXPECT_FALSE(t.editor.doubleClick().editorOpened);
    for (int col : {1, 2, 7, 8}) {
        t.select(2, col);
        const EditOutcome out = t.editor.mouseDown(false);
        EXPECT_FALSE(out.editorOpened || out.coordinates) << col;
    }
    t.grid.setCurrent(1, 3);
    t.grid.setSelection(1, 3, 3, 4);
    EXPECT_FALSE(t.editor.mouseDown(false).coordinates);
    EXPECT_TRUE(t.prompt.shown().empty());
    // A table with its header only.
    Table empty(0);
    EXPECT_EQ(empty.grid.rows(), 1);
    EXPECT_FALSE(empty.editor.doubleClick().editorOpened);
    EXPECT_FALSE(empty.editor.mouseDown(false).editorOpened);
}

TEST(ElectrodeEditor, ARightPressMovesTheOpenEditorAndALeftPressCommitsIt) {
    Table t(3);
    t.select(1, 3);
    t.editor.doubleClick();
    t.select(2, 4);
    ASSERT_TRUE(t.editor.mouseDown(false, "5").editorOpened);
    EXPECT_EQ(t.editor.editor().col, 4);
    EXPECT_DOUBLE_EQ(t.a.electrodes.x(1), 0) << "the text typed before the move is dropped";
    EXPECT_TRUE(t.editor.mouseDown(true, "9").coordinates);
    EXPECT_DOUBLE_EQ(t.a.electrodes.y(2), 9);
}

TEST(ElectrodeEditor, CableRenames) {
    struct Case {
        std::optional<std::string> answer;
        const char *name; // of cable 1 afterwards
        bool refused;
    };
    for (const Case &c : {Case{"Line A", "Line A", false}, Case{"l1", "l1", false}, Case{"L1", "L1", false},
                          Case{"", "L1", false}, Case{std::nullopt, "L1", false}, Case{"L2", "L1", true}}) {
        Table t(2);
        t.select(1, 1);
        t.prompt.answer(c.answer);
        const EditOutcome out = t.editor.doubleClick();
        EXPECT_EQ(t.a.cableNames(1), c.name);
        EXPECT_EQ(out.refill, std::string(c.name) != "L1");
        EXPECT_EQ(t.prompt.shown()[0].title, "MODIFY CABLE NAME");
        EXPECT_EQ(t.prompt.shown()[0].defaultText, "L1");
        ASSERT_EQ(t.prompt.shown().size(), c.refused ? 2u : 1u);
        if (c.refused) {
            EXPECT_EQ(t.prompt.shown()[1].text, "This cable name is already used, can't duplicate it.");
        }
    }
}

TEST(ElectrodeEditor, TypeAndRemoteToggleKeepEachOther) {
    Table t(2, 1, {-2, 1});
    t.grid.setText(1, 8, "Remote");
    t.select(1, 7);
    t.editor.doubleClick();
    EXPECT_EQ(t.a.elecType(1), -1);
    EXPECT_EQ(t.grid.text(1, 7), "Borehole");
    EXPECT_EQ(t.grid.text(1, 8), "Remote");
    t.select(2, 8);
    t.editor.doubleClick();
    EXPECT_EQ(t.a.elecType(2), -1);
    EXPECT_TRUE(remoteCell(t.grid, 2));
    t.editor.doubleClick();
    EXPECT_EQ(t.a.elecType(2), 1);
    EXPECT_FALSE(remoteCell(t.grid, 2));
}

TEST(ElectrodeEditor, StartAndStepFromEitherEndOfTheSelection) {
    for (bool upwards : {false, true}) {
        Table t(9);
        t.select(upwards ? 8 : 5, 3, upwards ? 5 : 8);
        t.prompt.answer("10; 2");
        EXPECT_TRUE(t.editor.mouseDown(false).coordinates);
        EXPECT_EQ(t.column(Place::X), (std::vector<double>{0, 1, 2, 3, 10, 12, 14, 16, 8}));
        EXPECT_EQ(t.prompt.shown()[0].title, "Modify X coordinates");
        EXPECT_EQ(t.prompt.shown()[0].text, "Insert STARTING X coordinate and STEP (ex. 0; 1)");
        EXPECT_EQ(t.prompt.shown()[0].defaultText, upwards ? "7; 1" : "4; 1");
        EXPECT_EQ(t.grid.text(6, 3), "12.000");
    }
    // One number is start and step; z of surface electrodes carries the terrain elevation; Cancel changes
    // nothing.
    Table t(4, 1, {2, 1, 2, 2});
    t.select(1, 5, 3);
    t.prompt.answer("3");
    t.editor.mouseDown(false);
    EXPECT_EQ(t.prompt.shown()[0].defaultText, "0; -1");
    EXPECT_EQ(t.column(Place::Z), (std::vector<double>{3, 6, 9, 0}));
    EXPECT_EQ(t.column(Place::Elevation), (std::vector<double>{3, 0, 9, 0}));
    t.select(1, 4, 4);
    EXPECT_FALSE(t.editor.mouseDown(false).coordinates);
    EXPECT_EQ(t.column(Place::Y), (std::vector<double>(4, 0)));
}

TEST(ElectrodeEditor, TypesOfARangeKeepTheRemoteMark) {
    Table t(3, 1, {-1, 0, 1});
    t.select(1, 7, 3);
    t.prompt.answer("2");
    EXPECT_TRUE(t.editor.mouseDown(false).coordinates);
    EXPECT_EQ(t.a.elecType(1), -2);
    EXPECT_EQ(t.a.elecType(2), 0);
    EXPECT_EQ(t.a.elecType(3), 2);
    EXPECT_EQ(t.grid.text(2, 7), "Surface");
    for (const char *refused : {"3", "", "1.5"}) {
        t.prompt.answer(refused);
        EXPECT_FALSE(t.editor.mouseDown(false).coordinates) << refused;
    }
    EXPECT_EQ(t.a.elecType(1), -2);
    // The remote mark of a range: No changes nothing (the operation still ends as done), Yes clears it.
    t.grid.setText(1, 8, "Remote");
    t.select(1, 8, 2);
    t.prompt.answer(PromptAnswer::No);
    EXPECT_TRUE(t.editor.mouseDown(false).coordinates);
    EXPECT_EQ(t.a.elecType(1), -2);
    EXPECT_EQ(t.prompt.shown().back().text, "Remove Remote flag for selected electrodes?");
    t.prompt.answer(PromptAnswer::Yes);
    t.editor.mouseDown(false);
    EXPECT_EQ(t.a.elecType(1), 2);
    EXPECT_EQ(t.grid.text(1, 8), "");
}

TEST(ElectrodeEditor, TerrainElevations) {
    // The whole table always asks for a common value.
    {
        Table t(3, 5, {2, 1, 2});
        t.select(3, 6, 1);
        t.prompt.answer("12");
        t.editor.mouseDown(false);
        EXPECT_EQ(t.prompt.shown()[0].title, "Set Z terrain elevations");
        EXPECT_EQ(t.column(Place::Elevation), (std::vector<double>{12, 12, 12}));
        EXPECT_EQ(t.column(Place::Z), (std::vector<double>{12, 0, 12}));
    }
    // Interpolated over rows 3 to 7 in row position, whatever the spacing; answer 2 keeps x.
    {
        Table t(8);
        for (int e = 1; e <= 8; ++e)
            t.a.electrodes.x(e) = 0, t.a.electrodes.y(e) = e * e; // along y, uneven spacing
        fillElectrodeTable(t.grid, t.a);
        t.grid.setText(3, 6, "100.000");
        t.grid.setText(7, 6, "104.000");
        t.select(3, 6, 7);
        t.prompt.answer("2");
        EXPECT_TRUE(t.editor.mouseDown(false).coordinates);
        EXPECT_EQ(t.prompt.shown()[0].text, "Limits of interpolation: Z1 = 100m - Z2 = 104m\r\n\r\nSelect "
                                            "function:\r\nUpdate x and y coordinates - 1\r\nTrue horizontal "
                                            "coordinates - 2");
        EXPECT_EQ(t.column(Place::Elevation), (std::vector<double>{0, 0, 100, 101, 102, 103, 104, 0}));
        EXPECT_EQ(t.column(Place::Z), t.column(Place::Elevation)) << "surface electrodes";
        EXPECT_EQ(t.column(Place::Y), (std::vector<double>{1, 4, 9, 16, 25, 36, 49, 64}));
    }
    // Not on a profile: refused with nothing changed.
    {
        Table t(4);
        t.a.electrodes.y(3) = 1;
        t.select(1, 6, 3);
        EXPECT_FALSE(t.editor.mouseDown(false).coordinates);
        EXPECT_EQ(t.prompt.shown()[0].text, kNotAProfileText);
    }
}

TEST(ElectrodeEditor, HorizontalCorrectionTurnsGroundDistancesIntoHorizontalOnesOrChangesNothing) {
    for (double dx : {5.0, -5.0}) {
        Table t(4, dx);
        t.grid.setText(3, 6, "3.000"); // rows 1..3: elevations 0, 1.5, 3: spacing sqrt(25 - 2.25)
        t.select(1, 6, 3);
        t.prompt.answer("1");
        EXPECT_TRUE(t.editor.mouseDown(false).coordinates);
        const double h = std::sqrt(25 - 2.25);
        EXPECT_NEAR(t.a.electrodes.x(2), dx > 0 ? h : -h, 1e-12);
        EXPECT_NEAR(t.a.electrodes.x(3), dx > 0 ? 2 * h : -2 * h, 1e-12);
        EXPECT_DOUBLE_EQ(t.a.electrodes.x(4), 3 * dx) << "outside the range";
        EXPECT_EQ(t.column(Place::Z), (std::vector<double>{0, 1.5, 3, 0}));
    }
    // A worked example: spacing 5, elevation step 3 gives 4.
    {
        Table t(3, 5);
        t.grid.setText(2, 6, "3.000");
        t.select(1, 6, 2);
        t.prompt.answer("1");
        t.editor.mouseDown(false);
        EXPECT_DOUBLE_EQ(t.a.electrodes.x(2), 4);
    }
    // An elevation step above the spacing has no real result: no row changes at all.
    Table t(4, 1);
    t.grid.setText(3, 6, "10.000");
    t.select(1, 6, 3);
    t.prompt.answer("1");
    EXPECT_FALSE(t.editor.mouseDown(false).coordinates);
    EXPECT_EQ(t.column(Place::X), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(t.column(Place::Z), (std::vector<double>(4, 0)));
    EXPECT_EQ(t.column(Place::Elevation), (std::vector<double>(4, 0)));
    EXPECT_EQ(t.prompt.shown().back().text, negativeSpacingText(2));
}

TEST(ElectrodeEditor, TheWorkspaceRecomputesKAndRhoAfterAnEdit) {
    // A Wenner survey over a half-space of 50 ohm m: shifting every electrode keeps Rho at 50; moving one
    // electrode changes the K of the quadrupoles that use it.
    TestForm f;
    Project &p = f.project;
    const int n = 8;
    p.nElec = n;
    p.cableNames.redim(1);
    p.cableNames(1) = "L1";
    p.electrodes.redim(n);
    p.elecType.redim(n);
    for (int e = 1; e <= n; ++e)
        p.electrodes.cable(e) = 1, p.electrodes.number(e) = e, p.electrodes.x(e) = 2.0 * e, p.elecType(e) = 2;
    ASSERT_EQ(buildElectrodeTable(p, &f.log), BlockResult::Done);
    p.nQuad = n - 3;
    p.quadrupoles.redim(p.nQuad);
    p.dataVi.redim(p.nQuad);
    p.dataI.redim(p.nQuad);
    p.skipFlag.redim(p.nQuad);
    for (int q = 1; q <= p.nQuad; ++q) {
        const int poles[4] = {q, q + 3, q + 1, q + 2};
        p.quadrupoles.id(q) = q;
        for (int k = 0; k < 4; ++k)
            p.quadrupoles.cable(q, k) = 1, p.quadrupoles.electrode(q, k) = poles[k];
        p.dataI(q) = 100;
    }
    const Array1<double> k0 = computeGeometricFactors(p, p.nQuad, p.quadrupoles, 0);
    for (int q = 1; q <= p.nQuad; ++q)
        p.dataVi(q) = 50 / k0(q);
    p.dataLoaded = p.elecLoaded = p.hasDataVi = true;

    quarvo::ScriptedPrompt prompt;
    ImportWorkspaceModel model(p, &prompt);
    model.qc.loadExternalSchedule();
    ElectrodeTableEditor editor = model.electrodeEditor(prompt);
    auto &grid = model.qc.elecGrid;
    grid.setCurrent(1, 3);
    grid.setSelection(1, 3, n, 3);
    prompt.answer("100; 2");
    model.electrodesEdited(editor.mouseDown(false));
    for (int q = 1; q <= p.nQuad; ++q)
        EXPECT_NEAR(model.qc.quadResistivities(q), 50, 1e-9) << q;
    EXPECT_DOUBLE_EQ(p.electrodes.x(1), 100);

    grid.setCurrent(4, 3);
    grid.setSelection(4, 3, 4, 3);
    editor.doubleClick();
    model.electrodesEdited(editor.commit("107"));
    EXPECT_NEAR(model.qc.quadResistivities(5), 50, 1e-9) << "electrode 4 is not used by quadrupole 5";
    EXPECT_GT(std::abs(model.qc.quadResistivities(1) - 50), 1) << "electrode 4 is B of quadrupole 1";
    EXPECT_NEAR(model.qc.quadFactors(1), computeGeometricFactors(p, p.nQuad, p.quadrupoles, 0)(1), 1e-9);
}

} // namespace
