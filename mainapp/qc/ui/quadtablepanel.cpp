/*
 * Connects the quadrupole grid and the removal and save controls to the form that holds the
 * survey's table and the removal criteria. Input goes from the controls into the form's panel, the
 * form changes its data, and tableChanged then brings totals and grid up to date through the
 * listener registered in the constructor. writePanel copies the form to the controls and readPanel
 * copies the other way, so readPanel must run before a removal. A header press opens the main
 * window's quadrupole menu, whose commands come back through the workspace to the sorting,
 * statistics and sign methods.
 */
#include "mainapp/qc/ui/quadtablepanel.h"

#include "mainapp/project/loading.h"
#include "mainapp/qc/savedata.h"
#include "mainapp/qc/ui/histogramwindow.h"
#include "mainapp/qc/ui/windowsupport.h"
#include "mainapp/shell/savefile.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qcui {

namespace {
quarvo::GridView::Background background(qc::Shade shade) {
    switch (shade) {
    case qc::Shade::ButtonFace:
        return quarvo::GridView::Background::ButtonFace;
    case qc::Shade::White:
    case qc::Shade::TitleText:
        return quarvo::GridView::Background::White;
    default:
        return quarvo::GridView::Background::Default;
    }
}

// Signals are blocked so that refilling looks like no choice by the user. The text is set after
// the items because Qt makes the first item added to an empty box current, which would replace it.
void setItems(QComboBox *box, const std::vector<std::string> &items, const std::string &text) {
    box->blockSignals(true);
    box->clear();
    for (const auto &item : items)
        box->addItem(QString::fromStdString(item));
    box->setEditText(QString::fromStdString(text));
    box->blockSignals(false);
}

QPushButton *commandButton(const QString &name, const QString &caption, const QString &tip, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}
} // namespace

// The look is asked for cell by cell when the grid needs it, and the callback keeps only a
// reference: the context must live as long as the grid uses it. The controller's shared pointer
// sees to that.
void setQuadTableLook(quarvo::GridView *table, QcContext &context) {
    table->setLook([&context](int row, int col) {
        quarvo::GridView::Look look;
        look.background = background(context.form.quadShade(row, col));
        // The header row and the columns up to the last electrode are centred, V/I is left-aligned
        // and the remaining columns are right-aligned.
        if (row == 0 || col <= qc::electrodeColumn(kPoleN))
            look.alignment = Qt::AlignCenter;
        else if (col == qc::kViColumn)
            look.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        else
            look.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return look;
    });
}

// The grid becomes the controller's parent and deletes it. The controls are built before the
// listener is registered and before writePanel and refresh, which fill them.
QuadTableController::QuadTableController(std::shared_ptr<QcContext> context, quarvo::GridView *table)
    : QObject(table), context_(std::move(context)), table_(table) {
    setQuadTableLook(table_, *context_);
    buildRemoval();
    buildSave();
    connect(table_, &quarvo::GridView::mousePressed, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            headerClicked();
    });
    connect(table_, &quarvo::GridView::cellDoubleClicked, this, [this] {
        // The form changes the row first; tableChanged then makes the listeners, this controller
        // among them, show the new state.
        context_->form.toggleRow(context_->form.quadGrid.row());
        context_->tableChanged();
    });
    listener_ = context_->onTableChanged([this] { refresh(); });
    writePanel();
    refresh();
}

// The context is shared and can outlive the controller, while the listener holds this object's
// pointer, so it has to be taken out here.
QuadTableController::~QuadTableController() {
    context_->removeListener(listener_);
}

// The controls keep 2 pixels from the panel's title band above them and 4 from the panel's sides.
void QuadTableController::buildRemoval() {
    // Made without a parent: whoever takes the controls places them in a panel, which then owns
    // them.
    removal_ = new QWidget;
    QWidget *host = removal_;
    auto *rl = new QVBoxLayout(host);
    rl->setContentsMargins(4, 2, 4, 2);
    rl->setSpacing(1);
    rl->addWidget(new QLabel("Remove quadrupoles having:", host));
    auto *group = new QButtonGroup(host);
    const char *optionTexts[4] = {"Elect.", "Meas.", "Remove duplicated data points",
                                  "Remove no-reciprocals data"};
    // The index is also the number of the removal mode that readPanel and writePanel cast to and
    // from, so the order of the texts must match qc::RemovalMode. The layout may differ: option 3
    // is shown above option 2.
    for (int i = 0; i < 4; ++i) {
        options_[i] = new QRadioButton(optionTexts[i], host);
        options_[i]->setObjectName(QString("OptEl_%1").arg(i));
        group->addButton(options_[i], i);
    }
    auto combo = [host](const char *name) {
        auto *box = new QComboBox(host);
        box->setObjectName(name);
        box->setEditable(true);
        return box;
    };
    auto *electrodeRow = new QHBoxLayout;
    cableBox_ = combo("cmbCab");
    electrodeBox_ = combo("cmbEl");
    electrodeRow->addWidget(options_[0]);
    electrodeRow->addWidget(cableBox_, 1);
    electrodeRow->addWidget(electrodeBox_, 1);
    rl->addLayout(electrodeRow);
    auto *valueRow = new QHBoxLayout;
    measBox_ = combo("cmbMeas");
    for (const auto &item : qc::measurementItems())
        measBox_->addItem(QString::fromStdString(item));
    operatorBox_ = combo("cmbOperator");
    for (const char *op : {">", "=", "<"})
        operatorBox_->addItem(op);
    valueBox_ = new QLineEdit(host);
    valueBox_->setObjectName("txtValue");
    // Room for a threshold such as "-10000.55" in the box's own font, however large: a narrow box scrolls its
    // text and shows "00.5" for "1000.5".
    valueBox_->setMinimumWidth(lineEditWidthFor(*valueBox_, "-10000.55"));
    valueRow->addWidget(options_[1]);
    valueRow->addWidget(measBox_, 2);
    valueRow->addWidget(operatorBox_, 1);
    valueRow->addWidget(valueBox_, 2);
    rl->addLayout(valueRow);
    rl->addWidget(options_[3]);
    rl->addWidget(options_[2]);
    auto *commands = new QHBoxLayout;
    auto *process = commandButton("cmdProcess", "Remove data", "Set skip-flag to 1", host);
    auto *undo = commandButton("cmdUndo", "Undo", "Undo last removal", host);
    auto *reset = commandButton("cmdReset", "Skip reset", "Set skip-flag to 0", host);
    commands->addWidget(process);
    commands->addWidget(undo);
    commands->addWidget(reset);
    rl->addLayout(commands);
    rl->addStretch();
    options_[0]->setChecked(true);

    // The cable is given to the form first, since writePanel then reloads the electrode box from
    // the list the form holds.
    connect(cableBox_, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        context_->form.chooseCable(cableBox_->currentText().toStdString());
        writePanel();
    });
    connect(electrodeBox_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { options_[0]->setChecked(true); });
    for (QComboBox *box : {measBox_, operatorBox_})
        connect(box, QOverload<int>::of(&QComboBox::activated), this,
                [this](int) { options_[1]->setChecked(true); });
    // textEdited comes from typing and not from setText, so writePanel can fill the box without
    // switching the option to "Meas.".
    connect(valueBox_, &QLineEdit::textEdited, this, [this] { options_[1]->setChecked(true); });
    connect(process, &QPushButton::clicked, this, [this] {
        quarvo::BusyCursor busy;
        // The form removes by its own panel values, so the controls are read first; afterwards
        // they are written back as the form left them.
        readPanel();
        context_->form.removeByCriteria();
        writePanel();
        context_->tableChanged();
    });
    connect(undo, &QPushButton::clicked, this, [this] {
        quarvo::BusyCursor busy;
        context_->form.undo();
        context_->tableChanged();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        quarvo::BusyCursor busy;
        context_->form.reset();
        writePanel();
        context_->tableChanged();
    });
}

void QuadTableController::buildSave() {
    save_ = new QWidget;
    QWidget *host = save_;
    auto *sl = new QVBoxLayout(host);
    sl->setContentsMargins(4, 2, 4, 2);
    sl->setSpacing(1);
    auto *saveButton = commandButton("cmdSave", "Save Data", "Save a Schedule file", host);
    sl->addWidget(saveButton);
    // Check boxes whose captions wrap, so that they fit a narrow panel.
    auto checkRow = [&](const char *name, const char *caption) {
        auto *row = new QHBoxLayout;
        auto *box = new QCheckBox(host);
        box->setObjectName(name);
        auto *label = new QLabel(caption, host);
        label->setWordWrap(true);
        label->setBuddy(box);
        row->addWidget(box, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        sl->addLayout(row);
        return box;
    };
    removeBox_ = checkRow("chkRemove", "Remove skipped data from file");
    includeBox_ = checkRow("chkIncludeCfg", "Include config.");
    totalLabel_ = new QLabel(host);
    totalLabel_->setObjectName("lblTotRem");
    percentLabel_ = new QLabel(host);
    percentLabel_->setObjectName("lblPercRem");
    sl->addWidget(totalLabel_);
    sl->addWidget(percentLabel_);
    sl->addStretch();
    connect(saveButton, &QPushButton::clicked, this, &QuadTableController::saveData);
}

void QuadTableController::refresh() {
    auto &form = context_->form;
    // The entry counts decide on a refill: 5 entries in the box against 6 in the form rebuild it,
    // while equal counts leave the box and its text alone.
    if (cableBox_ && cableBox_->count() != static_cast<int>(form.cableList.size()))
        setItems(cableBox_, form.cableList, form.panel.cable);
    if (totalLabel_) {
        totalLabel_->setText(QString::fromStdString(form.totRemText));
        percentLabel_->setText(QString::fromStdString(form.percRemText));
    }
    table_->refresh();
}

// Does nothing without open data or with zero quadrupoles. Otherwise the page is built and the
// removed count brought up to date before the listeners show both.
void QuadTableController::quadrupoleViewShown() {
    if (!context_->open || context_->session.project().nQuad == 0)
        return;
    context_->form.buildPage();
    context_->form.updateRemoved();
    context_->tableChanged();
}

void QuadTableController::writePanel() {
    if (!cableBox_)
        return;
    const auto &panel = context_->form.panel;
    setItems(electrodeBox_, panel.electrodeList, panel.electrode);
    cableBox_->setEditText(QString::fromStdString(panel.cable));
    measBox_->setEditText(QString::fromStdString(panel.measurement));
    operatorBox_->setEditText(QString::fromStdString(panel.op));
    valueBox_->setText(QString::fromStdString(panel.value));
    // Set last, from the form's mode. The setters above emit neither activated nor textEdited, so
    // no handler changes the option in between.
    options_[static_cast<int>(panel.mode)]->setChecked(true);
}

void QuadTableController::readPanel() {
    if (!cableBox_)
        return;
    auto &panel = context_->form.panel;
    // The boxes are editable, so the text is taken and not the index: it may be something typed
    // that is not in the list.
    panel.cable = cableBox_->currentText().toStdString();
    panel.electrode = electrodeBox_->currentText().toStdString();
    panel.measurement = measBox_->currentText().toStdString();
    panel.op = operatorBox_->currentText().toStdString();
    panel.value = valueBox_->text().toStdString();
    for (int i = 0; i < 4; ++i)
        if (options_[i]->isChecked())
            panel.mode = static_cast<qc::RemovalMode>(i);
}

// Runs on each left press in the grid. The signal brings only the button, so the cell is found
// from the cursor position in viewport coordinates.
void QuadTableController::headerClicked() {
    auto &form = context_->form;
    auto &grid = form.quadGrid;
    const QPoint at = table_->viewport()->mapFromGlobal(QCursor::pos());
    const QModelIndex pressed = table_->indexAt(at);
    // Row 1 must exist to be made current, hence the check for more than the header row.
    if (pressed.isValid() && pressed.row() == 0 && grid.rows() > 1) {
        // A click on a column header selects the column's data rows.
        grid.setCurrent(1, pressed.column());
        // With 6 rows, a press on the header of column 9 selects rows 1 to 5 of that column.
        grid.setSelection(1, pressed.column(), grid.rows() - 1, pressed.column());
    }
    // Asked after the selection has been moved, so the form judges the column just pressed.
    const qc::HeaderMenu state = form.headerMenu();
    if (!state.opens)
        return;
    // The main window's quadrupole menu opens here and runs its entries itself, through the workspace.
    if (!context_->host)
        return;
    // The actions belong to the host and are reused, so their state is set afresh before each
    // opening.
    const shell::QuadOperationsMenu &entries = context_->host->quadOperationsMenu();
    for (QAction *a : {entries.increasing, entries.decreasing})
        a->setEnabled(state.plainSorts);
    for (QAction *a : {entries.absoluteIncreasing, entries.absoluteDecreasing})
        a->setEnabled(state.absoluteSorts);
    entries.statistics->setEnabled(state.statistics);
    // This entry is hidden where it does not apply, while the others are only disabled.
    entries.setPositive->setVisible(state.setPositive);
    entries.setPositive->setEnabled(true);
    entries.menu->exec(QCursor::pos());
}

int QuadTableController::currentColumn() const {
    return context_->form.quadGrid.col();
}

// The menu speaks in grid columns and the form in sort keys, so the column is translated first.
void QuadTableController::sortMeasurements(int column, bool increase, bool absolute) {
    quarvo::BusyCursor busy;
    context_->form.sortMeasurements(qc::sortKeyOfColumn(column), increase, absolute);
    context_->tableChanged();
}

void QuadTableController::plotStatistics(int column) {
    quarvo::BusyCursor busy;
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function that opens the histogram.
    qcui::plotStatistics(*context_, column, table_);
}

void QuadTableController::setToPositive() {
    quarvo::BusyCursor busy;
    context_->form.setToPositive();
    context_->tableChanged();
}

void QuadTableController::saveData() {
    auto &session = context_->session;
    const auto path = shell::chooseSaveFile(session.prompt(), session.dialog(),
                                            "Data file (*.data)|*.data|(*.txt)|*.txt|", "Save data file");
    // A cancelled choice ends here, before the busy cursor is set and before anything is written.
    if (!path)
        return;
    quarvo::BusyCursor busy;
    qc::SaveOptions options;
    // The check boxes are read at the moment of saving; the form's panel does not hold them.
    options.removeSkipped = removeBox_->isChecked();
    options.includeConfig = includeBox_->isChecked();
    // Lines reported while saving go to the session's log through this callback.
    qc::saveCleanedData(context_->form, *path, options,
                        [&session](const std::string &line) { session.log().appendToLog(line); });
    session.notify(shell::SessionEvent::SettingsChanged);
}

} // namespace qcui
