#include "mainapp/mesh/ui/meshwindow.h"

#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshtext.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/mesh/startmodel.h"
#include "mainapp/mesh/viewerfile.h"
#include "mainapp/mesh/xyzimport.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/qc/ui/windowsupport.h"
#include "mainapp/runs/ui/panels.h"
#include "mainapp/shell/logic/programs.h"

#include <QAction>
#include <QApplication>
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
#include <fstream>

namespace fs = std::filesystem;

namespace meshui {

namespace {

const QColor kNavy(0, 0, 128), kOrange(255, 128, 0), kDarkRed(192, 0, 0), kGreen(0, 128, 0);

QString q(const std::string &text) {
    return QString::fromStdString(text);
}
std::string s(const QString &text) {
    return text.toStdString();
}
std::string fileTitle(const std::string &path) {
    return fs::path(path).filename().string();
}

// The form's pointer while a command works.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// A command row: the small picture button in the section's colour and its link label.
QHBoxLayout *commandRow(QWidget *parent, const QColor &colour, const QString &button, const QString &tooltip,
                        const QString &label, const QString &text, QToolButton **buttonOut,
                        qcui::LinkLabel **labelOut = nullptr) {
    auto *row = new QHBoxLayout;
    auto *b = new QToolButton(parent);
    b->setObjectName(button);
    b->setToolTip(tooltip);
    b->setFixedSize(17, 17);
    b->setStyleSheet(QString("QToolButton { background-color: %1; border: none; }"
                             "QToolButton:disabled { background-color: #a0a0a0; }")
                         .arg(colour.name()));
    auto *l = new qcui::LinkLabel(text, runs::linkColour(colour), parent);
    l->setObjectName(label);
    l->clicked = [b] { b->click(); };
    row->addWidget(b);
    row->addWidget(l);
    row->addStretch(1);
    *buttonOut = b;
    if (labelOut)
        *labelOut = l;
    return row;
}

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

void setCell(QTableWidget *t, int row, int column, const std::string &text) {
    auto *item = new QTableWidgetItem(q(text));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t->setItem(row, column, item);
}

// Passes every entry on and keeps the description of the last error of one source.
class LastErrorLog : public ErrorLog {
public:
    LastErrorLog(ErrorLog *next, std::string source) : next_(next), source_(std::move(source)) {}
    void subLogError(std::int32_t number, const std::string &source, const std::string &description) override {
        if (next_)
            next_->subLogError(number, source, description);
        if (!isWarningNumber(number) && source == source_)
            last = description;
    }
    std::string last;
    ErrorLog *next() const { return next_; }

private:
    ErrorLog *next_;
    std::string source_;
};

// The project's own close command: the main window asks and closes every window of the project.
void closeProjectFromWindow() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *action = top->findChild<QAction *>("cmdCloseProject")) {
            QMetaObject::invokeMethod(action, [action] { action->trigger(); }, Qt::QueuedConnection);
            return;
        }
}

} // namespace

MeshWindow::MeshWindow(shell::ProjectSession &session) : session_(session) {
    setObjectName("MeshWork");
    setWindowTitle("Mesh Workspace");
    QFont f("Verdana");
    f.setPointSizeF(8.25);
    setFont(f);
    resize(865, 766);

    parts_ = new QStackedWidget(this);
    auto *meshPart = new QWidget;
    auto *meshLayout = new QVBoxLayout(meshPart);
    meshLayout->setContentsMargins(20, 16, 20, 16);
    meshLayout->setSpacing(16);
    meshLayout->addWidget(buildSettingsPanel());
    frmMakeMesh_ = buildMakeMeshPanel();
    frmMakeMesh_->hide();
    meshLayout->addWidget(frmMakeMesh_);
    meshLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(meshPart);
    scroll->viewport()->setAutoFillBackground(false);
    meshPart->setAutoFillBackground(false);
    parts_->addWidget(scroll);
    parts_->addWidget(buildModelPart());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(parts_);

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

QWidget *MeshWindow::buildSettingsPanel() {
    auto *panel = new runs::Panel("frmMesh", "MESH SETTINGS", kNavy);
    auto *columns = new QHBoxLayout;
    panel->body()->addLayout(columns);

    // Left: the grid kind, the topography group and the terrain options.
    auto *left = new QVBoxLayout;
    optFlat_[0] = new QRadioButton("Flat Grid", panel);
    optFlat_[0]->setObjectName("optFlat0");
    optFlat_[1] = new QRadioButton("Grid with topography", panel);
    optFlat_[1]->setObjectName("optFlat1");
    optFlat_[0]->setChecked(true);
    left->addWidget(optFlat_[0]);
    left->addWidget(optFlat_[1]);
    frmTopography_ = new QGroupBox(panel);
    frmTopography_->setObjectName("frmTopography");
    auto *topo = new QVBoxLayout(frmTopography_);
    topo->addLayout(commandRow(frmTopography_, kNavy, "cmdLoadTopography", "Load a topography file",
                               "lblInputTop", "Load Topography", &cmdLoadTopography_, &lblInputTop_));
    txtTopography_ = new QPlainTextEdit(frmTopography_);
    txtTopography_->setObjectName("txtTopography");
    txtTopography_->setReadOnly(true);
    txtTopography_->setFixedHeight(40);
    topo->addWidget(txtTopography_);
    chkAddElec_ = new QCheckBox("Add electrodes Z terrain to topography", frmTopography_);
    chkAddElec_->setObjectName("chkAddElec");
    chkUpdateZ_ = new QCheckBox("Update elevation for Surface-marked electrodes (Adapt to mesh)", frmTopography_);
    chkUpdateZ_->setObjectName("chkUpdateZ");
    topo->addWidget(chkAddElec_);
    topo->addWidget(chkUpdateZ_);
    left->addWidget(frmTopography_);
    chkFlatZMesh_ = new QCheckBox("Flat Z bottom foreground bound", panel);
    chkFlatZMesh_->setObjectName("chkFlatZMesh");
    chkAdaptGrid_ = new QCheckBox("Adapt grid to electrodes", panel);
    chkAdaptGrid_->setObjectName("chkAdaptGrid");
    left->addWidget(chkFlatZMesh_);
    left->addWidget(chkAdaptGrid_);
    left->addStretch(1);
    columns->addLayout(left, 1);

    // Right: the foreground region (cell sizes and limits) and the background region (pads).
    auto *right = new QVBoxLayout;
    right->addWidget(groupHeader(panel, "Foreground region"));
    auto *fore = new QGridLayout;
    fore->addWidget(new QLabel("Size (m)", panel), 0, 1, Qt::AlignCenter);
    fore->addWidget(new QLabel("Limits (m)", panel), 0, 3, 1, 2, Qt::AlignCenter);
    const char *sizeRows[] = {"X elem.", "Y elem.", "Z elem."};
    QLineEdit **sizes[] = {&txtSizeX_, &txtSizeY_, &txtSizeZ_};
    const char *sizeNames[] = {"txtSizeX", "txtSizeY", "txtSizeZ"};
    for (int i = 0; i < 3; ++i) {
        fore->addWidget(new QLabel(sizeRows[i], panel), i + 1, 0);
        *sizes[i] = box(panel, sizeNames[i]);
        fore->addWidget(*sizes[i], i + 1, 1);
    }
    txtXMin_ = box(panel, "txtXMin");
    txtXMax_ = box(panel, "txtXMax");
    txtYMin_ = box(panel, "txtYMin");
    txtYMax_ = box(panel, "txtYMax");
    txtZMin_ = box(panel, "txtZMin");
    txtZMax_ = box(panel, "txtZMax");
    txtDepth_ = box(panel, "txtDepth");
    lblZ1_ = new QLabel("Z min", panel);
    lblZ1_->setObjectName("lblZ1");
    lblZ2_ = new QLabel("Z max", panel);
    lblZ2_->setObjectName("lblZ2");
    fore->addWidget(new QLabel("X min", panel), 1, 2);
    fore->addWidget(txtXMin_, 1, 3);
    fore->addWidget(new QLabel("X max", panel), 1, 4);
    fore->addWidget(txtXMax_, 1, 5);
    fore->addWidget(new QLabel("Y min", panel), 2, 2);
    fore->addWidget(txtYMin_, 2, 3);
    fore->addWidget(new QLabel("Y max", panel), 2, 4);
    fore->addWidget(txtYMax_, 2, 5);
    fore->addWidget(lblZ1_, 3, 2);
    fore->addWidget(txtZMin_, 3, 3);
    fore->addWidget(lblZ2_, 3, 4);
    fore->addWidget(txtZMax_, 3, 5);
    fore->addWidget(txtDepth_, 3, 5);
    txtDepth_->hide();
    right->addLayout(fore);
    right->addWidget(groupHeader(panel, "Background region"));
    auto *back = new QGridLayout;
    const char *padLabels[] = {"+X pads", "-X pads", "+Y pads", "-Y pads", "-Z pads"};
    const char *padNames[] = {"txtX1pad", "txtX2pad", "txtY1pad", "txtY2pad", "txtZpad"};
    for (int i = 0; i < 5; ++i) {
        back->addWidget(new QLabel(padLabels[i], panel), i, 0);
        txtPads_[i] = box(panel, padNames[i], 260);
        txtPads_[i]->setAlignment(Qt::AlignLeft);
        back->addWidget(txtPads_[i], i, 1);
    }
    right->addLayout(back);
    columns->addLayout(right, 1);

    QToolButton *apply = nullptr;
    panel->body()->addLayout(commandRow(panel, kNavy, "cmdApplySet",
                                        "Apply mesh settings and calculate coordinates of nodes",
                                        "lblApplySet", "Apply Settings", &apply));

    connect(apply, &QToolButton::clicked, this, [this] { applySettings(); });
    connect(cmdLoadTopography_, &QToolButton::clicked, this, [this] { loadTopography(); });
    for (int i = 0; i < 2; ++i)
        connect(optFlat_[i], &QRadioButton::clicked, this, [this, i] {
            fromControls();
            chooseGridOption(panel_, i == 0);
            toControls();
        });
    connect(chkAddElec_, &QCheckBox::clicked, this, [this] { clickCheck(MeshCheck::AddElec); });
    connect(chkUpdateZ_, &QCheckBox::clicked, this, [this] { clickCheck(MeshCheck::UpdateZ); });
    connect(chkFlatZMesh_, &QCheckBox::clicked, this, [this] { clickCheck(MeshCheck::FlatZ); });
    connect(chkAdaptGrid_, &QCheckBox::clicked, this, [this] { clickCheck(MeshCheck::AdaptGrid); });
    return panel;
}

QWidget *MeshWindow::nodeFrame(int axis) {
    const char *names[] = {"X", "Y", "Z"};
    auto *frame = new QGroupBox(QString("%1 (m)").arg(names[axis - 1]));
    frame->setObjectName(QString("frm%1").arg(names[axis - 1]));
    auto *layout = new QHBoxLayout(frame);
    const QStringList headers = axis == 1   ? QStringList{" -X ", " Foregr. ", " +X "}
                                : axis == 2 ? QStringList{" -Y ", " Foregr. ", " +Y "}
                                            : QStringList{" Foregr. ", " -Z "};
    auto *grid = table(frame, QString("flxgrdD%1").arg(names[axis - 1]), headers);
    grid->setRowCount(1);
    nodeGrids_[axis - 1] = grid;
    layout->addWidget(grid, 1);
    auto *add = new QGroupBox("Add Node", frame);
    auto *addLayout = new QVBoxLayout(add);
    txtAdd_[axis - 1] = new QLineEdit(add);
    txtAdd_[axis - 1]->setObjectName(QString("txtAdd%1").arg(names[axis - 1]));
    auto *insert = new QPushButton("Insert", add);
    insert->setObjectName(QString("cmdInsert%1").arg(names[axis - 1]));
    addLayout->addWidget(txtAdd_[axis - 1]);
    addLayout->addWidget(insert);
    addLayout->addStretch(1);
    layout->addWidget(add);
    connect(insert, &QPushButton::clicked, this, [this, axis] { insertNode(axis); });
    connect(txtAdd_[axis - 1], &QLineEdit::returnPressed, this, [this, axis] { insertNode(axis); });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this, axis](int row, int column) { openCellEditor(axis, row, column); });
    return frame;
}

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
        b->setAutoExclusive(true);
        b->setFixedWidth(36);
        optAxis_[a - 1] = b;
        choose->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, a] { chooseAxis(a); });
    }
    choose->addStretch(1);
    left->addLayout(choose);
    axisFrames_ = new QStackedWidget(panel);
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
                                "View Mesh", &cmdViewMesh_, &lblViewMesh_));
    cmdViewMesh_->setEnabled(false);
    lblViewMesh_->setEnabled(false);
    lblTotNodes_ = new QLabel("Nodes:", panel);
    lblTotNodes_->setObjectName("lblTotNodes");
    lblTotElem_ = new QLabel("Blocks:", panel);
    lblTotElem_->setObjectName("lblTotElem");
    right->addWidget(lblTotNodes_);
    right->addWidget(lblTotElem_);
    txtPlot_ = new QPlainTextEdit(panel);
    txtPlot_->setObjectName("txtPlot");
    txtPlot_->setReadOnly(true);
    txtPlot_->setFrameShape(QFrame::NoFrame);
    txtPlot_->viewport()->setAutoFillBackground(false); // on the panel's colour
    txtPlot_->setFixedHeight(80);
    txtPlot_->setEnabled(false);
    right->addWidget(txtPlot_);
    right->addStretch(1);
    columns->addLayout(right, 2);

    txtFlex_ = new QLineEdit(panel);
    txtFlex_->setObjectName("txtFlex");
    txtFlex_->hide();
    connect(txtFlex_, &QLineEdit::returnPressed, this, [this] { commitCellEditor(); });
    connect(make, &QToolButton::clicked, this, [this] { makeMesh(); });
    connect(cmdViewMesh_, &QToolButton::clicked, this, [this] { viewMesh(); });
    return panel;
}

QWidget *MeshWindow::buildModelPart() {
    auto *part = new QWidget;
    part->setObjectName("frmMakeModel");
    auto *layout = new QVBoxLayout(part);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *background = new runs::Panel("frmBackground", "BACKGROUND", kNavy);
    auto *values = new QGridLayout;
    txtBkRho_ = box(background, "txtBkRho", 90);
    txtBkIP_ = box(background, "txtBkIP", 90);
    values->addWidget(new QLabel("Background Resistivity (ohm m)", background), 0, 0);
    values->addWidget(txtBkRho_, 0, 1);
    values->addWidget(new QLabel("Background IP", background), 1, 0);
    values->addWidget(txtBkIP_, 1, 1);
    values->setColumnStretch(2, 1);
    background->body()->addLayout(values);
    QToolButton *apply = nullptr;
    background->body()->addLayout(commandRow(background, kNavy, "cmdApply", "Set Background values",
                                             "lblApply", "Apply Background", &apply));
    layout->addWidget(background);

    auto *anomalies = new runs::Panel("frmTable", "ANOMALIES", kDarkRed);
    auto *choose = new QHBoxLayout;
    optRho_ = new QPushButton("Resistivity", anomalies);
    optRho_->setObjectName("optRho");
    optIP_ = new QPushButton("IP", anomalies);
    optIP_->setObjectName("optIP");
    for (auto *b : {optRho_, optIP_}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        choose->addWidget(b);
    }
    choose->addStretch(1);
    anomalies->body()->addLayout(choose);
    flxgrdAnomaly_ = table(anomalies, "flxgrdAnomaly",
                           {" X min ", " X max ", " Y min ", " Y max ", " Z min ", " Z max ", " Resistivity ", " Radius "});
    flxgrdAnomaly_->setSelectionBehavior(QAbstractItemView::SelectRows);
    flxgrdAnomaly_->setSelectionMode(QAbstractItemView::SingleSelection);
    flxgrdAnomaly_->setMinimumHeight(150);
    anomalies->body()->addWidget(flxgrdAnomaly_);
    anomalies->body()->addLayout(commandRow(anomalies, kDarkRed, "cmdDelete", "Delete selected anomaly",
                                            "lblDelete", "Delete Anomaly", &cmdDelete_, &lblDelete_));
    cmdDelete_->setEnabled(false);
    lblDelete_->setEnabled(false);
    layout->addWidget(anomalies);

    auto *insert = new runs::Panel("frmInsert", "INSERT ANOMALY", kGreen);
    auto *boxes = new QGridLayout;
    const char *labels[] = {"X min (m)", "X max (m)", "Y min (m)", "Y max (m)", "Z min (m)",
                            "Z max (m)", "Resistivity (ohm m)", "IP", "Radius (m)"};
    const char *names[] = {"txtX1An", "txtX2An", "txtY1An", "txtY2An", "txtZ1An",
                           "txtZ2An", "txtRhoAn", "txtIPAn", "txtRadius"};
    for (int i = 0; i < 9; ++i) {
        anomalyBoxes_[i] = box(insert, names[i], 80);
        const int row = i < 6 ? i / 2 : 3 + (i - 6) / 2, col = i < 6 ? (i % 2) * 2 : ((i - 6) % 2) * 2;
        boxes->addWidget(new QLabel(labels[i], insert), row, col);
        boxes->addWidget(anomalyBoxes_[i], row, col + 1);
    }
    boxes->addWidget(new QLabel("(for borehole/pipes modeling)", insert), 4, 2, 1, 2);
    auto *region = new QVBoxLayout;
    region->addWidget(new QLabel("Foreground region:", insert));
    lblForX_ = new QLabel("X(m):", insert);
    lblForX_->setObjectName("lblForX");
    lblForY_ = new QLabel("Y(m):", insert);
    lblForY_->setObjectName("lblForY");
    lblForZ_ = new QLabel("Z(m):", insert);
    lblForZ_->setObjectName("lblForZ");
    region->addWidget(lblForX_);
    region->addWidget(lblForY_);
    region->addWidget(lblForZ_);
    chkAddFlat_ = new QCheckBox("Add anomalies to flat grid", insert);
    chkAddFlat_->setObjectName("chkAddFlat");
    region->addWidget(chkAddFlat_);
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
    layout->addWidget(insert);
    layout->addStretch(1);

    connect(apply, &QToolButton::clicked, this, [this] { applyBackground(); });
    connect(optRho_, &QPushButton::clicked, this, [this] { showAnomalies(false); });
    connect(optIP_, &QPushButton::clicked, this, [this] { showAnomalies(true); });
    connect(flxgrdAnomaly_, &QTableWidget::itemSelectionChanged, this, [this] {
        cmdDelete_->setEnabled(true);
        lblDelete_->setEnabled(true);
    });
    connect(cmdDelete_, &QToolButton::clicked, this, [this] { deleteAnomaly(); });
    connect(insertButton, &QToolButton::clicked, this, [this] { insertAnomaly(); });
    connect(chkAddFlat_, &QCheckBox::clicked, this, [this] { clickCheck(MeshCheck::AddFlat); });
    return part;
}

MeshChannel MeshWindow::channel() {
    MeshChannel c;
    c.prompt = &session_.prompt();
    c.progress = [this](const std::string &text) { session_.log().subWriteToTextBox(text); };
    c.electrodesMoved = [this] { session_.notify(shell::SessionEvent::SettingsChanged); };
    return c;
}

void MeshWindow::message(const std::string &text, const std::string &suffix, int style) {
    session_.prompt().message(text, std::string(AppTitle) + suffix, style);
}

void MeshWindow::showPart(bool modelPart) {
    setWindowTitle(modelPart ? "Resistivity and IP Model" : "Mesh Workspace");
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->setWindowTitle(windowTitle());
    parts_->setCurrentIndex(modelPart ? 1 : 0);
    refresh();
}

void MeshWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The refresh runs each time the window becomes the active one of the workspace.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !connectedToFrame_) {
        connectedToFrame_ = true;
        connect(frame, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                refresh();
        });
    }
    refresh();
}

void MeshWindow::closeEvent(QCloseEvent *event) {
    // The window's own close command closes the project (with its question); the project's closing closes it.
    if (!usable()) {
        event->accept();
        return;
    }
    event->ignore();
    closeProjectFromWindow();
}

void MeshWindow::refresh() {
    if (!usable())
        return;
    Project &p = session_.project();
    fromControls();
    const bool whole = refreshPanel(p, panel_);
    toControls();
    txtTopography_->setPlainText(q(p.txtTopography));
    if (whole)
        showAnomalies(false);
}

void MeshWindow::fromControls() {
    panel_.flatGrid = optFlat_[0]->isChecked();
    panel_.addElec = chkAddElec_->isChecked();
    panel_.updateZ = chkUpdateZ_->isChecked();
    panel_.flatZ = chkFlatZMesh_->isChecked();
    panel_.adaptGrid = chkAdaptGrid_->isChecked();
    panel_.addFlat = chkAddFlat_->isChecked();
    panel_.sizeX = s(txtSizeX_->text());
    panel_.sizeY = s(txtSizeY_->text());
    panel_.sizeZ = s(txtSizeZ_->text());
    panel_.xMin = s(txtXMin_->text());
    panel_.xMax = s(txtXMax_->text());
    panel_.yMin = s(txtYMin_->text());
    panel_.yMax = s(txtYMax_->text());
    panel_.zMin = s(txtZMin_->text());
    panel_.zMax = s(txtZMax_->text());
    panel_.depth = s(txtDepth_->text());
    for (int i = 0; i < 5; ++i)
        panel_.pads[static_cast<std::size_t>(i)] = s(txtPads_[i]->text());
    panel_.bkRho = s(txtBkRho_->text());
    panel_.bkIP = s(txtBkIP_->text());
}

void MeshWindow::toControls() {
    const MeshPanel &v = panel_;
    optFlat_[v.flatGrid ? 0 : 1]->setChecked(true);
    // The group itself stays enabled: its check boxes follow their own flags.
    lblInputTop_->setEnabled(v.topographyEnabled);
    cmdLoadTopography_->setEnabled(v.topographyEnabled);
    txtTopography_->setEnabled(v.topographyEnabled);
    chkAddElec_->setEnabled(v.addElecEnabled);
    chkUpdateZ_->setEnabled(v.updateZEnabled);
    chkFlatZMesh_->setEnabled(v.flatZEnabled);
    chkAddElec_->setChecked(v.addElec);
    chkUpdateZ_->setChecked(v.updateZ);
    chkFlatZMesh_->setChecked(v.flatZ);
    chkAdaptGrid_->setChecked(v.adaptGrid);
    chkAddFlat_->setChecked(v.addFlat);
    txtSizeX_->setText(q(v.sizeX));
    txtSizeY_->setText(q(v.sizeY));
    txtSizeZ_->setText(q(v.sizeZ));
    txtXMin_->setText(q(v.xMin));
    txtXMax_->setText(q(v.xMax));
    txtYMin_->setText(q(v.yMin));
    txtYMax_->setText(q(v.yMax));
    txtZMin_->setText(q(v.zMin));
    txtZMax_->setText(q(v.zMax));
    txtDepth_->setText(q(v.depth));
    lblZ1_->setVisible(v.flatZ);
    txtZMin_->setVisible(v.flatZ);
    txtZMax_->setVisible(v.flatZ);
    txtDepth_->setVisible(!v.flatZ);
    lblZ2_->setText(v.flatZ ? "Z max" : "Depth of investigation");
    for (int i = 0; i < 5; ++i)
        txtPads_[i]->setText(q(v.pads[static_cast<std::size_t>(i)]));
    txtBkRho_->setText(q(v.bkRho));
    txtBkIP_->setText(q(v.bkIP));
    txtPlot_->setPlainText(q(v.plot));
    lblForX_->setText(q(v.forX));
    lblForY_->setText(q(v.forY));
    lblForZ_->setText(q(v.forZ));
    optAxis_[2]->setEnabled(v.optZEnabled);
    frmMakeMesh_->setVisible(state_.makeMeshShown);
    cmdViewMesh_->setEnabled(state_.viewMeshEnabled);
    lblViewMesh_->setEnabled(state_.viewMeshEnabled);
    txtPlot_->setEnabled(state_.viewMeshEnabled);
}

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
    fromControls();
    Hourglass pointer;
    const ApplyResult r = ::applySettings(session_.project(), panel_, state_, channel());
    // The work form recounts its mesh size from the stored settings.
    session_.notify(shell::SessionEvent::SettingsChanged);
    if (r.axes == AxesBuilt) {
        lblTotNodes_->setText(q(r.nodes));
        lblTotElem_->setText(q(r.blocks));
        lblTotNodes_->setStyleSheet(r.tooMany ? "QLabel { color: rgb(255, 0, 0); font-weight: bold; }" : "");
        fillNodeGrids();
        optAxis_[0]->setChecked(true);
        chooseAxis(1);
    }
    toControls();
}

void MeshWindow::loadTopography() {
    if (!usable())
        return;
    auto &dialog = session_.dialog();
    dialog.fileName.clear();
    dialog.filter = "Topography (*.topo)|*.topo|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|"
                    "All Files (*.*)|*.*";
    const auto path = dialog.showOpen();
    if (!path || path->empty())
        return;
    if (!fs::exists(*path)) {
        message(*path + " not found!", "", kCriticalBox);
        return;
    }
    Project &p = session_.project();
    const std::string title = fileTitle(*path);
    {
        Hourglass pointer;
        LoadRecords records;
        LoadChannel load;
        load.prompt = &session_.prompt();
        load.source = "cmdLoadTopography";
        load.progress = [this](const std::string &line) { session_.log().subWriteToTextBox(line + "\r\n"); };
        LastErrorLog errors(p.LogBox, load.source);
        p.LogBox = &errors;
        const std::int32_t loaded = loadFile(p, LoadKind::Topography, *path, records, load);
        p.LogBox = errors.next();
        if (loaded != 0) {
            // The tags read before the failure stay applied.
            if (const std::string box = topographyLoadMessage(errors.last); !box.empty())
                message(box, " - Warning", kExclamationBox);
            session_.log().subWriteToTextBox(title + " not loaded\r\n");
            session_.notify(shell::SessionEvent::SettingsChanged);
            refresh();
            return;
        }
        widenToTopography(p);
        session_.log().subWriteToTextBox("Topography file " + title + " loaded\r\n");
        p.txtTopography = title + " loaded";
        session_.notify(shell::SessionEvent::SettingsChanged);
    }
    refresh();
}

void MeshWindow::makeMesh() {
    if (!usable())
        return;
    MakeMeshOutcome outcome;
    {
        Hourglass pointer;
        outcome = ::makeMesh(session_.project(), state_, channel());
    }
    if (outcome != MakeMeshOutcome::Declined)
        session_.notify(shell::SessionEvent::SettingsChanged);
    toControls();
}

void MeshWindow::viewMesh() {
    if (!usable())
        return;
    Project &p = session_.project();
    fromControls();
    const std::string folder = session_.services().dataFolder;
    const std::string model = (fs::path(folder) / "ViewMesh.vwer").string();
    const std::string script = (fs::path(folder) / "Temp.vsk").string();
    if (const auto reason = shell::unsafeTextReason(model)) {
        p.logError(ErrorNumber, "cmdViewMesh_click", *reason);
        return;
    }
    std::error_code made;
    fs::create_directories(folder, made);
    const auto centre = previewCentre(p, panel_);
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << previewScript(model, centre[0], centre[1], centre[2]);
        out.close();
        if (!out) {
            p.logError(ErrorNumber, "cmdViewMesh_click", "Error: the viewer script " + script + " cannot be written.");
            return;
        }
    }
    {
        Hourglass pointer;
        // The preview always carries an IP model.
        const bool modelIP = p.ModelIP;
        p.ModelIP = true;
        fillResistivityAndIpBlocks(p);
        p.ModelIP = modelIP;
        if (writeModelViewerFile(p, model, "RHO") != VwerWritten) {
            p.logError(ErrorNumber, "cmdViewMesh_click",
                       "Error: the model file " + model + " could not be written: the viewer is not started.");
            return;
        }
    }
    shell::RunExeContext context{session_.paths(),  session_.prompt(), session_.starter(), session_.errorLog(),
                                 {},                folder,             session_.services().programFolder};
    shell::RunExe(context, "QuarvoViewer.exe", script);
}

void MeshWindow::chooseAxis(int axis) {
    optAxis_[axis - 1]->setChecked(true);
    axisFrames_->setCurrentIndex(axis - 1);
}

void MeshWindow::fillNodeGrids() {
    Project &p = session_.project();
    for (int a = 1; a <= 3; ++a) {
        const NodeTable t = fillNodeTable(p, a);
        QTableWidget *grid = nodeGrids_[a - 1];
        grid->clearContents();
        grid->setRowCount(static_cast<int>(t.rows.size()));
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            for (int c = 0; c < t.columns; ++c)
                setCell(grid, static_cast<int>(r), c, t.rows[r][static_cast<std::size_t>(c)]);
    }
}

void MeshWindow::insertNode(int axis) {
    if (!usable())
        return;
    QLineEdit *box = txtAdd_[axis - 1];
    if (!::insertNode(session_.project(), state_, axis, s(box->text())))
        return;
    fillNodeGrids();
    box->clear();
}

void MeshWindow::openCellEditor(int axis, int row, int column) {
    QTableWidget *grid = nodeGrids_[axis - 1];
    const QTableWidgetItem *item = grid->item(row, column);
    if (!item || item->text().isEmpty())
        return;
    grid->setEnabled(false);
    editAxis_ = axis;
    editRow_ = row;
    editColumn_ = column;
    const QRect cell = grid->visualItemRect(item);
    const QPoint topLeft = grid->viewport()->mapTo(txtFlex_->parentWidget(), cell.topLeft());
    txtFlex_->setGeometry(QRect(topLeft, cell.size()));
    txtFlex_->setText(item->text());
    txtFlex_->show();
    txtFlex_->raise();
    txtFlex_->selectAll();
    txtFlex_->setFocus();
}

void MeshWindow::commitCellEditor() {
    txtFlex_->hide();
    if (editAxis_ < 1 || !usable())
        return;
    QTableWidget *grid = nodeGrids_[editAxis_ - 1];
    grid->setEnabled(true);
    const QTableWidgetItem *item = grid->item(editRow_, editColumn_);
    const std::string old = item ? s(item->text()) : std::string();
    const std::string refusal =
        editNode(session_.project(), state_, editAxis_, editColumn_, old, s(txtFlex_->text()));
    editAxis_ = 0;
    if (!refusal.empty()) {
        message(refusal, " - Error", kExclamationBox);
        return;
    }
    fillNodeGrids();
}

void MeshWindow::applyBackground() {
    if (!usable())
        return;
    const std::string refusal = ::applyBackground(session_.project(), s(txtBkRho_->text()), s(txtBkIP_->text()));
    if (!refusal.empty())
        message(refusal, " - Error", kExclamationBox);
    else
        session_.notify(shell::SessionEvent::SettingsChanged);
}

void MeshWindow::showAnomalies(bool ip) {
    if (!usable())
        return;
    (ip ? optIP_ : optRho_)->setChecked(true);
    const auto rows = anomalyRows(session_.project(), ip);
    flxgrdAnomaly_->clearContents();
    flxgrdAnomaly_->setRowCount(static_cast<int>(rows.size()));
    flxgrdAnomaly_->setHorizontalHeaderItem(6, new QTableWidgetItem(ip ? " IP " : " Resistivity "));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            setCell(flxgrdAnomaly_, static_cast<int>(r), static_cast<int>(c), rows[r][c]);
}

void MeshWindow::deleteAnomaly() {
    if (!usable())
        return;
    const int row = flxgrdAnomaly_->currentRow();
    if (row >= 0) {
        const bool ip = optIP_->isChecked();
        ::deleteAnomaly(session_.project(), ip, row + 1);
        flxgrdAnomaly_->removeRow(row);
        session_.notify(shell::SessionEvent::SettingsChanged);
    }
    cmdDelete_->setEnabled(false);
    lblDelete_->setEnabled(false);
}

void MeshWindow::insertAnomaly() {
    if (!usable())
        return;
    AnomalyBoxes b;
    std::string *fields[] = {&b.x1, &b.x2, &b.y1, &b.y2, &b.z1, &b.z2, &b.rho, &b.ip, &b.radius};
    for (int i = 0; i < 9; ++i)
        *fields[i] = s(anomalyBoxes_[i]->text());
    const bool surveyDesign = !session_.isDataInversion();
    const InsertResult r = ::insertAnomaly(session_.project(), b, surveyDesign);
    if (!r.refusal.empty()) {
        message(r.refusal, " - Error", kExclamationBox);
        return;
    }
    if (r.showIP && surveyDesign)
        session_.ipSwitch().setTicked(true);
    showAnomalies(r.showIP);
    for (auto *box : anomalyBoxes_)
        box->clear();
    session_.notify(shell::SessionEvent::SettingsChanged);
}

namespace {

class Workspace : public shell::MeshWorkspace {
public:
    explicit Workspace(shell::ProjectSession &session)
        : session_(session), defaults_(session.project()), window_(new MeshWindow(session)) {
        session_.setMeshDefaults(&defaults_);
    }
    ~Workspace() override {
        if (session_.isOpen())
            session_.setMeshDefaults(nullptr);
    }
    QWidget *window() override { return window_; }
    void showMeshPart(bool modelPart) override {
        if (window_)
            window_->showPart(modelPart);
    }

    void exportMesh(int modelFlag) override {
        Project &p = session_.project();
        if (!p.MeshPresent) {
            session_.prompt().message("No mesh or model to export!", AppTitle, kCriticalBox);
            return;
        }
        auto &dialog = session_.dialog();
        dialog.fileName = proposedExportName(p, dialog.fileName);
        dialog.filter = "Viewer File(*.vwer)|*.vwer|All Files (*.*)|*.*";
        const auto path = dialog.showSave();
        if (!path || path->empty())
            return;
        ::exportMesh(p, channel(), static_cast<std::int16_t>(modelFlag), *path, fileTitle(*path));
    }

    std::int32_t importMesh(const std::string &path) override {
        const std::int32_t result = ::importMesh(session_.project(), path);
        session_.notify(shell::SessionEvent::SettingsChanged);
        return result;
    }

    void loadStartModel(int modelFlag) override {
        auto &dialog = session_.dialog();
        dialog.fileName = ".cnfg";
        dialog.filter = "Config (*.cnfg)|*.cnfg|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|"
                        "All Files (*.*)|*.*";
        const auto path = dialog.showOpen();
        if (!path || path->empty())
            return;
        ::loadStartModel(session_.project(), channel(),
                         modelFlag == 1 ? StartModelKind::Resistivity : StartModelKind::IP, *path,
                         fileTitle(*path));
        session_.notify(shell::SessionEvent::SettingsChanged);
        if (window_)
            window_->refresh();
    }

    void importXyzModel() override {
        auto &dialog = session_.dialog();
        dialog.fileName.clear();
        dialog.filter =
            "XYZ (*.xyz)|*.xyz|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat File(*.dat)|*.dat|All Files (*.*)|*.*";
        const auto path = dialog.showOpen();
        if (!path || path->empty())
            return;
        if (!fs::exists(*path)) {
            session_.prompt().message(*path + " not found!", AppTitle, kCriticalBox);
            return;
        }
        ::importXyzModel(session_.project(), channel(), *path, fileTitle(*path));
        session_.notify(shell::SessionEvent::SettingsChanged);
    }

private:
    MeshChannel channel() {
        if (window_)
            return window_->channel();
        MeshChannel c;
        c.prompt = &session_.prompt();
        return c;
    }

    shell::ProjectSession &session_;
    PlainMeshDefaults defaults_;
    QPointer<MeshWindow> window_; // owned by the main window's workspace area
};

} // namespace

std::unique_ptr<shell::MeshWorkspace> makeMeshWorkspace(shell::ProjectSession &session) {
    return std::make_unique<Workspace>(session);
}

} // namespace meshui
