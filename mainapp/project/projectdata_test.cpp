#include "mainapp/project/projectdata.h"

#include <gtest/gtest.h>

TEST(ProjectData, ResetEmptiesEverythingAndIsRepeatable) {
    ProjectData p;
    p.nElec = 3;
    p.ElecXYZ.redim(4, 3);
    p.nQuad = 2;
    p.DataIP.redim(3, 2);
    p.HasDataCalcIP = true;
    p.ModelIP = true;
    p.MeshStrides[4] = 9;
    p.ForegroundBox[5] = 1;
    for (int pass = 0; pass < 2; ++pass) {
        subResetProjectData(p);
        EXPECT_EQ(p.nElec, 0);
        EXPECT_EQ(p.nQuad, 0);
        EXPECT_EQ(p.ElecXYZ.ub1(), 4);
        EXPECT_EQ(p.ElecXYZ.ub2(), 0);
        EXPECT_EQ(p.QuadTable.ub1(), 9);
        EXPECT_EQ(p.DataVI.ub(), 0);
        EXPECT_EQ(p.ipWindows(), 1);
        EXPECT_EQ(p.IPScale, 1000.0);
        EXPECT_FALSE(p.ModelIP);
        EXPECT_FALSE(p.HasDataCalcIP);
        EXPECT_EQ(p.MeshStrides[4], 0);
        EXPECT_EQ(p.ForegroundBox[5], 0);
        EXPECT_EQ(p.CableNames.ub(), 0);
    }
}

TEST(ProjectData, UnknownPolesLookUpRowZero) {
    ProjectData p;
    subResetProjectData(p);
    p.CableIndex.set(2, 1);
    p.ElecNumberIndex.set(5, 1);
    p.ElecLookup.redim(1, 1);
    p.ElecLookup(1, 1) = 7;
    p.ElecLookup(1, 0) = 1; // the cable's electrode count
    EXPECT_EQ(p.electrodeRow(2, 5), 7);
    EXPECT_EQ(p.electrodeRow(2, 4), 0);  // electrode number not in use: never the count
    EXPECT_EQ(p.electrodeRow(2, 0), 0);
    EXPECT_EQ(p.electrodeRow(1, 5), 0);  // cable number not in use
    EXPECT_EQ(p.electrodeRow(3, 5), 0);  // above the highest cable number
    EXPECT_EQ(p.electrodeRow(2, -1), 0); // outside the index table
}
