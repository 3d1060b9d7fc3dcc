// The batch manager's runs without a window: the files a run is followed through, how it ends (from the
// engine's exit code, its log and its console), the abort file, real processes that end each way, and
// what the window's columns show of a run.
#include "platform/vrkmanager/enginerun.h"
#include "platform/vrkmanager/runcolumns.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace vrkmanager;

namespace {

// The unnamed stream is closed at the end of the statement, so the text is in the file before the
// next line reads it. An existing file is replaced, which is how the tests let a log or a progress
// file move on. Binary mode keeps the "\r\n" as written. The folder has to exist already, as a
// failed write is not reported here.
void write(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fixed start, so that the elapsed times expected below do not depend on the clock.
const Clock::time_point kStart = Clock::time_point(std::chrono::seconds(1'700'000'000));

// A stand-in engine: a shell script that runs `body` with the script path as $2.
fs::path fakeEngine(const fs::path &folder, const std::string &body) {
    const fs::path engine = folder / "engine.sh";
    write(engine, "#!/bin/sh\n" + body + "\n");
    // A file written through a stream is not executable, and both starting it and enginePath()
    // need that permission.
    fs::permissions(engine, fs::perms::owner_all);
    return engine;
}

// Polls at most 1000 times with 20 ms between, about 20 seconds, so a stuck engine fails the test
// and does not hang it. The -1 cannot be mistaken for a result, since poll() gives codes of 0 or
// more.
int waitForEnd(EngineProcess &process) {
    for (int i = 0; i < 1000; ++i) {
        if (const auto code = process.poll())
            return *code;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

} // namespace

// The manager follows a run through the names the main program gives the run folder's files, which its
// script names too; it does not read the script for them.
TEST(RunPaths, AreTheMainProgramsNamesInTheScriptsFolder) {
    const fs::path dir = testFolder("vrkpaths");
    fs::create_directories(dir / "my run");
    // None of the file names in this script matches those expected below, so the test fails if
    // runPaths() ever takes a name from the script.
    write(dir / "my run" / "InvScript.txt", "SETMESSAGEPATH \"Other.prg\" \"Prog.txt\" \"Stop.txt\"\r\n"
                                            "RUNINVERSION\r\nSAVEMESH \"Model One.vwer\" BOUNDS BIN\r\n");
    const RunPaths p = runPaths((dir / "my run" / "InvScript.txt").string(), RunMode::Inversion);
    EXPECT_EQ(p.folder, (dir / "my run").string());
    EXPECT_EQ(p.log, (dir / "my run" / "InvLog.prg").string());
    EXPECT_EQ(p.progress, (dir / "my run" / "Progress.txt").string());
    EXPECT_EQ(p.abort, (dir / "my run" / "Abort.txt").string());
    EXPECT_EQ(p.model, (dir / "my run" / "InvModelOutput.vwer").string());
    EXPECT_EQ(p.console, (dir / "my run" / "EngineConsole.txt").string());

    // The folder "missing" is not created: the paths come from the script's path and the mode
    // alone, without a look at the disk.
    const RunPaths forward = runPaths((dir / "missing" / "FWScript.txt").string(), RunMode::Forward);
    EXPECT_EQ(forward.log, (dir / "missing" / "FWMLog.prg").string());
    EXPECT_EQ(forward.abort, (dir / "missing" / "Abort.txt").string());
    // The forward mode names no model output, and the path then stays empty instead of pointing at
    // the folder.
    EXPECT_EQ(forward.model, "");
    EXPECT_EQ(runPaths((dir / "SensScript.txt").string(), RunMode::Sensitivity).model,
              (dir / "SensModelOutput.vwer").string());
    // The mode words are matched with their case, and a word that does not fit gives no mode.
    EXPECT_EQ(modeFromWord("INV"), RunMode::Inversion);
    EXPECT_EQ(modeFromWord("inv"), std::nullopt);
}

// Plays the engine's part by rewriting its files between the calls: first no files, then a start,
// an iteration, an abort request and the end. One EngineRun goes through all the steps, so their
// order matters.
TEST(EngineRun, FollowsProgressAndLogAndAbortsThroughTheAbortFile) {
    const fs::path dir = testFolder("vrkfollow");
    EngineRun run(RunMode::Inversion, (dir / "InvScript.txt").string(), kStart);
    run.follow(); // nothing written yet
    EXPECT_EQ(run.progress(), "");
    EXPECT_EQ(run.state(), RunState::Running);
    write(dir / "Progress.txt", "0% Starting...\r\n");
    write(dir / "InvLog.prg", "[2026/12/17 10:00:00] Start Logging...\r\n");
    run.follow();
    EXPECT_EQ(run.progress(), "0% Starting...");
    write(dir / "Progress.txt", "42.5% 00:01:10\r\n");
    // The blank line at the end is there for follow() to skip: it goes back from the end of the
    // log to the last line with text.
    write(dir / "InvLog.prg",
          "[2026/12/17 10:00:00] Start Logging...\r\n[2026/12/17 10:00:03] Iteration 1\r\n\r\n");
    run.follow();
    EXPECT_EQ(run.progress(), "42.5% 00:01:10");
    EXPECT_EQ(run.lastLogLine(), "[2026/12/17 10:00:03] Iteration 1");
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds. The run has not ended, so the
    // time passed in is the one that counts.
    EXPECT_EQ(run.elapsed(kStart + std::chrono::seconds(3725)), "01:02:05");

    // The state changes as soon as the file is written, without an answer from an engine. The run
    // has not ended yet; engineEnded() settles that.
    ASSERT_TRUE(run.abort());
    EXPECT_TRUE(fs::exists(dir / "Abort.txt"));
    EXPECT_EQ(run.state(), RunState::Aborting);
    write(dir / "InvLog.prg", "[2026/12/17 10:00:03] Iteration 1\r\n[2026/12/17 10:00:40] Aborted\r\n");
    fs::remove(dir / "Abort.txt"); // the engine deletes it when it sees it
    // Exit code 1 is no failure here, because the state is still Aborting when the end is recorded
    // and the log has no success line.
    run.engineEnded(1, kStart + std::chrono::seconds(40));
    EXPECT_EQ(run.state(), RunState::Aborted);
    EXPECT_EQ(run.endText(), "Aborted");
    // The time stops at the end; an ended run writes no abort file.
    EXPECT_EQ(run.elapsed(kStart + std::chrono::hours(5)), "00:00:40");
    EXPECT_FALSE(run.abort());
    // The file was removed above, so its absence shows that a refused abort() writes nothing.
    EXPECT_FALSE(fs::exists(dir / "Abort.txt"));
}

// Each case writes a log and a console, ends a run with an exit code and compares what the run
// then says. Together they cover the order of the tests in engineEnded(): the success line with
// code 0, then an error from the log or else from the console, then an abort, and last a failure
// without an error line.
TEST(EngineRun, EndsAsTheExitCodeLogAndConsoleSay) {
    struct Case {
        const char *name;
        RunMode mode;
        int exitCode;
        std::string log, console;
        RunState state;
        std::string endText;
    };
    // The short stamp "[t]" is enough here: the success line and "] Aborted" are matched at the
    // end of a line, and a '[' ends the causes of an error. The error lines carry no stamp, since
    // the search for them compares the start of the line. The console case loses its leading "ERR:
    // " in the end text. In "killed" there is neither an error nor "Aborted", so only "(exit code
    // 137)" is left.
    const std::vector<Case> cases{
        {"inversion", RunMode::Inversion, 0,
         "[t] RUNINVERSION\r\n[t] Inversion Correctly Run\r\n[t] Complete\r\n", "", RunState::Succeeded,
         "Inversion Correctly Run"},
        {"forward", RunMode::Forward, 0, "[t] Forward Model Correctly Run\r\n[t] Complete\r\n", "",
         RunState::Succeeded, "Forward Model Correctly Run"},
        {"error in log", RunMode::Inversion, 1,
         "[t] Start Logging...\r\nError: Can not load the file DataInput.data\r\n[t] Complete\r\n", "",
         RunState::Failed, "Error: Can not load the file DataInput.data (exit code 1)"},
        // A failing command cancels the engine's jobs, so its log ends as a stopped run's does.
        {"error then the monitor's Aborted", RunMode::Inversion, 1,
         "[t] LOADCONFIGURATION x.data\r\nError: Can not load the file x.data\r\nScript Finished (error)\r\n"
         "[t] Aborted\r\n",
         "", RunState::Failed, "Error: Can not load the file x.data (exit code 1)"},
        {"success text without exit 0", RunMode::Inversion, 1,
         "[t] Inversion Correctly Run\r\nError: Can not save the file a.vwer\r\n", "", RunState::Failed,
         "Error: Can not save the file a.vwer (exit code 1)"},
        {"error before a log", RunMode::Sensitivity, 1, "", "QuarvoVRK\r\nERR: Error: Invalid file x\r\n",
         RunState::Failed, "Error: Invalid file x (exit code 1)"},
        {"killed", RunMode::Forward, 137, "[t] Start Logging...\r\n", "", RunState::Failed,
         "(exit code 137)"},
        {"aborted", RunMode::Inversion, 1, "[t] Iteration 2\r\n[t] Aborted\r\n", "", RunState::Aborted,
         "Aborted"},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, as all cases share the same checks.
        SCOPED_TRACE(c.name);
        const fs::path dir = freshTestFolder("vrkend");
        // The log's name depends on the mode, so the files are written where runPaths() puts them
        // for the same script and mode as the run below.
        const RunPaths paths = runPaths((dir / "Script.txt").string(), c.mode);
        write(paths.log, c.log);
        write(paths.console, c.console);
        EngineRun run(c.mode, (dir / "Script.txt").string(), kStart);
        // No follow() is needed before this, as engineEnded() reads the files itself.
        run.engineEnded(c.exitCode, kStart + std::chrono::seconds(1));
        EXPECT_EQ(run.state(), c.state);
        EXPECT_EQ(run.endText(), c.endText);
        EXPECT_EQ(run.exitCode(), c.exitCode);
        EXPECT_TRUE(run.ended());
    }
}

// Starts real shell scripts in place of the engine, one that fails and one that waits for the
// abort file, and then a program that does not exist. Each start has its own EngineProcess,
// because an object keeps the exit code of its process.
TEST(EngineProcess, RunsTheEngineOnTheScriptInItsFolderAndReportsHowItEnded) {
    const fs::path dir = testFolder("vrkprocess");
    fs::create_directories(dir / "run");
    const std::string script = (dir / "run" / "InvScript.txt").string();
    write(script, "");
    // An engine that records where and how it was started, then fails.
    const fs::path engine =
        fakeEngine(dir, "echo \"$(pwd) $1 $2\"; echo 'ERR: Error: Bad Parameter'; exit 3");
    EngineProcess process;
    ASSERT_TRUE(
        process.start(engine.string(), script, (dir / "run" / "EngineConsole.txt").string()).started());
    EXPECT_EQ(waitForEnd(process), 3);
    EngineRun run(RunMode::Inversion, script, kStart);
    run.engineEnded(3, kStart);
    // One line shows three things: the engine runs in the script's folder, gets RUNSCRIPT as its
    // first argument and the full script path as its second.
    EXPECT_EQ(readLines((dir / "run" / "EngineConsole.txt").string()).front(),
              (dir / "run").string() + " RUNSCRIPT " + script);
    EXPECT_EQ(run.endText(), "Error: Bad Parameter (exit code 3)");

    // An engine that waits for its abort file, as the real one does.
    const fs::path waiting = fakeEngine(dir, "while [ ! -f Abort.txt ]; do sleep 0.05; done; rm Abort.txt; "
                                             "echo '[t] Aborted' >> InvLog.prg; exit 1");
    EngineProcess second;
    ASSERT_TRUE(
        second.start(waiting.string(), script, (dir / "run" / "EngineConsole.txt").string()).started());
    EngineRun aborted(RunMode::Inversion, script, kStart);
    // Abort.txt is not there yet, so the engine is still in its loop and has no exit code.
    EXPECT_EQ(second.poll(), std::nullopt);
    // abort() writes into the script's folder, which is also the engine's working folder, so the
    // loop finds the file by its bare name.
    ASSERT_TRUE(aborted.abort());
    const int code = waitForEnd(second);
    aborted.engineEnded(code, kStart);
    EXPECT_EQ(aborted.state(), RunState::Aborted);

    EngineProcess missing;
    const quarvo::SpawnResult refused =
        missing.start((dir / "no-engine").string(), script, (dir / "run" / "EngineConsole.txt").string());
    // A program that cannot be found is reported by the start itself, not by an exit code later.
    // The path has a slash, so PATH is not searched.
    EXPECT_FALSE(refused.started());
    EXPECT_EQ(refused.error, ENOENT);
    EXPECT_EQ(enginePath("QuarvoVRK64.exe", dir.string()), "QuarvoVRK64");
    EXPECT_EQ(enginePath("engine.sh", dir.string()), (dir / "engine.sh").string());
}

// Both scripts have the same file name and lie under the same "site" folder; only the folder
// between tells the runs apart. No files are written, as the paths are enough for the name.
TEST(RunColumns, SiblingRunsReadByTheirOwnNames) {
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
        // True in the cases whose text is an error or tells of notices, false where it is simply
        // the last message of the log.
        bool keepsStart;
        std::string end;    // the end column
        std::string endTip; // its tool tip, when it is not the run's end text
    };
    // A whole stamp of 22 characters, unlike the "[t]" used further up: only this form is removed,
    // and a warning behind a shorter one would not be recognised as a notice.
    const std::string stamp = "[2026/12/18 00:43:12] ";
    // In the first case the log's tab is shown as two spaces, and only the tool tip keeps the
    // stamp. In the first kept-model case three equal warnings become one message with count 3,
    // and the error is a second one that changes the result. The error is named first although it
    // was logged last, and "3 other warnings" counts lines, not distinct messages. In the case
    // after it, 4 warnings less the stop itself leave 3 again.
    const std::vector<Case> cases{
        {"running: the stamp gives way to the message",
         stamp + "Start Logging...\r\n" + stamp + "Iteration 3\td=  12517.561878\r\n", "", std::nullopt,
         "Iteration 3  d=  12517.561878", stamp + "Iteration 3  d=  12517.561878", false, "", ""},
        {"a line without a whole stamp stays as it is", "[t] Iteration 3\r\n[2026/12/18] x\r\n", "",
         std::nullopt, "[2026/12/18] x", "[2026/12/18] x", false, "", ""},
        {"failed: the error and its cause, not the closing Aborted",
         stamp +
             "GENERATEMESH \r\nError: Bad Parameter\r\n"
             "A layer is above the ground surface in x= -1.0\r\nScript Finished (error)\r\n" +
             stamp + "Aborted\r\n",
         "", 1, "Error: Bad Parameter: A layer is above the ground surface in x= -1.0",
         "Error: Bad Parameter: A layer is above the ground surface in x= -1.0", true,
         "Exit code 1: Error: Bad Parameter",
         "Error: Bad Parameter (exit code 1)\nA layer is above the ground surface in x= -1.0"},
        {"failed before naming a log: the console's error", "",
         "LOG: " + stamp +
             "RUNSCRIPT s.txt\r\nERR: Error: Invalid file x.data\r\nERR: Script Finished (error)\r\n",
         1, "Error: Invalid file x.data", "Error: Invalid file x.data", true,
         "Exit code 1: Error: Invalid file x.data", ""},
        {"killed without an error: the last message", stamp + "Iteration 2\r\n", "", 137, "Iteration 2",
         stamp + "Iteration 2", false, "(exit code 137)", ""},
        {"stopped by the user: its Aborted", stamp + "Iteration 2\r\n" + stamp + "Aborted\r\n", "", 1,
         "Aborted", stamp + "Aborted", false, "Aborted", ""},
        {"went through cleanly: the last message",
         stamp + "Iteration 2\r\n" + stamp + "Inversion Correctly Run\r\n", "", 0, "Inversion Correctly Run",
         stamp + "Inversion Correctly Run", false, "Inversion Correctly Run", ""},
        {"failed on a damaged data file: the end's tip names the refused line and its place",
         stamp +
             "LOADCONFIGURATION DataInput.data \r\nError: Wrong line length\r\n7\r\n"
             "At line 12 of the file DataInput.data\r\nScript Finished (error)\r\n" +
             stamp + "Aborted\r\n",
         "", 1, "Error: Wrong line length: 7: At line 12 of the file DataInput.data",
         "Error: Wrong line length: 7: At line 12 of the file DataInput.data", true,
         "Exit code 1: Error: Wrong line length",
         "Error: Wrong line length (exit code 1)\n7\nAt line 12 of the file DataInput.data"},
        // The solver's warnings, then the model of an earlier iteration kept: the success line stays, the
        // last-line column names first what changed the result, then counts the rest.
        {"went through with warnings and a kept model: the kept model first",
         stamp + "Iteration 8\r\n" + stamp + "Warning: Too much itarations, bad accuracy probable\r\n" +
             stamp + "Warning: Too much itarations, bad accuracy probable\r\n" + stamp +
             "Warning: Too much itarations, bad accuracy probable\r\n" +
             "Error: The inversion stops with the model of iteration 7\r\n" + stamp +
             "Inversion Correctly Run\r\n",
         "", 0, "Error: The inversion stops with the model of iteration 7 (and 3 other warnings)",
         "3 warnings, 1 error in the log:\nError: The inversion stops with the model of iteration 7\n"
         "Warning: Too much itarations, bad accuracy probable (3 lines)\nLast line: " +
             stamp + "Inversion Correctly Run",
         true, "Inversion Correctly Run", ""},
        {"an iteration that found no better model: its stop and the model kept first, not the most frequent "
         "warning",
         stamp + "Warning: Too much itarations, bad accuracy probable\r\n" + stamp +
             "Warning: Too much itarations, bad accuracy probable\r\n" + stamp +
             "Warning: Iteration 8 found no model with a smaller data misfit (best trial 5.100000 against "
             "4.200000), the inversion stops with the model of iteration 7\r\n" +
             stamp + "Warning: Too much itarations, bad accuracy probable\r\n" + stamp +
             "Inversion Correctly Run\r\n",
         "", 0,
         "The inversion stops with the model of iteration 7 (and 3 other warnings): Iteration 8 "
         "found no model with a smaller data misfit (best trial 5.100000 against 4.200000)",
         "4 warnings in the log:\nWarning: Iteration 8 found no model with a smaller data misfit (best trial "
         "5.100000 against 4.200000), the inversion stops with the model of iteration 7\n"
         "Warning: Too much itarations, bad accuracy probable (3 lines)\nLast line: " +
             stamp + "Inversion Correctly Run",
         true, "Inversion Correctly Run", ""},
        {"a stop beside one other warning and an error: the rest counted by kind",
         stamp + "Warning: Skipped data row 12\r\n" + stamp +
             "Warning: Iteration 2 found no model with a smaller data misfit (best trial 9.000000 against "
             "8.000000), the inversion stops with the model of the start\r\n" +
             "Error: Can not save the file a.vwer\r\n" + stamp + "Inversion Correctly Run\r\n",
         "", 0,
         "The inversion stops with the model of the start (and 1 other warning, 1 error): "
         "Iteration 2 found no model with a smaller data misfit (best trial 9.000000 against 8.000000)",
         "2 warnings, 1 error in the log:\nWarning: Iteration 2 found no model with a smaller data misfit "
         "(best trial 9.000000 against 8.000000), the inversion stops with the model of the start\n"
         "Warning: Skipped data row 12\nError: Can not save the file a.vwer\nLast line: " +
             stamp + "Inversion Correctly Run",
         true, "Inversion Correctly Run", ""},
        {"the stop alone: no count",
         stamp +
             "Warning: Iteration 3 found no model with a smaller data misfit "
             "(best trial 2.000000 against 1.000000), the inversion stops with "
             "the model of iteration 2\r\n" +
             stamp + "Inversion Correctly Run\r\n",
         "", 0,
         "The inversion stops with the model of iteration 2: Iteration 3 found no model with a "
         "smaller data misfit (best trial 2.000000 against 1.000000)",
         "1 warning in the log:\nWarning: Iteration 3 found no model with a smaller data misfit (best trial "
         "2.000000 against 1.000000), the inversion stops with the model of iteration 2\nLast line: " +
             stamp + "Inversion Correctly Run",
         true, "Inversion Correctly Run", ""},
        {"a stop measured on reweighted data: the cause whole, its own comma included",
         stamp +
             "Warning: Iteration 5 found no model with a smaller data misfit (on the data reweighted after "
             "iteration 4, best trial 3.000000 against 2.000000), the inversion stops with the model of "
             "iteration 4\r\n" +
             stamp + "Warning: Skipped data row 12\r\n" + stamp + "Inversion Correctly Run\r\n",
         "", 0,
         "The inversion stops with the model of iteration 4 (and 1 other warning): Iteration 5 "
         "found "
         "no model with a smaller data misfit (on the data reweighted after iteration 4, best trial 3.000000 "
         "against 2.000000)",
         "2 warnings in the log:\nWarning: Iteration 5 found no model with a smaller data misfit (on the "
         "data "
         "reweighted after iteration 4, best trial 3.000000 against 2.000000), the inversion stops with the "
         "model of iteration 4\nWarning: Skipped data row 12\nLast line: " +
             stamp + "Inversion Correctly Run",
         true, "Inversion Correctly Run", ""},
        {"one warning: the singular",
         stamp + "Warning: Skipped data row 12\r\n" + stamp + "Inversion Correctly Run\r\n", "", 0,
         "1 warning: Warning: Skipped data row 12",
         "1 warning in the log:\nWarning: Skipped data row 12\nLast line: " + stamp +
             "Inversion Correctly Run",
         true, "Inversion Correctly Run", ""},
        {"running with a warning: the last message still",
         stamp + "Warning: Skipped data row 12\r\n" + stamp + "Iteration 1\r\n", "", std::nullopt,
         "Iteration 1", stamp + "Iteration 1", false, "", ""},
    };
    // Notices take over the last-line column only in the cases that went through. A failed run
    // shows its error there, and the running case with a warning still shows its last message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = freshTestFolder("vrkcolumns");
        // These are the names runPaths() gives an inversion in this folder. A case without console
        // output still gets the file, which then reads as no lines.
        write(dir / "InvLog.prg", c.log);
        write(dir / "EngineConsole.txt", c.console);
        EngineRun run(RunMode::Inversion, (dir / "InvScript.txt").string(), kStart);
        // The running cases depend on this read; for the others engineEnded() reads the same files
        // once more.
        run.follow();
        // Without an exit code the run stays in the state Running, and its end column is expected
        // to be empty.
        if (c.exitCode)
            run.engineEnded(*c.exitCode, kStart);
        EXPECT_EQ(lastLineText(run), c.text);
        EXPECT_EQ(lastLineTip(run), c.tip);
        EXPECT_EQ(lastLineKeepsStart(run), c.keepsStart);
        EXPECT_EQ(endColumnText(run), c.end);
        // An empty endTip stands for the run's own end text, which is itself empty while the run
        // goes on.
        EXPECT_EQ(endColumnTip(run), c.endTip.empty() ? run.endText() : c.endTip);
    }

    const fs::path dir = freshTestFolder("vrkcolumns");
    // This run has no files written for it and is never followed, so the reason given to
    // startFailed() is the only source for both columns. There is no exit code either, and the end
    // column shows the reason alone.
    EngineRun unstarted(RunMode::Forward, (dir / "FWScript.txt").string(), kStart);
    unstarted.startFailed("/x/QuarvoVRK64 cannot be started: No such file or directory", kStart);
    EXPECT_EQ(lastLineText(unstarted), "/x/QuarvoVRK64 cannot be started: No such file or directory");
    EXPECT_EQ(endColumnText(unstarted), "/x/QuarvoVRK64 cannot be started: No such file or directory");
}
