/*
 * Checks the project's data tables and the pole lookup built on them. A partly filled project must
 * come back empty from a reset, unresolved poles must give row 0, and each named entry must keep
 * its own slot through resizing and copying. Values are written and read through the public
 * accessors, so the tests do not depend on the column layout.
 */
#include "mainapp/project/projectdata.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ProjectData, ResetEmptiesEverythingAndIsRepeatable) {
    ProjectData p;
    p.nElec = 3;
    p.electrodes.redim(3);
    p.nQuad = 2;
    p.dataIp.redim(3, 2);
    p.hasDataCalcIp = true;
    p.modelIp = true;
    p.meshStrides[4] = 9;
    p.foregroundBox[5] = 1;
    // The second pass resets a project that is already empty, which must give the same state.
    for (int pass = 0; pass < 2; ++pass) {
        resetProjectData(p);
        EXPECT_EQ(p.nElec, 0);
        EXPECT_EQ(p.nQuad, 0);
        EXPECT_EQ(p.electrodes.ub(), 0);
        // This table was never sized, so its bound was -1; the reset allocates it with row 0
        // alone.
        EXPECT_EQ(p.quadrupoles.ub(), 0);
        EXPECT_EQ(p.dataVi.ub(), 0);
        EXPECT_EQ(p.ipWindows(), 1);
        EXPECT_EQ(p.ipScale, 1000.0);
        EXPECT_FALSE(p.modelIp);
        EXPECT_FALSE(p.hasDataCalcIp);
        EXPECT_EQ(p.meshStrides[4], 0);
        EXPECT_EQ(p.foregroundBox[5], 0);
        EXPECT_EQ(p.cableNames.ub(), 0);
    }
}

TEST(ProjectData, UnknownPolesLookUpRowZero) {
    ProjectData p;
    resetProjectData(p);
    // Cable 2 and electrode 5 both get compact index 1, so the pair reads elecLookup(1, 1), which
    // is 7.
    p.cableIndex.set(2, 1);
    p.elecNumberIndex.set(5, 1);
    p.elecLookup.redim(1, 1);
    p.elecLookup(1, 1) = 7;
    p.elecLookup(1, 0) = 1; // the cable's electrode count
    EXPECT_EQ(p.electrodeRow(2, 5), 7);
    // Number 4 lies below the top number 5, so it passes the range test and maps to 0. Used as a
    // slot, that 0 would return the count 1 as if it were a row.
    EXPECT_EQ(p.electrodeRow(2, 4), 0); // electrode number not in use: never the count
    EXPECT_EQ(p.electrodeRow(2, 0), 0);
    EXPECT_EQ(p.electrodeRow(1, 5), 0);  // cable number not in use
    EXPECT_EQ(p.electrodeRow(3, 5), 0);  // above the highest cable number
    EXPECT_EQ(p.electrodeRow(2, -1), 0); // outside the index table
}

// Every named entry of a row is its own slot, rows survive a growing or shrinking resize, and a row, pole or
// axis outside the table is refused rather than read from a neighbour.
TEST(ProjectData, NamedEntriesAreDistinctAndBounded) {
    QuadrupoleTable quads;
    quads.redim(2);
    for (int q = 1; q <= 2; ++q) {
        quads.id(q) = 100 * q;
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            // Each value encodes its row, pole and kind, so a swapped column shows: row 2, pole 1
            // holds cable 211 and electrode 212.
            quads.cable(q, pole) = 100 * q + 10 * pole + 1;
            quads.electrode(q, pole) = 100 * q + 10 * pole + 2;
        }
    }
    quads.redimPreserve(3);
    EXPECT_EQ(quads.ub(), 3);
    for (int q = 1; q <= 2; ++q) {
        EXPECT_EQ(quads.id(q), 100 * q);
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            EXPECT_EQ(quads.cable(q, pole), 100 * q + 10 * pole + 1);
            EXPECT_EQ(quads.electrode(q, pole), 100 * q + 10 * pole + 2);
        }
    }
    // The row added by growing starts at 0.
    EXPECT_EQ(quads.cable(3, kPoleN), 0);
    EXPECT_THROW(quads.cable(1, kPoleCount), std::out_of_range);
    // Without the pole check, pole -1 would land on column 1 and return the row's id.
    EXPECT_THROW(quads.electrode(1, -1), std::out_of_range);
    EXPECT_THROW(quads.id(4), std::out_of_range);

    ElectrodeTable electrodes;
    electrodes.redim(2);
    electrodes.cable(2) = 3, electrodes.number(2) = 4;
    electrodes.x(2) = 5, electrodes.y(2) = 6, electrodes.z(2) = 7, electrodes.elevation(2) = 8;
    // The copy comes before the shrink, so row 2's values live on in row 1 once row 2 is dropped.
    electrodes.copyRow(electrodes, 2, 1);
    electrodes.redimPreserve(1);
    EXPECT_EQ(electrodes.ub(), 1);
    EXPECT_EQ(electrodes.cable(1), 3);
    EXPECT_EQ(electrodes.number(1), 4);
    EXPECT_EQ(electrodes.coordinate(1, ElectrodeTable::kX), 5);
    EXPECT_EQ(electrodes.coordinate(1, ElectrodeTable::kY), 6);
    EXPECT_EQ(electrodes.coordinate(1, ElectrodeTable::kZ), 7);
    EXPECT_EQ(electrodes.elevation(1), 8);
    // One past kZ would be column 4, the elevation, so only the axis check stops this read.
    EXPECT_THROW(electrodes.coordinate(1, ElectrodeTable::kZ + 1), std::out_of_range);
    EXPECT_THROW(electrodes.x(2), std::out_of_range);
}
