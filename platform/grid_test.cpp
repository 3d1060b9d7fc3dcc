/*
 * Exercises the grid through its public calls: resizing, moving rows, bounds checks, clamping,
 * searching and change notices. Where positions matter, a case starts from a table whose texts
 * name their original cells, so a shifted or lost cell shows as a wrong letter or digit.
 */
#include "platform/grid.h"

#include <gtest/gtest.h>

using quarvo::Grid;

namespace {

// The letter gives the row and the digit the column: (1, 0) holds "b0" and (4, 2) holds "e2".
Grid lettered(int rows, int cols) {
    Grid g(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g.setText(r, c, std::string(1, char('a' + r)) + std::to_string(c));
    return g;
}

} // namespace

TEST(Grid, ResizeKeepsSurvivingCellsAndEmptiesNewOnes) {
    Grid g = lettered(3, 2);
    g.setBold(1, 1, true);
    // A third column moves cells in row-major storage: (1, 1) goes from index 3 to index 4, so
    // text and bold flag must both move with it.
    g.resize(4, 3);
    EXPECT_EQ(g.text(1, 1), "b1");
    EXPECT_TRUE(g.bold(1, 1));
    EXPECT_EQ(g.text(3, 2), "");
    g.setCols(1);
    EXPECT_EQ(g.text(2, 0), "c0");
    EXPECT_THROW(g.text(2, 1), std::out_of_range);
}

TEST(Grid, InsertAndRemoveRowsShiftTextAndFlags) {
    Grid g = lettered(3, 2);
    g.setRowMerged(1, true);
    // With two columns the third text has no cell. The old row 1 moves to index 2 and must take
    // its merge flag along.
    g.insertRow(1, {"new", "x", "ignored"});
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.text(1, 0), "new");
    EXPECT_EQ(g.text(1, 1), "x");
    EXPECT_FALSE(g.rowMerged(1));
    EXPECT_TRUE(g.rowMerged(2));
    EXPECT_EQ(g.text(2, 0), "b0");
    g.insertRow(4); // append
    EXPECT_EQ(g.text(4, 0), "");
    g.removeRow(0);
    EXPECT_EQ(g.text(0, 0), "new");
    // Four rows are left here, so 4 would still append; 6 lies beyond that.
    EXPECT_THROW(g.insertRow(6), std::out_of_range);
    EXPECT_THROW(g.removeRow(-1), std::out_of_range);
}

TEST(Grid, OutOfRangeAccessThrowsInsteadOfWritingElsewhere) {
    Grid g = lettered(2, 2);
    for (auto [r, c] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_THROW(g.setText(r, c, "x"), std::out_of_range) << r << "," << c;
        EXPECT_THROW(g.setCurrent(r, c), std::out_of_range);
    }
    // Without a column check, (0, 2) would be index 2 in row-major order, which is the place of
    // (1, 0).
    EXPECT_EQ(g.text(1, 0), "b0");
    EXPECT_EQ(g.text(0, 1), "a1");
}

TEST(Grid, CurrentCellAndSelectionStayInsideWhenTheGridShrinks) {
    Grid g = lettered(5, 3);
    g.setCurrent(4, 2);
    g.setSelection(4, 2, 1, 0); // corners in any order
    EXPECT_EQ(g.selection().row1, 1);
    EXPECT_EQ(g.selection().row2, 4);
    EXPECT_EQ(g.text(), "e2");
    g.setText("changed");
    EXPECT_EQ(g.text(4, 2), "changed");
    // The selected rows 1 to 4 shrink to row 1 alone, the last one left.
    g.resize(2, 2);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.col(), 1);
    EXPECT_EQ(g.selection().row2, 1);
    EXPECT_EQ(g.selection().col2, 1);
    g.setFixedRows(5);
    EXPECT_EQ(g.fixedRows(), 2);
}

TEST(Grid, FindRowIsExactAndStartsWhereAsked) {
    Grid g(4, 2);
    g.setText(1, 0, "Mesh");
    g.setText(3, 0, "Mesh");
    EXPECT_EQ(g.findRow(0, "Mesh"), 1);
    EXPECT_EQ(g.findRow(0, "Mesh", 2), 3);
    EXPECT_EQ(g.findRow(0, "mesh"), -1);
    EXPECT_EQ(g.findRow(0, "Mes"), -1);
    // A column outside the grid counts as no match here, where text() would throw.
    EXPECT_EQ(g.findRow(5, "Mesh"), -1);
}

TEST(Grid, ListenersHearChangesUntilRemoved) {
    Grid g(1, 1);
    int calls = 0;
    const int id = g.addListener([&] { ++calls; });
    g.setText(0, 0, "x");
    // A whole inserted row counts as a single change.
    g.insertRow(0);
    EXPECT_EQ(calls, 2);
    g.removeListener(id);
    g.setText(0, 0, "y");
    EXPECT_EQ(calls, 2);
}
