// The quality-control windows offscreen, driven by their controls' object names: removal and save from the
// quadrupole table's panels, the reciprocal check from its window, a histogram's Apply, and the cross-cable
// matrix painted from a chosen pair of cables.
#include "mainapp/qc/qcfixture_test.h"
#include "mainapp/qc/ui/context.h"
#include "mainapp/qc/ui/crosscablewindow.h"
#include "mainapp/qc/ui/histogramwindow.h"
#include "mainapp/qc/ui/quadtablepanel.h"
#include "mainapp/qc/ui/reciprocalswindow.h"
#include "mainapp/qc/ui/windowsupport.h"
#include "mainapp/shell/ui/largefont_test.h"

#include "engine/testsupport/scratchfolder.h"
#include "platform/filedialog.h"
#include "platform/process.h"
#include "platform/qt/gridview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using qc::qctest::Quad;

namespace {

struct NoStart : quarvo::ProcessStarter {
    bool start(const std::string &, const std::vector<std::string> &, const std::string &) override {
        return false;
    }
};

struct Session {
    std::filesystem::path dir = freshTestFolder("qcui");
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths{(dir / "Quarvo64.ini").string()};
    NoStart starter;
    shell::ProjectSession session{
        shell::SessionServices{prompt, dialog, paths, starter, dir.string(), dir.string(),
                               [] { return std::string("17/12/2026 10:00:00"); }, 2, 0, 22}};
    std::shared_ptr<qcui::QcContext> context;

    explicit Session(const std::vector<Quad> &quads, int cables = 5, int perCable = 6) {
        session.open(kDataInversionProject);
        context = qcui::contextFor(session);
        const auto path = dir / "survey.data";
        std::ofstream(path, std::ios::binary)
            << qc::qctest::surveyData(quads, cables, perCable, {{cables, 1}});
        prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
        EXPECT_EQ(session.loadDataFile(path.string()), LoadResult::Loaded);
    }
    std::vector<int> flags() const {
        std::vector<int> out;
        for (int i = 1; i <= session.project().nQuad; ++i)
            out.push_back(session.project().skipFlag(i));
        return out;
    }
};

template <class T> T *child(QWidget &w, const char *name) {
    T *found = w.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void choose(QComboBox *box, const QString &text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

std::vector<Quad> cableSurvey() {
    return {{3, 1, 3, 2, 3, 3, 3, 4, 10},
            {3, 1, 3, 2, 5, 2, 5, 3, 20},
            {5, 2, 5, 3, 5, 4, 5, 5, 30},
            {1, 1, 1, 2, 1, 3, 1, 4, 40},
            {1, 3, 1, 4, 1, 1, 1, 2, 44}};
}

// Every caption, option and box shown under the root has the width its text needs in its font.
void expectTextsWhole(QWidget &root) {
    for (QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&root) && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
    for (QLineEdit *box : root.findChildren<QLineEdit *>()) {
        if (box->isVisibleTo(&root) && !box->text().isEmpty() && !qobject_cast<QComboBox *>(box->parent())) {
            EXPECT_GE(box->width(), qcui::lineEditWidthFor(*box, box->text()))
                << box->objectName().toStdString() << " " << box->text().toStdString();
        }
    }
}

// The current schedule as the field-data window holds it: the quadrupole table with its controller, and the
// controls of the removal and save panels placed in the window.
struct ScheduleStandIn : QWidget {
    explicit ScheduleStandIn(std::shared_ptr<qcui::QcContext> context) {
        auto *table = new quarvo::GridView(context->form.quadGrid, this);
        auto *controller = new qcui::QuadTableController(std::move(context), table);
        controller->removalControls()->setParent(this);
        controller->saveControls()->setParent(this);
    }
};

} // namespace

TEST(QuadTableController, RemovalUndoAndSaveThroughTheControls) {
    Session s(cableSurvey());
    ScheduleStandIn panel(s.context);
    EXPECT_EQ(s.context->form.quadGrid.rows(), 6); // the data load filled the table
    // The load also set the background resistivity: the lower median of the apparent resistivities.
    std::vector<double> rho;
    for (int i = 1; i <= 5; ++i)
        rho.push_back(s.context->form.quadResistivities(i));
    std::sort(rho.begin(), rho.end());
    EXPECT_EQ(settingValue(s.session.project(), 56), qc::roundedText(std::fabs(rho[2]), 1));
    choose(child<QComboBox>(panel, "cmbCab"), "C3");
    choose(child<QComboBox>(panel, "cmbEl"), "all");
    child<QPushButton>(panel, "cmdProcess")->click();
    choose(child<QComboBox>(panel, "cmbCab"), "C5");
    choose(child<QComboBox>(panel, "cmbEl"), "all");
    child<QPushButton>(panel, "cmdProcess")->click();
    EXPECT_EQ(s.flags(), (std::vector<int>{2, 2, 1, 0, 0}));
    EXPECT_EQ(child<QLabel>(panel, "lblTotRem")->text(), "Total removed: 3");
    child<QPushButton>(panel, "cmdUndo")->click();
    EXPECT_EQ(s.flags(), (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_EQ(child<QLabel>(panel, "lblPercRem")->text(), "% removed: 40");

    const auto path = s.dir / "clean.data";
    s.dialog.answer(path.string());
    child<QPushButton>(panel, "cmdSave")->click();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(s.session.log().text().find("Schedule file clean.data saved."), std::string::npos);
    s.dialog.answer(std::nullopt); // a cancelled dialog writes nothing
    child<QPushButton>(panel, "cmdSave")->click();
}

TEST(ReciprocalsWindow, CheckFillsTheTableStatisticsAndTheImportTable) {
    Session s(cableSurvey());
    ScheduleStandIn panel(s.context);
    qcui::ReciprocalsWindow window(s.context);
    child<QPushButton>(window, "cmdSave")->click(); // before a check: refused
    ASSERT_FALSE(s.prompt.shown().empty());
    EXPECT_EQ(s.prompt.shown().back().text, "Reciprocals not calculated.");
    child<QPushButton>(window, "cmdCalculate")->click();
    EXPECT_TRUE(child<QPlainTextEdit>(window, "txtPerc")
                    ->toPlainText()
                    .startsWith("Statistics:\n40.0% of reciprocals"));
    EXPECT_EQ(s.context->reciprocals.grid.text(4, 10), "5");
    EXPECT_EQ(s.context->form.quadGrid.text(4, 10), "44.000000");
    EXPECT_EQ(s.context->form.quadGrid.text(1, 10), "No Rec.");
    // With the check done, the panel removes the data without reciprocal.
    child<QRadioButton>(panel, "OptEl_3")->setChecked(true);
    child<QPushButton>(panel, "cmdProcess")->click();
    EXPECT_EQ(s.flags(), (std::vector<int>{1, 1, 1, 0, 0}));
}

// The shared dialog's last choice was the data file (the instrument file after an import): Save Table
// proposed it under the text filter, and Enter twice replaced it with the table.
TEST(ReciprocalsWindow, SaveTableProposesNoFileThatWasReadAndOpensInItsFolder) {
    Session s(cableSurvey());
    const std::string data = (s.dir / "survey.data").string();
    const std::string before = [&] {
        std::ifstream in(data, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    s.dialog.answer(data);
    ASSERT_TRUE(s.session.dialog().showOpen()); // as "Load data file" chooses it
    qcui::ReciprocalsWindow window(s.context);
    child<QPushButton>(window, "cmdCalculate")->click();
    child<QPushButton>(window, "cmdSave")->click(); // cancelled
    const auto &use = s.dialog.uses().back();
    EXPECT_TRUE(use.save);
    EXPECT_EQ(use.title, "Save reciprocals");
    EXPECT_EQ(use.fileName, "");
    EXPECT_EQ(use.start, s.dir.string() + "/");

    const std::string table = (s.dir / "reciprocals.txt").string();
    s.dialog.answer(table);
    child<QPushButton>(window, "cmdSave")->click();
    EXPECT_TRUE(std::filesystem::exists(table));
    std::ifstream in(data, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << "the data file is untouched";
}

// At 144 dpi the table's headers read "..." and "ID ...", its cells "No ...", and the statistics box wrapped
// its lines and scrolled its median line out of view.
TEST(ReciprocalsWindow, AtALargeFontTheTableAndTheStatisticsShowWhole) {
    if (shell::ranAtALargeFont())
        return;
    Session s(cableSurvey());
    ScheduleStandIn panel(s.context);
    qcui::ReciprocalsWindow window(s.context);
    window.resize(1016, 766);
    window.show();
    child<QPushButton>(window, "cmdCalculate")->click();
    QApplication::processEvents();
    auto *table = child<quarvo::GridView>(window, "flxgrdRec");
    // The delegate keeps a margin on each side of a cell's text; less room than that cuts it.
    const int cellMargins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    EXPECT_EQ(table->grid().text(2, 10), "No Rec.");
    for (int r = 0; r < table->grid().rows(); ++r)
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            const QString text = QString::fromStdString(table->grid().text(r, c));
            EXPECT_LE(table->fontMetrics().horizontalAdvance(text) + cellMargins, table->columnWidth(c))
                << r << "," << c << " " << text.toStdString();
        }
    auto *statistics = child<QPlainTextEdit>(window, "txtPerc");
    ASSERT_TRUE(statistics->toPlainText().contains("Median Value of %rec. diff:"));
    EXPECT_EQ(statistics->verticalScrollBar()->maximum(), 0) << "every line in view";
    EXPECT_EQ(statistics->document()->lineCount(), statistics->document()->blockCount()) << "no line wrapped";
    EXPECT_TRUE(window.rect().contains(QRect(statistics->mapTo(&window, QPoint(0, 0)), statistics->size())));
}

TEST(HistogramWindow, ApplyRemovesOutsideTheLimitsAndReopens) {
    Session s({{1, 1, 1, 2, 1, 3, 1, 4, 1},
               {1, 1, 1, 2, 1, 3, 1, 5, 2},
               {1, 1, 1, 2, 1, 3, 1, 6, 3},
               {1, 2, 1, 3, 1, 4, 1, 5, 4},
               {1, 2, 1, 3, 1, 4, 1, 6, 50}});
    ScheduleStandIn panel(s.context);
    qcui::plotStatistics(*s.context, 9, &panel);
    QPointer<QWidget> first = s.context->histogram;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "V/I data histogram");
    EXPECT_TRUE(child<QWidget>(*first, "frmHisto")->isVisibleTo(first));
    EXPECT_EQ(child<QLineEdit>(*first, "txtMAX")->text(), "50");
    // Untouched limits remove nothing; then a maximum of 10 removes the outlier.
    child<QPushButton>(*first, "cmdApply")->click();
    EXPECT_EQ(s.flags(), (std::vector<int>{0, 0, 0, 0, 0}));
    auto *second = s.context->histogram.data();
    ASSERT_NE(second, nullptr);
    auto *maxBox = child<QLineEdit>(*second, "txtMAXFilter");
    maxBox->setText("10");
    emit maxBox->textEdited("10");
    child<QPushButton>(*second, "cmdApply")->click();
    EXPECT_EQ(s.flags(), (std::vector<int>{0, 0, 0, 0, 1}));
    ASSERT_TRUE(s.context->histogram);
    auto *third = qobject_cast<qcui::HistogramWindow *>(s.context->histogram.data());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->histogram().valueCount, 4);
    QApplication::processEvents();
}

// At 144 dpi the statistics' maximum read "86.899" for "486.899" and the axis ranges showed their tails.
TEST(HistogramWindow, AtALargeFontEveryBoxShowsItsTextWhole) {
    if (shell::ranAtALargeFont())
        return;
    Session s({{1, 1, 1, 2, 1, 3, 1, 4, 44.702},
               {1, 1, 1, 2, 1, 3, 1, 5, 95.717},
               {1, 1, 1, 2, 1, 3, 1, 6, 98.575},
               {1, 2, 1, 3, 1, 4, 1, 5, 110.549},
               {1, 2, 1, 3, 1, 4, 1, 6, 486.899}});
    ScheduleStandIn panel(s.context);
    qcui::plotStatistics(*s.context, 9, &panel);
    ASSERT_TRUE(s.context->histogram);
    QWidget &window = *s.context->histogram;
    QApplication::processEvents();
    EXPECT_EQ(child<QLineEdit>(window, "txtMAX")->text(), "486.899");
    expectTextsWhole(*child<QWidget>(window, "frmHisto"));
    EXPECT_TRUE(window.rect().contains(child<QWidget>(window, "frmHisto")->geometry()))
        << "the panel in view";
    window.close();
    QApplication::processEvents();
}

// The main window as the quality control sees it: a menu and toolbar band above its workspace area.
struct MainWindowStandIn : shell::WorkspaceHost {
    QWidget window;
    QWidget *area = new QWidget(&window);
    shell::QuadOperationsMenu menu;
    MainWindowStandIn() {
        window.setGeometry(40, 30, 1500, 900);
        area->setGeometry(0, 96, 1500, 804);
        window.show();
    }
    bool openDataSet(const std::string &) override { return false; }
    bool closeProject() override { return false; }
    void closeProjectLater() override {}
    const shell::QuadOperationsMenu &quadOperationsMenu() const override { return menu; }
    QWidget *workspaceArea() const override { return area; }
};

TEST(HistogramWindow, OpensOverTheWorkspaceAreaAndReopensWhereItWasLeft) {
    Session s({{1, 1, 1, 2, 1, 3, 1, 4, 1}, {1, 1, 1, 2, 1, 3, 1, 5, 2}, {1, 2, 1, 3, 1, 4, 1, 5, 4}});
    MainWindowStandIn host;
    s.context->host = &host;
    ScheduleStandIn panel(s.context);
    qcui::plotStatistics(*s.context, 9, &panel);
    ASSERT_TRUE(s.context->histogram);
    // It opened at (0, 0), over the main window's menu and toolbar.
    const QPoint areaTop = host.area->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(s.context->histogram->pos(), areaTop);
    s.context->histogram->move(areaTop + QPoint(120, 40));
    child<QPushButton>(*s.context->histogram, "cmdApply")->click();
    ASSERT_TRUE(s.context->histogram);
    EXPECT_EQ(s.context->histogram->pos(), areaTop + QPoint(120, 40));
    s.context->histogram->close();
    s.context->host = nullptr;
    QApplication::processEvents();
}

TEST(CrossCableWindow, PaintsTheChosenCablesAndGreysASkippedDatum) {
    // Pole-dipole from cable 1 (remote B on cable 3) to cable 2.
    Session s({{1, 1, 3, 1, 2, 1, 2, 2, 0.5}, {1, 2, 3, 1, 2, 1, 2, 2, 1.5}}, 3, 4);
    qcui::CrossCableWindow window(s.context);
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    choose(window.txBox, "C1");
    choose(window.rxBox, "C2");
    ASSERT_TRUE(window.map().built);
    EXPECT_EQ(window.minBox->text(), "0.5");
    auto *matrix = window.matrix();
    ASSERT_GT(matrix->cellSide(), 0);
    // Cell of RX electrode 1 (lowest z, last RX row) and TX electrode 1 (largest z, first column).
    auto centre = [&](int row, int col) { return matrix->cellCentre(row, col).toPoint(); };
    const QPoint cell = centre(3, 1);
    QImage picture = matrix->grab().toImage();
    EXPECT_EQ(picture.pixelColor(cell).rgb() & 0xFFFFFF,
              QColor(120, 0, 254).rgb() & 0xFFFFFF); // rainbow entry 1
    ASSERT_TRUE(window.map().toggleCell(3, 1));
    window.plot();
    picture = matrix->grab().toImage();
    EXPECT_EQ(picture.pixelColor(cell), QColor(0x90, 0x90, 0x90));
    EXPECT_EQ(s.session.project().skipFlag(1), 1);
}

namespace {

// The window at its design size on the dipole-dipole data from cable C1 to cable C2.
void showDipoleDipoleFromC1ToC2(qcui::CrossCableWindow &window) {
    window.resize(954, 570);
    window.show();
    QApplication::processEvents();
    choose(window.txBox, "C1");
    choose(window.rxBox, "C2");
    choose(window.arrayBox, "Dipole-dipole");
}

} // namespace

// At 144 dpi the range boxes showed the tails of 15-digit values and the labels under them, "App. Resist"
// and "RX Dipole leng" were cut; at either font a range shows six significant digits, whole.
TEST(CrossCableWindow, AtALargeFontTheCaptionsAndTheRangeShowWhole) {
    if (shell::ranAtALargeFont())
        return;
    Session s({{1, 1, 1, 2, 2, 1, 2, 2, -12.7492990493774}, {1, 2, 1, 3, 2, 2, 2, 3, 19.3730487823486}}, 3,
              4);
    qcui::CrossCableWindow window(s.context);
    showDipoleDipoleFromC1ToC2(window);
    ASSERT_TRUE(window.map().built);
    QApplication::processEvents();
    EXPECT_EQ(window.minBox->text(), "-12.7493");
    EXPECT_EQ(window.maxBox->text(), "19.373");
    EXPECT_EQ(child<QLabel>(window, "lblMINdata")->text(), "-12.7493");
    expectTextsWhole(*child<QWidget>(window, "frmImport"));
    // The widest range a box shows, whole.
    window.minBox->setText("-1.23457E-05");
    EXPECT_GE(window.minBox->width(), qcui::lineEditWidthFor(*window.minBox, window.minBox->text()));
    EXPECT_GT(window.matrix()->width(), window.matrix()->height() / 2) << "the matrix keeps its room";
}

// At 144 dpi the colour bar's labels printed seven decimals, "1187.8536633" ran into "2375.7055664"; they
// read as the range boxes do and stay apart, also for the widest range a box shows.
TEST(CrossCableWindow, AtALargeFontTheColourScaleLabelsReadAsTheBoxesAndStayApart) {
    if (shell::ranAtALargeFont())
        return;
    Session s({{1, 1, 1, 2, 2, 1, 2, 2, -784.9333939}, {1, 2, 1, 3, 2, 2, 2, 3, 2375.7543378}}, 3, 4);
    qcui::CrossCableWindow window(s.context);
    showDipoleDipoleFromC1ToC2(window);
    ASSERT_TRUE(window.map().built);
    window.scale->click();
    QApplication::processEvents();
    const qcui::MatrixView &matrix = *window.matrix();
    const double gap = QFontMetricsF(matrix.font()).horizontalAdvance("0");
    struct Range {
        const char *min, *max, *middle;
    };
    for (const Range &r :
         {Range{"-784.933", "2375.75", "795.41"}, Range{"-9.87654E-05", "-1.23456E-05", "-5.55555E-05"}}) {
        SCOPED_TRACE(r.min);
        window.minBox->setText(r.min); // the first as the boxes were filled, the second typed
        window.maxBox->setText(r.max);
        QApplication::processEvents();
        EXPECT_EQ(window.minBox->text(), r.min);
        const auto scale = matrix.scaleLayout();
        EXPECT_EQ(scale.texts[0], window.minBox->text());
        EXPECT_EQ(scale.texts[2], window.maxBox->text());
        EXPECT_EQ(scale.texts[1], r.middle);
        // Apart: side by side with a gap, or the middle one on a line of its own.
        auto apart = [gap](const QRectF &a, const QRectF &b) {
            return a.right() + gap <= b.left() || a.bottom() <= b.top() || b.bottom() <= a.top();
        };
        EXPECT_TRUE(apart(scale.labels[0], scale.labels[1])) << "the lower and the middle label";
        EXPECT_TRUE(apart(scale.labels[1], scale.labels[2])) << "the middle and the upper label";
        EXPECT_TRUE(apart(scale.labels[0], scale.labels[2])) << "the lower and the upper label";
        for (const QRectF &label : scale.labels)
            EXPECT_TRUE(QRectF(matrix.rect()).contains(label)) << "in the view";
    }
}

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
