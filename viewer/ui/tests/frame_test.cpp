// The main window, its panel and panes and the dialogs, driven by their objects and controls under a
// virtual X server; boxes and file dialogs answer from scripts.
#include <cmath>
#include <cstdlib>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVTKOpenGLNativeWidget.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "platform/qt/helpwindow.h"
#include "platform/qt/opener.h"
#include "platform/qt/recordingopener_test.h"
#include "platform/scriptedprompt.h"
#include "viewer/datafile/datafile_fixture_test.h"
#include "viewer/datafile/vwerreader.h"
#include "viewer/ui/cameradialogs.h"
#include "viewer/ui/fileoperationdialog.h"
#include "viewer/ui/insertdialogs.h"
#include "viewer/ui/mainframe.h"
#include "viewer/ui/panel.h"
#include "viewer/ui/sceneview.h"
#include "viewer/ui/splash.h"
#include "viewer/ui/tests/xkeyboard_test.h"
#include <QTextBrowser>

namespace {

using viewerscript::ItemKind;

// With QUARVO_VIEWER_SHOTS naming a folder, the windows a test shows are saved there as pictures.
void saveShot(QWidget &widget, const char *name) {
    // An unset variable gives null and skips the grab. The result of save() is dropped, so a
    // folder that cannot be written costs the picture and not the test.
    if (const char *folder = std::getenv("QUARVO_VIEWER_SHOTS"))
        widget.grab().save(QString(folder) + "/" + name + ".png");
}

// Runs `act` on the modal dialog that the next event loop shows.
template <class Dialog> void whenShown(std::function<void(Dialog &)> act) {
    // The zero timer fires only once an event loop runs, so whenShown must be called before the
    // command that opens the dialog. `act` is captured by value because whenShown has returned by
    // then.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

// Each test gets a fresh main window wired to a scripted prompt and a scripted file dialog, and a
// small model file in the scratch folder. Nothing is loaded yet: a test that needs the model calls
// open() first.
class FrameTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        frame_ = std::make_unique<MainFrame>(&prompt_, &files_);
        frame_->showSplash = false;
        frame_->show();
        // The first array holds i + 1, so 1 to 10 along x, and the second holds twice that. The
        // explicit length 12 keeps the zero byte after the 11 letters in the array's name; a plain
        // literal would stop before it.
        ViewerFileImage image =
            latticeImage(10, 6, 5, 1.0, {std::string("Resistivity\0", 12), "Other"},
                         [](std::size_t a, int i, int, int) { return (a + 1) * (i + 1.0); });
        image.electrodeNumbers = {1, 1, 1, 2};
        image.electrodeXYZ = {0, 0, 0, 10, 0, 0};
        data_ = save("model.vwer", encodeViewerFile(image));
    }
    void TearDown() override {
        // The window goes first, while prompt_ and files_, whose addresses it was given, still
        // exist and before the base class ends the scratch folder's use.
        frame_.reset();
        ScratchFolder::TearDown();
    }
    // Queues the model as the file dialog's answer, runs the open command and reports whether the
    // document now carries that name. It returns a bool so that the caller can stop its own test
    // with ASSERT_TRUE.
    bool open() {
        files_.answer(data_);
        frame_->onOpen();
        return frame_->document().getDataFileName() == data_;
    }
    PostProcessPanel &panel() { return *frame_->panel(); }
    QTreeWidgetItem *entry(ItemKind kind, const std::string &name) { return panel().entry(kind, name); }
    // Looks inside the named pane because panes share object names: the section, iso-surface and
    // volume panes each have a "name" box. The pane must exist, as its pointer is used unchecked;
    // an unknown child comes back as null.
    template <class T> T *child(const char *pane, const char *name) {
        return panel().findChild<QWidget *>(pane)->findChild<T *>(name);
    }
    // Creates the item through the panel and, only when that succeeds, adds its tree entry, so a
    // refused duplicate leaves the tree as it was. The result starts as NoDocument, so a kind that
    // the switch does not handle fails the check against Done.
    void add(ItemKind kind, const std::string &name, ItemResult expected = ItemResult::Done) {
        ItemResult result = ItemResult::NoDocument;
        switch (kind) {
        case ItemKind::Section:
            result = panel().createSection(
                {name, {5, 3, -2}, {0, 0, 1}, SectionMode::ContoursClipped, 10, true, false});
            break;
        case ItemKind::Isosurface:
            result = panel().createIsosurface(name, 4, 10);
            break;
        case ItemKind::Volume:
            result = panel().createVolume(name, 2, 6, 10);
            break;
        case ItemKind::Label:
            result = panel().createLabel(name, {1, 2, 3}, 255, 5);
            break;
        }
        ASSERT_EQ(result, expected) << name;
        if (result == ItemResult::Done)
            panel().addItem(kind, name);
    }

    // A file on the frame's mesh whose first array is `factor` times the frame's file's.
    std::string scaledData(const std::string &name, double factor) {
        // The lattice has the same dimensions as the frame's file, which lets the file operations
        // pair the two cell by cell. With factor 3 the cell at i = 4 holds 15 where the frame's
        // file holds 5.
        return save(name, encodeViewerFile(
                              latticeImage(10, 6, 5, 1.0, {"Scaled"}, [factor](std::size_t, int i, int, int) {
                                  return factor * (i + 1.0);
                              })));
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A file without arrays gives an empty vector, which the caller's
    // comparison of sizes then catches.
    std::vector<float> firstArray(const std::string &file) {
        ViewerGridData grid;
        EXPECT_TRUE(readViewerGrid(file, grid));
        return grid.arrays.empty() ? std::vector<float>{} : grid.arrays[0];
    }

    // Declared before frame_ so that they are also destroyed after it.
    quarvo::ScriptedPrompt prompt_;
    quarvo::ScriptedFileDialog files_;
    std::unique_ptr<MainFrame> frame_;
    std::string data_;
};

TEST_F(FrameTest, FileOperationsDialogNamesABlankPathThenRunsTheChosenOperation) {
    FileOperationDialog dialog(prompt_, files_, frame_.get());
    dialog.show();
    auto *ok = dialog.findChild<QPushButton *>("ok");
    // OK is pressed three times, with one more path filled in each time, so each press gets past
    // the earlier checks and stops at the first path that is still blank.
    ok->click();
    files_.answer(data_);
    dialog.findChild<QPushButton *>("browseFile1")->click();
    ok->click();
    const std::string second = scaledData("three.vwer", 3);
    files_.answer(second);
    dialog.findChild<QPushButton *>("browseFile2")->click();
    ok->click();
    // The count is asserted before the messages are indexed, so a missing one fails here and is
    // not read past the end.
    ASSERT_EQ(prompt_.shown().size(), 3u);
    EXPECT_EQ(prompt_.shown()[0].text, "Insert a valid file name as File1");
    EXPECT_EQ(prompt_.shown()[1].text, "Insert a valid file name as File2");
    EXPECT_EQ(prompt_.shown()[2].text, "Insert a valid output file name");
    EXPECT_EQ(dialog.result(), 0) << "still open";
    EXPECT_EQ(dialog.findChild<QLabel *>("file1")->toolTip().toStdString(), data_);
    EXPECT_EQ(files_.uses()[0].filter, "Data file (*.vwer)|*.vwer|All files (*.*)|*.*|");
    saveShot(dialog, "file_operations");

    // Each operation by its button: x1 = i + 1, x2 = 3 (i + 1).
    const struct {
        const char *button;
        // What the output must hold for a cell whose File1 value is x1. File2 is measured against
        // File1 and the last two results are percentages: for x1 = 5 and x2 = 15 the difference is
        // 10, the relative difference 100 * 10 / 5 = 200 and the ratio 100 * 15 / 5 = 300.
        std::function<double(double)> expected;
    } operations[] = {{"difference", [](double x1) { return 2 * x1; }},
                      {"relativeDifference", [](double) { return 200.0; }},
                      {"ratio", [](double) { return 300.0; }}};
    // File1 and File2 stay chosen from the steps above, so a pass only names its output and picks
    // its button.
    for (const auto &op : operations) {
        const std::string out = path(std::string(op.button) + ".vwer");
        files_.answer(path(op.button)); // typed without an extension
        dialog.findChild<QPushButton *>("browseOutput")->click();
        EXPECT_EQ(dialog.output(), out);
        dialog.findChild<QRadioButton *>(op.button)->click();
        // An accepted dialog is hidden and keeps its result. Both are put back before the next
        // press, otherwise the Accepted of the pass before would satisfy the check below.
        dialog.setResult(0);
        dialog.show();
        ok->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << op.button;
        const std::vector<float> values = firstArray(out);
        // The expectation is worked out from the values read back from File1, not from a cell's
        // index, so the check does not depend on the order in which the cells are stored.
        const std::vector<float> first = firstArray(data_);
        ASSERT_EQ(values.size(), first.size()) << op.button;
        for (std::size_t c = 0; c < values.size(); ++c)
            ASSERT_NEAR(values[c], op.expected(first[c]), 1e-4) << op.button << " cell " << c;
    }
    EXPECT_EQ(prompt_.shown().size(), 3u) << "no message after a written output";

    // An existing output is replaced only when the user agrees.
    prompt_.answer(quarvo::PromptAnswer::No);
    // The model itself is offered as the output because it certainly exists. After the No,
    // output() must still be the path of the last pass, ratio.vwer.
    files_.answer(data_);
    dialog.findChild<QPushButton *>("browseOutput")->click();
    EXPECT_EQ(dialog.output(), path("ratio.vwer"));
    EXPECT_EQ(prompt_.shown().back().text, data_ + " already exists.\nDo you want to replace it?");
}

TEST_F(FrameTest, FileOperationsCommandOpensTheOutputAndAFailureLoadsNothing) {
    ASSERT_TRUE(open());
    const std::string second = scaledData("two.vwer", 2);
    const std::string out = path("ratio.vwer");
    // The answers are used up in the order of the browse clicks in the handler: File1, File2,
    // output.
    files_.answer(data_).answer(second).answer(out);
    whenShown<FileOperationDialog>([](FileOperationDialog &dialog) {
        dialog.findChild<QPushButton *>("browseFile1")->click();
        dialog.findChild<QPushButton *>("browseFile2")->click();
        dialog.findChild<QPushButton *>("browseOutput")->click();
        dialog.findChild<QRadioButton *>("ratio")->click();
        dialog.findChild<QPushButton *>("ok")->click();
    });
    // trigger() returns only after the modal dialog has closed, so everything below it sees the
    // finished operation.
    frame_->findChild<QAction *>("fileOperations")->trigger();
    EXPECT_TRUE(prompt_.shown().empty());
    EXPECT_EQ(frame_->document().getDataFileName(), out);
    EXPECT_EQ(frame_->windowTitle().toStdString(), "Quarvo Viewer - " + out);
    auto *arrays = frame_->findChild<QComboBox *>("arrays");
    // The output carries three arrays: the result first, then the inputs, the second being File2's
    // "Scaled" with its file in front of the name.
    ASSERT_EQ(arrays->count(), 3);
    EXPECT_EQ(arrays->itemText(0), "Operation");
    EXPECT_EQ(arrays->itemText(2), "File2_Scaled");
    // File2 is twice File1 everywhere, so the ratio is 200 percent in each cell and the range
    // shrinks to a single value.
    EXPECT_EQ(frame_->document().getRange(), (std::pair<float, float>{200, 200}));

    // Files on different meshes: the error is shown, the dialog stays, nothing is written or opened.
    const std::string other = save("other.vwer", encodeViewerFile(twoCellImage()));
    const std::string failed = path("failed.vwer");
    // The two-cell model cannot be paired with the lattice. The output name is new, so its absence
    // afterwards shows that the failed operation wrote nothing.
    files_.answer(data_).answer(other).answer(failed);
    whenShown<FileOperationDialog>([this](FileOperationDialog &dialog) {
        dialog.findChild<QPushButton *>("browseFile1")->click();
        dialog.findChild<QPushButton *>("browseFile2")->click();
        dialog.findChild<QPushButton *>("browseOutput")->click();
        dialog.findChild<QPushButton *>("ok")->click();
        EXPECT_TRUE(dialog.isVisible());
        // The successful run above left no message, so the only one here is this failure's.
        ASSERT_EQ(prompt_.shown().size(), 1u);
        EXPECT_EQ(prompt_.shown()[0].text, "Error\nthe two files have different cell counts");
        // The error keeps the dialog open, and Cancel ends its modal loop so that trigger() can
        // return.
        dialog.findChild<QPushButton *>("cancel")->click();
    });
    frame_->findChild<QAction *>("fileOperations")->trigger();
    EXPECT_FALSE(std::filesystem::exists(failed));
    // The document and title still name the first run's output: a failure followed by Cancel must
    // leave the loaded model alone.
    EXPECT_EQ(frame_->document().getDataFileName(), out);
    EXPECT_EQ(frame_->windowTitle().toStdString(), "Quarvo Viewer - " + out);
}

TEST_F(FrameTest, PictureIsPrintedOnceAtTheTopLeftAsLargeAsItFits) {
    // The page allows a scale of 480 / 40 = 12 across and 600 / 30 = 20 down. The smaller one
    // wins, so the picture covers 480 x 360 pixels.
    QImage page(480, 600, QImage::Format_RGB32);
    page.fill(Qt::white);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(SceneView::printPicture(page, picture));
    EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::red));
    // Three pixels inside the lower right corner of the printed area; the next check is two rows
    // below its edge at 360. The last one, near the foot of the page, would turn red if the
    // picture were repeated down the page or placed lower.
    EXPECT_EQ(page.pixelColor(477, 357), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(477, 362), QColor(Qt::white)) << "480 x 360";
    EXPECT_EQ(page.pixelColor(10, 590), QColor(Qt::white));
    EXPECT_FALSE(SceneView::printPicture(page, QImage())) << "no picture, nothing printed";

    ASSERT_TRUE(open());
    const QImage shown = frame_->view()->picture();
    // The widget's size is in logical pixels and the picture's in device pixels, so they agree
    // only after scaling by the device pixel ratio.
    EXPECT_EQ(shown.size(), frame_->view()->size() * frame_->view()->devicePixelRatioF());
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white)) << "the view's background";

    const std::string pdf = path("page.pdf");
    // PDF output lets the print command run without a physical printer and leaves a file to look
    // into.
    frame_->printer().setOutputFormat(QPrinter::PdfFormat);
    frame_->printer().setOutputFileName(QString::fromStdString(pdf));
    frame_->onPrintDirect();
    EXPECT_TRUE(prompt_.shown().empty());
    // A PDF file starts with these five characters. The size check after it rules out a file that
    // holds little more than a header.
    EXPECT_EQ(load(pdf).substr(0, 5), "%PDF-");
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

    // The folder in this path does not exist, so the printer cannot start its output and the
    // command has to report it.
    frame_->printer().setOutputFileName(QString::fromStdString(path("no folder/page.pdf")));
    frame_->onPrintDirect();
    ASSERT_EQ(prompt_.shown().size(), 1u);
    EXPECT_EQ(prompt_.shown()[0].text, "The picture cannot be printed.");
}

TEST_F(FrameTest, PrintPreviewShowsOnePageAndACancelledPrintDialogPrintsNothing) {
    ASSERT_TRUE(open());
    const std::string pdf = path("cancelled.pdf");
    frame_->printer().setOutputFormat(QPrinter::PdfFormat);
    // The printer already points at a file, so any printing by the preview or after the cancelled
    // dialog would leave that file behind.
    frame_->printer().setOutputFileName(QString::fromStdString(pdf));
    // Starts at a value that no page count can have, so a handler that never gets as far as
    // counting fails the check for 1.
    int pages = -1;
    whenShown<QPrintPreviewDialog>([&pages](QPrintPreviewDialog &dialog) {
        auto *preview = dialog.findChild<QPrintPreviewWidget *>();
        ASSERT_NE(preview, nullptr);
        // Has the preview paint its pages, then lets the event loop run for a moment before they
        // are counted.
        preview->updatePreview();
        QTest::qWait(50);
        pages = preview->pageCount();
        saveShot(dialog, "print_preview");
        dialog.reject();
    });
    frame_->findChild<QAction *>("printPreview")->trigger();
    EXPECT_EQ(pages, 1);
    whenShown<QPrintDialog>([](QPrintDialog &dialog) {
        saveShot(dialog, "print_dialog");
        dialog.reject();
    });
    frame_->findChild<QAction *>("print")->trigger();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    bool setUp = false;
    whenShown<QPageSetupDialog>([&setUp, this](QPageSetupDialog &dialog) {
        // Compares addresses: a dialog working on a copy of the printer would show the same
        // settings but change nothing for the next print.
        setUp = dialog.printer() == &frame_->printer();
        saveShot(dialog, "print_setup");
        dialog.reject();
    });
    frame_->findChild<QAction *>("printSetup")->trigger();
    EXPECT_TRUE(setUp) << "the set-up acts on the printer that prints";
}

TEST_F(FrameTest, CommandsShowTheirPromptsInTheStatusBar) {
    // Ties the object name of each action to its command number. The expected texts come from
    // commandPrompt() by that number, so a wrong pairing shows up as a wrong text, and a new
    // command is covered only once it has a row here.
    const struct {
        const char *action;
        int command;
    } commands[] = {{"open", 57601},
                    {"capture", 32784},
                    {"print", 57607},
                    {"printPreview", 57609},
                    {"printSetup", 57606},
                    {"postProcess", 32783},
                    {"select", 32777},
                    {"interact", 32779},
                    {"viewFromX", 32787},
                    {"viewFromY", 32788},
                    {"viewFromZ", 32789},
                    {"centerView", 32790},
                    {"about", 57664},
                    {"exit", 57665},
                    {"toolbarToggle", 59392},
                    {"statusBarToggle", 59393},
                    {"saveScript", 182},
                    {"advancedViewBarToggle", 187},
                    {"viewBarToggle", 188},
                    {"executeScript", 195},
                    {"executeScriptChangingData", 196},
                    {"bigger", 197},
                    {"smaller", 198},
                    {"fileOperations", 32798},
                    {"help", 57667}};
    QStatusBar *bar = frame_->statusBar();
    EXPECT_EQ(bar->currentMessage(), "Ready");
    for (const auto &c : commands) {
        auto *action = frame_->findChild<QAction *>(c.action);
        ASSERT_NE(action, nullptr) << c.action;
        const panellogic::CommandPrompt expected = panellogic::commandPrompt(c.command);
        EXPECT_EQ(action->statusTip().toStdString(), expected.prompt) << c.action;
        // Qt makes up a tool tip from an action's text when none is set, so the tool tip is
        // compared only where the command defines one.
        if (!expected.tooltip.empty()) {
            EXPECT_EQ(action->toolTip().toStdString(), expected.tooltip) << c.action;
        }
        // Sends the status tip as hovering over the action would. A command without a prompt must
        // leave "Ready" standing and not an empty bar.
        action->showStatusText(frame_.get());
        EXPECT_EQ(bar->currentMessage().toStdString(), expected.prompt.empty() ? "Ready" : expected.prompt)
            << c.action;
        // On its own, clearMessage() leaves a QStatusBar with no message, so the "Ready" expected
        // next has to be put back by the frame.
        bar->clearMessage();
        EXPECT_EQ(bar->currentMessage(), "Ready");
    }
    // The lock-key panes follow the keyboard.
    auto *caps = frame_->findChild<QLabel *>("capsLock");
    ASSERT_NE(caps, nullptr);
    ASSERT_NE(frame_->findChild<QLabel *>("numLock"), nullptr);
    ASSERT_NE(frame_->findChild<QLabel *>("scrollLock"), nullptr);
    // The pane is checked only when setCapsLock reports success; elsewhere this part is skipped
    // and does not fail.
    if (setCapsLock(true)) {
        frame_->updateStatusPanes();
        EXPECT_EQ(caps->text(), "CAP");
        // Caps Lock is a state of the X server's keyboard and not of this window, so leaving it on
        // would reach into later tests.
        setCapsLock(false);
        frame_->updateStatusPanes();
        EXPECT_EQ(caps->text(), "");
    }
    QAction *statusToggle = frame_->findChild<QAction *>("statusBarToggle");
    statusToggle->trigger();
    EXPECT_FALSE(bar->isVisible());
    statusToggle->trigger();
    EXPECT_TRUE(bar->isVisible());
    saveShot(*frame_, "frame");
}

TEST_F(FrameTest, HelpOpensTheViewersGuidePageOrSaysItCannot) {
    QAction *help = frame_->findChild<QAction *>("help");
    ASSERT_NE(help, nullptr);
    {
        // The recorder lives only inside this block, so it is gone before the second half puts
        // another opener in its place.
        quarvo::testing::RecordingOpener opener;
        help->trigger();
        EXPECT_EQ(opener.opened(), QStringList{quarvo::besideProgram("QuarvoViewer.html")});
    }
    EXPECT_TRUE(prompt_.shown().empty());
    quarvo::testing::MissingOpener none;
    // Without an opener the page shows in the viewer's own help window.
    help->trigger();
    EXPECT_TRUE(prompt_.shown().empty());
    // The missing opener is no error for the user: no message appears, and the same page is shown
    // by the program's own window.
    ASSERT_TRUE(quarvo::helpWindow()->isVisible());
    EXPECT_EQ(quarvo::helpWindow()->browser()->source().toLocalFile(),
              quarvo::besideProgram("QuarvoViewer.html"));
    // The help window is reached through a free function and not through the fixture, so the test
    // closes it itself.
    quarvo::helpWindow()->close();
}

TEST_F(FrameTest, OpenShowsThePanelAndABadFileKeepsTheSceneWithAMessage) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(frame_->windowTitle().toStdString(), "Quarvo Viewer - " + data_);
    // A marker in the scene: if the failed load cleared the document or the tree, one of the two
    // lookups below would come back null.
    add(ItemKind::Section, "kept");
    const std::string bad = save("bad.vwer", "ERT but not a viewer file");
    files_.answer(bad);
    frame_->onOpen();
    ASSERT_EQ(prompt_.shown().size(), 1u);
    // rfind with position 0 tests for a prefix. The message goes on with the reason, which this
    // test leaves open.
    EXPECT_EQ(prompt_.shown()[0].text.rfind("Can't open the file:\n" + bad, 0), 0u);
    EXPECT_NE(frame_->services().findSection("kept"), nullptr);
    EXPECT_NE(entry(ItemKind::Section, "kept"), nullptr);
    EXPECT_EQ(frame_->document().getDataFileName(), data_);
    EXPECT_EQ(frame_->windowTitle().toStdString(), "Quarvo Viewer - " + data_);
}

TEST_F(FrameTest, ScriptOnADamagedModelSaysWhyAndRunsNoSection) {
    ASSERT_TRUE(open());
    // The damaged model's own script, its data file named by full path.
    std::string text = load(QUARVO_VIEWER_TESTDATA "/viewer-section-crash.vsk");
    const std::string model = QUARVO_VIEWER_TESTDATA "/viewer-section-crash.vwer";
    // Replaces the first line up to its line break, which stays. The script is run from the
    // scratch folder, where the model is not beside it, so the line has to give the full path.
    text.replace(0, text.find('\n'), "FILENAME " + model);
    files_.answer(save("crash.vsk", text));
    frame_->onExecuteScript(false);
    ASSERT_EQ(prompt_.shown().size(), 1u);
    EXPECT_EQ(prompt_.shown()[0].text,
              "Can't find the file:\n" + model + "\na node coordinate is not a finite number");
    EXPECT_EQ(frame_->document().getDataFileName(), data_) << "the scene before stays";
    // The script goes on to create sections. After the failed load they must not be put on the
    // model that is still open.
    EXPECT_EQ(frame_->document().sections().count(), 0u);
}

TEST_F(FrameTest, LoadTicksTheElectrodesBoxAndTheFileMenuHasNoCaptureEntry) {
    ASSERT_TRUE(open());
    // The first top-level entry holds, in this order, the scalar bar, the axes, the electrodes and
    // the sections. Other tests rely on the same positions, and the text check below guards the
    // index used here.
    QTreeWidgetItem *electrodes = panel().tree()->topLevelItem(0)->child(2);
    ASSERT_EQ(electrodes->text(0), "Electrodes");
    EXPECT_TRUE(frame_->view()->getShow(DisplayFlag::Electrodes));
    EXPECT_EQ(electrodes->checkState(0), Qt::Checked);
    QMenu *file = frame_->menuBar()->actions()[0]->menu();
    for (QAction *a : file->actions())
        EXPECT_NE(a->objectName(), "capture");
    // The action must still sit in the toolbar: only its menu entry is unwanted, not the command.
    EXPECT_NE(frame_->findChild<QToolBar *>("mainToolBar")
                  ->actions()
                  .indexOf(frame_->findChild<QAction *>("capture")),
              -1)
        << "the toolbar keeps its button";
}

TEST_F(FrameTest,
       ColoursSpanTheForegroundOfEveryArrayWhileTheDataBoxesKeepTheWholeRangeAndThePanelStaysOnScreen) {
    // Values growing with depth through the whole foreground, extreme values in the pads.
    files_.answer(save("padded.vwer", encodeViewerFile(paddedDepthImage())));
    frame_->onOpen();
    ASSERT_EQ(frame_->document().getDataFileName(), path("padded.vwer"));
    const auto box = [this](const char *name) { return panel().findChild<QLineEdit *>(name)->text(); };
    // The data boxes show the whole array with its pads, the displayed boxes only the foreground.
    // Colours stretched over 0.01 to 10000 would leave the survey's 5 to 95 within about one
    // percent of a linear scale.
    EXPECT_EQ(box("dataMin"), "0.01");
    EXPECT_EQ(box("dataMax"), "10000.00");
    EXPECT_EQ(box("displayedMin"), "5.00");
    EXPECT_EQ(box("displayedMax"), "95.00");
    EXPECT_EQ(frame_->document().getRange(), (std::pair<float, float>{5, 95}));
    // The second array is twice the first, so its foreground runs from 10 to 190. The displayed
    // range must follow the chosen array and not stay at 5 to 95.
    frame_->chooseArray(1);
    EXPECT_EQ(box("dataMin"), "0.02");
    EXPECT_EQ(box("displayedMin"), "10.00");
    EXPECT_EQ(box("displayedMax"), "190.00");
    EXPECT_EQ(frame_->document().getRange(), (std::pair<float, float>{10, 190}));

    // Pending show and move events are handled first, so that the window positions read below are
    // the final ones.
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(panel().frameGeometry())) << "title bar and all inside the screen";
    const QPoint viewTopLeft = frame_->view()->mapToGlobal(QPoint(0, 0));
    // manhattanLength() adds the horizontal and vertical offsets, so together they may come to 40
    // pixels at most.
    EXPECT_LE((panel().frameGeometry().topLeft() - viewTopLeft).manhattanLength(), 40)
        << "over the view's corner";
}

TEST_F(FrameTest, TheRangeBoxesShowSmallAndLargeValuesWithTheirSignificantDigits) {
    // Chargeabilities of a few 1e-5 and a resistivity array that reaches 2.5e8.
    files_.answer(
        save("tiny.vwer", encodeViewerFile(latticeImage(10, 6, 5, 1.0, {"Chargeability", "Resistivity"},
                                                        [](std::size_t a, int i, int, int) {
                                                            // The first array alternates between 4.7e-05 and
                                                            // 9.4e-05 along x; two fixed decimals would show
                                                            // both as 0.00. The second is 2.5e8 in the first
                                                            // column and 1.5e7 elsewhere, too long for plain
                                                            // digits.
                                                            return a == 0 ? 4.7e-05 * (1 + i % 2)
                                                                          : (i == 0 ? 2.5e8 : 1.5e7);
                                                        }))));
    frame_->onOpen();
    ASSERT_EQ(frame_->document().getDataFileName(), path("tiny.vwer"));
    const auto box = [this](const char *name) { return panel().findChild<QLineEdit *>(name)->text(); };
    EXPECT_EQ(box("dataMin"), "4.7e-05");
    EXPECT_EQ(box("dataMax"), "9.4e-05");
    const auto [low, high] = frame_->document().getRange();
    // The text is turned back into a number and compared with the document's range, so the digits
    // shown must be enough to reproduce the float, whatever the notation.
    EXPECT_FLOAT_EQ(box("displayedMin").toFloat(), low) << box("displayedMin").toStdString();
    EXPECT_FLOAT_EQ(box("displayedMax").toFloat(), high) << box("displayedMax").toStdString();
    frame_->chooseArray(1);
    EXPECT_EQ(box("dataMin"), "1.5e+07");
    EXPECT_EQ(box("dataMax"), "2.5e+08");
}

TEST_F(FrameTest, ANewModelIsFramedOnItsForegroundBesideThePanelWhateverTheRemoteElectrode) {
    // A remote electrode 1.5 km away must not make the survey a dot, and the panel over the view's
    // left corner must not cover it.
    ViewerFileImage image = paddedDepthImage();
    // An electrode takes two numbers and three coordinates, so both lists must grow together. This
    // one stands at x = 1500, while the foreground is only 8 wide.
    image.electrodeNumbers.insert(image.electrodeNumbers.end(), {2, 1});
    image.electrodeXYZ.insert(image.electrodeXYZ.end(), {1500, 2, 0});
    files_.answer(save("remote.vwer", encodeViewerFile(image)));
    frame_->onOpen();
    ASSERT_EQ(frame_->document().getDataFileName(), path("remote.vwer"));
    // The panel and the view must have their final places before the redraw, since the framing
    // depends on the covered strip and on the view's size.
    QApplication::processEvents();
    frame_->view()->redraw();
    vtkRenderer *renderer = frame_->view()->renderer();
    // The size is taken from the render window and not from the widget, because the projected
    // corners below are in the render window's pixels.
    const int width = frame_->view()->renderWindow()->GetSize()[0];
    const int height = frame_->view()->renderWindow()->GetSize()[1];
    const int covered = frame_->view()->coveredLeft();
    EXPECT_GT(covered, 100) << "the panel keeps to the view's left corner";
    // Starts with the extremes swapped, so the first corner replaces both. The loops then project
    // the eight corners of the foreground box, 8 x 4 x 10 in size.
    double left = width, right = 0;
    for (const double x : {0.0, 8.0})
        for (const double y : {0.0, 4.0})
            for (const double z : {-10.0, 0.0}) {
                renderer->SetWorldPoint(x, y, z, 1);
                renderer->WorldToDisplay();
                // VTK hands out a pointer to the renderer's own display point, which the next
                // projection overwrites, so it is read at once.
                const double *d = renderer->GetDisplayPoint();
                left = std::min(left, d[0]);
                right = std::max(right, d[0]);
                EXPECT_GE(d[1], 0);
                EXPECT_LE(d[1], height);
            }
    EXPECT_GE(left, covered) << "clear of the panel";
    EXPECT_LE(right, width);
    // In a view 1000 pixels wide with 200 covered, the survey must span more than 200. Framed with
    // the remote electrode it would take about 8 / 1500 of the width, a few pixels.
    EXPECT_GT(right - left, (width - covered) / 4.0) << "the survey fills the free part of the view";
}

TEST_F(FrameTest, AnArrowKeyIgnoredByItsWidgetMovesTheCameraOnceByTenUnits) {
    ASSERT_TRUE(open());
    frame_->activateWindow();
    // Keyboard focus counts only in the active window; without this wait focusWidget() could still
    // be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    // A label ignores keys, so the press goes on to its parents.
    auto *pane = frame_->findChild<QLabel *>("cameraPane");
    pane->setFocusPolicy(Qt::StrongFocus);
    pane->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pane);
    const Vec3f p = frame_->view()->getPosition(), f = frame_->view()->getFocalPoint(),
                u = frame_->view()->getViewUp();
    Vec3f d{f[0] - p[0], f[1] - p[1], f[2] - p[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float &c : d)
        c /= length;
    // The view's right direction is the unit view direction crossed with the up vector. Looking
    // along +y with z up, d = (0, 1, 0) and u = (0, 0, 1) give r = (1, 0, 0).
    const Vec3f r{d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    QTest::keyClick(pane, Qt::Key_Left);
    // The left arrow must shift the position by 10 against r. Were the key handled again on its
    // way up through the parents, the shift would be 20 and the check would fail.
    const Vec3f moved = frame_->view()->getPosition();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(moved[i], p[i] - 10 * r[i], 1e-3) << i;
}

TEST_F(FrameTest, SelectionModeClicksNeverTurnTheCamera) {
    ASSERT_TRUE(open());
    SceneView *view = frame_->view();
    view->setSelectionMode();
    const Vec3f before = view->getPosition();
    const QPoint corner(5, 5), elsewhere(200, 150); // empty background, then a drag
    // The press hits nothing, which in selection mode brings up the message and must not start a
    // rotation.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, corner);
    ASSERT_EQ(prompt_.shown().size(), 1u);
    EXPECT_EQ(prompt_.shown()[0].text, "You are in selection mode.\nDisable it to enable interaction.");
    // Built by hand so that the event says the left button is held, which is what makes a move a
    // drag.
    QMouseEvent drag(QEvent::MouseMove, elsewhere, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, elsewhere);
    // A move with no button down. If the interactor had been given the press without the release,
    // it would still be rotating and would turn the camera now.
    QMouseEvent hover(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &hover);
    // Compared without a tolerance, since nothing may have touched the camera at all.
    EXPECT_EQ(view->getPosition(), before);
}

TEST_F(FrameTest, EnterAndLeavingTheCountAndTicksBoxesActOnceEach) {
    ASSERT_TRUE(open());
    add(ItemKind::Section, "s");
    panel().setColorScale(1);
    // A range of 1 to 1000 tells the two rules for the values apart: four evenly spaced ones are
    // 999 / 3 = 333 apart, while those of colour scale 1 go up by a factor of 10.
    frame_->setRange(1, 1000);
    panel().select(panel().tree()->topLevelItem(0)->child(3)); // "Sections": the contour values
    child<QRadioButton>("contourValuesPane", "userDefined")->click();
    auto *count = child<QLineEdit>("contourValuesPane", "count");
    auto *list = child<QListWidget>("contourValuesPane", "values");
    // Reads the list back as whole numbers, so the decimals that the list shows do not matter.
    const auto levels = [list] {
        std::vector<double> v;
        for (int i = 0; i < list->count(); ++i)
            v.push_back(std::round(list->item(i)->text().toDouble()));
        return v;
    };
    count->setText("4");
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(levels(), (std::vector<double>{1, 334, 667, 1000})) << "Enter: evenly spaced";
    // Emitted directly, which runs the leaving of the box without having to move the focus.
    emit count->editingFinished(); // the box loses the focus
    EXPECT_EQ(levels(), (std::vector<double>{1, 10, 100, 1000})) << "leaving: the colour scale's rule";

    panel().select(panel().tree()->topLevelItem(0)->child(1)); // "Axes"
    auto *minX = child<QLineEdit>("axesPane", "minX");
    auto *maxX = child<QLineEdit>("axesPane", "maxX");
    auto *ticks = child<QLineEdit>("axesPane", "ticksX");
    auto *step = child<QLineEdit>("axesPane", "stepX");
    minX->setText("0");
    maxX->setText("100");
    ticks->setText("5");
    emit ticks->editingFinished();
    // The step is the range divided by the gaps between ticks, one fewer than the ticks: 100 / 4 =
    // 25 for five, 100 / 2 = 50 for three and 100 / 6 = 16.67 for seven.
    ASSERT_EQ(step->text(), "25");
    ticks->setText("3");
    QTest::keyClick(ticks, Qt::Key_Return);
    // Enter and leaving the box do different things: Enter sends the count to the document, and
    // the step box is worked out again only afterwards.
    EXPECT_EQ(frame_->document().getAxisLabels()[0], 3) << "Enter applies the count";
    EXPECT_EQ(step->text(), "25") << "the step waits for the box to lose the focus";
    emit ticks->editingFinished();
    EXPECT_EQ(step->text(), "50");
    // A long step shows its leading digits in the narrow box, the whole number in its tool tip.
    ticks->setText("7");
    emit ticks->editingFinished();
    EXPECT_EQ(step->text(), "16.6666666666667");
    // With the cursor at the end a line edit would scroll to the last digits; at 0 the leading
    // ones stay in sight.
    EXPECT_EQ(step->cursorPosition(), 0);
    EXPECT_EQ(step->toolTip(), step->text());

    // The size sliders of the electrodes and label panes carry their captions.
    for (const char *pane : {"electrodesPane", "labelPane"}) {
        const char *names[3] = {"sizeMin", "sizeDefault", "sizeMax"};
        const char *texts[3] = {"min", "default", "max"};
        for (int i = 0; i < 3; ++i) {
            auto *caption = child<QLabel>(pane, names[i]);
            ASSERT_NE(caption, nullptr) << pane << " " << names[i];
            EXPECT_EQ(caption->text(), texts[i]);
        }
    }
}

TEST_F(FrameTest, ItemsOfEachKindAreAddedRenamedAndDeletedThroughThePanel) {
    ASSERT_TRUE(open());
    add(ItemKind::Section, "a");
    add(ItemKind::Section, "c");
    add(ItemKind::Section, "b");
    // The refused duplicate must not show up in the tree, so the count below stays at 3.
    add(ItemKind::Section, "b", ItemResult::NameInUse);
    QTreeWidgetItem *sections = panel().category(ItemKind::Section);
    ASSERT_EQ(sections->childCount(), 3);
    // Added as a, c, b, so only sorting puts b in the middle; in order of insertion c would stand
    // there.
    EXPECT_EQ(sections->child(1)->text(0), "b") << "sorted insertion";
    EXPECT_EQ(sections->child(1)->checkState(0), Qt::Checked);
    // Adding an item also selects it, ticks it and its category, and turns on the display flag
    // that shows the category in the view.
    EXPECT_TRUE(sections->child(1)->isSelected());
    EXPECT_EQ(sections->checkState(0), Qt::Checked);
    EXPECT_TRUE(frame_->view()->getShow(DisplayFlag::Sections));

    // Rename by the section pane's name box, with the entry selected.
    auto *name = child<QLineEdit>("sectionPane", "name");
    EXPECT_EQ(name->text(), "b");
    // The new name still sorts between a and c, so the entry can be found at the same index
    // afterwards.
    name->setText("b renamed");
    emit name->editingFinished();
    EXPECT_NE(frame_->services().findSection("b renamed"), nullptr);
    EXPECT_EQ(sections->child(1)->text(0), "b renamed");

    for (ItemKind kind : {ItemKind::Isosurface, ItemKind::Volume, ItemKind::Label}) {
        add(kind, "one");
        const char *pane = kind == ItemKind::Isosurface ? "isosurfacePane"
                           : kind == ItemKind::Volume   ? "volumePane"
                                                        : "labelPane";
        // The label pane's box is called "text" where the other panes have "name", but an edit
        // there renames the entry in the same way.
        auto *box = child<QLineEdit>(pane, kind == ItemKind::Label ? "text" : "name");
        ASSERT_EQ(box->text(), "one") << pane;
        box->setText("two");
        emit box->editingFinished();
        ASSERT_NE(entry(kind, "two"), nullptr) << pane;
        // Delete works on the selected entry, so the renamed one is selected explicitly first.
        panel().select(entry(kind, "two"));
        panel().findChild<QPushButton *>("delete")->click();
        EXPECT_EQ(panel().category(kind)->childCount(), 0) << pane;
    }
    // The counts come from the services, which shows that the items themselves are gone and not
    // just their tree entries.
    EXPECT_EQ(frame_->services().getIsosurfaceCount() + frame_->services().getVolumeCount() +
                  frame_->services().getLabelCount(),
              0);
    panel().select(sections);
    panel().findChild<QPushButton *>("delete")->click();
    EXPECT_EQ(sections->childCount(), 3) << "a category is never deleted";
}

TEST_F(FrameTest, ScalarBarIsRefusedWithoutAnItem) {
    ASSERT_TRUE(open());
    QTreeWidgetItem *bar = panel().tree()->topLevelItem(0)->child(0);
    ASSERT_EQ(bar->text(0), "Scalar bar");
    // Ticking the box is what asks for the scalar bar. The refusal has to untick it again, so that
    // the tree and the display flag agree.
    bar->setCheckState(0, Qt::Checked);
    ASSERT_EQ(prompt_.shown().size(), 1u);
    EXPECT_EQ(prompt_.shown()[0].text, "Insert a section, an iso-surface or a volume before.");
    EXPECT_EQ(bar->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(frame_->view()->getShow(DisplayFlag::ScalarBar));
    add(ItemKind::Isosurface, "i");
    bar->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(frame_->view()->getShow(DisplayFlag::ScalarBar));

    // The top label stands clear of the title: the title's text rows, blank rows, then the top
    // label's, which stands at the bar's top (a tenth of the view down), right of the bar.
    const QImage picture = frame_->view()->picture();
    const auto textRow = [&picture](int y) {
        // Looks only to the right of the bar, from 91 percent of the width plus 20 pixels: from
        // column 930 in a picture 1000 wide. A row counts as text once one clearly blue pixel is
        // found.
        for (int x = picture.width() * 91 / 100 + 20; x < picture.width(); ++x) {
            const QColor c(picture.pixel(x, y));
            if (c.blue() > 120 && c.red() < 120 && c.green() < 120)
                return true;
        }
        return false;
    };
    // The search is limited to the top third, so the loops end even when no text is drawn.
    const int end = picture.height() / 3;
    int y = 0;
    while (y < end && !textRow(y))
        ++y;
    while (y < end && textRow(y)) // the title
        ++y;
    const int titleEnd = y;
    while (y < end && !textRow(y))
        ++y;
    // y walks down past the blank rows, the title and the gap, and stops at the next text. The
    // rows since titleEnd are therefore the height of the gap.
    EXPECT_GE(y - titleEnd, 3) << "blank rows between the title and the top label";
    // In a picture 600 rows high the label must start above row 90. Had no label been found, y
    // would have stopped at row 200 and failed here too.
    EXPECT_LT(y, picture.height() * 15 / 100) << "the next text is the top label, not the second one";
}

TEST_F(FrameTest, SectionPaneStepsAndTurnsByOneHundredthAndFiveDegrees) {
    ASSERT_TRUE(open());
    add(ItemKind::Section, "s");
    child<QPushButton>("sectionPane", "stepForward")->click();
    // One step is a hundredth of the extent along the normal, 5 / 100 = 0.05, and takes the
    // section from -2 to -1.95.
    EXPECT_FLOAT_EQ(frame_->services().findSection("s")->origin[2], -1.95f) << "z extent 5";
    EXPECT_EQ(child<QLineEdit>("sectionPane", "position")->text(), "-1.9500");
    child<QRadioButton>("sectionPane", "vertical")->click();
    // The vertical setting replaces the normal, and from then on the same step buttons turn the
    // section: one step back goes from 45 to 40 degrees.
    EXPECT_EQ(frame_->services().findSection("s")->normal, (Vec3f{1, -1, 0}));
    EXPECT_EQ(child<QLineEdit>("sectionPane", "angle")->text(), "45");
    child<QPushButton>("sectionPane", "stepBack")->click();
    EXPECT_EQ(child<QLineEdit>("sectionPane", "angle")->text(), "40");
}

TEST_F(FrameTest, InsertSectionDialogNamesAndRefusals) {
    {
        InsertSectionDialog dlg(panel());
        EXPECT_EQ(dlg.name(), "sez1");
        dlg.okPressed();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        ASSERT_EQ(prompt_.shown().size(), 1u);
        EXPECT_EQ(prompt_.shown()[0].text, "It is necessary to load some data first.");
    }
    ASSERT_TRUE(open());
    add(ItemKind::Section, "sez1");
    add(ItemKind::Section, "sez3");
    InsertSectionDialog dlg(panel());
    // With sez1 and sez3 taken the proposal is sez4; the free number 2 is not filled in.
    EXPECT_EQ(dlg.name(), "sez4");
    // The same dialog is used for all three attempts: a refusal only shows its message and leaves
    // the name open to correction.
    dlg.findChild<QLineEdit *>("name")->setText("sez1");
    dlg.okPressed();
    EXPECT_EQ(prompt_.shown().back().text, "This name is already in use.");
    dlg.findChild<QLineEdit *>("name")->setText("");
    dlg.okPressed();
    EXPECT_EQ(prompt_.shown().back().text, "It is necessary to insert a name.");
    dlg.findChild<QLineEdit *>("name")->setText("new");
    dlg.okPressed();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const SectionItem *s = frame_->services().findSection("new");
    ASSERT_NE(s, nullptr);
    // No position was entered, so these are the dialog's defaults: a horizontal section through
    // the middle of the grid, which is 10 wide in x.
    EXPECT_EQ(s->normal, (Vec3f{0, 0, 1}));
    EXPECT_FLOAT_EQ(s->origin[0], 5) << "the grid's centre";
}

TEST_F(FrameTest, SavedScriptRunBackGivesTheSameScene) {
    ASSERT_TRUE(open());
    // The name contains a space on purpose: it has to come back from the script as one name and
    // not as two words.
    add(ItemKind::Section, "two words");
    add(ItemKind::Isosurface, "iso");
    add(ItemKind::Volume, "vol");
    add(ItemKind::Label, "here");
    float levels[3] = {2, 4, 8};
    frame_->document().sections().setUserContourValues(true);
    frame_->document().sections().setContourValues(3, levels);
    frame_->setRange(1.5f, 9.5f);
    frame_->setShow(DisplayFlag::CubeAxes, true);
    frame_->setShow(DisplayFlag::AxisTicks, false);
    frame_->setAxes({3, 4, 6}, 2, 0x00112233, 4);
    frame_->saveNamedView("front", {1, 2, 3}, {4, 5, 6}, {0, 0, 1});
    frame_->setPerspective(false);
    frame_->setFocalPoint({5, 3, -2});
    frame_->setPosition({5, -50, -2});
    frame_->setViewUp({0, 0, 1});
    frame_->setParallelScale(7.25f);
    frame_->setShow(DisplayFlag::ScalarBar, true);
    frame_->setShow(DisplayFlag::Electrodes, false);
    // Only a bare name is answered, so the save command has to add .vsk itself.
    files_.answer(path("saved"));
    frame_->onSaveScript();
    const std::string script = path("saved.vsk");
    ASSERT_TRUE(std::filesystem::exists(script)) << "extension appended";
    const std::string text = frame_->scriptText();

    // A second window with its own scripts and no model: whatever it shows after the run can only
    // have come from the saved script.
    quarvo::ScriptedPrompt prompt2;
    quarvo::ScriptedFileDialog files2;
    MainFrame other(&prompt2, &files2);
    other.show();
    files2.answer(script);
    other.onExecuteScript(false);
    EXPECT_EQ(other.windowTitle().toStdString(), "Quarvo Viewer - " + script);
    EXPECT_NE(other.panel()->entry(ItemKind::Section, "two words"), nullptr);
    EXPECT_NE(other.panel()->entry(ItemKind::Label, "here"), nullptr);
    EXPECT_EQ(other.document().sections().contourValueCount(), 3);
    EXPECT_EQ(other.document().sections().contourValues()[2], 8);
    EXPECT_EQ(other.document().getRange(), (std::pair<float, float>{1.5f, 9.5f}));
    EXPECT_EQ(other.document().getAxisLabels(), (std::array<int, 3>{3, 4, 6}));
    EXPECT_EQ(other.document().getAxisFontSize(), 4);
    EXPECT_FALSE(other.view()->getShow(DisplayFlag::AxisTicks));
    SavedView view;
    EXPECT_TRUE(other.document().findSavedView("front", view));
    EXPECT_EQ(other.view()->getPosition(), (Vec3f{5, -50, -2}));
    EXPECT_FLOAT_EQ(other.view()->getParallelScale(), 7.25f);
    EXPECT_TRUE(other.view()->isParallelProjection());
    EXPECT_TRUE(other.view()->getShow(DisplayFlag::ScalarBar));
    EXPECT_EQ(other.panel()->tree()->topLevelItem(0)->child(0)->checkState(0), Qt::Checked)
        << "scalar bar box";
    EXPECT_FALSE(other.view()->getShow(DisplayFlag::Electrodes));
    // Written again, the scene gives the same script apart from the time stamp.
    const std::string again = other.scriptText();
    // Cuts away everything before the first "SECTION", which includes the time stamp. The rest is
    // compared word for word, so it also covers settings that have no check of their own above.
    const auto body = [](const std::string &t) { return t.substr(t.find("SECTION")); };
    EXPECT_EQ(body(again), body(text));
}

TEST_F(FrameTest, ScriptAndCaptureSavesOpenBesideTheModelThenInTheLastFolderUsed) {
    // Started on a model named on its command line, as View result starts it, from another folder.
    const std::filesystem::path started = std::filesystem::current_path();
    // The current folder is moved elsewhere while the model is opened, so a dialog that started
    // there and not beside the model would be noticed. It belongs to the whole process and is
    // therefore put back at once.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    frame_->openPath(data_);
    std::filesystem::current_path(started);
    ASSERT_EQ(frame_->document().getDataFileName(), data_);
    // No answer is queued for these two commands; only the folder in which their dialogs start is
    // of interest.
    frame_->onSaveScript();
    frame_->onCapture();
    ASSERT_EQ(files_.uses().size(), 2u);
    EXPECT_EQ(files_.uses()[0].start, path("*.vsk"));
    EXPECT_EQ(files_.uses()[1].start, path("*.bmp"));
    EXPECT_TRUE(files_.uses()[0].save && files_.uses()[1].save);

    const std::string elsewhere = path("elsewhere");
    std::filesystem::create_directory(elsewhere);
    // A script saved here must move the capture dialog as well, as both share the last folder
    // used. This save is use 2 of the file dialog, so the two that follow are uses 3 and 4.
    files_.answer(elsewhere + "/scene");
    frame_->onSaveScript();
    EXPECT_TRUE(std::filesystem::exists(elsewhere + "/scene.vsk"));
    frame_->onCapture();
    frame_->onSaveScript();
    EXPECT_EQ(files_.uses()[3].start, elsewhere + "/*.bmp");
    EXPECT_EQ(files_.uses()[4].start, elsewhere + "/*.vsk");
}

TEST_F(FrameTest, CameraCommandsGiveTheirNumbers) {
    ASSERT_TRUE(open());
    SceneView &view = *frame_->view();
    view.setFocalPoint({100, 5000, 20});
    view.setPosition({100, 5000, 320});
    // The camera stands 300 from its focal point and must keep that distance: looking along y puts
    // it at 5000 - 300 = 4700, level with the focal point at z = 20.
    view.viewFromY();
    const Vec3f p = view.getPosition();
    EXPECT_NEAR(p[1], 4700, 1e-3);
    EXPECT_NEAR(p[2], 20, 1e-3);
    // Left and then right cancel out, so x is back at 100.
    EXPECT_TRUE(view.moveCamera(37));
    EXPECT_TRUE(view.moveCamera(39));
    EXPECT_NEAR(view.getPosition()[0], 100, 1e-3);
    // With the camera on its focal point the view direction has length zero. The move must be
    // refused, since dividing by that length would fill the position with NaN.
    view.setPosition(view.getFocalPoint());
    EXPECT_FALSE(view.moveCamera(38));
    for (float v : view.getPosition())
        EXPECT_FALSE(std::isnan(v));
    frame_->resize(1000, 700);
    // One step adds a tenth of the size in each direction: 1000 x 700 becomes 1100 x 770.
    frame_->stepWindowSize(true);
    EXPECT_EQ(frame_->size(), QSize(1100, 770));
    frame_->resize(1005, 705);
    // A tenth less than 1005 x 705 is 904.5 x 634.5; the window is expected at the whole pixels
    // above.
    frame_->stepWindowSize(false);
    EXPECT_EQ(frame_->size(), QSize(905, 635));
}

TEST(CameraDialogs, ViewNameProposalEmptyNameAndDistanceBox) {
    // The number is that of the views already saved, and the proposal is the next one, padded to
    // two digits.
    InsertViewNameDialog none(0);
    EXPECT_EQ(none.findChild<QLineEdit *>("name")->text(), "View01");
    InsertViewNameDialog full(20);
    EXPECT_EQ(full.findChild<QLineEdit *>("name")->text(), "View21");
    full.findChild<QLineEdit *>("name")->clear();
    full.okPressed();
    EXPECT_EQ(full.result(), 0) << "an empty name keeps the dialog open";

    // The two dialogs differ only in the last value, the parallel projection, which alone decides
    // whether the distance can be edited.
    PovDialog perspective(PovValues{{1, 2, 3}, {0, 0, 0}, {0, 0, 1}, 5, false});
    EXPECT_FALSE(perspective.findChild<QLineEdit *>("distance")->isEnabled());
    PovDialog parallel(PovValues{{1, 2, 3}, {0, 0, 0}, {0, 0, 1}, 5, true});
    EXPECT_TRUE(parallel.findChild<QLineEdit *>("distance")->isEnabled());
    // A refused entry leaves the dialog usable: the same one is corrected and accepted below, and
    // its values are read only after that.
    parallel.findChild<QLineEdit *>("povY")->setText("abc");
    EXPECT_FALSE(parallel.okPressed()) << "a letter is refused";
    parallel.findChild<QLineEdit *>("povY")->setText("-7.5");
    parallel.findChild<QLineEdit *>("distance")->setText("12");
    ASSERT_TRUE(parallel.okPressed());
    EXPECT_EQ(parallel.values().position, (Vec3f{1, -7.5f, 3}));
    EXPECT_EQ(parallel.values().distance, 12);
}

TEST(Splash, ClickDuringFadeAdvancesOneStepAndAfterFadeCloses) {
    SplashScreenDialog splash(3000);
    // No event loop runs before the click, so the real fade timer stays silent and the fade moves
    // by these calls alone. Each adds 7.
    splash.tick(0);
    EXPECT_EQ(splash.alpha(), 7);
    // After the first tick it takes 36 more to bring alpha to 259 and one more to start the hold.
    // The bound of 40 keeps a fade that never ends from hanging the test.
    for (int i = 0; i < 40 && !splash.holding(); ++i)
        splash.tick(0);
    ASSERT_TRUE(splash.holding());
    EXPECT_EQ(splash.result(), 0);
    splash.show();
    // The release hands the hold timer's own id to tick(), which closes the window at once and not
    // after 3000 ms.
    QTest::mouseClick(&splash, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(splash.result(), QDialog::Accepted);
}

} // namespace

int main(int argc, char **argv) {
    // Qt wants the default surface format set before the application object exists, and VTK's
    // widget needs a context of this format to render.
    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Runs while `app` is alive, as no widget may be created without it. QApplication and gtest
    // have each taken their own options out of the arguments by then.
    return RUN_ALL_TESTS();
}
