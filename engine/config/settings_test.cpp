/*
 * Checks which setting decides the trial count, changing one settings object step by step, so each
 * expectation relies on the assignments above it.
 */
#include "engine/config/settings.h"

#include <gtest/gtest.h>

TEST(RoughnessTrials, FollowTheListThenItsLastElementThenTheSimpleInversionFlag) {
    EngineSettings s;
    s.roughTrialsIter = IndexVector{2, 1, 1};
    EXPECT_EQ(roughnessTrials(s, 0), 2);
    EXPECT_EQ(roughnessTrials(s, 1), 1);
    EXPECT_EQ(roughnessTrials(s, 100), 1);
    s.roughTrialsIter = IndexVector{3};
    EXPECT_EQ(roughnessTrials(s, 7), 3);

    // A non-empty list overrides both flags, so it has to be emptied before they can be tested.
    s.roughTrialsIter.clear();
    EXPECT_EQ(roughnessTrials(s, 0), 1); // no simple_inversion line read
    s.simpleInversion = true;
    EXPECT_EQ(roughnessTrials(s, 0), 1); // the flag alone does not count
    s.simpleInversionGiven = true;
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 1), 1);
    // The given flag stays set, so this is an explicit false: 4 trials at every iteration.
    s.simpleInversion = false;
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 9), 4);
}
