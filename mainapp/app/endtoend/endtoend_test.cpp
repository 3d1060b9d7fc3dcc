// The suite end to end, on a real X server (run under xvfb-run): one Quarvo64 session takes a binary
// instrument file through import, reciprocal check, one removal by criteria, the mesh, inversion through
// VRKmanager and the engine, and the viewer on the inverted model. The run's engine builds its mesh from the
// same mesh settings as the mesh workspace (its script says GENERATEMESH). The session's windows are driven
// by the same controls and commands a user's clicks run; only the file dialogs and boxes answer from scripts.
// The instrument file is written here from the example survey, whose data the engine computed over a
// conductive block in uniform ground, with reciprocals and a few bad data added.
//
// With QUARVO_SHOTS naming a folder, the windows of each step and the viewer's picture are saved there.
#include "engine/testsupport/scratchfolder.h"
#include "mainapp/app/projectwindows.h"
#include "mainapp/fieldimport/binfile_test.h"
#include "mainapp/fieldimport/ui/importwindow.h"
#include "mainapp/qc/ui/reciprocalswindow.h"
#include "mainapp/runs/inversionsetup.h"
#include "mainapp/shell/ui/controls_test.h"
#include "mainapp/shell/ui/mainwindow.h"
#include "mainapp/shell/ui/workform.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "platform/qt/qtprocess.h"
#include "platform/scriptedprompt.h"
#include "platform/settings/inistore.h"
#include "viewer/datafile/vwerreader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SurveyFile {
    std::vector<fieldimport::bintest::Record> records;
    int measured = 0;    // quadrupoles of the survey
    int reciprocals = 0; // reciprocal records added
    int bad = 0;         // records made bad
};

// The example survey as the resistivity meter would have recorded it: one record per quadrupole with the
// positions of its poles, I = 100 mA and V = R I. Every fifth quadrupole is measured again as its reciprocal
// (transmitter and receiver swapped, within 1 % of the first reading, as reciprocity says); three of those
// quadrupoles read five times too high, so that their reciprocals disagree.
SurveyFile instrumentRecords(const std::string &surveyText) {
    std::map<std::pair<std::string, std::string>, std::array<float, 3>> electrodes;
    for (const auto &line : blockLines(surveyText, "#elec_start", "#elec_end")) {
        const auto f = lineFields(line);
        electrodes[{f[0], f[1]}] = {std::stof(f[2]), std::stof(f[3]), std::stof(f[4])};
    }
    SurveyFile survey;
    for (const auto &line : blockLines(surveyText, "#data_start", "#data_end")) {
        const auto f = lineFields(line);
        fieldimport::bintest::Record r;
        for (std::size_t p = 0; p < 4; ++p) {
            const auto &xyz = electrodes.at({f[1 + 2 * p], f[2 + 2 * p]});
            r.x[p] = xyz[0];
            r.y[p] = xyz[1];
            r.z[p] = xyz[2];
        }
        const double resistance = std::stod(f[9]);
        r.current = 100;
        r.potential = static_cast<float>(resistance * r.current);
        const int q = survey.measured++;
        const bool reciprocal = q % 5 == 0;
        if (reciprocal && q % 40 == 20) {
            r.potential *= 5;
            ++survey.bad;
        }
        survey.records.push_back(r);
        if (reciprocal) {
            fieldimport::bintest::Record back = r;
            std::swap(back.x[0], back.x[2]), std::swap(back.x[1], back.x[3]);
            std::swap(back.y[0], back.y[2]), std::swap(back.y[1], back.y[3]);
            std::swap(back.z[0], back.z[2]), std::swap(back.z[1], back.z[3]);
            back.potential = static_cast<float>(resistance * r.current * (q % 10 == 0 ? 1.01 : 0.99));
            survey.records.push_back(back);
            ++survey.reciprocals;
        }
    }
    return survey;
}

bool waitFor(const std::function<bool()> &done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool bmpWhole(const fs::path &path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 6 || bytes.compare(0, 2, "BM") != 0)
        return false;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(static_cast<unsigned char>(bytes[2 + i])) << (8 * i);
    return bytes.size() == size;
}

void shoot(QWidget *widget, const std::string &name) {
    if (const QByteArray folder = qgetenv("QUARVO_SHOTS"); !folder.isEmpty() && widget)
        widget->grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) + ".png");
}

template <class T> T *child(QWidget *parent, const char *name) {
    T *w = parent ? parent->findChild<T *>(name) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

int countLines(const std::string &text, const std::string &start, const std::string &end) {
    return static_cast<int>(blockLines(text, start, end).size());
}

TEST(EndToEnd, InstrumentFileToInvertedModelInTheViewer) {
    const fs::path dir = freshTestFolder("endtoend");
    qputenv("XDG_CONFIG_HOME", (dir / "config").string().c_str());
    qputenv("XDG_DATA_HOME", (dir / "data").string().c_str());

    // The instrument file.
    const SurveyFile survey = instrumentRecords(readFile(QUARVO_EXAMPLES "/survey.data"));
    ASSERT_EQ(survey.measured, 166);
    const fs::path bin = dir / "field.bin";
    fieldimport::bintest::writeFile(bin.string(), fieldimport::bintest::fileBytes(survey.records));
    const int records = static_cast<int>(survey.records.size());

    // One session of Quarvo64, wired as the program wires it, with the programs of build/bin beside it.
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths((dir / "Quarvo64.ini").string());
    quarvo::QtProcessStarter starter;
    shell::ProjectSession session(shell::SessionServices{
        prompt, dialog, paths, starter, QUARVO_BIN, (dir / "data").string(), {}, 2, 0, 22});
    std::vector<std::string> helpOpened;
    shell::MainWindow window(session, shell::Services{{},
                                                      [&](const std::string &path) {
                                                          helpOpened.push_back(path);
                                                          return true;
                                                      },
                                                      {},
                                                      makeProjectWindows});
    window.resize(1280, 960);
    window.show();
    window.newProject("Data Inversion");
    QApplication::processEvents();
    control(window, "cmdHelp")->trigger();
    EXPECT_EQ(helpOpened, std::vector<std::string>{std::string(QUARVO_BIN) + "/QuarvoHelp.html"});

    // Import: File > Import Field Data, the binary format, the import button; the dialog's 3D grid option.
    control(window, "mnuImportData")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(window.projectWindows().import);
    auto *import = dynamic_cast<fieldimportui::ImportWindow *>(window.projectWindows().import->window());
    ASSERT_NE(import, nullptr);
    import->chain().askBinFile = [&](const fieldimport::BinRun &) { fieldimport::BinImportRequest request;
    request.option = fieldimport::BinOption::Grid3D;
    request.binFile = bin.string();
    EXPECT_EQ(import->model()
                  .importBinFile(request, import->chain().arrangement, session.log(), session.prompt())
                  .result,
              fieldimport::BinImportResult::Imported);
};
child<QComboBox>(import, "cmbFileFormat")->setCurrentText("IRIS Syscal Bin");
child<QToolButton>(import, "cmdImport")->click();
QApplication::processEvents();
shoot(import, "1-import-temp-schedule");
child<QPushButton>(import, "cmdOK")->click(); // merge into the project
QApplication::processEvents();
ASSERT_EQ(session.state(), shell::ShellState::DataLoaded) << session.log().text();
Project &project = session.project();
ASSERT_EQ(project.nQuad, records);
ASSERT_EQ(project.nElec, 36);
shoot(import, "2-import-current-schedule");

// Reciprocal check, and its table saved.
auto *reciprocals = qobject_cast<qcui::ReciprocalsWindow *>(window.projectWindows().reciprocals);
ASSERT_NE(reciprocals, nullptr);
reciprocals->show();
reciprocals->runCheck();
QApplication::processEvents();
shoot(reciprocals, "3-reciprocals");
const fs::path table = dir / "reciprocals.txt";
dialog.answer(table.string());
reciprocals->saveTable();
const std::string tableText = readFile(table);
ASSERT_FALSE(tableText.empty());

// One removal: quadrupoles whose reciprocal differs by more than 20 %.
child<QRadioButton>(import, "OptEl_1")->click();
child<QComboBox>(import, "cmbMeas")->setCurrentText("% Rec Diff");
child<QComboBox>(import, "cmbOperator")->setCurrentText(">");
child<QLineEdit>(import, "txtValue")->setText("20");
child<QPushButton>(import, "cmdProcess")->click();
QApplication::processEvents();
int removed = 0;
for (int d = 1; d <= project.nQuad; ++d)
    removed += project.skipFlag(d) != 0 ? 1 : 0;
EXPECT_EQ(removed, 2 * survey.bad) << "each bad datum and its reciprocal";
shoot(import, "4-after-removal");
// The cleaned data saved without the removed data.
child<QCheckBox>(import, "chkRemove")->setChecked(true);
const fs::path cleaned = dir / "cleaned.data";
dialog.answer(cleaned.string());
child<QPushButton>(import, "cmdSave")->click();
EXPECT_EQ(countLines(readFile(cleaned), "#data_start", "#data_end"), records - removed);

// The mesh: Mesh > Make Mesh opens the mesh workspace; Apply, Make Mesh, then View Mesh writes the
// preview model and starts the viewer on it.
control(window, "mnuMakeMesh")->trigger();
QApplication::processEvents();
ASSERT_TRUE(window.projectWindows().mesh);
QWidget *mesh = window.projectWindows().mesh->window();
ASSERT_TRUE(mesh->isVisible());
child<QToolButton>(mesh, "cmdApplySet")->click();
child<QToolButton>(mesh, "cmdMakeMesh")->click();
ASSERT_TRUE(project.meshPresent) << session.log().text();
const int nodes = project.meshNx * project.meshNy * project.meshNz;
EXPECT_GT(nodes, 1000);
EXPECT_LT(nodes, 60000) << "a mesh small enough for a quick run";
shoot(mesh, "5-mesh-workspace");
child<QToolButton>(mesh, "cmdViewMesh")->click();
ViewerGridData preview;
ASSERT_TRUE(readViewerGrid((dir / "data" / "ViewMesh.vwer").string(), preview));
EXPECT_GT(preview.pointCount(), 0u);
EXPECT_LE(preview.pointCount(), std::size_t(nodes)) << "the preview shows the mesh or its foreground";
EXPECT_GT(preview.cellCount(), 0u);

// The inversion: few iterations through the set-up's values, then Run Inversion into a new run folder.
runs::SetupValues setup = runs::inversionSetupValues(project);
setup.texts[75] = "3";
EXPECT_FALSE(runs::applyInversionSetup(project, setup).has_value());
QToolButton *run = child<QToolButton>(window.workForm(), "cmdRunInverse");
ASSERT_NE(run, nullptr);
ASSERT_TRUE(run->isEnabled());
dialog.answer((dir / "survey").string());
run->click();
shoot(&window, "6-main-window");
const fs::path runFolder = dir / "survey.ERTprj";
EXPECT_EQ(countLines(readFile(runFolder / "DataInput.data"), "#data_start", "#data_end"), records - removed);
EXPECT_NE(readFile(runFolder / "InvScript.txt").find("RUNINVERSION"), std::string::npos);
const fs::path log = runFolder / "InvLog.prg", model = runFolder / "InvModelOutput.vwer";
ASSERT_TRUE(waitFor(
    [&] {
        const std::string text = readFile(log);
        return text.find("Inversion Correctly Run") != std::string::npos ||
               text.find("Error") != std::string::npos;
    },
    600))
    << readFile(log);
ASSERT_NE(readFile(log).find("Inversion Correctly Run"), std::string::npos) << readFile(log);
ASSERT_TRUE(waitFor([&] { return fs::exists(runFolder / "InvDataOutput.data"); }, 60));

// The model's lowest resistivity lies in the block (x 9 to 13 m, y 2 to 4 m, 1 to 3 m deep), within a
// cell of its faces.
ViewerGridData grid;
std::string error;
ASSERT_TRUE(readViewerGrid(model.string(), grid, &error)) << error;
ASSERT_FALSE(grid.arrays.empty());
const std::vector<float> &rho = grid.arrays[0];
const std::size_t lowest = std::min_element(rho.begin(), rho.end()) - rho.begin();
double centre[3] = {0, 0, 0};
for (int c = 0; c < 8; ++c)
    for (int a = 0; a < 3; ++a)
        centre[a] += grid.points[3 * std::size_t(grid.corners[8 * lowest + c]) + a] / 8.0;
EXPECT_GE(centre[0], 8.0);
EXPECT_LE(centre[0], 14.0);
EXPECT_GE(centre[1], 1.0);
EXPECT_LE(centre[1], 5.0);
EXPECT_LE(centre[2], -0.5);
EXPECT_GE(centre[2], -3.5);
EXPECT_LT(rho[lowest], 50.0) << "the block is 10 ohm m, the ground 100 ohm m";

// The viewer on the result: Tools > Run 3D Viewer Script file with a section through the block, captured.
const fs::path picture = dir / "model.bmp", script = dir / "model.vsk";
std::ofstream(script) << "FILENAME " << model.string() << "\n"
                      << "SECTION middle 0 1 0 11 3 -2 0 2 10 0 0\nELECTRODES 1\nSCALARBAR 1\n"
                      << "PERSPECTIVE 0\nFP 11 3 -2\nPOV 11 -60 -2\nVIEWUP 0 0 1\nDISTANCE 9\n"
                      << "CAPTUREBMP " << picture.string() << "\nEXIT\n";
dialog.answer(script.string());
control(window, "mnuScript")->trigger();
// The viewer writes the picture while the test waits: it is whole once it holds the size its header gives.
ASSERT_TRUE(waitFor([&] { return bmpWhole(picture); }, 180));
QImage image;
ASSERT_TRUE(image.load(QString::fromStdString(picture.string())));
if (const QByteArray folder = qgetenv("QUARVO_SHOTS"); !folder.isEmpty())
    image.save(QString::fromLocal8Bit(folder) + "/7-viewer.png");
// The section is coloured; its bluest (lowest) cells sit under the middle of the line, below the surface
// (the colour bar at the right is left out).
const int w = image.width(), h = image.height();
ASSERT_GT(w, 300);
long blue = 0, coloured = 0, sumX = 0, sumY = 0;
for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 85 / 100; ++x) {
        const QColor c(image.pixel(x, y));
        if (c.saturation() > 150)
            ++coloured;
        if (c.blue() > 180 && c.red() < 80 && c.green() < 140) {
            ++blue;
            sumX += x;
            sumY += y;
        }
    }
EXPECT_GT(coloured, long(w) * h / 10) << "the section across the picture";
ASSERT_GT(blue, 50) << "the conductive block shows";
EXPECT_NEAR(double(sumX) / blue / w, 0.5, 0.15);
EXPECT_GT(double(sumY) / blue / h, 0.35);
EXPECT_LT(double(sumY) / blue / h, 0.8);

window.closeProject();
if (!::testing::Test::HasFailure()) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
} // namespace

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
