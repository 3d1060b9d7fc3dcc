// The import workspace window offscreen: its views, a binary file shown as the temporary schedule, the merge
// that brings the data set to the tree, the dispatch from the task label.
#include "mainapp/fieldimport/ui/uifixture_test.h"
#include "mainapp/shell/ui/largefont_test.h"

#include "mainapp/qc/ui/qcwindows.h"
#include "mainapp/shell/ui/mainwindow.h"
#include "platform/qt/gridview.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// The line's binary file through the import: its data set in the project, the current schedule shown.
bool importLine(WindowFixture &f) {
    if (f.load(f.writeBin("line.bin")) != fieldimport::BinImportResult::Imported)
        return false;
    f.find<QPushButton>("cmdOK")->click();
    QApplication::processEvents();
    return true;
}

TEST(ImportWindow, ViewsShowTheirPanels) {
    WindowFixture f;
    f.window->show();
    QApplication::processEvents();
    struct Case {
        void (fieldimportui::ImportWindow::*select)();
        std::vector<const char *> shown, hidden;
    } cases[] = {
        {&fieldimportui::ImportWindow::showQuadrupoles,
         {"flxgrdQuad", "VScrQuad", "cmbIP", "frmImport", "frmCoordinates", "frmModify"},
         {"flxgrdElec", "frmRenumber", "CoordPic", "QList", "frmSel", "frmOpt", "frmSensitivity"}},
        {&fieldimportui::ImportWindow::showElectrodes,
         {"flxgrdElec", "frmRenumber", "frmCoordinates", "frmModify"},
         {"flxgrdQuad", "frmImport", "VScrQuad", "cmbIP", "CoordPic", "QList"}},
        // "Quad. List" starts clear: the list stays behind the picture.
        {&fieldimportui::ImportWindow::show3dView,
         {"CoordPic", "frmSel", "frmOpt"},
         {"QList", "frmImport", "frmRenumber", "frmCoordinates", "frmModify", "flxgrdQuad", "flxgrdElec"}},
    };
    for (const Case &c : cases) {
        (f.window.get()->*c.select)();
        for (const char *name : c.shown)
            EXPECT_TRUE(f.find<QWidget>(name)->isVisible()) << name;
        for (const char *name : c.hidden)
            EXPECT_FALSE(f.find<QWidget>(name)->isVisible()) << name;
    }
    EXPECT_EQ(f.find<QComboBox>("cmbFileFormat")->currentText(), "IRIS Syscal Bin");
    EXPECT_EQ(f.find<QComboBox>("cmbFileFormat")->count(), 7);

    // A disabled import button (a loaded data set) no longer shows the panel's green.
    f.window->showQuadrupoles();
    auto *cmdImport = f.find<QToolButton>("cmdImport");
    auto edge = [&] {
        const QImage image = cmdImport->grab().toImage();
        return image.pixelColor(2, image.height() / 2);
    };
    auto green = [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; };
    EXPECT_TRUE(green(edge())) << edge().name().toStdString();
    cmdImport->setEnabled(false);
    EXPECT_FALSE(green(edge())) << edge().name().toStdString();
}

// The workspace in the main window: its close box asks the project question (No keeps the project and the
// window, which the tree and both menus open again), Yes closes the project.
TEST(ImportWindow, TheCloseBoxAsksTheQuitQuestionAndTheWorkspaceOpensAgain) {
    WindowFixture f;
    f.window.reset();
    shell::Services services{{}, {}, {}, [](shell::ProjectSession &session) {
                                 shell::ProjectWindows windows;
                                 windows.import = fieldimportui::makeImportWorkspace(session);
                                 return windows;
                             }};
    f.session.close();
    shell::MainWindow main(f.session, services);
    main.resize(1200, 800);
    main.show();
    main.newProject("Data Inversion");
    QWidget *workspace = main.projectWindows().import->window();
    auto *frame = qobject_cast<QMdiSubWindow *>(workspace->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint);
    const auto opens = [&](const std::function<void()> &open) {
        open();
        QApplication::processEvents();
        return main.projectWindows().import && main.projectWindows().import->window() == workspace &&
               workspace->isVisible();
    };
    const std::function<void()> openers[] = {
        [&] { main.linkMenu(shell::MenuEntry::ImportFieldData); },
        [&] { main.linkMenu(shell::MenuEntry::Quadrupoles); },
        [&] { main.nodeClick(*main.tree().itemFor(shell::TreeAction::ImportWorkspace)); }};
    f.session.instrumentImportMerged(); // as after an import: the quality-control items open the workspace
    int opener = 0;
    for (const auto &open : openers) {
        SCOPED_TRACE("opener " + std::to_string(opener++));
        frame->hide();
        ASSERT_TRUE(opens(open));
        const std::size_t asked = f.prompt.shown().size();
        f.prompt.answer(quarvo::PromptAnswer::No);
        frame->close();
        QApplication::processEvents();
        ASSERT_EQ(f.prompt.shown().size(), asked + 1) << "the close box asks the quit question";
        EXPECT_NE(
            f.prompt.shown().back().text.find("Do you really want to quit this Data Inversion project?"),
            std::string::npos);
        EXPECT_TRUE(f.session.isOpen());
        frame->hide(); // even a window hidden some other way comes back
        EXPECT_TRUE(opens(open));
    }
    f.prompt.answer(quarvo::PromptAnswer::Yes);
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.session.isOpen());
    EXPECT_TRUE(main.area()->subWindowList().isEmpty());
}

TEST(ImportWindow, ABinaryFileShowsItsScheduleAndImportBringsTheDataSetToLife) {
    WindowFixture f;
    f.window->show();
    ASSERT_EQ(f.load(f.writeBin("line.bin")), fieldimport::BinImportResult::Imported);
    EXPECT_TRUE(f.find<QGroupBox>("frmTemp")->isVisible());
    EXPECT_TRUE(f.find<QGroupBox>("frmImportingOpt")->isVisible());
    EXPECT_FALSE(f.find<QGroupBox>("frmView")->isVisible());
    EXPECT_FALSE(f.find<QGroupBox>("frmDo")->isVisible());
    auto *temp = f.find<quarvo::GridView>("flxgrdTempQ");
    ASSERT_TRUE(temp->isVisible());
    EXPECT_EQ(temp->model()->rowCount(), static_cast<int>(lineRecords().size()) + 1);
    EXPECT_EQ(f.find<QLineEdit>("txtCableName")->text(), "1");
    EXPECT_FALSE(f.find<QRadioButton>("optAdd1")->isEnabled());
    EXPECT_FALSE(f.find<QLabel>("lblRem1")->isVisible());
    EXPECT_TRUE(f.find<QLabel>("lblRem2")->isVisible());
    EXPECT_EQ(f.find<QLabel>("lblRem2")->text(), "Current Pole 2");
    EXPECT_EQ(f.find<QLineEdit>("txtR2x")->text(), "124");
    // "Electrodes" switches the grids.
    f.find<QPushButton>("optTempElect")->click();
    EXPECT_TRUE(f.find<quarvo::GridView>("flxgrdTempE")->isVisible());
    EXPECT_FALSE(temp->isVisible());

    const shell::ProjectTree &tree = f.session.tree();
    auto grey = [&](const std::string &text) {
        for (const auto &item : tree.items())
            if (item.text == text)
                return item.grey;
        return true;
    };
    ASSERT_TRUE(grey("Pseudo Plots"));
    f.find<QLineEdit>("txtCableName")->setText("North line");
    f.find<QLineEdit>("txtR2x")->setText("5000");
    f.find<QPushButton>("cmdOK")->click();
    QApplication::processEvents();
    const Project &p = f.session.project();
    EXPECT_EQ(p.nQuad, static_cast<int>(lineRecords().size()));
    EXPECT_EQ(p.cableNames(1), "North_line");
    EXPECT_EQ(p.electrodes.x(p.nElec), 5000);
    EXPECT_FALSE(f.find<QGroupBox>("frmTemp")->isVisible());
    EXPECT_TRUE(f.find<QGroupBox>("frmView")->isVisible());
    EXPECT_TRUE(f.find<QPushButton>("OptQuad")->isChecked());
    EXPECT_EQ(f.find<QPlainTextEdit>("txtFiles")->toPlainText().toStdString(),
              "North_line] " + (f.dir / "line.bin").string());
    for (const char *item :
         {"Data Quality Control", "Pseudo Plots", "Reciprocals Check", "Cross Cable Data Plots"})
        EXPECT_FALSE(grey(item)) << item;
    // No data-set item, and "Import field data" stays open for the next import.
    const std::size_t treeSize = tree.items().size();
    for (const auto &item : tree.items())
        EXPECT_NE(item.key, "S_W");
    EXPECT_FALSE(grey("Import field data"));
    EXPECT_FALSE(grey("Make Mesh")) << "the imported data go on to the mesh";
    EXPECT_EQ(f.session.state(), shell::ShellState::DataLoaded);
    EXPECT_GT(f.find<quarvo::GridView>("flxgrdQuad")->model()->rowCount(), 1);

    // A second import is refused under the same name and stays open; Cancel drops it.
    ASSERT_EQ(f.load(f.writeBin("again.bin")), fieldimport::BinImportResult::Imported);
    EXPECT_EQ(f.find<QLineEdit>("txtCableName")->text(), "3");
    EXPECT_TRUE(f.find<QRadioButton>("optAdd1")->isEnabled());
    EXPECT_EQ(f.find<QComboBox>("cmbCable")->count(), 2);
    f.find<QLineEdit>("txtCableName")->setText("north line");
    f.find<QPushButton>("cmdOK")->click();
    EXPECT_EQ(f.prompt.shown().back().text, "Existing cable name!");
    EXPECT_TRUE(f.find<QGroupBox>("frmTemp")->isVisible());
    f.find<QPushButton>("cmdCancel")->click();
    EXPECT_FALSE(f.find<QGroupBox>("frmTemp")->isVisible());
    EXPECT_TRUE(f.window->model().temp.empty());
    EXPECT_EQ(p.nQuad, static_cast<int>(lineRecords().size()));
    EXPECT_EQ(tree.items().size(), treeSize);
}

// A record with a coordinate beyond the bound costs only itself, and a box says so before the schedule.
TEST(ImportWindow, ARecordLeftOutIsSaidInABoxAndTheRestIsShown) {
    WindowFixture f;
    f.window->show();
    std::vector<fieldimport::bintest::Record> records = lineRecords();
    records[9].x[0] = 5e7f;
    const std::string path = (f.dir / "far.bin").string();
    fieldimport::bintest::writeFile(path, fieldimport::bintest::fileBytes(records));
    ASSERT_EQ(f.load(path), fieldimport::BinImportResult::Imported);
    ASSERT_EQ(f.prompt.shown().size(), 1u);
    EXPECT_EQ(f.prompt.shown()[0].text,
              "1 record of the file " + path + " was left out: record 10.\r\nThe progress box says why.");
    EXPECT_EQ(f.prompt.shown()[0].title, "Quarvo64 - Warning");
    EXPECT_EQ(f.prompt.shown()[0].style.icon, quarvo::PromptIcon::Exclamation);
    EXPECT_TRUE(f.find<QGroupBox>("frmTemp")->isVisible());
    EXPECT_EQ(f.find<quarvo::GridView>("flxgrdTempQ")->model()->rowCount(), static_cast<int>(records.size()));
}

TEST(ImportWindow, TheQuadrupoleTableShowsEveryColumnWholeAtTheUsualSize) {
    WindowFixture f;
    f.window->show();
    ASSERT_TRUE(importLine(f));
    auto *table = f.find<quarvo::GridView>("flxgrdQuad");
    ASSERT_TRUE(table->isVisible());
    ASSERT_GT(table->model()->rowCount(), 1);
    const int last = table->model()->columnCount() - 1;
    ASSERT_EQ(table->grid().text(0, 14), " Rho ");
    // The last column ends inside the table: Rho and the columns after it are read without scrolling.
    EXPECT_LE(table->columnViewportPosition(last) + table->columnWidth(last), table->viewport()->width());
    // Each column shows its texts whole.
    for (int c = 0; c <= last; ++c)
        for (int r = 0; r < std::min(table->model()->rowCount(), 20); ++r)
            EXPECT_LT(
                table->fontMetrics().horizontalAdvance(QString::fromStdString(table->grid().text(r, c))),
                table->columnWidth(c))
                << table->grid().text(r, c);
}

// A desktop at 144 dpi (QT_FONT_DPI=144): the quadrupole table's headers and the removal threshold box take
// the room their texts need in the workspace's place beside the explorer (the box showed "00.5" for
// "1000.5", the headers "c..." and "S..."). Fonts take their dpi when the program starts: without it set, the
// case runs again in a program of its own at 144 dpi.
TEST(ImportWindow, AtALargeFontTheHeadersAndTheThresholdBoxShowTheirTextsWhole) {
    if (shell::ranAtALargeFont())
        return;
    WindowFixture f;
    shell::ProjectWindows windows;
    windows.import = fieldimportui::makeImportWorkspace(f.session);
    auto *window = dynamic_cast<fieldimportui::ImportWindow *>(windows.import->window());
    ASSERT_TRUE(window);
    qcui::addQualityControlWindows(f.session, windows);
    // The main window's place for a workspace on a 1600 pixel wide screen, at the left of the explorer.
    QMdiArea area;
    area.resize(1600, 920);
    QMdiSubWindow *sub = area.addSubWindow(window);
    area.show();
    sub->setGeometry(0, 0, 1117, 905);
    sub->show();
    fieldimport::BinImportRequest request;
    request.option = fieldimport::BinOption::Profile2D;
    request.binFile = f.writeBin("line.bin");
    ASSERT_EQ(
        window->model().importBinFile(request, window->chain().arrangement, f.session.log(), f.prompt).result,
        fieldimport::BinImportResult::Imported);
    window->mergeClicked();
    window->showQuadrupoles();
    QApplication::processEvents();

    // The delegate keeps a margin on each side of a cell's text; less room than that cuts it.
    auto *table = window->findChild<quarvo::GridView *>("flxgrdQuad");
    ASSERT_NE(table, nullptr);
    const int cellMargins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        const QString header = QString::fromStdString(table->grid().text(0, c));
        EXPECT_LE(table->fontMetrics().horizontalAdvance(header) + cellMargins, table->columnWidth(c))
            << header.toStdString();
    }

    auto *box = window->findChild<QLineEdit *>("txtValue");
    ASSERT_NE(box, nullptr);
    box->setText("1000.5");
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int need = box->fontMetrics().horizontalAdvance("1000.5") + 2 * frame + 4;
    EXPECT_GE(box->width(), need);
    // Nor may a narrower panel squeeze it below that.
    EXPECT_GE(std::max(box->minimumWidth(), box->minimumSizeHint().width()), need);
    QWidget *panel = window->findChild<QWidget *>("frmCoordinates");
    EXPECT_TRUE(panel->rect().contains(QRect(box->mapTo(panel, QPoint(0, 0)), box->size())))
        << "the box inside its panel";
    delete windows.reciprocals;
    delete windows.crossCable;
    windows.import.reset();
    area.removeSubWindow(window);
    delete window;
}

TEST(ImportWindow, TheSensitivityPanelShowsUnderTheQuadrupoleListAndTakesItsLine) {
    WindowFixture f;
    f.window->show();
    f.window->showSensitivityPanel();
    EXPECT_FALSE(f.find<QWidget>("frmSensitivity")->isVisible()) << "no electrodes, nothing shows";
    ASSERT_TRUE(importLine(f));
    f.window->showSensitivityPanel();
    EXPECT_TRUE(f.find<QPushButton>("opt3dview")->isChecked());
    EXPECT_TRUE(f.find<QWidget>("frmSensitivity")->isVisible());
    // A line of the 3D view's quadrupole list names its datum.
    auto *list = f.find<QListWidget>("QList");
    ASSERT_GT(list->count(), 8);
    list->setCurrentRow(7);
    const int id = f.find<QLineEdit>("txtID")->text().toInt();
    EXPECT_GE(id, 1);
    EXPECT_LE(id, f.session.project().nQuad);
    EXPECT_TRUE(f.find<QWidget>("cmdCalculate")->isEnabled());
}

TEST(ImportWindow, TheSensitivityPanelGoesWithTheListAndAClickOnTheCurrentLinePicksItAgain) {
    WindowFixture f;
    f.window->show();
    ASSERT_TRUE(importLine(f));
    f.window->showSensitivityPanel();
    QApplication::processEvents();
    auto *listBox = f.find<QCheckBox>("ListChk");
    EXPECT_TRUE(listBox->isChecked()) << "the sensitivity panel ticks the list";
    auto *list = f.find<QListWidget>("QList");
    ASSERT_TRUE(list->isVisible());
    ASSERT_GT(list->count(), 8);
    const auto click = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    };
    click(5);
    const QString picked = f.find<QLineEdit>("txtID")->text();
    EXPECT_EQ(picked, "5");
    f.find<QLineEdit>("txtID")->setText("2");
    click(5);
    EXPECT_EQ(f.find<QLineEdit>("txtID")->text(), picked) << "the current line picked again";

    listBox->click();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(f.find<QWidget>("frmSensitivity")->isVisible()) << "hidden with the list";
}

TEST(ImportWindow, WithTheQualityControlAttachedAMergeKeepsTheMeasuredVAndQ) {
    WindowFixture f;
    shell::ProjectWindows windows;
    windows.import = fieldimportui::makeImportWorkspace(f.session);
    auto *window = dynamic_cast<fieldimportui::ImportWindow *>(windows.import->window());
    ASSERT_TRUE(window);
    qcui::addQualityControlWindows(f.session, windows);
    fieldimport::BinImportRequest request;
    request.option = fieldimport::BinOption::Profile2D;
    request.binFile = f.writeBin("line.bin");
    ASSERT_EQ(
        window->model().importBinFile(request, window->chain().arrangement, f.session.log(), f.prompt).result,
        fieldimport::BinImportResult::Imported);
    window->mergeClicked();
    const qc::QcForm &qc = window->model().qc;
    ASSERT_EQ(qc.quadQualities.ub(), static_cast<int>(lineRecords().size()));
    EXPECT_EQ(qc.quadQualities(1), static_cast<double>(0.12f));
    EXPECT_EQ(qc.quadPotentials(1), static_cast<double>(lineRecords()[0].potential));
    EXPECT_EQ(f.session.state(), shell::ShellState::DataLoaded);
    delete windows.reciprocals;
    delete windows.crossCable;
    windows.import.reset();
    delete window;
}

TEST(ImportWindow, TheTaskLabelRunsTheImportAndLightsUp) {
    WindowFixture f;
    f.window->show();
    QApplication::processEvents();
    int dialogs = 0;
    f.window->chain().askBinFile = [&](const fieldimport::BinRun &) { ++dialogs; };
    auto *label = f.find<QLabel>("lblImport");
    ASSERT_TRUE(label);
    auto lit = [&] { return label->palette().color(QPalette::Window) == QColor(0, 128, 0); };
    QTest::mouseMove(label, QPoint(10, 5));
    EXPECT_TRUE(lit());
    QTest::mouseMove(label, QPoint(label->width() - 1, 5)); // the band at the right edge is outside
    EXPECT_FALSE(lit());
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(dialogs, 1);
    f.find<QToolButton>("cmdImport")->click();
    EXPECT_EQ(dialogs, 2);
    // A converter that cannot be started: the red log line and its box.
    f.find<QComboBox>("cmbFileFormat")->setCurrentText("ABEM file");
    f.find<QToolButton>("cmdImport")->click();
    EXPECT_NE(f.prompt.shown().back().text.find("QuarvoAbemConverter cannot be started: "),
              std::string::npos);
}

// The binary format's question is the window's own dialog, and its "OK" runs the chain the window was given
// into the window's workspace: a run that fails or is refused keeps the dialog open with its box, the one
// that imported closes it; "Cancel" leaves the workspace as it was.
TEST(ImportWindow, TheBinaryDialogRunsTheWindowsChainUntilItImported) {
    WindowFixture f;
    fieldimport::ImportChain chain;
    int renumbered = 0;
    chain.arrangement.renumber = [&, renumber = chain.arrangement.renumber](
                                     fieldimport::TempSchedule &s, fieldimport::ElectrodeLayout layout,
                                     fieldimport::StartCorner start, bool snake, ErrorLog &log) {
        ++renumbered;
        return renumber(s, layout, start, snake, log);
    };
    chain.arrangement.linkToConversionTable = nullptr;
    f.window = std::make_unique<fieldimportui::ImportWindow>(f.session, std::move(chain));
    f.window->show();
    QApplication::processEvents();
    const std::string broken = (f.dir / "broken.bin").string(), table = (f.dir / "table.txt").string();
    std::ofstream(broken, std::ios::binary) << "no records";
    std::ofstream(table) << "1 0 0 0 0 0 0\r\n";
    const std::string line = f.writeBin("line.bin");
    f.dialog.answer(broken).answer(line).answer(line).answer(table);

    // The broken file, then the line as a 2D profile, in one dialog.
    std::vector<std::string> boxes;
    bool openAfterFailure = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "Form_FileOpen");
        dialog->findChild<QRadioButton *>("optProfile2")->setChecked(true);
        dialog->findChild<QToolButton *>("cmdBin")->click();
        dialog->findChild<QPushButton *>("cmdOK")->click();
        openAfterFailure = dialog->isVisible();
        boxes.push_back(f.prompt.shown().empty() ? "" : f.prompt.shown().back().text);
        dialog->findChild<QToolButton *>("cmdBin")->click();
        dialog->findChild<QPushButton *>("cmdOK")->click();
    });
    f.find<QToolButton>("cmdImport")->click();
    QApplication::processEvents();
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(std::string(fieldimport::kImportFailedText) + "\r\n", 0), 0u) << boxes[0];
    EXPECT_GT(boxes[0].size(), std::string(fieldimport::kImportFailedText).size() + 2) << "with its reason";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(renumbered, 1);
    EXPECT_TRUE(f.find<QGroupBox>("frmTemp")->isVisible());
    EXPECT_EQ(f.window->model().temp.file, line);
    EXPECT_EQ(f.window->model().temp.quadrupoles.size(), lineRecords().size());
    f.find<QPushButton>("cmdCancel")->click();

    // The conversion table, which this chain has not: its box, the dialog stays; "Cancel" closes it.
    const std::size_t shownBefore = f.prompt.shown().size();
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QToolButton *>("cmdBin")->click(); // a new dialog starts without a file
        dialog->findChild<QRadioButton *>("optProfile1")->setChecked(true);
        dialog->findChild<QToolButton *>("cmdConversion")->click();
        dialog->findChild<QPushButton *>("cmdOK")->click();
        openAfterFailure = dialog->isVisible();
        dialog->findChild<QPushButton *>("cmdCancel")->click();
    });
    f.find<QToolButton>("cmdImport")->click();
    QApplication::processEvents();
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(f.prompt.shown().size(), shownBefore + 1);
    EXPECT_EQ(f.prompt.shown().back().text, fieldimport::kOptionNotAvailableText);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(f.find<QGroupBox>("frmTemp")->isVisible());
    EXPECT_TRUE(f.window->model().temp.empty());
    EXPECT_EQ(renumbered, 1);
}

} // namespace

namespace {

TEST(ImportWindow, ATextInstrumentFileShowsItsScheduleThroughTheImportButton) {
    WindowFixture f;
    f.window->show();
    const std::string path = (f.dir / "line.txt").string();
    std::ofstream(path, std::ios::binary) << "a[m] = 2\r\n1 2 3 4 x 0.15 0.002\r\n2 3 4 5 x 0.1 0.002\r\n";
    f.find<QComboBox>("cmbFileFormat")->setCurrentText("PASI Txt");
    f.dialog.answer(path);
    f.find<QToolButton>("cmdImport")->click();
    QApplication::processEvents();
    EXPECT_TRUE(f.prompt.shown().empty());
    EXPECT_TRUE(f.find<QGroupBox>("frmTemp")->isVisible());
    EXPECT_EQ(f.window->model().temp.electrodes.size(), 5u);
    EXPECT_EQ(f.window->model().temp.file, path);
}

// In the main window the workspace shares one focus chain with the other windows: the temporary schedule
// that replaces the views, and the views that come back, keep the keyboard focus, and with it the active
// window, in the workspace; also when the focus comes back from a dialog that was open meanwhile.
TEST(ImportWindow, TheScheduleShownInPlaceOfTheViewsKeepsTheFocusInTheWorkspace) {
    for (const bool dialogOpen : {false, true}) {
        SCOPED_TRACE(dialogOpen ? "a dialog open during the change" : "the main window active");
        WindowFixture f;
        QMdiArea area;
        QMdiSubWindow *workspace = area.addSubWindow(f.window.get());
        area.addSubWindow(new QLineEdit);
        // The fixture owns the window: it leaves the area before the area goes.
        struct Detach {
            QMdiArea &area;
            QWidget *window;
            ~Detach() { area.removeSubWindow(window); }
        } detach{area, f.window.get()};
        QWidget dialog;
        dialog.show();
        area.resize(1400, 900);
        area.show();
        QApplication::processEvents();
        QApplication::setActiveWindow(&area);
        area.setActiveSubWindow(workspace);
        // Runs a change with the focus on a control of the frame that goes.
        auto change = [&](QWidget *focused, QAbstractButton *button) {
            focused->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), focused);
            if (dialogOpen)
                QApplication::setActiveWindow(&dialog);
            button->click();
            QApplication::processEvents();
            if (dialogOpen)
                QApplication::setActiveWindow(&area);
            QApplication::processEvents();
            EXPECT_TRUE(f.window->isAncestorOf(QApplication::focusWidget())) << QApplication::focusWidget();
            EXPECT_EQ(area.activeSubWindow(), workspace);
        };

        const std::string path = (f.dir / "line.txt").string();
        std::ofstream(path, std::ios::binary)
            << "a[m] = 2\r\n1 2 3 4 x 0.15 0.002\r\n2 3 4 5 x 0.1 0.002\r\n";
        auto *formats = f.find<QComboBox>("cmbFileFormat");
        formats->setCurrentText("PASI Txt");
        f.dialog.answer(path);
        change(formats, f.find<QToolButton>("cmdImport"));
        ASSERT_TRUE(f.find<QGroupBox>("frmTemp")->isVisible());

        // Import: the views come back in place of the schedule.
        auto *merge = f.find<QPushButton>("cmdOK");
        change(merge, merge);
        ASSERT_FALSE(f.find<QGroupBox>("frmTemp")->isVisible());
    }
}

// A binary survey merged and the workspace on its Electrodes view.
void showMergedElectrodes(WindowFixture &f) {
    f.window->show();
    ASSERT_EQ(f.load(f.writeBin("line.bin")), fieldimport::BinImportResult::Imported);
    f.find<QPushButton>("cmdOK")->click();
    f.find<QPushButton>("optElect")->click();
    QApplication::processEvents();
}

TEST(ImportWindow, TheElectrodeManagerRotatesAndLooksForDuplicates) {
    WindowFixture f;
    showMergedElectrodes(f);
    for (const char *name : {"frmRemoveElec", "frmRotation", "txtdTol", "cmdDuplElec", "lblDuplElec",
                             "txtAngle", "chkRad", "cmdModify", "lblModify"})
        EXPECT_TRUE(f.find<QWidget>(name)->isVisible()) << name;
    EXPECT_EQ(f.find<QLineEdit>("txtdTol")->text(), "0.000001");

    const Project &p = f.session.project();
    const double x1 = p.electrodes.x(1);
    f.find<QLineEdit>("txtX")->setText("100");
    f.prompt.answer(quarvo::PromptAnswer::No);
    f.find<QToolButton>("cmdModify")->click();
    EXPECT_EQ(p.electrodes.x(1), x1 + 100);
    EXPECT_EQ(f.prompt.shown().back().title, "Electrodes modified");
    EXPECT_EQ(f.find<quarvo::GridView>("flxgrdElec")->model()->index(1, 3).data().toString().toStdString(),
              std::to_string(x1 + 100).substr(0, std::to_string(x1 + 100).find('.') + 4));

    // Clicks reach the view buttons in every view: nothing lies over them.
    for (const char *view : {"OptQuad", "opt3dview", "optElect"}) {
        auto *button = f.find<QPushButton>(view);
        QWidget *under = f.window->childAt(button->mapTo(f.window.get(), button->rect().center()));
        ASSERT_EQ(under, button) << view << " lies under "
                                 << (under ? under->objectName().toStdString() : "");
        QTest::mouseClick(under, Qt::LeftButton);
    }
    EXPECT_TRUE(f.find<quarvo::GridView>("flxgrdElec")->isVisible());

    f.find<QToolButton>("cmdDuplElec")->click();
    EXPECT_EQ(f.prompt.shown().back().text, "No duplicated electrodes found.");
    EXPECT_NE(f.session.log().text().find("No duplicated electrodes found. " + std::to_string(p.nElec) +
                                          " total electrodes."),
              std::string::npos);
    EXPECT_TRUE(f.find<QPushButton>("optElect")->isChecked());
}

} // namespace

namespace {

TEST(ImportWindow, TheElectrodeTableEditsInItsCellAndKFollows) {
    WindowFixture f;
    showMergedElectrodes(f);
    const Project &p = f.session.project();
    const auto &k = f.window->model().qc.quadFactors;
    const double k1 = k(1);
    auto *table = f.find<quarvo::GridView>("flxgrdElec");
    // The table's look: cable on the button face, identifier, type and remote centred, coordinates right
    // and top, a "Remote" cell on the button face (its remote B is the last electrode).
    auto data = [&](int r, int c, int role) { return table->model()->index(r, c).data(role); };
    auto colour = [&](int r, int c) { return data(r, c, Qt::BackgroundRole).value<QBrush>().color(); };
    for (int c = 3; c <= 6; ++c)
        EXPECT_EQ(data(1, c, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignTop)) << c;
    for (int c : {1, 2, 7, 8})
        EXPECT_EQ(data(1, c, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter)) << c;
    ASSERT_EQ(table->grid().text(p.nElec, 8), "Remote");
    EXPECT_EQ(colour(p.nElec, 8), colour(1, 1));
    EXPECT_NE(colour(1, 8), colour(1, 1));
    table->grid().setCurrent(1, 3);
    table->grid().setSelection(1, 3, 1, 3);
    emit table->cellDoubleClicked();
    auto *editor = f.find<QLineEdit>("txtElec");
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text().toStdString(), table->grid().text(1, 3));
    editor->setText("-50");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(p.electrodes.x(1), -50);
    EXPECT_EQ(table->grid().text(1, 3), "-50.000");
    EXPECT_NE(k(1), k1) << "electrode 1 is A of quadrupole 1";
}

} // namespace
