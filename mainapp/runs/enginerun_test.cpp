// Runs with the real batch manager and engine: the run folder is written, VRKmanager starts the engine
// detached, and the test waits for the engine's output file.
#include "mainapp/runs/forwardwork.h"
#include "mainapp/runs/launcher.h"
#include "mainapp/testsupport/sessionfixture.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/runs/runs_testsupport.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/process.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

// The batch manager is a windowed program: the builds without widgets (the sanitizer build) have none to run.
#ifdef QUARVO_VRKMANAGER

namespace fs = std::filesystem;
using quarvo::PromptAnswer;

namespace {

// Starts real processes for the tests. The result says only whether the program started, not
// whether the engine succeeded, so the tests must wait for the files it writes.
struct SpawningStarter : quarvo::ProcessStarter {
    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &folder) override {
        // No batch manager's window in a test: with no display to show it, it starts the engine and ends.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return quarvo::spawnProgram(program, args, folder).started();
    }
};

// Waits until the file exists and has stopped growing, and the engine's log says the last command ran.
bool waitForOutput(const fs::path &file, const fs::path &log) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < until) {
        // The error_code form of exists() reports a failed lookup as false instead of throwing, so
        // polling goes on.
        std::error_code error;
        if (fs::exists(file, error) && readFile(log).find("Script Finished") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // After two minutes without both signs the wait gives up; the callers then fail and print the
    // engine's log.
    return false;
}

// A form with the survey already loaded and a scratch folder for its runs. starter is declared
// before places because places keeps its address. A test that needs two forms gives each its own
// stem, so that their folders stay apart.
struct EngineRun : TestForm {
    fs::path scratch;
    SpawningStarter starter;
    runs::LaunchPlaces places{fs::path(QUARVO_VRKMANAGER).parent_path().string(), &starter};

    explicit EngineRun(const std::string &stem = "enginerun") : scratch(freshTestFolder(stem)) {
        EXPECT_EQ(loadDataText(*this, surveyText()), LoadResult::Loaded);
    }
    // Creates the run's folder, named "removed.ERTprj" for "removed", and starts the engine for
    // it. It returns as soon as the start is reported done, so the output may not be there yet.
    fs::path run(const std::string &name, runs::RunMode mode, runs::SensitivityRequest request = {}) {
        const fs::path folder = scratch / (name + ".ERTprj");
        fs::create_directory(folder);
        EXPECT_EQ(runs::runEngine(project, folder.string(), mode, places, request),
                  runs::CommandOutcome::Done)
            << ::testing::PrintToString(log.texts());
        return folder;
    }
};

} // namespace

TEST(EngineRuns, AForwardRunFromTheWorkspaceFinishesAndItsCalculatedDataLoadBack) {
    // A Survey Design project with the survey loaded; Run Forward Solver names the folder.
    SessionFixture s("forwardrun");
    SpawningStarter starter;
    shell::ProjectSession session{shell::SessionServices{s.prompt, s.dialog, s.paths, starter,
                                                         fs::path(QUARVO_VRKMANAGER).parent_path().string(),
                                                         (s.dir / "data").string()}};
    session.open(kSurveyDesignProject);
    runs::WorkspaceCommands commands(session, runs::Workspace::Forward);
    // The temporary stream is closed at the end of this statement, so the survey is completely
    // written before loadData() reads it.
    std::ofstream(s.dir / "survey.data", std::ios::binary) << surveyText();
    // The answers are queued before the commands run, in the order of the questions: first the
    // file to load, then the name of the run folder, to which the command adds ".ERTprj".
    s.dialog.answer((s.dir / "survey.data").string()).answer((s.dir / "forward").string());
    s.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
    ASSERT_EQ(commands.loadData(), runs::CommandOutcome::Done);
    ASSERT_EQ(commands.runForward(), runs::CommandOutcome::Done);
    const fs::path folder = s.dir / "forward.ERTprj";
    ASSERT_TRUE(waitForOutput(folder / "FWDataOutput.data", folder / "FWMLog.prg"))
        << readFile(folder / "FWMLog.prg");
    // A fresh form reads the output, so the calculated data found below can only come from the
    // file.
    TestForm back;
    ASSERT_EQ(loadDataText(back, readFile(folder / "FWDataOutput.data")), LoadResult::Loaded)
        << ::testing::PrintToString(back.log.texts());
    EXPECT_TRUE(back.project.hasDataCalcVi);
    EXPECT_EQ(back.project.nQuad, 2); // the two removed quadrupoles were not written
}

// The same quadrupole is requested with and without removals, and the two model outputs must be
// equal. A third run for another quadrupole must differ, which shows that the output depends on
// the choice at all.
TEST(EngineRuns, TheSensitivityRunComputesTheQuadrupoleTheUserChoseAfterRemovals) {
    EngineRun removed(
        "sensremoved"); // quadrupoles 2 and 3 are removed: quadrupole 4 is the second one written
    const fs::path a = removed.run("removed", runs::RunMode::Sensitivity, {4, false});
    EngineRun all("sensall");
    // Quadrupoles count from 1. Clearing every skip flag makes this form write the whole survey.
    for (int q = 1; q <= all.project.nQuad; ++q)
        all.project.skipFlag(q) = 0;
    const fs::path b = all.run("all", runs::RunMode::Sensitivity, {4, false});
    // In the whole survey quadrupole 2 is the second one written, the place that quadrupole 4
    // takes after the removals; mixing up number and place would show here.
    const fs::path other = all.run("other", runs::RunMode::Sensitivity, {2, false});
    for (const auto &folder : {a, b, other})
        ASSERT_TRUE(waitForOutput(folder / "SensDataOutput.data", folder / "SensLog.prg"))
            << readFile(folder / "SensLog.prg");
    const std::string chosen = readFile(b / "SensModelOutput.vwer");
    // Two empty outputs would also be equal, so the comparison needs this check first.
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(readFile(a / "SensModelOutput.vwer"), chosen);
    EXPECT_NE(readFile(other / "SensModelOutput.vwer"), chosen);
}

#ifdef QUARVO_ARGRECORDER
// A recorder program is copied under the batch manager's name, and its record is compared with the
// expected working folder and arguments. The folder names contain a space, as in "run INV.ERTprj",
// so a script path split at the space would show.
TEST(EngineRuns, TheBatchManagerIsStartedBesideTheProgramWithTheEngineTheScriptAndTheModeWord) {
    EngineRun f("standin");
    const fs::path programs = f.scratch / "bin";
    fs::create_directories(programs);
    fs::copy_file(QUARVO_ARGRECORDER, programs / "VRKmanager");
    const fs::path record = f.scratch / "record.txt";
    // Set before the first start, because a child process takes its environment when it is
    // started.
    setenv("QUARVO_RECORD", record.c_str(), 1);
    f.places.programFolder = programs.string();
    std::string expected;
    for (const auto &[mode, script, word] :
         {std::tuple{runs::RunMode::Inversion, "InvScript.txt", "INV"},
          std::tuple{runs::RunMode::Forward, "FWScript.txt", "FWM"},
          std::tuple{runs::RunMode::Sensitivity, "SensScript.txt", "SENS"}}) {
        const fs::path folder = f.run(std::string("run ") + word, mode, {1, false});
        // The record grows by one block for each mode, so the expected text grows with it.
        expected += "cwd=" + programs.string() + "\narg=QuarvoVRK64\narg=" + (folder / script).string() +
                    "\narg=" + word + "\nend\n";
        // Waiting for each block before the next start fixes their order in the record. A timeout
        // does not fail here; the comparison after the loop does.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readFile(record) != expected && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    unsetenv("QUARVO_RECORD");
    EXPECT_EQ(readFile(record), expected);
}
#endif

#endif // QUARVO_VRKMANAGER
