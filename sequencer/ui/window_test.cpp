#include "platform/filedialog.h"
#include "platform/qt/helpwindow.h"
#include "platform/qt/opener.h"
#include "platform/qt/recordingopener_test.h"
#include "platform/scriptedprompt.h"
#include "sequencer/model/textfile.h"
#include "sequencer/ui/layoutview.h"
#include "sequencer/ui/pindialog.h"
#include "sequencer/ui/seqwindow.h"
#include "sequencer/view/pins.h"
#include <QTextBrowser>

#include "engine/testsupport/scratchfolder.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace quarvo::seq {
namespace {

// The window keeps references to the prompt and the file dialog, so both are declared before it:
// they are constructed first and destroyed last.
struct WindowTest : ::testing::Test {
    ScriptedPrompt prompt;
    ScriptedFileDialog files;
    SequencerWindow window{prompt, files};

    // The window has to be shown and its pending events handled first, because isVisible() is
    // false for every child of a hidden window.
    void SetUp() override {
        window.show();
        QApplication::processEvents();
    }
    // A missing widget is reported with its name but does not stop the test, and the null pointer
    // is still returned to callers that dereference it at once.
    template <class T> T *find(const char *name) {
        T *w = window.findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Selecting everything first makes the keystrokes replace the old text. Enter is not pressed,
    // so a test that needs the value confirmed sends Key_Return itself.
    void type(const char *box, const char *text) {
        QLineEdit *e = find<QLineEdit>(box);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void click(const char *name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    void trigger(const char *action) { find<QAction>(action)->trigger(); }
    QString shownFrame() { return find<QStackedWidget>("WorkFrames")->currentWidget()->objectName(); }
};

// The first cable takes the boxes' initial values and has 48 electrodes. The second has 24, so its
// electrodes are numbered on from there: 49 to 72.
TEST_F(WindowTest, InsertsCablesFromTheFrameBoxes) {
    EXPECT_EQ(shownFrame(), "CableFrame");
    click("InsertCableCmd");
    type("NElectxt", "24");
    // Typing alone raises the hint that the boxes differ from what has been applied; inserting the
    // cable takes it down again.
    EXPECT_TRUE(find<QLabel>("lblEnterToUpdate")->isVisible());
    type("Y1txt", "5");
    type("Y2txt", "5");
    type("X2txt", "23");
    click("InsertCableCmd");
    EXPECT_FALSE(find<QLabel>("lblEnterToUpdate")->isVisible());
    EXPECT_EQ(find<QLabel>("Cableslbl")->text(), "Cable Count:  2");
    EXPECT_EQ(find<QLabel>("Cable")->text(), "Cable Selected: ( 49 -  72)");
    EXPECT_EQ(find<QLineEdit>("SelcableTxt")->text(), "2");
    // The cable table is indexed from 1, so entry 2 is the cable just inserted.
    EXPECT_EQ(window.designer().model.cableTable[2].y1, 5);
    // Enter in the selected-cable box selects the typed cable and shows it.
    type("SelcableTxt", "1");
    QTest::keyClick(find<QLineEdit>("SelcableTxt"), Qt::Key_Return);
    EXPECT_EQ(find<QLineEdit>("NElectxt")->text(), "48");
    EXPECT_EQ(find<QLineEdit>("X2txt")->text(), "47.");
    click("Rgtcmd");
    EXPECT_EQ(find<QLineEdit>("X1txt")->text(), "1.");
}

// The box and the designer's text must agree after Enter: 3.74 is cut to one decimal, and 3.7 has
// to appear in both places.
TEST_F(WindowTest, AGroundCornerConfirmedWithEnterShowsTheValueTheGridIsDrawnFrom) {
    click("InsertCableCmd");
    find<QCheckBox>("GrdAutoChk")->click(); // manual corners
    ASSERT_FALSE(window.designer().view.groundAuto);
    ASSERT_TRUE(find<QLineEdit>("XLUtxt")->isVisible());
    type("XLUtxt", "3.74");
    QTest::keyClick(find<QLineEdit>("XLUtxt"), Qt::Key_Return);
    QApplication::processEvents(); // the picture is painted
    EXPECT_EQ(find<QLineEdit>("XLUtxt")->text(), "3.7");
    EXPECT_EQ(window.designer().view.xluText, "3.7");
}

// The frame's left edge is measured in window coordinates before any change, then compared after
// the hint appears, after an overlong coordinate is used and after each menu switch.
TEST_F(WindowTest, TheViewFrameStaysInPlaceWhileTheCableFrameChanges) {
    QWidget *view = find<QWidget>("ViewFrame");
    const int x = view->mapTo(&window, QPoint(0, 0)).x();
    type("NElectxt", "24"); // shows the yellow hint
    QApplication::processEvents();
    EXPECT_EQ(view->mapTo(&window, QPoint(0, 0)).x(), x);
    type("X2txt", "123456789.5");
    click("InsertCableCmd");
    type("SelcableTxt", "1");
    QTest::keyClick(find<QLineEdit>("SelcableTxt"), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(view->mapTo(&window, QPoint(0, 0)).x(), x);
    for (const char *menu : {"SurfSeq", "Tools", "Quadrupoles", "bycables"}) {
        trigger(menu);
        QApplication::processEvents();
        EXPECT_EQ(view->mapTo(&window, QPoint(0, 0)).x(), x) << menu;
    }
}

TEST_F(WindowTest, MenusSwitchTheWorkFrames) {
    trigger("SurfSeq");
    EXPECT_EQ(shownFrame(), "SeqFrame");
    trigger("bycables");
    EXPECT_EQ(shownFrame(), "CableFrame");
    trigger("bymatrix");
    EXPECT_EQ(shownFrame(), "GridFrame");
    // The electrode grid is checked apart from the frame's name: it must show with GridFrame and
    // be gone once another frame is chosen.
    EXPECT_TRUE(find<QWidget>("EleGrid")->isVisible());
    trigger("Tools");
    EXPECT_EQ(shownFrame(), "OPTFrame");
    EXPECT_FALSE(find<QWidget>("EleGrid")->isVisible());
    trigger("Quadrupoles");
    EXPECT_EQ(shownFrame(), "QuadFrame");
}

TEST_F(WindowTest, GeneratesListsAndRemovesALineWithShiftDelete) {
    click("InsertCableCmd");
    trigger("SurfSeq");
    QTest::mouseClick(find<QCheckBox>("DDchk"), Qt::LeftButton);
    // The answer is queued before the click because the box opens and is answered while the click
    // is still being handled.
    prompt.answer(PromptAnswer::Ok);
    click("CreaSequenzaCmd");
    ASSERT_FALSE(prompt.shown().empty());
    const int n = window.designer().model.quadrupoleList.quadrupoleCount();
    // Rows 4 and 5 are used below, so a short list has to end the test here rather than at a null
    // item.
    ASSERT_GT(n, 10);
    EXPECT_EQ(prompt.shown().back().text, " " + std::to_string(n) + " total quadrapoles.");
    QListWidget *list = find<QListWidget>("List1");
    // The header stands above the lines and does not scroll with them; row r shows line r + 1.
    EXPECT_EQ(find<QListWidget>("List1Header")->item(0)->text().toStdString(),
              window.designer().model.quadrupoleList.lineText(0));
    ASSERT_EQ(list->count(), n);
    EXPECT_EQ(list->item(0)->text().toStdString(), window.designer().model.quadrupoleList.lineText(1));
    const QString sixth = list->item(5)->text();
    list->setCurrentRow(4);
    EXPECT_EQ(window.designer().model.quadrupoleList.selected, 5);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(list->count(), n - 1);
    EXPECT_EQ(list->item(4)->text(), sixth);
    EXPECT_EQ(window.designer().model.quadrupoleCount, n - 1);
    click("EmptyCmd");
    EXPECT_EQ(list->count(), 0);
}

TEST_F(WindowTest, SavesThroughTheFileDialogAndAsksBeforeClosing) {
    click("InsertCableCmd");
    const auto dir = freshTestFolder("sequencer-window");
    const std::string path = (dir / "cables.txt").string();
    files.answer(path);
    trigger("SaveCables");
    ASSERT_EQ(files.uses().size(), 1u);
    EXPECT_EQ(files.uses()[0].title, "Save Cable Configuration");
    EXPECT_TRUE(files.uses()[0].save);
    EXPECT_EQ(readTextLines(path).size(), 48u);
    // An empty optional plays the part of a cancelled file dialog.
    files.answer(std::nullopt);
    trigger("OpenQuarvo"); // cancelled: nothing changes and nothing is said
    EXPECT_EQ(window.designer().model.cableCounts.cables, 1);
    EXPECT_TRUE(prompt.shown().empty());
    std::filesystem::remove_all(dir);

    // close() returns whether the window accepted the closing, so No must give false and leave it
    // open for the second try.
    prompt.answer(PromptAnswer::No);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(prompt.shown().back().text, "Exit Quarvo Sequencer project?");
    prompt.answer(PromptAnswer::Yes);
    EXPECT_TRUE(window.close());
}

TEST_F(WindowTest, ShiftRightClickOnAnElectrodeTogglesItsUse) {
    click("InsertCableCmd");
    trigger("Electrodes");
    Designer &d = window.designer();
    ASSERT_EQ(d.model.electrodeArrayValid, 1);
    LayoutView *view = window.layoutView();
    // The designer's screen point is used directly as a position inside the layout view. Electrode
    // 7 is entry 7 here but row 6 in the list, whose rows start at 0.
    const PixelPoint p = d.screenPoints.at(7);
    QTest::mouseClick(view, Qt::RightButton, Qt::ShiftModifier, QPoint(p.x, p.y));
    EXPECT_EQ(d.model.electrodeArray[7].used, 0);
    EXPECT_TRUE(find<QListWidget>("List2")->item(6)->text().endsWith(" 0\t 0")) << "row 6: electrode 7";
    QTest::mouseClick(view, Qt::RightButton, Qt::ShiftModifier, QPoint(p.x, p.y));
    EXPECT_EQ(d.model.electrodeArray[7].used, 1);
}

TEST_F(WindowTest, PinEditorRenumbersASelectedRange) {
    click("InsertCableCmd");
    Designer &d = window.designer();
    ASSERT_TRUE(openPinEditor(d.model, prompt, d.reporter));
    PinDialog dialog(d.model, prompt);
    QTableWidget *table = dialog.table();
    ASSERT_EQ(table->rowCount(), 48);
    table->setRangeSelected(QTableWidgetSelectionRange(4, 0, 7, 0), true);
    // NoUpdate moves the current cell without touching the selection; the default would reduce the
    // four selected rows to one.
    table->setCurrentCell(4, 0, QItemSelectionModel::NoUpdate);
    // The answer gives a start and a step: rows 4 to 7, pins 5 to 8, become 101, 103, 105 and 107.
    prompt.answer("101; 2");
    dialog.renumberSelection();
    EXPECT_EQ(prompt.shown().back().title, "Modify numbering for PINS: 5; 8");
    EXPECT_EQ(table->item(7, 0)->text(), "107");
    // An edited cell goes straight into the model, at an index one above its row. The zero makes
    // the closing dialog restore the defaults, so pin 8 is 8 again and not 107.
    table->item(2, 0)->setText("0");
    EXPECT_EQ(d.model.pinTable[3][1], 0);
    dialog.reject();
    EXPECT_EQ(prompt.shown().back().text, "Negative or null PIN number detected. Defaults will be restored");
    EXPECT_EQ(d.model.pinTable[8][1], 8);
}

TEST_F(WindowTest, BoreholeGroupsAreAddedAndDeleted) {
    click("InsertCableCmd");
    click("InsertCableCmd");
    trigger("MBHsequence");
    EXPECT_EQ(shownFrame(), "MBSframe");
    EXPECT_EQ(find<QLineEdit>("MBSgrouptxt")->text(), " 1 2");
    click("MPSAddcmd");
    QComboBox *combo = find<QComboBox>("MBScombo");
    // The list holds the "All Cables" entry as well as the added group, so deleting that group
    // leaves one entry.
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), " 1 2");
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), "All Cables");
}

TEST_F(WindowTest, HelpOpensTheDesignersGuidePageBesideTheProgram) {
    quarvo::testing::RecordingOpener opener;
    trigger("Help");
    EXPECT_EQ(opener.opened(), QStringList{besideProgram("QuarvoSequencerHelp.html")});
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(WindowTest, CommandsBlockInputWhileTheyRunAndHelpReportsAnOpenerThatCannotStart) {
    bool enabledDuringRun = true;
    // Starts true and turns false once a redraw finds the window disabled. If no redraw happened
    // during the command it would stay true and the check below would fail.
    window.designer().onRedraw = [&] { enabledDuringRun = enabledDuringRun && window.isEnabled(); };
    click("InsertCableCmd");
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(window.isEnabled());
    // Without an opener the page shows in the designer's own help window.
    quarvo::testing::MissingOpener none;
    trigger("Help");
    EXPECT_TRUE(prompt.shown().empty());
    ASSERT_TRUE(quarvo::helpWindow()->isVisible());
    EXPECT_EQ(quarvo::helpWindow()->browser()->source().toLocalFile(),
              besideProgram("QuarvoSequencerHelp.html"));
    // The help window is reached through a free function and is not part of the fixture, so it is
    // closed here by hand.
    quarvo::helpWindow()->close();
}

} // namespace
} // namespace quarvo::seq

int main(int argc, char **argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this must come first. It
    // lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets cannot be created without a QApplication, so it has to exist before the fixtures
    // build their windows.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
