/*
 * Tests the run folder, engine scripts, mesh summary, inversion set-up and noisy saving against
 * real files in scratch folders. RunFixture supplies a loaded survey, queued prompt answers and a
 * starter that records starts instead of making them; NoiseFixture adds a file dialog and a noise
 * source. Answers have to be queued before the call that asks for them. Most expectations compare
 * exact text, settings or file contents, and several check that nothing was written or started
 * after a refusal.
 */
#include "mainapp/runs/inversionsetup.h"
#include "mainapp/runs/launcher.h"
#include "mainapp/runs/meshsummary.h"
#include "mainapp/runs/noise.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/runs/runs_testsupport.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using quarvo::PromptAnswer;

namespace {

// A project with the two-cable survey loaded, a program folder holding a batch manager stand-in, and a
// scratch folder for runs.
struct RunFixture : TestForm {
    quarvo::ScriptedPrompt prompt;
    std::vector<std::string> progress;
    // Declared before programs, which is built from it: members are initialised in the order of
    // their declaration.
    fs::path scratch = freshTestFolder("runs");
    fs::path programs = scratch / "programs";
    RecordingStarter starter;

    RunFixture() {
        fs::create_directories(programs);
        // The launcher looks for this file before it starts anything. Its content never runs here,
        // since the starter only records.
        std::ofstream(programs / "VRKmanager") << "#!/bin/sh\n";
        fs::permissions(programs / "VRKmanager", fs::perms::owner_all);
    }
    // A failed ASSERT leaves only this function, not the test that called it.
    void loadSurvey(std::string text = surveyText()) {
        // Queued ahead for the questions that loading may ask. Both the prompt and the log are
        // cleared at the end, so the tests count boxes and messages from zero.
        prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
        LoadChannel channel;
        channel.prompt = &prompt;
        channel.progress = [this](const std::string &line) { progress.push_back(line); };
        LoadRecords records;
        ASSERT_EQ(loadText(project, LoadKind::DataFile, text, records, channel), LoadResult::Loaded)
            << ::testing::PrintToString(log.texts());
        prompt.clear();
        log.clear();
    }
    // Holds a pointer to the fixture's starter, so the result must not outlive the fixture.
    runs::LaunchPlaces places() { return {programs.string(), &starter}; }
};

} // namespace

// Runs each mode in a fresh fixture and compares the whole script, byte for byte, and the one
// recorded start.
TEST(RunScripts, EachModeWritesItsScriptWithQuotedPathsAndStartsTheBatchManager) {
    struct Case {
        runs::RunMode mode;
        const char *script;
        std::vector<std::string> tail; // the lines after the opening three, with F for the folder
        const char *word;
    };
    const Case cases[] = {
        {runs::RunMode::Inversion,
         "InvScript.txt",
         {"RUNINVERSION", "SAVEMESH \"F/InvModelOutput.vwer\" BOUNDS BIN",
          "SAVEMESH \"F/InvFullMeshOutput.vwer\" FULL TXT", "SAVECONFIGURATION \"F/InvDataOutput.data\" V1"},
         "INV"},
        {runs::RunMode::Forward,
         "FWScript.txt",
         {"RUNFORWARDMODEL", "SAVECONFIGURATION \"F/FWDataOutput.data\" V1"},
         "FWM"},
        {runs::RunMode::Sensitivity,
         "SensScript.txt",
         {"GENERATESENSITIVITY \"F/SensInfo.json\"", "SAVEMESH \"F/SensModelOutput.vwer\" BOUNDS BIN",
          "SAVECONFIGURATION \"F/SensDataOutput.data\""},
         "SENS"},
    };
    // Indexed by n in step with cases, so the two lists must keep the same order.
    const char *logs[] = {"InvLog.prg", "FWMLog.prg", "SensLog.prg"};
    int n = 0;
    for (const auto &c : cases) {
        RunFixture f;
        f.loadSurvey();
        // Set to true so that the false expected below can only come from runEngine.
        f.project.meshPresent = true;
        // The blank in the name shows that paths are usable only because the script quotes them.
        const std::string folder = (f.scratch / "my run.ERTprj").string();
        fs::create_directory(folder);
        // The request names quadrupole 1 for all three modes; runEngine translates it only in the
        // sensitivity run.
        ASSERT_EQ(runs::runEngine(f.project, folder, c.mode, f.places(), {1, false}),
                  runs::CommandOutcome::Done)
            << c.word;

        // Replaces the F that directly follows an opening quote with the real folder:
        // "F/SensInfo.json" becomes the full path, while an F elsewhere, as in FWDataOutput,
        // stays.
        auto expand = [&](std::string line) {
            for (std::size_t at; (at = line.find("\"F/")) != std::string::npos;)
                line.replace(at + 1, 1, folder);
            return line;
        };
        // The three opening lines are common to all modes except for the name of the log file.
        std::string expected = "SETMESSAGEPATH \"" + folder + "/" + logs[n] + "\" \"" + folder +
                               "/Progress.txt\" \"" + folder + "/Abort.txt\"\r\nLOADCONFIGURATION \"" +
                               folder + "/DataInput.data\"\r\nGENERATEMESH\r\n";
        for (const auto &line : c.tail)
            expected += expand(line) + "\r\n";
        EXPECT_EQ(readFile(fs::path(folder) / c.script), expected) << c.word;
        EXPECT_FALSE(f.project.meshPresent);
        // An ASSERT, because the next line reads the first element.
        ASSERT_EQ(f.starter.starts.size(), 1u);
        const auto &start = f.starter.starts[0];
        EXPECT_EQ(start.program, (f.programs / "VRKmanager").string());
        EXPECT_EQ(start.args, (std::vector<std::string>{"QuarvoVRK64", folder + "/" + c.script, c.word}));
        EXPECT_EQ(start.folder, f.programs.string());
        EXPECT_TRUE(fs::exists(fs::path(folder) / "DataInput.data"));
        ++n;
    }
}

// Covers the compact request text, in which the last digit is the absolute flag and the digits
// before it are the quadrupole.
TEST(RunScripts, SensitivityRequestsAndTheirParameterFile) {
    struct Case {
        const char *request;
        std::int32_t id;
        bool absolute;
    };
    // "1251" splits into 125 and 1, "1250" into 125 and 0. "01" leaves identifier 0 with the flag
    // set, and an empty text reads like "0".
    for (const Case c : {Case{"0", 0, false}, Case{"1251", 125, true}, Case{"1250", 125, false},
                         Case{"01", 0, true}, Case{"", 0, false}}) {
        const auto r = runs::parseSensitivityRequest(c.request);
        EXPECT_EQ(r.quadrupole, c.id) << c.request;
        EXPECT_EQ(r.absolute, c.absolute) << c.request;
    }
    // With the first argument true the text is "0" whatever identifier and flag are given;
    // otherwise the flag digit is appended, so "12" becomes "121".
    EXPECT_EQ(runs::sensitivityRequestText(true, "12", true), "0");
    EXPECT_EQ(runs::sensitivityRequestText(false, "12", true), "121");
    EXPECT_EQ(
        runs::sensitivityParameters({125, true}),
        (std::vector<std::string>{"{", "\"Sensitivity_Quad_ID\": [125],", "\"Sensitivity_Abs\": true", "}"}));

    // With an upper limit of 4, the list covers empty, zero, fractional, trailing text, negative
    // and too large. Blanks around a valid number are accepted.
    for (const char *bad : {"", "0", "2.5", "3x", "-1", "5"})
        EXPECT_FALSE(runs::quadrupoleIdentifier(bad, 4)) << bad;
    EXPECT_EQ(runs::quadrupoleIdentifier(" 4 ", 4), 4);
}

// Checks that the identifier in the parameter file counts only the quadrupoles that reach the data
// file.
TEST(RunScripts, SensitivityNamesTheQuadrupoleByItsPlaceAmongTheWrittenOnes) {
    RunFixture f;
    f.loadSurvey(); // quadrupoles 2 and 3 carry skip flags 1 and 2: removed
    EXPECT_EQ(runs::writtenPosition(f.project, 1), 1);
    // Quadrupoles 1 and 4 are the ones left, so 4 comes second.
    EXPECT_EQ(runs::writtenPosition(f.project, 4), 2);
    EXPECT_FALSE(runs::writtenPosition(f.project, 2));
    EXPECT_FALSE(runs::writtenPosition(f.project, 5));

    const std::string folder = (f.scratch / "sens.ERTprj").string();
    fs::create_directory(folder);
    ASSERT_EQ(runs::runEngine(f.project, folder, runs::RunMode::Sensitivity, f.places(), {4, true}),
              runs::CommandOutcome::Done);
    // The request named 4, and the file carries its written position, 2.
    EXPECT_EQ(readFile(fs::path(folder) / "SensInfo.json"),
              "{\r\n\"Sensitivity_Quad_ID\": [2],\r\n\"Sensitivity_Abs\": true\r\n}\r\n");

    // A removed quadrupole is refused before anything is written or started.
    const std::string refused = (f.scratch / "refused.ERTprj").string();
    fs::create_directory(refused);
    EXPECT_EQ(runs::runEngine(f.project, refused, runs::RunMode::Sensitivity, f.places(), {3, false}),
              runs::CommandOutcome::Failed);
    EXPECT_TRUE(fs::is_empty(refused));
    // Still the one start of the run before: the refused run added none.
    EXPECT_EQ(f.starter.starts.size(), 1u);
}

// Fails the run at three points, and what is left in the folder shows how far each one got.
TEST(RunScripts, AFailedStepStopsTheRunWithAnErrorAndNoStart) {
    RunFixture f;
    f.loadSurvey();
    // An output column clash fails the format check: nothing is written, nothing started.
    setSettingValue(f.project, item::kResCol, "3");
    const std::string folder = (f.scratch / "bad.ERTprj").string();
    fs::create_directory(folder);
    f.log.clear();
    EXPECT_EQ(runs::runEngine(f.project, folder, runs::RunMode::Forward, f.places()),
              runs::CommandOutcome::Failed);
    // The format check comes before any output, so not even the data file exists.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(f.starter.starts.empty());
    EXPECT_FALSE(loggedErrors(f.log).empty());

    // A missing batch manager: the folder holds the data file and the script, and the error is logged.
    setSettingValue(f.project, item::kResCol, "10");
    // Everything up to the start now succeeds, which makes the missing program the only reason for
    // the failure.
    fs::remove(f.programs / "VRKmanager");
    const std::string second = (f.scratch / "nomanager.ERTprj").string();
    fs::create_directory(second);
    f.log.clear();
    EXPECT_EQ(runs::runEngine(f.project, second, runs::RunMode::Forward, f.places()),
              runs::CommandOutcome::Failed);
    // Files from the completed steps are not removed when the start fails.
    EXPECT_TRUE(fs::exists(fs::path(second) / "FWScript.txt"));
    EXPECT_TRUE(f.starter.starts.empty());
    EXPECT_FALSE(loggedErrors(f.log).empty());

    // A folder that cannot go into a script.
    EXPECT_EQ(runs::runEngine(f.project, (f.scratch / "a\"b").string(), runs::RunMode::Forward, f.places()),
              runs::CommandOutcome::Failed);
}

TEST(RunFolders, ANewFolderIsNamedWithItsExtensionAndAnExistingOneIsRefused) {
    const fs::path scratch = freshTestFolder("runfolders");
    // Not const, because createRunFolder may write a refusal into it.
    auto folder = runs::runFolderFor((scratch / "run1").string());
    EXPECT_EQ(folder.path, (scratch / "run1.ERTprj").string());
    ASSERT_TRUE(runs::createRunFolder(folder));
    // The same name is asked for again now that the folder is on disk, which the check has to
    // notice.
    const auto again = runs::runFolderFor((scratch / "run1").string());
    EXPECT_EQ(again.refusal,
              (scratch / "run1.ERTprj").string() + " already exists. Please create a new project directory");
    // A line break in the name is refused before the disk is looked at.
    EXPECT_FALSE(runs::runFolderFor((scratch / "a\nb").string()).refusal.empty());
}

TEST(MeshSummary, BlocksAndNodesFromTheMeshSettings) {
    TestForm f;
    // Sets a box from 0 to x along both X and Y and from 0 to z along Z, with one cell size and
    // one pad list for all directions. The form is shared, so settings outside these items carry
    // over from one call to the next.
    auto box = [&](const char *x, const char *z, const char *cell, const char *pads) {
        for (int k : {37, 39, 41})
            setSettingValue(f.project, k, "0");
        setSettingValue(f.project, 38, x);
        setSettingValue(f.project, 40, x);
        setSettingValue(f.project, 42, z);
        for (int k : {34, 35, 36})
            setSettingValue(f.project, k, cell);
        for (int k : {43, 44, 45, 46, 47})
            setSettingValue(f.project, k, pads);
        return runs::meshSummary(f.project);
    };
    const char *defaultPads = " 1 2 4 8 16 24 32 40 48 56 64 ";
    // A length of 10 in cells of 0.5 gives 20 blocks and the list has 11 pads, so X and Y have 42
    // blocks each and Z has 10 + 11 = 21. That makes 42 * 42 * 21 = 37044 blocks and 43 * 43 * 22
    // = 40678 nodes.
    auto s = box("10", "5", "0.5", defaultPads);
    EXPECT_EQ(s.nodesText(), "Total Nodes: 40678");
    EXPECT_EQ(s.blocksText(), "Total Blocks: 37044");
    EXPECT_EQ(s.blocksXText(), "Blocks in X: 11+20+11");
    EXPECT_EQ(s.blocksYText(), "Blocks in Y: 11+20+11");
    EXPECT_EQ(s.blocksZText(), "Blocks in Z: 10+11");
    EXPECT_FALSE(s.tooLarge());

    // The interior as the run's mesh divides it: each axis ends on its limit, and a node within half a cell
    // of it gives way (10 lies 0.9 below 10.9 and stays; 10 lies 0.3 below 10.3 and gives way).
    EXPECT_EQ(box("10.9", "10.3", "1", "0").interiorX, 11);
    EXPECT_EQ(box("10.9", "10.3", "1", "0").interiorZ, 10);
    // At 10.5 the node at 10 lies exactly half a cell below the limit and stays, so the boundary
    // case counts 11.
    EXPECT_EQ(box("10", "10.5", "1", "0").interiorZ, 11);
    // A maximum below the minimum cannot be filled; the count falls back to the extent over the
    // cell and keeps its sign.
    EXPECT_EQ(box("-4", "1", "1", "0").interiorX, -4);
    // Without a flat terrain or a flat bottom the z interior is the depth of investigation below the top.
    setSettingValue(f.project, 48, "2");
    setSettingValue(f.project, 51, "2");
    setSettingValue(f.project, 52, "15.508");
    // 15.508 / 1.5 is about 10.3, and ten blocks are counted. The top of -40 lies below the
    // minimum of 0, which plays no part in this mode.
    EXPECT_EQ(box("10", "-40", "1.5", "0").interiorZ, 10);

    // 48 x 48 x 51 blocks give exactly 120,000 nodes (49 x 49 x 52 = 124,852 would be red).
    s = box("48", "51", "1", "0");
    // The count is set by hand to test the comparison alone: the limit itself is not too large,
    // one node more is.
    s.nodes = runs::kNodeWarningLimit;
    EXPECT_FALSE(s.tooLarge());
    s.nodes = runs::kNodeWarningLimit + 1;
    EXPECT_TRUE(s.tooLarge());

    // A cell size of 0 would mean a division by zero, so the summary replaces it and the setting
    // changes with it.
    box("10", "5", "0", "0");
    EXPECT_EQ(settingValue(f.project, 34), "1");

    // The summary counts the preview's axes, which are the run's: a line of 1.5 m cells, x from 0 to 100 m,
    // the foreground down to -15.508 m, in each vertical mode.
    for (const char *flat : {"1", "2"}) {
        SCOPED_TRACE(flat);
        // A new form for each mode, so that nothing set above reaches this case.
        TestForm line;
        for (const auto &[k, text] : std::vector<std::pair<int, const char *>>{{34, "1.5"},
                                                                               {35, "1.5"},
                                                                               {36, "1.5"},
                                                                               {37, "0"},
                                                                               {38, "100"},
                                                                               {39, "0"},
                                                                               {40, "0"},
                                                                               {41, "-15.508"},
                                                                               {42, "0"},
                                                                               {48, flat},
                                                                               {51, flat},
                                                                               {52, "15.508"}})
            setSettingValue(line.project, k, text);
        const runs::MeshSummary m = runs::meshSummary(line.project);
        // The axes must exist before their lengths are read below.
        ASSERT_EQ(buildMeshAxes(line.project), AxesResult::Built);
        const Project &p = line.project;
        // Each axis array holds one entry per node, so the product of their lengths is the total
        // to match.
        EXPECT_EQ(m.nodes, std::int64_t{p.meshX.ub()} * p.meshY.ub() * p.meshZ.ub());
        // X has 67 cells, the last one shorter, plus 22 pads: 89 blocks, 90 nodes. Y has no
        // extent, which leaves 22 pads and 23 nodes. Z has 10 cells and 11 pads, so 22 nodes.
        EXPECT_EQ(m.nodes, 90 * 23 * 22);
    }

    // A first entry of 0 switches the whole list off, even with pads after it. Blanks and commas
    // may be mixed between entries.
    EXPECT_EQ(runs::padCount("0"), 0);
    EXPECT_EQ(runs::padCount("0 2 4"), 0);
    EXPECT_EQ(runs::padCount(" 2 ,  4 "), 2);
    EXPECT_EQ(runs::padCount(""), 0);
}

// Places one bad value in the middle of the order and checks the items on both sides of it.
TEST(InversionSetup, ValuesAreConfirmedInOrderAndTheFirstOutOfRangeStops) {
    TestForm f;
    auto values = runs::inversionSetupValues(f.project);
    // Kept to show later that the items from the failing one onwards still hold their old texts.
    const auto before = values;
    // 0.5 satisfies all three rules, so only the items changed below can stop the confirmation.
    for (auto &[k, text] : values.texts)
        text = "0.5";
    // Zero is within range for this item, and the confirmation has to pass it.
    values.texts[75] = "0";
    values.texts[81] = "1"; // the optimal-roughness factor must stay below 1
    values.reweight = true;
    EXPECT_EQ(runs::applyInversionSetup(f.project, values),
              "Only positive <1 values allowed for Factor for choosing optimal Rho Roughness Factor!");
    // These come before item 81 in the order of confirmation and are therefore already written
    // when it fails.
    for (int k : {75, 76, 77, 78, 79, 80, 85, 86, 83, 84})
        EXPECT_EQ(settingValue(f.project, k), values.texts[k]) << k;
    for (int k : {81, 82, 87, 91, 96, 97})
        EXPECT_EQ(settingValue(f.project, k), before.texts.at(k)) << k;

    values.texts[81] = "0.999";
    // The check reads the leading number, 5, but the text is stored as typed.
    values.texts[96] = "5x";
    EXPECT_EQ(runs::applyInversionSetup(f.project, values), std::nullopt);
    EXPECT_EQ(settingValue(f.project, 96), "5x");
    EXPECT_EQ(settingValue(f.project, runs::kReweightItem), "1");
    EXPECT_TRUE(runs::inversionSetupValues(f.project).reweight);

    // Text without a leading number reads as 0, which a positive item refuses.
    values.texts[77] = "abc";
    EXPECT_EQ(runs::applyInversionSetup(f.project, values),
              "Only positive values allowed for Rho Maximum internal Inverse PCG iterations!");
}

namespace {

struct NoiseFixture : RunFixture {
    quarvo::ScriptedFileDialog dialog;
    runs::NoiseSource noise;
    // Refers to the prompt, dialog and noise members, which are declared earlier and so exist by
    // now. The lambda holds this, so a copied fixture would still report to the first one.
    runs::NoiseSaveContext context{prompt, dialog, noise,
                                   [this](const std::string &line) { progress.push_back(line); }, "Quarvo64"};

    // The calculated V/I of a written file, read back through the loader.
    std::vector<double> calculatedOf(const fs::path &file) {
        // A separate form, so reading the file back leaves the project under test alone.
        TestForm other;
        EXPECT_EQ(loadDataText(other, readFile(file)), LoadResult::Loaded);
        return other.project.dataCalcVi.raw();
    }
};

} // namespace

TEST(ModelledDataNoise, TheWrittenCopyCarriesTheNoiseAndTheProjectKeepsItsValues) {
    NoiseFixture f;
    f.loadSurvey();
    ASSERT_TRUE(f.project.hasDataCalcVi);
    // raw() includes the slot before element 1, which is why the loops below start at 1.
    const auto held = f.project.dataCalcVi.raw();

    const fs::path shifted = f.scratch / "shifted.data";
    f.dialog.answer(shifted.string());
    f.progress.clear();
    f.dialog.title = "Set FW modeling project folder"; // what an earlier dialog left
    // The input order is configuration, constant, percent: a constant of 0.5 and no random part.
    ASSERT_EQ(runs::SaveOutcome::Saved, runs::saveModelledData(f.project, {false, "0.5", "0"}, f.context));
    EXPECT_EQ(f.dialog.uses().back().title, "Save data file");
    EXPECT_EQ(f.project.dataCalcVi.raw(), held);
    EXPECT_EQ(f.progress,
              (std::vector<std::string>{"Noise added.\r\n", "Schedule file shifted.data saved.\r\n"}));
    const auto written = f.calculatedOf(shifted);
    ASSERT_EQ(written.size(), held.size());
    // At 0 per cent the random term vanishes, so the shift can be compared exactly.
    for (std::size_t i = 1; i < held.size(); ++i)
        EXPECT_DOUBLE_EQ(written[i], held[i] + 0.5) << i;

    // Without noise nothing is said of it; the values are written as held.
    const fs::path plain = f.scratch / "plain.data";
    f.dialog.answer(plain.string());
    f.progress.clear();
    ASSERT_EQ(runs::SaveOutcome::Saved, runs::saveModelledData(f.project, {true, "0", "0"}, f.context));
    EXPECT_EQ(f.progress, (std::vector<std::string>{"Schedule file plain.data saved.\r\n"}));
    EXPECT_EQ(readFile(plain).rfind("#Quarvo+_Solver\r\n", 0), 0u) << "the configuration comes first";
    EXPECT_EQ(readFile(shifted).rfind("#Quarvo+\r\n", 0), 0u);

    // A random error: every value changes, by about p/5 per cent at most a few times over.
    const fs::path random = f.scratch / "random.data";
    f.dialog.answer(random.string());
    ASSERT_EQ(runs::SaveOutcome::Saved, runs::saveModelledData(f.project, {false, "0", "10"}, f.context));
    const auto noisy = f.calculatedOf(random);
    // Ten per cent means a standard deviation of 2 per cent, so 0.12 is six of them. The generator
    // starts from its default seed, which makes the outcome the same on each run.
    for (std::size_t i = 1; i < held.size(); ++i) {
        EXPECT_NE(noisy[i], held[i]);
        EXPECT_LT(std::abs(noisy[i] / held[i] - 1), 0.12);
    }
    EXPECT_EQ(f.project.dataCalcVi.raw(), held);

    // An existing file and No: nothing written.
    f.dialog.answer(random.string());
    // Declines to overwrite the file, which already exists from the save before.
    f.prompt.answer(PromptAnswer::No);
    const auto before = readFile(random);
    EXPECT_NE(runs::SaveOutcome::Saved, runs::saveModelledData(f.project, {false, "5", "0"}, f.context));
    EXPECT_EQ(readFile(random), before);
}

// Goes through accepted and refused column numbers, then the reading of stored column items, then
// the overwriting of the field column.
TEST(ModelledDataNoise, ColumnsOfTheModelledDataAreAskedForWhenTheyHaveNone) {
    struct Case {
        const char *answer;
        bool accepted;
        const char *stored;
    };
    // "abc" reads as 0 and "-0.5" is cut to 0, so both fail like "0". "-1" is allowed and leaves
    // the quantity without a column; "3.9" is cut to 3.
    for (const Case c : {Case{"0", false, ""}, Case{"abc", false, ""}, Case{"-2", false, ""},
                         Case{"-0.5", false, ""}, Case{"-1", true, "-1"}, Case{"3.9", true, "3"}}) {
        NoiseFixture f;
        f.loadSurvey();
        setSettingValue(f.project, 22, "-1");
        // The other modelled column already has a number, so just one column is asked for.
        setSettingValue(f.project, 23, "24");
        f.prompt.answer(PromptAnswer::Yes).answer(c.answer);
        // Cancels the file dialog: the test is about the settings and needs no file.
        f.dialog.answer(std::nullopt);
        EXPECT_NE(runs::SaveOutcome::Saved, runs::saveModelledData(f.project, {}, f.context));
        const auto &shown = f.prompt.shown();
        // The first box is the yes/no question and the second the column box, which is read by
        // index below.
        ASSERT_GE(shown.size(), 2u) << c.answer;
        EXPECT_EQ(shown[1].text, "Calculated Res. column\r\nSelect column 10 to overwrite field data.");
        EXPECT_EQ(shown[1].defaultText, settingValue(f.project, 16));
        if (c.accepted) {
            EXPECT_EQ(settingValue(f.project, 22), c.stored) << c.answer;
            // An accepted number leads on to the file dialog; a refused one ends the save before
            // it.
            EXPECT_EQ(f.dialog.uses().size(), 1u);
        } else {
            EXPECT_EQ(shown.back().text,
                      "Not a valid column number: only positive (or -1 if not used) values allowed!");
            EXPECT_TRUE(f.dialog.uses().empty());
        }
    }
    // The column items are whole numbers before they are compared: "-1.2" names no column, "-1.6" is -2.
    for (const auto &[item22, asked] :
         {std::pair{"-1.2", true}, std::pair{"-0.6", true}, std::pair{"-1.6", false}}) {
        NoiseFixture f;
        f.loadSurvey();
        setSettingValue(f.project, 22, item22);
        setSettingValue(f.project, 23, "24");
        // No skips the column box, so the number of boxes shown tells whether the item was taken
        // as -1.
        f.prompt.answer(PromptAnswer::No);
        f.dialog.answer(std::nullopt);
        runs::saveModelledData(f.project, {}, f.context);
        EXPECT_EQ(f.prompt.shown().size(), asked ? 1u : 0u) << item22;
    }
    // The field column's number takes the field column's place.
    NoiseFixture f;
    f.loadSurvey();
    // The blanks show that the two columns are compared as numbers, not as text.
    setSettingValue(f.project, 16, " 10 ");
    setSettingValue(f.project, 22, "-1");
    setSettingValue(f.project, 23, "24");
    f.prompt.answer(PromptAnswer::Yes).answer("10");
    f.dialog.answer(std::nullopt);
    runs::saveModelledData(f.project, {}, f.context);
    // Both settings hold although the file dialog was cancelled afterwards: the new column is set
    // and the field column given up.
    EXPECT_EQ(settingValue(f.project, 22), "10");
    EXPECT_EQ(settingValue(f.project, 16), "-1");
}
