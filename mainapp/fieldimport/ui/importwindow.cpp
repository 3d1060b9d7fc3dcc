#include "mainapp/fieldimport/ui/importwindow.h"

#include "mainapp/fieldimport/electrodemanager.h"

#include "mainapp/runs/ui/sensitivitypanel.h"

#include "mainapp/fieldimport/dispatch.h"
#include "mainapp/fieldimport/ui/bindialog.h"
#include "mainapp/fieldimport/ui/datamergewindow.h"
#include "mainapp/fieldimport/ui/electrodetable.h"
#include "mainapp/project/loading.h"
#include "mainapp/shell/ui/linklabel.h"
#include "mainapp/shell/ui/messages.h"
#include "mainapp/view3d/ui/canvas.h"
#include "mainapp/view3d/ui/panel.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fieldimportui {

namespace {

const QColor kGreen(0, 128, 0), kNavy(0, 0, 128), kDarkRed(192, 0, 0);
// Design sizes in pixels at the usual font; a control whose text needs more takes more.
const QSize kWindowSize(1042, 766);
const QSize kOptionButton(94, 22);  // the option buttons over the grids
constexpr int kBandHeight = 17;     // a panel's header band, its command buttons and labels
constexpr int kCaptionHeight = 16;  // the captions of the import panel
constexpr int kIpListWidth = 80;    // "Select IP window to display:" list
constexpr int kPanelGap = 34;       // between the task panels
constexpr int kOptionsHeight = 135; // "Importing Options"
constexpr int kFilledBand = 20;     // a filled panel's header band with the line under it

// At least the design size, and at least what the control's text needs (a larger font).
void atLeast(QWidget *w, int width, int height = 0) {
    const QSize need = w->sizeHint();
    w->setMinimumSize(std::max(width, need.width()), std::max(height, need.height()));
}

// A box as wide as designed, or as its longest expected text needs.
void fitWidth(QWidget *box, int width, const QString &longest) {
    box->setFixedWidth(std::max(width, box->fontMetrics().horizontalAdvance(longest) + 12));
}

// An option button drawn as a push button: one of its group is down at a time.
QPushButton *pushOption(const QString &caption, const char *name, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    atLeast(b, kOptionButton.width(), kOptionButton.height());
    return b;
}

QHBoxLayout *row(int spacing) {
    auto *r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

// A panel's header: its title on a band of the panel's colour, and a line of that colour under the band that
// runs on to `lineEnd` pixels.
class PanelHeader : public QWidget {
public:
    PanelHeader(QLabel *title, QColor colour, int lineEnd, QWidget *parent)
        : QWidget(parent), title_(title), colour_(colour), lineEnd_(lineEnd) {
        auto *band = row(0); // the line runs along the band's foot
        band->addWidget(title);
        band->addStretch(1);
        setLayout(band);
        // Alone at the panel's top left it is as wide as its line; in the panel's column, as the panel.
        setMinimumWidth(lineEnd);
    }
    // The width the title band needs.
    int titleWidth() const { return title_->sizeHint().expandedTo(title_->minimumSize()).width(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(0, height() - 2, std::max(lineEnd_, title_->width()), 2, colour_);
    }

private:
    QLabel *title_;
    QColor colour_;
    int lineEnd_;
};

} // namespace

// How a task panel looks: its name, its title's name and text, its colour, and its design sizes in pixels.
struct PanelLook {
    const char *name, *titleName, *title;
    QColor colour;
    QSize design;
    int titleWidth, lineEnd;
};

namespace {

const PanelLook kImportLook{"frmImport", "lblSyscal", "IMPORT FIELD DATA", kGreen, {158, 204}, 129, 168};
const PanelLook kManagerLook{"frmRenumber", "lblRenumber", "ELECT. MANAGER", kGreen, {158, 204}, 113, 168};
const PanelLook kRemovalLook{
    "frmCoordinates", "lblBadData", "REMOVE BAD DATA POINTS", kDarkRed, {287, 204}, 185, 288};
const PanelLook kSaveLook{"frmModify", "lblSaveSchd", "SAVE DATA", kNavy, {140, 205}, 97, 160};

} // namespace

// A task panel under the tables: a header band, then its controls. The import and electrode-manager panels
// lay out their controls in a column under the header (column()); the removal and saving panels take the
// controls that the quality control made (fill()).
class TaskPanel : public QWidget {
public:
    TaskPanel(const PanelLook &look, QWidget *parent) : QWidget(parent), design_(look.design) {
        setObjectName(look.name);
        auto *title = new QLabel(look.title);
        title->setObjectName(look.titleName);
        title->setAlignment(Qt::AlignCenter);
        title->setAutoFillBackground(true);
        QPalette pal = title->palette();
        pal.setColor(QPalette::Window, look.colour);
        pal.setColor(QPalette::WindowText, Qt::white);
        title->setPalette(pal);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // The band is as wide as its design or as its text needs, whichever is more.
        atLeast(title, look.titleWidth, kBandHeight);
        title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        header_ = new PanelHeader(title, look.colour, look.lineEnd, this);
        header_->setObjectName(QString(look.name) + "Header");
        header_->adjustSize(); // at the panel's top left until the panel takes it into its column
    }

    // The column of a panel laid out here: its header, then the layout its controls go into, 8 pixels in from
    // the left and 5 from the right.
    QVBoxLayout *column() {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        header_->setMinimumWidth(0);
        outer->addWidget(header_);
        auto *inner = new QVBoxLayout;
        inner->setContentsMargins(8, 0, 5, 0);
        inner->setSpacing(0);
        outer->addLayout(inner, 1);
        return inner;
    }

    // The controls that another part made, under the header band and its line (at least kFilledBand pixels
    // high, more when a larger font makes the title taller).
    void fill(QWidget *controls) {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->setRowMinimumHeight(0, kFilledBand);
        grid->addWidget(header_, 0, 0, Qt::AlignTop);
        grid->addWidget(controls, 1, 0);
        grid->setRowStretch(1, 1);
    }

    // What the controls need, and room for the header: its title, and the line under it while the header
    // stands alone at the top.
    QSize minimumSizeHint() const override {
        QSize need = QWidget::minimumSizeHint().expandedTo(QSize(header_->titleWidth(), header_->height()));
        if (!layout() || layout()->indexOf(header_) < 0)
            need = need.expandedTo(header_->sizeHint().expandedTo(header_->minimumSize()));
        return need;
    }
    QSize sizeHint() const override { return design_.expandedTo(minimumSizeHint()); }

private:
    PanelHeader *header_;
    QSize design_;
};

ImportWindow::ImportWindow(shell::ProjectSession &session, QWidget *parent)
    : ImportWindow(session, fieldimport::ImportChain(), parent) {}

ImportWindow::ImportWindow(shell::ProjectSession &session, fieldimport::ImportChain chain, QWidget *parent)
    : QWidget(parent), session_(session),
      model_(std::make_unique<fieldimport::ImportWorkspaceModel>(session.project(), &session.prompt())),
      chain_(std::move(chain)) {
    setObjectName("ImportSyscal");
    setWindowTitle("Import Field Data");
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
    QFont f("Verdana");
    f.setPointSizeF(8.25);
    setFont(f);
    resize(kWindowSize);
    build();
    model_->merged = [this](const std::string &) { afterMerge(); };
    model_->changed = [this] { refresh(); };
    if (!chain_.askBinFile)
        chain_.askBinFile = [this](const fieldimport::BinRun &run) {
            BinFileDialog dialog(session_, binState_, run, this);
            dialog.exec();
        };
    subscription_ = session_.subscribe([this](shell::SessionEvent event) {
        if (event == shell::SessionEvent::ProjectClosing)
            detached_ = true;
        else if (event == shell::SessionEvent::SettingsChanged)
            refresh();
    });
    showQuadrupoles();
    refresh();
}

ImportWindow::~ImportWindow() {
    session_.unsubscribe(subscription_);
}

void ImportWindow::build() {
    viewFrame_ = new QGroupBox("Current Schedule", this);
    viewFrame_->setObjectName("frmView");
    buildView();
    buildTemp();
    buildOptions();
    toolsFrame_ = new QGroupBox("Tools", this);
    toolsFrame_->setObjectName("frmDo");
    layOut();
}

void ImportWindow::layOut() {
    // The temporary schedule fills the upper three fifths, its options under it; or the current schedule
    // fills the window. The tools frame holds nothing of its own: the design leaves it no height.
    tempArea_ = new QWidget(this);
    auto *temp = new QVBoxLayout(tempArea_);
    temp->setContentsMargins(0, 0, 0, 0);
    temp->setSpacing(5);
    temp->addWidget(scheduleFrame_, 3);
    optionsFrame_->setMinimumHeight(kOptionsHeight);
    temp->addWidget(optionsFrame_);
    temp->addStretch(1);
    toolsFrame_->setFixedHeight(0);
    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(10, 8, 10, 8);
    window->setSpacing(0);
    window->addWidget(tempArea_, 1);
    window->addWidget(viewFrame_, 1);
    window->addWidget(toolsFrame_);

    // The current schedule: the view buttons with the IP window's choice at the right, the view, the panels.
    auto *buttons = row(3);
    buttons->addWidget(quadrupolesButton_);
    buttons->addWidget(electrodesButton_);
    buttons->addWidget(view3dButton_);
    buttons->addStretch(1);
    buttons->addWidget(ipWindowLabel_);
    buttons->addSpacing(8);
    buttons->addWidget(ipWindowList_);
    auto *quadPage = new QWidget;
    auto *quadRow = row(0);
    quadPage->setLayout(quadRow);
    quadRow->addWidget(quad_, 1);
    quadRow->addWidget(scroll_);
    views_ = new QStackedWidget;
    views_->setObjectName("stkViews");
    views_->addWidget(quadPage); // by ScheduleView
    views_->addWidget(elec_);
    views_->addWidget(view3d_);
    leftPanels_ = new QStackedWidget;
    leftPanels_->addWidget(importPanel_);
    leftPanels_->addWidget(managerPanel_);
    panelRow_ = new QWidget;
    auto *panels = row(kPanelGap);
    panels->setContentsMargins(0, 16, 0, 12);
    panelRow_->setLayout(panels);
    for (QWidget *panel : {static_cast<QWidget *>(leftPanels_), static_cast<QWidget *>(removalPanel_),
                           static_cast<QWidget *>(savePanel_)})
        panels->addWidget(panel);
    panels->addStretch(1);
    auto *view = new QVBoxLayout(viewFrame_);
    view->setContentsMargins(11, 2, 11, 8);
    view->setSpacing(4);
    view->addLayout(buttons);
    view->addWidget(views_, 1);
    view->addWidget(panelRow_);

    // The temporary schedule: its two option buttons, then the grid of the one down.
    auto *tempButtons = row(5);
    tempButtons->addWidget(tempElectrodesButton_);
    tempButtons->addWidget(tempQuadrupolesButton_);
    tempButtons->addStretch(1);
    auto *schedule = new QVBoxLayout(scheduleFrame_);
    schedule->setContentsMargins(9, 2, 9, 8);
    schedule->setSpacing(6);
    schedule->addLayout(tempButtons);
    schedule->addWidget(tempQuadrupoleGrid_, 1);
    schedule->addWidget(tempElectrodeGrid_, 1);
}

void ImportWindow::buildTemp() {
    scheduleFrame_ = new QGroupBox("Temp Schedule", this);
    scheduleFrame_->setObjectName("frmTemp");
    QFont bold = scheduleFrame_->font();
    bold.setPointSize(8);
    bold.setBold(true);
    scheduleFrame_->setFont(bold);
    tempElectrodesButton_ = pushOption("Electrodes", "optTempElect", scheduleFrame_);
    tempQuadrupolesButton_ = pushOption("Field Data", "OptTempQuad", scheduleFrame_);
    tempQuadrupolesButton_->setChecked(true);
    tempQuadrupoleGrid_ = new quarvo::GridView(model_->tempData, scheduleFrame_);
    tempQuadrupoleGrid_->setObjectName("flxgrdTempQ");
    tempElectrodeGrid_ = new quarvo::GridView(model_->tempElectrodes, scheduleFrame_);
    tempElectrodeGrid_->setObjectName("flxgrdTempE");
    QFont plain = font();
    plain.setBold(false); // set explicitly, or the frame's bold caption font would reach the cells
    tempQuadrupoleGrid_->setFont(plain);
    tempElectrodeGrid_->setFont(plain);
    using Look = quarvo::GridView::Look;
    tempQuadrupoleGrid_->setLook([](int row, int col) {
        Look l;
        if (row == 0)
            l.alignment = col == 0 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter;
        else if (col >= 1 && col <= 4)
            l.alignment = Qt::AlignCenter;
        else if (col >= 5)
            l.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return l;
    });
    tempElectrodeGrid_->setLook([](int row, int col) {
        Look l;
        l.alignment = row == 0   ? Qt::Alignment(Qt::AlignCenter)
                      : col >= 1 ? Qt::AlignRight | Qt::AlignTop
                                 : Qt::AlignLeft | Qt::AlignVCenter;
        return l;
    });
    tempElectrodeGrid_->hide();
    connect(tempElectrodesButton_, &QPushButton::toggled, this, [this](bool on) {
        tempElectrodeGrid_->setVisible(on);
        tempQuadrupoleGrid_->setVisible(!on);
    });
    scheduleFrame_->hide();
}

void ImportWindow::buildOptions() {
    optionsFrame_ = new QGroupBox("Importing Options", this);
    optionsFrame_->setObjectName("frmImportingOpt");
    auto *grid = new QGridLayout(optionsFrame_);
    grid->setContentsMargins(10, 4, 10, 4);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(6);
    auto *cableRow = new QHBoxLayout;
    cableRow->setSpacing(2);
    auto *lblCable = new QLabel("Cable name:", optionsFrame_);
    atLeast(lblCable, 80);
    cableRow->addWidget(lblCable);
    cableNameBox_ = new QLineEdit(optionsFrame_);
    cableNameBox_->setObjectName("txtCableName");
    fitWidth(cableNameBox_, 120, "Cable name 00");
    cableRow->addWidget(cableNameBox_);
    cableRow->addSpacing(14);
    newCableOption_ = new QRadioButton("New Cable", optionsFrame_);
    newCableOption_->setObjectName("optAdd0");
    atLeast(newCableOption_, 100);
    newCableOption_->setChecked(true);
    cableRow->addWidget(newCableOption_);
    useCableOption_ = new QRadioButton("Use cable:", optionsFrame_);
    useCableOption_->setObjectName("optAdd1");
    atLeast(useCableOption_, 90);
    cableRow->addWidget(useCableOption_);
    cableList_ = new QComboBox(optionsFrame_);
    cableList_->setObjectName("cmbCable");
    cableList_->setEditable(true);
    fitWidth(cableList_, 140, QString(fieldimport::kSelectCableText) + "  [v]");
    cableRow->addWidget(cableList_);
    grid->addLayout(cableRow, 0, 0, 1, 8);
    appendBox_ = new QCheckBox("Append electrodes", optionsFrame_);
    appendBox_->setObjectName("chkAppend");
    grid->addWidget(appendBox_, 0, 8);
    auto *lblRemote = new QLabel("Remote poles on a separate cable", optionsFrame_);
    lblRemote->setObjectName("lblRemote");
    grid->addWidget(lblRemote, 1, 0, 1, 8);
    for (int set = 0; set < 2; ++set) {
        remoteLabels_[set] = new QLabel(set == 0 ? "Current pole" : "Current Pole 2", optionsFrame_);
        remoteLabels_[set]->setObjectName(set == 0 ? "lblRem1" : "lblRem2");
        // Wide enough for every caption the options give it.
        int captionWidth = 112;
        for (const char *caption : {fieldimport::kCurrentPoleCaption, fieldimport::kPotentialPoleCaption,
                                    fieldimport::kCurrentPole2Caption})
            captionWidth =
                std::max(captionWidth, remoteLabels_[set]->fontMetrics().horizontalAdvance(caption) + 4);
        atLeast(remoteLabels_[set], captionWidth);
        grid->addWidget(remoteLabels_[set], 2 + set, 0);
        const char *axes[] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a) {
            remoteCoordinateLabels_[set][a] = new QLabel(axes[a], optionsFrame_);
            remoteCoordinateLabels_[set][a]->setObjectName(
                QString("lblR%1%2").arg(set + 1).arg(QChar('x' + a)));
            atLeast(remoteCoordinateLabels_[set][a], 14);
            remoteCoordinateLabels_[set][a]->setAlignment(Qt::AlignCenter);
            grid->addWidget(remoteCoordinateLabels_[set][a], 2 + set, 1 + 2 * a);
            remoteCoordinateBoxes_[set][a] = new QLineEdit(optionsFrame_);
            remoteCoordinateBoxes_[set][a]->setObjectName(
                QString("txtR%1%2").arg(set + 1).arg(QChar('x' + a)));
            fitWidth(remoteCoordinateBoxes_[set][a], 96, "-9999999.999");
            grid->addWidget(remoteCoordinateBoxes_[set][a], 2 + set, 2 + 2 * a);
        }
    }
    // The gap before the buttons takes what the cable row needs beyond the pole rows, so that the pole rows
    // keep their spacing and the buttons line up under "Append electrodes".
    grid->setColumnMinimumWidth(7, 12);
    grid->setColumnStretch(7, 1);
    auto *ok = new QPushButton("Import", optionsFrame_);
    ok->setObjectName("cmdOK");
    atLeast(ok, 90, 26);
    grid->addWidget(ok, 2, 8, Qt::AlignLeft);
    auto *cancel = new QPushButton("Cancel", optionsFrame_);
    cancel->setObjectName("cmdCancel");
    atLeast(cancel, 90, 26);
    grid->addWidget(cancel, 3, 8, Qt::AlignLeft);
    grid->setColumnStretch(9, 1000);
    grid->setRowStretch(4, 1);
    connect(ok, &QPushButton::clicked, this, &ImportWindow::mergeClicked);
    connect(cancel, &QPushButton::clicked, this, &ImportWindow::cancelClicked);
    connect(cableList_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        readOptions();
        model_->chooseCable(index);
        useCableOption_->setChecked(true);
    });
    optionsFrame_->hide();
}

void ImportWindow::buildView() {
    quadrupolesButton_ = pushOption("Quadrupoles", "OptQuad", viewFrame_);
    electrodesButton_ = pushOption("Electrodes", "optElect", viewFrame_);
    view3dButton_ = pushOption("3D View", "opt3dview", viewFrame_);
    connect(quadrupolesButton_, &QPushButton::clicked, this, &ImportWindow::showQuadrupoles);
    connect(electrodesButton_, &QPushButton::clicked, this, &ImportWindow::showElectrodes);
    connect(view3dButton_, &QPushButton::clicked, this, &ImportWindow::show3dView);

    quad_ = new quarvo::GridView(model_->qc.quadGrid, viewFrame_);
    quad_->setObjectName("flxgrdQuad");
    // Eighteen columns: those without a width of their own (the ID, V, I, K and Rho) take the width of their
    // values, so that the whole row fits the table at the workspace's usual size.
    quad_->setFitUnsizedColumns(true);
    quad_->setHeadersFit(true); // a large font widens the sized columns to their headers
    elec_ = new quarvo::GridView(model_->qc.elecGrid, viewFrame_);
    elec_->setObjectName("flxgrdElec");
    elec_->setHeadersFit(true);
    applyElectrodeTableLook(elec_, model_->qc.elecGrid);
    buildElectrodeEditing();
    scroll_ = new QScrollBar(Qt::Vertical, viewFrame_);
    scroll_->setObjectName("VScrQuad");
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (writing_ || detached_)
            return;
        model_->qc.setScrollPosition(value);
        model_->qc.buildPage();
    });
    ipWindowList_ = new QComboBox(viewFrame_);
    ipWindowList_->setObjectName("cmbIP");
    ipWindowList_->setMinimumWidth(kIpListWidth);
    ipWindowLabel_ = new QLabel("Select IP window to display:", viewFrame_);
    ipWindowLabel_->setObjectName("lblIPWind");
    // The IP window's choice belongs to the quadrupole view; in the others its place stays empty, so that
    // the views start at one height.
    for (QWidget *w : {static_cast<QWidget *>(ipWindowList_), static_cast<QWidget *>(ipWindowLabel_)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    connect(ipWindowList_, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (writing_ || detached_)
            return;
        model_->qc.ipText = ipWindowList_->currentText().toStdString();
        model_->qc.buildPage();
    });
    buildPicturePage();
    buildImportPanel();

    // The panels whose commands other parts of the program provide.
    managerPanel_ = new TaskPanel(kManagerLook, viewFrame_);
    buildElectrodeManager(managerPanel_);
    removalPanel_ = new TaskPanel(kRemovalLook, viewFrame_);
    savePanel_ = new TaskPanel(kSaveLook, viewFrame_);
}

void ImportWindow::buildPicturePage() {
    // The sensitivity panel: the datum picked in the quadrupole list is the quadrupole to compute, by its
    // own place in the project. It stands under the list, which takes two fifths of the picture's width.
    sensitivity_ = new runs::SensitivityPanel(session_, viewFrame_);
    view3d_ = new view3d::Panel(session_, viewFrame_, sensitivity_);
    qList_ = view3d_->list();
    connect(view3d_, &view3d::Panel::datumPicked, sensitivity_, &runs::SensitivityPanel::chooseQuadrupole);
    connect(sensitivity_, &runs::SensitivityPanel::selectLine, this, [this](int quadrupole) {
        // Enter in the panel's box picks that quadrupole's line: the number is the quadrupole's own place in
        // the project, as a pick hands it on, whatever slab the list shows.
        view3d_->selectDatum(quadrupole);
    });

    // Without the list the sensitivity panel under it goes too.
    connect(view3d_, &view3d::Panel::listShown, this, [this](bool shown) {
        if (!shown)
            sensitivity_->hide();
    });
}

void ImportWindow::buildImportPanel() {
    importPanel_ = new TaskPanel(kImportLook, viewFrame_);
    QWidget *import = importPanel_;
    auto *lblImport = new shell::LinkLabel("Import field data", 0x008000, import);
    lblImport->setObjectName("lblImport");
    atLeast(lblImport, 113, kBandHeight);
    lblImport->clicked = [this] { importClicked(); };
    auto *cmdImport = new QToolButton(import);
    cmdImport->setObjectName("cmdImport");
    cmdImport->setFixedSize(kBandHeight, kBandHeight);
    cmdImport->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // Disabled (a loaded data set takes no instrument import) it turns grey like any unavailable button.
    cmdImport->setStyleSheet("QToolButton { background: rgb(0, 128, 0); border: 1px solid rgb(0, 80, 0); }"
                             "QToolButton:disabled { background: rgb(212, 208, 200); border: 1px solid "
                             "rgb(160, 160, 160); }");
    cmdImport->setToolTip("Load electrodes, quadrupoles and field data");
    connect(cmdImport, &QToolButton::clicked, this, &ImportWindow::importClicked);
    auto *lblFormat = new QLabel("File format:", import);
    lblFormat->setObjectName("lblFileFormat");
    atLeast(lblFormat, 0, kCaptionHeight);
    fileFormatList_ = new QComboBox(import);
    fileFormatList_->setObjectName("cmbFileFormat");
    fileFormatList_->setEditable(true);
    for (const std::string &format : fieldimport::fileFormats())
        fileFormatList_->addItem(QString::fromStdString(format));
    fileFormatList_->setCurrentIndex(0);
    fileFormatList_->setMinimumHeight(25);
    // The panel keeps its design width; the list's longest entry shows when it opens.
    fileFormatList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fileFormatList_->setMinimumContentsLength(8);
    auto *lblLoaded = new QLabel("Loaded cables/files:", import);
    lblLoaded->setObjectName("lblLoadedFiles");
    atLeast(lblLoaded, 0, kCaptionHeight);
    filesBox_ = new QPlainTextEdit(import);
    filesBox_->setObjectName("txtFiles");
    filesBox_->setReadOnly(true);
    filesBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    filesBox_->setMinimumHeight(30);

    auto *importColumn = importPanel_->column();
    auto *importRow = new QHBoxLayout;
    importRow->addWidget(lblImport);
    importRow->addStretch(1);
    importRow->addWidget(cmdImport);
    importColumn->addSpacing(14);
    importColumn->addLayout(importRow);
    importColumn->addSpacing(7);
    importColumn->addWidget(lblFormat);
    importColumn->addWidget(fileFormatList_);
    importColumn->addSpacing(7);
    importColumn->addWidget(lblLoaded);
    importColumn->addWidget(filesBox_, 1);
    importColumn->addSpacing(11);
}

void ImportWindow::closeEvent(QCloseEvent *event) {
    // The window's own close box (its frame in the main window's area forwards it as a close from code)
    // asks the project-quit question; the project's closing detaches the window first and then lets it go.
    // Without a main window to ask there is no project to quit, so the window only goes.
    if (detached_ || !session_.isOpen() || !host_) {
        model_->erase();
        event->accept();
        return;
    }
    event->ignore();
    host_->closeProject(); // on Yes it closes this window from code
}

void ImportWindow::showView(ScheduleView view) {
    view_ = view;
    views_->setCurrentIndex(static_cast<int>(view));
    const bool quad = view == ScheduleView::Quadrupoles, elec = view == ScheduleView::Electrodes;
    ipWindowList_->setVisible(quad);
    ipWindowLabel_->setVisible(quad);
    // The 3D view has no task panels; the others share the bad-data and saving panels.
    panelRow_->setVisible(quad || elec);
    leftPanels_->setCurrentWidget(elec ? managerPanel_ : importPanel_);
    view3d_->showList(view3d_->listChecked());
    sensitivity_->setVisible(false);
    (quad ? quadrupolesButton_ : elec ? electrodesButton_ : view3dButton_)->setChecked(true);
}

void ImportWindow::showQuadrupoles() {
    showView(ScheduleView::Quadrupoles);
    if (!detached_ && session_.project().nQuad > 0)
        model_->qc.buildPage();
}

void ImportWindow::showMergedDataSet() {
    if (detached_)
        return;
    setWindowTitle(fieldimport::kMergedDataSet);
    importPanel_->setEnabled(false); // with every control in it
    // The main window opens the workspace as a click on the data set's tree item does, in its place.
    if (host_ && host_->openDataSet(fieldimport::kMergedDataSet))
        return;
    show();
}

void ImportWindow::buildElectrodeEditing() {
    // Owned by the table it edits.
    new ElectrodeTableEditing(elec_, model_->electrodeEditor(session_.prompt()),
                              [this](const fieldimport::EditOutcome &outcome) {
                                  if (detached_)
                                      return;
                                  quarvo::BusyCursor busy;
                                  model_->electrodesEdited(outcome);
                              });
}

qc::QcForm &ImportWindow::tableState() {
    return model_->qc;
}

void ImportWindow::fillRemovalPanel(QWidget *controls) {
    removalPanel_->fill(controls);
}

void ImportWindow::fillSavePanel(QWidget *controls) {
    savePanel_->fill(controls);
}

void ImportWindow::onQuadrupoleOption(std::function<void()> shown) {
    connect(quadrupolesButton_, &QPushButton::clicked, this, [shown = std::move(shown)] { shown(); });
}

void ImportWindow::showElectrodes() {
    showView(ScheduleView::Electrodes);
}

void ImportWindow::show3dView() {
    showView(ScheduleView::Picture3d);
    view3d_->open3dView();
}

void ImportWindow::showSensitivityPanel() {
    if (detached_ || session_.project().nElec == 0)
        return;
    show3dView();
    view3d_->showList(true);
    sensitivity_->show();
}

void ImportWindow::importClicked() {
    if (detached_)
        return;
    chain_.start(fileFormatList_->currentText().toStdString(), *model_,
                 {session_.prompt(), session_.dialog(), session_.starter(), session_.log(),
                  session_.services().programFolder});
}

void ImportWindow::readOptions() {
    fieldimport::ImportingOptions &o = model_->options;
    o.cableName = cableNameBox_->text().toStdString();
    o.newCable = newCableOption_->isChecked();
    o.cableIndex = cableList_->currentIndex();
    if (o.cableIndex >= 0 && cableList_->currentText() != cableList_->itemText(o.cableIndex))
        o.cableIndex = -1;
    o.append = appendBox_->isChecked();
    fieldimport::RemoteBox *boxes[] = {&o.current, &o.second};
    for (int set = 0; set < 2; ++set)
        for (int a = 0; a < 3; ++a)
            boxes[set]->xyz[static_cast<std::size_t>(a)] =
                remoteCoordinateBoxes_[set][a]->text().toStdString();
}

void ImportWindow::writeOptions() {
    const fieldimport::ImportingOptions &o = model_->options;
    cableNameBox_->setText(QString::fromStdString(o.cableName));
    (o.newCable ? newCableOption_ : useCableOption_)->setChecked(true);
    useCableOption_->setEnabled(o.useCableEnabled);
    cableList_->setEnabled(o.useCableEnabled);
    appendBox_->setEnabled(o.useCableEnabled);
    appendBox_->setChecked(o.append);
    cableList_->clear();
    for (const std::string &name : o.cables)
        cableList_->addItem(QString::fromStdString(name));
    if (o.cableIndex >= 0 && o.cableIndex < cableList_->count())
        cableList_->setCurrentIndex(o.cableIndex);
    else
        cableList_->setEditText(fieldimport::kSelectCableText);
    const fieldimport::RemoteBox *boxes[] = {&o.current, &o.second};
    for (int set = 0; set < 2; ++set) {
        remoteLabels_[set]->setText(QString::fromStdString(boxes[set]->caption));
        remoteLabels_[set]->setVisible(boxes[set]->visible);
        for (int a = 0; a < 3; ++a) {
            remoteCoordinateLabels_[set][a]->setVisible(boxes[set]->visible);
            remoteCoordinateBoxes_[set][a]->setVisible(boxes[set]->visible);
            remoteCoordinateBoxes_[set][a]->setText(
                QString::fromStdString(boxes[set]->xyz[static_cast<std::size_t>(a)]));
        }
    }
}

void ImportWindow::refresh() {
    if (detached_)
        return;
    writing_ = true;
    const bool temp = model_->tempShown;
    const bool wasTemp = scheduleFrame_->isVisible();
    // The frame that goes is hidden first: showing a frame lays the window out at once, and with both shown
    // it would ask for the room of both. A control of it that has the focus, or gets it back when a dialog
    // closes, would pass the focus down the chain, where the next shown control may be another window's (in
    // the main window they share one): the window holds the focus meanwhile and hands it to the first control
    // of the frame that comes.
    QWidget *going = temp ? static_cast<QWidget *>(viewFrame_) : tempArea_;
    QWidget *coming = temp ? tempArea_ : static_cast<QWidget *>(viewFrame_);
    const bool focusGoes = going->isVisible() && going->isAncestorOf(window()->focusWidget());
    if (focusGoes)
        setFocus(Qt::OtherFocusReason);
    going->hide();
    scheduleFrame_->setVisible(temp);
    optionsFrame_->setVisible(temp);
    coming->show();
    if (focusGoes)
        focusNextChild();
    toolsFrame_->setVisible(model_->toolsShown);
    if (temp && !wasTemp)
        writeOptions();
    filesBox_->setPlainText(QString::fromStdString(model_->loadedFiles).replace("\r\n", "\n"));
    const auto &qc = model_->qc;
    scroll_->setRange(1, std::max(1, qc.scrollMax));
    scroll_->setValue(qc.scrollPos);
    scroll_->setPageStep(qc::kPageRows);
    ipWindowList_->clear();
    for (const std::string &w : qc.ipList.empty() ? std::vector<std::string>{"IP1"} : qc.ipList)
        ipWindowList_->addItem(QString::fromStdString(w));
    ipWindowList_->setCurrentText(QString::fromStdString(qc.ipText));
    writing_ = false;
}

void ImportWindow::mergeClicked() {
    if (detached_)
        return;
    readOptions();
    fieldimport::MergeResult result;
    {
        quarvo::BusyCursor busy;
        result = model_->merge(session_.prompt());
    }
    if (result.status == fieldimport::MergeStatus::Merged)
        showQuadrupoles();
}

void ImportWindow::cancelClicked() {
    model_->cancel();
    showQuadrupoles();
}

void ImportWindow::afterMerge() {
    // The data set comes alive: the quality-control items of the tree become clickable and the views
    // follow. Imports accumulate: the tree gets no data-set item and "Import field data" stays open.
    session_.instrumentImportMerged();
    session_.notify(shell::SessionEvent::SettingsChanged);
}

// ---------------------------------------------------------------------------------------------------------
// The electrode manager: duplicated electrodes and rototranslation.

namespace {

constexpr int kManagerBoxHeight = 19, kManagerFrameWidth = 145, kManagerLinkWidth = 104;

QToolButton *panelButton(const char *name, const QString &tip, QStyle::StandardPixmap picture,
                         QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(picture));
    b->setStyleSheet("QToolButton { background: rgb(0, 128, 0); border: 1px solid rgb(0, 80, 0); }");
    b->setToolTip(tip);
    return b;
}

// A box of the manager: it takes the width its frame leaves.
QLineEdit *managerBox(const char *name, const char *text, QWidget *parent) {
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setFixedHeight(std::max(kManagerBoxHeight, box->fontMetrics().height() + 5));
    return box;
}

QLabel *managerLabel(const char *name, const QString &text, QWidget *parent, int width) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    atLeast(label, width);
    return label;
}

// A command of a frame: its link label, and the button at the right that does the same.
QHBoxLayout *commandRow(QWidget *label, QWidget *button) {
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(button);
    return row;
}

} // namespace

void ImportWindow::buildElectrodeManager(TaskPanel *manager) {
    auto *dupl = new QGroupBox("Duplicated electrodes", manager);
    dupl->setObjectName("frmRemoveElec");
    // As designed where its title fits; the style would ask for more room.
    dupl->setMinimumWidth(
        std::max(kManagerFrameWidth, dupl->fontMetrics().horizontalAdvance(dupl->title()) + 20));
    auto *lblDupl = new shell::LinkLabel("Remove duplicates", 0x008000, dupl);
    lblDupl->setObjectName("lblDuplElec");
    atLeast(lblDupl, kManagerLinkWidth, kBandHeight);
    lblDupl->clicked = [this] { duplicatesClicked(); };
    auto *cmdDupl = panelButton("cmdDuplElec", "Remove duplicated electrodes on the basis of coordinates",
                                QStyle::SP_TrashIcon, dupl);
    cmdDupl->setFixedSize(kBandHeight, kBandHeight);
    connect(cmdDupl, &QToolButton::clicked, this, &ImportWindow::duplicatesClicked);
    auto *lblTolerance = managerLabel("lblTableConv", "Toler.", dupl, 40);
    toleranceBox_ = managerBox("txtdTol", "0.000001", dupl);
    auto *duplLayout = new QGridLayout(dupl);
    duplLayout->setContentsMargins(6, 0, 6, 2);
    duplLayout->setSpacing(3);
    duplLayout->addLayout(commandRow(lblDupl, cmdDupl), 0, 0, 1, 2);
    duplLayout->addWidget(lblTolerance, 1, 0);
    duplLayout->addWidget(toleranceBox_, 1, 1);

    auto *rot = new QGroupBox("Rototraslation", manager);
    rot->setObjectName("frmRotation");
    rot->setMinimumWidth(
        std::max(kManagerFrameWidth, rot->fontMetrics().horizontalAdvance(rot->title()) + 20));
    auto *rotLayout = new QGridLayout(rot);
    rotLayout->setContentsMargins(6, 0, 6, 2);
    rotLayout->setHorizontalSpacing(0);
    rotLayout->setVerticalSpacing(2);
    rotLayout->setColumnStretch(1, 40); // the shift boxes and the angle column share the width as designed
    rotLayout->setColumnStretch(3, 47);
    const char *axes[] = {"X(m)", "Y(m)", "Z(m)"};
    const char *labelNames[] = {"lblX", "lblY", "lblZ"};
    const char *boxNames[] = {"txtX", "txtY", "txtZ"};
    for (int a = 0; a < 3; ++a) {
        rotLayout->addWidget(managerLabel(labelNames[a], axes[a], rot, 36), a, 0);
        shiftBoxes_[a] = managerBox(boxNames[a], "0", rot);
        rotLayout->addWidget(shiftBoxes_[a], a, 1);
    }
    rotLayout->setColumnMinimumWidth(2, 8);
    rotLayout->addWidget(managerLabel("lblAngle", "Angle", rot, 47), 0, 3);
    angleBox_ = managerBox("txtAngle", "0", rot);
    rotLayout->addWidget(angleBox_, 1, 3);
    radiansBox_ = new QCheckBox("rad", rot);
    radiansBox_->setObjectName("chkRad");
    rotLayout->addWidget(radiansBox_, 2, 3);
    auto *lblModify = new shell::LinkLabel("Modify", 0x008000, rot);
    lblModify->setObjectName("lblModify");
    atLeast(lblModify, kManagerLinkWidth, kBandHeight);
    lblModify->clicked = [this] { modifyClicked(); };
    auto *cmdModify =
        panelButton("cmdModify", "Rotate and/or shift electrodes", QStyle::SP_BrowserReload, rot);
    cmdModify->setFixedSize(kBandHeight, kBandHeight);
    connect(cmdModify, &QToolButton::clicked, this, &ImportWindow::modifyClicked);
    rotLayout->addLayout(commandRow(lblModify, cmdModify), 3, 0, 1, 4);

    auto *column = manager->column();
    column->addSpacing(5);
    column->addWidget(dupl);
    column->addSpacing(6);
    column->addWidget(rot);
    column->addStretch(1);
}

void ImportWindow::duplicatesClicked() {
    if (detached_)
        return;
    quarvo::BusyCursor busy;
    const fieldimport::DuplicateResult r = fieldimport::removeDuplicatesCommand(
        *model_, toleranceBox_->text().toStdString(), session_.prompt(),
        [this](const std::string &caption, const std::string &message, const std::string &listing,
               const std::string &question) {
            return shell::askMessages(this, caption, message, listing, question,
                                      session_.project().messagesAnswer) != 0;
        },
        [this] { session_.notify(shell::SessionEvent::DataSetLoaded); });
    session_.log().appendToLog(r.progressLine);
    showElectrodes();
}

void ImportWindow::modifyClicked() {
    if (detached_)
        return;
    fieldimport::RotationBoxes boxes;
    boxes.x = shiftBoxes_[0]->text().toStdString();
    boxes.y = shiftBoxes_[1]->text().toStdString();
    boxes.z = shiftBoxes_[2]->text().toStdString();
    boxes.angle = angleBox_->text().toStdString();
    boxes.radians = radiansBox_->checkState() != Qt::Unchecked;
    fieldimport::rotateCommand(*model_, boxes, session_.prompt(),
                               [this] { session_.notify(shell::SessionEvent::DataSetLoaded); });
    session_.notify(shell::SessionEvent::SettingsChanged);
}

// ---------------------------------------------------------------------------------------------------------

void ImportWorkspaceHandle::attach(shell::WorkspaceHost *host) {
    if (window_)
        window_->setHost(host);
}

void ImportWorkspaceHandle::selectQuadrupoleView() {
    if (window_)
        window_->showQuadrupoles();
}

void ImportWorkspaceHandle::select3dView() {
    if (window_)
        window_->show3dView();
}

void ImportWorkspaceHandle::selectElectrodeView() {
    if (window_)
        window_->showElectrodes();
}

void ImportWorkspaceHandle::showSensitivity() {
    if (window_)
        window_->showSensitivityPanel();
}

std::unique_ptr<shell::ImportWorkspace> makeImportWorkspace(shell::ProjectSession &session) {
    auto *window = new ImportWindow(session);
    QPointer<ImportWindow> guarded(window);
    registerDataMerge(session, [guarded] {
        if (guarded)
            guarded->showMergedDataSet();
    });
    return std::make_unique<ImportWorkspaceHandle>(window);
}

} // namespace fieldimportui
