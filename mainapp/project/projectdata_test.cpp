#include "mainapp/project/projectdata.h"

#include <gtest/gtest.h>

TEST(ProjectData, ResetEmptiesEverythingAndIsRepeatable) {
    ProjectData p;
    p.nElec = 3;
    p.elecXyz.redim(4, 3);
    p.nQuad = 2;
    p.dataIp.redim(3, 2);
    p.hasDataCalcIp = true;
    p.modelIp = true;
    p.meshStrides[4] = 9;
    p.foregroundBox[5] = 1;
    for (int pass = 0; pass < 2; ++pass) {
        resetProjectData(p);
        EXPECT_EQ(p.nElec, 0);
        EXPECT_EQ(p.nQuad, 0);
        EXPECT_EQ(p.elecXyz.ub1(), 4);
        EXPECT_EQ(p.elecXyz.ub2(), 0);
        EXPECT_EQ(p.quadTable.ub1(), 9);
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
    p.cableIndex.set(2, 1);
    p.elecNumberIndex.set(5, 1);
    p.elecLookup.redim(1, 1);
    p.elecLookup(1, 1) = 7;
    p.elecLookup(1, 0) = 1; // the cable's electrode count
    EXPECT_EQ(p.electrodeRow(2, 5), 7);
    EXPECT_EQ(p.electrodeRow(2, 4), 0); // electrode number not in use: never the count
    EXPECT_EQ(p.electrodeRow(2, 0), 0);
    EXPECT_EQ(p.electrodeRow(1, 5), 0);  // cable number not in use
    EXPECT_EQ(p.electrodeRow(3, 5), 0);  // above the highest cable number
    EXPECT_EQ(p.electrodeRow(2, -1), 0); // outside the index table
}
