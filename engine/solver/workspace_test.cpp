/*
 * Dirties a sample of the workspace's flags, counters, vectors and matrices, then checks that one
 * clear() empties them all.
 */
#include "engine/solver/workspace.h"

#include <gtest/gtest.h>

namespace {

TEST(SolverWorkspaceTest, ClearResetsEverything) {
    SolverWorkspace w;
    w.skipTxWithoutRx = true;
    w.centroidFixed = true;
    w.dataCentroid = {1, 2, 3};
    w.electrodeLocation.pairCount = 4;
    // The last list in clear()'s loop over the index vectors, so this also shows that the loop
    // reaches its end.
    w.electrodeLocation.pairSlot.append(1);
    w.calcResistance.allocate(3);
    w.elementMatrices.allocate(26, 2);
    w.clear();
    EXPECT_FALSE(w.skipTxWithoutRx);
    EXPECT_FALSE(w.centroidFixed);
    EXPECT_EQ(w.dataCentroid, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(w.electrodeLocation.pairCount, 0u);
    EXPECT_TRUE(w.electrodeLocation.pairSlot.isEmpty());
    EXPECT_TRUE(w.calcResistance.isEmpty());
    EXPECT_TRUE(w.elementMatrices.isEmpty());
}

} // namespace
