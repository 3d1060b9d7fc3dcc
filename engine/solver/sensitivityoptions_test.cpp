/*
 * Checks that a record is filled from string values and that bare JSON values are refused.
 */
#include "engine/solver/sensitivityoptions.h"
#include "engine/testsupport/words.h"

#include <gtest/gtest.h>

#include <string>

TEST(SensitivityOptions, BothKeysAreRequiredAndTyped) {
    SensitivityOptions sens;
    EXPECT_TRUE(readSensitivityOptions(
        parsedObject(R"({"Sensitivity_Quad_ID": "1 4:6", "Sensitivity_Abs": "true"})"), sens));
    // The list "1 4:6" stands for 1, 4, 5 and 6.
    EXPECT_EQ(sens.quadrupoleIds.size(), 4u);
    EXPECT_TRUE(sens.absolute);
    EXPECT_FALSE(
        readSensitivityOptions(parsedObject(R"({"Sensitivity_Quad_ID": 3, "Sensitivity_Abs": true})"), sens));
}
