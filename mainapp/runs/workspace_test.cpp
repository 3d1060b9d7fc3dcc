// The work forms' commands on a project session without a display: the inversion workspace's data load with
// its derived background, the inversion run with the IP-window merge, the topography load, the model save,
// and the forward solver set-up values.
#include "mainapp/runs/forwardsetup.h"
#include "mainapp/runs/forwardwork.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/runs/runs_testsupport.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using quarvo::PromptAnswer;

namespace {

// A whole project session with scripted answers in place of windows and a starter that records
// program starts. Member order matters: the folder comes first because later members build their
// paths from it, and the prompt, dialog, store and starter come before the session that uses them.
// Destruction runs the other way, so the session goes before its services.
struct Fixture {
    fs::path dir;
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths;
    RecordingStarter starter;
    shell::ProjectSession session;
    runs::WorkspaceCommands commands;

    // The kind is compared as text, since comparing two char pointers would compare addresses. A
    // kind other than the data inversion one gets the forward workspace's commands.
    explicit Fixture(const char *kind, const std::string &stem = "workspace")
        : dir(freshTestFolder(stem)), paths((dir / "Quarvo64.ini").string()),
          session(shell::SessionServices{prompt, dialog, paths, starter, (dir / "bin").string(),
                                         (dir / "data").string()}),
          commands(session, std::string(kind) == kDataInversionProject ? runs::Workspace::Inversion
                                                                       : runs::Workspace::Forward) {
        // The session was given this bin folder, and a small script with owner rights takes the
        // place of the program in it. The project is opened last, once the folders are there.
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "VRKmanager") << "#!/bin/sh\n";
        fs::permissions(dir / "bin" / "VRKmanager", fs::perms::owner_all);
        session.open(kind);
    }
    std::string file(const std::string &name, const std::string &text) {
        // Binary mode keeps the line ends as the test wrote them, which matters for the texts made
        // with crlf().
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // The answers are queued before the command because it asks its questions while it runs. The
    // survey load is given two of them, both No.
    runs::CommandOutcome loadSurvey() {
        dialog.answer(file("survey.data", surveyText()));
        prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
        return commands.loadData();
    }
    std::string value(int k) { return settingValue(session.project(), k); }
    std::vector<std::string> progressLines() {
        std::vector<std::string> out;
        for (const auto &run : session.log().runs())
            out.push_back(run.text);
        return out;
    }
    // Looks for a part of a logged text, so a test can leave out what stands before or after the
    // words it checks.
    bool logged(const std::string &text) {
        for (const auto &line : progressLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// Apparent resistivities on a surface line and in a borehole, without calculated values or a skip column.
// In plan the borehole's electrodes coincide: its quadrupole has no horizontal factor.
std::string appResText() {
    // A column number of -1 says that the file lacks the column. The last one used is 10, the
    // apparent resistivity, so a save that must add skip flags puts them in column 11. The
    // electrodes of B1 share x = 10 and y = 0 and differ only in z, which makes their horizontal
    // distances 0.
    return crlf("#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
                "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= -1\n"
                "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
                "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
                "#data_n_elec_col= 9\n#data_res_col= 10\n#data_ip_wind_col= -1\n#data_i_curr_col= -1\n"
                "#data_skip_col= -1\n#data_std_res_col= -1\n#data_std_ip_col= -1\n#data_calc_res_col= -1\n"
                "#data_calc_ip_col= -1\n#data_calc_std_res_col= -1\n#data_calc_std_ip_col= -1\n"
                "#data_appres= 2\n#data_ip_scale= 1000\n"
                "#elec_start\n"
                "L1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n"
                "B1 1 10 0 -1\nB1 2 10 0 -2\nB1 3 10 0 -3\nB1 4 10 0 -4\n"
                "#elec_end\n#data_start\n"
                "1 L1 1 L1 2 L1 3 L1 4 80\n"
                "2 L1 1 L1 4 L1 2 L1 3 90\n"
                "3 B1 1 B1 2 B1 3 B1 4 100\n"
                "#data_end\n");
}

} // namespace

// Loads the file in both workspaces, saves it and reads the result back. The flag the load set on
// the borehole quadrupole has to reach the saved file although the loaded one had no column for
// it.
TEST(WorkspaceCommands, PlanFactorsAndTheirSkippedDataSurviveASaveWithoutASkipColumn) {
    for (const char *kind : {kDataInversionProject, kSurveyDesignProject}) {
        SCOPED_TRACE(kind);
        Fixture f(kind);
        f.dialog.answer(f.file("borehole.data", appResText()));
        f.prompt.answer(PromptAnswer::No); // factors in plan
        ASSERT_EQ(f.commands.loadData(), runs::CommandOutcome::Done);
        // Quadrupoles are counted from 1 here, so this is the borehole's row; in the zero-based
        // loop below it is q == 2.
        EXPECT_EQ(f.session.project().skipFlag(3), 1) << "no factor in plan: removed";

        f.dialog.answer((f.dir / "saved.data").string());
        ASSERT_EQ(f.commands.saveData({}), runs::CommandOutcome::Done);
        const std::string saved = readFile(f.dir / "saved.data");
        // The new column has to show up in three places: the file's tag, the project's setting and
        // the log. If the setting stayed at -1, it would no longer describe the file just saved.
        EXPECT_NE(saved.find("#data_skip_col= 11\r\n"), std::string::npos);
        EXPECT_EQ(f.value(item::kSkipCol), "11") << "the settings name the column the flags went to";
        EXPECT_TRUE(f.logged("Skip flags saved in data column 11"));
        const auto rows = dataBlockRows(saved);
        ASSERT_EQ(rows.size(), 3u);
        const double rho[] = {80, 90, 100};
        // Index 9 is column 10 and index 10 is the added column 11. Row 3 must still carry its 100
        // although it has no factor in plan; the flag is the only thing that sets it apart.
        for (std::size_t q = 0; q < 3; ++q) {
            ASSERT_EQ(rows[q].size(), 11u) << q;
            EXPECT_NEAR(std::stod(rows[q][9]), rho[q], 1e-8)
                << "the file's apparent resistivity, row " << q + 1;
            EXPECT_EQ(rows[q][10], q == 2 ? "1" : "0") << q;
        }
    }
}

// Enter on the overwrite question of each save: a file the program read (through the dialog or not) or saved
// is kept; another file the user named is replaced, as before.
TEST(InversionWorkspace, EnterOnTheOverwriteQuestionKeepsAFileTheProgramReadOrSaved) {
    Fixture f(kDataInversionProject);
    const std::string data = f.file("survey.data", surveyText());
    f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
    // Goes past the file dialog on purpose: a file opened by another road must be protected just
    // as well.
    ASSERT_EQ(f.session.loadDataFile(data), LoadResult::Loaded) << "read without the dialog";
    // This file only exists on disk. The program has neither read nor saved it, which makes it the
    // one that may be replaced.
    const std::string config = f.file("start.cnfg", "");
    f.dialog.answer(f.file("read.cnfg", "#CPU_threads= 2\r\n"));
    ASSERT_EQ(f.commands.loadConfiguration(), runs::CommandOutcome::Done);
    const std::string before = readFile(data);
    struct Case {
        std::string path;
        bool saveData; // else Save Configuration
        bool replaced;
    };
    // The order counts. The first save to start.cnfg replaces a file unknown to the program; by
    // the second the program has saved it itself, so the same path is now kept.
    for (const Case &c : {Case{data, true, false}, Case{(f.dir / "read.cnfg").string(), false, false},
                          Case{config, false, true}, Case{config, false, false}}) {
        SCOPED_TRACE(c.path + (c.replaced ? " replaced" : " kept"));
        const std::string held = readFile(c.path);
        // Clearing first makes shown()[0] the question of this case. Enter then takes whichever
        // button the question offers as its default, and that default is what the test is about.
        f.prompt.clear();
        f.prompt.pressEnter();
        f.dialog.answer(c.path);
        const runs::CommandOutcome outcome =
            c.saveData ? f.commands.saveData({false, "0", "0"}) : f.commands.saveConfiguration();
        ASSERT_FALSE(f.prompt.shown().empty());
        EXPECT_EQ(f.prompt.shown()[0].text, c.path + " already exists. Do you want to overwrite it?");
        EXPECT_EQ(outcome, c.replaced ? runs::CommandOutcome::Done : runs::CommandOutcome::Cancelled);
        // The text read before the save is compared with the file after it: unchanged means kept.
        // The start file is empty, so a real save of the configuration is sure to differ from it.
        EXPECT_EQ(readFile(c.path) == held, !c.replaced);
    }
    EXPECT_EQ(readFile(data), before);
}

// The file has no column of calculated values, and noise cannot be added without them. The refusal
// has to come before the target is opened, or an empty file would be left behind.
TEST(ForwardWorkspace, NoiseWithoutCalculatedValuesIsRefusedAndNothingIsWritten) {
    Fixture f(kSurveyDesignProject);
    f.dialog.answer(f.file("field.data", appResText()));
    f.prompt.answer(PromptAnswer::Yes);
    ASSERT_EQ(f.commands.loadData(), runs::CommandOutcome::Done);
    const fs::path target = f.dir / "noisy.data";
    // One dialog answer is given for both saves below.
    f.dialog.answer(target.string());
    // The second text is the constant part and the third the percentage, so this asks for 5
    // percent random noise and no constant.
    EXPECT_EQ(f.commands.saveData({false, "0", "5"}), runs::CommandOutcome::Refused);
    EXPECT_EQ(f.prompt.shown().back().text, runs::kNoCalculatedValues);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(f.logged("saved."));
    // Without noise the loaded data are saved as they are.
    EXPECT_EQ(f.commands.saveData({false, "0", "0"}), runs::CommandOutcome::Done);
    EXPECT_TRUE(fs::exists(target));
}

// The same failure is logged under a different name in each workspace, so a log line shows which
// loader reported it.
TEST(WorkspaceCommands, DataLoadErrorsNameTheWorkspacesLoader) {
    struct Case {
        const char *kind;
        const char *source;
    };
    for (const Case c : {Case{kSurveyDesignProject, "cmdInputScheduleFile"},
                         Case{kDataInversionProject, "funInputScheduleFile"}}) {
        Fixture f(c.kind);
        // The file can be read but has no tags, so the load fails on its content and not on a
        // missing file.
        f.dialog.answer(f.file("plain.txt", "no tags at all\r\n"));
        EXPECT_EQ(f.commands.loadData(), runs::CommandOutcome::Failed);
        EXPECT_TRUE(f.logged(std::string(c.source) + ": Error: No configuration tags found.")) << c.kind;
    }
}

TEST(InversionWorkspace, ADataLoadImportsTheNamedMeshAndASecondLoadIsRefused) {
    Fixture f(kDataInversionProject);
    // The name has a space in it, so the path is found whole only if the quotes around it in the
    // data file are respected.
    const std::string missing = (f.dir / "missing mesh.txt").string();
    f.dialog.answer(
        f.file("survey.data", surveyText() + crlf("#mesh_type= 2-Imported \"" + missing + "\"\n")));
    f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
    // A mesh that cannot be found does not fail the load: the data are in, and the log tells what
    // happened to the mesh.
    ASSERT_EQ(f.commands.loadData(), runs::CommandOutcome::Done);
    EXPECT_TRUE(f.commands.dataLoaded());
    EXPECT_TRUE(f.logged(missing + " file not found. Mesh not imported."));
    EXPECT_TRUE(f.logged("Schedule file survey.data loaded"));
    // The second load is refused because the project already holds data. The user has to close it
    // first, as the message says.
    EXPECT_EQ(f.loadSurvey(), runs::CommandOutcome::Refused);
    EXPECT_EQ(f.prompt.shown().back().text, "Close this Project to load a new schedule file!");
}

// Every open dialog of the data roads carries its own title and filter, whatever an earlier dialog left.
TEST(InversionWorkspace, DataDialogsCarryTheirOwnTitlesAndFilters) {
    // The command is a pointer to a member function, so one loop can run three different commands.
    // Only the start of the filter is listed, as the full filter strings go on after it.
    struct Case {
        const char *kind;
        runs::CommandOutcome (runs::WorkspaceCommands::*command)();
        const char *title, *filterStart;
    } cases[] = {
        {kDataInversionProject, &runs::WorkspaceCommands::loadData, "Load multiple data files",
         "Data file (*.data)|*.data|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|All "
         "Files"},
        {"Survey Design", &runs::WorkspaceCommands::loadData, "Load data file",
         "Schedule (*.schd)|*.schd|Data"},
        {kDataInversionProject, &runs::WorkspaceCommands::loadTopography, "Load topography file",
         "Topography"},
        {"Survey Design", &runs::WorkspaceCommands::loadConfiguration, "Load configuration file", "Config"},
    };
    for (const Case &c : cases) {
        Fixture f(c.kind);
        // Leaves the dialog as an inversion run would, with its own title and filter. A command
        // that forgot to set either one would show these instead.
        f.dialog.title = "Set inversion project folder";
        f.dialog.filter = "Inversion Project Folder (*.*)|*.*|";
        // No answer is queued, so the dialog counts as cancelled and the command ends before it
        // reads a file. The texts it had set are still on record.
        EXPECT_EQ((f.commands.*c.command)(), runs::CommandOutcome::Cancelled) << c.title;
        ASSERT_FALSE(f.dialog.uses().empty());
        EXPECT_EQ(f.dialog.uses().back().title, c.title);
        // rfind with position 0 can only match at the very start, so a result of 0 means that the
        // filter begins with the expected text.
        EXPECT_EQ(f.dialog.uses().back().filter.rfind(c.filterStart, 0), 0u) << f.dialog.uses().back().filter;
    }
}

TEST(InversionWorkspace, SeveralFilesGoToTheDataMergeAndASingleOneLoadsAsBefore) {
    Fixture f(kDataInversionProject);
    std::vector<std::string> handed;
    // The hook answers in two ways here: no value means that the result is not a selection of
    // several files and the normal load goes on; false means that the merge was closed, which
    // cancels the command. A zero character in the text marks a selection of several.
    f.session.setDataMerge([&](const std::string &result) -> std::optional<bool> {
        handed.push_back(result);
        if (result.find('\0') == std::string::npos)
            return std::nullopt;
        return false; // closed without a merge
    });
    // Several files come back as the folder and then the names, separated by zero characters. Each
    // separator is built as a string of its own because a zero inside a literal would end the text
    // there.
    const std::string several =
        f.dir.string() + std::string(1, '\0') + "a.data" + std::string(1, '\0') + "b.data";
    f.dialog.answer(several);
    EXPECT_EQ(f.commands.loadData(), runs::CommandOutcome::Cancelled);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], several);
    EXPECT_FALSE(f.dialog.multiSelect) << "only for this dialog";
    EXPECT_FALSE(f.commands.dataLoaded());
    // A single file is offered to the hook as well, which makes two calls in all, and then loads
    // as usual.
    EXPECT_EQ(f.loadSurvey(), runs::CommandOutcome::Done);
    EXPECT_EQ(handed.size(), 2u);
    EXPECT_TRUE(f.commands.dataLoaded());
}

TEST(InversionWorkspace, TheRunMergesIPWindowsForThisRunOnlyAndRefusesAnExistingFolder) {
    Fixture f(kDataInversionProject);
    ASSERT_EQ(f.loadSurvey(), runs::CommandOutcome::Done);
    ASSERT_EQ(f.session.project().ipWindows(), 3);

    // The answer is held to the survey's three windows: 7 is above them and gives 3, -1 also gives
    // 3, and 2.5 gives 2. An empty answer gives no value.
    struct Case {
        const char *answer;
        std::int16_t merged;
    };
    for (const Case c : {Case{"7", 3}, Case{"-1", 3}, Case{"2.5", 2}, Case{"2", 2}})
        EXPECT_EQ(runs::ipWindowsToMerge(c.answer, 3), c.merged) << c.answer;
    EXPECT_FALSE(runs::ipWindowsToMerge("", 3));

    // Two windows merged: the run's data file holds one IP column.
    auto input = [&](const char *run) {
        // The folder chosen in the dialog gets the ending .ERTprj, and the run's data file lies
        // inside it. Choosing run1 therefore leads to run1.ERTprj/DataInput.data.
        return readFile(f.dir / (std::string(run) + ".ERTprj") / "DataInput.data");
    };
    f.prompt.answer("2");
    f.dialog.answer((f.dir / "run1").string());
    ASSERT_EQ(f.commands.runInversion(true), runs::CommandOutcome::Done);
    EXPECT_NE(input("run1").find("#data_ip_wind_col= 11\r\n"), std::string::npos);
    // One start was recorded, with INV as its last argument. The count is checked again further
    // down to show that the cancelled and the refused run started nothing.
    ASSERT_EQ(f.starter.starts.size(), 1u);
    EXPECT_EQ(f.starter.starts[0].args.back(), "INV");
    EXPECT_EQ(f.dialog.uses().back().title, "Set inversion project folder");

    // A cancelled folder dialog after the merge answer starts nothing.
    f.prompt.answer("2");
    f.dialog.answer(std::nullopt);
    EXPECT_EQ(f.commands.runInversion(true), runs::CommandOutcome::Cancelled);

    // The same folder again: refused, nothing started.
    f.dialog.answer((f.dir / "run1").string());
    EXPECT_EQ(f.commands.runInversion(false), runs::CommandOutcome::Refused);
    EXPECT_EQ(f.prompt.shown().back().text,
              (f.dir / "run1.ERTprj").string() + " already exists. Please create a new project directory");
    EXPECT_EQ(f.starter.starts.size(), 1u);

    // The merge answers were for their own runs: a later inversion without the IP question and a forward
    // run write every IP window in its own column again.
    const struct {
        const char *run;
        std::function<runs::CommandOutcome()> start;
    } later[] = {{"run2", [&] { return f.commands.runInversion(false); }},
                 {"run3", [&] { return f.commands.runForward(); }}};
    // The data tell whether the merge of 2 windows lingers: its single column would again be given
    // as 11. Instead the three windows must have their own headings.
    for (const auto &l : later) {
        f.dialog.answer((f.dir / l.run).string());
        ASSERT_EQ(l.start(), runs::CommandOutcome::Done) << l.run;
        const std::string written = input(l.run);
        EXPECT_EQ(written.find("#data_ip_wind_col= 11\r\n"), std::string::npos) << l.run;
        EXPECT_NE(written.find("\tIP1\tIP2\tIP3\t"), std::string::npos) << l.run;
    }
    // run1, run2 and run3 account for the three starts.
    EXPECT_EQ(f.starter.starts.size(), 3u);
}

// The points lie between z = 2 and z = 7. Items 41 and 42 hold -5 and 0 as the vertical range: 2
// is not below -5, so the lower end stays, while 7 is above 0 and becomes the upper end. The last
// pair of the plot bounds goes from -5 0 to -5 7 in the same way.
TEST(WorkspaceCommands, TopographyWidensTheVerticalRangeAndThePlotBounds) {
    Fixture f(kDataInversionProject);
    // The blanks and the trailing .0 are there on purpose. The values come back as -5 and 7, so
    // the load reads them as numbers and writes them anew.
    setSettingValue(f.session.project(), 41, " -5.0 ");
    setSettingValue(f.session.project(), 42, " 0.0 ");
    setSettingValue(f.session.project(), 51, "1");
    setSettingValue(f.session.project(), item::kPlotBounds, " 0.0 10.0 0.0 10.0 -5.0 0.0 ");
    f.dialog.answer(f.file("hill.topo", crlf("#topo_x_col= 1\n#topo_y_col= 2\n#topo_z_col= 3\n#topo_start\n"
                                             "0 0 2\n10 0 7\n10 10 3\n#topo_end\n")));
    ASSERT_EQ(f.commands.loadTopography(), runs::CommandOutcome::Done);
    EXPECT_EQ(f.value(41), "-5");
    EXPECT_EQ(f.value(42), "7");
    EXPECT_EQ(f.value(item::kPlotBounds), "0 10 0 10 -5 7");
    EXPECT_EQ(f.value(48), "2");
    EXPECT_EQ(f.session.project().txtTopography, "hill.topo loaded");
    EXPECT_TRUE(f.logged("Topography loaded from file hill.topo."));

    // No topography block: nothing of the range is touched.
    f.dialog.answer(f.file("flat.topo", crlf("#topo_x_col= 1\n#topo_y_col= 2\n#topo_z_col= 3\n")));
    EXPECT_EQ(f.commands.loadTopography(), runs::CommandOutcome::Failed);
    // The second file names its columns but has no points, so the range set by the first must stay
    // as it was.
    EXPECT_EQ(f.value(42), "7");
    EXPECT_TRUE(f.logged("flat.topo not loaded"));
}

// The two commands refuse with their own messages while there is no mesh. The second half then
// claims a mesh that was never built, to reach the failure that comes when the model file is
// written.
TEST(WorkspaceCommands, ModelsAreOnlySavedOrShownWhenAMeshExistsAndWasWrittenWhole) {
    Fixture f(kDataInversionProject);
    EXPECT_EQ(f.commands.saveModel(), runs::CommandOutcome::Refused);
    EXPECT_EQ(f.prompt.shown().back().text, "No mesh or model to save!");
    EXPECT_EQ(f.commands.viewModel(), runs::CommandOutcome::Refused);
    EXPECT_EQ(f.prompt.shown().back().text, "No mesh or model to display!");
    // A mesh flag without a mesh: the model file cannot be written, so the viewer is not started.
    f.session.project().meshPresent = true;
    // The box runs from 0 to 10, from 0 to 4 and from -5 to 0, so its centre is 5 2 -2.5. Those
    // three numbers stand in each SECTION line expected below.
    f.session.project().foregroundBox = {0, 10, 0, 4, -5, 0};
    EXPECT_EQ(f.commands.viewModel(), runs::CommandOutcome::Failed);
    // A viewer started now would be told to open a model that was not written whole, so no start
    // may be recorded.
    EXPECT_TRUE(f.starter.starts.empty());
    // The script, written first, shows the inversion's cell values on sections through the box's centre.
    const std::string model = (f.dir / "data" / "ViewMesh.vwer").string();
    // Read in binary, so that the expected text can insist on the line ends exactly as written.
    std::ifstream script(f.dir / "data" / "Temp.vsk", std::ios::binary);
    std::stringstream text;
    text << script.rdbuf();
    EXPECT_EQ(text.str(),
              "FILENAME " + model +
                  "\r\nSPLASHSCREEN 10\r\nELECTRODES 1\r\nSECTION xy 0 0 1 5 2 -2.5 0 2 10 1 0\r\n"
                  "SECTION yz 1 0 0 5 2 -2.5 0 2 10 1 0\r\nSECTION xz 0 1 0 5 2 -2.5 0 2 10 1 0\r\n"
                  "#EXIT\r\n");
}

// Omega is checked first, then the tolerance, and a value that passes is written before the next
// is looked at. A refusal therefore leaves the earlier items changed and the later ones as they
// were.
TEST(ForwardSetup, ValuesAreCheckedInOrderAndTheFacesWrittenAsCodes) {
    Fixture f(kSurveyDesignProject);
    Project &p = f.session.project();
    setSettingValue(p, item::kBoundaryConds, " 1 1 0 2 1 ");
    auto v = runs::forwardSetupValues(p);
    EXPECT_EQ(v.boundaries, (std::array<int, 5>{1, 1, 0, 2, 1}));
    // Faces with a 1 among them offer the virtual source; a set of only 0 and 2 does not.
    EXPECT_TRUE(runs::virtualSourceOffered(v.boundaries));
    EXPECT_FALSE(runs::virtualSourceOffered({0, 2, 0, 2, 0}));

    const std::string oldTolerance = f.value(67);
    // Both ends are excluded: 0 is not positive, and 2 is not below 2.
    for (const char *omega : {"2", "0"}) {
        v.omega = omega;
        EXPECT_EQ(runs::applyForwardSetup(p, v), "Only positive <2 values allowed for Omega!") << omega;
    }
    // The leading number decides, so 1.5x passes as 1.5 and is stored just as typed. The tolerance
    // of 0 then stops the rest, which shows the order: omega is already written and the old
    // tolerance remains.
    v.omega = "1.5x";
    v.tolerance = "0";
    EXPECT_EQ(runs::applyForwardSetup(p, v), "Only positive values allowed for Tolerance!");
    EXPECT_EQ(f.value(66), "1.5x");
    EXPECT_EQ(f.value(67), oldTolerance);
    v.tolerance = "1e-8";
    v.skipUnusedTransmitters = false;
    v.boundaries = {0, 0, 2, 2, 1};
    // No message means that every value was accepted and written. The cleared check box becomes
    // the text 2 in item 69, and the five faces become one line of codes in the order of the
    // array.
    EXPECT_EQ(runs::applyForwardSetup(p, v), std::nullopt);
    EXPECT_EQ(f.value(69), "2");
    EXPECT_EQ(f.value(item::kBoundaryConds), "0 0 2 2 1");
}
