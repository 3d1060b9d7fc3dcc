/*
 * Loads a configuration that does not exist from a fresh folder. The load must fail with exactly
 * one error line, and the output base must still have become the missing path.
 */
#include "engine/config/commands/commands.h"
#include "engine/testsupport/consolelines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/config/settings.h"
#include "engine/core/messagepaths.h"
#include "engine/testsupport/scratchfolder.h"

TEST(LoadConfigurationCommand, SetsTheOutputBaseBeforeReading) {
    // The settings are shared state, so values left by an earlier test are dropped first.
    engineSettings() = EngineSettings{};
    const std::filesystem::path dir = freshTestFolder("loadcommands");
    const std::string missing = (dir / "missing.data").string();
    JobContext job;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(loadConfigurationCommand(job, FilePath(WString(missing))));
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(MessagePaths::outputBase().toNarrow(), missing);
    EXPECT_EQ(linesWith(console, "ERR: "),
              std::vector<std::string>{"Error: Can not load the file " + missing});
    std::filesystem::remove_all(dir);
}
