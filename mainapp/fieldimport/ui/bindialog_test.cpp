// The binary import dialog offscreen: what each importing option enables, and "OK" with and without a file.
#include "mainapp/fieldimport/ui/bindialog.h"
#include "mainapp/fieldimport/ui/uifixture_test.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(BinFileDialog, OptionsEnableTheirControlsAndOKRunsTheChain) {
    WindowFixture f;
    fieldimport::BinDialogState state;
    std::vector<fieldimport::BinImportRequest> runs;
    std::int32_t code = 0;
    fieldimportui::BinFileDialog dialog(
        f.session, state,
        [&](const fieldimport::BinImportRequest &r, std::string &reason) {
            runs.push_back(r);
            reason = "The file holds no whole record.";
            return code;
        },
        nullptr);
    // A fixed dialog: the window manager offers neither minimise nor maximise; its path boxes only take
    // what their buttons choose, and look it.
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    for (const char *name : {"txtBin", "txtSeq", "txtConversion"}) {
        auto *box = dialog.findChild<QLineEdit *>(name);
        EXPECT_TRUE(box->isReadOnly()) << name;
        EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window)) << name;
    }
    auto *seq = dialog.findChild<QToolButton *>("cmdSeq");
    auto *conversion = dialog.findChild<QToolButton *>("cmdConversion");
    auto *numbering = dialog.findChild<QGroupBox *>("frmNumbering");
    auto *snake = dialog.findChild<QCheckBox *>("chkSnake");
    EXPECT_TRUE(seq->isEnabled());
    EXPECT_FALSE(conversion->isEnabled());
    EXPECT_FALSE(numbering->isEnabled());
    EXPECT_FALSE(snake->isEnabled());
    EXPECT_TRUE(snake->isChecked());
    dialog.findChild<QRadioButton *>("optProfile3")->setChecked(true);
    EXPECT_FALSE(seq->isEnabled());
    EXPECT_TRUE(numbering->isEnabled());
    EXPECT_TRUE(snake->isEnabled());

    dialog.accept(); // no file chosen
    EXPECT_EQ(f.prompt.shown().back().text, "Invalid BIN file name.");
    EXPECT_TRUE(runs.empty());
    const std::string bin = f.writeBin("grid.bin");
    f.dialog.answer(bin);
    dialog.findChild<QToolButton *>("cmdBin")->click();
    EXPECT_EQ(dialog.findChild<QLineEdit *>("txtBin")->text(), "grid.bin");
    snake->setChecked(false);
    dialog.findChild<QRadioButton *>("optNumbering3")->setChecked(true);
    code = 99;
    dialog.accept();
    EXPECT_EQ(f.prompt.shown().back().text,
              "Error in importing data set: data-set not loaded.\r\nThe file holds no whole record.");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].option, fieldimport::BinOption::Grid3D);
    EXPECT_FALSE(runs[0].snake);
    EXPECT_EQ(runs[0].start, -2);
    EXPECT_EQ(runs[0].binFile, bin);
}

} // namespace
