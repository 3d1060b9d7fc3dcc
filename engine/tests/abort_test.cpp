// An abort file makes the progress monitor cancel a long run: the running command stops, the file is
// deleted, the progress file says so, and the engine ends with exit code 1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path) {
    return readWholeFile(path.string());
}

// Four lines of 24 surface electrodes with dipole-dipole data on a mesh of about 400,000 nodes, solved
// on one thread one electrode at a time (QUARVO_FORWARD_BLOCK=1). The monitor wakes every 20 ms
// (QUARVO_MONITOR_PERIOD), so its first look for the abort file comes after 0.62 s, long before any
// solver could finish this forward model.
void writeLongSurvey(const fs::path &path) {
    std::ofstream out(path, std::ios::binary);
    out << "#Quarvo_VRK\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
           "#elec_z_col= 5\r\n#data_res_col= 10\r\n#flat_grid= 1\r\n#dim_grid_x= 0.5\r\n#dim_grid_y= 0.5\r\n"
           "#dim_grid_z= 0.5\r\n#foreground_x_min= -2\r\n#foreground_x_max= 48\r\n#foreground_y_min= -2\r\n"
           "#foreground_y_max= 14\r\n#foreground_z_min= -21\r\n#foreground_z_max= 0\r\n#pc_num_core= 1\r\n"
           "\r\n#elec_start\r\n";
    for (int c = 1; c <= 4; ++c)
        for (int e = 1; e <= 24; ++e)
            out << "L" << c << "\t" << e << "\t" << 2 * (e - 1) << "\t" << 4 * (c - 1) << "\t0\r\n";
    out << "#elec_end\r\n#data_start\r\n";
    int id = 0;
    for (int c = 1; c <= 4; ++c)
        for (int n = 1; n <= 6; ++n)
            for (int a = 1; a + n + 2 <= 24; ++a)
                out << ++id << "\tL" << c << "\t" << a << "\tL" << c << "\t" << a + 1 << "\tL" << c << "\t"
                    << a + n + 1 << "\tL" << c << "\t" << a + n + 2 << "\t0.1\r\n";
    out << "#data_end\r\n";
}

} // namespace

TEST(AbortFile, CancelsTheRunningCommandAndEndsTheRunWithFailure) {
    fs::path dir = fs::temp_directory_path() / ("quarvo-abort-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeLongSurvey(dir / "survey.data");
    std::ofstream(dir / "run.txt", std::ios::binary)
        << "SETMESSAGEPATH run.log progress.txt abort.txt\r\nLOADCONFIGURATION survey.data\r\n"
           "RUNFORWARDMODEL\r\nSAVECONFIGURATION never.data\r\n";
    std::ofstream(dir / "abort.txt") << "stop";

    std::string console = (dir / "console.txt").string();
    ::setenv("QUARVO_FORWARD_BLOCK", "1", 1);
    ::setenv("QUARVO_MONITOR_PERIOD", "20", 1);
    ProcessRun run = runProcess(QUARVO_ENGINE, {"RUNSCRIPT", "run.txt"},
                                {dir.string(), console, false, std::chrono::minutes(10)});
    ::unsetenv("QUARVO_FORWARD_BLOCK");
    ::unsetenv("QUARVO_MONITOR_PERIOD");
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << "the run was not stopped";
    std::string out = readFile(console);

    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_FALSE(fs::exists(dir / "abort.txt"));
    EXPECT_EQ(readFile(dir / "progress.txt"), "0% Aborting...");
    EXPECT_FALSE(fs::exists(dir / "never.data")) << "no line runs after the cancelled one";
    EXPECT_NE(out.find("PRG: 0% Aborting...\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ERR: Script Finished (error)\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] Aborted\r\nPRG: Aborted\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Forward Model Correctly Run"), std::string::npos) << out;
    std::string log = readFile(dir / "run.log");
    EXPECT_NE(log.find("] Aborted\r\n"), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}
