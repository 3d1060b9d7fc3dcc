// The mesh workspace window offscreen on a project with a loaded survey: the data load derives the mesh
// settings through the workspace's defaults, Apply fills the node grids, Make Mesh builds the mesh of the
// mesh library and View Mesh writes the preview into the data folder and starts the viewer with its script.
#include "mainapp/mesh/ui/meshwindow.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/runs/forwardwork.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "platform/scriptedprompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using quarvo::PromptAnswer;
using namespace meshitem;

namespace {

struct RecordingStarter : quarvo::ProcessStarter {
    std::vector<std::vector<std::string>> starts;
    bool start(const std::string &, const std::vector<std::string> &args, const std::string &) override {
        starts.push_back(args);
        return true;
    }
};

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Fixture {
    fs::path dir = freshTestFolder("meshui");
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths{(dir / "Quarvo64.ini").string()};
    RecordingStarter starter;
    shell::ProjectSession session;
    std::unique_ptr<shell::MeshWorkspace> workspace;
    std::unique_ptr<QWidget> window;

    explicit Fixture(const char *kind = kDataInversionProject, const char *dataFolder = "data")
        : session(shell::SessionServices{prompt, dialog, paths, starter, (dir / "bin").string(),
                                         (dir / dataFolder).string()}) {
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "QuarvoViewer") << "#!/bin/sh\n";
        fs::permissions(dir / "bin" / "QuarvoViewer", fs::perms::owner_all);
        session.open(kind);
        workspace = meshui::makeMeshWorkspace(session);
        window.reset(workspace->window());
    }
    ~Fixture() {
        workspace.reset();
        window.reset();
    }
    meshui::MeshWindow &mesh() { return *static_cast<meshui::MeshWindow *>(window.get()); }
    template <class T = QWidget> T *child(const char *name) {
        T *found = window->findChild<T *>(name);
        if (!found)
            throw std::logic_error(std::string("no control ") + name);
        return found;
    }
    std::string text(const char *name) { return child<QLineEdit>(name)->text().toStdString(); }
    void type(const char *name, const char *text) { child<QLineEdit>(name)->setText(text); }
    void click(const char *name) { child<QToolButton>(name)->click(); }
    std::string value(int k) { return settingValue(session.project(), k); }
    void loadSurvey() {
        const fs::path data = dir / "survey.data";
        std::ofstream(data, std::ios::binary) << surveyText();
        prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
        ASSERT_EQ(session.loadDataFile(data.string()), LoadResult::Loaded);
    }
};

} // namespace

TEST(MeshWorkspace, ApplyMakeAndViewMeshOnTheProjectSurvey) {
    Fixture f;
    f.loadSurvey();
    // The load derived the mesh settings through the workspace's defaults; the window shows them.
    f.window->show();
    EXPECT_EQ(f.text("txtSizeX"), numberText(leadingNumber(f.value(kCellX))));
    EXPECT_EQ(f.text("txtXMax"), numberText(leadingNumber(f.value(kXMax))));
    // A long depth shows its leading digits in the narrow box, the whole number in its tool tip.
    const auto *depth = f.child<QLineEdit>("txtDepth");
    EXPECT_EQ(depth->cursorPosition(), 0);
    EXPECT_EQ(depth->toolTip(), depth->text());
    EXPECT_FALSE(f.child("frmMakeMesh")->isVisible());
    EXPECT_FALSE(f.child("cmdViewMesh")->isEnabled());

    QTest::mouseClick(f.child<QLabel>("lblApplySet"), Qt::LeftButton); // the link label runs the command
    ASSERT_TRUE(f.child("frmMakeMesh")->isVisible());
    Project &p = f.session.project();
    const int nx = p.meshX.ub(), ny = p.meshY.ub(), nz = p.meshZ.ub();
    EXPECT_EQ(f.child<QLabel>("lblTotNodes")->text().toStdString(), "Nodes: " + std::to_string(nx * ny * nz));
    EXPECT_EQ(f.child<QTableWidget>("flxgrdDX")->rowCount(), nx);
    EXPECT_TRUE(f.child<QPushButton>("optX")->isChecked());

    // Make Mesh gives the library's mesh of the same axes.
    f.click("cmdMakeMesh");
    EXPECT_TRUE(p.meshPresent);
    EXPECT_EQ(p.meshNx, nx);
    EXPECT_EQ(p.meshNz, nz);
    EXPECT_TRUE(f.child("cmdViewMesh")->isEnabled());
    EXPECT_EQ(f.value(item::kMeshType), "0-Standard");

    f.click("cmdViewMesh");
    const fs::path data = f.dir / "data";
    ASSERT_TRUE(fs::exists(data / "ViewMesh.vwer"));
    const double cx = (leadingNumber(f.value(kXMin)) + leadingNumber(f.value(kXMax))) * 0.5;
    const double cy = (leadingNumber(f.value(kYMin)) + leadingNumber(f.value(kYMax))) * 0.5;
    const double cz = (p.foregroundBox[4] + p.foregroundBox[5]) * 0.5;
    EXPECT_EQ(readFile(data / "Temp.vsk"), previewScript((data / "ViewMesh.vwer").string(), cx, cy, cz));
    ASSERT_EQ(f.starter.starts.size(), 1u);
    EXPECT_NE(f.starter.starts[0].back().find("Temp.vsk"), std::string::npos);
    EXPECT_FALSE(p.modelIp); // the preview's IP model leaves the project's choice alone
}

TEST(MeshWorkspace, ViewerIsNotStartedWithoutAWholeModelFileNorForAnUnsafeFolder) {
    Fixture f;
    f.loadSurvey();
    f.window->show();
    f.click("cmdApplySet");
    f.click("cmdMakeMesh");
    // A model file that cannot be written (a folder holds its name): no viewer, and the failure is logged.
    fs::create_directories(f.dir / "data" / "ViewMesh.vwer");
    f.click("cmdViewMesh");
    EXPECT_TRUE(f.starter.starts.empty());
    bool logged = false;
    for (const auto &run : f.session.log().runs())
        logged = logged || run.text.find("the viewer is not started") != std::string::npos;
    EXPECT_TRUE(logged);

    // A data folder whose name would break the script's file line.
    Fixture g(kDataInversionProject, "da\"ta");
    g.loadSurvey();
    g.window->show();
    g.click("cmdApplySet");
    g.click("cmdMakeMesh");
    g.click("cmdViewMesh");
    EXPECT_TRUE(g.starter.starts.empty());
    EXPECT_FALSE(fs::exists(g.dir / "da\"ta" / "Temp.vsk"));
}

TEST(MeshWorkspace, CheckBoxesStoreAtOnceAndNodeEditsMarkTheMeshUserDefined) {
    Fixture f;
    f.loadSurvey();
    f.window->show();
    // "Grid with topography" then "Add electrodes": update elevation is cleared and disabled.
    f.child<QRadioButton>("optFlat1")->click();
    ASSERT_TRUE(f.child<QCheckBox>("chkUpdateZ")->isEnabled());
    f.child<QCheckBox>("chkUpdateZ")->click();
    EXPECT_EQ(f.value(kUpdateZSurface), "1");
    f.child<QCheckBox>("chkAddElec")->click();
    EXPECT_EQ(f.value(kElecInTopography), "1");
    EXPECT_EQ(f.value(kUpdateZSurface), "2");
    EXPECT_FALSE(f.child<QCheckBox>("chkUpdateZ")->isEnabled());

    // Depth mode shows the depth box in place of the z boxes.
    f.child<QCheckBox>("chkFlatZMesh")->click();
    EXPECT_EQ(f.value(kFlatBottom), "2");
    EXPECT_TRUE(f.child("txtDepth")->isVisible());
    EXPECT_FALSE(f.child("txtZMin")->isVisible());
    f.child<QCheckBox>("chkFlatZMesh")->click();

    f.click("cmdApplySet");
    EXPECT_FALSE(f.child<QPushButton>("optZ")->isEnabled()); // a grid with topography has no Z node grid
    const int before = f.session.project().meshX.ub();
    f.type("txtAddX", "0.123");
    f.child<QPushButton>("cmdInsertX")->click();
    EXPECT_EQ(f.session.project().meshX.ub(), before + 1);
    EXPECT_EQ(f.text("txtAddX"), "");
    f.click("cmdMakeMesh");
    EXPECT_EQ(f.value(item::kMeshType), "1-User-defined");
}

TEST(MeshWorkspace, ModelPartInsertsAndDeletesAnomalies) {
    Fixture f(kSurveyDesignProject);
    f.window->show();
    f.workspace->showMeshPart(true);
    EXPECT_EQ(f.window->windowTitle().toStdString(), "Resistivity and IP Model");
    const char *boxes[] = {"txtX1An", "txtX2An", "txtY1An", "txtY2An", "txtZ1An", "txtZ2An"};
    const char *values[] = {"0", "10", "0", "10", "-5", "0"};
    for (int i = 0; i < 6; ++i)
        f.type(boxes[i], values[i]);
    f.type("txtIPAn", "-1");
    f.type("txtRhoAn", "50");
    f.click("cmdInsert");
    EXPECT_EQ(f.prompt.shown().back().text, "Bad limits or negative value for IP anomaly!");
    EXPECT_EQ(f.value(kResAnomalyCount).find('1'), std::string::npos);
    f.type("txtIPAn", "4");
    f.click("cmdInsert");
    EXPECT_TRUE(f.child<QPushButton>("optIP")->isChecked());
    EXPECT_EQ(f.child<QTableWidget>("flxgrdAnomaly")->rowCount(), 1);
    EXPECT_EQ(f.value(item::kModelIp), "1");
    EXPECT_TRUE(f.session.ipSwitch().ticked());
    EXPECT_EQ(f.text("txtX1An"), "");

    f.child<QPushButton>("optRho")->click();
    auto *grid = f.child<QTableWidget>("flxgrdAnomaly");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 6)->text().toStdString(), "50");
    grid->selectRow(0);
    ASSERT_TRUE(f.child("cmdDelete")->isEnabled());
    f.click("cmdDelete");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(leadingNumber(f.value(kResAnomalyCount)), 0);
    EXPECT_FALSE(f.child("cmdDelete")->isEnabled());

    f.workspace->showMeshPart(false);
    EXPECT_EQ(f.window->windowTitle().toStdString(), "Mesh Workspace");
}

TEST(MeshWorkspace, LoadTopographyWidensTheZRangeOrSaysWhyNot) {
    Fixture f;
    setSettingValue(f.session.project(), kFlatGrid, "2"); // a grid with topography offers the load
    f.window->show();
    const auto write = [&](const char *name, const std::string &text) {
        std::ofstream(f.dir / name, std::ios::binary) << text;
        return (f.dir / name).string();
    };
    const auto progress = [&] {
        std::string all;
        for (const auto &run : f.session.log().runs())
            all += run.text;
        return all;
    };
    // Cancelling writes nothing; a file without tags is refused with its box.
    const std::size_t before = progress().size();
    f.click("cmdLoadTopography");
    EXPECT_EQ(progress().size(), before);
    f.dialog.answer(write("bare.txt", "0 0 1\r\n10 0 2\r\n"));
    f.click("cmdLoadTopography");
    EXPECT_EQ(f.prompt.shown().back().text, "Error: No configuration tags found.");
    EXPECT_NE(progress().find("bare.txt not loaded"), std::string::npos);

    setSettingValue(f.session.project(), kZMin, "-5");
    setSettingValue(f.session.project(), kZMax, "0");
    f.dialog.answer(write("hill.topo", "#topo_x_col= 1\r\n#topo_y_col= 2\r\n#topo_z_col= 3\r\n#topo_start\r\n"
                                       "0 0 -3\r\n10 0 12\r\n#topo_end\r\n"));
    f.click("cmdLoadTopography");
    EXPECT_EQ(f.value(kZMin), "-5");
    EXPECT_EQ(f.value(kZMax), "12");
    EXPECT_EQ(f.value(kFlatGrid), "2");
    EXPECT_EQ(f.text("txtZMax"), "12");
    EXPECT_EQ(f.window->findChild<QPlainTextEdit *>("txtTopography")->toPlainText().toStdString(),
              "hill.topo loaded");
    EXPECT_NE(progress().find("2 total topography data points loaded.\r\nTopography file hill.topo loaded"),
              std::string::npos);
}

TEST(MeshWorkspace, MenuCommandsAskForTheirFilesAndRefuseWithoutAMesh) {
    Fixture f;
    f.loadSurvey();
    f.workspace->exportMesh(ExportedModel::Resistivity);
    EXPECT_EQ(f.prompt.shown().back().text, "No mesh or model to export!");
    EXPECT_TRUE(f.dialog.uses().empty());

    f.window->show();
    f.click("cmdApplySet");
    f.click("cmdMakeMesh");
    const std::string exported = (f.dir / "model.vwer").string();
    f.dialog.answer(exported);
    f.workspace->exportMesh(ExportedModel::Resistivity);
    EXPECT_EQ(f.dialog.uses().back().filter, "Viewer File(*.vwer)|*.vwer|All Files (*.*)|*.*");
    EXPECT_TRUE(fs::exists(exported));
    EXPECT_TRUE(fs::exists(f.dir / "model.cnfg"));
    EXPECT_EQ(f.workspace->importMesh(exported), ImportMeshResult::Imported);

    // After a start model's configuration was read, the export proposed its stem: the configuration written
    // beside the mesh would have replaced it. It proposes the folder alone.
    const std::string startConfig = (f.dir / "start.cnfg").string();
    std::ofstream(startConfig, std::ios::binary) << "not a configuration\r\n";
    f.dialog.answer(startConfig);
    f.workspace->loadStartModel(1);
    f.workspace->exportMesh(ExportedModel::Resistivity); // cancelled
    EXPECT_EQ(f.dialog.uses().back().fileName, f.dir.string() + "/");
    EXPECT_EQ(std::filesystem::file_size(startConfig), 21u);

    // A cancelled dialog does nothing; a missing XYZ file is named.
    const std::size_t shown = f.prompt.shown().size();
    f.workspace->loadStartModel(1);
    f.workspace->importXyzModel();
    EXPECT_EQ(f.prompt.shown().size(), shown);
    f.dialog.answer((f.dir / "none.xyz").string());
    f.workspace->importXyzModel();
    EXPECT_EQ(f.prompt.shown().back().text, (f.dir / "none.xyz").string() + " not found!");
}

// Save Configuration as syscal.cnfg, then the export proposes syscal.vwer, whose configuration beside it is
// the file just saved: Enter on the proposal and Enter on the question kept to replace it. Each question of
// a file the program saved or of the configuration the user did not name starts on No.
TEST(MeshWorkspace, TwoEntersAfterSaveConfigurationKeepTheSavedConfiguration) {
    Fixture f;
    f.loadSurvey();
    f.window->show();
    f.click("cmdApplySet");
    f.click("cmdMakeMesh");
    runs::WorkspaceCommands commands(f.session, runs::Workspace::Inversion);
    const std::string config = (f.dir / "syscal.cnfg").string();
    f.dialog.answer(config);
    ASSERT_EQ(commands.saveConfiguration(), runs::CommandOutcome::Done);
    const std::string saved = readFile(config);
    ASSERT_FALSE(saved.empty());

    const std::string proposed = (f.dir / "syscal.vwer").string();
    f.dialog.answer(proposed); // Enter on the proposal
    f.prompt.clear();
    f.prompt.pressEnter();
    f.workspace->exportMesh(ExportedModel::Resistivity);
    EXPECT_EQ(f.dialog.uses().back().fileName, proposed) << "the proposal follows the last file's stem";
    ASSERT_EQ(f.prompt.shown().size(), 1u);
    EXPECT_EQ(f.prompt.shown()[0].text, config + " already exists. Do you want to overwrite it?");
    EXPECT_EQ(f.prompt.shown()[0].style.startsOn, PromptAnswer::No);
    EXPECT_EQ(readFile(config), saved);
    EXPECT_FALSE(fs::exists(proposed)) << "nothing exported";

    // Save Configuration onto the file it saved asks on No too; Yes replaces it.
    f.dialog.answer(config);
    f.prompt.clear();
    f.prompt.pressEnter();
    EXPECT_EQ(commands.saveConfiguration(), runs::CommandOutcome::Cancelled);
    ASSERT_EQ(f.prompt.shown().size(), 1u);
    EXPECT_EQ(f.prompt.shown()[0].style.startsOn, PromptAnswer::No);
    f.dialog.answer(proposed);
    f.prompt.clear();
    f.prompt.answer(PromptAnswer::Yes);
    f.workspace->exportMesh(ExportedModel::Resistivity);
    EXPECT_EQ(f.prompt.shown().back().text, "Mesh and model correctly exported.");
    EXPECT_TRUE(readFile(proposed).starts_with("# version_info"));
}

TEST(MeshWorkspace, EachFileChoiceCarriesTheTitleOfItsCommand) {
    Fixture f;
    f.loadSurvey();
    f.window->show();
    f.click("cmdApplySet");
    f.click("cmdMakeMesh");
    const std::vector<std::pair<std::function<void()>, std::string>> commands{
        {[&] { f.workspace->loadStartModel(1); }, "Load Resistivity Model"},
        {[&] { f.workspace->loadStartModel(2); }, "Load IP Model"},
        {[&] { f.workspace->importXyzModel(); }, "Import Resistivity/IP Model from XYZ File"},
        {[&] { f.workspace->exportMesh(ExportedModel::Resistivity); }, "Export Mesh and Resistivity Model"},
        {[&] { f.workspace->exportMesh(ExportedModel::IP); }, "Export Mesh and IP Model"},
    };
    for (const auto &[run, title] : commands) {
        // The shared dialog as the mesh import's choice leaves it, cancelled there.
        f.dialog.title = "Import Mesh and Model";
        run();
        ASSERT_FALSE(f.dialog.uses().empty());
        EXPECT_EQ(f.dialog.uses().back().title, title);
    }
}

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
