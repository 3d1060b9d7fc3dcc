/*
 * Checks that reading the option words of a save keeps the defaults for a bare path and copes with
 * mixed order, mixed case, an unknown word and a repeated one.
 */
#include "engine/mesh/commands/commands.h"
#include "engine/testsupport/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SaveMeshWords, FormatsContentsAndPartInAnyOrderAndCase) {
    JobContext job;
    SaveMeshOptions plain;
    EXPECT_TRUE(readSaveMeshWords(job, wordsOf({"SAVEMESH", "m.vwer"}), 2, plain));
    EXPECT_FALSE(plain.foregroundOnly);
    EXPECT_EQ(plain.meshFileFormat, 0);
    EXPECT_EQ(plain.meshContentWords.count(), 0u);

    SaveMeshOptions m;
    EXPECT_TRUE(readSaveMeshWords(
        job, wordsOf({"SAVEMESH", "m", "fore", "txt", "ply", "bounds", "xyz", "Txt"}), 2, m));
    EXPECT_TRUE(m.foregroundOnly);
    EXPECT_EQ(m.meshFileFormat, 2);
    std::vector<std::string> content;
    for (const WString &w : m.meshContentWords)
        content.push_back(w.toNarrow());
    // The repeated Txt is kept and upper-cased, while xyz leaves no trace in the list.
    EXPECT_EQ(content, (std::vector<std::string>{"TXT", "BOUNDS", "TXT"}));
}
