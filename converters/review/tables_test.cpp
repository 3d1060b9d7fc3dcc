/*
 * Checks what the review tables show for a data set: cell texts, cell shades, the quadrupole page
 * that a scroll position selects, and the lists and counters of the removal panel. Each test
 * builds a small data set with the fixture, has the code under test fill a Grid, and reads the
 * cells back by row and column. Row 0 holds the headings, so item i of the data set's vectors
 * shows in row i + 1 of an unpaged table. In the paging tests setupQuadrupoleTable comes first and
 * fillQuadrupolePage then works on that same grid.
 */
#include "converters/review/tables.h"

#include "converters/review/fixture_test.h"

#include <gtest/gtest.h>

using namespace conv;
using namespace conv::review;
using quarvo::Grid;

TEST(ElectrodeTable, ShowsEveryElectrodeWithItsCableTypeAndRemoteMark) {
    ConverterDataset data = fixture::lineDataset({"North", "South"}, 3, 2.5);
    data.electrodes[1].type = 1;
    // The sign carries the remote mark and the magnitude the type: -2 must show as both "Surface"
    // and "Remote" in row 5.
    data.electrodes[4].type = -2;
    // At three decimals this rounds to zero, and the cell must read "0.000" without a minus sign.
    data.electrodes[4].terrain = -0.0001;
    Grid grid(7, 9);
    // Electrode 6 is not remote, so filling has to blank this cell rather than leave the earlier
    // text.
    grid.setText(6, ElectrodeColumnRemote, "stale");
    fillElectrodeTable(data, grid);
    ASSERT_EQ(grid.rows(), 7);
    EXPECT_EQ(grid.text(0, ElectrodeColumnTerrain), " z terrain ");
    EXPECT_EQ(grid.colWidth(ElectrodeColumnX), 1400);
    EXPECT_EQ(grid.text(2, ElectrodeColumnRow), "2");
    EXPECT_EQ(grid.text(2, ElectrodeColumnX), "2.500");
    EXPECT_EQ(grid.text(2, ElectrodeColumnType), "Borehole");
    // Electrode numbers restart in each cable: row 5 is the fifth electrode overall but the second
    // of "South".
    EXPECT_EQ(grid.text(5, ElectrodeColumnCable), "South");
    EXPECT_EQ(grid.text(5, ElectrodeColumnId), "2");
    EXPECT_EQ(grid.text(5, ElectrodeColumnTerrain), "0.000");
    EXPECT_EQ(grid.text(5, ElectrodeColumnType), "Surface");
    EXPECT_EQ(grid.text(5, ElectrodeColumnRemote), "Remote");
    EXPECT_EQ(grid.text(6, ElectrodeColumnRemote), "");
    EXPECT_EQ(electrodeLook(grid, 5, ElectrodeColumnRemote).shade, Shade::Grey);
    EXPECT_EQ(electrodeLook(grid, 6, ElectrodeColumnRemote).shade, Shade::White);
    EXPECT_EQ(electrodeLook(grid, 6, ElectrodeColumnCable).shade, Shade::Grey);
    EXPECT_EQ(electrodeLook(grid, 6, ElectrodeColumnX), (CellLook{Shade::White, Align::RightTop}));
}

TEST(QuadrupolePaging, ScrollMapKeepsPositionsWithinSixteenBits) {
    struct Case {
        std::size_t n;
        int position;
        std::size_t first;
    };
    // Up to 32000 quadrupoles the position is the quadrupole number. Above that the expected
    // values follow 1 + (position - 1) * (n - 1) / 31999, rounded to nearest: for n = 32001 and
    // position 16001 that is 16001.50002, hence 16002.
    for (const Case &c : {Case{1, 1, 1}, Case{250, 151, 151}, Case{32000, 32000, 32000}, Case{32000, 7, 7},
                          Case{32001, 16001, 16002}, Case{32001, 32000, 32001}, Case{32001, 1, 1},
                          Case{64000, 2, 3}, Case{64000, 3, 5}, Case{64000, 32000, 64000}})
        EXPECT_EQ(firstShown(c.n, c.position), c.first) << c.n << " at " << c.position;
    EXPECT_EQ(pageMap(32000).maximum, 32000);
    EXPECT_EQ(pageMap(32001).maximum, 32000);
    EXPECT_DOUBLE_EQ(pageMap(32001).factor, 32000.0 / 31999.0);
}

TEST(QuadrupolePaging, PageHoldsAtMostOneHundredRowsFromTheFirstShown) {
    ConverterDataset data = fixture::lineDataset({"L1"}, 10);
    fixture::addQuads(data, 250, 10);
    Grid grid;
    setupQuadrupoleTable(grid);
    struct Case {
        int position, rows;
        const char *firstId, *lastId;
    };
    // A page ends at the last quadrupole: from 200 of 250 there are 51 left, which with the
    // heading makes 52 rows.
    for (const Case &c : {Case{1, 101, "1", "100"}, Case{151, 101, "151", "250"}, Case{200, 52, "200", "250"},
                          Case{250, 2, "250", "250"}}) {
        fillQuadrupolePage(data, c.position, grid);
        ASSERT_EQ(grid.rows(), c.rows) << c.position;
        EXPECT_EQ(grid.text(1, QuadColumnId), c.firstId);
        EXPECT_EQ(grid.text(c.rows - 1, QuadColumnId), c.lastId);
    }
    // The grid still holds the last case, so row 1 is quadrupole 250.
    EXPECT_EQ(grid.text(1, QuadColumnCableA), "L1");
    EXPECT_EQ(grid.text(1, QuadColumnVI), "250.000000");
    EXPECT_EQ(grid.text(1, QuadColumnV), "25000.0");
    EXPECT_EQ(grid.text(1, QuadColumnSkip), "0");
}

TEST(QuadrupolePaging, LargeSetShowsItsLastQuadrupoleAloneAtTheLastPosition) {
    ConverterDataset data = fixture::lineDataset({"L1"}, 8);
    fixture::addQuads(data, 32001, 8);
    Grid grid;
    setupQuadrupoleTable(grid);
    fillQuadrupolePage(data, 16001, grid);
    EXPECT_EQ(grid.rows(), 101);
    EXPECT_EQ(grid.text(1, QuadColumnId), "16002");
    EXPECT_EQ(grid.text(100, QuadColumnId), "16101");
    fillQuadrupolePage(data, 32000, grid);
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.text(1, QuadColumnId), "32001");
}

TEST(QuadrupolePaging, EmptySetKeepsTheDesignRows) {
    ConverterDataset data;
    Grid grid;
    setupQuadrupoleTable(grid);
    // With nothing to show, the fill leaves the heading and the one blank row from the setup.
    fillQuadrupolePage(data, 1, grid);
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.text(0, QuadColumnSkip), " Skip ");
    EXPECT_EQ(grid.text(1, QuadColumnId), "");
}

TEST(QuadrupolePaging, OnlyASkipFlagOfOneShadesTheRow) {
    ConverterDataset data = fixture::lineDataset({"L1"}, 6);
    fixture::addQuads(data, 3, 6);
    data.quads[0].skip = 1;
    data.quads[1].skip = 2;
    Grid grid;
    setupQuadrupoleTable(grid);
    fillQuadrupolePage(data, 1, grid);
    EXPECT_EQ(quadrupoleLook(grid, 1, QuadColumnVI).shade, Shade::Skipped);
    EXPECT_EQ(quadrupoleLook(grid, 1, QuadColumnCableB).shade, Shade::Skipped) << "the whole row, cables too";
    // The number column keeps its white even in a skipped row.
    EXPECT_EQ(quadrupoleLook(grid, 1, QuadColumnId).shade, Shade::White);
    EXPECT_EQ(quadrupoleLook(grid, 2, QuadColumnVI).shade, Shade::White);
    EXPECT_EQ(quadrupoleLook(grid, 2, QuadColumnCableB).shade, Shade::Grey);
    EXPECT_EQ(quadrupoleLook(grid, 3, QuadColumnSkip).shade, Shade::White);
}

TEST(RemovalPanel, ListsAndCounters) {
    ConverterDataset data = fixture::lineDataset({"A", "B"}, 3);
    EXPECT_EQ(cableList(data), (std::vector<std::string>{"cable", "A", "B"}));
    // The last argument matches the name's place in cableList: "B" is entry 2 and the heading
    // "cable" entry 0. With -1, no entry, even "all" is left out.
    EXPECT_EQ(electrodeList(data, "B", 2), (std::vector<std::string>{"Electrode", "1", "2", "3", "all"}));
    EXPECT_EQ(electrodeList(data, "cable", 0), (std::vector<std::string>{"Electrode", "all"}));
    EXPECT_EQ(electrodeList(data, "Cable", -1), (std::vector<std::string>{"Electrode"}));
    EXPECT_EQ(removedText(3), "Removed data: 3");
    EXPECT_EQ(percentText(3, 200), "% removed: 1.5");
    EXPECT_EQ(percentText(3, 8), "% removed: 37.5");
}
