/*
 * Tests the Qt layer with real widgets: the grid view, the message and input boxes, the file
 * dialog, the document opener and the help window. Grid tests change the model or send mouse
 * events, let pending changes reach the view, and compare both sides. Tests of modal boxes queue a
 * timer first, because the call under test blocks until something closes the box. Application font
 * and environment variables are shared by the whole process, so a test that changes them directly
 * puts them back at its end.
 */
#include "platform/qt/gridview.h"
#include "platform/qt/helpwindow.h"
#include "platform/qt/opener.h"
#include "platform/qt/qtfiledialog.h"
#include "platform/qt/qtprompt.h"
#include "platform/qt/recordingopener_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using quarvo::Grid;
using quarvo::GridView;

namespace {

// Each cell's text names its own place, as "2:3" for row 2, column 3, so a mix-up of rows and
// columns shows in a comparison. Row 0 and column 0 are fixed, and only column 1 has a width of
// its own.
Grid table() {
    Grid g(6, 4);
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            g.setText(r, c, std::to_string(r) + ":" + std::to_string(c));
    g.setColWidth(1, 1500);
    return g;
}

// The events go to the viewport, not the view, because visualRect() answers in viewport
// coordinates.
void press(GridView &view, Qt::MouseButton button, int row, int col) {
    QTest::mousePress(view.viewport(), button, {}, view.visualRect(view.model()->index(row, col)).center());
    QTest::mouseRelease(view.viewport(), button, {}, view.visualRect(view.model()->index(row, col)).center());
}

} // namespace

TEST(GridView, ShowsTheModelAndFollowsItsChanges) {
    Grid g = table();
    GridView view(g);
    view.resize(400, 300);
    EXPECT_EQ(view.model()->rowCount(), 6);
    EXPECT_EQ(view.model()->index(2, 3).data().toString(), "2:3");
    // 1500 twips at 15 to a pixel are 100 pixels.
    EXPECT_EQ(view.columnWidth(1), 100);
    EXPECT_FALSE(view.model()->flags(view.model()->index(0, 2)) & Qt::ItemIsSelectable);
    g.setRows(8);
    g.setText(7, 1, "new");
    // Changes of the model wait for a turn of the event loop, so one has to run before the new row
    // can be expected in the view.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.model()->rowCount(), 8);
    EXPECT_EQ(view.model()->index(7, 1).data().toString(), "new");
}

TEST(GridView, MergedRowsJoinAdjacentEqualCells) {
    Grid g(3, 4);
    for (int c = 0; c < 4; ++c)
        g.setText(1, c, c < 3 ? "a" : "b");
    g.setText(2, 0, "x");
    g.setText(2, 1, "x");
    g.setRowMerged(1, true);
    GridView view(g);
    EXPECT_EQ(view.columnSpan(1, 0), 3);
    EXPECT_EQ(view.columnSpan(1, 3), 1);
    EXPECT_EQ(view.columnSpan(2, 0), 1) << "equal cells of a row without the flag stay apart";
    // Row 1 now reads a, changed, a, b. The two cells left with "a" are no longer adjacent, so the
    // old span of 3 must be taken back and columns 0 and 2 each stand alone.
    g.setText(1, 1, "changed");
    view.refresh();
    EXPECT_EQ(view.columnSpan(1, 0), 1);
    EXPECT_EQ(view.columnSpan(1, 2), 1);
}

TEST(GridView, DragUpwardsKeepsTheCurrentCellWhereThePressWas) {
    Grid g = table();
    GridView view(g);
    view.resize(400, 300);
    view.show();
    const QPoint from = view.visualRect(view.model()->index(4, 2)).center();
    const QPoint to = view.visualRect(view.model()->index(2, 2)).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    // The event is built by hand so that it states the left button as held. NoButton is the button
    // that caused the event, and a move has none.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    // Pressed on row 4 and dragged up to row 2: the current cell stays at row 4 while the
    // selection runs from 2 to 4.
    EXPECT_EQ(g.row(), 4);
    EXPECT_EQ(g.col(), 2);
    EXPECT_EQ(g.selection().row1, 2);
    EXPECT_EQ(g.selection().row2, 4);

    int pressed = 0;
    // The comparison adds 1 for the right button and 0 for another, so the count also proves which
    // button was reported.
    QObject::connect(&view, &GridView::mousePressed,
                     [&](Qt::MouseButton b) { pressed += b == Qt::RightButton; });
    press(view, Qt::RightButton, 1, 1);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(g.row(), 4); // another button leaves the selection alone
    EXPECT_EQ(g.selection().row1, 2);
}

TEST(GridView, SelectionSetByTheModelIsShown) {
    Grid g = table();
    GridView view(g);
    g.setCurrent(3, 1);
    g.setSelection(3, 1, 5, 1);
    // Applies the pending change directly, in place of a turn of the event loop.
    view.refresh();
    EXPECT_EQ(view.currentIndex().row(), 3);
    // Rows 3 to 5 of the one column 1 make three cells.
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 3);
}

TEST(QtPrompt, MessageAndInputBoxesWithAShortTextAreWideEnoughForTheirWholeTitle) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const char *title : {"Quarvo64 - Warning", "Quarvo64 - Import of an instrument file - Warning"}) {
        for (const bool input : {false, true}) {
            int width = 0;
            // The timer fires inside the box's own event loop, while the call below is still
            // blocked. It must be queued before that call, and it must close the box or the test
            // would never go on. If no dialog is found, width stays 0 and the expectation fails.
            QTimer::singleShot(0, [&width] {
                if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    width = box->width();
                    box->reject();
                }
            });
            if (input)
                quarvo::QtPrompt().input("Number of CPU threads", title, "1");
            else
                quarvo::QtPrompt().message("Invalid BIN file name.", title, quarvo::PromptIcon::Critical);
            // A title bar draws the title in bold beside an icon and its buttons, a good 60 pixels or more.
            EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 60)
                << title << (input ? " input" : "");
        }
    }
}

// Enter presses the button a box starts on: Yes unless the caller names another, so that a question whose
// Yes would replace a file can keep it on Enter.
TEST(QtPrompt, EnterPressesTheButtonTheBoxStartsOn) {
    using quarvo::PromptAnswer;
    // An empty startsOn stands for a caller that names no button, which must give Yes; the other
    // two pairs name No and Yes and must get the same back.
    for (const auto &[startsOn, pressed] : {std::pair{std::optional<PromptAnswer>(), PromptAnswer::Yes},
                                            std::pair{std::optional(PromptAnswer::No), PromptAnswer::No},
                                            std::pair{std::optional(PromptAnswer::Yes), PromptAnswer::Yes}}) {
        // Return goes to the box itself and not to a button, so the box has to choose the button
        // to press.
        QTimer::singleShot(0, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        quarvo::PromptStyle style{quarvo::PromptButtons::YesNo, quarvo::PromptIcon::Exclamation};
        style.startsOn = startsOn;
        EXPECT_EQ(quarvo::QtPrompt().message("a.cnfg already exists. Do you want to overwrite it?", "Save as",
                                             style),
                  pressed);
    }
}

// The classic form alternates description and pattern between bars, and only the descriptions are
// kept. The inputs cover a space before a description, which is dropped, a closing bar, which adds
// no empty filter, and a filter that is only a pattern in parentheses, which gets a space before
// it.
TEST(QtFileDialog, ClassicFiltersBecomeNameFilters) {
    EXPECT_EQ(quarvo::QtFileDialog::nameFilters("AMP (*.AMP)|*.AMP| TXT (*.TXT)|*.TXT|"),
              "AMP (*.AMP);;TXT (*.TXT)");
    EXPECT_EQ(quarvo::QtFileDialog::nameFilters("Data file (*.data)|*.data|(*.txt)|*.txt|"),
              "Data file (*.data);; (*.txt)");
}

// At 144 dpi the file dialogs opened at 665 x 457 whatever the font: the folder path and the file list's date
// column were cut. A font half as large again stands for that desktop here.
TEST(QtFileDialog, OpensLargeEnoughForItsFolderPathAndEveryColumnAtTheFontInForce) {
    const QFont normal = QApplication::font();
    // A folder path of 60 characters, as a survey's run folder may have.
    QTemporaryDir dir;
    // The text is cut to exactly 60 characters; the check on the next line fails where the
    // temporary path and the suffix together are shorter.
    const QString folder = (dir.path() + "/survey results of the northern field").left(60);
    ASSERT_EQ(folder.size(), 60);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/line12.vsk");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const double scale : {1.0, 1.5}) {
        QFont font = normal;
        font.setPointSizeF(normal.pointSizeF() * scale);
        QApplication::setFont(font);
        QFileDialog dialog(nullptr, "Save", folder + "/*.vsk", "Script file (*.vsk)");
        // Only Qt's own dialog has the child widgets that are looked up by name below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The limits that follow are nine tenths of this screen: 1440 of 1600 and 900 of 1000.
        quarvo::QtFileDialog::fitToFont(dialog, QSize(1600, 1000));
        EXPECT_LE(dialog.width(), 1440);
        EXPECT_LE(dialog.height(), 900);
        dialog.show();
        auto *files = dialog.findChild<QTreeView *>("treeView");
        auto *lookIn = dialog.findChild<QComboBox *>("lookInCombo");
        ASSERT_TRUE(files && lookIn);
        // The file's row, once the list has read the folder.
        QModelIndex row;
        // The file list is filled in the background, so events are processed until the row
        // appears. 300 rounds of 10 ms give it at least 3 seconds, and the loop ends early once
        // the row is found.
        for (int i = 0; i < 300 && !row.isValid(); ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
            const QModelIndex root = files->rootIndex();
            for (int r = 0; r < files->model()->rowCount(root); ++r)
                if (files->model()->index(r, 0, root).data().toString() == "line12.vsk")
                    row = files->model()->index(r, 0, root);
        }
        ASSERT_TRUE(row.isValid());
        // The header's length is the sum of its columns, so staying within the viewport means the
        // list need not scroll sideways.
        EXPECT_LE(files->header()->length(), files->viewport()->width()) << "scale " << scale;
        // Size, type and date read whole (the delegate keeps a margin each side of a cell's text); so do
        // the places beside the list.
        const int cellMargins = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        // Starts after column 0, which holds the file's name.
        for (int column = 1; column < files->header()->count(); ++column) {
            const QString text = row.siblingAtColumn(column).data().toString();
            EXPECT_LE(files->fontMetrics().horizontalAdvance(text) + cellMargins, files->columnWidth(column))
                << "scale " << scale << " " << text.toStdString();
        }
        auto *places = dialog.findChild<QListView *>("sidebar");
        ASSERT_NE(places, nullptr);
        EXPECT_LE(places->sizeHintForColumn(0), places->viewport()->width()) << "scale " << scale;
        // The style is asked for the text field alone, because the combo box's full width also
        // holds its frame and arrow.
        QStyleOptionComboBox option;
        option.initFrom(lookIn);
        const QRect text = lookIn->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, lookIn);
        EXPECT_LE(lookIn->fontMetrics().horizontalAdvance(folder), text.width()) << "scale " << scale;
        dialog.hide();
    }
    // The font belongs to the whole application, so later tests would otherwise run with the
    // enlarged one.
    QApplication::setFont(normal);
    // A small screen bounds the dialog to most of its free area.
    EXPECT_EQ(quarvo::QtFileDialog::sizeForFont(normal, {}, QSize(400, 300)), QSize(360, 270));
}

TEST(Opener, StartsTheOpenerWithThePathAsItsOneArgument) {
    QTemporaryDir dir;
    const QString log = dir.filePath("args.txt");
    const QString opener = dir.filePath("opener.sh");
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes the number of its arguments and then each argument, every one followed by
    // a bar, so a single path gives "1|path|". A path split at its spaces would show a higher
    // number and more bars.
    script.write(("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Spaces, a quote, a semicolon and $(x) would each be changed or split by a shell, so the name
    // arrives whole only if none reads it.
    const QString help = dir.filePath("my help's; $(x).chm");
    QFile(help).open(QIODevice::WriteOnly);
    qputenv("QUARVO_OPENER", opener.toUtf8());
    EXPECT_FALSE(quarvo::openDocument(dir.filePath("missing.chm")));
    ASSERT_TRUE(quarvo::openDocument(help));
    QFile out(log);
    // The opener runs detached, and openDocument() returns without waiting for it. Up to 100 waits
    // of 20 ms allow 2 seconds for the log to appear.
    for (int i = 0; i < 100 && !out.exists(); ++i)
        QThread::msleep(20);
    // The shell creates the log before printf writes to it, so an existing file may still be empty
    // for a moment.
    QThread::msleep(50);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), "1|" + help + "|");
    qunsetenv("QUARVO_OPENER");
}

TEST(Help, WithoutAnOpenerThePageShowsInTheProgramsOwnWindowAndFollowsTheGuidesLinks) {
    QTemporaryDir dir;
    const QString first = dir.filePath("Guide.html"), second = dir.filePath("Second page.html");
    // The link writes the space in the file's name as %20 and adds a fragment, so following it
    // needs both decoding and resolving. The second page has no title.
    for (const auto &[path, body] :
         {std::pair{first, QString("<html><head><title>The guide</title></head><body><h1>Start here</h1>"
                                   "<a href=\"Second%20page.html#part\">next</a></body></html>")},
          std::pair{second, QString("<html><body><h1 id=\"part\">Second page</h1></body></html>")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.toUtf8());
    }
    {
        // The block ends this opener's life before the missing one is set up, so the two never
        // overlap.
        quarvo::testing::RecordingOpener opener;
        EXPECT_EQ(quarvo::showHelp(first), quarvo::HelpShown::ByOpener);
        EXPECT_EQ(opener.opened(), QStringList{first});
    }
    quarvo::testing::MissingOpener none;
    ASSERT_EQ(quarvo::showHelp(first), quarvo::HelpShown::InHelpWindow);
    quarvo::HelpWindow *window = quarvo::helpWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window->geometry()));
    EXPECT_EQ(window->windowTitle(), "The guide - Help");
    QTextBrowser *browser = window->browser();
    EXPECT_TRUE(browser->toPlainText().contains("Start here"));
    // Stands for a click on the link and runs the same handler. The link is relative, so it
    // reaches the second page only by being resolved against the first.
    emit browser->anchorClicked(QUrl("Second%20page.html#part"));
    // toLocalFile() leaves out the fragment, so the source compares equal to the plain path.
    EXPECT_EQ(browser->source().toLocalFile(), second);
    EXPECT_TRUE(browser->toPlainText().contains("Second page"));
    window->findChild<QAbstractButton *>("cmdBack")->click();
    EXPECT_EQ(browser->source().toLocalFile(), first);

    // Only a page that is not there is "not found", and the message names where it was looked for.
    const QString missing = dir.filePath("Missing.html");
    EXPECT_EQ(quarvo::showHelp(missing), quarvo::HelpShown::Missing);
    EXPECT_EQ(quarvo::helpNotFound(missing), "Help not found!\n" + missing.toStdString());
    // The window is shared by the whole process, so it is closed here rather than left open for
    // later tests.
    window->close();
}

TEST(Help, TheWindowIsPlacedWhollyOnTheScreen) {
    struct Case {
        QRect available;
        QSize placed;
    };
    // A screen of 1600 x 1000 pixels, one below a panel, a second screen beside the first, a small one.
    const Case cases[] = {{QRect(0, 0, 1600, 1000), QSize(900, 760)},
                          {QRect(0, 30, 1600, 970), QSize(900, 760)},
                          {QRect(1600, 0, 1280, 1024), QSize(900, 760)},
                          {QRect(0, 0, 800, 600), QSize(720, 540)}};
    // The small screen is the tight case: 540 of 600 pixels in height leaves about 30 above and 30
    // below, enough for the 25 and 5 asked for. The screen starting at x = 1600 fails if the
    // window is centred by size alone, without the area's origin.
    for (const Case &c : cases) {
        const QRect placed = quarvo::placedOnScreen(QSize(900, 760), c.available);
        EXPECT_EQ(placed.size(), c.placed);
        // Room for the title bar above and the border below.
        EXPECT_TRUE(c.available.adjusted(0, 25, 0, -5).contains(placed))
            << placed.y() << " " << placed.bottom() << " on " << c.available.y() << ".."
            << c.available.bottom();
    }
}
