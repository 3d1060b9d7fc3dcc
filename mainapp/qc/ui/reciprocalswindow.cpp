/*
 * Builds the window around context_->reciprocals, which holds the grid, shades, scroll position,
 * ordering and statistics; the widgets only show that state. A user's choice first changes the
 * table and is then shown again, through refresh() or, for Rho and IP, by redrawing the view
 * alone. While refresh() sets the scroll bar, updating_ keeps the bar's signals from being taken
 * for the user's scrolling. A reciprocal check needs an open project, and saving needs a finished
 * check.
 */
#include "mainapp/qc/ui/reciprocalswindow.h"

#include "mainapp/project/loading.h"
#include "mainapp/qc/ui/windowsupport.h"
#include "mainapp/shell/savefile.h"
#include "mainapp/shell/ui/linklabel.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qcui {

namespace {
constexpr unsigned kGreenLinkRgb = 0x008000;
// Design sizes in pixels at the usual font; the statistics box grows to its lines in a larger one.
const QSize kWindowSize(1016, 766);
constexpr int kStatisticsWidth = 281, kStatisticsHeight = 147;
} // namespace

// The widgets get this window or one of its children as parent, so Qt deletes them with it. The
// look function and the signal handlers read context_ through this; the shared pointer keeps the
// context alive as long as the window.
ReciprocalsWindow::ReciprocalsWindow(std::shared_ptr<QcContext> context, QWidget *parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName("Reciprocals");
    setWindowTitle("Table of Reciprocals");
    resize(kWindowSize);
    auto &table = context_->reciprocals;
    auto *outer = new QVBoxLayout(this);
    auto *frame = new QWidget(this);
    frame->setObjectName("frmView");
    auto *fl = new QVBoxLayout(frame);
    fl->addWidget(new QLabel("Display Reciprocals", frame));
    auto *tableRow = new QHBoxLayout;
    view_ = new quarvo::GridView(table.grid, frame);
    view_->setObjectName("flxgrdRec");
    view_->setLook([this](int row, int col) {
        quarvo::GridView::Look look;
        // The shades lie row by row, 16 to a row: row 2, column 3 is entry 2 * 16 + 3 = 35. A cell
        // beyond the end of the list keeps the default background.
        const auto at = static_cast<std::size_t>(row) * 16 + static_cast<std::size_t>(col);
        const auto &shades = context_->reciprocals.shades;
        if (at < shades.size() && shades[at] == qc::Shade::ButtonFace)
            look.background = quarvo::GridView::Background::ButtonFace;
        const std::string &text = context_->reciprocals.grid.text(row, col);
        // Below the header row, columns 11 to 14 are right-aligned; a cell there that holds only
        // the dash stays centred like the rest.
        const bool right = row > 0 && col >= 11 && col <= 14 && text != " - ";
        look.alignment = right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter;
        return look;
    });
    view_->setCellsFit(true); // a large font widens the columns to their headers and cells
    scroll_ = new QScrollBar(Qt::Vertical, frame);
    scroll_->setObjectName("VScrQuad");
    scroll_->setRange(1, 1);
    tableRow->addWidget(view_, 1);
    tableRow->addWidget(scroll_);
    fl->addLayout(tableRow, 1);

    auto *panel = new QWidget(frame);
    panel->setObjectName("frmImport");
    auto *pl = new QGridLayout(panel);
    auto *title = new QLabel("RECIPROCAL CHECK", panel);
    title->setObjectName("lblReciprocal");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("background: #008000; color: white; font-weight: bold; padding: 2px 12px;");
    pl->addWidget(title, 0, 0, 1, 2, Qt::AlignLeft);
    auto *calcLabel = new shell::LinkLabel("Reciprocal check", kGreenLinkRgb, panel);
    calcLabel->setObjectName("lblCalculate");
    auto *calcButton = new QPushButton(panel);
    calcButton->setObjectName("cmdCalculate");
    calcButton->setToolTip("Calculate Reciprocals");
    calcButton->setStyleSheet("background: #008000; min-width: 18px; max-width: 18px;");
    pl->addWidget(calcLabel, 1, 0);
    pl->addWidget(calcButton, 1, 1);
    rho_ = new QRadioButton("Rho", panel);
    rho_->setObjectName("optData_0");
    ip_ = new QRadioButton("IP", panel);
    ip_->setObjectName("optData_1");
    rho_->setChecked(true);
    auto *options = new QHBoxLayout;
    options->addWidget(rho_);
    options->addWidget(ip_);
    pl->addLayout(options, 2, 0, 1, 2);
    auto *saveLabel = new shell::LinkLabel("Save Table", kGreenLinkRgb, panel);
    saveLabel->setObjectName("lblSave");
    auto *saveButton = new QPushButton(panel);
    saveButton->setObjectName("cmdSave");
    saveButton->setToolTip("Save Reciprocals");
    saveButton->setStyleSheet("background: #008000; min-width: 18px; max-width: 18px;");
    pl->addWidget(saveLabel, 3, 0);
    pl->addWidget(saveButton, 3, 1);
    auto *sortLabel = new QLabel("Sort Table by:", panel);
    sortLabel->setObjectName("lblSort");
    ordering_ = new QComboBox(panel);
    ordering_->setObjectName("cmbTable");
    ordering_->setEditable(true);
    for (const auto &item : qc::reciprocalOrderings())
        ordering_->addItem(QString::fromStdString(item));
    pl->addWidget(sortLabel, 1, 2);
    pl->addWidget(ordering_, 2, 2);
    statistics_ = new QPlainTextEdit(panel);
    statistics_->setObjectName("txtPerc");
    statistics_->setReadOnly(true);
    statistics_->setFrameShape(QFrame::NoFrame);
    statistics_->setLineWrapMode(QPlainTextEdit::NoWrap);              // the box takes the width of its lines
    statistics_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // a line never wider than the box
    statistics_->setStyleSheet("QPlainTextEdit { background: palette(button); }");
    statistics_->setMinimumWidth(kStatisticsWidth);
    statistics_->setMaximumHeight(kStatisticsHeight);
    pl->addWidget(statistics_, 0, 3, 5, 1);
    // Column 4 holds no widget; it takes the spare width, so the controls stay together on the
    // left.
    pl->setColumnStretch(4, 1);
    fl->addWidget(panel);
    outer->addWidget(frame);

    calcLabel->clicked = [this] { runCheck(); };
    connect(calcButton, &QPushButton::clicked, this, &ReciprocalsWindow::runCheck);
    saveLabel->clicked = [this] { saveTable(); };
    connect(saveButton, &QPushButton::clicked, this, &ReciprocalsWindow::saveTable);
    // chooseQuantity() may leave ipSelected false although IP was clicked; Rho is then checked
    // again so that the buttons agree with the table. setChecked() does not emit clicked, so the
    // handler is not entered a second time.
    for (QRadioButton *option : {rho_, ip_})
        connect(option, &QRadioButton::clicked, this, [this] {
            context_->reciprocals.chooseQuantity(ip_->isChecked());
            if (!context_->reciprocals.ipSelected)
                rho_->setChecked(true);
            view_->refresh();
        });
    // activated comes from the user's choice and not from setEditText(), so refresh() can write
    // the ordering into the box without starting another sort.
    connect(ordering_, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        context_->reciprocals.chooseOrdering(ordering_->currentText().toStdString());
        refresh();
    });
    // valueChanged also comes from changes made by code, hence the test of updating_ before the
    // position goes to the table.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (updating_)
            return;
        context_->reciprocals.setScrollPosition(value);
        refresh();
    });
    refresh();
}

void ReciprocalsWindow::refresh() {
    auto &table = context_->reciprocals;
    // setRange() and setValue() can both emit valueChanged. If the range shrinks from 1..50 to
    // 1..10 while the bar is at 40, Qt moves the bar to 10 and signals it; without the flag that
    // value would overwrite table.scrollPos before the next line reads it.
    updating_ = true;
    // A scrollMax of 0 still gives the valid range 1..1.
    scroll_->setRange(1, std::max(1, table.scrollMax));
    scroll_->setValue(table.scrollPos);
    scroll_->setPageStep(qc::kPageRows);
    updating_ = false;
    ordering_->setEditText(QString::fromStdString(table.ordering));
    // fitStatistics() splits the text at "\n", so a "\r" left at a line's end would be measured
    // with it.
    const QString statistics = QString::fromStdString(table.statistics).replace("\r\n", "\n");
    statistics_->setPlainText(statistics);
    fitStatistics(statistics);
    view_->refresh();
}

void ReciprocalsWindow::fitStatistics(const QString &text) {
    // Every line whole and in view in the box's font, which a large font would wrap and scroll; at the
    // usual font the design size holds them. A character's room beside the widest line keeps the cursor and
    // the layout's rounding from calling for a scroll bar.
    const QFontMetrics metrics = statistics_->fontMetrics();
    int widest = 0;
    for (const QString &line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QTextDocument *document = statistics_->document();
    // A plain text layout reports its document's height in lines rather than pixels, so the pixel
    // height is summed from the blocks.
    const auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout());
    double height = 0;
    for (QTextBlock block = document->begin(); layout && block.isValid(); block = block.next())
        height += layout->blockBoundingRect(block).height();
    const int margins = 2 * (int(std::ceil(document->documentMargin())) + statistics_->frameWidth());
    // With a widest line of 300, margins of 8 and an average character of 7, the box needs 315
    // pixels and gets them; a need below 281 leaves the design width.
    statistics_->setMinimumWidth(std::max(kStatisticsWidth, widest + margins + metrics.averageCharWidth()));
    statistics_->setMinimumHeight(int(std::ceil(height)) + margins);
    // The maximum must follow the minimum upwards: a needed height of 188 raises it from 147 to
    // 188, while 108 leaves it at 147.
    statistics_->setMaximumHeight(std::max(kStatisticsHeight, statistics_->minimumHeight()));
}

// Does nothing without an open project. The window shows the new results before tableChanged() is
// called on the context.
void ReciprocalsWindow::runCheck() {
    if (!context_->open)
        return;
    quarvo::BusyCursor busy;
    context_->reciprocals.runCheck(&context_->form);
    refresh();
    context_->tableChanged();
}

// Before a check has run, the user gets only the message. A file dialog left without a choice
// gives no path, and nothing is written.
void ReciprocalsWindow::saveTable() {
    auto &session = context_->session;
    if (!context_->reciprocals.reciprocalsChecked) {
        session.prompt().message(
            "Reciprocals not calculated.", kAppTitle,
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Critical});
        return;
    }
    const auto path =
        shell::chooseSaveFile(session.prompt(), session.dialog(), "Text (*.txt)|*.txt|All Files (*.*)|*.*",
                              std::string("Save reciprocals"));
    if (!path)
        return;
    quarvo::BusyCursor busy;
    // Lets pending repaints through before the save, which keeps the event loop from running until
    // it returns.
    QApplication::processEvents();
    context_->reciprocals.save(*path);
}

// With a project open the event is ignored and the window stays; the host is asked to close the
// project later. Without one the close is accepted at once.
void ReciprocalsWindow::closeEvent(QCloseEvent *event) {
    closeThroughProject(*context_, event);
}

} // namespace qcui
