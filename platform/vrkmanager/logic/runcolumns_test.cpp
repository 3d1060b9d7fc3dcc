// The batch manager's column texts: the run's own name, the log's message without its time stamp, and a
// failed run's error in place of the engine's closing lines.
#include "platform/vrkmanager/logic/runcolumns.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using namespace vrk;

namespace {

void write(const fs::path &path, const std::string &text) {
    // Binary mode keeps the "\r\n" of the cases byte for byte. The temporary stream closes at the
    // end of the statement, so the file is complete before a run reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A fixed time instead of the clock's, so that two passes of the tests build the same runs.
const Clock::time_point kStart = Clock::time_point(std::chrono::seconds(1'700'000'000));

} // namespace

TEST(RunColumns, SiblingRunsReadByTheirOwnNames) {
    // The test writes no script or log here: both names must come from the script's path, as the
    // last folder above InvScript.txt.
    const fs::path dir = testFolder("vrkcolumns-names");
    const EngineRun first(RunMode::Inversion, (dir / "site" / "first_run.ERTprj" / "InvScript.txt").string(),
                          kStart);
    const EngineRun second(RunMode::Inversion,
                           (dir / "site" / "second_run.ERTprj" / "InvScript.txt").string(), kStart);
    EXPECT_EQ(runName(first), "first_run.ERTprj");
    EXPECT_EQ(runName(second), "second_run.ERTprj");
}

TEST(RunColumns, TheLastLineShowsTheMessageAndAFailedRunItsError) {
    struct Case {
        const char *name;
        std::string log, console;
        std::optional<int> exitCode; // none: the run goes on
        std::string text, tip;
        bool keepsStart;
    };
    const std::string stamp = "[2026/12/18 00:43:12] ";
    // In the first case the tab between "3" and "d=" turns into two blanks, in the text as in the
    // tip. The tip keeps the stamp that the text drops, but a failed run's error is the same in
    // both.
    const std::vector<Case> cases{
        {"running: the stamp gives way to the message",
         stamp + "Start Logging...\r\n" + stamp + "Iteration 3\td=  12517.561878\r\n", "", std::nullopt,
         "Iteration 3  d=  12517.561878", stamp + "Iteration 3  d=  12517.561878", false},
        {"a line without a whole stamp stays as it is", "[t] Iteration 3\r\n[2026/12/18] x\r\n", "",
         std::nullopt, "[2026/12/18] x", "[2026/12/18] x", false},
        {"failed: the error and its cause, not the closing Aborted",
         stamp +
             "GENERATEMESH \r\nError: Bad Parameter\r\n"
             "A layer is above the ground surface in x= -1.0\r\nScript Finished (error)\r\n" +
             stamp + "Aborted\r\n",
         "", 1, "Error: Bad Parameter: A layer is above the ground surface in x= -1.0",
         "Error: Bad Parameter: A layer is above the ground surface in x= -1.0", true},
        {"failed before naming a log: the console's error", "",
         "LOG: " + stamp +
             "RUNSCRIPT s.txt\r\nERR: Error: Invalid file x.data\r\nERR: Script Finished (error)\r\n",
         1, "Error: Invalid file x.data", "Error: Invalid file x.data", true},
        {"killed without an error: the last message", stamp + "Iteration 2\r\n", "", 137, "Iteration 2",
         stamp + "Iteration 2", false},
        {"stopped by the user: its Aborted", stamp + "Iteration 2\r\n" + stamp + "Aborted\r\n", "", 1,
         "Aborted", stamp + "Aborted", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = freshTestFolder("vrkcolumns");
        // Both files are written in every case. An empty string leaves an empty file, so the
        // console case has a log without lines, not a missing one.
        write(dir / "InvLog.prg", c.log);
        write(dir / "EngineConsole.txt", c.console);
        EngineRun run(RunMode::Inversion, (dir / "InvScript.txt").string(), kStart);
        // The files are in place before follow() and the exit code comes after it, the order that
        // the window's refresh uses too. Without an exit code the run is judged while it still
        // goes on.
        run.follow();
        if (c.exitCode)
            run.engineEnded(*c.exitCode, kStart);
        EXPECT_EQ(lastLineText(run), c.text);
        EXPECT_EQ(lastLineTip(run), c.tip);
        EXPECT_EQ(lastLineKeepsStart(run), c.keepsStart);
    }

    // No log or console is written and follow() is not called, so the text can come from nowhere
    // but the message given to startFailed.
    const fs::path dir = freshTestFolder("vrkcolumns");
    EngineRun unstarted(RunMode::Forward, (dir / "FWScript.txt").string(), kStart);
    unstarted.startFailed("/x/QuarvoVRK64 cannot be started: No such file or directory", kStart);
    EXPECT_EQ(lastLineText(unstarted), "/x/QuarvoVRK64 cannot be started: No such file or directory");
}
