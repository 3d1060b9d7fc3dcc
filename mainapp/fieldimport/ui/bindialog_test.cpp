// The binary import dialog offscreen: what each importing option enables, "OK" with and without a file, and
// its layout (the controls in their order, inside their frames, none over another, at the usual and a large
// font).
#include "mainapp/fieldimport/ui/bindialog.h"
#include "mainapp/fieldimport/ui/uifixture_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One dialog passes through three stages: its state on opening, an "OK" refused for want of a
// file, and an "OK" whose run fails. `runs` collects each request that reaches the chain, so an
// empty list proves that a refused "OK" stopped before it.
TEST(BinFileDialog, OptionsEnableTheirControlsAndOKRunsTheChain) {
    WindowFixture f;
    fieldimport::BinDialogState state;
    std::vector<fieldimport::BinImportRequest> runs;
    fieldimport::BinImportResult result = fieldimport::BinImportResult::Imported;
    fieldimportui::BinFileDialog dialog(
        f.session, state,
        [&](const fieldimport::BinImportRequest &r) {
            runs.push_back(r);
            // `result` is captured by reference and read at call time, so assigning it later in
            // the test steers the next run. The reason text goes along with it and comes back as
            // the second line of the error message.
            return fieldimport::BinImportOutcome{result, "The file holds no whole record."};
        },
        nullptr);
    // A fixed dialog: the window manager offers neither minimise nor maximise; its path boxes only take
    // what their buttons choose, and look it.
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    for (const char *name : {"txtBin", "txtSeq", "txtConversion"}) {
        auto *box = dialog.findChild<QLineEdit *>(name);
        EXPECT_TRUE(box->isReadOnly()) << name;
        // Base is the fill of an edit field and Window the general background, so equal colours
        // let the box blend into the dialog.
        EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window)) << name;
    }
    auto *seq = dialog.findChild<QToolButton *>("cmdSeq");
    auto *conversion = dialog.findChild<QToolButton *>("cmdConversion");
    auto *numbering = dialog.findChild<QGroupBox *>("frmNumbering");
    auto *snake = dialog.findChild<QCheckBox *>("chkSnake");
    // These are the settings a fresh BinDialogState gives. The snake box is ticked while still
    // disabled, so its value is already in place when the 3D option enables it.
    EXPECT_TRUE(seq->isEnabled());
    EXPECT_FALSE(conversion->isEnabled());
    EXPECT_FALSE(numbering->isEnabled());
    EXPECT_FALSE(snake->isEnabled());
    EXPECT_TRUE(snake->isChecked());
    // setChecked emits toggled but not clicked, so a dialog that listened only to clicked would
    // fail the checks that follow.
    dialog.findChild<QRadioButton *>("optProfile3")->setChecked(true);
    EXPECT_FALSE(seq->isEnabled());
    EXPECT_TRUE(numbering->isEnabled());
    EXPECT_TRUE(snake->isEnabled());

    dialog.accept(); // no file chosen
    EXPECT_EQ(f.prompt.shown().back().text, "Invalid BIN file name.");
    EXPECT_TRUE(runs.empty());
    const std::string bin = f.writeBin("grid.bin");
    // The answer must be queued before the click, because the click opens the file dialog and
    // takes the answer within the same call.
    f.dialog.answer(bin);
    dialog.findChild<QToolButton *>("cmdBin")->click();
    // The box shows the bare file name, while the request checked at the end carries the string
    // that writeBin returned.
    EXPECT_EQ(dialog.findChild<QLineEdit *>("txtBin")->text(), "grid.bin");
    snake->setChecked(false);
    dialog.findChild<QRadioButton *>("optNumbering3")->setChecked(true);
    result = fieldimport::BinImportResult::Failed;
    dialog.accept();
    EXPECT_EQ(f.prompt.shown().back().text,
              "Error in importing data set: data-set not loaded.\r\nThe file holds no whole record.");
    // The check is an ASSERT because runs[0] is read next. One entry also shows that the first
    // "OK" added none.
    ASSERT_EQ(runs.size(), 1u);
    // Button index 3 maps to Grid3D among the options and to Ymax among the start corners.
    EXPECT_EQ(runs[0].option, fieldimport::BinOption::Grid3D);
    EXPECT_FALSE(runs[0].snake);
    EXPECT_EQ(runs[0].start, fieldimport::StartCorner::Ymax);
    EXPECT_EQ(runs[0].binFile, bin);
}

TEST(BinFileDialog, ControlsKeepTheirTabOrderAndNeverOverlapOrLeaveTheirFrame) {
    WindowFixture f;
    const QFont usual = QApplication::font();
    // The whole check runs twice: 0 keeps the usual font and 16 sets that point size. The font is
    // changed before the dialog is built, so that its layout is computed from it.
    for (const int points : {0, 16}) {
        if (points) {
            QFont large = usual;
            large.setPointSize(points);
            QApplication::setFont(large);
        }
        fieldimport::BinDialogState state;
        fieldimportui::BinFileDialog dialog(
            f.session, state,
            [](const fieldimport::BinImportRequest &) {
                return fieldimport::BinImportOutcome{fieldimport::BinImportResult::Imported, {}};
            },
            nullptr);
        // Geometry is settled only once the dialog is shown and its pending layout events have
        // run; read earlier, the rectangles would mean nothing.
        dialog.show();
        QApplication::processEvents();
        const std::vector<QString> order = {
            "txtBin",      "cmdBin",        "optProfile0",   "optProfile1",   "optProfile2",
            "optProfile3", "txtSeq",        "cmdSeq",        "txtConversion", "cmdConversion",
            "chkSnake",    "optNumbering0", "optNumbering1", "optNumbering2", "optNumbering3",
            "cmdOK",       "cmdCancel"};
        std::vector<QWidget *> controls;
        for (const QString &name : order)
            controls.push_back(dialog.findChild<QWidget *>(name));
        // The 17 names give 16 neighbouring pairs; the step from the last control back to the
        // first is not compared.
        for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
            // The focus chain also holds widgets that take no focus, such as labels, so these are
            // skipped to reach the next real tab stop.
            QWidget *next = controls[i]->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            EXPECT_EQ(next, controls[i + 1]) << order[i].toStdString() << " at " << points;
        }
        // Labels and frames join only now, since they have no place in the tab order tested above
        // but do take part in the overlap test.
        for (const char *name : {"lblBin", "frmImporting", "lblNumbering", "frmNumbering"})
            controls.push_back(dialog.findChild<QWidget *>(name));
        for (QWidget *a : controls) {
            const QRect inParent(QPoint(0, 0), a->parentWidget()->size());
            EXPECT_TRUE(inParent.contains(a->geometry()))
                << a->objectName().toStdString() << " at " << points;
            EXPECT_GE(a->width(), a->minimumSizeHint().width()) << a->objectName().toStdString();
            for (QWidget *b : controls) {
                // Only siblings are compared: their rectangles share one coordinate system, and a
                // control would otherwise count as lying over the frame that contains it.
                if (a != b && a->parentWidget() == b->parentWidget()) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " over " << b->objectName().toStdString();
                }
            }
        }
    }
    // The application font is shared by the whole process, so it is put back for the tests that
    // run afterwards.
    QApplication::setFont(usual);
}

} // namespace
