/*
 * Lets the user edit the mesh settings, the node coordinates and the anomalies of a project in Qt
 * widgets, and leaves the calculations to free functions that work on the session's Project. The
 * settings travel in a loop: fromControls() copies the widgets into panel_, a free function
 * changes panel_, state_ or the project, and toControls() writes the result back. So
 * fromControls() has to run before a command that ends in toControls(), or text typed since the
 * last read is replaced by older values. Commands that change the project then notify the session
 * with SettingsChanged so that its other subscribers can follow. Workspace, at the end, wraps the
 * window for the shell and adds the file commands for export, import and start models, which also
 * work after the window is gone.
 */
#include "mainapp/mesh/ui/meshwindow.h"

#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshtext.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/mesh/startmodel.h"
#include "mainapp/mesh/viewerfile.h"
#include "mainapp/mesh/xyzimport.h"
#include "mainapp/project/filetitle.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/runs/ui/panels.h"
#include "mainapp/shell/programs.h"
#include "mainapp/shell/ui/linklabel.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/qtext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace fs = std::filesystem;

namespace meshui {

using quarvo::plainText;
using quarvo::qtText;

namespace {

// Section colours, shared by a panel's title and its command rows: navy for settings and
// background, orange for making the mesh, dark red for the anomaly table, green for inserting an
// anomaly.
const QColor kNavy(0, 0, 128), kOrange(255, 128, 0), kDarkRed(192, 0, 0), kGreen(0, 128, 0);

// A command row: the small picture button in the section's colour and its link label.
QHBoxLayout *commandRow(QWidget *parent, const QColor &colour, const QString &button, const QString &tooltip,
                        const QString &label, const QString &text, QToolButton **buttonOut,
                        shell::LinkLabel **labelOut = nullptr) {
    // The row has no parent yet, so the caller must add it to a layout, which then takes ownership
    // of it.
    auto *row = new QHBoxLayout;
    auto *b = new QToolButton(parent);
    b->setObjectName(button);
    b->setToolTip(tooltip);
    b->setFixedSize(17, 17);
    // The second rule greys the button when it is disabled. The section colour is set by style
    // sheet, so without that rule a disabled button would look the same as an active one.
    b->setStyleSheet(QString("QToolButton { background-color: %1; border: none; }"
                             "QToolButton:disabled { background-color: #a0a0a0; }")
                         .arg(colour.name()));
    auto *l = new shell::LinkLabel(text, runs::linkColour(colour), parent);
    l->setObjectName(label);
    // The label has no action of its own. It presses the button, and QToolButton::click() does
    // nothing while the button is disabled, so one connection to the button serves both and the
    // label cannot get round a disabled command.
    l->clicked = [b] { b->click(); };
    row->addWidget(b);
    row->addWidget(l);
    row->addStretch(1);
    *buttonOut = b;
    // The label is handed out just to callers that later enable and disable it together with the
    // button. The others leave the argument null.
    if (labelOut)
        *labelOut = l;
    return row;
}

// Makes a centred entry box of fixed width. It is only created and named here; the caller puts it
// into a layout and connects it if needed.
QLineEdit *box(QWidget *parent, const QString &name, int width = 70) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignCenter);
    e->setFixedWidth(width);
    return e;
}

QLabel *groupHeader(QWidget *parent, const QString &text) {
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setUnderline(true);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(
        QString("QLabel { background-color: %1; color: white; padding: 1px 4px; }").arg(kNavy.name()));
    return l;
}

// Starts with no rows and with editing in the cells switched off. Node values are changed through
// the separate cellEditor_ instead, so that a new value passes through editNode() before it shows
// in the table.
QTableWidget *table(QWidget *parent, const QString &name, const QStringList &headers) {
    auto *t = new QTableWidget(0, headers.size(), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->setDefaultSectionSize(20);
    return t;
}

// The table takes ownership of the new item and deletes the one that was in the cell, so a cell
// can be set again without cleaning up. The row and column must already exist in the table.
void setCell(QTableWidget *t, int row, int column, const std::string &text) {
    auto *item = new QTableWidgetItem(qtText(text));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t->setItem(row, column, item);
}

// Passes every entry on and keeps the description of the last error of one source: the log that a load
// writes its lines to.
class LastErrorLog : public ErrorLog {
public:
    LastErrorLog(ErrorLog *next, std::string source) : next_(next), source_(std::move(source)) {}
    void logError(std::int32_t number, const std::string &source, const std::string &description) override {
        // The next log may be null; the description is still kept in that case.
        if (next_)
            next_->logError(number, source, description);
        // Warnings and entries from other sources are passed on above but not remembered, so a
        // later warning does not replace the error that is to be shown to the user.
        if (!isWarningNumber(number) && source == source_)
            last = description;
    }
    // Empty until an error of the chosen source arrives; each further one overwrites it.
    std::string last;

private:
    // Not owned. The log behind it must outlive this object, which loadTopography() ensures by
    // keeping this one local to the load.
    ErrorLog *next_;
    std::string source_;
};

} // namespace

// Builds both parts of the window before the first refresh, because fromControls() and
// toControls() touch widgets of the mesh part and of the model part alike. A refresh placed
// earlier would use pointers that are not set yet.
MeshWindow::MeshWindow(shell::ProjectSession &session) : session_(session) {
    setObjectName("MeshWork");
    setWindowTitle("Mesh Workspace");
    QFont f("Verdana");
    f.setPointSizeF(8.25);
    setFont(f);
    resize(865, 766);

    // Page 0 holds the mesh settings and page 1 the model. showPart() selects by these numbers, so
    // the order of the two addWidget() calls below matters.
    parts_ = new QStackedWidget(this);
    auto *meshPart = new QWidget;
    auto *meshLayout = new QVBoxLayout(meshPart);
    meshLayout->setContentsMargins(20, 16, 20, 16);
    meshLayout->setSpacing(16);
    meshLayout->addWidget(buildSettingsPanel());
    makeMeshPanel_ = buildMakeMeshPanel();
    // Starts hidden. From then on toControls() decides, from state_.makeMeshShown, whether the
    // panel can be seen.
    makeMeshPanel_->hide();
    meshLayout->addWidget(makeMeshPanel_);
    meshLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(meshPart);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), because QScrollArea switches the background filling of its widget
    // on when it takes the widget over.
    meshPart->setAutoFillBackground(false);
    parts_->addWidget(scroll);
    parts_->addWidget(buildModelPart());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(parts_);

    // The callback captures this, so the subscription must not outlive the window; the destructor
    // ends it. A hidden window skips the reload after a new data set because showEvent() refreshes
    // it anyway when it appears.
    subscription_ = session_.subscribe([this](shell::SessionEvent event) {
        if (event == shell::SessionEvent::ProjectClosing)
            detached_ = true;
        else if (event == shell::SessionEvent::DataSetLoaded && isVisible())
            refresh();
    });
    if (usable())
        refresh();
}

MeshWindow::~MeshWindow() {
    session_.unsubscribe(subscription_);
}

// The two column builders run first, since they create the topography button, the radio buttons
// and the check boxes that are connected at the end of this method.
QWidget *MeshWindow::buildSettingsPanel() {
    auto *panel = new runs::Panel("frmMesh", "MESH SETTINGS", kNavy);
    auto *columns = new QHBoxLayout;
    panel->body()->addLayout(columns);

    columns->addLayout(buildGridOptions(panel), 1);
    columns->addLayout(buildRegionBoxes(panel), 1);

    QToolButton *apply = nullptr;
    panel->body()->addLayout(commandRow(panel, kNavy, "cmdApplySet",
                                        "Apply mesh settings and calculate coordinates of nodes",
                                        "lblApplySet", "Apply Settings", &apply));

    connect(apply, &QToolButton::clicked, this, [this] { applySettings(); });
    connect(loadTopographyButton_, &QToolButton::clicked, this, [this] { loadTopography(); });
    // The clicked signal comes from the user and not from setChecked(), so toControls() can set
    // the buttons without starting these handlers again. The same holds for the check boxes below.
    for (int i = 0; i < 2; ++i)
        connect(gridKindButtons_[i], &QRadioButton::clicked, this, [this, i] {
            // Typed but not yet applied text is collected before the grid option changes panel_;
            // otherwise toControls() would put the old values back over it.
            fromControls();
            // Button 0 is the flat grid, so i == 0 passes true for it and button 1 passes false.
            chooseGridOption(panel_, i == 0);
            toControls();
        });
    connect(addElectrodesToTopographyBox_, &QCheckBox::clicked, this,
            [this] { clickCheck(MeshCheck::AddElec); });
    connect(updateElectrodeElevationsBox_, &QCheckBox::clicked, this,
            [this] { clickCheck(MeshCheck::UpdateZ); });
    connect(flatBottomBox_, &QCheckBox::clicked, this, [this] { clickCheck(MeshCheck::FlatZ); });
    connect(adaptGridBox_, &QCheckBox::clicked, this, [this] { clickCheck(MeshCheck::AdaptGrid); });
    return panel;
}

// The left column of the mesh settings: the grid kind, the topography group and the terrain options.
QVBoxLayout *MeshWindow::buildGridOptions(QWidget *panel) {
    auto *left = new QVBoxLayout;
    gridKindButtons_[0] = new QRadioButton("Flat Grid", panel);
    gridKindButtons_[0]->setObjectName("optFlat0");
    gridKindButtons_[1] = new QRadioButton("Grid with topography", panel);
    gridKindButtons_[1]->setObjectName("optFlat1");
    // One of the two must be checked from the start, because the first fromControls() derives
    // flatGrid from button 0 alone.
    gridKindButtons_[0]->setChecked(true);
    left->addWidget(gridKindButtons_[0]);
    left->addWidget(gridKindButtons_[1]);
    // The topography controls sit in a group of their own, but toControls() enables them one by
    // one and leaves the group itself alone.
    topographyGroup_ = new QGroupBox(panel);
    topographyGroup_->setObjectName("frmTopography");
    auto *topo = new QVBoxLayout(topographyGroup_);
    topo->addLayout(commandRow(topographyGroup_, kNavy, "cmdLoadTopography", "Load a topography file",
                               "lblInputTop", "Load Topography", &loadTopographyButton_,
                               &loadTopographyLabel_));
    topographyFileText_ = new QPlainTextEdit(topographyGroup_);
    topographyFileText_->setObjectName("txtTopography");
    topographyFileText_->setReadOnly(true);
    topographyFileText_->setFixedHeight(40);
    topo->addWidget(topographyFileText_);
    addElectrodesToTopographyBox_ = new QCheckBox("Add electrodes Z terrain to topography", topographyGroup_);
    addElectrodesToTopographyBox_->setObjectName("chkAddElec");
    updateElectrodeElevationsBox_ =
        new QCheckBox("Update elevation for Surface-marked electrodes (Adapt to mesh)", topographyGroup_);
    updateElectrodeElevationsBox_->setObjectName("chkUpdateZ");
    topo->addWidget(addElectrodesToTopographyBox_);
    topo->addWidget(updateElectrodeElevationsBox_);
    left->addWidget(topographyGroup_);
    flatBottomBox_ = new QCheckBox("Flat Z bottom foreground bound", panel);
    flatBottomBox_->setObjectName("chkFlatZMesh");
    adaptGridBox_ = new QCheckBox("Adapt grid to electrodes", panel);
    adaptGridBox_->setObjectName("chkAdaptGrid");
    left->addWidget(flatBottomBox_);
    left->addWidget(adaptGridBox_);
    left->addStretch(1);
    return left;
}

// The right column of the mesh settings: the foreground region (cell sizes and limits) and the background
// region (pads).
QVBoxLayout *MeshWindow::buildRegionBoxes(QWidget *panel) {
    auto *right = new QVBoxLayout;
    right->addWidget(groupHeader(panel, "Foreground region"));
    auto *fore = new QGridLayout;
    fore->addWidget(new QLabel("Size (m)", panel), 0, 1, Qt::AlignCenter);
    fore->addWidget(new QLabel("Limits (m)", panel), 0, 3, 1, 2, Qt::AlignCenter);
    const char *sizeRows[] = {"X elem.", "Y elem.", "Z elem."};
    // Addresses of the member pointers, so that the loop can create the three boxes and store each
    // in its own member. The order must match sizeRows and sizeNames.
    QLineEdit **sizes[] = {&cellSizeXEdit_, &cellSizeYEdit_, &cellSizeZEdit_};
    const char *sizeNames[] = {"txtSizeX", "txtSizeY", "txtSizeZ"};
    for (int i = 0; i < 3; ++i) {
        fore->addWidget(new QLabel(sizeRows[i], panel), i + 1, 0);
        *sizes[i] = box(panel, sizeNames[i]);
        fore->addWidget(*sizes[i], i + 1, 1);
    }
    xMinEdit_ = box(panel, "txtXMin");
    xMaxEdit_ = box(panel, "txtXMax");
    yMinEdit_ = box(panel, "txtYMin");
    yMaxEdit_ = box(panel, "txtYMax");
    zMinEdit_ = box(panel, "txtZMin");
    zMaxEdit_ = box(panel, "txtZMax");
    depthEdit_ = box(panel, "txtDepth");
    zMinLabel_ = new QLabel("Z min", panel);
    zMinLabel_->setObjectName("lblZ1");
    zMaxLabel_ = new QLabel("Z max", panel);
    zMaxLabel_->setObjectName("lblZ2");
    fore->addWidget(new QLabel("X min", panel), 1, 2);
    fore->addWidget(xMinEdit_, 1, 3);
    fore->addWidget(new QLabel("X max", panel), 1, 4);
    fore->addWidget(xMaxEdit_, 1, 5);
    fore->addWidget(new QLabel("Y min", panel), 2, 2);
    fore->addWidget(yMinEdit_, 2, 3);
    fore->addWidget(new QLabel("Y max", panel), 2, 4);
    fore->addWidget(yMaxEdit_, 2, 5);
    fore->addWidget(zMinLabel_, 3, 2);
    fore->addWidget(zMinEdit_, 3, 3);
    fore->addWidget(zMaxLabel_, 3, 4);
    fore->addWidget(zMaxEdit_, 3, 5);
    // Shares cell (3, 5) with the Z max box. toControls() shows just one of the two, depending on
    // the flat Z option, and the depth box begins hidden.
    fore->addWidget(depthEdit_, 3, 5);
    depthEdit_->hide();
    right->addLayout(fore);
    right->addWidget(groupHeader(panel, "Background region"));
    auto *back = new QGridLayout;
    const char *padLabels[] = {"+X pads", "-X pads", "+Y pads", "-Y pads", "-Z pads"};
    const char *padNames[] = {"txtX1pad", "txtX2pad", "txtY1pad", "txtY2pad", "txtZpad"};
    for (int i = 0; i < 5; ++i) {
        back->addWidget(new QLabel(padLabels[i], panel), i, 0);
        // Pad boxes are wider than the others and set to the left, overriding the centring done by
        // box().
        padEdits_[i] = box(panel, padNames[i], 260);
        padEdits_[i]->setAlignment(Qt::AlignLeft);
        back->addWidget(padEdits_[i], i, 1);
    }
    right->addLayout(back);
    return right;
}

// Builds the page of one axis, numbered 1 to 3 for X, Y and Z. The widget arrays start at 0, hence
// axis - 1 throughout. The lambdas capture the axis by value, so one method serves the three
// pages.
QWidget *MeshWindow::nodeFrame(int axis) {
    const char *names[] = {"X", "Y", "Z"};
    auto *frame = new QGroupBox(QString("%1 (m)").arg(names[axis - 1]));
    frame->setObjectName(QString("frm%1").arg(names[axis - 1]));
    auto *layout = new QHBoxLayout(frame);
    // Z has two columns where X and Y have three, because the background region has pads on both
    // sides of X and Y but only -Z pads. The meaning of a column number therefore depends on the
    // axis: column 0 is -X for X, but the foreground for Z.
    const QStringList headers = axis == 1   ? QStringList{" -X ", " Foregr. ", " +X "}
                                : axis == 2 ? QStringList{" -Y ", " Foregr. ", " +Y "}
                                            : QStringList{" Foregr. ", " -Z "};
    auto *grid = table(frame, QString("flxgrdD%1").arg(names[axis - 1]), headers);
    // One blank row without items until fillNodeGrids() sets the real row count. A double click
    // there does nothing, as openCellEditor() returns when the cell has no item.
    grid->setRowCount(1);
    nodeGrids_[axis - 1] = grid;
    layout->addWidget(grid, 1);
    auto *add = new QGroupBox("Add Node", frame);
    auto *addLayout = new QVBoxLayout(add);
    addNodeEdits_[axis - 1] = new QLineEdit(add);
    addNodeEdits_[axis - 1]->setObjectName(QString("txtAdd%1").arg(names[axis - 1]));
    auto *insert = new QPushButton("Insert", add);
    insert->setObjectName(QString("cmdInsert%1").arg(names[axis - 1]));
    addLayout->addWidget(addNodeEdits_[axis - 1]);
    addLayout->addWidget(insert);
    addLayout->addStretch(1);
    layout->addWidget(add);
    connect(insert, &QPushButton::clicked, this, [this, axis] { insertNode(axis); });
    // Pressing Enter in the box does the same as the Insert button.
    connect(addNodeEdits_[axis - 1], &QLineEdit::returnPressed, this, [this, axis] { insertNode(axis); });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this, axis](int row, int column) { openCellEditor(axis, row, column); });
    return frame;
}

// Builds the axis buttons with their node tables on the left and the mesh commands with their
// results on the right. Visibility is left to the constructor and toControls().
QWidget *MeshWindow::buildMakeMeshPanel() {
    auto *panel = new runs::Panel("frmMakeMesh", "MAKE MESH", kOrange);
    auto *columns = new QHBoxLayout;
    panel->body()->addLayout(columns);

    auto *left = new QVBoxLayout;
    auto *choose = new QHBoxLayout;
    choose->addWidget(new QLabel("Coordinates of the nodes", panel));
    const char *names[] = {"X", "Y", "Z"};
    for (int a = 1; a <= 3; ++a) {
        auto *b = new QPushButton(names[a - 1], panel);
        b->setObjectName(QString("opt%1").arg(names[a - 1]));
        b->setCheckable(true);
        // The three buttons have the same parent, so Qt lets just one of them be checked at a time
        // without a button group.
        b->setAutoExclusive(true);
        b->setFixedWidth(36);
        axisButtons_[a - 1] = b;
        choose->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, a] { chooseAxis(a); });
    }
    choose->addStretch(1);
    left->addLayout(choose);
    axisFrames_ = new QStackedWidget(panel);
    // Pages are added in the order X, Y, Z, because chooseAxis() turns an axis number into a page
    // index by subtracting 1.
    for (int a = 1; a <= 3; ++a)
        axisFrames_->addWidget(nodeFrame(a));
    axisFrames_->setMinimumHeight(190);
    left->addWidget(axisFrames_);
    columns->addLayout(left, 3);

    auto *right = new QVBoxLayout;
    QToolButton *make = nullptr;
    right->addLayout(commandRow(panel, kOrange, "cmdMakeMesh", "Make the mesh of the nodes", "lblMake",
                                "Make Mesh", &make));
    right->addLayout(commandRow(panel, kOrange, "cmdViewMesh", "View the mesh and model", "lblViewMesh",
                                "View Mesh", &viewMeshButton_, &viewMeshLabel_));
    // Viewing stays disabled until state_.viewMeshEnabled is set; toControls() carries that flag
    // over to the button, the label and the region text.
    viewMeshButton_->setEnabled(false);
    viewMeshLabel_->setEnabled(false);
    nodeCountLabel_ = new QLabel("Nodes:", panel);
    nodeCountLabel_->setObjectName("lblTotNodes");
    blockCountLabel_ = new QLabel("Blocks:", panel);
    blockCountLabel_->setObjectName("lblTotElem");
    right->addWidget(nodeCountLabel_);
    right->addWidget(blockCountLabel_);
    plottedRegionText_ = new QPlainTextEdit(panel);
    plottedRegionText_->setObjectName("txtPlot");
    plottedRegionText_->setReadOnly(true);
    plottedRegionText_->setFrameShape(QFrame::NoFrame);
    plottedRegionText_->viewport()->setAutoFillBackground(false); // on the panel's colour
    plottedRegionText_->setFixedHeight(80);
    plottedRegionText_->setEnabled(false);
    right->addWidget(plottedRegionText_);
    right->addStretch(1);
    columns->addLayout(right, 2);

    // One editor serves the three node tables. It belongs to the panel and to no layout, so
    // openCellEditor() is free to lay it exactly over a cell.
    cellEditor_ = new QLineEdit(panel);
    cellEditor_->setObjectName("txtFlex");
    cellEditor_->hide();
    connect(cellEditor_, &QLineEdit::returnPressed, this, [this] { commitCellEditor(); });
    connect(make, &QToolButton::clicked, this, [this] { makeMesh(); });
    connect(viewMeshButton_, &QToolButton::clicked, this, [this] { viewMesh(); });
    return panel;
}

// Stacks the background, the anomaly table and the boxes for a new anomaly. It becomes page 1 of
// parts_.
QWidget *MeshWindow::buildModelPart() {
    auto *part = new QWidget;
    part->setObjectName("frmMakeModel");
    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    layout->addWidget(buildBackgroundPanel());
    layout->addWidget(buildAnomaliesPanel());
    layout->addWidget(buildInsertAnomalyPanel());
    layout->addStretch(1);
    return part;
}

// The background resistivity and IP with their "Apply Background" command.
QWidget *MeshWindow::buildBackgroundPanel() {
    auto *background = new runs::Panel("frmBackground", "BACKGROUND", kNavy);
    auto *values = new QGridLayout;
    backgroundResistivityEdit_ = box(background, "txtBkRho", 90);
    backgroundIpEdit_ = box(background, "txtBkIP", 90);
    values->addWidget(new QLabel("Background Resistivity (ohm m)", background), 0, 0);
    values->addWidget(backgroundResistivityEdit_, 0, 1);
    values->addWidget(new QLabel("Background IP", background), 1, 0);
    values->addWidget(backgroundIpEdit_, 1, 1);
    values->setColumnStretch(2, 1);
    background->body()->addLayout(values);
    // A local pointer is enough here, since this command is not enabled or disabled later.
    QToolButton *apply = nullptr;
    background->body()->addLayout(commandRow(background, kNavy, "cmdApply", "Set Background values",
                                             "lblApply", "Apply Background", &apply));
    connect(apply, &QToolButton::clicked, this, [this] { applyBackground(); });
    return background;
}

// The anomaly table of the resistivity or the IP model, with "Delete Anomaly".
QWidget *MeshWindow::buildAnomaliesPanel() {
    auto *anomalies = new runs::Panel("frmTable", "ANOMALIES", kDarkRed);
    auto *choose = new QHBoxLayout;
    resistivityButton_ = new QPushButton("Resistivity", anomalies);
    resistivityButton_->setObjectName("optRho");
    ipButton_ = new QPushButton("IP", anomalies);
    ipButton_->setObjectName("optIP");
    // Exclusive among themselves through their common parent. Neither is checked yet;
    // showAnomalies() checks the one whose model it lists, and deleteAnomaly() reads the choice
    // back from ipButton_.
    for (auto *b : {resistivityButton_, ipButton_}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        choose->addWidget(b);
    }
    choose->addStretch(1);
    anomalies->body()->addLayout(choose);
    // The column order has to agree with the rows from anomalyRows(). Column 6 is the model value,
    // and showAnomalies() changes its heading between resistivity and IP.
    anomalyTable_ = table(
        anomalies, "flxgrdAnomaly",
        {" X min ", " X max ", " Y min ", " Y max ", " Z min ", " Z max ", " Resistivity ", " Radius "});
    // Whole rows, one at a time, because a deletion applies to a single anomaly and takes its
    // number from the current row.
    anomalyTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    anomalyTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    anomalyTable_->setMinimumHeight(150);
    anomalies->body()->addWidget(anomalyTable_);
    anomalies->body()->addLayout(commandRow(anomalies, kDarkRed, "cmdDelete", "Delete selected anomaly",
                                            "lblDelete", "Delete Anomaly", &deleteAnomalyButton_,
                                            &deleteAnomalyLabel_));
    deleteAnomalyButton_->setEnabled(false);
    deleteAnomalyLabel_->setEnabled(false);
    connect(resistivityButton_, &QPushButton::clicked, this, [this] { showAnomalies(/*ip=*/false); });
    connect(ipButton_, &QPushButton::clicked, this, [this] { showAnomalies(/*ip=*/true); });
    // Enables the deletion when the selection changes; deleteAnomaly() disables it again when it
    // ends.
    connect(anomalyTable_, &QTableWidget::itemSelectionChanged, this, [this] {
        deleteAnomalyButton_->setEnabled(true);
        deleteAnomalyLabel_->setEnabled(true);
    });
    connect(deleteAnomalyButton_, &QToolButton::clicked, this, [this] { deleteAnomaly(); });
    return anomalies;
}

// The boxes of a new anomaly, the foreground region beside them and "Insert Anomaly".
QWidget *MeshWindow::buildInsertAnomalyPanel() {
    auto *insert = new runs::Panel("frmInsert", "INSERT ANOMALY", kGreen);
    auto *boxes = new QGridLayout;
    const char *labels[] = {"X min (m)", "X max (m)",           "Y min (m)", "Y max (m)", "Z min (m)",
                            "Z max (m)", "Resistivity (ohm m)", "IP",        "Radius (m)"};
    // The order of names and labels also fixes the order of anomalyBoxes_, which insertAnomaly()
    // copies field by field. A box added or moved here needs the same change there.
    const char *names[] = {"txtX1An", "txtX2An",  "txtY1An", "txtY2An",  "txtZ1An",
                           "txtZ2An", "txtRhoAn", "txtIPAn", "txtRadius"};
    for (int i = 0; i < 9; ++i) {
        anomalyBoxes_[i] = box(insert, names[i], 80);
        // Puts two label and box pairs in a grid row. The six limits fill rows 0 to 2 and the rest
        // starts at row 3. Box 3 (Y max) gets row 3 / 2 = 1 and column (3 % 2) * 2 = 2, with its
        // edit in column 3. Box 8 (radius) gets row 3 + 2 / 2 = 4 and column 0.
        const int row = i < 6 ? i / 2 : 3 + (i - 6) / 2, col = i < 6 ? (i % 2) * 2 : ((i - 6) % 2) * 2;
        boxes->addWidget(new QLabel(labels[i], insert), row, col);
        boxes->addWidget(anomalyBoxes_[i], row, col + 1);
    }
    // Fills the free right half of row 4, next to the radius box.
    boxes->addWidget(new QLabel("(for borehole/pipes modeling)", insert), 4, 2, 1, 2);
    auto *region = new QVBoxLayout;
    region->addWidget(new QLabel("Foreground region:", insert));
    foregroundXLabel_ = new QLabel("X(m):", insert);
    foregroundXLabel_->setObjectName("lblForX");
    foregroundYLabel_ = new QLabel("Y(m):", insert);
    foregroundYLabel_->setObjectName("lblForY");
    foregroundZLabel_ = new QLabel("Z(m):", insert);
    foregroundZLabel_->setObjectName("lblForZ");
    region->addWidget(foregroundXLabel_);
    region->addWidget(foregroundYLabel_);
    region->addWidget(foregroundZLabel_);
    addAnomaliesToFlatGridBox_ = new QCheckBox("Add anomalies to flat grid", insert);
    addAnomaliesToFlatGridBox_->setObjectName("chkAddFlat");
    region->addWidget(addAnomaliesToFlatGridBox_);
    region->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addLayout(boxes);
    row->addSpacing(30);
    row->addLayout(region);
    row->addStretch(1);
    insert->body()->addLayout(row);
    QToolButton *insertButton = nullptr;
    insert->body()->addLayout(commandRow(insert, kGreen, "cmdInsert", "Insert anomaly", "lblInsert",
                                         "Insert Anomaly", &insertButton));
    connect(insertButton, &QToolButton::clicked, this, [this] { insertAnomaly(); });
    connect(addAnomaliesToFlatGridBox_, &QCheckBox::clicked, this,
            [this] { clickCheck(MeshCheck::AddFlat); });
    return insert;
}

// Bundles the ways in which the mesh functions report back: questions to the user, progress lines
// for the log and a notice that electrodes have moved. The callbacks capture this, so the channel
// must not be kept longer than the window lives.
MeshChannel MeshWindow::channel() {
    MeshChannel c;
    c.prompt = &session_.prompt();
    c.progress = [this](const std::string &text) { session_.log().appendToLog(text); };
    c.electrodesMoved = [this] { session_.notify(shell::SessionEvent::SettingsChanged); };
    return c;
}

// The suffix is appended directly to the application title, so callers bring their own separator,
// as in " - Error".
void MeshWindow::message(const std::string &text, const std::string &suffix, quarvo::PromptStyle style) {
    session_.prompt().message(text, std::string(kAppTitle) + suffix, style);
}

void MeshWindow::showPart(bool modelPart) {
    setWindowTitle(modelPart ? "Resistivity and IP Model" : "Mesh Workspace");
    // Inside the workspace the visible title bar belongs to the surrounding subwindow, so the
    // title is set there as well. The cast gives null when the window is not in such a frame, and
    // this step is then skipped.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->setWindowTitle(windowTitle());
    parts_->setCurrentIndex(modelPart ? 1 : 0);
    // Switching the part also reloads the values, as the project may have changed while the other
    // page was showing.
    refresh();
}

void MeshWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The refresh runs each time the window becomes the active one of the workspace.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !connectedToFrame_) {
        // A show event can come many times, so the flag keeps the frame from being connected
        // twice, which would double the refreshes. The connection cannot be made in the
        // constructor, where the window has no parent yet.
        connectedToFrame_ = true;
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    // Reacts just to the change from inactive to active. Other state changes of an
                    // already active window, such as maximizing, do not trigger a reload.
                    if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                        refresh();
                });
    }
    refresh();
}

void MeshWindow::closeEvent(QCloseEvent *event) {
    // The window's own close command closes the project (with its question); the project's closing closes it.
    if (!usable()) {
        // Reached when the window can no longer be used with its project, so there is nothing left
        // to ask and the window may go.
        event->accept();
        return;
    }
    // The close is refused for now and the request is passed to the host. If the user keeps the
    // project open, the window has therefore stayed as it was. Without a host the request ends
    // here.
    event->ignore();
    // The project's own close command: the main window asks and closes every window of the project.
    if (host_)
        host_->closeProjectLater();
}

// Reads the boxes first so that refreshPanel() starts from what the user sees, then writes the
// result back. It returns without effect when the window is not usable, so event handlers may call
// it at any time.
void MeshWindow::refresh() {
    if (!usable())
        return;
    Project &p = session_.project();
    fromControls();
    // A true result means that the anomaly table has to be rebuilt too; it then returns to the
    // resistivity model, even if IP was showing.
    const bool whole = refreshPanel(p, panel_);
    toControls();
    topographyFileText_->setPlainText(qtText(p.txtTopography));
    if (whole)
        showAnomalies(/*ip=*/false);
}

// Copies the boxes as plain text without checking or converting numbers, so unfinished or empty
// entries reach panel_ unchanged. The enabled flags and the display texts of panel_ are not
// touched, as they flow only from panel_ to the widgets.
void MeshWindow::fromControls() {
    panel_.flatGrid = gridKindButtons_[0]->isChecked();
    panel_.addElec = addElectrodesToTopographyBox_->isChecked();
    panel_.updateZ = updateElectrodeElevationsBox_->isChecked();
    panel_.flatZ = flatBottomBox_->isChecked();
    panel_.adaptGrid = adaptGridBox_->isChecked();
    panel_.addFlat = addAnomaliesToFlatGridBox_->isChecked();
    panel_.sizeX = plainText(cellSizeXEdit_->text());
    panel_.sizeY = plainText(cellSizeYEdit_->text());
    panel_.sizeZ = plainText(cellSizeZEdit_->text());
    panel_.xMin = plainText(xMinEdit_->text());
    panel_.xMax = plainText(xMaxEdit_->text());
    panel_.yMin = plainText(yMinEdit_->text());
    panel_.yMax = plainText(yMaxEdit_->text());
    panel_.zMin = plainText(zMinEdit_->text());
    panel_.zMax = plainText(zMaxEdit_->text());
    // Z max and depth are both read, though one of them is hidden, so neither value is lost when
    // the flat Z option is switched.
    panel_.depth = plainText(depthEdit_->text());
    for (int i = 0; i < 5; ++i)
        panel_.pads[static_cast<std::size_t>(i)] = plainText(padEdits_[i]->text());
    panel_.bkRho = plainText(backgroundResistivityEdit_->text());
    panel_.bkIP = plainText(backgroundIpEdit_->text());
}

// The reverse of fromControls(), and wider: it also sets enabled states, visibility and display
// texts. Setting values here emits no clicked signal, so the click handlers do not run again.
void MeshWindow::toControls() {
    const MeshPanel &v = panel_;
    // Checking one radio button unchecks the other, so only the chosen one is set.
    gridKindButtons_[v.flatGrid ? 0 : 1]->setChecked(true);
    // The group itself stays enabled: its check boxes follow their own flags.
    loadTopographyLabel_->setEnabled(v.topographyEnabled);
    loadTopographyButton_->setEnabled(v.topographyEnabled);
    topographyFileText_->setEnabled(v.topographyEnabled);
    addElectrodesToTopographyBox_->setEnabled(v.addElecEnabled);
    updateElectrodeElevationsBox_->setEnabled(v.updateZEnabled);
    flatBottomBox_->setEnabled(v.flatZEnabled);
    addElectrodesToTopographyBox_->setChecked(v.addElec);
    updateElectrodeElevationsBox_->setChecked(v.updateZ);
    flatBottomBox_->setChecked(v.flatZ);
    adaptGridBox_->setChecked(v.adaptGrid);
    addAnomaliesToFlatGridBox_->setChecked(v.addFlat);
    // The foreground boxes are narrow: a long number shows its leading digits (a line edit given a
    // text shows its tail) and its whole text in the tool tip.
    const auto showNumber = [](QLineEdit *edit, const std::string &text) {
        edit->setText(qtText(text));
        // Must follow setText(), which moves the cursor to the end and so scrolls to the tail of
        // the text.
        edit->setCursorPosition(0);
        edit->setToolTip(edit->text());
    };
    showNumber(cellSizeXEdit_, v.sizeX);
    showNumber(cellSizeYEdit_, v.sizeY);
    showNumber(cellSizeZEdit_, v.sizeZ);
    showNumber(xMinEdit_, v.xMin);
    showNumber(xMaxEdit_, v.xMax);
    showNumber(yMinEdit_, v.yMin);
    showNumber(yMaxEdit_, v.yMax);
    showNumber(zMinEdit_, v.zMin);
    showNumber(zMaxEdit_, v.zMax);
    showNumber(depthEdit_, v.depth);
    // With a flat bottom the region is given by Z min and Z max; otherwise a single depth takes
    // the place of the Z max box.
    zMinLabel_->setVisible(v.flatZ);
    zMinEdit_->setVisible(v.flatZ);
    zMaxEdit_->setVisible(v.flatZ);
    depthEdit_->setVisible(!v.flatZ);
    // The same label names whichever box is showing in the shared cell.
    zMaxLabel_->setText(v.flatZ ? "Z max" : "Depth of investigation");
    for (int i = 0; i < 5; ++i)
        padEdits_[i]->setText(qtText(v.pads[static_cast<std::size_t>(i)]));
    backgroundResistivityEdit_->setText(qtText(v.bkRho));
    backgroundIpEdit_->setText(qtText(v.bkIP));
    plottedRegionText_->setPlainText(qtText(v.plot));
    foregroundXLabel_->setText(qtText(v.forX));
    foregroundYLabel_->setText(qtText(v.forY));
    foregroundZLabel_->setText(qtText(v.forZ));
    axisButtons_[2]->setEnabled(v.zAxisSelectable);
    // The remaining lines take their values from state_ and not from panel_: they show how far the
    // work has got, and applySettings() and makeMesh() are given state_ to update.
    makeMeshPanel_->setVisible(state_.makeMeshShown);
    viewMeshButton_->setEnabled(state_.viewMeshEnabled);
    viewMeshLabel_->setEnabled(state_.viewMeshEnabled);
    plottedRegionText_->setEnabled(state_.viewMeshEnabled);
}

// Runs after Qt has already flipped the box, so fromControls() picks up the new tick and the free
// function can adjust whatever depends on it. The leading :: on that call is needed, since the
// member of the same name would hide the free function. This applies to the other calls written
// that way too.
void MeshWindow::clickCheck(MeshCheck check) {
    if (!usable())
        return;
    fromControls();
    ::clickCheck(session_.project(), panel_, check);
    toControls();
}

void MeshWindow::applySettings() {
    if (!usable())
        return;
    // The settings are taken from the boxes at this moment; the free function then works on panel_
    // and may change it, which is why toControls() closes the method.
    fromControls();
    quarvo::BusyCursor busy;
    const ApplyResult r = ::applySettings(session_.project(), panel_, state_, channel());
    // The work form recounts its mesh size from the stored settings.
    session_.notify(shell::SessionEvent::SettingsChanged);
    // Counts and node tables are replaced just when the axes were built. With another result they
    // keep their former contents.
    if (r.axes == AxesResult::Built) {
        nodeCountLabel_->setText(qtText(r.nodes));
        blockCountLabel_->setText(qtText(r.blocks));
        // Red and bold when there are too many nodes. The empty style sheet takes the warning off
        // again after a later, smaller mesh.
        nodeCountLabel_->setStyleSheet(r.tooMany ? "QLabel { color: rgb(255, 0, 0); font-weight: bold; }"
                                                 : "");
        fillNodeGrids();
        axisButtons_[0]->setChecked(true);
        chooseAxis(1);
    }
    // Also brings up the Make Mesh panel and sets the viewing command, according to the updated
    // state_.
    toControls();
}

void MeshWindow::loadTopography() {
    if (!usable())
        return;
    auto &dialog = session_.dialog();
    // The dialog belongs to the session and is used by several commands, so a name left from
    // another one is cleared before it opens.
    dialog.fileName.clear();
    dialog.filter =
        "Topography (*.topo)|*.topo|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|"
        "All Files (*.*)|*.*";
    const auto path = dialog.showOpen();
    // No path or an empty one means that no file was chosen; the project is left as it is, without
    // a message.
    if (!path || path->empty())
        return;
    if (!fs::exists(*path)) {
        message(*path + " not found!", "", quarvo::PromptIcon::Critical);
        return;
    }
    Project &p = session_.project();
    // Messages and the project text use this short title, while the load itself needs the full
    // path.
    const std::string title = fileTitle(*path);
    {
        // The inner block ends the busy cursor before the final refresh.
        quarvo::BusyCursor busy;
        LoadRecords records;
        LoadChannel load;
        load.prompt = &session_.prompt();
        // Also given to LastErrorLog below, which keeps only errors of this source. The two must
        // stay equal, or the box after a failed load would have no error to go by.
        load.source = "cmdLoadTopography";
        load.progress = [this](const std::string &line) { session_.log().appendToLog(line + "\r\n"); };
        // Placed between the loader and the project's log: entries still reach p.logBox, and the
        // last error is at hand when the load fails. It lives as long as the load channel that
        // points to it.
        LastErrorLog errors(p.logBox, load.source);
        load.log = &errors;
        if (loadFile(p, LoadKind::Topography, *path, records, load) != LoadResult::Loaded) {
            // The tags read before the failure stay applied.
            if (const std::string box = topographyLoadMessage(errors.last); !box.empty())
                message(box, " - Warning", quarvo::PromptIcon::Exclamation);
            // The log line is written even when there is no box to show. The notification and the
            // refresh follow because the project may have changed in part.
            session_.log().appendToLog(title + " not loaded\r\n");
            session_.notify(shell::SessionEvent::SettingsChanged);
            refresh();
            return;
        }
        // Runs just after a complete load, and before the notification, so that subscribers see
        // the project with this step done.
        widenToTopography(p);
        session_.log().appendToLog("Topography file " + title + " loaded\r\n");
        // refresh() copies this text into the topography box, so it has to be set before the call
        // at the end.
        p.txtTopography = title + " loaded";
        session_.notify(shell::SessionEvent::SettingsChanged);
    }
    refresh();
}

void MeshWindow::makeMesh() {
    if (!usable())
        return;
    // Declared outside the block so that the result outlives the busy cursor, which is dropped
    // before the other parts of the program are notified.
    MakeMeshOutcome outcome;
    {
        quarvo::BusyCursor busy;
        // Works from the project and state_ and is not given panel_, so changes in the setting
        // boxes do not enter the mesh until they are applied.
        outcome = ::makeMesh(session_.project(), state_, channel());
    }
    // A declined run sends no notification. The controls are still updated below in either case.
    if (outcome != MakeMeshOutcome::Declined)
        session_.notify(shell::SessionEvent::SettingsChanged);
    toControls();
}

void MeshWindow::viewMesh() {
    if (!usable())
        return;
    Project &p = session_.project();
    // previewCentre() reads panel_, so the current text of the boxes is fetched first.
    fromControls();
    const std::string folder = session_.services().dataFolder;
    const std::string model = (fs::path(folder) / "ViewMesh.vwer").string();
    const std::string script = (fs::path(folder) / "Temp.vsk").string();
    // The path is checked before a file is written. A reason against it goes to the project's log,
    // and the command ends without starting the viewer.
    if (const auto reason = shell::unsafeTextReason(model)) {
        p.logError(kErrorNumber, "cmdViewMesh_click", *reason);
        return;
    }
    const auto centre = previewCentre(p, panel_);
    {
        quarvo::BusyCursor busy;
        // The viewer is not started when the files could not be written.
        if (!writePreviewFiles(p, folder, model, script, centre))
            return;
    }
    shell::RunExeContext context = session_.runContext(folder);
    // The program gets the script file as its argument, not the model; both were written just
    // before by writePreviewFiles().
    shell::launchProgram(context, "QuarvoViewer.exe", script);
}

// Takes the axis as 1 to 3 and keeps button and page in step, whether called by a click or by
// applySettings(). setChecked() does not emit clicked, so this does not call itself.
void MeshWindow::chooseAxis(int axis) {
    axisButtons_[axis - 1]->setChecked(true);
    axisFrames_->setCurrentIndex(axis - 1);
}

// Rebuilds the three tables from the project, which holds the real values; the cells are just a
// copy. It therefore follows each accepted change of a node.
void MeshWindow::fillNodeGrids() {
    Project &p = session_.project();
    for (int a = 1; a <= 3; ++a) {
        const NodeTable t = fillNodeTable(p, a);
        QTableWidget *grid = nodeGrids_[a - 1];
        grid->clearContents();
        // The row count comes from the node table of the axis and can differ from one axis to the
        // next.
        grid->setRowCount(static_cast<int>(t.rows.size()));
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            for (int c = 0; c < t.columns; ++c)
                setCell(grid, static_cast<int>(r), c, t.rows[r][static_cast<std::size_t>(c)]);
    }
}

void MeshWindow::insertNode(int axis) {
    if (!usable())
        return;
    QLineEdit *box = addNodeEdits_[axis - 1];
    // When the value is not accepted, the text stays in the box so that the user can correct it.
    // It is cleared only after a successful insertion.
    if (!::insertNode(session_.project(), state_, axis, plainText(box->text())))
        return;
    fillNodeGrids();
    box->clear();
}

void MeshWindow::openCellEditor(int axis, int row, int column) {
    QTableWidget *grid = nodeGrids_[axis - 1];
    const QTableWidgetItem *item = grid->item(row, column);
    // Blank cells hold no node, so there is nothing to edit; new nodes go in through the Add Node
    // box.
    if (!item || item->text().isEmpty())
        return;
    // Keeps this table from taking another double click or scrolling away under the editor.
    // commitCellEditor() enables it again.
    grid->setEnabled(false);
    // Remembers the cell, because the Enter key in the shared editor does not tell which table and
    // cell it belongs to.
    editAxis_ = axis;
    editRow_ = row;
    editColumn_ = column;
    const QRect cell = grid->visualItemRect(item);
    // The cell rectangle is relative to the table's viewport, while the editor is placed relative
    // to the panel, so the corner is converted. mapTo() requires the panel to be an ancestor of
    // the viewport, as it is here.
    const QPoint topLeft = grid->viewport()->mapTo(cellEditor_->parentWidget(), cell.topLeft());
    cellEditor_->setGeometry(QRect(topLeft, cell.size()));
    cellEditor_->setText(item->text());
    cellEditor_->show();
    cellEditor_->raise();
    cellEditor_->selectAll();
    cellEditor_->setFocus();
}

void MeshWindow::commitCellEditor() {
    cellEditor_->hide();
    // An axis below 1 means that no cell is being edited, and it would also give an index below
    // the start of nodeGrids_.
    if (editAxis_ < 1 || !usable())
        return;
    QTableWidget *grid = nodeGrids_[editAxis_ - 1];
    grid->setEnabled(true);
    const QTableWidgetItem *item = grid->item(editRow_, editColumn_);
    // The table still shows the former value, since the new one exists only in the editor. It is
    // read before the tables are refilled and passed on with the axis and the column.
    const std::string old = item ? plainText(item->text()) : std::string();
    const std::string refusal =
        editNode(session_.project(), state_, editAxis_, editColumn_, old, plainText(cellEditor_->text()));
    // Reset before the refusal is looked at, so that the edit counts as finished in both cases.
    editAxis_ = 0;
    if (!refusal.empty()) {
        message(refusal, " - Error", quarvo::PromptIcon::Exclamation);
        // No refill is needed after a refusal: the cell was not altered and reappears with its old
        // text once the editor is hidden.
        return;
    }
    fillNodeGrids();
}

void MeshWindow::applyBackground() {
    if (!usable())
        return;
    // Passes the text straight from the two boxes. An empty answer means that the values were
    // accepted; anything else is the message for the user, and no notification is sent then.
    const std::string refusal =
        ::applyBackground(session_.project(), plainText(backgroundResistivityEdit_->text()),
                          plainText(backgroundIpEdit_->text()));
    if (!refusal.empty())
        message(refusal, " - Error", quarvo::PromptIcon::Exclamation);
    else
        session_.notify(shell::SessionEvent::SettingsChanged);
}

// Lists the anomalies of one model and checks the matching button, so the button tells other
// methods which model the table shows even when the call did not come from a click.
void MeshWindow::showAnomalies(bool ip) {
    if (!usable())
        return;
    (ip ? ipButton_ : resistivityButton_)->setChecked(true);
    const auto rows = anomalyRows(session_.project(), ip);
    // Removes the cells but keeps the headings; only the heading of column 6 is replaced below.
    anomalyTable_->clearContents();
    anomalyTable_->setRowCount(static_cast<int>(rows.size()));
    anomalyTable_->setHorizontalHeaderItem(6, new QTableWidgetItem(ip ? " IP " : " Resistivity "));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            setCell(anomalyTable_, static_cast<int>(r), static_cast<int>(c), rows[r][c]);
}

void MeshWindow::deleteAnomaly() {
    if (!usable())
        return;
    // Gives -1 when there is no current row; the deletion is then skipped, and just the command is
    // disabled.
    const int row = anomalyTable_->currentRow();
    if (row >= 0) {
        // The row number means nothing without the model it belongs to, so the choice is read from
        // the button before deleting.
        const bool ip = ipButton_->isChecked();
        ::deleteAnomaly(session_.project(), ip, row + 1);
        // Removes the same row by hand instead of reloading. The call above counts from 1 and the
        // table from 0, so table row 0 is anomaly 1. This relies on the table having the order of
        // the project's list.
        anomalyTable_->removeRow(row);
        session_.notify(shell::SessionEvent::SettingsChanged);
    }
    // Comes last on purpose: removing a row can change the selection, and the handler of that
    // signal would switch the command on again.
    deleteAnomalyButton_->setEnabled(false);
    deleteAnomalyLabel_->setEnabled(false);
}

void MeshWindow::insertAnomaly() {
    if (!usable())
        return;
    AnomalyBoxes b;
    // Pointers to the nine fields in the order of anomalyBoxes_: the six limits, then resistivity,
    // IP and radius. The loop pairs them by index alone.
    std::string *fields[] = {&b.x1, &b.x2, &b.y1, &b.y2, &b.z1, &b.z2, &b.rho, &b.ip, &b.radius};
    for (int i = 0; i < 9; ++i)
        *fields[i] = plainText(anomalyBoxes_[i]->text());
    const bool surveyDesign = !session_.isDataInversion();
    const InsertResult r = ::insertAnomaly(session_.project(), b, surveyDesign);
    // After a refusal the boxes keep their text for correction, and neither the table nor the
    // other parts of the program are updated.
    if (!r.refusal.empty()) {
        message(r.refusal, " - Error", quarvo::PromptIcon::Exclamation);
        return;
    }
    // When a survey is being designed, an anomaly that leads to the IP table also ticks the
    // session's IP switch. With data inversion the switch is left as it is.
    if (r.showIP && surveyDesign)
        session_.ipSwitch().setTicked(true);
    // Turns to the model that the insertion reports, so the table can change from resistivity to
    // IP or back.
    showAnomalies(r.showIP);
    for (auto *box : anomalyBoxes_)
        box->clear();
    session_.notify(shell::SessionEvent::SettingsChanged);
}

namespace {

// The shell's handle on the mesh window. Window and handle can end at different times: window_ is
// a QPointer that becomes null when Qt deletes the window, so methods test it before use.
class Workspace : public shell::MeshWorkspace {
public:
    explicit Workspace(shell::ProjectSession &session)
        : session_(session), defaults_(session.project()), window_(new MeshWindow(session)) {
        // The session gets a pointer to a member of this object, which stays valid only while the
        // object lives; the destructor takes it back.
        session_.setMeshDefaults(&defaults_);
    }
    ~Workspace() override {
        // Done only while the session still has an open project.
        if (session_.isOpen())
            session_.setMeshDefaults(nullptr);
    }
    // Null once the window has been deleted, so callers have to allow for that.
    QWidget *window() override { return window_; }
    void attach(shell::WorkspaceHost *host) override {
        if (window_)
            window_->setHost(host);
    }
    void showMeshPart(bool modelPart) override {
        if (window_)
            window_->showPart(modelPart);
    }

    void exportMesh(ExportedModel model) override {
        Project &p = session_.project();
        // Without a mesh there is nothing to write, so the user is told before a file dialog
        // opens.
        if (!p.meshPresent) {
            session_.prompt().message("No mesh or model to export!", kAppTitle, quarvo::PromptIcon::Critical);
            return;
        }
        auto &dialog = session_.dialog();
        // The main window's file dialog is shared: each command names its own choice.
        dialog.title = model == ExportedModel::Resistivity ? "Export Mesh and Resistivity Model"
                                                           : "Export Mesh and IP Model";
        // Read before dialog.fileName is overwritten, because the proposal is based on the name
        // the dialog still holds.
        const std::string proposed = proposedExportName(p, dialog.fileName);
        // The configuration written beside the mesh takes its stem: after a start model's configuration was
        // loaded, its own name would be proposed for replacing.
        dialog.fileName = dialog.opened(exportConfigPath(proposed))
                              ? proposed.substr(0, proposed.rfind('/') + 1)
                              : proposed;
        dialog.filter = "Viewer File(*.vwer)|*.vwer|All Files (*.*)|*.*";
        const auto path = dialog.showSave();
        if (!path || path->empty())
            return;
        ::exportMesh(p, channel(), model, *path, fileTitle(*path), dialog);
    }

    ImportMeshResult importMesh(const std::string &path) override {
        const ImportMeshResult result = ::importMesh(session_.project(), path);
        // Sent whatever the result is; the caller receives the result and decides what to tell the
        // user.
        session_.notify(shell::SessionEvent::SettingsChanged);
        return result;
    }

    void loadStartModel(int modelFlag) override {
        auto &dialog = session_.dialog();
        // A flag of 1 selects resistivity and any other value IP, here and in the call below.
        dialog.title = modelFlag == 1 ? "Load Resistivity Model" : "Load IP Model";
        dialog.fileName = ".cnfg";
        dialog.filter =
            "Config (*.cnfg)|*.cnfg|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|"
            "All Files (*.*)|*.*";
        const auto path = dialog.showOpen();
        if (!path || path->empty())
            return;
        ::loadStartModel(session_.project(), channel(),
                         modelFlag == 1 ? StartModelKind::Resistivity : StartModelKind::IP, *path,
                         fileTitle(*path));
        session_.notify(shell::SessionEvent::SettingsChanged);
        // Brings the boxes up to date with the loaded model if the window still exists.
        if (window_)
            window_->refresh();
    }

    void importXyzModel() override {
        auto &dialog = session_.dialog();
        dialog.title = "Import Resistivity/IP Model from XYZ File";
        dialog.fileName.clear();
        dialog.filter = "XYZ (*.xyz)|*.xyz|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat "
                        "File(*.dat)|*.dat|All Files (*.*)|*.*";
        const auto path = dialog.showOpen();
        if (!path || path->empty())
            return;
        // A name typed by hand may not exist, so this is tested before the import starts.
        if (!fs::exists(*path)) {
            session_.prompt().message(*path + " not found!", kAppTitle, quarvo::PromptIcon::Critical);
            return;
        }
        ::importXyzModel(session_.project(), channel(), *path, fileTitle(*path));
        session_.notify(shell::SessionEvent::SettingsChanged);
    }

private:
    // With a window, its channel also brings progress lines and the notice of moved electrodes.
    // Without one, only the prompt is set and the two callbacks stay empty.
    MeshChannel channel() {
        if (window_)
            return window_->channel();
        MeshChannel c;
        c.prompt = &session_.prompt();
        return c;
    }

    shell::ProjectSession &session_;
    // The session points to this object from the constructor on, so it must stay a member and keep
    // its address.
    PlainMeshDefaults defaults_;
    QPointer<MeshWindow> window_; // owned by the main window's workspace area
};

} // namespace

// Creates the window at once, along with the handle. Both keep a reference to the session, which
// must therefore outlive them.
std::unique_ptr<shell::MeshWorkspace> makeMeshWorkspace(shell::ProjectSession &session) {
    return std::make_unique<Workspace>(session);
}

} // namespace meshui
