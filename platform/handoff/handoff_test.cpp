#include "platform/handoff/handoff.h"

#include <gtest/gtest.h>

#include <set>

namespace handoff {
namespace {

// Each mode's word reads back as the mode; any other spelling is refused, since the batch manager must not
// run a mode the main program did not ask for.
TEST(RunHandOff, ModeWordsReadBackAndOthersAreRefused) {
    for (const ModeFiles &m : kModes)
        EXPECT_EQ(modeFromWord(modeWord(m.mode)), m.mode) << m.word;
    EXPECT_EQ(modeFromWord("INV"), RunMode::Inversion);
    EXPECT_EQ(modeFromWord("FWM"), RunMode::Forward);
    EXPECT_EQ(modeFromWord("SENS"), RunMode::Sensitivity);
    for (const char *word : {"", "inv", "INV ", " FWM", "SEN", "SENSITIVITY", "FWD"})
        EXPECT_EQ(modeFromWord(word), std::nullopt) << '"' << word << '"';
}

// Two runs of different modes in one folder keep their own script, log, outputs and end line, and none of
// them is one of the files every run shares.
TEST(RunHandOff, EachModeHasFilesOfItsOwn) {
    std::set<std::string_view> names{kDataInputFile, kProgressFile, kAbortFile, kConsoleFile};
    std::set<std::string_view> words, lines;
    for (const ModeFiles &m : kModes) {
        EXPECT_EQ(modeFiles(m.mode).word, m.word);
        EXPECT_TRUE(words.insert(m.word).second) << m.word;
        EXPECT_TRUE(lines.insert(m.successLine).second) << m.successLine;
        for (const std::string_view name :
             {m.script, m.log, m.modelOutput, m.fullMesh, m.dataOutput, m.parameters})
            if (!name.empty()) {
                EXPECT_TRUE(names.insert(name).second) << name << " of " << m.word;
            }
        EXPECT_FALSE(m.script.empty() || m.log.empty() || m.dataOutput.empty()) << m.word;
    }
    // Only the runs that make a model hand one to the viewer.
    EXPECT_TRUE(modeFiles(RunMode::Forward).modelOutput.empty());
    EXPECT_FALSE(modeFiles(RunMode::Inversion).modelOutput.empty());
    EXPECT_FALSE(modeFiles(RunMode::Sensitivity).modelOutput.empty());
}

} // namespace
} // namespace handoff
