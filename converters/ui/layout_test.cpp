// The converters' windows at the font resolution in force: CTest runs these once more at 144 and 192 dpi
// (QT_FONT_DPI), where every caption must still show whole, inside its frame, apart from its neighbours,
// and the window must stay on a 1600x1000 screen.
#include "converters/core/test_files_test.h"
#include "converters/ui/fixture_test.h"
#include "converters/ui/importform.h"
#include "converters/ui/reviewform.h"
#include "platform/qt/gridview.h"
#include "platform/scriptedprompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

using conv::review::Program;
using conv::ui::ImportForm;
using conv::ui::ReviewForm;

namespace {

// The room a window has on a 1600x1000 screen under the window manager's title bar.
constexpr int kScreenWidth = 1600;
// The 40 pixels taken off the screen's 1000 are the title bar's share, because width() and
// height() measure a window without its frame.
constexpr int kScreenHeightBelowTitle = 960;

// Unnamed widgets fall back to their class name, so a failure message still says what kind of
// control is meant. The tab order test also compares this result with its lists, where an unnamed
// widget shows up as a mismatch with its class.
std::string nameOf(const QWidget *w) {
    return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

// A table's headers and scroll bars, or a combo box's edit field, belong to that control.
bool partOfAControl(const QWidget *w, const QWidget &window) {
    // The walk starts at the parent, so a table or combo box does not count as part of itself, and
    // it ends at the window, so whatever holds the window plays no role.
    for (const QWidget *up = w->parentWidget(); up && up != &window; up = up->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(up) || qobject_cast<const QComboBox *>(up))
            return true;
    return false;
}

// The shown controls of a window, in every frame.
std::vector<QWidget *> shownControls(QWidget &window) {
    // isVisible() is true only when the ancestors are shown too, so the window must be shown
    // before this is called; otherwise the list comes back empty.
    std::vector<QWidget *> controls;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // findChildren searches at all depths and also returns widgets that are windows of their
        // own, such as a combo box's popup list. Their geometry is not relative to a parent, so
        // comparing it with the others would mean nothing.
        if (!w->isVisible() || w->isWindow() || partOfAControl(w, window))
            continue;
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w) ||
            qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QScrollBar *>(w) ||
            qobject_cast<quarvo::GridView *>(w))
            controls.push_back(w);
    }
    return controls;
}

// Every shown control is as large as its text needs, lies inside its parent and is apart from its
// shown siblings.
void expectWholeAndApart(QWidget &window, const std::string &where) {
    const std::vector<QWidget *> controls = shownControls(window);
    // With fewer than two controls the loops below would pass without testing anything, as they
    // would for a window that was not shown. A failed ASSERT leaves this helper only; the calling
    // test goes on.
    ASSERT_GE(controls.size(), 2u) << where;
    for (QWidget *a : controls) {
        const std::string name = nameOf(a) + " in " + where;
        // A frame's need is its title and contents, a text box's its frame and one line; a caption's need
        // is its text.
        const QSize need = qobject_cast<QGroupBox *>(a) || qobject_cast<QLineEdit *>(a) ? a->minimumSizeHint()
                                                                                        : a->sizeHint();
        // Tables and scroll bars get their size from the window and not from a text, so they are
        // held to the position checks below but not to a size hint.
        if (!qobject_cast<quarvo::GridView *>(a) && !qobject_cast<QScrollBar *>(a)) {
            EXPECT_GE(a->width(), need.width()) << name;
            EXPECT_GE(a->height(), need.height()) << name;
        }
        // geometry() is in the parent's coordinates, so the parent's area is built from the origin
        // and its size, not from its own geometry().
        EXPECT_TRUE(QRect(QPoint(0, 0), a->parentWidget()->size()).contains(a->geometry()))
            << name << " leaves " << nameOf(a->parentWidget());
        // Rectangles can be compared only between children of one parent, which share coordinates.
        // An overlapping pair is reported twice, once from either side.
        for (QWidget *b : controls)
            if (a != b && a->parentWidget() == b->parentWidget()) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << name << " over " << nameOf(b);
            }
    }
}

// The first `rows` rows of a table show their texts whole in its columns of a set width.
void expectTextsFit(quarvo::GridView &view, int rows, const std::string &where) {
    // Bold text runs wider than plain text, so a cell is measured with the font its grid marks it
    // with.
    QFont boldFont = view.font();
    boldFont.setBold(true);
    const QFontMetrics plain(view.font()), bold(boldFont);
    quarvo::Grid &grid = view.grid();
    // The heading row counts as one of the rows, so 1 checks the headings alone. A table shorter
    // than the asked number is checked to its end.
    for (int r = 0; r < std::min(rows, grid.rows()); ++r)
        for (int c = 0; c < grid.cols(); ++c) {
            // A column without a positive width is passed over, because its text has no set room
            // to fit into.
            if (grid.colWidth(c) <= 0)
                continue;
            const QString text = QString::fromStdString(grid.text(r, c));
            // The bare advance of the text is the least a column must offer; the cell's own
            // padding is not asked for here.
            EXPECT_GE(view.columnWidth(c), (grid.bold(r, c) ? bold : plain).horizontalAdvance(text))
                << nameOf(&view) << " cell " << r << "," << c << " \"" << text.toStdString() << "\" in "
                << where;
        }
}

void expectOnTheScreen(const QWidget &window, const std::string &where) {
    EXPECT_LE(window.width(), kScreenWidth) << where;
    EXPECT_LE(window.height(), kScreenHeightBelowTitle) << where;
}

// The form is handed the prompt and the dialog, so both are declared before it: members are built
// in this order and destroyed in reverse, which keeps the two alive for as long as the form.
struct Converter {
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    ImportForm form;

    explicit Converter(Program program) : form(program, prompt, dialog) {}

    // The path has to be queued before the form opens its file dialog, since the scripted dialog
    // answers from what it was given. The form's own result is passed on, so that a test can
    // assert it.
    bool append(const std::string &path) {
        dialog.answer(path);
        form.chooseInstrumentFile();
        return form.append();
    }
};

std::string programName(Program program) {
    return program == Program::Abem ? "ABEM converter" : "STG converter";
}

// The resolution goes into the failure messages because the same tests run at several of them. It
// is rounded to an integer first; std::to_string of the floating value would add six decimals.
std::string dpi() {
    return " at " + std::to_string(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY())) + " dpi";
}

} // namespace

TEST(ConverterLayout, TheImportWindowShowsEveryCaptionWholeAndStaysOnTheScreen) {
    for (Program program : {Program::Abem, Program::Stg}) {
        Converter c(program);
        c.form.show();
        // Showing a window leaves layout and resize events in the queue; they must run before
        // sizes and places are measured.
        QApplication::processEvents();
        const std::string where = programName(program) + dpi();
        expectWholeAndApart(c.form, where);
        expectOnTheScreen(c.form, where);
        // No file has been appended yet, so the heading row is the one checked.
        expectTextsFit(*c.form.findChild<quarvo::GridView *>("flxFiles"), 1, where);
        // The numbering options side by side in their frame, each one whole.
        for (int i = 0; i < 3; ++i) {
            // Three steps compare the neighbours 0 and 1, 1 and 2, and 2 and 3 of the four
            // options.
            auto *left = c.form.findChild<QWidget *>(QString("optNumbering(%1)").arg(i));
            auto *right = c.form.findChild<QWidget *>(QString("optNumbering(%1)").arg(i + 1));
            ASSERT_TRUE(left && right);
            // right() is the last pixel column inside a rectangle, so strictly less means that the
            // two share no column.
            EXPECT_LT(left->geometry().right(), right->geometry().left()) << where;
            EXPECT_EQ(left->y(), right->y()) << where;
        }
    }
}

TEST(ConverterLayout, TheAbemCableNumberingCheckBoxTakesItsPlaceWithoutMovingTheWindow) {
    conv::testing::ScratchDir dir;
    Converter c(Program::Abem);
    c.form.show();
    QApplication::processEvents();
    // Size and place are read after the pending events have run, so a difference found later comes
    // from appending the file and not from the first layout.
    const QSize before = c.form.size();
    auto *option = c.form.findChild<QWidget *>("optProfile(1)");
    const QPoint optionAt = option->pos();
    ASSERT_TRUE(c.append(dir.write("LINE1.AMP", conv::testing::ampFile(conv::testing::lineMeasurements(9)))));
    QApplication::processEvents();
    auto *check = c.form.findChild<QWidget *>("chkCableElec");
    EXPECT_TRUE(check->isVisible());
    EXPECT_EQ(c.form.size(), before);
    EXPECT_EQ(option->pos(), optionAt);
    expectWholeAndApart(c.form, "ABEM converter with an AMP file" + dpi());
}

TEST(ConverterLayout, TheReviewWindowShowsItsPanelWholeBelowTheTable) {
    conv::testing::ScratchDir dir;
    for (Program program : {Program::Abem, Program::Stg}) {
        // One converter serves both modes in turn, so the second pass also checks the change from
        // quadrupoles to electrodes with the same data.
        Converter c(program);
        const auto data = conv::testing::lineMeasurements(30);
        ASSERT_TRUE(program == Program::Abem ? c.append(dir.write("LINE1.AMP", conv::testing::ampFile(data)))
                                             : c.append(dir.write("line.stg", conv::testing::stgFile(data))));
        for (const auto mode : {ReviewForm::Mode::Quadrupoles, ReviewForm::Mode::Electrodes}) {
            if (mode == ReviewForm::Mode::Quadrupoles)
                c.form.reviewQuadrupoles();
            else
                c.form.reviewElectrodes();
            QApplication::processEvents();
            // The window is asked for again in each pass instead of being kept from the one
            // before, since the call above may have changed which window is open.
            ReviewForm *review = c.form.review();
            ASSERT_NE(review, nullptr);
            const std::string where =
                programName(program) +
                (mode == ReviewForm::Mode::Quadrupoles ? " quadrupoles" : " electrodes") + dpi();
            expectWholeAndApart(*review, where);
            expectTextsFit(mode == ReviewForm::Mode::Quadrupoles ? review->quadrupoleView()
                                                                 : review->electrodeView(),
                           101, where);
            // The table shows several rows, under its frame's title.
            auto *frame = review->findChild<QGroupBox *>("frmElec_Quad");
            QWidget *table = mode == ReviewForm::Mode::Quadrupoles
                                 ? static_cast<QWidget *>(&review->quadrupoleView())
                                 : static_cast<QWidget *>(&review->electrodeView());
            // Six lines of text are the least height: with a font 16 pixels high, the table must
            // be at least 96.
            EXPECT_GE(table->height(), 6 * QFontMetrics(table->font()).height()) << where;
            // The table's y counts from the top of its frame, so one line of the frame's font must
            // fit above it for the title.
            EXPECT_GE(table->y(), QFontMetrics(frame->font()).height()) << where;
            if (mode == ReviewForm::Mode::Quadrupoles) {
                auto *panel = review->findChild<QWidget *>("frmRemove");
                EXPECT_GE(panel->y(), frame->geometry().bottom()) << where;
                // Counters as long as a large survey's stay whole.
                auto *total = review->findChild<QLabel *>("lblTotRem");
                auto *percent = review->findChild<QLabel *>("lblPercRem");
                // The labels stand in no layout, so a new text does not resize them. The widths
                // compared below are therefore those the window gave them beforehand.
                total->setText("Removed data: 1000000");
                percent->setText("% removed: 100.0");
                EXPECT_GE(total->width(), total->sizeHint().width()) << where;
                EXPECT_GE(percent->width(), percent->sizeHint().width()) << where;
                EXPECT_LT(total->geometry().right(), percent->x()) << where;
            }
        }
    }
}

TEST(ConverterLayout, ControlsKeepTheirTabOrder) {
    const struct {
        Program program;
        std::vector<const char *> order;
    } cases[] = {
        {Program::Abem,
         {"txtSTG",          "cmdSTG",          "optProfile(0)",   "txtConversion", "cmdConversion",
          "chkCableElec",    "optProfile(1)",   "optProfile(2)",   "chkSnake",      "optNumbering(0)",
          "optNumbering(1)", "optNumbering(2)", "optNumbering(3)", "cmdAppend",     "flxFiles",
          "txtAux",          "cmdElec",         "cmdQuad",         "cmdSave",       "chkConfig",
          "Command1"}},
        {Program::Stg,
         {"txtSTG",        "cmdSTG",          "optProfile(0)",   "txtSeq",          "cmdSeq",
          "optProfile(1)", "txtConversion",   "cmdConversion",   "optProfile(2)",   "optProfile(3)",
          "chkSnake",      "optNumbering(0)", "optNumbering(1)", "optNumbering(2)", "optNumbering(3)",
          "cmdAppend",     "flxFiles",        "txtAux",          "cmdElec",         "cmdQuad",
          "cmdSave",       "chkConfig",       "Command1"}},
    };
    for (const auto &c : cases) {
        Converter w(c.program);
        // Neighbouring names are checked in pairs, so a list of n names gives n - 1 comparisons
        // and the step from the last name back to the first is left open.
        for (std::size_t i = 0; i + 1 < c.order.size(); ++i) {
            QWidget *at = w.form.findChild<QWidget *>(c.order[i]);
            ASSERT_NE(at, nullptr) << c.order[i];
            // The focus chain also holds labels and frames, which take no focus and are stepped
            // over. Visibility is not looked at, so the form need not be shown and hidden controls
            // keep their place in the list.
            QWidget *next = at->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            EXPECT_EQ(nameOf(next), c.order[i + 1]) << "after " << c.order[i];
        }
    }
    conv::testing::ScratchDir dir;
    Converter w(Program::Abem);
    ASSERT_TRUE(w.append(dir.write("LINE1.AMP", conv::testing::ampFile(conv::testing::lineMeasurements(9)))));
    w.form.reviewQuadrupoles();
    const std::vector<const char *> order = {"OptEl(0)",    "cmbCab",   "cmbEl",      "OptEl(1)", "cmbMeas",
                                             "cmbOperator", "txtValue", "cmdProcess", "cmdReset"};
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget *at = w.form.review()->findChild<QWidget *>(order[i]);
        ASSERT_NE(at, nullptr) << order[i];
        // An editable combo box has an edit field of its own in the chain. Being a child of the
        // control just left, it is stepped over as well, or it would be taken for the next
        // control.
        QWidget *next = at->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus || next->parentWidget() == at)
            next = next->nextInFocusChain();
        EXPECT_EQ(nameOf(next), order[i + 1]) << "after " << order[i];
    }
}
