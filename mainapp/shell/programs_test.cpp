/*
 * Checks the path checks, conversions, folder search, program starts and path dialog against real
 * files in a scratch folder, without running an outside program. Recorder takes the place of the
 * process starter and keeps what it was asked to start, TempDir supplies one-byte program files,
 * and ScriptedPrompt gives the user's answers in advance. Several tests are sequences in which one
 * call's stored folder, recorded start or log entry is the starting state of the next, so their
 * steps cannot be reordered. Counts of starts and log entries are totals since the beginning of
 * the test.
 */
#include "mainapp/shell/programs.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace shell;

namespace {

// Runs nothing: start() keeps its three arguments and returns `ok`, so a test can compare the
// exact command and also see, from an unchanged count, that a refused request never reached the
// starter.
struct Recorder : quarvo::ProcessStarter {
    struct Start {
        std::string program;
        std::vector<std::string> args;
        std::string folder;
    };
    std::vector<Start> starts;
    bool ok = true;
    bool start(const std::string &p, const std::vector<std::string> &a, const std::string &f) override {
        starts.push_back({p, a, f});
        return ok;
    }
};

// Owns one scratch folder per instance and deletes it with everything in it when the test ends,
// also after a failed ASSERT, which leaves the test body by a return.
struct TempDir {
    fs::path root;
    TempDir() {
        // The process id keeps parallel test processes apart and the counter keeps instances
        // within one process apart; the first folder of process 812 ends in "_812_1".
        static int n = 0;
        root = fs::temp_directory_path() /
               ("quarvo_shell_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        fs::create_directories(root);
    }
    ~TempDir() { fs::remove_all(root); }
    // Makes the parent folders and a one-byte file with owner execute permission, so that it can
    // pass for a program, and returns its full path for comparison with what was started or found.
    std::string program(const fs::path &relative) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
        fs::permissions(root / relative, fs::perms::owner_all);
        return (root / relative).string();
    }
};

// Binary mode keeps the CR LF pairs as written. A missing file reads as an empty string, so a
// comparison with the expected script then fails.
std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(UnsafeText, QuotesAndControlCharactersAreRefused) {
    // Tab and DEL (0x7f) stand for the control characters beyond CR and LF; DEL lies above the
    // printable range, so a test for values below 32 alone would let it through.
    for (const char *bad : {"a\"b.data", "a\rb", "a\nb", "a\tb", "a\x7f"})
        EXPECT_TRUE(unsafeTextReason(bad)) << bad;
    // Blanks, apostrophes and UTF-8 letters must pass. The bytes 0xc3 and 0xa9 are negative where
    // char is signed, so a check that compares plain char with 32 would wrongly refuse them.
    for (const char *good : {"/home/u/line 1.data", "/d/\xc3\xa9t\xc3\xa9.data", "o'k.data"})
        EXPECT_FALSE(unsafeTextReason(good)) << good;
}

TEST(Conversion, ScriptTextAndOutputReplaceTheRealExtensionAndNeverShareAName) {
    // The second case has a data file that is itself ".txt": the "_mesh" part keeps the full mesh
    // from overwriting it. In the third the only dot is in the folder name, and cutting there
    // would give "/d.vwer" instead of "/d.x/line.vwer".
    const struct {
        const char *data, *bounded, *full;
    } cases[] = {{"/d/line1.data", "/d/line1.vwer", "/d/line1_mesh.txt"},
                 {"/d/line.txt", "/d/line.vwer", "/d/line_mesh.txt"},
                 {"/d.x/line", "/d.x/line.vwer", "/d.x/line_mesh.txt"}};
    for (const auto &c : cases) {
        EXPECT_EQ(conversionOutputPath(c.data, false), c.bounded);
        EXPECT_EQ(conversionOutputPath(c.data, true), c.full);
    }
    // Both lines end in CR LF, including the last, and the mode changes the closing words as well
    // as the file name: BOUNDS BIN or FULL TXT.
    EXPECT_EQ(conversionScript("/d/line1.data", false),
              "LOADCONFIGURATION \"/d/line1.data\"\r\nSAVEMESH \"/d/line1.vwer\" BOUNDS BIN\r\n");
    EXPECT_EQ(conversionScript("/d/line1.data", true),
              "LOADCONFIGURATION \"/d/line1.data\"\r\nSAVEMESH \"/d/line1_mesh.txt\" FULL TXT\r\n");
}

TEST(Conversion, ReportSaysWhatWasWrittenOrWhyNot) {
    const std::string data = "/d/a.data", out = "/d/a.vwer";
    EXPECT_EQ(conversionReport(data, out, true, "LOG: x\r\nDone\r\n", true),
              "/d/a.vwer written from /d/a.data\r\n");
    // The engine's own "ERR: " lines win over the general texts: the prefix is dropped, the two
    // messages are joined by "; ", and the LOG line is left out.
    EXPECT_EQ(conversionReport(data, out, false, "LOG: x\r\nERR: Error: Memory\r\nERR: second\r\n", false),
              "/d/a.data not converted: Error: Memory; second\r\n");
    EXPECT_EQ(conversionReport(data, out, false, "", false),
              "/d/a.data not converted: the engine ended with an error\r\n");
    // A normal end is not enough for success; without a new output file the report still says that
    // the data file was not converted.
    EXPECT_EQ(conversionReport(data, out, true, "Done\r\n", false),
              "/d/a.data not converted: the engine wrote no /d/a.vwer\r\n");
}

TEST(Conversion, WritesTheScriptAndStartsTheEngineOrSaysWhy) {
    TempDir dir;
    const std::string engine = dir.program("bin/QuarvoVRK64");
    // Only "bin" exists at this point, made along with the engine. The "data" folder is not
    // created here, so the conversion has to make it before writing the script.
    const ConversionPlaces places{(dir.root / "data").string(), (dir.root / "bin").string()};
    Recorder starter;
    MemoryErrorLog log;
    std::string progress;
    auto write = [&](const std::string &t) { progress += t; };

    // The full mesh runs first and the bounded one second, so the script left in Temp.txt shows
    // whether the later run replaced the earlier text or was added to it.
    ASSERT_TRUE(runConversion("/d/a.data", true, places, starter, &log, write));
    ASSERT_TRUE(runConversion("/d/line1.data", false, places, starter, &log, write));
    const fs::path script = dir.root / "data" / "Temp.txt";
    EXPECT_EQ(slurp(script), conversionScript("/d/line1.data", false)) << "a second run replaces the script";
    ASSERT_EQ(starter.starts.size(), 2u);
    EXPECT_EQ(starter.starts[1].program, engine);
    EXPECT_EQ(starter.starts[1].args, (std::vector<std::string>{"RUNSCRIPT", script.string()}));
    // The engine works in the program folder although its script lies in the data folder, which is
    // why the script is passed with its full path.
    EXPECT_EQ(starter.starts[1].folder, places.programFolder);
    EXPECT_TRUE(log.entries().empty());

    // A quote in the path is refused before the starter is reached: the count stays at 2 and one
    // error, not a warning, is logged.
    EXPECT_FALSE(runConversion("/d/\"x\".data", false, places, starter, &log, write));
    EXPECT_EQ(starter.starts.size(), 2u);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].source, "Menu Convert");
    EXPECT_FALSE(log.entries()[0].warning());
    // The exact match also shows that the two successful runs before sent nothing to the progress
    // text.
    EXPECT_EQ(progress, "/d/\"x\".data not converted\r\n");

    // With the engine deleted, the search path must be emptied of real folders too, or an engine
    // installed on the test machine would be found there and the call would succeed.
    fs::remove(engine);
    const std::string path = "PATH=" + (dir.root / "nothing").string();
    const char *oldPath = std::getenv("PATH");
    // The value is copied before setenv, because changing the variable may invalidate the pointer
    // that getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.root / "nothing").string().c_str(), 1);
    EXPECT_FALSE(runConversion("/d/b.data", false, places, starter, &log, write));
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(log.entries().back().description, "QuarvoVRK64 not found beside Quarvo64.");
}

TEST(EngineRun, HandsTheScriptToTheBatchManager) {
    TempDir dir;
    const std::string manager = dir.program("bin/VRKmanager");
    Recorder starter;
    MemoryErrorLog log;
    const std::string bin = (dir.root / "bin").string();
    // Nothing creates the script file here, so the hand-over may depend on the path's text but not
    // on the file being present.
    ASSERT_TRUE(startEngineRun("/p/run.ERTprj/SensScript.txt", handoff::RunMode::Sensitivity, bin, starter,
                               &log, "funRunEngine"));
    EXPECT_EQ(starter.starts[0].program, manager);
    EXPECT_EQ(starter.starts[0].args,
              (std::vector<std::string>{"QuarvoVRK64", "/p/run.ERTprj/SensScript.txt", "SENS"}));
    EXPECT_EQ(starter.starts[0].folder, bin);
    // The line feed in the path stops the start, so the count stays at 1 and the reason is logged
    // under the source name the caller passed.
    EXPECT_FALSE(
        startEngineRun("/p/a\nb/x.txt", handoff::RunMode::Inversion, bin, starter, &log, "funRunEngine"));
    EXPECT_EQ(starter.starts.size(), 1u);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].source, "funRunEngine");
}

TEST(ProgramSearch, DepthFirstSkippingHiddenAndDottedFolders) {
    TempDir dir;
    // The two copies under "a" are decoys, one in a hidden folder and one in a folder with an
    // extension. Of the rest, "b/Tools" must win over "c" although it lies deeper: a breadth-first
    // search would return "c" instead.
    dir.program("a/.hidden/QuarvoViewer");
    dir.program("a/Tools.old/QuarvoViewer");
    const std::string inTools = dir.program("b/Tools/QuarvoViewer");
    dir.program("c/QuarvoViewer");
    EXPECT_EQ(searchProgram({dir.root.string()}, "QuarvoViewer", nullptr),
              fs::path(inTools).parent_path().string() + "/");
    MemoryErrorLog log;
    // A root that does not exist gives no result and one log entry, rather than an exception.
    EXPECT_FALSE(searchProgram({(dir.root / "missing").string()}, "QuarvoViewer", &log));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].source, "Loop through directories");
}

TEST(RunExe, AsksSearchesStoresAndStartsWithTheScriptName) {
    TempDir dir;
    quarvo::IniStore paths((dir.root / "Quarvo64.ini").string());
    quarvo::ScriptedPrompt prompt;
    Recorder starter;
    // The program folder is empty, so no copy beside the main program can satisfy the look-up, and
    // the search root "apps" does not exist until a later step creates it.
    RunExeContext context{
        paths, prompt, starter, nullptr, {(dir.root / "apps").string()}, (dir.root / "data").string(), {}};

    // Cancelling the offered search must leave no trace: nothing is stored and nothing is started.
    prompt.answer(quarvo::PromptAnswer::Cancel);
    EXPECT_FALSE(launchProgram(context, "QuarvoViewer.exe", ""));
    EXPECT_EQ(paths.value("Paths", "QuarvoViewer.exe", "None"), "None");
    EXPECT_TRUE(starter.starts.empty());

    // The user accepts the search, but "apps" is still missing, so the search finds nothing and
    // the user is told.
    prompt.answer(quarvo::PromptAnswer::Ok);
    EXPECT_FALSE(launchProgram(context, "QuarvoViewer.exe", ""));
    EXPECT_EQ(prompt.shown().back().text, "Component not found! Please contact your Quarvo Provider.");

    // The same answer now succeeds, and the folder found is stored with a trailing '/'. The next
    // start relies on this stored value.
    const std::string viewer = dir.program("apps/Viewer/QuarvoViewer");
    prompt.answer(quarvo::PromptAnswer::Ok);
    ASSERT_TRUE(launchProgram(context, "QuarvoViewer.exe", ""));
    EXPECT_EQ(paths.value("Paths", "QuarvoViewer.exe", "None"), (dir.root / "apps/Viewer/").string());
    EXPECT_TRUE(starter.starts.back().args.empty());

    // The viewer runs in the script's own folder, so that "FILENAME results/model.vwer" is found there.
    fs::create_directories(dir.root / "survey");
    const fs::path script = dir.root / "survey" / "mine.vsk";
    std::ofstream(script) << "SCRIPT";
    // No answer is queued for the next start; the number of prompts shown so far is kept to prove
    // that no further one appears.
    const auto asked = prompt.shown().size();
    ASSERT_TRUE(launchProgram(context, "QuarvoViewer.exe", script.string()));
    EXPECT_EQ(prompt.shown().size(), asked) << "a usable stored folder asks nothing";
    EXPECT_EQ(starter.starts.back().program, viewer);
    EXPECT_EQ(starter.starts.back().args, std::vector<std::string>{script.string()});
    EXPECT_EQ(fs::path(starter.starts.back().folder), dir.root / "survey");
    EXPECT_FALSE(fs::exists(dir.root / "data" / "EV_Temp.vsk")) << "no copy that loses the script's folder";
    // A script that does not exist makes the launch fail even though the viewer itself can be
    // found.
    EXPECT_FALSE(launchProgram(context, "QuarvoViewer.exe", (dir.root / "survey" / "gone.vsk").string()));
}

TEST(RunExe, TheProgramBesideTheMainProgramComesBeforeTheStoredFolder) {
    TempDir dir;
    quarvo::IniStore paths((dir.root / "Quarvo64.ini").string());
    quarvo::ScriptedPrompt prompt;
    Recorder starter;
    // Only the stored copy exists for the first launch. The second one is created between the
    // launches, so the change of program can come only from the look-up order.
    const std::string stored = dir.program("elsewhere/QuarvoSequencer");
    paths.setValue("Paths", "QuarvoSequencer.exe", (dir.root / "elsewhere/").string());
    RunExeContext context{
        paths, prompt, starter, nullptr, {}, (dir.root / "data").string(), (dir.root / "bin").string()};
    ASSERT_TRUE(launchProgram(context, "QuarvoSequencer.exe", ""));
    EXPECT_EQ(starter.starts.back().program, stored) << "nothing beside: the stored folder";

    const std::string beside = dir.program("bin/QuarvoSequencer");
    ASSERT_TRUE(launchProgram(context, "QuarvoSequencer.exe", ""));
    EXPECT_EQ(starter.starts.back().program, beside);
    EXPECT_TRUE(prompt.shown().empty()) << "neither start asks";
}

TEST(PathDialog, BrowseAndOkStoreFoldersAndConfiguration) {
    TempDir dir;
    quarvo::IniStore paths((dir.root / "Quarvo64.ini").string());
    // These paths need not exist: the value and the warning follow from the text of the chosen
    // path and the mode.
    EXPECT_EQ(browseResult(PathMode::Viewer, "/opt/Viewer/QuarvoViewer").value, "/opt/Viewer/");
    EXPECT_TRUE(browseResult(PathMode::Viewer, "/opt/Viewer/QuarvoViewer").warning.empty());
    EXPECT_FALSE(browseResult(PathMode::Sequencer, "/opt/Viewer/QuarvoViewer").warning.empty());
    EXPECT_EQ(browseResult(PathMode::Configuration, "/c/my.cfg").value, "/c/my.cfg");

    pathDialogOk(PathMode::Viewer, "/opt/V", paths);
    EXPECT_EQ(paths.value("Paths", "QuarvoViewer.exe", "None"), "/opt/V/");
    // An empty program folder must not wipe the stored one, so the value from the step before is
    // read back unchanged.
    pathDialogOk(PathMode::Viewer, "", paths);
    EXPECT_EQ(paths.value("Paths", "QuarvoViewer.exe", "None"), "/opt/V/");
    // A real file is stored first, so that the empty value after it is seen to replace an entry
    // and not merely to fill a missing one.
    pathDialogOk(PathMode::Configuration, "/c/my.cfg", paths);
    pathDialogOk(PathMode::Configuration, "", paths);
    EXPECT_EQ(paths.value("Paths", "Configuration", ""), "Quarvo defaults");
}
