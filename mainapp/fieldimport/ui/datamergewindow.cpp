/*
 * Puts a file list, an electrode inspector and a merge form around a DataMergeModel, which holds
 * the entries and the loaded records. The first show queues loadFiles, which lets the model read
 * the files and then lists them; clicking an entry leads to showFile, which fills the table and
 * labels from the model. importClicked copies the form's settings into the model, merges and, on
 * success, informs the session and closes the window. A list row and its model entry share one
 * index, so rows are added in entry order. The flags loading_ and filling_ keep out events that
 * arrive while files load or rows are added.
 */
#include "mainapp/fieldimport/ui/datamergewindow.h"

#include "mainapp/fieldimport/duplicates.h"
#include "mainapp/fieldimport/electrodeedit.h"
#include "mainapp/fieldimport/ui/electrodetable.h"
#include "mainapp/runs/forwardwork.h"
#include "mainapp/shell/ui/messages.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"
#include "platform/qt/qtext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace fieldimportui {

using quarvo::qtText;

// Members are initialised in the order of their declaration: ownPrompt_ must exist before boxes()
// can choose it for prompt_, and prompt_ before model_ receives it. The `duplicates` callback is
// set before build(), which enables the controls for duplicated electrodes only if it finds one.
DataMergeWindow::DataMergeWindow(shell::ProjectSession &session, const std::string &dialogResult,
                                 QWidget *parent)
    : QDialog(parent), session_(session), ownPrompt_(this), prompt_(boxes(session)),
      model_(session.project(), prompt_) {
    // The duplicated electrodes of the merged set, found within the window's tolerance, listed and asked for.
    model_.duplicates = [this](double tolerance) {
        const fieldimport::DuplicateResult r = fieldimport::removeDuplicatedElectrodes(
            session_.project(), tolerance, prompt_,
            [this](const std::string &caption, const std::string &message, const std::string &listing,
                   const std::string &question) {
                // The answer is reduced to yes or no: any non-zero value counts as consent to the
                // removal.
                return shell::askMessages(this, caption, message, listing, question,
                                          session_.project().messagesAnswer) != 0;
            });
        // The progress line is logged whatever the outcome, so a refused removal leaves its line
        // as well.
        session_.log().appendToLog(r.progressLine);
        return r.outcome;
    };
    setObjectName("Form_DataMerge");
    setWindowTitle(fieldimport::kDataMergeCaption);
    setModal(true);
    QFont font("Verdana");
    font.setPointSizeF(8.25);
    setFont(font);
    model_.setFilePaths(dialogResult);
    fieldimport::setElectrodeTableHeader(elecGrid_);
    build();
}

// This runs however the window ended, by import or by cancel. The members are destroyed only after
// this body, so the model can still use the prompt and the session while it unloads.
DataMergeWindow::~DataMergeWindow() {
    model_.unload();
}

// The cast detects the kind of prompt at run time: a session with a QtPrompt gets ownPrompt_,
// which has this window as its parent, and another kind is returned unchanged. The constructor
// calls this before prompt_ is bound, so it may use only its argument and ownPrompt_.
quarvo::Prompt &DataMergeWindow::boxes(shell::ProjectSession &session) {
    return dynamic_cast<quarvo::QtPrompt *>(&session.prompt()) ? static_cast<quarvo::Prompt &>(ownPrompt_)
                                                               : session.prompt();
}

// Builds the frames one after another and places them side by side at the end. The widgets are
// created with a parent, which deletes them, so the member pointers own nothing. It must run once,
// after the model's callbacks and the table header are set.
void DataMergeWindow::build() {
    // Child widgets inherit the font of their group box, so a bold title would make its contents
    // bold too. Each direct child therefore gets an explicit non-bold font, which means the helper
    // must run after the children have been created.
    auto bold = [](QGroupBox *box) {
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        for (QWidget *child : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            QFont c = child->font();
            c.setBold(false);
            child->setFont(c);
        }
    };

    // File Manager.
    filesFrame_ = named(new QGroupBox("File Manager", this), "frmFiles");
    fileList_ = named(new QListWidget(filesFrame_), "lstFiles");
    loadProgress_ = named(new QProgressBar(filesFrame_), "prgFileLoad");
    loadProgress_->setRange(0, 100);
    loadingLabel_ = named(new QLabel("Loading files...", filesFrame_), "lblLoading");
    loadingLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *cmdAdd = named(new QToolButton(filesFrame_), "cmdAdd");
    cmdAdd->setText("+");
    cmdAdd->setToolTip("Reset of the loaded files");
    auto *lblAdd = named(new QLabel("<u>Add new data files</u>", filesFrame_), "lblAdd");
    auto *files = new QVBoxLayout(filesFrame_);
    files->addWidget(fileList_, 1);
    files->addWidget(loadingLabel_);
    files->addWidget(loadProgress_);
    auto *add = new QHBoxLayout;
    add->addWidget(cmdAdd);
    add->addWidget(lblAdd, 1);
    files->addLayout(add);
    connect(cmdAdd, &QToolButton::clicked, this, &DataMergeWindow::addClicked);
    connect(fileList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { showFile(fileList_->row(item)); });
    // itemChanged also fires when code sets an item's flags or check state. Without the filling_
    // test, rows still being added would write half-set ticks back into the model; the range test
    // keeps the index inside the entries.
    connect(fileList_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = fileList_->row(item);
        if (!filling_ && row >= 0 && row < static_cast<int>(model_.entries.size()))
            model_.entries[static_cast<std::size_t>(row)].ticked = item->checkState() == Qt::Checked;
    });

    // Merge and load selected files.
    importFrame_ = named(new QGroupBox("Merge and load selected files", this), "frmImport");
    QFont big("Verdana");
    big.setPointSizeF(9.75);
    auto *cmdImport = named(new QPushButton("Import", importFrame_), "cmdImport");
    auto *cmdCancel = named(new QPushButton("Cancel", importFrame_), "cmdCancel");
    cmdImport->setFont(big);
    cmdCancel->setFont(big);
    // Enter belongs to the table's in-cell editor: no button of the window is pressed by it.
    for (QPushButton *button : {cmdImport, cmdCancel}) {
        // Push buttons in a QDialog are auto-default from the start, so this has to be switched
        // off explicitly.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    duplicatesBox_ = named(new QCheckBox("Remove duplicated electrodes", importFrame_), "chkDupl");
    auto *lblTol = named(new QLabel("Tolerance (m):", importFrame_), "lblTableConv");
    // The tolerance remains text until importClicked hands it to the model; the preset 0.000001 m
    // is one micrometre.
    toleranceBox_ = named(new QLineEdit("0.000001", importFrame_), "txtdTol");
    // The removal of duplicated electrodes comes with the electrode manager's duplicate search.
    for (QWidget *w : std::initializer_list<QWidget *>{duplicatesBox_, lblTol, toleranceBox_})
        w->setEnabled(static_cast<bool>(model_.duplicates));
    auto *imp = new QGridLayout(importFrame_);
    imp->addWidget(cmdImport, 0, 0);
    imp->addWidget(cmdCancel, 0, 1);
    imp->addWidget(duplicatesBox_, 1, 0, 1, 2);
    imp->addWidget(lblTol, 2, 0);
    imp->addWidget(toleranceBox_, 2, 1);
    connect(cmdImport, &QPushButton::clicked, this, &DataMergeWindow::importClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // File Inspector: the table, the transform, the remote note and the measurement details.
    inspectFrame_ = named(new QGroupBox("File Inspector", this), "frmInspect");
    elec_ = named(new quarvo::GridView(elecGrid_, inspectFrame_), "flxgrdElec");
    // Narrow number columns, so that the whole table fits the inspector.
    const int widths[6] = {500, 1100, 600, 1100, 1100, 1100};
    for (int c = 0; c < 6; ++c)
        elecGrid_.setColWidth(c, widths[c]);
    applyElectrodeTableLook(elec_, elecGrid_);
    // Before a file is shown the editor works on emptyArrays_, so it has valid arrays from the
    // start; showFile moves it to a record's data. When an edit asks for a refill, the current row
    // is shown again, which rebuilds the table and the labels together.
    editing_ =
        new ElectrodeTableEditing(elec_, fieldimport::ElectrodeTableEditor(emptyArrays_, elecGrid_, prompt_),
                                  [this](const fieldimport::EditOutcome &outcome) {
                                      if (outcome.refill)
                                          showFile(fileList_->currentRow());
                                  });

    electrodesFrame_ = named(new QGroupBox("Manage electrodes", inspectFrame_), "frmElec");
    // Each field starts at "0", so a box left alone asks for no change. The text is not checked
    // here; modifyClicked passes it on as typed.
    auto field = [this](const char *name) {
        auto *t = named(new QLineEdit("0", electrodesFrame_), name);
        t->setMaximumWidth(70);
        return t;
    };
    xShiftBox_ = field("txtX");
    yShiftBox_ = field("txtY");
    zShiftBox_ = field("txtZ");
    angleBox_ = field("txtAngle");
    offsetBox_ = field("txtOffset");
    radiansBox_ = named(new QCheckBox("rad", electrodesFrame_), "chkRad");
    auto *cmdModify = named(new QToolButton(electrodesFrame_), "cmdModify");
    cmdModify->setText("\u21bb");
    cmdModify->setToolTip("Reset of the loaded files");
    auto *el = new QGridLayout(electrodesFrame_);
    el->addWidget(named(new QLabel("Shift electrodes", electrodesFrame_), "lblShift"), 0, 0);
    el->addWidget(named(new QLabel("X(m)", electrodesFrame_), "lblX"), 0, 1);
    el->addWidget(xShiftBox_, 0, 2);
    el->addWidget(named(new QLabel("Y(m)", electrodesFrame_), "lblY"), 0, 3);
    el->addWidget(yShiftBox_, 0, 4);
    el->addWidget(named(new QLabel("Z(m)", electrodesFrame_), "lblZ"), 0, 5);
    el->addWidget(zShiftBox_, 0, 6);
    el->addWidget(named(new QLabel("XY plane rotation (angle)", electrodesFrame_), "lblAngle"), 1, 0);
    el->addWidget(angleBox_, 1, 2);
    el->addWidget(radiansBox_, 1, 3);
    el->addWidget(named(new QLabel("Add offset to electrode numbers", electrodesFrame_), "Label2"), 2, 0);
    el->addWidget(offsetBox_, 2, 2);
    el->addWidget(cmdModify, 3, 0, Qt::AlignRight);
    el->addWidget(named(new QLabel("<u>Modify set of electrodes</u>", electrodesFrame_), "lblOffset"), 3, 1,
                  1, 4);
    connect(cmdModify, &QToolButton::clicked, this, &DataMergeWindow::modifyClicked);

    remoteLabel_ = named(new QLabel(inspectFrame_), "lblRemote");
    remoteLabel_->setStyleSheet("color: rgb(128, 128, 128);");
    // The note takes no space until showFile finds one for the chosen file.
    remoteLabel_->hide();

    dataFrame_ = named(new QGroupBox("Measurements details", inspectFrame_), "frmData");
    electrodeCountLabel_ = named(new QLabel("Total electrodes:", dataFrame_), "LblNElec");
    quadrupoleCountLabel_ = named(new QLabel("Total quadrupoles: ", dataFrame_), "lblNQuad");
    dataTypeLabel_ = named(new QLabel("Type of measurements:", dataFrame_), "lblDataType");
    frequencyLabel_ = named(new QLabel("Base frequency:", dataFrame_), "lblFreq");
    ipWindowsLabel_ = named(new QLabel("Number of measured IP windows:", dataFrame_), "lblIPWind");
    auto *data = new QVBoxLayout(dataFrame_);
    for (QLabel *l :
         {electrodeCountLabel_, quadrupoleCountLabel_, dataTypeLabel_, frequencyLabel_, ipWindowsLabel_})
        data->addWidget(l);

    auto *inspect = new QVBoxLayout(inspectFrame_);
    inspect->addWidget(elec_, 1);
    auto *below = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(electrodesFrame_);
    left->addWidget(remoteLabel_);
    left->addStretch();
    below->addLayout(left);
    below->addWidget(dataFrame_);
    inspect->addLayout(below);

    // Outer frames must come before inner ones. inspectFrame_ removes the bold from its direct
    // children, among them electrodesFrame_ and dataFrame_, and these get it back when their own
    // turn comes.
    for (QGroupBox *box : {filesFrame_, importFrame_, inspectFrame_, electrodesFrame_, dataFrame_})
        bold(box);

    auto *leftColumn = new QVBoxLayout;
    leftColumn->addWidget(filesFrame_, 1);
    leftColumn->addWidget(importFrame_);
    auto *all = new QHBoxLayout(this);
    all->addLayout(leftColumn, 1);
    // The stretch factors are 1 to 3, so of the 1100 pixels set below about 275 go to the left
    // column and 825 to the inspector, before margins and minimum widths.
    all->addWidget(inspectFrame_, 3);
    resize(1100, 640);
}

// The zero timer puts the load off until control returns to the event loop, so the window can
// appear before the reading starts. A window can receive several show events; the test here and
// the one in loadFiles keep the load from being repeated.
void DataMergeWindow::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!model_.filesLoaded)
        QTimer::singleShot(0, this, [this] { loadFiles(); });
}

// Calls must come in pairs, true and then false: Qt keeps override cursors on a stack, and an
// unmatched call would leave the wait cursor on or remove someone else's.
void DataMergeWindow::setLoading(bool loading) {
    for (QGroupBox *box : {filesFrame_, inspectFrame_, importFrame_, electrodesFrame_, dataFrame_})
        box->setEnabled(!loading);
    loadingLabel_->setVisible(loading);
    loadProgress_->setVisible(loading);
    if (loading)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Adds rows for the entries from `from` onwards, so `from` must equal the number of rows already
// listed. With three entries listed and two files added, it is 3 and the new rows are 3 and 4.
void DataMergeWindow::appendEntries(std::size_t from) {
    filling_ = true;
    for (std::size_t i = from; i < model_.entries.size(); ++i) {
        // Passing the list as parent both appends the item and gives the list ownership of it.
        auto *item = new QListWidgetItem(qtText(model_.entries[i].text), fileList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(model_.entries[i].ticked ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

// loading_ is needed besides filesLoaded because the progress callback processes events during the
// load, and the timer queued by showEvent may fire there and call this again.
void DataMergeWindow::loadFiles() {
    if (model_.filesLoaded || loading_)
        return;
    loading_ = true;
    setLoading(true);
    model_.progress = [this](double value) {
        loadProgress_->setValue(static_cast<int>(value));
        // Processing events repaints the progress bar during the load, while clicks and keys are
        // held back so that they cannot act on a half-loaded model.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    model_.activate();
    appendEntries(0);
    setLoading(false);
    loading_ = false;
}

void DataMergeWindow::addClicked() {
    auto &dialog = session_.dialog();
    dialog.title = fieldimport::kMultipleFilesTitle;
    dialog.filter = fieldimport::kMultipleFilesFilter;
    dialog.fileName.clear();
    dialog.multiSelect = true;
    const auto chosen = dialog.showOpen();
    // The dialog object belongs to the session, so multiple selection is switched off again at
    // once, before the cancel test, and does not carry over to its next user.
    dialog.multiSelect = false;
    if (!chosen || chosen->empty())
        return;
    if (loading_)
        return;
    // The count is taken before addFiles extends the entries; it marks the first one that still
    // needs a row.
    const std::size_t from = model_.entries.size();
    loading_ = true;
    setLoading(true);
    model_.addFiles(*chosen);
    appendEntries(from);
    setLoading(false);
    loading_ = false;
}

// Fills the whole inspector for one list row. An index out of range, such as the -1 that
// currentRow gives without a current item, leaves the display as it was.
void DataMergeWindow::showFile(int index) {
    if (index < 0 || index >= static_cast<int>(model_.entries.size()))
        return;
    // Rows count from 0 but the loaded records from 1, so row 0 shows loadedFiles[1].
    auto &record = model_.loadedFiles[static_cast<std::size_t>(index) + 1];
    const fieldimport::FileInspector view = model_.inspect(index);
    inspectFrame_->setTitle(qtText(view.caption));
    fieldimport::fillElectrodeTable(elecGrid_, record.data);
    // The editor has to follow the table to the same record, or an in-cell edit would go to the
    // file shown before.
    editing_->setArrays(record.data);
    remoteLabel_->setText(qtText(view.remoteNote));
    remoteLabel_->setVisible(!view.remoteNote.empty());
    electrodeCountLabel_->setText(qtText(view.electrodes));
    quadrupoleCountLabel_->setText(qtText(view.quadrupoles));
    dataTypeLabel_->setText(qtText(view.measurementType));
    dataTypeLabel_->setEnabled(view.measurementTypeEnabled);
    frequencyLabel_->setText(qtText(view.baseFrequency));
    frequencyLabel_->setEnabled(view.baseFrequencyEnabled);
    ipWindowsLabel_->setText(qtText(view.ipWindows));
}

// Collects the form as text and leaves its interpretation to the model. The inspector is refreshed
// only if the model reports a change; otherwise the table and the typed values stay as they are.
void DataMergeWindow::modifyClicked() {
    const int index = fileList_->currentRow();
    fieldimport::ElectrodeTransform t;
    t.x = xShiftBox_->text().toStdString();
    t.y = yShiftBox_->text().toStdString();
    t.z = zShiftBox_->text().toStdString();
    t.angle = angleBox_->text().toStdString();
    t.offset = offsetBox_->text().toStdString();
    t.radians = radiansBox_->checkState() != Qt::Unchecked;
    if (model_.modify(index, t))
        showFile(index);
}

// The model reads its settings during merge(), so the duplicate option, the tolerance and the
// defaults callback are all set first. The busy cursor is tied to this scope and ends on either
// return.
void DataMergeWindow::importClicked() {
    quarvo::BusyCursor busy;
    model_.removeDuplicates = duplicatesBox_->isChecked();
    model_.tolerance = toleranceBox_->text().toStdString();
    model_.setDefaults = [this] {
        runs::WorkspaceCommands(session_, runs::Workspace::Inversion).resetDefaults();
    };
    // Any other outcome keeps the window open with its files and ticks, so the user can change
    // something and try again.
    if (model_.merge() != fieldimport::MergeOutcome::Merged)
        return;
    session_.dataSetLoaded(fieldimport::kMergedDataSet);
    for (const std::string &line : model_.mergedLines())
        session_.log().appendToLog(line);
    // This ends exec() in registerDataMerge with Accepted, which is what triggers the `merged`
    // callback there.
    accept();
}

// The handler's answer has three states: nullopt when the result is not one for this window, false
// when the window was cancelled, and true after a merge. The session is captured by reference and
// must outlive the handler, while `merged` is kept as a copy.
void registerDataMerge(shell::ProjectSession &session, std::function<void()> merged) {
    session.setDataMerge([&session, merged](const std::string &result) -> std::optional<bool> {
        if (!fieldimport::opensDataMerge(result))
            return std::nullopt;
        DataMergeWindow window(session, result, QApplication::activeWindow());
        const bool done = window.exec() == QDialog::Accepted;
        // The callback runs while the window still exists; its destructor unloads the model only
        // when the handler returns.
        if (done && merged)
            merged();
        return done;
    });
}

} // namespace fieldimportui
