/*
 * Builds the setup windows of the inverse and the forward solver and moves their values between
 * the widgets and the open project. fill() copies the project's values into the widgets; apply()
 * collects them, passes them on and hides the dialog unless they are refused. Both dialogs feed
 * their events to a RefillOnReturn, which calls fill() when the dialog is shown or is entered
 * again after the user left it, so edits not yet applied are then overwritten. The inverse dialog
 * is laid out from the table in tabs(), whose item numbers also key its boxes.
 */
#include "mainapp/runs/ui/setupdialogs.h"

#include "mainapp/project/loading.h"
#include "mainapp/runs/forwardsetup.h"
#include "mainapp/runs/inversionsetup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace runs {

namespace {

// Declared ahead because the inverse dialog calls it before its definition further down. The
// unnamed namespaces of one translation unit are the same namespace, so declaration and definition
// match.
void hideDialog(QWidget *dialog);

// OK ("Apply") and Cancel ("Close", also the Esc key) at the bottom right; neither is the default button.
void addButtons(QWidget *dialog, QVBoxLayout *layout, std::function<void()> ok,
                std::function<void()> cancel) {
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The dialog is the context object of the connection, so the callback is dropped when the
    // dialog is destroyed.
    auto button = [&](const char *caption, const char *name, const char *tip, std::function<void()> run) {
        auto *b = new QPushButton(caption, dialog);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, dialog, std::move(run));
        return b;
    };
    button("OK", "cmdApply", "Apply", std::move(ok));
    QPushButton *close = button("Cancel", "cmdCancel", "Close", std::move(cancel));
    // The cancel callback has been moved into the button's connection by now, so Esc goes through
    // the button's click and takes the same path as the mouse.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), dialog), &QShortcut::activated, close,
                     &QPushButton::click);
    layout->addLayout(buttons);
}

// The rows of each tab: a label and the item of its Rho and IP boxes (or a single box), with the header of
// the group the row opens.
struct Row {
    const char *group; // opens a group with this header, or nullptr
    const char *label;
    // These numbers are the keys of SetupValues::texts. A single box stands in the Rho column.
    int rho, ip; // ip -1: a single box
};

// Built on the first call and then reused. Tabs and rows appear in table order. The kReweightItem
// row must stay in the table: it is what creates reweight_, which fill() and apply() dereference.
const std::vector<std::pair<const char *, std::vector<Row>>> &tabs() {
    static const std::vector<std::pair<const char *, std::vector<Row>>> kTabs = {
        {"Numerical Core",
         {{nullptr, "Maximum number of Inversion iterations", 75, 76},
          {"PCG ITERATIVE SOLVER PARAMETERS", "Maximum internal Inverse PCG iterations", 77, 78},
          {nullptr, "Tolerance for Inverse PCG iterations", 79, 80}}},
        {"Roughness",
         {{nullptr, "Initial Roughness Factor", 85, 86},
          {nullptr, "Multiplier for changing Roughness Factor", 83, 84},
          {nullptr, "Factor <1 for choosing optimal Roughness Factor", 81, 82},
          {"ROUGHNESS WEIGHTS", "Constant value for parameters X weights", 87, -1},
          {nullptr, "Constant value for parameters Y weights", 88, -1},
          {nullptr, "Constant value for parameters Z weights", 89, -1}}},
        {"Noise",
         {{nullptr, "Data percent error (%)", 91, 93},
          {nullptr, "Data constant error term", 92, 94},
          {"ERROR REWEIGHT", nullptr, kReweightItem, -1},
          {nullptr, "Number of reweight iterations", 96, 97}}},
    };
    return kTabs;
}

// Finds the first field with this item. A negative index gives the bare control name; otherwise
// the index is appended, so index 0 gives the control name followed by "_0". An item without a
// field gives an empty name.
QString objectNameOf(int item) {
    for (const auto &field : inversionSetupFields())
        if (field.item == item)
            return field.index < 0 ? QString(field.control)
                                   : QString("%1_%2").arg(field.control).arg(field.index);
    return {};
}

} // namespace

RefillOnReturn::RefillOnReturn(QWidget &dialog, std::function<void()> fill)
    : dialog_(dialog), fill_(std::move(fill)) {}

// The dialogs call this before QWidget::event(), so on a show the boxes are filled before the base
// class handles the event.
void RefillOnReturn::follow(const QEvent &event) {
    switch (event.type()) {
    case QEvent::Show:
        // Showing refills without asking away_, and clearing the flag keeps the activation that
        // follows from filling a second time.
        fill_();
        away_ = false;
        break;
    case QEvent::WindowActivate:
        cameBack();
        break;
    case QEvent::WindowDeactivate:
        wentAway();
        break;
    case QEvent::ParentChange:
        // In the main window the dialog sits in a workspace frame: another frame's activation is leaving too.
        QObject::disconnect(frameConnection_);
        // The connection to the previous frame is already dropped here, so a dialog moved between
        // frames listens to its present one only. With a parent of another kind, or none, just the
        // window activation events count.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(dialog_.parentWidget()))
            frameConnection_ =
                QObject::connect(frame, &QMdiSubWindow::windowStateChanged, &dialog_,
                                 [this](Qt::WindowStates before, Qt::WindowStates now) {
                                     // The signal also reports changes such as maximizing, so only
                                     // a change of the active bit counts. Going from active to
                                     // active and maximized takes neither branch, and the typed
                                     // text stays.
                                     if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                                         cameBack();
                                     else if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
                                         wentAway();
                                 });
        break;
    default:
        break;
    }
}

// A modal dialog that takes the activation does not count as leaving. away_ stays false, so
// closing that dialog does not refill the boxes and what the user typed is kept.
void RefillOnReturn::wentAway() {
    if (dialog_.isVisible() && !QApplication::activeModalWidget())
        away_ = true;
}

// The flag is cleared even when nothing is filled, so one departure leads to at most one refill.
void RefillOnReturn::cameBack() {
    if (away_ && dialog_.isVisible())
        fill_();
    away_ = false;
}

InverseSetupDialog::InverseSetupDialog(shell::ProjectSession &session, QWidget *parent)
    : QWidget(parent), session_(session) {
    setObjectName("InverseSetUp");
    setWindowTitle("Inverse Solver Set Up");
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    auto *layout = new QVBoxLayout(this);
    auto *tabWidget = new QTabWidget(this);
    tabWidget->setObjectName("SSTab1");
    for (const auto &[title, rows] : tabs()) {
        auto *page = new QWidget;
        auto *grid = new QGridLayout(page);
        // r is the next free grid row, and a group header uses up a row of its own. On the
        // "Numerical Core" tab the Rho and IP headings take row 0, the first item row 1, the PCG
        // header row 2 and its two items rows 3 and 4; r ends at 5, the empty row that takes the
        // spare height.
        int r = 0;
        grid->addWidget(new QLabel("Rho", page), r, 1, Qt::AlignCenter);
        grid->addWidget(new QLabel("IP", page), r, 2, Qt::AlignCenter);
        ++r;
        for (const Row &row : rows) {
            if (row.group) {
                auto *header = new QLabel(row.group, page);
                header->setStyleSheet("QLabel { background-color: rgb(255, 128, 0); color: white; "
                                      "font-weight: bold; padding: 2px; }");
                grid->addWidget(header, r++, 0, 1, 3);
            }
            // Tested after the group header is placed, so "ERROR REWEIGHT" still appears above the
            // check box. The continue also skips the label code below, as this row's label is
            // nullptr.
            if (row.rho == kReweightItem) {
                reweight_ = new QCheckBox("Use robust inversion (data errors reweight)", page);
                reweight_->setObjectName("chkReweightPresent");
                grid->addWidget(reweight_, r++, 0, 1, 3);
                continue;
            }
            grid->addWidget(new QLabel(row.label, page), r, 0);
            for (int item : {row.rho, row.ip}) {
                if (item < 0)
                    continue;
                auto *box = new QLineEdit(page);
                box->setObjectName(objectNameOf(item));
                box->setAlignment(Qt::AlignCenter);
                box->setMaximumWidth(110);
                // fill() and apply() reach the boxes through this map alone, so an item number may
                // occur only once in tabs(); a second box would replace the first here.
                boxes_[item] = box;
                grid->addWidget(box, r, item == row.rho ? 1 : 2);
            }
            ++r;
        }
        grid->setRowStretch(r, 1);
        tabWidget->addTab(page, title);
    }
    layout->addWidget(tabWidget);
    addButtons(
        this, layout, [this] { apply(); }, [this] { hideDialog(this); });
    resize(566, 379); // 8490 x 5685 twips
}

bool InverseSetupDialog::event(QEvent *event) {
    refill_.follow(*event);
    return QWidget::event(event);
}

// Without an open project the widgets keep what they show. at() throws on a missing key, so
// inversionSetupValues() has to supply a text for each item that has a box.
void InverseSetupDialog::fill() {
    if (!session_.isOpen())
        return;
    const SetupValues values = inversionSetupValues(session_.project());
    for (auto &[item, box] : boxes_)
        box->setText(QString::fromStdString(values.texts.at(item)));
    reweight_->setChecked(values.reweight);
}

// Returns true only when the values were accepted and the dialog was hidden; no open project or a
// refusal gives false. After a refusal the dialog stays open with the typed texts.
bool InverseSetupDialog::apply() {
    if (!session_.isOpen())
        return false;
    SetupValues values;
    for (auto &[item, box] : boxes_)
        values.texts[item] = box->text().toStdString();
    values.reweight = reweight_->isChecked();
    const auto refused = applyInversionSetup(session_.project(), values);
    // Sent before the result is looked at, so listeners hear of the change on a refusal too, and
    // ahead of the message.
    session_.notify(shell::SessionEvent::SettingsChanged);
    if (refused) {
        session_.prompt().message(
            *refused, std::string(kAppTitle) + " - Error",
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return false;
    }
    hideDialog(this);
    return true;
}

namespace {

// Hides the dialog's MDI frame (or the dialog when it has none).
void hideDialog(QWidget *dialog) {
    // The parent is hidden whatever kind of widget it is, so a dialog's parent has to be its own
    // frame. The dialog is hidden as well, and its next showing brings the Show event that makes
    // RefillOnReturn fill it again.
    if (dialog->parentWidget())
        dialog->parentWidget()->hide();
    dialog->hide();
}

QLabel *orangeHeader(const QString &text, QWidget *parent) {
    auto *header = new QLabel(text, parent);
    header->setStyleSheet("QLabel { background-color: rgb(255, 128, 0); color: white; font-weight: bold; "
                          "padding: 2px; }");
    return header;
}

} // namespace

ForwardSetupDialog::ForwardSetupDialog(shell::ProjectSession &session, QWidget *parent)
    : QWidget(parent), session_(session) {
    setObjectName("ForwardSetUp");
    setWindowTitle("Forward Solver Set Up");
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName("SSTab1");

    tabs->addTab(buildMainTab(), "Main Set Up");
    tabs->addTab(buildBoundaryTab(), "&Boundary conditions");
    layout->addWidget(tabs);

    addButtons(
        this, layout, [this] { apply(); },
        [this] {
            hideDialog(this);
            // fill() does not set the virtual source choice, so Cancel puts it back here. Checking
            // this button unchecks "User defined:", which in turn disables the coordinate boxes.
            weighted_->setChecked(true);
        });
    resize(606, 435); // 9090 x 6525 twips
}

// The "Main Set Up" tab: the iterative solver's parameters and the modelled sources.
QWidget *ForwardSetupDialog::buildMainTab() {
    auto *main = new QWidget;
    auto *mainLayout = new QGridLayout(main);
    mainLayout->addWidget(orangeHeader("SORCG ITERATIVE SOLVER PARAMETERS", main), 0, 0, 1, 2);
    auto box = [main](const char *name, const char *text) {
        auto *edit = new QLineEdit(text, main);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(110);
        return edit;
    };
    // These starting texts stand until fill() runs with an open project and replaces them.
    omega_ = box("txtOmega", "1.6");
    tolerance_ = box("txtSolTol", "1.0E-7");
    iterations_ = box("txtMaxForIt", "200");
    mainLayout->addWidget(new QLabel("Omega (SOR preconditioning)", main), 1, 0);
    mainLayout->addWidget(omega_, 1, 1);
    mainLayout->addWidget(new QLabel("Tolerance", main), 2, 0);
    mainLayout->addWidget(tolerance_, 2, 1);
    mainLayout->addWidget(new QLabel("Maximum number of iterations", main), 3, 0);
    mainLayout->addWidget(iterations_, 3, 1);
    mainLayout->addWidget(orangeHeader("MODELLED SOURCES", main), 4, 0, 1, 2);
    skipUnused_ = new QCheckBox("Skip TX electrodes with no RX", main);
    skipUnused_->setObjectName("chkSkipUnusedTx");
    skipUnused_->setChecked(true);
    mainLayout->addWidget(skipUnused_, 5, 0, 1, 2);
    mainLayout->setRowStretch(6, 1);
    return main;
}

// The "Boundary conditions" tab: the condition of each face of the mesh and the virtual source.
QWidget *ForwardSetupDialog::buildBoundaryTab() {
    auto *edges = new QWidget;
    auto *edgesLayout = new QHBoxLayout(edges);
    auto *faces = new QGridLayout;
    faces->addWidget(orangeHeader("EDGES", edges), 0, 0, 1, 4);
    const char *headings[] = {"Dirichlet", "Mixed", "Neumann"};
    for (int c = 0; c < 3; ++c)
        faces->addWidget(new QLabel(headings[c], edges), 1, c + 1, Qt::AlignCenter);
    const char *faceNames[] = {"optXmin", "optXmax", "optYmin", "optYmax", "optZmin"};
    const char *faceLabels[] = {"X min", "X max", "Y min", "Y max", "Z min"};
    // The face order X min, X max, Y min, Y max, Z min is also the index order of faces_ and of
    // the boundaries that fill() and apply() exchange with the project. Face f sits in grid row f
    // + 2, below the header and the column headings, so the last one is in row 6 and row 7 takes
    // the spare height.
    for (int f = 0; f < 5; ++f) {
        faces->addWidget(new QLabel(faceLabels[f], edges), f + 2, 0);
        // Radio buttons with the same parent exclude one another unless they are in a group.
        // Without a group per face, the whole page would allow just one choice.
        faces_[f] = new QButtonGroup(this);
        for (int c = 0; c < 3; ++c) {
            auto *option = new QRadioButton(edges);
            option->setObjectName(QString("%1_%2").arg(faceNames[f]).arg(c));
            // The column number becomes the button's id: 0 Dirichlet, 1 Mixed, 2 Neumann.
            // checkedId() returns it, and it is the value stored as the face's boundary.
            faces_[f]->addButton(option, c);
            faces->addWidget(option, f + 2, c + 1, Qt::AlignCenter);
        }
        faces_[f]->button(0)->setChecked(true);
        // idClicked comes from clicks and not from setChecked(), which is why fill() calls
        // followBoundaries() itself.
        connect(faces_[f], &QButtonGroup::idClicked, this, [this] { followBoundaries(); });
    }
    faces->setRowStretch(7, 1);
    edgesLayout->addLayout(faces);
    virtual_ = new QGroupBox(edges);
    virtual_->setObjectName("frmVirtual");
    auto *virtualLayout = new QGridLayout(virtual_);
    virtualLayout->addWidget(orangeHeader("VIRTUAL SOURCE", virtual_), 0, 0, 1, 2);
    weighted_ = new QRadioButton("Weighted average of current sources", virtual_);
    weighted_->setObjectName("optVirtual_0");
    weighted_->setChecked(true);
    userDefined_ = new QRadioButton("User defined:", virtual_);
    userDefined_->setObjectName("optVirtual_1");
    virtualLayout->addWidget(weighted_, 1, 0, 1, 2);
    virtualLayout->addWidget(userDefined_, 2, 0, 1, 2);
    const char *coordinates[] = {"X(m):", "Y(m):", "Z(m):"};
    const char *coordinateNames[] = {"txtVirtualX", "txtVirtualY", "txtVirtualZ"};
    for (int i = 0; i < 3; ++i) {
        virtualLayout->addWidget(new QLabel(coordinates[i], virtual_), 3 + i, 0);
        virtualXYZ_[i] = new QLineEdit("0.0", virtual_);
        virtualXYZ_[i]->setObjectName(coordinateNames[i]);
        virtualXYZ_[i]->setEnabled(false);
        virtualLayout->addWidget(virtualXYZ_[i], 3 + i, 1);
    }
    // The two choices share a parent and exclude each other, so this one signal covers both
    // directions: choosing the weighted average sends toggled(false) here.
    connect(userDefined_, &QRadioButton::toggled, this, [this](bool on) {
        for (auto *box : virtualXYZ_)
            box->setEnabled(on);
    });
    // Disabling the group box disables its contents too. Once it is enabled again, the coordinate
    // boxes stay disabled unless "User defined:" is chosen, because they were disabled on their
    // own account.
    virtual_->setEnabled(false);
    edgesLayout->addWidget(virtual_);
    return edges;
}

bool ForwardSetupDialog::event(QEvent *event) {
    refill_.follow(*event);
    return QWidget::event(event);
}

// Offers the virtual source group according to the conditions now chosen on the five faces;
// virtualSourceOffered() decides.
void ForwardSetupDialog::followBoundaries() {
    std::array<int, 5> chosen{};
    for (int f = 0; f < 5; ++f)
        chosen[f] = faces_[f]->checkedId();
    virtual_->setEnabled(virtualSourceOffered(chosen));
}

void ForwardSetupDialog::fill() {
    if (!session_.isOpen())
        return;
    const ForwardSetupValues v = forwardSetupValues(session_.project());
    omega_->setText(QString::fromStdString(v.omega));
    tolerance_->setText(QString::fromStdString(v.tolerance));
    iterations_->setText(QString::fromStdString(v.maxIterations));
    skipUnused_->setChecked(v.skipUnusedTransmitters);
    // A negative boundary leaves the face's button as it was, and the next apply() then stores
    // that shown choice. Other values must be 0 to 2, since button() returns null for an id the
    // group does not have.
    for (int f = 0; f < 5; ++f)
        if (v.boundaries[f] >= 0)
            faces_[f]->button(v.boundaries[f])->setChecked(true);
    followBoundaries();
}

// Works like the inverse dialog's apply(): true means accepted and hidden, and a refusal shows its
// message and keeps the dialog open.
bool ForwardSetupDialog::apply() {
    if (!session_.isOpen())
        return false;
    ForwardSetupValues v;
    v.omega = omega_->text().toStdString();
    v.tolerance = tolerance_->text().toStdString();
    v.maxIterations = iterations_->text().toStdString();
    v.skipUnusedTransmitters = skipUnused_->isChecked();
    // Each group starts with button 0 checked and is exclusive, so checkedId() gives 0 to 2 here
    // and not the -1 of a group without a choice.
    for (int f = 0; f < 5; ++f)
        v.boundaries[f] = faces_[f]->checkedId();
    const auto refused = applyForwardSetup(session_.project(), v);
    session_.notify(shell::SessionEvent::SettingsChanged);
    if (refused) {
        session_.prompt().message(
            *refused, std::string(kAppTitle) + " - Error",
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return false;
    }
    hideDialog(this);
    return true;
}

} // namespace runs
