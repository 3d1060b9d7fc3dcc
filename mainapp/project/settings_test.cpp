/*
 * Checks the settings table, its layout in the grid, the lookup by description and the loading of
 * a work form. Most tests start from a form holding the built-in defaults and compare literal
 * texts and row numbers, so a change to the table or to its order shows up here.
 */
#include "mainapp/project/settings.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

namespace {

// Each test builds its own form, so edits to one grid do not reach another test. The project
// points at the grid beside it; a copied form would still point at the first one's grid.
struct SettingsForm {
    Project project;
    quarvo::Grid grid;
    SettingsForm() {
        initSettingsTables(project);
        buildSettingsGrid(project, grid);
    }
};

} // namespace

TEST(SettingsTable, DefaultGridShowsEveryItemButTheAnomalyLists) {
    SettingsForm f;
    // A wrong size ends the test here, before cells outside the grid are read.
    ASSERT_EQ(f.grid.rows(), 101);
    ASSERT_EQ(f.grid.cols(), 2);
    struct Row {
        int row;
        const char *description;
        const char *value;
    };
    // The rows around the two gaps matter most: row 57 is item 57 but row 58 is item 59, and row
    // 60 is item 61 but row 61 is item 63.
    for (const Row &r :
         {Row{0, "    ITEM Description  ", "     Default Values     "},
          Row{12, "A Cable/Electrode column", " 2, 3 "},
          Row{27, "IP Scale Factor (1000 for Chargebility)", " 1000.0 "},
          Row{44, "Grid Left  (-X) Pads (interior X grid units)", " 1 2 4 8 16 24 32 40 48 56 64   "},
          Row{57, "Number of Resistivity Anomalies", " 0 "}, Row{58, "Type of IP model", "0-Standard"},
          Row{60, "Number of IP Anomalies", " 0 "},
          Row{61, "Add anomalies to flat grid (Yes: 1; No: 2)", " 2 "},
          Row{77, "Tolerance for Inverse PCG iterations-Rho", "0.001 "},
          Row{87, "Constant Value for Param Z Weights", " 0.1"},
          Row{97, "Plot bounds: -X +X -Y +Y [-Z +Z] or [Depth of inv]", "0.0 10.0 0.0 10.0 -5.0 0.0"},
          Row{100, "Number of CPU threads", " 1 "}}) {
        EXPECT_EQ(f.grid.text(r.row, 0), r.description) << r.row;
        EXPECT_EQ(f.grid.text(r.row, 1), r.value) << r.row;
    }
    // The nine group headers are merged and bold; other rows are not.
    int merged = 0;
    for (int r = 0; r < f.grid.rows(); ++r) {
        if (f.grid.rowMerged(r)) {
            ++merged;
            EXPECT_EQ(f.grid.text(r, 0), f.grid.text(r, 1));
            EXPECT_TRUE(f.grid.bold(r, 0));
        }
    }
    EXPECT_EQ(merged, 9);
    EXPECT_TRUE(f.grid.rowMerged(62)); // "Forward solver parameters"
    EXPECT_EQ(f.grid.text(62, 0), "Forward solver parameters");
    EXPECT_FALSE(f.project.modelIp);
}

// Tests by item number, independent of grid rows. Group and count items carry an empty key, not a
// null one.
TEST(SettingsTable, KeysAndTheTwoKeysOfThePoleItems) {
    EXPECT_STREQ(settingsItem(42).key, "#foreground_Z_max");
    EXPECT_STREQ(settingsItem(43).key, "#pads_x_max");
    EXPECT_STREQ(settingsItem(13).key, "#data_b_cable_col");
    EXPECT_STREQ(settingsItem(13).secondKey, "#data_b_elec_col");
    EXPECT_STREQ(settingsItem(57).key, "");
    EXPECT_STREQ(settingsItem(1).key, "");
}

TEST(SettingsTable, FindSettingRowIsExactAndRestoresTheColumn) {
    SettingsForm f;
    struct Case {
        std::string description;
        int row;
    };
    // A changed letter case or one extra blank is a miss. The title row gives 0 as a real match,
    // while the anomaly text gives 0 because the default grid has no such row.
    for (const Case &c :
         {Case{"Number of CPU threads", 100}, Case{"number of CPU threads", 0},
          Case{"Number of CPU threads ", 0}, Case{"    ITEM Description  ", 0},
          Case{"Res. Anomalies: -X +X  -Y +Y  -Z +Z  Rho  [Radius]", 0}, Case{"Cable column", 3}}) {
        EXPECT_EQ(findSettingRow(f.project, c.description, 1), c.row) << c.description;
        EXPECT_EQ(f.grid.col(), 1);
    }
    findSettingRow(f.project, "nothing", 0);
    EXPECT_EQ(f.grid.row(), 100); // left on the last row
    // The new row goes directly below its count row 57 and pushes the threads row from 100 to 101,
    // which shows that lookups follow the text and not a fixed row.
    f.grid.insertRow(58, {"Res. Anomalies: -X +X  -Y +Y  -Z +Z  Rho  [Radius]", " 1 2 3 4 5 6 7"});
    EXPECT_EQ(findSettingRow(f.project, "Res. Anomalies: -X +X  -Y +Y  -Z +Z  Rho  [Radius]", 1), 58);
    EXPECT_EQ(findSettingRow(f.project, "Number of CPU threads", 1), 101);
}

TEST(SettingsTable, MeshFileHeadersJoinTheirLines) {
    SettingsForm f;
    EXPECT_EQ(f.project.tables.meshFileHeaders(0), "hexa\r\n#\r\n# NN\r\n#");
    EXPECT_EQ(f.project.tables.meshFileHeaders(5), "#\r\n# Elements-resistivity\r\n#");
    // Index 8 lies past the eight joined blocks and stays empty.
    EXPECT_EQ(f.project.tables.meshFileHeaders(8), "");
    EXPECT_EQ(f.project.tables.itemDescription.ub(), 103);
}

TEST(SettingsTable, IPCheckBoxKeepsModelIPAndItem70Together) {
    SettingsForm f;
    PlainIPCheckBox box(f.project);
    // Ticked first, because the form starts with modelIp false and clearing it would prove
    // nothing.
    box.setTicked(true);
    EXPECT_TRUE(f.project.modelIp);
    EXPECT_EQ(settingValue(f.project, item::kModelIp), "1");
    box.setTicked(false);
    EXPECT_FALSE(f.project.modelIp);
    EXPECT_EQ(settingValue(f.project, item::kModelIp), "2");
}

TEST(SettingsTable, LoadingAWorkFormStartsAFreshTokenizerThatBeepsThroughThePrompt) {
    Project project;
    quarvo::Grid grid;
    MemoryErrorLog log;
    quarvo::ScriptedPrompt prompt;
    // An extra separator added before loading must be gone afterwards, which the count of four
    // checks.
    project.sharedParser.addParseChar('=');
    loadWorkForm(project, grid, &log, &prompt);
    EXPECT_EQ(project.sharedParser.separators().size(), 4u);
    EXPECT_EQ(project.settingsGrid, &grid);
    EXPECT_EQ(project.logBox, &log);
    EXPECT_EQ(grid.rows(), 101);
    // With no separators left, adding a line makes the parser beep, and the prompt counts it.
    project.sharedParser.deleteAllParseChars();
    project.sharedParser.addLine("x");
    EXPECT_EQ(prompt.beeps(), 1);
}
