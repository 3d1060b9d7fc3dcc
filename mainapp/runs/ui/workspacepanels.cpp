/*
 * Builds the panels around a work form's settings grid and passes their clicks on to the workspace
 * commands. A click notes where the table stands, runs the command and then has the table put back
 * or scrolled to the highlighted group. Session events drive the rest: changed settings refresh
 * the mesh figures, and a loaded data set turns on the waiting controls. The list, the IP box and
 * the labels must exist before the constructor connects the session and the IP switch, since those
 * handlers use them without a null test. The flags for a running edit and a waiting redisplay,
 * with the place kept, are shared by these paths.
 */
#include "mainapp/runs/ui/workspacepanels.h"

#include "mainapp/project/settings.h"
#include "mainapp/runs/ui/panels.h"
#include "mainapp/shell/ui/workform.h"
#include "platform/qt/gridview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace runs {

namespace {

const QColor kGrey(128, 128, 128), kGreen(0, 128, 0), kDarkRed(192, 0, 0), kNavy(0, 0, 128),
    kOrange(255, 128, 0);

} // namespace

WorkspacePanels::WorkspacePanels(shell::ProjectSession &session, shell::WorkForm &form, Workspace workspace)
    : QObject(&form), session_(session), form_(form), commands_(session, workspace) {
    // One flag picks the title and the row of panels. The list and mesh panels serve both
    // workspaces and ask commands_ for the small differences.
    const bool forward = workspace == Workspace::Forward;
    form_.setWindowTitle(forward ? "Forward modeling workspace" : "Inversion workspace");
    QWidget *row = forward ? forwardRow() : inversionRow();
    // C++ leaves the order in which these arguments are evaluated open. That does no harm because
    // neither panel builder uses a widget the other makes; keep it so, or build them in separate
    // statements as is done for the row.
    form_.setPanels(configurationPanel(), row, meshPanel());
    refreshMeshSummary();
    connect(form_.settingsView(), &quarvo::GridView::cellDoubleClicked, this,
            &WorkspacePanels::editCurrentSetting);
    // The number returned is kept for unsubscribing; 0 stands for no subscription. The handler
    // tests isOpen() before it reads the project for a settings change.
    subscription_ = session_.subscribe([this](shell::SessionEvent event) {
        if (event == shell::SessionEvent::SettingsChanged && session_.isOpen()) {
            refreshMeshSummary();
            // Settings written elsewhere (the mesh workspace's Apply Settings, the quadrupole table) leave
            // the grid's current cell on the last item written; an edit here keeps its own row.
            if (!editing_)
                showChosenGroupLater();
        } else if (event == shell::SessionEvent::DataSetLoaded)
            afterDataLoad(); // loaded here, merged from several files or imported from an instrument
        else if (event == shell::SessionEvent::ProjectClosing) {
            // The subscription ends with the project, and the zero keeps the destructor from
            // giving back the same number a second time.
            session_.unsubscribe(subscription_);
            subscription_ = 0;
        }
    });
    // The IP box follows the project's IP switch, whoever sets it.
    session_.ipSwitch().setListener([this](bool ticked) {
        // Without the blocker setChecked would emit toggled, and the box's own handler would write
        // the value back to the switch and start another redisplay of the table.
        const QSignalBlocker block(ipBox_);
        ipBox_->setChecked(ticked);
    });
}

WorkspacePanels::~WorkspacePanels() {
    if (subscription_ != 0)
        session_.unsubscribe(subscription_);
}

// Controls that were never held keep the null the array starts with, which is how a caller learns
// that this workspace has no such widget.
QWidget *WorkspacePanels::control(WorkspaceControl control) const {
    return controls_[static_cast<std::size_t>(control)];
}

void WorkspacePanels::hold(WorkspaceControl control, QWidget *widget) {
    controls_[static_cast<std::size_t>(control)] = widget;
}

// Both widgets are stored so that afterDataLoad can find and enable them by control. A button
// turned off here but missing from controlsEnabledByDataLoad() would stay off, so the two have to
// agree.
void WorkspacePanels::holdCommand(WorkspaceControl button, WorkspaceControl label,
                                  const Panel::CommandRow &row, Enabled enabled) {
    hold(button, row.button);
    hold(label, row.label);
    if (enabled == Enabled::AfterDataLoad) {
        row.button->setEnabled(false);
        row.label->setEnabled(false);
    }
}

// Load and Reset rewrite the settings, so each keeps the table's place first and shows the group
// directly after the command. A redisplay already queued by the settings event is harmless: with
// no group highlighted the place has been used up by then, otherwise the same group is shown once
// more.
Panel *WorkspacePanels::configurationPanel() {
    auto *config = new Panel("frmConfiguration", "CONFIGURATION SETTINGS", kGrey);
    config->body()->addWidget(new QLabel("Select item:", config));
    list_ = new QListWidget(config);
    list_->setObjectName("lstConfig");
    for (const auto &group : configGroups())
        list_->addItem(group.entry);
    // Only the caption of the ninth entry changes. chooseGroup works by index, so the entry still
    // leads to configGroups()[8]; reordering the groups would put this caption on the wrong one.
    if (commands_.workspace() == Workspace::Inversion)
        list_->item(8)->setText("Globals");
    // A short list that scrolls when the form is small, as tall as the panel allows otherwise.
    list_->setMinimumHeight(list_->sizeHintForRow(0) * 3 + 6);
    // With rows 17 pixels high the list may shrink to 3 * 17 + 6 = 57 pixels and grow to 9 * 17 +
    // 6 = 159.
    list_->setMaximumHeight(list_->sizeHintForRow(0) * 9 + 6);
    // At least as wide as its longest entry in the list's font, with room for the scroll bar of a short
    // list; no wider than the design width where that is enough.
    const int entries = list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                        list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    list_->setMinimumWidth(entries);
    // Entries needing 180 pixels leave the list free between 180 and 200; entries needing 230 fix
    // it at 230, because the maximum must not fall below the minimum.
    list_->setMaximumWidth(std::max(200, entries));
    config->body()->addWidget(list_, 1);
    // itemClicked also comes for the entry already highlighted, so a second click brings the table
    // back to the group after the user has scrolled away. A signal for a changed row would miss
    // that click.
    connect(list_, &QListWidget::itemClicked, this, [this] { chooseGroup(list_->currentRow()); });
    connect(
        config->addCommand("CmdLoadConfiguration", "Load Configuration", "lblLoadCfg", "Load Configuration"),
        &QToolButton::clicked, this, [this] {
            keepTablePlace();
            commands_.loadConfiguration();
            chooseGroup(list_->currentRow());
        });
    connect(config->addCommand("cmdSaveConfig", "Save Configuration", "lblSaveCfg", "Save Configuration"),
            &QToolButton::clicked, this,
            [this] { keepingTablePlace([this] { commands_.saveConfiguration(); }); });
    connect(config->addCommand("cmdSetDefaults", "Reset to Defaults", "lblDefaults", "Reset to Defaults"),
            &QToolButton::clicked, this, [this] {
                keepTablePlace();
                commands_.resetDefaults();
                chooseGroup(list_->currentRow());
            });
    return config;
}

// The View command sits here in the inversion workspace only; forwardRow puts its own in the
// modelling panel. Either way it is held under the same control, so code that looks it up need not
// know which panel has it.
Panel *WorkspacePanels::meshPanel() {
    auto *param = new Panel("frmParam", "MESH PARAMETERS", kOrange);
    if (commands_.workspace() == Workspace::Inversion) {
        const auto view = param->addCommandRow("cmdViewMesh", "View mesh and model", "lblViewMesh",
                                               "View Background Model");
        connect(view.button, &QToolButton::clicked, this,
                [this] { keepingTablePlace([this] { commands_.viewModel(); }); });
        holdCommand(WorkspaceControl::ViewModel, WorkspaceControl::ViewModelLabel, view,
                    Enabled::AfterDataLoad);
    }
    // The lambda gives each label an object name and adds it at once, so the order of the calls is
    // the order on the panel. The texts are captions without figures until refreshMeshSummary
    // fills them.
    auto label = [param](const QString &name, const QString &text) {
        auto *l = new QLabel(text, param);
        l->setObjectName(name);
        param->body()->addWidget(l);
        return l;
    };
    nodes_ = label("lblN", "Total Nodes:");
    blocks_ = label("lblB", "Total Blocks:");
    blocksX_ = label("lblBx", "Blocks in X:");
    blocksY_ = label("lblBy", "Blocks in Y:");
    blocksZ_ = label("lblBz", "Blocks in Z:");
    param->setMinimumWidth(200);
    return param;
}

namespace {

// Until a data set is loaded a panel's commands stay off; its header stays readable.
void disablePanel(Panel *panel) {
    // Disabling a widget disables what it contains, so the direct children are enough. They are
    // turned off one by one instead of the panel itself because the header is one of them. Call
    // this after the panel is filled: a widget added later would stay on.
    for (QWidget *child : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != panel->header())
            child->setEnabled(false);
}

} // namespace

// The modelling and saving panels are filled first and then turned off whole; the data input panel
// stays on, since loading a data set is what enables the others. The numbers given with the panels
// are stretch factors, so spare width is shared 10 : 16 : 10.
QWidget *WorkspacePanels::forwardRow() {
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *input = new Panel("frmDataInput", "DATA INPUT", kGreen, row);
    // This button is not held as a control and is never turned off here. Whether a further load is
    // allowed is left to the command, which can refuse it with a message.
    connect(input->addCommand("cmdInputSchedFile", "Load electrodes and quadrupoles", "lblInputSched",
                              "Input Schedule"),
            &QToolButton::clicked, this, [this] { loadData(); });
    const auto topography = input->addCommandRow(
        "cmdInputTop", "Load text file with topographic X, Y and Z points", "lblInputTop", "Load Topography");
    connect(topography.button, &QToolButton::clicked, this,
            [this] { keepingTablePlace([this] { commands_.loadTopography(); }); });
    holdCommand(WorkspaceControl::LoadTopography, WorkspaceControl::LoadTopographyLabel, topography,
                Enabled::AfterDataLoad);
    rowLayout->addWidget(input, 10);

    auto *forward = new Panel("frmForward", "FORWARD MODELING", kDarkRed, row);
    hold(WorkspaceControl::ForwardPanel, forward);
    const auto run =
        forward->addCommandRow("cmdRunForward", "Perform Forward modeling for selected quadrupoles",
                               "lblRunForward", "Run Forward Solver");
    connect(run.button, &QToolButton::clicked, this,
            [this] { keepingTablePlace([this] { commands_.runForward(); }); });
    holdCommand(WorkspaceControl::RunForward, WorkspaceControl::RunForwardLabel, run);
    ipBox_ = new QCheckBox("Model IP data", forward);
    ipBox_->setObjectName("chkIPFw");
    // The box takes the switch's state before toggled is connected, so building the form does not
    // write to the switch.
    ipBox_->setChecked(session_.ipSwitch().ticked());
    forward->body()->addWidget(ipBox_);
    hold(WorkspaceControl::ModelIp, ipBox_);
    // A tick goes to the switch and not straight to a command. The switch's listener then sets the
    // box again with its signals blocked, which ends the round trip.
    connect(ipBox_, &QCheckBox::toggled, this, [this](bool ticked) {
        keepingTablePlace([this, ticked] { session_.ipSwitch().setTicked(ticked); });
    });
    const auto view = forward->addCommandRow("cmdViewMesh", "View current mesh and resistivity model",
                                             "lblViewModel", "View Model");
    connect(view.button, &QToolButton::clicked, this,
            [this] { keepingTablePlace([this] { commands_.viewModel(); }); });
    holdCommand(WorkspaceControl::ViewModel, WorkspaceControl::ViewModelLabel, view);
    // The run, IP and view controls are all in place by now, so this one call turns them off
    // together.
    disablePanel(forward);
    rowLayout->addWidget(forward, 16);

    auto *save = new Panel("frmPrintResults", "SAVE LOADED DATA", kNavy, row);
    hold(WorkspaceControl::SavePanel, save);
    const auto saveData =
        save->addCommandRow("cmdPrintScheduleandData", "Save a Schedule file", "lblSaveSched", "Save Data");
    // The handler reads the check box and the noise boxes when it is clicked. They are created
    // further down, so their values must not be fetched while the row is being built.
    connect(saveData.button, &QToolButton::clicked, this, [this] {
        keepingTablePlace([this] {
            commands_.saveData({includeConfig_->isChecked(), constant_->text().toStdString(),
                                percent_->text().toStdString()});
        });
    });
    holdCommand(WorkspaceControl::SaveData, WorkspaceControl::SaveDataLabel, saveData);
    includeConfig_ = new QCheckBox("Include config.", save);
    includeConfig_->setObjectName("chkIncludeCfg");
    save->body()->addWidget(includeConfig_);
    hold(WorkspaceControl::IncludeConfig, includeConfig_);
    auto *noiseLabel = new QLabel("Add V/I Noise", save);
    noiseLabel->setObjectName("lblNoise");
    save->body()->addWidget(noiseLabel);
    auto *noise = new QGridLayout;
    auto box = [save](const QString &name) {
        // Both noise boxes start at 0, which saves the data without noise. The text goes to the
        // command as typed; nothing is checked here.
        auto *edit = new QLineEdit("0", save);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(80);
        return edit;
    };
    auto *constantLabel = new QLabel("Constant:", save);
    constantLabel->setObjectName("lblConstant");
    auto *percentLabel = new QLabel("Random(% max):", save);
    percentLabel->setObjectName("lblPercent");
    constant_ = box("txtConstant");
    percent_ = box("txtPercent");
    noise->addWidget(constantLabel, 0, 0);
    noise->addWidget(constant_, 0, 1);
    noise->addWidget(percentLabel, 1, 0);
    noise->addWidget(percent_, 1, 1);
    save->body()->addLayout(noise);
    hold(WorkspaceControl::NoiseLabel, noiseLabel);
    hold(WorkspaceControl::ConstantLabel, constantLabel);
    hold(WorkspaceControl::Constant, constant_);
    hold(WorkspaceControl::PercentLabel, percentLabel);
    hold(WorkspaceControl::Percent, percent_);
    disablePanel(save);
    // A widget disabled by its own call stays off even if its parent is enabled later. These four
    // therefore need their own setEnabled(true), which is why they are held as controls above.
    for (QWidget *w : std::initializer_list<QWidget *>{constantLabel, percentLabel, constant_, percent_})
        w->setEnabled(false);
    rowLayout->addWidget(save, 10);
    return row;
}

// The same three-panel scheme as forwardRow, with the wider share going to the saving panel. The
// IP box is not held as a control here: whether it is enabled depends on the data and is decided
// in afterDataLoad.
QWidget *WorkspacePanels::inversionRow() {
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *input = new Panel("frmDataInput", "DATA INPUT", kGreen, row);
    connect(input->addCommand("cmdInputSchedFile", "Load electrodes, quadrupoles and field data",
                              "lblInputSched", "Load Data file"),
            &QToolButton::clicked, this, [this] { loadData(); });
    const auto viewData =
        input->addCommandRow("cmdViewData", "View field data", "lblViewData", "View Data Set");
    connect(viewData.button, &QToolButton::clicked, this, [this] {
        // The data file's item, which follows "Data Set" in the tree, opens the data set's view.
        const auto item = session_.tree().linkedItem("Data Set", 1);
        // Both can be missing: the tree may have no such item, and the form's click handler may be
        // unset. The item is captured by value, so the inner call does not depend on this
        // handler's variables.
        if (item && form_.treeClick)
            keepingTablePlace([this, item] { form_.treeClick(*item); });
    });
    holdCommand(WorkspaceControl::ViewData, WorkspaceControl::ViewDataLabel, viewData,
                Enabled::AfterDataLoad);
    const auto topography = input->addCommandRow(
        "cmdInputTop", "Load text file with topographic X, Y and Z points", "lblInputTop", "Load Topography");
    connect(topography.button, &QToolButton::clicked, this,
            [this] { keepingTablePlace([this] { commands_.loadTopography(); }); });
    holdCommand(WorkspaceControl::LoadTopography, WorkspaceControl::LoadTopographyLabel, topography,
                Enabled::AfterDataLoad);
    rowLayout->addWidget(input, 10);

    auto *inversion = new Panel("frmInversion", "INVERSION", kDarkRed, row);
    hold(WorkspaceControl::InversionPanel, inversion);
    const auto run =
        inversion->addCommandRow("cmdRunInverse", "Run Inversion", "lblRunInv", "Run Data Inversion");
    // The box is made a few lines below. Capturing this and reading ipBox_ on the click gives its
    // state at that moment, where a captured copy of the pointer would still be null.
    connect(run.button, &QToolButton::clicked, this,
            [this] { keepingTablePlace([this] { commands_.runInversion(ipBox_->isChecked()); }); });
    holdCommand(WorkspaceControl::RunInversion, WorkspaceControl::RunInversionLabel, run);
    ipBox_ = new QCheckBox("IP Inversion", inversion);
    ipBox_->setObjectName("chkIPInv");
    ipBox_->setLayoutDirection(Qt::RightToLeft);
    ipBox_->setChecked(session_.ipSwitch().ticked());
    inversion->body()->addWidget(ipBox_, 0, Qt::AlignRight); // right-to-left: the caption starts at the left
    connect(ipBox_, &QCheckBox::toggled, this, [this](bool ticked) {
        keepingTablePlace([this, ticked] { session_.ipSwitch().setTicked(ticked); });
    });
    disablePanel(inversion);
    rowLayout->addWidget(inversion, 10);

    auto *save = new Panel("frmPrintResults", "SAVE QUARVO FILES", kNavy, row);
    hold(WorkspaceControl::SavePanel, save);
    const auto saveData = save->addCommandRow("cmdPrintScheduleandData", "Save a data file", "lblSaveSched",
                                              "Save Loaded Data Set");
    connect(saveData.button, &QToolButton::clicked, this, [this] {
        // This workspace has no noise boxes, and constant_ and percent_ stay null in it. The two
        // zeros ask for a save without noise.
        keepingTablePlace([this] { commands_.saveData({includeConfig_->isChecked(), "0", "0"}); });
    });
    holdCommand(WorkspaceControl::SaveData, WorkspaceControl::SaveDataLabel, saveData);
    includeConfig_ = new QCheckBox("Include config.", save);
    includeConfig_->setObjectName("chkIncludeCfg");
    includeConfig_->setToolTip("If checked, configuration parameters will be included in the data file");
    save->body()->addWidget(includeConfig_);
    hold(WorkspaceControl::IncludeConfig, includeConfig_);
    const auto saveModel =
        save->addCommandRow("cmdPrintMesh", "Save vwer file", "lblPrintModel", "Save Background Model");
    connect(saveModel.button, &QToolButton::clicked, this,
            [this] { keepingTablePlace([this] { commands_.saveModel(); }); });
    holdCommand(WorkspaceControl::SaveModel, WorkspaceControl::SaveModelLabel, saveModel);
    addXyz_ = new QCheckBox("Add XYZ file", save);
    addXyz_->setObjectName("chkXYZ");
    save->body()->addWidget(addXyz_);
    hold(WorkspaceControl::AddXyz, addXyz_);
    // The check boxes for the configuration and the XYZ file go off here with the two save
    // commands, so the call has to follow the last of them.
    disablePanel(save);
    rowLayout->addWidget(save, 16);
    return row;
}

// Runs for each data set loaded into the session, whichever way it came. Enabling a control twice
// changes nothing, so a repeated event is harmless.
void WorkspacePanels::afterDataLoad() {
    for (const WorkspaceControl c : controlsEnabledByDataLoad(commands_.workspace()))
        if (QWidget *w = control(c))
            w->setEnabled(true);
    if (commands_.workspace() == Workspace::Inversion) {
        // Data without IP values leave the box off, so the user cannot change the tick for them.
        // The tick itself is not cleared here.
        ipBox_->setEnabled(session_.project().hasDataIp);
        addXyz_->setChecked(false);
    }
    refreshMeshSummary();
    // Once the load has finished (its other listeners write settings after this one), the table goes back to
    // the group the list highlights.
    showChosenGroupLater();
}

// One command can write many settings and raise an event for each. The flag folds them into a
// single redisplay, run when control is back in the event loop. With this as the timer's context,
// the call is dropped if the panels are destroyed first.
void WorkspacePanels::showChosenGroupLater() {
    if (groupPending_)
        return;
    groupPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the group is shown, so that a settings change during the display can ask
        // for another pass. The project may have closed while the timer waited, hence the test
        // that follows.
        groupPending_ = false;
        if (session_.isOpen())
            chooseGroup(list_->currentRow());
    });
}

void WorkspacePanels::loadData() {
    keepingTablePlace([this] { commands_.loadData(); });
}

// Suppose no group is highlighted, the user is on row 12 and the command leaves the current cell
// on row 40. Row 12 is noted first, the command runs, and the timer calls chooseGroup(-1), which
// goes back to row 12. Noting the place after the command would keep row 40.
void WorkspacePanels::keepingTablePlace(const std::function<void()> &command) {
    keepTablePlace(); // a prompt of the command lets the table show the items being read or written
    command();
    showChosenGroupLater(); // also when the command was cancelled or refused, for the place kept
}

void WorkspacePanels::keepTablePlace() {
    // A highlighted group needs no place, since it is shown again from its header. A place already
    // held also wins: a second command started before the first redisplay must not replace the
    // user's place with one the first command left.
    if (list_->currentRow() >= 0 || tablePlace_)
        return;
    const quarvo::GridView *view = form_.settingsView();
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    TablePlace place;
    // The selection starts as the current cell alone and is replaced by the first selected range
    // if there is one; further ranges are not kept.
    place.row = place.row1 = place.row2 = current.row();
    place.col = place.col1 = place.col2 = current.column();
    const QItemSelection selection = view->selectionModel()->selection();
    if (!selection.isEmpty()) {
        place.row1 = selection.first().top();
        place.col1 = selection.first().left();
        place.row2 = selection.first().bottom();
        place.col2 = selection.first().right();
    }
    place.top = view->verticalScrollBar()->value();
    place.left = view->horizontalScrollBar()->value();
    tablePlace_ = place;
}

void WorkspacePanels::restoreTablePlace() {
    if (!tablePlace_)
        return;
    // The place is copied before the reset destroys it, and dropped before the grid is touched. It
    // is thus used once, even when the bounds test below gives up.
    const TablePlace place = *tablePlace_;
    tablePlace_.reset();
    quarvo::Grid &grid = session_.settings();
    // The rewrite may have left a smaller grid: a place on row 30 of a grid that now has 25 rows
    // is dropped, and the table stays as the command left it.
    if (place.row >= grid.rows() || place.col >= grid.cols())
        return;
    grid.setCurrent(place.row, place.col);
    grid.setSelection(place.row1, place.col1, place.row2, place.col2);
    quarvo::GridView *view = form_.settingsView();
    // The view is refreshed from the grid before the scroll bars are set. It keeps its current
    // cell in sight and could scroll on the refresh, which would undo positions set earlier.
    view->refresh();
    view->verticalScrollBar()->setValue(place.top);
    view->horizontalScrollBar()->setValue(place.left);
}

// The list reports -1 when nothing is highlighted, and that case means going back to the place
// kept.
void WorkspacePanels::chooseGroup(int index) {
    if (index < 0) {
        restoreTablePlace();
        return;
    }
    tablePlace_.reset(); // the highlighted group is shown instead
    if (index >= static_cast<int>(configGroups().size()))
        return;
    Project &p = session_.project();
    // The lookup also moves the grid's current cell to the header row it finds, so the view has to
    // be refreshed after it, not before. The view then scrolls until that row is at the top.
    const int row = findSettingRow(p, p.tables.itemDescription(configGroups()[index].headerItem), 1);
    quarvo::GridView *view = form_.settingsView();
    view->refresh();
    view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

void WorkspacePanels::editCurrentSetting() {
    Project &p = session_.project();
    quarvo::Grid &grid = session_.settings();
    // The row is noted before the edit because the edit moves the grid's current cell. Column 0
    // holds the item's description, and rows whose item cannot be edited, such as group headers,
    // end the method here.
    const int row = grid.row();
    const std::string description = grid.text(row, 0);
    if (!isEditableItem(itemOfDescription(p, description)))
        return;
    // While this is set, the settings event still refreshes the mesh figures but does not scroll
    // the table to the highlighted group, which would take the edited row away from the user.
    editing_ = true;
    const EditResult edited = session_.editSetting(description);
    editing_ = false;
    if (edited == EditResult::Ended)
        refreshMeshSummary();
    // Reading the settings moves the grid's current cell to each item read; the edited row stays the current
    // one, where the user is, in view and selected.
    grid.setCurrent(row, 1);
}

// The constructor and the settings event both come here, and without an open project the labels
// keep their text.
void WorkspacePanels::refreshMeshSummary() {
    if (!session_.isOpen())
        return;
    const MeshSummary s = commands_.summary();
    nodes_->setText(QString::fromStdString(s.nodesText()));
    QPalette red = nodes_->palette();
    // Black is set explicitly for a mesh within the limit. Leaving the colour alone would keep the
    // label red after a mesh that was too large has been made smaller.
    red.setColor(QPalette::WindowText, s.tooLarge() ? QColor(255, 0, 0) : QColor(0, 0, 0));
    nodes_->setPalette(red);
    blocks_->setText(QString::fromStdString(s.blocksText()));
    blocksX_->setText(QString::fromStdString(s.blocksXText()));
    blocksY_->setText(QString::fromStdString(s.blocksYText()));
    blocksZ_->setText(QString::fromStdString(s.blocksZText()));
}

} // namespace runs
