/*
 * Runs small system programs through runProcess to check captured output, exit codes, the time
 * limit and a failed start.
 */
#include "engine/testsupport/process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

TEST(RunProcess, RunsInTheFolderAndCapturesOutputAndExitCode) {
    fs::path dir = fs::temp_directory_path() / ("quarvo-process-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string out = (dir / "out.txt").string();
    ProcessRun run = runProcess("/bin/sh", {"-c", "pwd; echo to-errors >&2; exit 3"},
                                {dir.string(), out, true, std::chrono::seconds(60)});
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_GT(run.peakKiB, 0);
    // The canonical path is compared because pwd may print the temporary folder with its symbolic
    // links resolved.
    EXPECT_EQ(readWholeFile(out), fs::canonical(dir).string() + "\nto-errors\n");

    // Reopening truncates the earlier text, and standard error now stays with the test's own, so
    // the file ends empty.
    run = runProcess("/bin/sh", {"-c", "echo to-errors >&2"}, {dir.string(), out, false, {}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readWholeFile(out), "");
    fs::remove_all(dir);
}

TEST(RunProcess, KillsAProgramPastItsTimeLimitAndReportsOneThatCannotStart) {
    ProcessRun run = runProcess("/bin/sleep", {"30"}, {"", "", true, std::chrono::milliseconds(200)});
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitCode, -1);
    // Well under the 30 s sleep, so passing shows the child was killed at about 0.2 s, not waited
    // out.
    EXPECT_LT(run.seconds, 25.0);

    run = runProcess("/nonexistent/program", {});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.exitCode, -1);
}
