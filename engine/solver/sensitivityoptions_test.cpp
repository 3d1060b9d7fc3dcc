#include "engine/solver/sensitivityoptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

JsonObject parsed(const std::string &text) {
    JsonObject object;
    std::size_t pos = 0;
    EXPECT_TRUE(object.parse(WString(text), pos)) << text;
    return object;
}

} // namespace

TEST(SensitivityOptions, BothKeysAreRequiredAndTyped) {
    SensitivityOptions sens;
    EXPECT_TRUE(readSensitivityOptions(
        parsed(R"({"Sensitivity_Quad_ID": "1 4:6", "Sensitivity_Abs": "true"})"), sens));
    EXPECT_EQ(sens.Sensitivity_Quad_ID.size(), 4u);
    EXPECT_TRUE(sens.Sensitivity_Abs);
    EXPECT_FALSE(
        readSensitivityOptions(parsed(R"({"Sensitivity_Quad_ID": 3, "Sensitivity_Abs": true})"), sens));
}
