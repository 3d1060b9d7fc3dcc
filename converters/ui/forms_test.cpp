/*
 * Drives the import window and the review window it opens, without a user: file dialogs and
 * message boxes are scripted, and controls are found by their object names. Most tests write an
 * instrument file into a scratch folder, choose and append it, and then compare the file table,
 * the data set, the saved file or the messages shown. Answers must be queued before the call that
 * asks for them, and a file dialog with no queued answer counts as cancelled. The review window
 * works on the import window's own data set, so the tests check edits made in one through the
 * other.
 */
#include "converters/core/test_files_test.h"
#include "converters/core/writer.h"
#include "converters/review/tables.h"
#include "converters/ui/fixture_test.h"
#include "converters/ui/importform.h"
#include "converters/ui/reviewform.h"
#include "platform/qt/helpwindow.h"
#include "platform/qt/opener.h"
#include "platform/qt/recordingopener_test.h"
#include "platform/scriptedprompt.h"
#include <QTextBrowser>

#include <QAbstractItemView>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <filesystem>
#include <gtest/gtest.h>

using namespace conv;
using conv::review::Program;
using conv::ui::ImportForm;
using conv::ui::ReviewForm;
using quarvo::PromptAnswer;

namespace {

// Twelve electrodes on a line with nine quadrupoles; V/I rises with the quadrupole.
std::vector<conv::testing::Measurement> nineQuadrupoleLine() {
    // Nine is one full cycle of the start position e, so no quadrupole repeats and the last one,
    // with e = 8, reaches x = 11, the twelfth electrode.
    return conv::testing::lineMeasurements(9);
}

// An import window together with its scripted prompt and file dialog. The form is handed both when
// it is built, so they must stay declared before it: members are built in order of declaration and
// destroyed in reverse.
struct Window {
    Program program;
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    ImportForm form;

    explicit Window(Program p) : program(p), form(p, prompt, dialog) {}

    // A name that does not exist is reported as a failure, but the null pointer is still returned;
    // callers use the result at once, so the name and the widget type must match the form.
    template <typename W> W *child(const char *name) {
        W *w = form.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The answer is queued first because the form asks for the file within the call. A refused
    // choice shows only in the messages and in the form's unchanged file.
    void choose(const std::string &path) {
        dialog.answer(path);
        form.chooseInstrumentFile();
    }
    // Returns what append returns, so a test can require either success or refusal.
    bool appendFile(const std::string &path) {
        choose(path);
        return form.append();
    }
    // Texts of questions and notices alike, in the order shown, since the window was made or its
    // prompt was last cleared.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto &s : prompt.shown())
            texts.push_back(s.text);
        return texts;
    }
};

} // namespace

TEST(ImportWindow, AppendListsTheCableAndSavesWhatTheWriterWrites) {
    conv::testing::ScratchDir dir;
    const std::string amp = dir.write("LINE1.AMP", conv::testing::ampFile(nineQuadrupoleLine()));
    Window w(Program::Abem);
    ASSERT_TRUE(w.appendFile(amp));
    EXPECT_EQ(w.child<QLineEdit>("txtSTG")->text(), "LINE1.AMP");
    // The heading row plus one file.
    ASSERT_EQ(w.form.files().rows(), 2);
    EXPECT_EQ(w.form.files().text(1, 0), "LINE1.AMP");
    // cableNames is read with the table's own row number, so the first appended cable is entry 1,
    // not 0.
    EXPECT_EQ(w.form.files().text(1, 1), w.form.data().cableNames[1]);
    EXPECT_EQ(w.form.data().quads.size(), 9u);

    w.dialog.answer(dir.path("out.data"));
    w.form.save();
    // The name proposed comes from the instrument file, LINE1.AMP, and not from the answer
    // "out.data" that the dialog then gives.
    EXPECT_EQ(w.dialog.uses().back().fileName, dir.path("LINE1.data"));
    EXPECT_TRUE(w.dialog.uses().back().save);
    EXPECT_EQ(w.dialog.uses().back().title, "Save data file") << "not the title of the last open dialog";
    Report report;
    // The writer is called directly on the same data set, so the test compares the window's output
    // with the writer's and needs no copy of the file format here.
    ASSERT_EQ(
        saveSchedule(w.form.data(), dir.path("expected.data"), {ConverterKind::Abem, false, {}}, report),
        StepStatus::Done);
    EXPECT_EQ(conv::testing::readAll(dir.path("out.data")),
              conv::testing::readAll(dir.path("expected.data")));

    // A file that cannot be written is reported, not passed over in silence.
    w.dialog.answer(dir.path("no such folder/out.data"));
    w.form.save();
    // rfind with position 0 matches only at the start of the text, so this tests the prefix and
    // leaves the reason after it open.
    EXPECT_EQ(w.prompt.shown().back().text.rfind("Error in saving data file: ", 0), 0u);

    // Saving over it asks first; No keeps the file.
    w.child<QCheckBox>("chkConfig")->setChecked(true);
    w.dialog.answer(dir.path("out.data"));
    w.prompt.answer(PromptAnswer::No);
    w.form.save();
    EXPECT_EQ(w.prompt.shown().back().text,
              dir.path("out.data") + " already exists. Do you want to overwrite it?");
    EXPECT_EQ(w.prompt.shown().back().title, "Save as");
    EXPECT_EQ(conv::testing::readAll(dir.path("out.data")),
              conv::testing::readAll(dir.path("expected.data")));
}

TEST(ImportWindow, SameFileTwiceIsRefusedAtSaveUntilACableIsRenamed) {
    conv::testing::ScratchDir dir;
    const std::string stg = dir.write("line.stg", conv::testing::stgFile(nineQuadrupoleLine()));
    Window w(Program::Stg);
    ASSERT_TRUE(w.appendFile(stg));
    // Both appends read the same cable name, seq01. The append itself accepts that; the clash is
    // only reported by the save.
    ASSERT_TRUE(w.appendFile(stg));
    ASSERT_EQ(w.form.files().rows(), 3);
    // No dialog answer is queued: the name check has to stop the save before a file is asked for.
    w.form.save();
    EXPECT_EQ(w.messages().back(),
              "Duplicated cable name found for cable seq01. Please change cable id in the "
              "'Cable Name' cell of the File/Cable Name Table.");
    EXPECT_TRUE(w.dialog.uses().size() == 2); // the two file choices only

    // Rename cable 2 through the cell editor: blanks become underscores in the data set.
    auto &files = w.form.files();
    // The current cell and the selection are both put on the cell, as a click would do, before the
    // double click opens the editor.
    files.setCurrent(2, 1);
    files.setSelection(2, 1, 2, 1);
    w.form.filesDoubleClicked();
    auto *editor = w.child<QLineEdit>("txtAux");
    EXPECT_EQ(editor->text(), "seq01");
    editor->setText("North line");
    w.form.commitCableName();
    EXPECT_FALSE(editor->isVisible());
    // The table keeps the name as typed, with its blank; only the data set holds the underscore
    // form.
    EXPECT_EQ(files.text(2, 1), "North line");
    EXPECT_EQ(w.form.data().cableNames[2], "North_line");

    w.dialog.answer(dir.path("two.data"));
    // With the two names now different, the same save goes through to the dialog.
    w.form.save();
    EXPECT_NE(conv::testing::readAll(dir.path("two.data")).find("North_line"), std::string::npos);
}

TEST(ImportWindow, CableNamesThatTheFileCannotHoldAreRefused) {
    conv::testing::ScratchDir dir;
    Window w(Program::Stg);
    ASSERT_TRUE(w.appendFile(dir.write("line.stg", conv::testing::stgFile(nineQuadrupoleLine()))));
    auto &files = w.form.files();
    // Nothing, only blanks, a comma and a tab. After each refusal the table and the data set must
    // both still hold the old name, so one bad entry cannot affect the next round.
    for (const char *bad : {"", "  ", "a,b", "a\tb"}) {
        files.setCurrent(1, 1);
        files.setSelection(1, 1, 1, 1);
        w.form.filesDoubleClicked();
        w.child<QLineEdit>("txtAux")->setText(bad);
        w.form.commitCableName();
        EXPECT_EQ(w.prompt.shown().back().title, "Quarvo - Warning") << bad;
        EXPECT_EQ(files.text(1, 1), "seq01") << bad;
        EXPECT_EQ(w.form.data().cableNames[1], "seq01") << bad;
    }
    // Column 0 opens no editor.
    files.setCurrent(1, 0);
    files.setSelection(1, 0, 1, 0);
    w.form.filesDoubleClicked();
    EXPECT_FALSE(w.child<QLineEdit>("txtAux")->isVisible());
}

TEST(ImportWindow, ARefusedOrMissingFileIsNeverKept) {
    conv::testing::ScratchDir dir;
    const std::string good = dir.write("good.stg", conv::testing::stgFile(nineQuadrupoleLine(), "first"));
    // The content is built like that of good.stg except for the cable name, so the refusal comes
    // from the file name, whose extension is in capitals. The cable name "wrong" would show up
    // below if the file were read after all.
    dir.write("LINE.STG", conv::testing::stgFile(nineQuadrupoleLine(), "wrong"));
    Window w(Program::Stg);
    w.choose(good);
    w.choose(dir.path("LINE.STG"));
    w.choose(dir.path("missing.stg"));
    EXPECT_EQ(w.messages(),
              (std::vector<std::string>{"Invalid file format!", dir.path("missing.stg") + " not found!"}));
    // Neither the refused nor the missing choice replaces the earlier good one, and append then
    // reads that one.
    EXPECT_EQ(w.form.instrumentFile(), good);
    EXPECT_EQ(w.child<QLineEdit>("txtSTG")->text(), "good.stg");
    ASSERT_TRUE(w.form.append());
    EXPECT_EQ(w.form.files().text(1, 0), "good.stg");
    EXPECT_EQ(w.form.data().cableNames[1], "first");

    // Here no good choice came before, so nothing is kept and append has its own complaint, shown
    // after the "not found" message.
    Window fresh(Program::Abem);
    fresh.choose(dir.path("missing.amp"));
    EXPECT_FALSE(fresh.form.append());
    EXPECT_EQ(fresh.messages().back(), "Invalid ABEM file name.");
}

TEST(ImportWindow, TheReadersOwnReasonsAreShown) {
    conv::testing::ScratchDir dir;
    Window w(Program::Stg);
    EXPECT_FALSE(w.appendFile(dir.write("short.stg", "one\r\ntwo\r\n")));
    EXPECT_EQ(w.messages().back(),
              "Error in importing data set: data-set not loaded.\nThe STG file has fewer than 3 lines.");

    // A garbled line is left out and named; the others are appended.
    std::string text = conv::testing::stgFile(nineQuadrupoleLine(), "first");
    const std::size_t fifthLine = text.find("\r\n", text.find("\r\n2,") + 2) + 2;
    text.insert(fifthLine,
                "3,USER,20240501,12:00:00,1.2#4X9E-01,0.5,100,0,first,0,0,0,1,0,0,2,0,0,3,0,0\r\n");
    // A refused line does not fail the append: it returns true, and all nine sound quadrupoles are
    // in the data set.
    ASSERT_TRUE(w.appendFile(dir.write("garbled.stg", text)));
    EXPECT_EQ(w.form.data().quads.size(), 9u);
    EXPECT_EQ(w.messages().back(), "garbled.stg: not everything in the file was read.\n"
                                   "Line 6 refused: field 5 \"1.2#4X9E-01\" is not a number.");
}

TEST(ImportWindow, ALinkThatFailsSaysItsReasonInTheAppendsOneBox) {
    conv::testing::ScratchDir dir;
    const std::string refusal = "Error in importing data set: data-set not loaded.\n";
    Window stg(Program::Stg);
    stg.choose(dir.write("line.stg", conv::testing::stgFile(nineQuadrupoleLine())));
    stg.child<QRadioButton>("optProfile(1)")->click();
    // This table has four columns where seven are needed, so no row of it can be used and the
    // append has to fail.
    stg.dialog.answer(dir.write("table.txt", "elec_ID X Y Z\r\n1 0 0 0\r\n"));
    stg.form.chooseSecondFile(conv::review::FileKind::ConversionTable);
    // Clearing here leaves only the append's own messages, so the comparison below also proves
    // that refusal and reason come in a single box.
    stg.prompt.clear();
    EXPECT_FALSE(stg.form.append());
    EXPECT_EQ(
        stg.messages(),
        (std::vector<std::string>{
            refusal + "No usable row in the conversion file. A row holds 7 columns: elec_ID, X_Stg, Y_Stg, "
                      "Z_Stg, X_New, Y_New, Z_New (the electrode's new number, not 0; its position in "
                      "the STG file; its new position)."}));
    EXPECT_EQ(stg.prompt.shown().front().title, "Quarvo - Warning");

    Window abem(Program::Abem);
    abem.choose(dir.write("LINE1.AMP", conv::testing::ampFile(nineQuadrupoleLine())));
    abem.child<QRadioButton>("optProfile(0)")->click();
    abem.dialog.answer(dir.write("coords.txt", "3e9 0 0 0\r\n"));
    abem.form.chooseSecondFile(conv::review::FileKind::Coordinates);
    abem.prompt.clear();
    EXPECT_FALSE(abem.form.append());
    ASSERT_EQ(abem.messages().size(), 1u);
    // Only the common opening is compared, together with the fact that some reason follows it; the
    // wording of the reason is left open.
    EXPECT_EQ(abem.messages()[0].rfind(refusal, 0), 0u) << abem.messages()[0];
    EXPECT_GT(abem.messages()[0].size(), refusal.size());
}

// The conversion table's dialog opens beside the STG file, then at the table chosen last, and shows
// comma-separated tables as well as text ones.
TEST(ImportWindow, TheConversionTableDialogOpensBesideTheStgFileAndOffersCsvTables) {
    conv::testing::ScratchDir dir;
    std::filesystem::create_directories(dir.root() / "tables");
    const std::string stg = dir.write("line.stg", conv::testing::stgFile(nineQuadrupoleLine()));
    const std::string table = dir.write("tables/table.csv", "11, 0, 0, 0, 0, 0, 0\r\n");
    Window w(Program::Stg);
    w.choose(stg);
    w.child<QRadioButton>("optProfile(1)")->click();
    w.dialog.answer(table);
    w.form.chooseSecondFile(conv::review::FileKind::ConversionTable);
    // This refers to an entry in the dialog's list of uses. The list grows with the next dialog,
    // so the entry is read only before that.
    const auto &first = w.dialog.uses().back();
    // With no table chosen yet, the proposal is just the STG file's folder, ending in a slash and
    // without a file name.
    EXPECT_EQ(first.fileName, dir.root().string() + "/");
    EXPECT_EQ(first.title, "Open Conversion Table TXT file");
    const auto filters = quarvo::FileDialog::splitFilter(first.filter);
    ASSERT_FALSE(filters.empty());
    // The first filter offered must cover both kinds at once; otherwise csv tables would stay out
    // of sight until the user changed the filter.
    EXPECT_EQ(filters.front().second, "*.txt;*.csv");
    EXPECT_EQ(w.child<QLineEdit>("txtConversion")->text(), "table.csv");

    w.form.chooseSecondFile(conv::review::FileKind::ConversionTable); // cancelled
    // The table chosen before is proposed again, and cancelling leaves it chosen.
    EXPECT_EQ(w.dialog.uses().back().fileName, table);
    EXPECT_EQ(w.child<QLineEdit>("txtConversion")->text(), "table.csv");
}

// The save proposed the window's last choice with ".data": after a cancelled dialog ".data" alone, which
// Enter wrote as a hidden file, and after a conversion table the table's name. It now proposes the STG
// file's own name and says where the file went; the open dialog comes back to the folder it was left in.
TEST(ImportWindow, SaveProposesTheStgFilesNameAndSaysWhereItWrote) {
    conv::testing::ScratchDir dir;
    std::filesystem::create_directories(dir.root() / "tables");
    const std::string stg = dir.write("line.stg", conv::testing::stgFile(nineQuadrupoleLine()));
    const std::string table = dir.write("tables/table.csv", "11, 0, 0, 0, 0, 0, 0\r\n");
    const std::string proposed = dir.path("line.data");
    // An empty optional makes the table dialog end as cancelled; the other round really chooses
    // the table. The name proposed for saving must be the same in both.
    for (const std::optional<std::string> &lastChoice :
         {std::optional<std::string>(), std::optional(table)}) {
        Window w(Program::Stg);
        ASSERT_TRUE(w.appendFile(stg));
        w.dialog.answer(lastChoice);
        w.form.chooseSecondFile(conv::review::FileKind::ConversionTable);
        w.form.save(); // cancelled
        EXPECT_EQ(w.dialog.uses().back().fileName, proposed) << lastChoice.value_or("a cancel");

        w.dialog.answer(proposed);
        w.form.save();
        ASSERT_TRUE(std::filesystem::exists(proposed));
        EXPECT_EQ(w.prompt.shown().back().text, "Data file saved: " + proposed);
        EXPECT_EQ(w.prompt.shown().back().style.icon, quarvo::PromptIcon::Information);
        // Without this the second round would find the file already there, and its check that the
        // save wrote one would prove nothing.
        std::filesystem::remove(proposed);

        w.form.chooseInstrumentFile(); // cancelled
        EXPECT_EQ(w.dialog.uses().back().fileName, "");
        // In the second round the table was chosen in the "tables" folder, but the save came later
        // and went to the root, so the root is where the next open dialog starts.
        EXPECT_EQ(w.dialog.uses().back().start, dir.root().string() + "/") << "the folder last used";
    }
}

TEST(ImportWindow, NothingToReviewOrSaveBeforeTheFirstAppend) {
    Window w(Program::Abem);
    w.form.reviewElectrodes();
    w.form.reviewQuadrupoles();
    EXPECT_EQ(w.messages(), (std::vector<std::string>{"No file imported!", "No file imported!"}));
    // The save must stop before it opens a file dialog. The messages are compared above, so what
    // it may say here is not part of this test.
    w.form.save();
    EXPECT_TRUE(w.dialog.uses().empty());
    EXPECT_EQ(w.form.review(), nullptr);
}

TEST(ImportWindow, OptionsEnableTheirControls) {
    conv::testing::ScratchDir dir;
    Window abem(Program::Abem);
    abem.child<QRadioButton>("optProfile(1)")->click();
    EXPECT_FALSE(abem.child<QPushButton>("cmdConversion")->isEnabled());
    EXPECT_FALSE(abem.child<QCheckBox>("chkSnake")->isEnabled());
    abem.child<QRadioButton>("optProfile(0)")->click();
    EXPECT_TRUE(abem.child<QPushButton>("cmdConversion")->isEnabled());
    EXPECT_FALSE(abem.child<QWidget>("frmNumbering")->isEnabled());
    EXPECT_FALSE(abem.form.append()); // no coordinates file chosen
    // Choosing the file is enough to switch the controls: nothing is appended, so the content does
    // not matter.
    abem.choose(dir.write("export.TXT", "x"));
    EXPECT_FALSE(abem.child<QRadioButton>("optProfile(1)")->isEnabled());
    // isHidden reports an explicit hide even though this window is never shown; isVisible would be
    // false for each of its controls.
    EXPECT_TRUE(abem.child<QCheckBox>("chkCableElec")->isHidden());

    Window stg(Program::Stg);
    stg.child<QRadioButton>("optProfile(3)")->click();
    EXPECT_TRUE(stg.child<QCheckBox>("chkSnake")->isEnabled());
    // The box is unticked on purpose: going to option 0 must tick it again and lock it, whatever
    // the user had set.
    stg.child<QCheckBox>("chkSnake")->setChecked(false);
    stg.child<QRadioButton>("optProfile(0)")->click();
    EXPECT_TRUE(stg.child<QPushButton>("cmdSeq")->isEnabled());
    EXPECT_TRUE(stg.child<QCheckBox>("chkSnake")->isChecked());
    EXPECT_FALSE(stg.child<QCheckBox>("chkSnake")->isEnabled());
}

TEST(ImportWindow, EachOptionGroupKeepsOneOptionSelected) {
    // Clicking one option after another leaves only the last one selected, in its own group only.
    const struct {
        Program program;
        std::vector<const char *> clicks;
    } cases[] = {
        {Program::Abem, {"optProfile(1)", "optProfile(0)", "optProfile(1)", "optProfile(2)"}},
        {Program::Stg, {"optProfile(3)", "optProfile(2)", "optProfile(1)", "optProfile(0)", "optProfile(3)"}},
    };
    for (const auto &c : cases) {
        Window w(c.program);
        // The ABEM window has three profile options and the STG window four; asking for one more
        // would fail in child().
        const int profiles = c.program == Program::Abem ? 3 : 4;
        for (const char *clicked : c.clicks) {
            w.child<QRadioButton>(clicked)->click();
            for (int i = 0; i < profiles; ++i) {
                const std::string name = "optProfile(" + std::to_string(i) + ")";
                // A std::string is on the left, so this compares the text of the names and not two
                // pointers.
                EXPECT_EQ(w.child<QRadioButton>(name.c_str())->isChecked(), name == clicked)
                    << name << " after " << clicked;
            }
            // Clicks among the profile options must leave the numbering group at its first option.
            EXPECT_TRUE(w.child<QRadioButton>("optNumbering(0)")->isChecked()) << clicked;
        }
        // The last option enables the numbering options.
        w.child<QRadioButton>("optNumbering(2)")->click();
        w.child<QRadioButton>("optNumbering(3)")->click();
        for (int i = 0; i < 4; ++i) {
            const std::string name = "optNumbering(" + std::to_string(i) + ")";
            EXPECT_EQ(w.child<QRadioButton>(name.c_str())->isChecked(), i == 3) << name;
        }
        // The reverse of the check above: clicks among the numbering options leave the profile
        // choice alone.
        EXPECT_TRUE(w.child<QRadioButton>(c.clicks.back())->isChecked());
    }
}

TEST(ImportWindow, HelpOpensTheProgramsOwnGuidePageAndSaysSoWhenItCannot) {
    const struct {
        Program program;
        const char *page;
    } cases[] = {{Program::Abem, "QuarvoAbemHelp.html"}, {Program::Stg, "QuarvoStgHelp.html"}};
    for (const auto &c : cases) {
        Window w(c.program);
        {
            // The inner block ends this opener's life before the next one is made, so only one
            // stands in at a time.
            quarvo::testing::RecordingOpener opener;
            w.form.help();
            EXPECT_EQ(opener.opened(), QStringList{quarvo::besideProgram(c.page)}) << c.page;
        }
        EXPECT_TRUE(w.messages().empty()) << c.page;
        // Without an opener the page shows in the program's own help window.
        quarvo::testing::MissingOpener none;
        w.form.help();
        EXPECT_TRUE(w.messages().empty()) << c.page;
        ASSERT_TRUE(quarvo::helpWindow()->isVisible());
        EXPECT_EQ(quarvo::helpWindow()->browser()->source().toLocalFile(), quarvo::besideProgram(c.page));
        // The help window is reached through a global function and outlives this round, so it is
        // closed here; otherwise the next program's visibility check could pass on a window left
        // open.
        quarvo::helpWindow()->close();
    }
}

TEST(ReviewWindow, FilterCountsTwiceThenResets) {
    conv::testing::ScratchDir dir;
    Window w(Program::Abem);
    ASSERT_TRUE(w.appendFile(dir.write("LINE1.AMP", conv::testing::ampFile(nineQuadrupoleLine()))));
    w.form.reviewQuadrupoles();
    ReviewForm *review = w.form.review();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->windowTitle(), "View/Modify quadrupoles and measurements");
    EXPECT_EQ(review->quadrupoleGrid().rows(), 10);
    // Finds a control as a plain QWidget; the static casts below do not check the type, so each
    // must name the control's real class.
    auto child = [&](const char *name) { return review->findChild<QWidget *>(QString::fromLatin1(name)); };
    static_cast<QRadioButton *>(child("OptEl(1)"))->setChecked(true);
    static_cast<QComboBox *>(child("cmbMeas"))->setEditText("V/I");
    static_cast<QComboBox *>(child("cmbOperator"))->setEditText(">");
    static_cast<QLineEdit *>(child("txtValue"))->setText("6.5");
    // V/I runs from 1 to 9, so "> 6.5" removes 7, 8 and 9: three of nine, 33.3 percent. The second
    // run must give the same figures, as rows already skipped are not to be added again.
    for (int run = 0; run < 2; ++run) {
        static_cast<QPushButton *>(child("cmdProcess"))->click();
        EXPECT_EQ(static_cast<QLabel *>(child("lblTotRem"))->text(), "Removed data: 3");
        EXPECT_EQ(static_cast<QLabel *>(child("lblPercRem"))->text(), "% removed: 33.3");
    }
    EXPECT_EQ(review->quadrupoleGrid().text(9, review::QuadColumnSkip), "1");
    // "Volts" is not an accepted measurement name, so this run ends in a warning.
    static_cast<QComboBox *>(child("cmbMeas"))->setEditText("Volts");
    static_cast<QPushButton *>(child("cmdProcess"))->click();
    EXPECT_EQ(w.prompt.shown().back().title, "Quarvo - Warning");
    // Reset clears the skip flags as well as the counters and puts the measurement box back to
    // "V".
    static_cast<QPushButton *>(child("cmdReset"))->click();
    EXPECT_EQ(static_cast<QLabel *>(child("lblTotRem"))->text(), "Removed data: 0");
    EXPECT_EQ(static_cast<QLabel *>(child("lblPercRem"))->text(), "% removed: 0");
    EXPECT_EQ(static_cast<QComboBox *>(child("cmbMeas"))->currentText(), "V");
    EXPECT_EQ(review->quadrupoleGrid().text(9, review::QuadColumnSkip), "0");

    // The skip toggle of one row.
    review->quadrupoleGrid().setCurrent(2, review::QuadColumnSkip);
    review->quadrupoleDoubleClicked();
    // Grid row 2 is quads[1], because row 0 holds the headings.
    EXPECT_EQ(w.form.data().quads[1].skip, 1);
    EXPECT_EQ(static_cast<QLabel *>(child("lblTotRem"))->text(), "Removed data: 1");
}

TEST(ReviewWindow, ElectrodeEditsReachTheDataSetAndTheFactors) {
    conv::testing::ScratchDir dir;
    Window w(Program::Abem);
    ASSERT_TRUE(w.appendFile(dir.write("LINE1.AMP", conv::testing::ampFile(nineQuadrupoleLine()))));
    w.form.reviewElectrodes();
    ReviewForm *review = w.form.review();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->windowTitle(), "View/Modify electrodes");
    auto &grid = review->electrodeGrid();
    ASSERT_EQ(grid.rows(), 13);
    // Kept for comparison: the first quadrupole has its M electrode at x = 1, which is electrode
    // 2, so moving that electrode has to change this factor.
    const double k = w.form.data().quads[0].k;

    // The cell editor over x of electrode 2.
    grid.setCurrent(2, review::ElectrodeColumnX);
    grid.setSelection(2, review::ElectrodeColumnX, 2, review::ElectrodeColumnX);
    review->electrodeDoubleClicked();
    auto *editor = review->findChild<QLineEdit *>("txtElec");
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "1.000");
    editor->setText("1.5");
    // Pressing the left button on the grid is what takes over the edited text: it closes the
    // editor, stores 1.5 in the data set and recomputes the factors.
    review->electrodeMousePressed(Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_DOUBLE_EQ(w.form.data().electrodes[1].xyz[0], 1.5);
    EXPECT_NE(w.form.data().quads[0].k, k);

    // A right press over a range selected upwards fills it top-down.
    grid.setCurrent(6, review::ElectrodeColumnZ);
    grid.setSelection(6, review::ElectrodeColumnZ, 4, review::ElectrodeColumnZ);
    // The answer holds a start value and a step. Rows 4, 5 and 6 get -1, -2 and -3, although the
    // selection was drawn from row 6 up to row 4.
    w.prompt.answer("-1; -1");
    review->electrodeMousePressed(Qt::RightButton);
    EXPECT_EQ(w.prompt.shown().back().defaultText, "0; -1");
    EXPECT_EQ(grid.text(4, review::ElectrodeColumnZ), "-1.000");
    // The terrain column follows the new z.
    EXPECT_EQ(grid.text(6, review::ElectrodeColumnTerrain), "-3.000");
    EXPECT_DOUBLE_EQ(w.form.data().electrodes[5].xyz[2], -3);

    // Closing unloads the window; the next opening starts again.
    review->close();
    // No event loop runs in the test, so the pending deletion is delivered by hand. From here on
    // review, grid and editor point into a deleted window, and the checks must go through
    // w.form.review().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.form.review(), nullptr);
    w.form.reviewElectrodes();
    ASSERT_NE(w.form.review(), nullptr);
    // The new window is filled from the data set, so the edit made in the closed one is still
    // there.
    EXPECT_EQ(w.form.review()->electrodeGrid().text(6, review::ElectrodeColumnZ), "-3.000");
}

TEST(ImportWindow, HeadingsAreNotCoveredAndTheFileTableShowsSeveralRows) {
    for (Program program : {Program::Abem, Program::Stg}) {
        Window w(program);
        // Without showing the window, isVisible would be false for each label and the loop below
        // would check nothing.
        w.form.show();
        const auto labels = w.form.findChildren<QLabel *>();
        ASSERT_FALSE(labels.empty());
        for (QLabel *label : labels) {
            if (!label->isVisible())
                continue;
            const std::string name = label->objectName().toStdString();
            EXPECT_GE(label->height(), QFontMetrics(label->font()).height()) << name;
            // Only widgets with the same parent are compared, because a geometry is given relative
            // to the parent.
            for (QObject *object : label->parentWidget()->children()) {
                auto *other = qobject_cast<QWidget *>(object);
                // A child that is a window of its own is placed on the screen and not inside the
                // parent, so its geometry cannot be compared.
                if (other && other != label && other->isVisible() && !other->isWindow()) {
                    EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                        << name << " is covered by " << other->objectName().toStdString();
                }
            }
        }
        auto *files = w.child<QWidget>("flxFiles");
        EXPECT_GE(files->height(), 6 * QFontMetrics(files->font()).height()) << "a header and five rows";
        for (QWidget *frame : {w.child<QWidget>("Frame4"), w.child<QWidget>("Frame5")})
            EXPECT_LE(frame->geometry().bottom(), w.form.height()) << "inside the window";
    }
}

TEST(ReviewWindow, SkippedRowsStandOutAndOnlyThePageBarScrolls) {
    conv::testing::ScratchDir dir;
    Window w(Program::Abem);
    ASSERT_TRUE(w.appendFile(dir.write("LINE.AMP", conv::testing::ampFile(nineQuadrupoleLine()))));
    // Set before the review window opens, so the flag is already there when the table is first
    // filled.
    w.form.data().quads[1].skip = 1;
    w.form.reviewQuadrupoles();
    ReviewForm *review = w.form.review();
    ASSERT_NE(review, nullptr);
    auto *table = review->findChild<QAbstractItemView *>("flxgrdQuad");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Reads the colour the table's model gives a cell. Rows count as in the grid, headings at 0,
    // so the skipped quads[1] is row 2.
    const auto shade = [table](int row, int col) {
        return table->model()->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    const QColor used = shade(1, review::QuadColumnVI), skipped = shade(2, review::QuadColumnVI),
                 cable = shade(1, review::QuadColumnCableA);
    EXPECT_EQ(used, QColor(Qt::white));
    // Lightness runs from 0 to 255; a gap of more than 30 keeps a skipped row from being taken for
    // the grey of the cable columns.
    EXPECT_GT(cable.lightness() - skipped.lightness(), 30) << "clearly darker than the cable columns";
    // In a skipped row the cable column gives up its own grey for the skip shade.
    EXPECT_EQ(shade(2, review::QuadColumnCableA), skipped);
}

TEST(ReviewWindow, ScrollBarPagesThroughTheQuadrupoles) {
    conv::testing::ScratchDir dir;
    Window w(Program::Abem);
    ASSERT_TRUE(
        w.appendFile(dir.write("LONG.AMP", conv::testing::ampFile(conv::testing::lineMeasurements(250)))));
    w.form.reviewQuadrupoles();
    ReviewForm *review = w.form.review();
    ASSERT_NE(review, nullptr);
    auto *scroll = review->findChild<QScrollBar *>("VScrQuad");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->minimum(), 1);
    // Below the limit of 32000 there is one scroll position for each quadrupole.
    EXPECT_EQ(scroll->maximum(), 250);
    EXPECT_EQ(review->quadrupoleGrid().rows(), 101);
    // Moving the bar is all the test does; the table has to refill by itself. From 200 on there
    // are 51 quadrupoles left, 52 rows with the heading.
    scroll->setValue(200);
    EXPECT_EQ(review->quadrupoleGrid().rows(), 52);
    EXPECT_EQ(review->quadrupoleGrid().text(1, review::QuadColumnId), "200");
    EXPECT_EQ(review->quadrupoleGrid().text(51, review::QuadColumnId), "250");
}
