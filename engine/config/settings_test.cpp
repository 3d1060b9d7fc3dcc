#include "engine/config/settings.h"

#include <gtest/gtest.h>

TEST(RoughnessTrials, FollowTheListThenItsLastElementThenTheSimpleInversionFlag) {
    EngineSettings s;
    s.rough_trials_iter = IndexVector{2, 1, 1};
    EXPECT_EQ(roughnessTrials(s, 0), 2);
    EXPECT_EQ(roughnessTrials(s, 1), 1);
    EXPECT_EQ(roughnessTrials(s, 100), 1);
    s.rough_trials_iter = IndexVector{3};
    EXPECT_EQ(roughnessTrials(s, 7), 3);

    s.rough_trials_iter.clear();
    EXPECT_EQ(roughnessTrials(s, 0), 1); // no simple_inversion line read
    s.simple_inversion = true;
    EXPECT_EQ(roughnessTrials(s, 0), 1); // the flag alone does not count
    s.simple_inversion_given = true;
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 1), 1);
    s.simple_inversion = false;
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 9), 4);
}
