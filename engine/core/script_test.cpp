/*
 * Tests how a command line is split into words and how a script stops. The first test runs
 * tokenizeCommandLine over a table of lines; the second writes a three-line script, registers the
 * commands it names and runs it under a root job that one of them cancels.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/commands/commands.h"
#include "engine/core/interpreter.h"
#include "engine/testsupport/scratchfolder.h"

TEST(TokenizeCommandLine, SplitsAndUnquotesWords) {
    // A quoted word ends at either quote mark, whichever opened it; a doubled mark stands for one.
    // An unterminated word is kept unless it is empty, so a lone mark adds nothing.
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"RUNSCRIPT \"C:/my runs/a.txt\"", {"RUNSCRIPT", "C:/my runs/a.txt"}},
        {"a\t\tb  c", {"a", "b", "c"}},
        {"SAVEMESH \"\"", {"SAVEMESH", ""}},
        {"'it''s' \"say \"\"hi\"\"\"", {"it's", "say \"hi\""}},
        {"'mixed\"\" marks'", {"mixed\" marks"}},
        {"'closed by the other\" mark", {"closed by the other", "mark"}},
        {"don't \"stop", {"don't", "stop"}},
        {"\"quoted\"tail", {"quoted", "tail"}},
        {"word '", {"word"}},
        {"'unterminated to the end", {"unterminated to the end"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const Case &c : cases) {
        WStringList words;
        EXPECT_TRUE(tokenizeCommandLine(WString(c.line), words));
        std::vector<std::string> got;
        for (const WString &w : words)
            got.push_back(w.toNarrow());
        EXPECT_EQ(got, c.words) << c.line;
    }
}

TEST(RunScript, StopsWhenTheJobTreeIsCancelledDuringALine) {
    std::string path = (freshTestFolder("script") / "cancelled.txt").string();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fputs("TESTCOMMAND one\nABORTHERE\nCOUNTME\n", f);
    std::fclose(f);
    WStringList words;
    words.append(WString("RUNSCRIPT"));
    words.append(WString(path));

    installTestCommand();
    installScriptCommand();
    int counted = 0;
    // Stands for a command during which the abort file is found.
    registerCommand({"ABORTHERE", 1, 0,
                     [](JobContext &job, const WStringList &) {
                         job.cancel();
                         return true;
                     },
                     WString()});
    // Captures counted by reference, so COUNTME may run only while this test's local exists.
    registerCommand({"COUNTME", 1, 0,
                     [&counted](JobContext &, const WStringList &) {
                         ++counted;
                         return true;
                     },
                     WString()});
    JobContext root;
    // ABORTHERE itself returns true, so the failure has to come from the cancelled job tree,
    // before the third line runs.
    EXPECT_FALSE(runScript(root, words));
    EXPECT_TRUE(root.isCancelled());
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(root.childCount(), 0u); // the per-line nodes are gone with the script
    std::remove(path.c_str());
}
