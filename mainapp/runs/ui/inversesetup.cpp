/*
 * Builds the inversion settings window from a static table and moves values between its widgets
 * and the open project. The constructor walks the table once, makes a box for each item number and
 * records it in a map. Filling and applying loop over that map, so neither needs to know about
 * tabs or rows. The range checks and the write itself belong to applyInversionSetup; the code here
 * gathers the texts, announces the change and shows any refusal.
 */
#include "mainapp/runs/ui/inversesetup.h"

#include "mainapp/project/loading.h"
#include "mainapp/runs/inversionsetup.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace runs {

namespace {

// The rows of each tab: a label and the item of its Rho and IP boxes (or a single box), with the header of
// the group the row opens.
struct Row {
    const char *group; // opens a group with this header, or nullptr
    const char *label;
    int rho, ip;       // ip -1: a single box
};

// An item added here must also be known to inversionSetupFields(), which supplies its object name,
// and to inversionSetupValues(), because fill() looks up each box's item with at(), which throws
// when the key is missing.
const std::vector<std::pair<const char *, std::vector<Row>>> &tabs() {
    static const std::vector<std::pair<const char *, std::vector<Row>>> t = {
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
    return t;
}

// A field's index becomes a suffix, as in txtFlatnessFactor_0 for item 81; a negative index leaves
// the bare control name. An item without a field gives an empty name.
QString objectNameOf(int item) {
    for (const auto &field : inversionSetupFields())
        if (field.item == item)
            return field.index < 0 ? QString(field.control) : QString("%1_%2").arg(field.control).arg(field.index);
    return {};
}

} // namespace

InverseSetupDialog::InverseSetupDialog(shell::ProjectSession &session, QWidget *parent)
    : QWidget(parent), session_(session) {
    setObjectName("InverseSetUp");
    setWindowTitle("Inverse Solver Set Up");
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    auto *layout = new QVBoxLayout(this);
    auto *tabWidget = new QTabWidget(this);
    tabWidget->setObjectName("SSTab1");
    for (const auto &[title, rows] : tabs()) {
        // The page starts without a parent; addTab() below hands it to the tab widget, which then
        // owns it and the widgets on it.
        auto *page = new QWidget;
        auto *grid = new QGridLayout(page);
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
            // This row has no label and no line edit, so it is handled before either is made.
            // fill() and apply() use reweight_ without a null check and rely on the table holding
            // this row.
            if (row.rho == kReweightItem) {
                reweight_ = new QCheckBox("Use robust inversion (data errors reweight)", page);
                reweight_->setObjectName("chkReweightPresent");
                grid->addWidget(reweight_, r++, 0, 1, 3);
                continue;
            }
            grid->addWidget(new QLabel(row.label, page), r, 0);
            // With ip -1 the second pass is skipped: the row {87, -1} gets one box in the Rho
            // column and leaves the IP column empty.
            for (int item : {row.rho, row.ip}) {
                if (item < 0)
                    continue;
                auto *box = new QLineEdit(page);
                box->setObjectName(objectNameOf(item));
                box->setAlignment(Qt::AlignCenter);
                box->setMaximumWidth(110);
                boxes_[item] = box;
                grid->addWidget(box, r, item == row.rho ? 1 : 2);
            }
            ++r;
        }
        // r is now one past the last row, so this empty row takes the spare height and the
        // settings stay packed at the top.
        grid->setRowStretch(r, 1);
        tabWidget->addTab(page, title);
    }
    layout->addWidget(tabWidget);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("cmdApply");
    ok->setToolTip("Apply");
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cmdCancel");
    cancel->setToolTip("Close");
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { apply(); });
    // No window flag is set, so a dialog given a parent sits inside it, and the parent has to be
    // hidden too or it would stay behind empty-handed. The boxes are not written to the project.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (parentWidget())
            parentWidget()->hide();
        hide();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
    // At 96 dpi a pixel is 15 twips: 8490 / 15 = 566 and 5685 / 15 = 379.
    resize(566, 379); // 8490 x 5685 twips
}

bool InverseSetupDialog::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        fill();
    return QWidget::event(event);
}

void InverseSetupDialog::fill() {
    if (!session_.isOpen())
        return;
    const SetupValues values = inversionSetupValues(session_.project());
    for (auto &[item, box] : boxes_)
        box->setText(QString::fromStdString(values.texts.at(item)));
    reweight_->setChecked(values.reweight);
}

bool InverseSetupDialog::apply() {
    if (!session_.isOpen())
        return false;
    SetupValues values;
    // The texts go over as typed, unparsed. The map runs by ascending item number, which is not
    // the order of the tabs.
    for (auto &[item, box] : boxes_)
        values.texts[item] = box->text().toStdString();
    values.reweight = reweight_->isChecked();
    const auto refused = applyInversionSetup(session_.project(), values);
    // Sent even after a refusal, because the values ahead of the refused one are already in the
    // project and listeners must see them.
    session_.notify(shell::SessionEvent::SettingsChanged);
    if (refused) {
        session_.prompt().message(*refused, std::string(AppTitle) + " - Error",
                                  quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return false;
    }
    if (parentWidget())
        parentWidget()->hide();
    hide();
    return true;
}

} // namespace runs
