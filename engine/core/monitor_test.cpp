/*
 * Checks the progress texts and the abort handling mostly without the monitor's thread:
 * progressText and monitorTick are called directly with a MonitorState owned by the test, so a
 * tick costs no waiting. The remaining-time estimate is steered through the start clock of the job
 * tree instead of letting time pass. One test runs the real thread with a 5 ms period and polls
 * the progress file until a running text shows up.
 */
#include "engine/core/monitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "engine/core/messagepaths.h"
#include "engine/testsupport/filebytes.h"

namespace fs = std::filesystem;

namespace {

// The monitor thread, the message paths and the wake-up period belong to the process, not to a
// test, so TearDown has to put them back.
class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quarvo-monitor-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Stopping comes first: the monitor writes its last lines on the way out, so the paths and
        // the directory must still be there.
        stopMonitorAtExit();
        MessagePaths::setLogPath(WString());
        MessagePaths::setProgressAndAbortPaths(WString(), WString());
        setMonitorPeriod(1000);
        fs::remove_all(dir_);
    }
    WString path(const std::string &rel) const { return WString((dir_ / rel).string()); }
    fs::path dir_;
};

// A node whose remaining-time estimate is about `seconds`: at 25 % the rest takes three times as
// long as the time spent so far.
void runningFor(JobContext &job, std::uint64_t seconds) {
    job.setTotalSteps(2);
    // For 40 seconds the start lies 40000 / 3 = 13333 ms back, and three times that is 39.999 s.
    job.setStartClock(processClock() - static_cast<std::uint32_t>(seconds * 1000 / 3));
}

} // namespace

TEST(ProgressText, FollowsTheStateOfTheTreeOnceEach) {
    MonitorState state;
    JobContext root;
    EXPECT_EQ(progressText(state, root).toNarrow(), "0% Starting...");
    EXPECT_TRUE(progressText(state, root).isEmpty());
    JobContext child(root, 1);
    child.setTotalSteps(2);
    root.setStartClock(processClock() - 10000); // the estimate counts from the root's start
    // 10 s spent on the first 25 % leave 10 x 75 / 25 = 30 s.
    EXPECT_EQ(progressText(state, root).toNarrow(), "25.0% 00:00:30");
    root.markComplete();
    EXPECT_EQ(progressText(state, root).toNarrow(), "100% Ending...");
    EXPECT_TRUE(progressText(state, root).isEmpty());
    // The cancel goes to the child while the text is asked of the root, and it outranks the
    // completion reported before.
    child.cancel();
    EXPECT_EQ(progressText(state, root).toNarrow(), "0% Aborting...");
    EXPECT_TRUE(progressText(state, root).isEmpty());
}

TEST(ProgressText, RunningTextOnlyWhenTheEstimateMovesEnough) {
    struct Case {
        std::uint64_t last, now;
        bool written;
    } cases[] = {
        {754, 700, false}, // inside 0.7 to 1.5 times the last estimate
        {754, 1000, false}, {754, 500, true}, {754, 1200, true},
        {754, 0, true},     {0, 0, true}, // after an estimate of 0 every estimate is written
        {0, 40, true},
    };
    for (const Case &c : cases) {
        MonitorState state;
        // As if a running text had already been written, so that the distance between the two
        // estimates decides: from 754 the quiet band runs from 527.8 to 1131.
        state.last = MonitorState::Text::Running;
        state.lastEstimate = c.last;
        JobContext root;
        if (c.now == 0) {
            root.setTotalSteps(2);
            root.setStartClock(processClock());
        } else {
            runningFor(root, c.now);
        }
        WString text = progressText(state, root);
        EXPECT_EQ(!text.isEmpty(), c.written) << c.last << " -> " << c.now;
        if (c.written) {
            EXPECT_NEAR(static_cast<double>(state.lastEstimate), static_cast<double>(c.now), 1);
        }
    }
}

TEST(ProgressText, HoursAreZeroPaddedAndMayGrow) {
    MonitorState state;
    JobContext root;
    runningFor(root, 3600 * 123 + 4 * 60 + 5);
    EXPECT_EQ(progressText(state, root).toNarrow(), "25.0% 123:04:05");
}

TEST_F(MonitorTest, AbortFileIsProbedOnEvery31stTickThenDeleted) {
    fs::path abort = dir_ / "abort.txt";
    // SetUp does not create sub, so writing the progress file has to create it.
    MessagePaths::setProgressAndAbortPaths(path("sub/progress.txt"), WString(abort.string()));
    std::ofstream(abort) << "stop";
    MonitorState state;
    JobContext root;
    JobContext line(root, 1);
    line.setTotalSteps(4);
    for (int i = 0; i < 30; ++i)
        monitorTick(state, root);
    EXPECT_FALSE(line.isCancelled());
    EXPECT_TRUE(fs::exists(abort));
    monitorTick(state, root); // the 31st
    EXPECT_TRUE(line.isCancelled());
    EXPECT_FALSE(fs::exists(abort));
    EXPECT_EQ(readFileBytes(dir_ / "sub/progress.txt"), "0% Aborting...");

    // Once aborting, nothing is probed or written again.
    fs::remove(dir_ / "sub/progress.txt");
    std::ofstream(abort) << "again";
    // 40 ticks exceed a whole probe interval of 31, so a probe still going on would have found the
    // file.
    for (int i = 0; i < 40; ++i)
        monitorTick(state, root);
    EXPECT_TRUE(fs::exists(abort));
    EXPECT_FALSE(fs::exists(dir_ / "sub/progress.txt"));
}

TEST_F(MonitorTest, EmptyPathsWriteNoFileAndProbeNothing) {
    MessagePaths::setProgressAndAbortPaths(WString(), WString());
    MonitorState state;
    JobContext root;
    for (int i = 0; i < 62; ++i)
        monitorTick(state, root);
    EXPECT_FALSE(root.isCancelled());
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(MonitorTest, SetMessagePathEmptiesTheLogAndTheThreadRewritesProgress) {
    std::ofstream(dir_ / "run.log") << "old line\r\n";
    setMonitorPeriod(5);
    setMessagePath(FilePath(path("run.log")), FilePath(path("progress.txt")), FilePath(path("abort.txt")));
    EXPECT_EQ(MessagePaths::outputBase().toNarrow(), (dir_ / "progress.txt").string());
    {
        // The work hangs under rootJob() because that is the tree the monitor thread watches.
        JobContext work(rootJob(), 1);
        work.setTotalSteps(10);
        std::string seen;
        // Gives up after 400 polls of 5 ms, about two seconds; "% 00:" occurs in a running text
        // but not in the starting one.
        for (int i = 0; i < 400 && seen.find("% 00:") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = readFileBytes(dir_ / "progress.txt");
        }
        EXPECT_NE(seen.find("% 00:"), std::string::npos) << seen;
    }
    // A second call replaces the paths; the one monitor goes on.
    setMessagePath(FilePath(path("second.log")), FilePath(path("progress2.txt")),
                   FilePath(path("abort.txt")));
    // This waits for the final lines, so both logs can be read without racing the thread.
    stopMonitorAtExit();
    std::string log = readFileBytes(dir_ / "run.log");
    EXPECT_EQ(log.find("old line"), std::string::npos);
    EXPECT_NE(log.find("] Start Logging...\r\n"), std::string::npos);
    std::string second = readFileBytes(dir_ / "second.log");
    EXPECT_EQ(second.find("] Start Logging...\r\n"), 20u); // the first line
    EXPECT_NE(second.find("] Complete\r\n"), std::string::npos);
}

TEST(DefaultOutputBase, FallsBackToTheBuiltInFile) {
    // The output base is shared by the whole process, so the test empties it itself and does not
    // rely on what ran before.
    MessagePaths::setOutputBase(WString());
    EXPECT_EQ(defaultOutputBase().toNarrow(), "QuarvoVRK_DefaultFile.dat");
    MessagePaths::setOutputBase(WString("runs/progress.txt"));
    EXPECT_EQ(defaultOutputBase().toNarrow(), "runs/progress.txt");
}
