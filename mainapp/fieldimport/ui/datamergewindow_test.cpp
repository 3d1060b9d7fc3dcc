// The data merge window offscreen: the files load on the first show, a click shows a file in the inspector,
// a failing file is listed as such, and Import merges the ticked files into the project's tree and log.
#include "mainapp/fieldimport/datafile_test.h"
#include "mainapp/fieldimport/ui/datamergewindow.h"
#include "mainapp/fieldimport/ui/uifixture_test.h"

#include "platform/qt/gridview.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Three files cover the cases: one with a remote electrode, one that fails to load and one plain
// file. Only the last is still ticked at the import, so the merged counts must be its own.
TEST(DataMergeWindow, LoadsShowsAndMergesTheTickedFiles) {
    WindowFixture f;
    fieldimport::mergetest::FileSpec a, b, bad;
    a.remote = true;
    b.y = 5;
    bad.badPole = "L1 1 L1 2 L1 3 L1 9";
    std::string result = f.dir.string();
    for (const auto &[name, spec] : {std::pair<std::string, fieldimport::mergetest::FileSpec>{"a.data", a},
                                     {"bad.data", bad},
                                     {"b.data", b}}) {
        std::ofstream((f.dir / name).string(), std::ios::binary) << fieldimport::mergetest::dataFile(spec);
        // The names are joined by NUL characters after the folder, as in folder, a.data, bad.data,
        // b.data. The one-character string is built by count because the literal "\0" would
        // convert to an empty string.
        result += std::string(1, '\0') + name;
    }
    fieldimportui::DataMergeWindow window(f.session, result);
    window.show();
    // Loading directly avoids waiting for the timer that show() queued.
    window.loadFiles();
    auto *list = window.findChild<QListWidget *>("lstFiles");
    ASSERT_EQ(list->count(), 3);
    // A failing file keeps its row, unticked, so b.data stays at index 2.
    EXPECT_EQ(list->item(1)->text(), "Error on bad.data");
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_FALSE(window.findChild<QWidget *>("prgFileLoad")->isVisible());

    window.showFile(0);
    EXPECT_EQ(window.findChild<QGroupBox *>("frmInspect")->title(), "File 1 - a.data");
    auto *table = window.findChild<quarvo::GridView *>("flxgrdElec");
    ASSERT_EQ(table->grid().rows(), 9);
    EXPECT_EQ(table->grid().text(7, 1), "1_Rem");
    EXPECT_EQ(table->grid().text(7, 8), "Remote");
    // isVisible is true only if all parents are shown too, hence the show() above.
    EXPECT_TRUE(window.findChild<QLabel *>("lblRemote")->isVisible());

    // Unticking a file leaves it out.
    list->item(0)->setCheckState(Qt::Unchecked);
    window.findChild<QPushButton *>("cmdImport")->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const Project &p = f.session.project();
    EXPECT_EQ(p.nQuad, 3);
    // The prefix 3 matches the place of b.data in the list, although it is the only file merged.
    EXPECT_EQ(p.cableNames(1), "3_L1");
    EXPECT_EQ(f.session.state(), shell::ShellState::DataLoaded);
    // The log is kept in pieces, so they are joined before searching for text that may span
    // several.
    std::string log;
    for (const auto &run : f.session.log().runs())
        log += run.text;
    EXPECT_NE(log.find("Files merged: \r\n" + (f.dir / "b.data").string() +
                       "\r\n6 total electrodes loaded.\r\n"
                       "3 total quadrupoles loaded.\r\n"),
              std::string::npos)
        << log;
}

} // namespace
