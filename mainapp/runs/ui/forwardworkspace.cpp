/*
 * Builds the panels around the settings grid of a work form and connects their controls to the
 * commands and the session. Clicks go down to commands_ or session_; changes come back through the
 * session subscription, the IP switch's listener and direct calls to refreshMeshSummary. Some
 * controls start disabled and are opened by the first data load that succeeds. The subscription
 * lasts until the project closes or this object is destroyed, whichever comes first.
 */
#include "mainapp/runs/ui/forwardworkspace.h"

#include "mainapp/project/settings.h"
#include "mainapp/runs/ui/panels.h"
#include "mainapp/shell/workform.h"
#include "platform/qt/gridview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>

namespace runs {

namespace {

const QColor kGrey(128, 128, 128), kGreen(0, 128, 0), kDarkRed(192, 0, 0), kNavy(0, 0, 128),
    kOrange(255, 128, 0);

} // namespace

ForwardWorkspace::ForwardWorkspace(shell::ProjectSession &session, shell::WorkForm &form)
    : QObject(&form), session_(session), form_(form), commands_(session) {
    form_.setWindowTitle("Forward modeling workspace");
    // The panels come first: the summary writes to labels made there, and the IP listener below
    // uses ipBox_.
    buildPanels();
    refreshMeshSummary();
    subscription_ = session_.subscribe([this](shell::SessionEvent event) {
        if (event == shell::SessionEvent::SettingsChanged && session_.isOpen())
            refreshMeshSummary();
        else if (event == shell::SessionEvent::ProjectClosing) {
            // The subscription ends with the project, and the 0 tells the destructor that nothing
            // is left to remove.
            session_.unsubscribe(subscription_);
            subscription_ = 0;
        }
    });
    // The IP box follows the project's IP switch, whoever sets it.
    session_.ipSwitch().setListener([this](bool ticked) {
        // Without the blocker, setChecked would emit toggled, whose handler writes the tick back
        // into the switch that is just reporting it.
        const QSignalBlocker block(ipBox_);
        ipBox_->setChecked(ticked);
    });
}

ForwardWorkspace::~ForwardWorkspace() {
    // The callback holds a pointer to this object, so a subscription still open must not outlive
    // it.
    if (subscription_ != 0)
        session_.unsubscribe(subscription_);
}

// Searches the whole form, nested panels included, and returns null for an unknown name; callers
// test for that.
QWidget *ForwardWorkspace::find(const QString &name) const {
    return form_.findChild<QWidget *>(name);
}

// Creates every control and makes the connections. The object names matter beyond display: the
// enabling code looks controls up by them, so a renamed control would silently be left out.
void ForwardWorkspace::buildPanels() {
    // Beside the grid: the item list and the configuration commands.
    auto *config = new Panel("frmConfiguration", "CONFIGURATION SETTINGS", kGrey);
    config->body()->addWidget(new QLabel("Select item:", config));
    list_ = new QListWidget(config);
    list_->setObjectName("lstConfig");
    // The rows are added in the order of configGroups, so a list row serves directly as the group
    // index in chooseGroup.
    for (const auto &group : configGroups())
        list_->addItem(group.entry);
    // Room for nine rows plus 6 pixels: rows of 20 pixels give 186. The list must be filled by
    // now, because the height is taken from its first row.
    list_->setMinimumHeight(list_->sizeHintForRow(0) * 9 + 6);
    list_->setMaximumWidth(200);
    config->body()->addWidget(list_);
    // itemClicked also fires for the row that is already current, so a second click scrolls the
    // grid back to the group.
    connect(list_, &QListWidget::itemClicked, this, [this] { chooseGroup(list_->currentRow()); });
    connect(config->addCommand("CmdLoadConfiguration", "Load Configuration", "lblLoadCfg", "Load Configuration"),
            &QToolButton::clicked, this, [this] { commands_.loadConfiguration(); });
    connect(config->addCommand("cmdSaveConfig", "Save Configuration", "lblSaveCfg", "Save Configuration"),
            &QToolButton::clicked, this, [this] { commands_.saveConfiguration(); });
    connect(config->addCommand("cmdSetDefaults", "Reset to Defaults", "lblDefaults", "Reset to Defaults"),
            &QToolButton::clicked, this, [this] { commands_.resetDefaults(); });

    // Below the grid: data input, forward modelling, saving the loaded data.
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *input = new Panel("frmDataInput", "DATA INPUT", kGreen, row);
    connect(input->addCommand("cmdInputSchedFile", "Load electrodes and quadrupoles", "lblInputSched",
                              "Input Schedule"),
            &QToolButton::clicked, this, [this] {
                // Any other outcome leaves the controls as they were.
                if (commands_.loadData() == CommandOutcome::Done)
                    afterDataLoad();
            });
    connect(input->addCommand("cmdInputTop", "Load text file with topographic X, Y and Z points", "lblInputTop",
                              "Load Topography"),
            &QToolButton::clicked, this, [this] { commands_.loadTopography(); });
    // The three panels share the row's width in the ratio 10 : 16 : 10.
    rowLayout->addWidget(input, 10);

    auto *forward = new Panel("frmForward", "FORWARD MODELING", kDarkRed, row);
    connect(forward->addCommand("cmdRunForward", "Perform Forward modeling for selected quadrupoles",
                                "lblRunForward", "Run Forward Solver"),
            &QToolButton::clicked, this, [this] { commands_.runForward(); });
    ipBox_ = new QCheckBox("Model IP data", forward);
    ipBox_->setObjectName("chkIPFw");
    // Set before the connection below, so showing the initial state does not write to the switch.
    ipBox_->setChecked(session_.ipSwitch().ticked());
    forward->body()->addWidget(ipBox_);
    connect(ipBox_, &QCheckBox::toggled, this, [this](bool ticked) { session_.ipSwitch().setTicked(ticked); });
    connect(forward->addCommand("cmdViewMesh", "View current mesh and resistivity model", "lblViewModel",
                                "View Model"),
            &QToolButton::clicked, this, [this] { commands_.viewModel(); });
    rowLayout->addWidget(forward, 16);

    auto *save = new Panel("frmPrintResults", "SAVE LOADED DATA", kNavy, row);
    connect(save->addCommand("cmdPrintScheduleandData", "Save a Schedule file", "lblSaveSched", "Save Data"),
            &QToolButton::clicked, this, [this] {
                // The boxes are read at the moment of the click. They are created further down,
                // which works because the handler cannot run before buildPanels has returned. The
                // noise values are passed on as typed, without a check here.
                commands_.saveData({includeConfig_->isChecked(), constant_->text().toStdString(),
                                    percent_->text().toStdString()});
            });
    includeConfig_ = new QCheckBox("Include config.", save);
    includeConfig_->setObjectName("chkIncludeCfg");
    save->body()->addWidget(includeConfig_);
    auto *noiseLabel = new QLabel("Add V/I Noise", save);
    noiseLabel->setObjectName("lblNoise");
    save->body()->addWidget(noiseLabel);
    auto *noise = new QGridLayout;
    auto box = [save](const QString &name) {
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
    rowLayout->addWidget(save, 10);

    // Beside the progress box: the mesh size summary.
    auto *param = new Panel("frmParam", "MESH PARAMETERS", kOrange);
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

    // The three widgets were made without a parent and join the form here. This has to come before
    // the find calls below, which see only children of the form.
    form_.setPanels(config, row, param);

    // Until a data set is loaded only the configuration, the data file and the log are offered.
    forward->setEnabled(false);
    // Disabling a panel disables the controls inside it as well.
    save->setEnabled(false);
    // The button and its label are disabled singly, because the data load command in the same
    // panel must stay usable.
    for (const char *name : {"cmdInputTop", "lblInputTop"})
        if (QWidget *w = find(name))
            w->setEnabled(false);
    forward->findChild<QWidget *>("frmForwardHeader")->setEnabled(true);

    connect(form_.settingsView(), &quarvo::GridView::cellDoubleClicked, this,
            &ForwardWorkspace::editCurrentSetting);
}

void ForwardWorkspace::afterDataLoad() {
    // Opens the controls named in the shared list; a name with no widget in this form is skipped.
    for (const auto &name : controlsEnabledByDataLoad())
        if (QWidget *w = find(QString::fromStdString(name)))
            w->setEnabled(true);
    refreshMeshSummary();
}

void ForwardWorkspace::chooseGroup(int index) {
    // The list reports row -1 when no item is current, and that must not reach the group table.
    if (index < 0 || index >= static_cast<int>(configGroups().size()))
        return;
    Project &p = session_.project();
    // The group is found by text: its header item gives a description, and the description gives
    // the grid row.
    const int row = funFindSettingRow(p, p.tables.ItemDescription(configGroups()[index].headerItem), 1);
    quarvo::GridView *view = form_.settingsView();
    view->refresh();
    // Scrolling comes after the refresh, so the header row is placed at the top of the view as its
    // last position.
    view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

void ForwardWorkspace::editCurrentSetting() {
    Project &p = session_.project();
    // The row comes from the session's settings, not from the cell the signal names. Column 0
    // holds the description, which leads to the item; rows whose item is not editable ignore the
    // double click.
    const int row = session_.settings().row();
    const std::string description = session_.settings().text(row, 0);
    if (!isEditableItem(itemOfDescription(p, description)))
        return;
    session_.editSetting(description);
    // Refreshed directly, so the labels are right whether or not the edit raised a SettingsChanged
    // event.
    refreshMeshSummary();
}

void ForwardWorkspace::refreshMeshSummary() {
    // With no project open the labels keep their last text.
    if (!session_.isOpen())
        return;
    const MeshSummary s = commands_.summary();
    nodes_->setText(QString::fromStdString(s.nodesText()));
    QPalette red = nodes_->palette();
    // Black is set explicitly as well, so the node count loses its red once the mesh is no longer
    // too large. The palette is a copy and takes effect only when set back.
    red.setColor(QPalette::WindowText, s.tooLarge() ? QColor(255, 0, 0) : QColor(0, 0, 0));
    nodes_->setPalette(red);
    blocks_->setText(QString::fromStdString(s.blocksText()));
    blocksX_->setText(QString::fromStdString(s.blocksXText()));
    blocksY_->setText(QString::fromStdString(s.blocksYText()));
    blocksZ_->setText(QString::fromStdString(s.blocksZText()));
}

} // namespace runs
