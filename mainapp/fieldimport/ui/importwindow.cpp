#include "mainapp/fieldimport/ui/importwindow.h"

#include "mainapp/fieldimport/electrodemanager.h"
#include "mainapp/fieldimport/textreaders.h"

#include "mainapp/runs/ui/sensitivitypanel.h"

#include "mainapp/fieldimport/dispatch.h"
#include "mainapp/fieldimport/layout.h"
#include "mainapp/fieldimport/ui/bindialog.h"
#include "mainapp/fieldimport/ui/datamergewindow.h"
#include "mainapp/fieldimport/ui/electrodetable.h"
#include "mainapp/fieldimport/ui/placeslayout.h"
#include "mainapp/project/loading.h"
#include "mainapp/shell/ui/linklabel.h"
#include "mainapp/shell/ui/messages.h"
#include "mainapp/view3d/ui/canvas.h"
#include "mainapp/view3d/ui/panel.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"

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
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace fieldimportui {

namespace {

const QColor kGreen(0, 128, 0), kNavy(0, 0, 128), kDarkRed(192, 0, 0);
constexpr int kTwips = 15;

int px(double twips) {
    return static_cast<int>(std::lround(twips / kTwips));
}

QRect rectOf(const fieldimport::Box &b) {
    return QRect(px(b.left), px(b.top), px(b.width), px(b.height));
}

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
QPushButton *pushOption(const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    return b;
}

// A panel's header: its title on a band of the panel's colour, and a line of that colour under the band that
// runs on to `lineEnd` pixels.
class PanelHeader : public QWidget {
public:
    PanelHeader(QLabel *title, QColor colour, int lineEnd, QWidget *parent)
        : QWidget(parent), title_(title), colour_(colour), lineEnd_(lineEnd) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0); // the line runs along the band's foot
        row->setSpacing(0);
        row->addWidget(title);
        row->addStretch(1);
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

// A control of the resize rule: the name the rule places it by, and the widget.
struct Placed {
    const char *name;
    QWidget *widget;
};

// A row of controls side by side at their design places, each widened to what its text needs; a control that
// grows pushes those after it to the right.
void fitRow(QMap<QString, QRect> &places, std::initializer_list<Placed> row) {
    int right = -1;
    for (const auto &[name, widget] : row) {
        QRect &r = places[name];
        const QSize need = widget->sizeHint();
        r.setWidth(std::max(r.width(), need.width()));
        r.setHeight(std::max(r.height(), need.height()));
        if (right >= 0 && r.left() < right + 3)
            r.moveLeft(right + 3);
        right = r.right();
    }
}

// Frames side by side, each widened and raised to what `need` answers for it and pushed right past the one
// before it by `gap`; all end at one common top, which is answered.
int fitFramesUpwards(QMap<QString, QRect> &places, std::initializer_list<Placed> frames, int gap,
                     const std::function<QSize(QWidget *)> &need) {
    int right = -1, top = places[frames.begin()->name].top();
    for (const auto &[name, widget] : frames) {
        QRect &r = places[name];
        const QSize size = need(widget);
        r.setWidth(std::max(r.width(), size.width()));
        if (right >= 0 && r.left() < right + gap)
            r.moveLeft(right + gap);
        right = r.right();
        r.setTop(std::min(r.top(), r.bottom() + 1 - size.height()));
        top = std::min(top, r.top());
    }
    for (const Placed &frame : frames)
        places[frame.name].setTop(top);
    return top;
}

// Controls below a row that grew start under it, shortened by as much.
void startBelow(QMap<QString, QRect> &places, int top, std::initializer_list<const char *> names) {
    for (const char *name : names) {
        QRect &r = places[name];
        if (r.top() < top)
            r.setTop(top);
    }
}

// Controls above panels that grew upwards end above them, shortened by as much.
void endAbove(QMap<QString, QRect> &places, int bottom, std::initializer_list<const char *> names) {
    for (const char *name : names) {
        QRect &r = places[name];
        if (r.bottom() > bottom)
            r.setBottom(bottom);
    }
}

} // namespace

ImportWindow::ImportWindow(shell::ProjectSession &session, QWidget *parent)
    : QWidget(parent), session_(session),
      model_(std::make_unique<fieldimport::ImportWorkspaceModel>(session.project(), &session.prompt())) {
    setObjectName("ImportSyscal");
    setWindowTitle("Import Field Data");
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
    QFont f("Verdana");
    f.setPointSizeF(8.25);
    setFont(f);
    resize(px(15630), px(11490));
    build();
    model_->merged = [this](const std::string &) { afterMerge(); };
    arrangement = fieldimport::programArrangement();
    textReader = fieldimport::textReaderFor;
    model_->changed = [this] { refresh(); };
    showBinDialog = [this] {
        BinFileDialog dialog(
            session_, binState_,
            [this](const fieldimport::BinImportRequest &request) {
                return model_->importBinFile(request, arrangement, session_.log(), session_.prompt());
            },
            this);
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

QWidget *ImportWindow::panel(const QString &name, const QString &header, QColor colour, int lineEnd) {
    auto *p = new QWidget(viewFrame_);
    p->setObjectName(name);
    auto *title = new QLabel(header);
    title->setObjectName(name == "frmImport"        ? "lblSyscal"
                         : name == "frmRenumber"    ? "lblRenumber"
                         : name == "frmCoordinates" ? "lblBadData"
                                                    : "lblSaveSchd");
    title->setAlignment(Qt::AlignCenter);
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(pal);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    const int widths[] = {1935, 1695, 2775, 1455};
    const int which = name == "frmImport" ? 0 : name == "frmRenumber" ? 1 : name == "frmCoordinates" ? 2 : 3;
    // The band is as wide as its design or as its text needs, whichever is more.
    atLeast(title, px(widths[which]), px(255));
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *band = new PanelHeader(title, colour, px(lineEnd), p);
    band->setObjectName(name + "Header");
    band->adjustSize(); // at the panel's top left; a panel laid out here takes it into its column
    return p;
}

void ImportWindow::build() {
    viewFrame_ = new QGroupBox("Current Schedule", this);
    viewFrame_->setObjectName("frmView");
    buildView();
    buildTemp();
    buildOptions();
    toolsFrame_ = new QGroupBox("Tools", this);
    toolsFrame_->setObjectName("frmDo");

    // The frames and what the resize rule places in them follow the window's size.
    auto *frames = new PlacesLayout(this, [this] { return places(); });
    auto *tempPlaces = new PlacesLayout(scheduleFrame_, [this] { return places(); });
    viewPlaces_ = new PlacesLayout(viewFrame_, [this] { return places(); });
    for (const auto &[name, widget] : {Placed{"frmDo", toolsFrame_}, Placed{"frmImportingOpt", optionsFrame_},
                                       Placed{"frmTemp", scheduleFrame_}, Placed{"frmView", viewFrame_}})
        frames->addNamed(name, widget);
    for (const auto &[name, widget] :
         {Placed{"OptTempQuad", tempQuadrupolesButton_}, Placed{"flxgrdTempE", tempElectrodeGrid_},
          Placed{"flxgrdTempQ", tempQuadrupoleGrid_}, Placed{"optTempElect", tempElectrodesButton_}})
        tempPlaces->addNamed(name, widget);
    for (const auto &[name, widget] :
         {Placed{"CoordPic", view3d_->canvas()}, Placed{"OptQuad", quadrupolesButton_},
          Placed{"QList", qList_}, Placed{"VScrQuad", scroll_}, Placed{"cmbIP", ipWindowList_},
          Placed{"flxgrdElec", elec_}, Placed{"flxgrdQuad", quad_}, Placed{"frmCoordinates", removalPanel_},
          Placed{"frmImport", importPanel_}, Placed{"frmModify", savePanel_},
          Placed{"frmOpt", view3d_->viewFrame()}, Placed{"frmRenumber", managerPanel_},
          Placed{"frmSel", view3d_->selectionFrame()}, Placed{"frmSensitivity", sensitivity_},
          Placed{"lblIPWind", ipWindowLabel_}, Placed{"opt3dview", view3dButton_},
          Placed{"optElect", electrodesButton_}})
        viewPlaces_->addNamed(name, widget);
}

void ImportWindow::buildTemp() {
    scheduleFrame_ = new QGroupBox("Temp Schedule", this);
    scheduleFrame_->setObjectName("frmTemp");
    QFont bold = scheduleFrame_->font();
    bold.setPointSize(8);
    bold.setBold(true);
    scheduleFrame_->setFont(bold);
    tempElectrodesButton_ = pushOption("Electrodes", scheduleFrame_);
    tempElectrodesButton_->setObjectName("optTempElect");
    tempQuadrupolesButton_ = pushOption("Field Data", scheduleFrame_);
    tempQuadrupolesButton_->setObjectName("OptTempQuad");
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
    quadrupolesButton_ = pushOption("Quadrupoles", viewFrame_);
    quadrupolesButton_->setObjectName("OptQuad");
    electrodesButton_ = pushOption("Electrodes", viewFrame_);
    electrodesButton_->setObjectName("optElect");
    view3dButton_ = pushOption("3D View", viewFrame_);
    view3dButton_->setObjectName("opt3dview");
    connect(quadrupolesButton_, &QPushButton::clicked, this, &ImportWindow::showQuadrupoles);
    connect(electrodesButton_, &QPushButton::clicked, this, &ImportWindow::showElectrodes);
    connect(view3dButton_, &QPushButton::clicked, this, &ImportWindow::show3dView);

    quad_ = new quarvo::GridView(model_->qc.quadGrid, viewFrame_);
    quad_->setObjectName("flxgrdQuad");
    // Eighteen columns: those without a width of their own (the ID, V, I, K and Rho) take the width of their
    // values, so that the whole row fits the table at the workspace's usual size.
    quad_->setFitUnsizedColumns(true);
    elec_ = new quarvo::GridView(model_->qc.elecGrid, viewFrame_);
    elec_->setObjectName("flxgrdElec");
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
    ipWindowLabel_ = new QLabel("Select IP window to display:", viewFrame_);
    ipWindowLabel_->setObjectName("lblIPWind");
    connect(ipWindowList_, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (writing_ || detached_)
            return;
        model_->qc.ipText = ipWindowList_->currentText().toStdString();
        model_->qc.buildPage();
    });

    // The 3D view: its picture, quadrupole list and frames are placed by this window's layout.
    view3d_ = new view3d::Panel(session_, viewFrame_, view3d::Panel::Placement::InHost);
    // Its parts live in this frame; the empty panel itself must not take the clicks meant for the view
    // buttons.
    view3d_->setAttribute(Qt::WA_TransparentForMouseEvents);
    qList_ = view3d_->list();
    // Without the list the sensitivity panel under it goes too.
    connect(view3d_, &view3d::Panel::listShown, this, [this](bool shown) {
        if (!shown)
            sensitivity_->hide();
        applyLayout();
    });
    // The sensitivity panel: the datum picked in the quadrupole list is the quadrupole to compute, by its
    // own place in the project.
    sensitivity_ = new runs::SensitivityPanel(session_, viewFrame_);
    connect(view3d_, &view3d::Panel::datumPicked, sensitivity_, &runs::SensitivityPanel::chooseQuadrupole);
    connect(sensitivity_, &runs::SensitivityPanel::selectLine, this, [this](int quadrupole) {
        // Enter in the panel's box picks that quadrupole's line: the number is the quadrupole's own place in
        // the project, as a pick hands it on, whatever slab the list shows.
        view3d_->selectDatum(quadrupole);
    });
    qList_->lower();

    // The import panel.
    QWidget *import = importPanel_ = panel("frmImport", "IMPORT FIELD DATA", kGreen, 2520);
    auto *lblImport = new shell::LinkLabel("Import field data", 0x008000, import);
    lblImport->setObjectName("lblImport");
    atLeast(lblImport, px(1695), px(255));
    lblImport->clicked = [this] { importClicked(); };
    auto *cmdImport = new QToolButton(import);
    cmdImport->setObjectName("cmdImport");
    cmdImport->setFixedSize(px(255), px(255));
    cmdImport->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // Disabled (a loaded data set takes no instrument import) it turns grey like any unavailable button.
    cmdImport->setStyleSheet("QToolButton { background: rgb(0, 128, 0); border: 1px solid rgb(0, 80, 0); }"
                             "QToolButton:disabled { background: rgb(212, 208, 200); border: 1px solid "
                             "rgb(160, 160, 160); }");
    cmdImport->setToolTip("Load electrodes, quadrupoles and field data");
    connect(cmdImport, &QToolButton::clicked, this, &ImportWindow::importClicked);
    auto *lblFormat = new QLabel("File format:", import);
    lblFormat->setObjectName("lblFileFormat");
    atLeast(lblFormat, 0, px(240));
    fileFormatList_ = new QComboBox(import);
    fileFormatList_->setObjectName("cmbFileFormat");
    fileFormatList_->setEditable(true);
    for (const std::string &format : fieldimport::fileFormats())
        fileFormatList_->addItem(QString::fromStdString(format));
    fileFormatList_->setCurrentIndex(0);
    fileFormatList_->setMinimumHeight(px(315) + 4);
    // The panel keeps its design width; the list's longest entry shows when it opens.
    fileFormatList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fileFormatList_->setMinimumContentsLength(8);
    auto *lblLoaded = new QLabel("Loaded cables/files:", import);
    lblLoaded->setObjectName("lblLoadedFiles");
    atLeast(lblLoaded, 0, px(240));
    filesBox_ = new QPlainTextEdit(import);
    filesBox_->setObjectName("txtFiles");
    filesBox_->setReadOnly(true);
    filesBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    filesBox_->setMinimumHeight(30);

    auto *importColumn = panelColumn(import);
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

    // The panels whose commands other parts of the program provide.
    managerPanel_ = panel("frmRenumber", "ELECT. MANAGER", kGreen, 2520);
    buildElectrodeManager(managerPanel_);
    removalPanel_ = panel("frmCoordinates", "REMOVE BAD DATA POINTS", kDarkRed, 4320);
    savePanel_ = panel("frmModify", "SAVE DATA", kNavy, 2400);
}

QMap<QString, QRect> ImportWindow::places() const {
    fieldimport::LayoutInput in;
    in.width = width() * kTwips;
    in.height = height() * kTwips;
    in.sensitivityShown = sensitivity_->isVisible();
    in.quadListShown = view_ == ScheduleView::Picture3d && view3d_->listChecked();
    QMap<QString, QRect> places;
    for (const auto &[name, box] : fieldimport::importLayout(in))
        places[QString::fromStdString(name)] = rectOf(box);
    fitToText(places);
    return places;
}

void ImportWindow::fitToText(QMap<QString, QRect> &places) const {
    // The option buttons over the grids; the grids start under them.
    fitRow(places, {{"optTempElect", tempElectrodesButton_}, {"OptTempQuad", tempQuadrupolesButton_}});
    startBelow(places, places["OptTempQuad"].bottom() + 4, {"flxgrdTempQ", "flxgrdTempE"});
    fitRow(places,
           {{"OptQuad", quadrupolesButton_}, {"optElect", electrodesButton_}, {"opt3dview", view3dButton_}});
    // The IP window list keeps its right edge, its label the gap before it.
    QRect &ip = places["cmbIP"], &ipLabel = places["lblIPWind"];
    const int gap = ip.left() - ipLabel.right();
    const QSize ipNeed = ipWindowList_->sizeHint(), labelNeed = ipWindowLabel_->sizeHint();
    ip.setLeft(std::min(ip.left(), ip.right() + 1 - ipNeed.width()));
    ip.setHeight(std::max(ip.height(), ipNeed.height()));
    ipLabel.moveRight(std::min(ipLabel.right(), ip.left() - gap));
    ipLabel.setLeft(std::min(ipLabel.left(), ipLabel.right() + 1 - labelNeed.width()));
    ipLabel.setHeight(std::max(ipLabel.height(), labelNeed.height()));
    const int underButtons = std::max({places["opt3dview"].bottom(), ip.bottom(), ipLabel.bottom()}) + 4;
    startBelow(places, underButtons, {"flxgrdQuad", "VScrQuad", "flxgrdElec", "CoordPic", "QList"});

    // The panels under the grids: as wide and tall as their contents need, side by side, growing upwards;
    // the grids end above them.
    const int panelGap = places["frmImport"].top() - places["flxgrdQuad"].bottom();
    const int top = fitFramesUpwards(
        places, {{"frmImport", importPanel_}, {"frmCoordinates", removalPanel_}, {"frmModify", savePanel_}},
        8, [&](QWidget *panel) {
            QSize need = panel->minimumSizeHint();
            if (QWidget *header = panel->findChild<QWidget *>(panel->objectName() + "Header")) {
                need.setWidth(std::max(need.width(), static_cast<PanelHeader *>(header)->titleWidth()));
                // A panel whose controls another part of the program lays out keeps them under its header,
                // however tall a larger font makes it.
                QLayout *inner = panel->layout();
                if (inner && inner->indexOf(header) < 0 &&
                    inner->contentsMargins().top() < header->height() + 2) {
                    QMargins margins = inner->contentsMargins();
                    margins.setTop(header->height() + 2);
                    inner->setContentsMargins(margins);
                    need = need.expandedTo(panel->minimumSizeHint());
                }
            }
            if (panel == importPanel_)
                need = need.expandedTo(managerPanel_->minimumSizeHint());
            return need;
        });
    places["frmRenumber"] = places["frmImport"];
    endAbove(places, top - panelGap, {"flxgrdQuad", "VScrQuad", "flxgrdElec"});

    // The 3D view's two frames under its picture.
    const int viewTop =
        fitFramesUpwards(places, {{"frmSel", view3d_->selectionFrame()}, {"frmOpt", view3d_->viewFrame()}}, 4,
                         [](QWidget *frame) { return frame->minimumSizeHint(); });
    endAbove(places, viewTop - 2, {"CoordPic", "QList"});

    // The importing options as tall as their rows need.
    QRect &options = places["frmImportingOpt"];
    options.setHeight(std::max(options.height(), optionsFrame_->minimumSizeHint().height()));
}

void ImportWindow::applyLayout() {
    viewPlaces_->invalidate();
    viewPlaces_->activate();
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
    const bool quad = view == ScheduleView::Quadrupoles, elec = view == ScheduleView::Electrodes,
               pic = view == ScheduleView::Picture3d;
    for (QWidget *w :
         {static_cast<QWidget *>(quad_), static_cast<QWidget *>(scroll_),
          static_cast<QWidget *>(ipWindowList_), static_cast<QWidget *>(ipWindowLabel_), importPanel_})
        w->setVisible(quad);
    elec_->setVisible(elec);
    managerPanel_->setVisible(elec);
    removalPanel_->setVisible(!pic);
    savePanel_->setVisible(!pic);
    for (QWidget *w :
         {static_cast<QWidget *>(view3d_->canvas()), view3d_->selectionFrame(), view3d_->viewFrame()})
        w->setVisible(pic);
    qList_->setVisible(pic && view3d_->listChecked());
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
    for (const char *name : {"frmImport", "lblFileFormat", "cmbFileFormat", "lblLoadedFiles", "txtFiles",
                             "lblImport", "cmdImport"})
        if (QWidget *w = findChild<QWidget *>(name))
            w->setEnabled(false);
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

void ImportWindow::showElectrodes() {
    showView(ScheduleView::Electrodes);
}

void ImportWindow::show3dView() {
    showView(ScheduleView::Picture3d);
    applyLayout();
    view3d_->open3dView();
}

void ImportWindow::showSensitivityPanel() {
    if (detached_ || session_.project().nElec == 0)
        return;
    show3dView();
    view3d_->showList(true);
    sensitivity_->show();
    sensitivity_->raise();
    applyLayout();
}

void ImportWindow::importClicked() {
    if (detached_)
        return;
    fieldimport::DispatchServices services{session_.prompt(),
                                           session_.dialog(),
                                           session_.starter(),
                                           session_.log(),
                                           session_.services().programFolder,
                                           showBinDialog,
                                           textReader,
                                           {}};
    services.showSchedule = [this](fieldimport::TempSchedule &&s) { model_->showSchedule(std::move(s)); };
    fieldimport::dispatchImport(fileFormatList_->currentText().toStdString(), services);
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
    scheduleFrame_->setVisible(temp);
    optionsFrame_->setVisible(temp);
    viewFrame_->setVisible(!temp);
    toolsFrame_->setVisible(model_->toolsShown);
    if (temp && !wasTemp)
        writeOptions();
    if (temp) {
        optionsFrame_->raise();
        scheduleFrame_->raise();
    }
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
    box->setFixedHeight(std::max(px(285), box->fontMetrics().height() + 5));
    return box;
}

QLabel *managerLabel(const char *name, const QString &text, QWidget *parent, int width) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    atLeast(label, px(width));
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

QVBoxLayout *ImportWindow::panelColumn(QWidget *panel) {
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *header = panel->findChild<QWidget *>(panel->objectName() + "Header");
    header->setMinimumWidth(0);
    column->addWidget(header);
    // The panel's controls start 8 pixels in and end 5 before its right edge.
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(8, 0, 5, 0);
    inner->setSpacing(0);
    column->addLayout(inner, 1);
    return inner;
}

void ImportWindow::buildElectrodeManager(QWidget *manager) {
    auto *dupl = new QGroupBox("Duplicated electrodes", manager);
    dupl->setObjectName("frmRemoveElec");
    // As designed where its title fits; the style would ask for more room.
    dupl->setMinimumWidth(std::max(px(2175), dupl->fontMetrics().horizontalAdvance(dupl->title()) + 20));
    auto *lblDupl = new shell::LinkLabel("Remove duplicates", 0x008000, dupl);
    lblDupl->setObjectName("lblDuplElec");
    atLeast(lblDupl, px(1560), px(255));
    lblDupl->clicked = [this] { duplicatesClicked(); };
    auto *cmdDupl = panelButton("cmdDuplElec", "Remove duplicated electrodes on the basis of coordinates",
                                QStyle::SP_TrashIcon, dupl);
    cmdDupl->setFixedSize(px(255), px(255));
    connect(cmdDupl, &QToolButton::clicked, this, &ImportWindow::duplicatesClicked);
    auto *lblTolerance = managerLabel("lblTableConv", "Toler.", dupl, 600);
    toleranceBox_ = managerBox("txtdTol", "0.000001", dupl);
    auto *duplLayout = new QGridLayout(dupl);
    duplLayout->setContentsMargins(6, 0, 6, 2);
    duplLayout->setSpacing(3);
    duplLayout->addLayout(commandRow(lblDupl, cmdDupl), 0, 0, 1, 2);
    duplLayout->addWidget(lblTolerance, 1, 0);
    duplLayout->addWidget(toleranceBox_, 1, 1);

    auto *rot = new QGroupBox("Rototraslation", manager);
    rot->setObjectName("frmRotation");
    rot->setMinimumWidth(std::max(px(2175), rot->fontMetrics().horizontalAdvance(rot->title()) + 20));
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
        rotLayout->addWidget(managerLabel(labelNames[a], axes[a], rot, 540), a, 0);
        shiftBoxes_[a] = managerBox(boxNames[a], "0", rot);
        rotLayout->addWidget(shiftBoxes_[a], a, 1);
    }
    rotLayout->setColumnMinimumWidth(2, 8);
    rotLayout->addWidget(managerLabel("lblAngle", "Angle", rot, 700), 0, 3);
    angleBox_ = managerBox("txtAngle", "0", rot);
    rotLayout->addWidget(angleBox_, 1, 3);
    radiansBox_ = new QCheckBox("rad", rot);
    radiansBox_->setObjectName("chkRad");
    rotLayout->addWidget(radiansBox_, 2, 3);
    auto *lblModify = new shell::LinkLabel("Modify", 0x008000, rot);
    lblModify->setObjectName("lblModify");
    atLeast(lblModify, px(1560), px(255));
    lblModify->clicked = [this] { modifyClicked(); };
    auto *cmdModify =
        panelButton("cmdModify", "Rotate and/or shift electrodes", QStyle::SP_BrowserReload, rot);
    cmdModify->setFixedSize(px(255), px(255));
    connect(cmdModify, &QToolButton::clicked, this, &ImportWindow::modifyClicked);
    rotLayout->addLayout(commandRow(lblModify, cmdModify), 3, 0, 1, 4);

    auto *column = panelColumn(manager);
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
