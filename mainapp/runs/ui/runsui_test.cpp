// The forward-modelling workspace's panels and the inversion set-up dialog offscreen: the panels follow the
// session (disabled until a data set is loaded, the mesh summary after each change), and the dialog fills
// from and writes to the settings grid.
#include "mainapp/runs/ui/sensitivitypanel.h"
#include "mainapp/runs/ui/setupdialogs.h"
#include "mainapp/runs/ui/workspacepanels.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/shell/ui/largefont_test.h"
#include "mainapp/shell/ui/workform.h"
#include "mainapp/testsupport/sessionfixture.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "platform/qt/gridview.h"
#include "platform/scriptedprompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using quarvo::PromptAnswer;

namespace {

struct Fixture : SessionFixture {
    std::unique_ptr<shell::WorkForm> form;

    explicit Fixture(const char *kind) : SessionFixture("runsui") {
        session.open(kind);
        form = std::make_unique<shell::WorkForm>(session);
    }
    template <class T = QWidget> T *child(const char *name) { return form->findChild<T *>(name); }
    std::string label(const char *name) { return child<QLabel>(name)->text().toStdString(); }
};

// Every control that waits for the data set is held by the panels and is off until the load; the panels
// that hold them stay on, their contents off.
void expectHeldAndOff(const runs::WorkspacePanels &panels, runs::Workspace workspace) {
    using C = runs::WorkspaceControl;
    for (const C c : runs::controlsEnabledByDataLoad(workspace)) {
        QWidget *w = panels.control(c);
        ASSERT_NE(w, nullptr) << static_cast<int>(c);
        if (c != C::ForwardPanel && c != C::InversionPanel && c != C::SavePanel) {
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        }
    }
}

// After the load every control of the list is on, found both by its name and through the panels.
void expectOn(Fixture &f, const runs::WorkspacePanels &panels, runs::Workspace workspace,
              std::initializer_list<const char *> names) {
    EXPECT_EQ(names.size(), runs::controlsEnabledByDataLoad(workspace).size());
    for (const char *name : names)
        EXPECT_TRUE(f.child(name)->isEnabled()) << name;
    for (const runs::WorkspaceControl c : runs::controlsEnabledByDataLoad(workspace))
        EXPECT_TRUE(panels.control(c)->isEnabled()) << panels.control(c)->objectName().toStdString();
}

} // namespace

TEST(ForwardWorkspace, PanelsAreDisabledUntilADataSetIsLoadedAndTheMeshSummaryFollowsTheSettings) {
    Fixture f(kSurveyDesignProject);
    auto *workspace = new runs::WorkspacePanels(f.session, *f.form, runs::Workspace::Forward);
    EXPECT_EQ(f.form->windowTitle().toStdString(), "Forward modeling workspace");
    for (const char *name : {"frmConfiguration", "frmDataInput", "frmForward", "frmPrintResults", "frmParam",
                             "lstConfig", "CmdLoadConfiguration", "lblSaveCfg", "cmdInputSchedFile",
                             "cmdRunForward", "chkIPFw", "cmdViewMesh", "txtConstant", "txtPercent", "lblN"})
        EXPECT_NE(f.child(name), nullptr) << name;
    EXPECT_EQ(f.child<QListWidget>("lstConfig")->count(), 9);
    EXPECT_FALSE(f.child("cmdRunForward")->isEnabled());
    EXPECT_FALSE(f.child("cmdPrintScheduleandData")->isEnabled());
    EXPECT_FALSE(f.child("cmdInputTop")->isEnabled());
    EXPECT_TRUE(f.child("cmdInputSchedFile")->isEnabled());
    EXPECT_EQ(f.child<QLineEdit>("txtConstant")->text(), "0");
    EXPECT_EQ(f.label("lblN").rfind("Total Nodes: ", 0), 0u);
    expectHeldAndOff(*workspace, runs::Workspace::Forward);

    // A data file through the label: the workspace comes alive and a second load is refused.
    const fs::path data = f.dir / "survey.data";
    std::ofstream(data, std::ios::binary) << surveyText();
    f.dialog.answer(data.string());
    f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
    f.child<QToolButton>("cmdInputSchedFile")->click();
    EXPECT_TRUE(workspace->commands().dataLoaded());
    expectOn(f, *workspace, runs::Workspace::Forward,
             {"cmdInputTop", "lblInputTop", "frmForward", "frmPrintResults", "lblRunForward", "chkIPFw",
              "cmdRunForward", "lblViewModel", "cmdViewMesh", "cmdPrintScheduleandData", "chkIncludeCfg",
              "lblSaveSched", "lblNoise", "lblConstant", "lblPercent", "txtConstant", "txtPercent"});
    f.child<QToolButton>("cmdInputSchedFile")->click();
    EXPECT_EQ(f.prompt.shown().back().text, "Close this Project to load a new schedule file!");

    // The summary follows a settings change made elsewhere.
    setSettingValue(f.session.project(), 34, "0");
    f.session.notify(shell::SessionEvent::SettingsChanged);
    EXPECT_EQ(settingValue(f.session.project(), 34), "1");

    // The IP box and the project's IP switch move together.
    f.child<QCheckBox>("chkIPFw")->setChecked(true);
    EXPECT_EQ(settingValue(f.session.project(), item::kModelIp), "1");
    workspace->commands().resetDefaults();
    EXPECT_FALSE(f.child<QCheckBox>("chkIPFw")->isChecked());
    EXPECT_EQ(settingValue(f.session.project(), item::kModelIp), "2");

    // The model view without a mesh only says so.
    f.child<QToolButton>("cmdViewMesh")->click();
    EXPECT_EQ(f.prompt.shown().back().text, "No mesh or model to display!");
}

TEST(InversionWorkspacePanels, AnEditedSettingStaysInViewAndSelected) {
    Fixture f(kDataInversionProject);
    new runs::WorkspacePanels(f.session, *f.form, runs::Workspace::Inversion);
    f.form->resize(1000, 700);
    f.form->show();
    quarvo::GridView *view = f.form->settingsView();
    Project &p = f.session.project();
    // The user picks "Mesh settings" in the list, scrolls down to the threads row and double-clicks its
    // value.
    auto *groups = f.child<QListWidget>("lstConfig");
    groups->setCurrentRow(3);
    emit groups->itemClicked(groups->item(3));
    const int threads = findSettingRow(p, p.tables.itemDescription(item::kCpuThreads), 1);
    view->scrollTo(view->model()->index(threads, 1), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    const int topRow = view->rowAt(0);
    const QPoint cell = view->visualRect(view->model()->index(threads, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    f.prompt.answer("2");
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    QApplication::processEvents();
    ASSERT_EQ(f.prompt.shown().back().kind, quarvo::ScriptedPrompt::Kind::Input);
    ASSERT_EQ(leadingNumber(settingValue(p, item::kCpuThreads)), 2);
    EXPECT_EQ(view->rowAt(0), topRow) << "the table stays where the user scrolled it";
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(threads, 1))));
    EXPECT_TRUE(view->selectionModel()->isSelected(view->model()->index(threads, 1)));
    EXPECT_EQ(view->currentIndex().row(), threads);
}

// At 144 dpi the item list cut its entries ("FW Solver Paramete...") and scrolled sideways.
TEST(InversionWorkspacePanels, AtALargeFontTheItemListShowsItsEntriesWhole) {
    if (shell::ranAtALargeFont())
        return;
    Fixture f(kDataInversionProject);
    new runs::WorkspacePanels(f.session, *f.form, runs::Workspace::Inversion);
    f.form->resize(1110, 900);
    f.form->show();
    QApplication::processEvents();
    auto *groups = f.child<QListWidget>("lstConfig");
    EXPECT_FALSE(groups->horizontalScrollBar()->isVisible());
    for (int i = 0; i < groups->count(); ++i) {
        const QString entry = groups->item(i)->text();
        EXPECT_LE(groups->fontMetrics().horizontalAdvance(entry), groups->viewport()->width())
            << entry.toStdString();
    }
}

// At 144 dpi the settings grid cut its names ("Grid Right (+X) Pads (interior X grid ...", "Update elevation
// for Surface electrode..."): each column took half the grid's width, whatever its texts.
TEST(InversionWorkspacePanels, AtALargeFontTheSettingsShowTheirNamesAndValuesWhole) {
    if (shell::ranAtALargeFont())
        return;
    Fixture f(kDataInversionProject);
    new runs::WorkspacePanels(f.session, *f.form, runs::Workspace::Inversion);
    f.form->resize(1110, 900);
    f.form->show();
    QApplication::processEvents();
    quarvo::GridView *view = f.form->settingsView();
    const quarvo::Grid &grid = view->grid();
    ASSERT_GT(grid.findRow(0, "Grid Right (+X) Pads (interior X grid units)"), 0);
    ASSERT_GT(grid.findRow(0, "Update elevation for Surface electrodes (Yes: 1; No: 2)"), 0);
    // The delegate keeps a margin on each side of a cell's text, and the grid line takes a pixel of the cell;
    // less room than that cuts the text.
    const int cellMargins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1;
    const auto expectWhole = [&](bool room) {
        for (int r = 0; r < grid.rows(); ++r) {
            if (grid.rowMerged(r))
                continue;
            const QString name = QString::fromStdString(grid.text(r, 0));
            const QString value = QString::fromStdString(grid.text(r, 1));
            const QRect wrapped = view->fontMetrics().boundingRect(
                QRect(0, 0, view->columnWidth(0) - cellMargins, 10000), Qt::TextWordWrap, name);
            EXPECT_LE(wrapped.width(), view->columnWidth(0) - cellMargins) << name.toStdString();
            EXPECT_LE(wrapped.height(), view->rowHeight(r)) << name.toStdString();
            EXPECT_LE(view->fontMetrics().horizontalAdvance(value) + cellMargins, view->columnWidth(1))
                << r << " " << value.toStdString();
        }
        if (room) {
            EXPECT_EQ(view->columnWidth(0) + view->columnWidth(1), view->viewport()->width())
                << "no sideways scroll";
        }
    };
    expectWhole(/*room=*/true);
    // A longer value widens its column and the names make room for it, down to their longest word; a wider
    // form shares its width out again.
    const int pads = grid.findRow(0, "Grid Right (+X) Pads (interior X grid units)");
    f.session.settings().setText(pads, 1, " 1 2 4 8 16 24 32 40 48 56 64 72 80 88 96 ");
    view->refresh();
    expectWhole(/*room=*/false);
    f.form->resize(1400, 900);
    QApplication::processEvents();
    expectWhole(/*room=*/true);
}

TEST(InversionWorkspacePanels, OffTheirCommandsUntilADataSetIsLoaded) {
    Fixture f(kDataInversionProject);
    auto *workspace = new runs::WorkspacePanels(f.session, *f.form, runs::Workspace::Inversion);
    EXPECT_EQ(f.form->windowTitle().toStdString(), "Inversion workspace");
    for (const char *name : {"frmInversion", "cmdRunInverse", "chkIPInv", "cmdPrintMesh", "chkXYZ",
                             "cmdViewData", "lblViewMesh", "lblPrintModel"})
        ASSERT_NE(f.child(name), nullptr) << name;
    for (const char *name : {"cmdRunInverse", "chkIPInv", "cmdPrintMesh", "cmdViewData", "cmdViewMesh"})
        EXPECT_FALSE(f.child(name)->isEnabled()) << name;
    EXPECT_EQ(f.child<QListWidget>("lstConfig")->item(8)->text(), "Globals");
    expectHeldAndOff(*workspace, runs::Workspace::Inversion);
    f.child<QCheckBox>("chkXYZ")->setChecked(true);

    const fs::path data = f.dir / "survey.data";
    std::ofstream(data, std::ios::binary) << surveyText();
    f.dialog.answer(data.string());
    f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
    f.child<QToolButton>("cmdInputSchedFile")->click();
    expectOn(f, *workspace, runs::Workspace::Inversion,
             {"cmdInputTop", "lblInputTop", "cmdViewData", "lblViewData", "cmdRunInverse", "lblRunInv",
              "frmInversion", "frmPrintResults", "cmdPrintScheduleandData", "lblSaveSched", "chkIncludeCfg",
              "chkXYZ", "cmdPrintMesh", "lblPrintModel", "cmdViewMesh", "lblViewMesh"});
    EXPECT_TRUE(f.child("chkIPInv")->isEnabled()) << "the survey holds IP data";
    EXPECT_FALSE(f.child<QCheckBox>("chkXYZ")->isChecked()) << "a load clears the XYZ box";
    EXPECT_EQ(workspace->control(runs::WorkspaceControl::NoiseLabel), nullptr) << "the forward workspace's";
}

// A command that rewrites the settings while the item list highlights a group: writing them moves the grid's
// current cell through the items, ending in "Mesh settings"; the table still shows the highlighted group, and
// keeps showing it through a later refresh.
TEST(WorkspacePanels, AfterADataLoadOrAResetTheTableShowsTheGroupTheListHighlights) {
    // What follows the command: nothing, a run started, or the mesh workspace's Apply Settings, which writes
    // the foreground box among other settings and tells the session.
    enum class Then { Nothing, Run, SettingsWrittenElsewhere };
    struct Case {
        const char *project;
        runs::Workspace workspace;
        int group;
        const char *command;
        Then then = Then::Nothing;
    };
    for (const Case &c :
         {Case{kDataInversionProject, runs::Workspace::Inversion, 8, "cmdInputSchedFile"},
          Case{kSurveyDesignProject, runs::Workspace::Forward, 1, "cmdInputSchedFile"},
          Case{kDataInversionProject, runs::Workspace::Inversion, 6, "cmdSetDefaults"},
          Case{kDataInversionProject, runs::Workspace::Inversion, 1, "cmdInputSchedFile", Then::Run},
          Case{kSurveyDesignProject, runs::Workspace::Forward, 6, "cmdInputSchedFile", Then::Run},
          Case{kDataInversionProject, runs::Workspace::Inversion, 8, "cmdInputSchedFile",
               Then::SettingsWrittenElsewhere}}) {
        SCOPED_TRACE(std::string(c.project) + " " + c.command + " then " + std::to_string(int(c.then)));
        Fixture f(c.project);
        new runs::WorkspacePanels(f.session, *f.form, c.workspace);
        f.form->resize(1000, 700);
        f.form->show();
        QApplication::processEvents();
        auto *groups = f.child<QListWidget>("lstConfig");
        groups->setCurrentRow(c.group);
        emit groups->itemClicked(groups->item(c.group));

        const fs::path data = f.dir / "survey.data";
        std::ofstream(data, std::ios::binary) << surveyText();
        f.dialog.answer(data.string());
        f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
        f.child<QToolButton>(c.command)->click();
        QApplication::processEvents();
        if (c.then == Then::Run) {
            f.dialog.answer((f.dir / "run").string());
            f.child<QToolButton>(c.workspace == runs::Workspace::Inversion ? "cmdRunInverse"
                                                                           : "cmdRunForward")
                ->click();
            QApplication::processEvents();
            ASSERT_TRUE(fs::exists(f.dir / "run.ERTprj" / "DataInput.data")) << "the run's input was written";
        } else if (c.then == Then::SettingsWrittenElsewhere) {
            for (const int k : {item::kXMin, item::kYMin, item::kZMin})
                setSettingValue(f.session.project(), k, "-5");
            f.session.notify(shell::SessionEvent::SettingsChanged);
            QApplication::processEvents();
        }

        // The group's rows, found without moving the current cell.
        Project &p = f.session.project();
        const quarvo::Grid &grid = f.session.settings();
        const auto &all = runs::configGroups();
        const int header = grid.findRow(0, p.tables.itemDescription(all[c.group].headerItem));
        const int end = c.group + 1 < static_cast<int>(all.size())
                            ? grid.findRow(0, p.tables.itemDescription(all[c.group + 1].headerItem))
                            : grid.rows();
        ASSERT_GT(header, 0);
        ASSERT_GT(end, header);
        quarvo::GridView *view = f.form->settingsView();
        auto inSight = [view](int row) {
            return view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0)));
        };
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(groups->currentRow(), c.group);
            EXPECT_TRUE(inSight(header)) << "the group's header row in view, pass " << pass;
            EXPECT_GE(view->currentIndex().row(), header) << "the current cell in the group, pass " << pass;
            EXPECT_LT(view->currentIndex().row(), end) << "the current cell in the group, pass " << pass;
            view->refresh(); // a later change of the grid shows it again from the model
            QApplication::processEvents();
        }
    }
}

// A command of the panels while the item list highlights no group: the settings it read or wrote moved the
// table to "Minimum Z Value (m)" and selected it, even when the command was cancelled; the table stays where
// the user left it, with the cell the user chose current and selected, also through a later refresh.
TEST(WorkspacePanels, WithNoGroupHighlightedACommandLeavesTheTableWhereItWas) {
    struct Case {
        const char *project;
        runs::Workspace workspace;
        const char *command;
        bool afterLoad = false;   // a data set is loaded before the user places the table
        const char *saveAs = "";  // the file the command's save dialog is given; empty: cancelled
        const char *thenRun = ""; // the run button clicked next
    };
    using W = runs::Workspace;
    for (const Case &c :
         {Case{kDataInversionProject, W::Inversion, "cmdInputSchedFile"},
          Case{kSurveyDesignProject, W::Forward, "cmdInputSchedFile"},
          Case{kDataInversionProject, W::Inversion, "cmdSetDefaults"},
          Case{kDataInversionProject, W::Inversion, "cmdInputSchedFile", false, "", "cmdRunInverse"},
          Case{kDataInversionProject, W::Inversion, "cmdPrintScheduleandData", true},
          Case{kDataInversionProject, W::Inversion, "cmdPrintScheduleandData", true, "saved.data"},
          Case{kSurveyDesignProject, W::Forward, "cmdPrintScheduleandData", true, "saved.data"},
          Case{kDataInversionProject, W::Inversion, "cmdSaveConfig", true, "saved.cnfg"},
          Case{kDataInversionProject, W::Inversion, "cmdPrintMesh", true},
          Case{kDataInversionProject, W::Inversion, "cmdInputTop", true},
          Case{kSurveyDesignProject, W::Forward, "cmdRunForward", true, "run"}}) {
        SCOPED_TRACE(std::string(c.project) + " " + c.command + " " + c.saveAs + " " + c.thenRun);
        Fixture f(c.project);
        new runs::WorkspacePanels(f.session, *f.form, c.workspace);
        f.form->resize(1000, 700);
        f.form->show();
        QApplication::processEvents();
        ASSERT_EQ(f.child<QListWidget>("lstConfig")->currentRow(), -1);
        const fs::path data = f.dir / "survey.data";
        std::ofstream(data, std::ios::binary) << surveyText();
        if (c.afterLoad) {
            f.dialog.answer(data.string());
            f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
            f.child<QToolButton>("cmdInputSchedFile")->click();
            QApplication::processEvents();
            ASSERT_EQ(f.session.state(), shell::ShellState::DataLoaded);
            f.prompt.clear();
        }
        // The user scrolls to the threads row, far from the mesh settings, and clicks its value.
        Project &p = f.session.project();
        quarvo::GridView *view = f.form->settingsView();
        const int threads = findSettingRow(p, p.tables.itemDescription(item::kCpuThreads), 1);
        view->scrollTo(view->model()->index(threads, 1), QAbstractItemView::PositionAtCenter);
        QApplication::processEvents();
        const int topRow = view->rowAt(0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(threads, 1)).center());
        ASSERT_EQ(f.session.settings().row(), threads);

        if (!c.afterLoad) {
            f.dialog.answer(data.string());
            f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
        } else if (*c.saveAs) {
            f.dialog.answer((f.dir / c.saveAs).string());
        }
        f.child<QToolButton>(c.command)->click();
        QApplication::processEvents();
        if (c.afterLoad && *c.saveAs) {
            ASSERT_TRUE(fs::exists(f.dir / c.saveAs) ||
                        fs::exists(f.dir / (std::string(c.saveAs) + ".ERTprj")))
                << "the command wrote what it was asked to";
        }
        if (*c.thenRun) {
            f.dialog.answer((f.dir / "run").string());
            f.child<QToolButton>(c.thenRun)->click();
            QApplication::processEvents();
            ASSERT_TRUE(fs::exists(f.dir / "run.ERTprj" / "DataInput.data")) << "the run's input was written";
        }
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(view->rowAt(0), topRow) << "the table where the user scrolled it, pass " << pass;
            EXPECT_EQ(view->currentIndex().row(), threads) << "the user's cell current, pass " << pass;
            EXPECT_EQ(f.session.settings().row(), threads) << pass;
            EXPECT_TRUE(view->selectionModel()->isSelected(view->model()->index(threads, 1))) << pass;
            view->refresh();
            QApplication::processEvents();
        }
    }
}

TEST(ForwardSetupDialog, FillsTheFacesAndOffersTheVirtualSourceWhileOneIsMixed) {
    Fixture f(kSurveyDesignProject);
    setSettingValue(f.session.project(), item::kBoundaryConds, "0 1 0 0 2");
    runs::ForwardSetupDialog dialog(f.session);
    dialog.show();
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("optXmax_1")->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("optZmin_2")->isChecked());
    EXPECT_TRUE(dialog.findChild<QWidget *>("frmVirtual")->isEnabled());
    dialog.findChild<QRadioButton *>("optXmax_0")->click();
    EXPECT_FALSE(dialog.findChild<QWidget *>("frmVirtual")->isEnabled());
    dialog.findChild<QLineEdit *>("txtOmega")->setText("2");
    dialog.findChild<QPushButton *>("cmdApply")->click();
    EXPECT_EQ(f.prompt.shown().back().text, "Only positive <2 values allowed for Omega!");
    dialog.findChild<QLineEdit *>("txtOmega")->setText("1.2");
    dialog.findChild<QPushButton *>("cmdApply")->click();
    EXPECT_EQ(settingValue(f.session.project(), item::kBoundaryConds), "0 0 0 0 2");
    EXPECT_FALSE(dialog.isVisible());
}

namespace {

// The refusal box of OK takes the activation from the dialog and gives it back when it closes.
void closeRefusalBox(QWidget &dialog) {
    QWidget box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dialog, &deactivate);
    box.hide();
    QApplication::sendEvent(&dialog, &activate);
}

// The user goes to another window and comes back to the dialog.
void visitAnotherWindow(QWidget &dialog) {
    QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dialog, &deactivate);
    QApplication::sendEvent(&dialog, &activate);
}

} // namespace

TEST(SetupDialogs, KeepWhatTheUserTypedThroughARefusalAndRefillAfterAVisitElsewhere) {
    struct Case {
        const char *kind;
        std::function<std::unique_ptr<QWidget>(shell::ProjectSession &)> make;
        const char *goodBox, *goodText; // accepted, and written before the refusal
        const char *badBox, *badText;   // refused
        int badItem;
        const char *refusal;
        const char *checkBox; // a box the confirmation had not reached when it was refused, if any
    };
    const Case cases[] = {
        {kSurveyDesignProject,
         [](shell::ProjectSession &s) { return std::make_unique<runs::ForwardSetupDialog>(s); }, "txtOmega",
         "1.3", "txtSolTol", "0", 67, "Only positive values allowed for Tolerance!", nullptr},
        {kDataInversionProject,
         [](shell::ProjectSession &s) { return std::make_unique<runs::InverseSetupDialog>(s); },
         "txtMaxInvIts_0", "7", "txtFlatnessFactor_0", "1", 81,
         "Only positive <1 values allowed for Factor for choosing optimal Rho Roughness Factor!",
         "chkReweightPresent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.badBox);
        Fixture f(c.kind);
        const std::unique_ptr<QWidget> dialog = c.make(f.session);
        dialog->show();
        auto *good = dialog->findChild<QLineEdit *>(c.goodBox);
        auto *bad = dialog->findChild<QLineEdit *>(c.badBox);
        auto *check = c.checkBox ? dialog->findChild<QCheckBox *>(c.checkBox) : nullptr;
        const std::string held = settingValue(f.session.project(), c.badItem);
        good->setText(c.goodText);
        bad->setText(c.badText);
        if (check)
            check->setChecked(!check->isChecked());
        const bool ticked = check && check->isChecked();
        dialog->findChild<QPushButton *>("cmdApply")->click();
        ASSERT_EQ(f.prompt.shown().back().text, c.refusal);
        closeRefusalBox(*dialog);
        EXPECT_EQ(bad->text(), c.badText) << "left for correction";
        EXPECT_EQ(good->text(), c.goodText);
        if (check) {
            EXPECT_EQ(check->isChecked(), ticked);
        }
        // Back from another window, the boxes show the grid again, OK'd values included.
        visitAnotherWindow(*dialog);
        EXPECT_EQ(good->text(), c.goodText) << "written before the refusal";
        EXPECT_EQ(bad->text().toStdString(), held);
        if (check) {
            EXPECT_NE(check->isChecked(), ticked);
        }
    }
}

TEST(InverseSetupDialog, FillsFromTheGridAndConfirmsInOrder) {
    Fixture f(kDataInversionProject);
    runs::InverseSetupDialog dialog(f.session);
    dialog.show();
    auto *rough = dialog.findChild<QLineEdit *>("txtFlatnessFactor_0");
    ASSERT_NE(rough, nullptr);
    EXPECT_EQ(rough->text().toStdString(), settingValue(f.session.project(), 81));
    EXPECT_EQ(dialog.findChildren<QLineEdit *>().size(), 21);
    rough->setText("1");
    dialog.findChild<QLineEdit *>("txtMaxInvIts_0")->setText("7");
    dialog.findChild<QPushButton *>("cmdApply")->click();
    EXPECT_EQ(f.prompt.shown().back().text,
              "Only positive <1 values allowed for Factor for choosing optimal Rho Roughness Factor!");
    EXPECT_EQ(settingValue(f.session.project(), 75), "7");
    EXPECT_TRUE(dialog.isVisible());
    rough->setText("0.5");
    dialog.findChild<QPushButton *>("cmdApply")->click();
    EXPECT_EQ(settingValue(f.session.project(), 81), "0.5");
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SensitivityPanel, ChoosesAQuadrupoleChecksItAndRequestsARunFolder) {
    Fixture f(kDataInversionProject);
    const fs::path data = f.dir / "survey.data";
    std::ofstream(data, std::ios::binary) << surveyText();
    f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No);
    ASSERT_EQ(f.session.loadDataFile(data.string()), LoadResult::Loaded);
    runs::SensitivityPanel panel(f.session);
    auto *id = panel.findChild<QLineEdit *>("txtID");
    auto *calculate = panel.findChild<QToolButton *>("cmdCalculate");
    EXPECT_FALSE(calculate->isEnabled());
    panel.chooseQuadrupole(1);
    EXPECT_TRUE(id->text().isEmpty()) << "a hidden panel takes no choice";
    panel.show();
    panel.chooseQuadrupole(0);
    EXPECT_TRUE(id->text().isEmpty()) << "the list's header line";
    panel.chooseQuadrupole(4);
    EXPECT_EQ(id->text(), "4");
    EXPECT_TRUE(calculate->isEnabled());
    for (const char *bad : {"9", "2.5", ""}) {
        id->setText(bad);
        EXPECT_EQ(f.prompt.shown().back().text, "Not existing quadrupole!") << bad;
        EXPECT_EQ(id->text(), "1") << bad;
    }

    // Quadrupole 4 follows two removed ones: the run's parameter file names the second quadrupole written.
    id->setText("4");
    panel.findChild<QCheckBox *>("chkAbs")->setChecked(true);
    f.dialog.answer((f.dir / "sens").string());
    calculate->click();
    std::ifstream json(f.dir / "sens.ERTprj" / "SensInfo.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(json)), {});
    EXPECT_EQ(text, "{\r\n\"Sensitivity_Quad_ID\": [2],\r\n\"Sensitivity_Abs\": true\r\n}\r\n");

    // An existing folder is refused.
    f.dialog.answer((f.dir / "sens").string());
    calculate->click();
    EXPECT_EQ(f.prompt.shown().back().text,
              (f.dir / "sens.ERTprj").string() + " already exists. Please create a new project directory");
}

// The real program under a virtual X server with a Survey Design project and the example survey loaded:
// the forward workspace's coloured panel headers stand where its layout puts them and the progress box
// shows the load's lines.
TEST(ForwardWorkspacePicture, APanelRowUnderTheGridAndTheProgressBoxBesideTheMeshSummary) {
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = freshTestFolder("forwardpicture");
    const QString png = QString::fromStdString((dir / "forward.png").string());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QUARVO_XVFB_RUN, {"-s", "-screen 0 1280x1024x24", QUARVO64, "--project", "survey", "--data",
                                QUARVO_EXAMPLES "/survey.data", "--capture", png});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Where each header colour shows: its pixels' mean place, as fractions of the picture.
    auto centreOf = [&](QColor colour) {
        double x = 0, y = 0;
        int n = 0;
        for (int j = 0; j < image.height(); ++j)
            for (int i = 0; i < image.width(); ++i)
                if (QColor(image.pixel(i, j)) == colour) {
                    x += i;
                    y += j;
                    ++n;
                }
        return n < 200 ? QPointF(-1, -1) : QPointF(x / n / image.width(), y / n / image.height());
    };
    const QPointF input = centreOf(QColor(0, 128, 0)), forward = centreOf(QColor(192, 0, 0)),
                  save = centreOf(QColor(0, 0, 128)), mesh = centreOf(QColor(255, 128, 0));
    for (const QPointF &p : {input, forward, save, mesh})
        ASSERT_GE(p.x(), 0) << "every panel header shows";
    EXPECT_LT(input.x(), forward.x());
    EXPECT_LT(forward.x(), save.x()) << "data input, forward modelling and saving side by side";
    EXPECT_NEAR(input.y(), forward.y(), 0.02);
    EXPECT_GT(mesh.y(), input.y()) << "the mesh summary below the panel row";
}

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
