/*
 * Tests how command words are read: the last known layout word wins, while group names must match
 * exactly.
 */
#include "engine/config/commands/commands.h"
#include "engine/testsupport/words.h"

#include <gtest/gtest.h>

TEST(CommandWords, SaveConfigurationTakesTheLastLayoutWord) {
    JobContext job;
    struct ConfigCase {
        std::initializer_list<const char *> words;
        bool v1;
    } configCases[] = {
        {{"SAVECONFIGURATION", "out.data"}, false},
        {{"SAVECONFIGURATION", "out.data", "v1"}, true},
        {{"SAVECONFIGURATION", "out.data", "V1", "V2"}, false},
        {{"SAVECONFIGURATION", "out.data", "V1", "V3"}, true},
    };
    // V3 is unknown and leaves the earlier V1 standing; lower-case v1 counts as V1.
    for (const ConfigCase &c : configCases) {
        bool v1 = false;
        // Position 2 skips the command and the path.
        EXPECT_TRUE(readSaveConfigurationWords(job, wordsOf(c.words), 2, v1));
        EXPECT_EQ(v1, c.v1);
    }
}

TEST(CommandWords, SettingsGroupsAreNamedExactly) {
    struct Case {
        const char *word;
        std::int32_t group; // 0: refused
    } cases[] = {{"MESH", 1},        {"MODEL", 2}, {"FORWARDMODEL", 3}, {"INVERSION", 4},
                 {"SENSITIVITY", 5}, {"mesh", 0},  {" MESH", 0},        {"", 0}};
    for (const Case &c : cases) {
        // Preset to 0, the value expected for refused words, so a refusal must not write a group.
        std::int32_t group = 0;
        EXPECT_EQ(readSettingsGroup(WString(c.word), group), c.group != 0) << c.word;
        EXPECT_EQ(group, c.group) << c.word;
    }
}
