/*
 * Shows a converter's electrodes or quadrupoles in a table and lets the user edit cells, skip
 * quadrupoles and remove data by rule. One window serves both modes: setMode decides which widgets
 * show and layoutMode places them by the window's size, while displayElectrodes and
 * displayQuadrupoles fill the tables. Changes go to the shared dataset through the review
 * functions. The quadrupole grid holds one page, the one its page bar stands on, and refillPage
 * loads it again from the dataset when the bar moves or an edit calls for it.
 */
#include "converters/ui/reviewform.h"

#include "converters/review/edits.h"
#include "converters/review/filter.h"
#include "converters/review/tables.h"
#include "converters/ui/widgets.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace conv::ui {

using quarvo::GridView;
using namespace conv::review;

namespace {

// Shades other than White and Skipped, Fixed among them, get the button colour, and alignments not
// listed fall to left and vertically centred.
GridView::Look lookOf(CellLook look) {
    GridView::Look out;
    out.background = look.shade == Shade::White     ? GridView::Background::White
                     : look.shade == Shade::Skipped ? GridView::Background::Marked
                                                    : GridView::Background::ButtonFace;
    switch (look.align) {
    case Align::Centre:
        out.alignment = Qt::AlignCenter;
        break;
    case Align::RightTop:
        out.alignment = Qt::AlignRight | Qt::AlignTop;
        break;
    case Align::RightCentre:
        out.alignment = Qt::AlignRight | Qt::AlignVCenter;
        break;
    default:
        out.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    }
    return out;
}

// An editable list whose box shows its prompt text ("Electrode") whole at any font.
QComboBox *combo(QWidget *parent, const char *name, int width, const QString &text,
                 const QStringList &items) {
    auto *box = control<QComboBox>(parent, name, width, 21);
    box->setEditable(true);
    // A typed text confirmed with Enter must not join the entries, which stand for what the data
    // offers.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    // The text is set after the entries because filling an empty box selects its first entry and
    // would overwrite the prompt text.
    box->setEditText(text);
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    const QFontMetrics metrics(box->font());
    // The style adds its own frame and arrow to the text's size, so the result holds for whichever
    // style is in force.
    const QSize need = box->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(metrics.horizontalAdvance(text), metrics.height()), box);
    box->setMinimumWidth(std::max(box->minimumWidth(), need.width()));
    return box;
}

// The window's design size, before the screen's share is known.
const QSize kDesignSize(800, 600);
// Places in the table's frame, in pixels at the usual font: the table's top left under the frame's title, the
// page bar beside it, and the removal counters under it.
constexpr int kTableLeft = 16, kTableTop = 24;
constexpr int kPageBarWidth = 17;
// The percentage's place follows from the other numbers: table left 16, counter width 200 and gap
// 8 give 224.
constexpr int kCounterWidth = 200, kCounterHeight = 21, kPercentCounterLeft = 224, kCounterGap = 8;

// A counter under the quadrupole table, as wide as its longest text and as tall as its font needs.
void sizeCounter(QLabel *label, int width, const QString &longest) {
    // The label's font must be set before this call, since the measures are taken from it. One
    // average character is added as spare room.
    const QFontMetrics metrics(label->font());
    label->resize(std::max(width, metrics.horizontalAdvance(longest) + metrics.averageCharWidth()),
                  std::max(kCounterHeight, metrics.height() + 2));
}

QStringList toList(const std::vector<std::string> &items) {
    QStringList list;
    for (const std::string &s : items)
        list << QString::fromStdString(s);
    return list;
}

// The selected entry's position, -1 when the box's text was typed rather than chosen.
int chosenIndex(const QComboBox *box) {
    // Setting the edit text leaves currentIndex where it was, so the index alone proves nothing.
    // With the first cable current and the prompt "Cable" in the box, the index is 0 but the texts
    // differ, and the result is -1.
    const int i = box->currentIndex();
    return i >= 0 && box->itemText(i) == box->currentText() ? i : -1;
}

// The removal counter's room: a survey of a million quadrupoles.
constexpr long kLongestCount = 1000000;

} // namespace

ReviewForm::ReviewForm(ConverterDataset &data, quarvo::Prompt &prompt, Program program, QWidget *parent)
    : QWidget(parent, Qt::Window), data_(data), prompt_(prompt), program_(program),
      elecGrid_(2, ElectrodeColumnCount), quadGrid_(2, QuadColumnCount) {
    setObjectName(QStringLiteral("Form_Aux"));
    // Closing the window deletes it, so it has to be created with new, and a plain pointer to it
    // is dead once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(verdana(8.25));
    // The design size stands only when there is no primary screen. Otherwise the window takes 95
    // percent of the free area both ways: 1520x912 on 1600x960.
    resize(kDesignSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 0.95);
    elecGrid_.setFixedRows(1);
    elecGrid_.setFixedCols(1);
    quadGrid_.setFixedRows(1);
    quadGrid_.setFixedCols(1);

    // The table's frame, its table and the counters under it follow the window's size (layoutMode); the
    // removal panel below is laid out in rows.
    tableFrame_ = named<QGroupBox>(this, "frmElec_Quad", tr("Electrodes and quadrupoles"));
    tableFrame_->setFont(verdana(8.25, /*bold=*/true));
    electrodeView_ = new GridView(elecGrid_, tableFrame_);
    electrodeView_->setObjectName(QStringLiteral("flxgrdElec"));
    electrodeView_->setFont(verdana(8.25));
    electrodeView_->setLook([this](int r, int c) { return lookOf(electrodeLook(elecGrid_, r, c)); });
    quadrupoleView_ = new GridView(quadGrid_, tableFrame_);
    quadrupoleView_->setObjectName(QStringLiteral("flxgrdQuad"));
    quadrupoleView_->setFont(verdana(8.25));
    quadrupoleView_->setLook([this](int r, int c) {
        // The STG converter leaves the ID column in the fixed cells' colour.
        if (program_ == Program::Stg && c == QuadColumnId)
            return lookOf({Shade::Fixed, Align::Centre});
        return lookOf(quadrupoleLook(quadGrid_, r, c));
    });
    quadrupoleScroll_ = named<QScrollBar>(tableFrame_, "VScrQuad", Qt::Vertical);
    quadrupoleScroll_->resize(kPageBarWidth, quadrupoleScroll_->height());
    // The page bar beside the table is its only vertical scroll bar; the wheel over the table moves it.
    quadrupoleView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel events over a scroll area arrive at its viewport, so the filter is installed there and
    // not on the view itself.
    quadrupoleView_->viewport()->installEventFilter(this);
    // The bar counts from 1, and a click beside its handle moves it by one, as its arrows do. The
    // range of a single value holds until refillPage knows the number of quadrupoles.
    quadrupoleScroll_->setSingleStep(1);
    quadrupoleScroll_->setPageStep(1);
    quadrupoleScroll_->setRange(1, 1);
    electrodeEdit_ = named<QLineEdit>(tableFrame_, "txtElec");
    electrodeEdit_->setFrame(false);
    electrodeEdit_->hide();
    removedTotalLabel_ = named<QLabel>(tableFrame_, "lblTotRem", tr("Removed data: 0"));
    // The font comes before the sizing, which measures the longest text with it; the other way
    // round, the bold text could be cut.
    removedTotalLabel_->setFont(verdana(8.25, /*bold=*/true));
    sizeCounter(removedTotalLabel_, kCounterWidth, removedText(kLongestCount).c_str());
    removedPercentLabel_ = named<QLabel>(tableFrame_, "lblPercRem", tr("% removed:"));
    removedPercentLabel_->setFont(verdana(8.25, /*bold=*/true));
    // One removed of one is the full share, which stands in for the longest percentage.
    sizeCounter(removedPercentLabel_, kCounterWidth, percentText(1, 1).c_str());

    // The removal panel is laid out in rows; it is its design size at the usual font and grows with a
    // larger one.
    removeFrame_ = control<QGroupBox>(this, "frmRemove", 360, 193, tr("Remove bad data points"));
    auto *removeLabel = control<QLabel>(removeFrame_, "lblRemove", 249, 25, tr("Remove quadrupoles having:"));
    electrodeOption0_ = control<QRadioButton>(removeFrame_, "OptEl(0)", 72, 21, tr("Elect."));
    // Both options have the panel as parent, so Qt clears one when the other is checked. That is
    // why removeData asks about this one alone.
    electrodeOption0_->setChecked(true);
    cmbCab_ = combo(removeFrame_, "cmbCab", 126, "Cable", {});
    cmbEl_ = combo(removeFrame_, "cmbEl", 97, "Electrode", {});
    electrodeOption1_ = control<QRadioButton>(removeFrame_, "OptEl(1)", 73, 21, tr("Meas."));
    cmbMeas_ = combo(removeFrame_, "cmbMeas", 106, "V", toList(criteria()));
    cmbOperator_ = combo(removeFrame_, "cmbOperator", 49, ">", {">", "=", "<"});
    valueEdit_ = control<QLineEdit>(removeFrame_, "txtValue", 65, 24);
    // Wide enough for a threshold such as "-10000.55" at any font, not the general width of a text box.
    const int valueFrame =
        valueEdit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, valueEdit_);
    // The frame and 2 spare pixels are added on both sides. A text of 70 pixels with a frame of 2
    // needs 70 + 2 * 4 = 78, which is more than the design's 65.
    valueEdit_->setFixedWidth(
        std::max(65, QFontMetrics(valueEdit_->font()).horizontalAdvance(QStringLiteral("-10000.55")) +
                         2 * (valueFrame + 2)));
    processButton_ = control<QPushButton>(removeFrame_, "cmdProcess", 89, 41, tr("Remove"));
    processButton_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    processButton_->setToolTip(tr("Skip quadrupoles based on the filtering rules"));
    resetButton_ = control<QPushButton>(removeFrame_, "cmdReset", 89, 41, tr("Reset"));
    resetButton_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    resetButton_->setToolTip(tr("Unskip all quadrupoles"));

    auto *electrodeRule = new QHBoxLayout;
    electrodeRule->setSpacing(10);
    electrodeRule->addWidget(cmbCab_);
    electrodeRule->addWidget(cmbEl_);
    auto *valueRule = new QHBoxLayout;
    valueRule->setSpacing(6);
    valueRule->addWidget(cmbMeas_);
    valueRule->addWidget(cmbOperator_);
    valueRule->addWidget(valueEdit_);
    auto *rules = new QGridLayout;
    rules->setContentsMargins(16, 0, 0, 0);
    rules->setHorizontalSpacing(16);
    rules->setVerticalSpacing(9);
    rules->addWidget(electrodeOption0_, 0, 0);
    rules->addLayout(electrodeRule, 0, 1);
    rules->addWidget(electrodeOption1_, 1, 0);
    rules->addLayout(valueRule, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    buttons->addStretch(1);
    buttons->addWidget(processButton_);
    buttons->addWidget(resetButton_);
    // The rows above were built without a parent; adding them to this layout hands them over to
    // it, and their widgets stay children of the panel.
    auto *panel = new QVBoxLayout(removeFrame_);
    frameMargins(removeFrame_, panel, 8, 15, 12);
    panel->setSpacing(0);
    panel->addWidget(removeLabel);
    panel->addSpacing(17);
    panel->addLayout(rules);
    panel->addSpacing(22);
    panel->addLayout(buttons);
    panel->addStretch(1);
    // The size its rows ask for once its lists know their texts, never less than the design.
    panel->setSizeConstraint(QLayout::SetFixedSize);

    connect(electrodeView_, &GridView::cellDoubleClicked, this, &ReviewForm::electrodeDoubleClicked);
    connect(electrodeView_, &GridView::mousePressed, this, &ReviewForm::electrodeMousePressed);
    connect(electrodeEdit_, &QLineEdit::returnPressed, this, &ReviewForm::commitCellEdit);
    connect(quadrupoleView_, &GridView::cellDoubleClicked, this, &ReviewForm::quadrupoleDoubleClicked);
    // This fires only when the value really changes, so code that needs a fresh page at an
    // unchanged value calls refillPage itself.
    connect(quadrupoleScroll_, &QScrollBar::valueChanged, this, [this] { refillPage(); });
    // The activated signal comes from the user's choice and not from code that fills a list or
    // sets its text, so resetting the panel does not set off these handlers. Choosing from a
    // rule's list also checks that rule's option.
    connect(cmbCab_, QOverload<int>::of(&QComboBox::activated), this, [this] { cableChosen(); });
    connect(cmbEl_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { electrodeOption0_->setChecked(true); });
    connect(cmbMeas_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { electrodeOption1_->setChecked(true); });
    connect(cmbOperator_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { electrodeOption1_->setChecked(true); });
    connect(processButton_, &QPushButton::clicked, this, &ReviewForm::removeData);
    connect(resetButton_, &QPushButton::clicked, this, &ReviewForm::resetData);

    // Nothing shows until setMode has picked a mode. Hiding a widget explicitly keeps it hidden
    // when the window itself is shown.
    tableFrame_->hide();
    quadrupoleView_->hide();
    quadrupoleScroll_->hide();
    removedTotalLabel_->hide();
    removedPercentLabel_->hide();
    removeFrame_->hide();
}

ReviewForm::~ReviewForm() {
    // The views listen to the grids, which are members: the views go first.
    delete electrodeView_;
    delete quadrupoleView_;
}

// The whole electrode table is written from the dataset; unlike the quadrupoles, it is not split
// into pages.
void ReviewForm::displayElectrodes() {
    fillElectrodeTable(data_, elecGrid_);
    fitColumns();
}

void ReviewForm::fitColumns() {
    // Both tables are fitted, including the hidden one, so changing the mode needs no fitting of
    // its own.
    for (GridView *view : {electrodeView_, quadrupoleView_}) {
        // The cells' painter measures what the model holds now.
        view->refresh();
        fitSetWidths(*view, view->grid().rows());
        view->refresh();
    }
}

void ReviewForm::displayQuadrupoles() {
    setupQuadrupoleTable(quadGrid_);
    // If the bar stood elsewhere, this already refills the page through its signal; if it stood at
    // 1, nothing is signalled, and the call below does the work.
    quadrupoleScroll_->setValue(1);
    refillPage();
    cmbCab_->clear();
    cmbCab_->addItems(toList(cableList(data_)));
    // Filling the list has made its first cable current. Putting the prompt back makes chosenIndex
    // answer -1 until the user picks a cable.
    cmbCab_->setEditText(QStringLiteral("Cable"));
}

void ReviewForm::refillPage() {
    // Without quadrupoles, the grid, the bar's range and the column widths stay as they are.
    if (data_.quads.empty())
        return;
    const PageMap map = pageMap(data_.quads.size());
    {
        // A smaller maximum can pull the bar's value down, and the signal for that would call this
        // method from within itself. The value is read after the range is set: a bar at 5 with a
        // new maximum of 3 loads page 3.
        const QSignalBlocker block(quadrupoleScroll_);
        quadrupoleScroll_->setRange(1, map.maximum);
    }
    fillQuadrupolePage(data_, quadrupoleScroll_->value(), quadGrid_);
    fitColumns();
}

// This changes titles, visibility and places but loads no data, so the table of the new mode has
// to be filled by its own display method.
void ReviewForm::setMode(Mode mode) {
    mode_ = mode;
    const bool quads = mode == Mode::Quadrupoles;
    setWindowTitle(quads ? tr("View/Modify quadrupoles and measurements") : tr("View/Modify electrodes"));
    tableFrame_->setTitle(quads ? tr("Quadrupoles and measurements") : tr("Electrodes"));
    tableFrame_->show();
    electrodeView_->setVisible(!quads);
    quadrupoleView_->setVisible(quads);
    quadrupoleScroll_->setVisible(quads);
    removedTotalLabel_->setVisible(quads);
    removedPercentLabel_->setVisible(quads);
    removeFrame_->setVisible(quads);
    // The cell editor lies in the frame that both tables share. Going over to quadrupoles hides it
    // without storing its text.
    if (quads)
        electrodeEdit_->hide();
    layoutMode();
}

void ReviewForm::layoutMode() {
    const int w = width(), h = height();
    const bool quads = mode_ == Mode::Quadrupoles;
    // The removal panel keeps the height it needs below the table's frame.
    if (quads)
        removeFrame_->layout()->activate();
    // The frame takes 60 percent of the height unless the panel needs more. With a panel 193 high,
    // a window of 912 gives the smaller of 547 and 912 - 18 - 193 = 701, so 547; a window of 400
    // gives the smaller of 240 and 199, so 199.
    const int frameHeight =
        quads ? std::min(h * 60 / 100, h - 2 * (h / 100) - removeFrame_->height()) : h * 98 / 100;
    const QRect frame(w / 100, h / 100, quads ? w * 95 / 100 : w * 98 / 100, frameHeight);
    tableFrame_->setGeometry(frame);
    GridView *grid = quads ? quadrupoleView_ : electrodeView_;
    // The table starts under the frame's title and leaves room for the counters below it.
    const int top = std::max(kTableTop, tableFrame_->contentsRect().top());
    // In a quadrupole frame 547 high, with the table at 24 and counters 21 high, the room is 547 -
    // 24 - 25 = 498. The table then gets 80 percent of the frame, 437; in a low frame the room is
    // the smaller number and keeps the counters inside.
    const int room = frame.height() - top - (quads ? removedTotalLabel_->height() + 4 : 8);
    // The width left over holds the page bar: in a frame 1444 wide the table takes 1371 from 16
    // on, and the bar's 17 pixels end at 1404.
    grid->setGeometry(kTableLeft, top, frame.width() * (quads ? 95 : 80) / 100,
                      std::min(frame.height() * 80 / 100, room));
    if (quads) {
        // bottom() is the last pixel row inside the frame, so the panel starts one below it.
        removeFrame_->move(frame.left(), frame.bottom() + 1);
        // The two counters side by side under the table, the second where the design puts it unless the
        // first needs that room.
        const int counters = grid->geometry().bottom() + 1;
        removedTotalLabel_->move(kTableLeft, counters);
        removedPercentLabel_->move(
            std::max(kPercentCounterLeft, removedTotalLabel_->geometry().right() + 1 + kCounterGap),
            counters);
        quadrupoleScroll_->setGeometry(grid->geometry().right() + 1, grid->y(), quadrupoleScroll_->width(),
                                       grid->height());
    }
}

bool ReviewForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == quadrupoleView_->viewport() && event->type() == QEvent::Wheel) {
        // A usual wheel notch reports 120, which makes 3 steps. Turning away from the user is
        // positive and goes back towards page 1, hence the subtraction; the bar itself keeps the
        // value in its range.
        const int steps = static_cast<QWheelEvent *>(event)->angleDelta().y() / 40;
        quadrupoleScroll_->setValue(quadrupoleScroll_->value() - steps);
        // The event ends here, or the table would scroll by itself as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReviewForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Until the window is shown there is nothing to place, as setMode calls layoutMode on its own
    // whether or not the window is visible.
    if (tableFrame_->isVisible() || isVisible())
        layoutMode();
}

void ReviewForm::openCellEditor() {
    // The cell is remembered because the grid's current cell may have moved on by the time the
    // text is stored.
    editRow_ = elecGrid_.row();
    editCol_ = elecGrid_.col();
    electrodeEdit_->setGeometry(electrodeView_->cellRect(editRow_, editCol_));
    electrodeEdit_->setText(QString::fromStdString(elecGrid_.text(editRow_, editCol_)));
    electrodeEdit_->selectAll();
    electrodeEdit_->show();
    // The editor and the table are siblings in the frame, so the editor has to be raised to lie
    // above the cell it covers.
    electrodeEdit_->raise();
    electrodeEdit_->setFocus();
}

void ReviewForm::commitCellEdit() {
    // Row 0 holds the headings, so a row below 1 names no electrode to store into.
    if (editRow_ < 1)
        return;
    electrodeEdit_->hide();
    quarvo::BusyCursor busy;
    // The text goes to the cell the editor was opened for, not to the grid's current one.
    storeCellEdit(data_, elecGrid_, editRow_, editCol_, electrodeEdit_->text().toStdString());
    // The quadrupole page is built from the same dataset, so it is loaded again after an electrode
    // has changed. This also fits the columns, unless there are no quadrupoles.
    refillPage();
}

void ReviewForm::electrodeDoubleClicked() {
    // An edit still open is stored first, so its text is not lost when the editor moves to another
    // cell.
    if (electrodeEdit_->isVisible())
        commitCellEdit();
    if (canEditCell(elecGrid_))
        openCellEditor();
    else
        toggleTypeOrRemote(data_, elecGrid_);
}

void ReviewForm::electrodeMousePressed(Qt::MouseButton button) {
    // The left button merely ends an open edit; the other buttons run the command that belongs to
    // the grid's current cell.
    if (button == Qt::LeftButton) {
        if (electrodeEdit_->isVisible())
            commitCellEdit();
        return;
    }
    const ElectrodeCommand command = commandFor(elecGrid_);
    if (command == ElectrodeCommand::OpenEditor) {
        openCellEditor();
        return;
    }
    if (command == ElectrodeCommand::None)
        return;
    // The command runs first in either case; the second condition only decides about the refill.
    // Clearing a remote reloads the page whatever runCommand returned, the other commands only
    // when it returned true.
    if (runCommand(command, data_, elecGrid_, prompt_) || command == ElectrodeCommand::ClearRemote) {
        quarvo::BusyCursor busy;
        refillPage();
    }
}

void ReviewForm::quadrupoleDoubleClicked() {
    // The running count is handed to toggleSkip along with the grid, and the counters are
    // rewritten only if it returns true. The percentage is taken of the whole dataset, not of the
    // page in view.
    if (toggleSkip(data_, quadGrid_, removed_))
        showCounters(removedText(removed_), percentText(removed_, data_.quads.size()));
}

void ReviewForm::showCounters(const std::string &total, const std::string &percent) {
    removedTotalLabel_->setText(QString::fromStdString(total));
    removedPercentLabel_->setText(QString::fromStdString(percent));
}

void ReviewForm::cableChosen() {
    // The electrodes depend on the cable, so the old entries go before the new ones are asked for,
    // and the prompt is put back over the first entry that filling selects.
    cmbEl_->clear();
    cmbEl_->addItems(
        toList(electrodeList(data_, cmbCab_->currentText().toStdString(), chosenIndex(cmbCab_))));
    cmbEl_->setEditText(QStringLiteral("Electrode"));
    electrodeOption0_->setChecked(true);
}

// The texts alone go back to their starting values. The entries and the checked option stay, and
// with its prompt back the cable box counts as having no chosen entry.
void ReviewForm::resetPanel() {
    cmbCab_->setEditText(QStringLiteral("Cable"));
    cmbEl_->setEditText(QStringLiteral("Electrode"));
    cmbMeas_->setEditText(QStringLiteral("V"));
    cmbOperator_->setEditText(QStringLiteral(">"));
    valueEdit_->clear();
}

void ReviewForm::removeData() {
    quarvo::BusyCursor busy;
    FilterChoice choice;
    choice.mode = electrodeOption0_->isChecked() ? FilterMode::ByElectrode : FilterMode::ByMeasurement;
    choice.cableText = cmbCab_->currentText().toStdString();
    // The cable travels as text and as position; a position of -1 tells the filter that the text
    // was typed or is still the prompt.
    choice.cableIndex = chosenIndex(cmbCab_);
    choice.electrodeText = cmbEl_->currentText().toStdString();
    choice.criterion = cmbMeas_->currentText().toStdString();
    choice.op = cmbOperator_->currentText().toStdString();
    choice.value = valueEdit_->text().toStdString();
    const FilterResult result = applyFilter(data_, choice);
    // The first two outcomes return before the refill, so the table, the count and the counters
    // stay as they were. A refusal also leaves the panel's texts, so the user can correct them.
    switch (result.outcome) {
    case FilterOutcome::ResetPanel:
        resetPanel();
        return;
    case FilterOutcome::Refused:
        prompt_.message(result.message, kWarningTitle,
                        {quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return;
    case FilterOutcome::Done:
        break;
    }
    refillPage();
    removed_ = result.removed;
    // With no quadrupoles there is no total to take a share of, so just the first counter is
    // written, as 0.
    if (data_.quads.empty())
        removedTotalLabel_->setText(QString::fromStdString(removedText(0)));
    else
        showCounters(removedText(removed_), percentText(removed_, data_.quads.size()));
}

void ReviewForm::resetData() {
    // When resetSkips returns false, the method ends here and leaves the panel's texts and the
    // counters untouched.
    if (!resetSkips(data_))
        return;
    quarvo::BusyCursor busy;
    refillPage();
    resetPanel();
    // The count must go back to 0 together with the labels, because the next double click on a
    // quadrupole passes it on to toggleSkip.
    removed_ = 0;
    showCounters("Removed data: 0", "% removed: 0");
}

} // namespace conv::ui
