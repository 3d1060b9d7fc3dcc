/*
 * Exercises the input check through a test form: each test changes settings by item number, runs
 * the check and compares the records or the logged texts. The built-in defaults are the starting
 * point, so a case lists only the items it changes.
 */
#include "mainapp/project/formatcheck.h"
#include "mainapp/testsupport/testform.h"

#include <gtest/gtest.h>

namespace {

// Selects column 1 at construction because the input check reads whichever grid column is current.
struct Check : TestForm {
    Check() { grid.setCol(1); }
    FormatCheck run() { return checkInputFormats(project, elec, data, topo, &log); }
    void set(int k, const std::string &text) { setSettingValue(project, k, text); }
    std::vector<std::string> errors() { return log.texts(); }
};

} // namespace

TEST(InputFormatCheck, BuiltInDefaultsPass) {
    Check c;
    ASSERT_EQ(c.run(), FormatCheck::Valid);
    EXPECT_EQ(c.elec.nCols, 5);
    EXPECT_EQ(c.data.nCols, 10);
    EXPECT_EQ(c.topo.nCols, 3);
    EXPECT_EQ(columns(c.data.ipCols), (std::vector<int>{-1}));
    EXPECT_EQ(columns(c.data.stdIpCols), (std::vector<int>{-1}));
    EXPECT_EQ(c.data.iCol, -1);
    EXPECT_EQ(c.data.appRes, 1);
    EXPECT_EQ(c.data.ipScaleFactor, 1000.0);
    // The check leaves the grid on the last item it read, which shows that the topography pass ran
    // to its end.
    EXPECT_EQ(c.grid.row(), c.row("Topography Z column"));
}

TEST(InputFormatCheck, RefusesSharedAndMissingColumns) {
    struct Case {
        std::vector<std::pair<int, std::string>> items;
        std::string error; // empty: passes
    };
    const std::string dup = "Error: funCheckFormatCfgForInput: Duplicated Input for column ";
    const std::string bad = "Error: funCheckFormatCfgForInput: ";
    // Each clash depends on the defaults left in place. Item 12 set to "2" makes cable and
    // electrode of pole A both 2, which fails; with item 2 at -1 the cable is discarded and the
    // same text passes. In the case with four items the electrode pass fails on column 1 first, so
    // the data and topography settings of 5 are never reached.
    for (const Case &c : {
             Case{{{5, "2"}}, dup + "2"},
             Case{{{12, "2"}}, dup + "2"},
             Case{{{2, "-1"}, {12, "2"}}, ""},
             Case{{{3, "-1"}}, bad + "Not specified Input column for cables in Electrodes format."},
             Case{{{2, "2"}, {3, "-1"}}, ""},
             Case{{{14, "-1, 7"}}, bad + "Not specified Input column for M cable in Data format."},
             Case{{{17, "11, 12, 11"}}, dup + "11"},
             Case{{{17, " 11 12 13 "}, {21, "14"}}, ""},
             Case{{{29, "5"}, {20, "5"}, {7, "5"}, {8, "1"}}, dup + "1"},
             // The current and skip columns are claimed like every other data column.
             Case{{{18, "10"}}, dup + "10"},
             Case{{{19, "3"}}, dup + "3"},
             // Columns that no line can have are refused.
             Case{{{4, "-1"}}, bad + "Invalid Input column -1 (columns 1 to 20 allowed)"},
             Case{{{16, "51"}}, bad + "Invalid Input column 51 (columns 1 to 50 allowed)"},
             Case{{{17, "-7"}}, bad + "Invalid Input column -7 (columns 1 to 50 allowed)"},
             Case{{{31, "21"}}, bad + "Invalid Input column 21 (columns 1 to 20 allowed)"},
             Case{{{16, "50"}}, ""},
         }) {
        // A new form for each case keeps settings and log entries from carrying over.
        Check k;
        for (const auto &[item, text] : c.items)
            k.set(item, text);
        k.grid.setCol(1);
        EXPECT_EQ(k.run(), c.error.empty() ? FormatCheck::Valid : FormatCheck::Refused) << c.error;
        // Comparing the whole list also proves that a refusal logs exactly one entry and a valid
        // layout none.
        EXPECT_EQ(k.errors(),
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}

// With the cable switch at -1, the cable numbers still present in the settings must be ignored in
// both the electrode and the data record.
TEST(InputFormatCheck, CableColumnsAndCountsFollowTheItems) {
    Check c;
    c.set(2, "-1");
    c.set(12, "2");
    c.set(18, "12");
    c.set(19, "13");
    c.set(17, "");
    ASSERT_EQ(c.run(), FormatCheck::Valid);
    EXPECT_EQ(c.elec.cableCol, -1);
    EXPECT_EQ(c.data.aCableCol, -1);
    EXPECT_EQ(c.data.aElecCol, 2);
    EXPECT_EQ(c.data.nCableCol, -1);
    EXPECT_EQ(c.data.nCols, 13);                               // the current and skip columns count
    EXPECT_EQ(columns(c.data.ipCols), (std::vector<int>{-1})); // an empty item means no IP columns
    EXPECT_EQ(c.elec.nCols, 5);
}

TEST(InputFormatCheck, ColumnTextsReadAsRoundedLeadingNumbers) {
    Check c;
    c.set(5, "2.5");
    EXPECT_EQ(c.run(), FormatCheck::Refused); // 2.5 reads as 2, the ID column
    // A second form is needed because the first keeps its clashing setting.
    Check d;
    d.set(5, " 1 2 ");
    d.set(6, "3.5");
    d.set(7, "6");
    ASSERT_EQ(d.run(), FormatCheck::Valid);
    // Blanks between digits are skipped, so " 1 2 " is one number, 12, and not two tokens.
    EXPECT_EQ(d.elec.xCol, 12);
    EXPECT_EQ(d.elec.yCol, 4);
}
