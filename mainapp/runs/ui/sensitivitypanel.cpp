/*
 * Builds the panel in which the user names one quadrupole, or asks for all of them, and starts the
 * sensitivity run. The number comes from typing or from chooseQuadrupole(); both change the text
 * box, so identifierChanged() checks either one against the session. The request button, its link
 * label and the absolute values box start disabled, and enableRequest() turns them on together.
 * Button and label both end in calculate(), which reads the widgets at that moment and hands their
 * state to requestSensitivity().
 */
#include "mainapp/runs/ui/sensitivitypanel.h"

#include "mainapp/project/numbers.h"
#include "mainapp/runs/sensitivity.h"
#include "mainapp/runs/ui/panels.h"
#include "mainapp/shell/ui/linklabel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace runs {

namespace {

const QColor kDarkRedLink(192, 0, 0);

// Enter in the quadrupole box: the key is handed on unchanged after the panel saw it.
class EnterWatcher : public QObject {
public:
    EnterWatcher(QObject *parent, std::function<void(int key)> seen)
        : QObject(parent), seen_(std::move(seen)) {}
    // Runs before the line edit handles the key, so a callback that reads the box sees the text
    // without this key's effect.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress)
            seen_(static_cast<QKeyEvent *>(event)->key());
        return false;
    }

private:
    std::function<void(int)> seen_;
};

} // namespace

SensitivityPanel::SensitivityPanel(shell::ProjectSession &session, QWidget *parent)
    : QFrame(parent), session_(session) {
    setObjectName("frmSensitivity");
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *header = new QLabel("SENSITIVITY ANALISYS", this);
    header->setObjectName("lblSelect");
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet("QLabel { background-color: rgb(192, 0, 0); color: white; padding: 2px; }");
    layout->addWidget(header);
    auto *rule = new QFrame(this);
    rule->setFixedHeight(2);
    rule->setStyleSheet("background-color: rgb(192, 0, 0);");
    layout->addWidget(rule);

    auto *grid = new QGridLayout;
    auto *idLabel = new QLabel("Quadrupole. nr.", this);
    idLabel->setObjectName("lblID");
    identifier_ = new QLineEdit(this);
    identifier_->setObjectName("txtID");
    identifier_->setAlignment(Qt::AlignCenter);
    identifier_->setMaximumWidth(70);
    grid->addWidget(idLabel, 0, 0);
    grid->addWidget(identifier_, 0, 1);
    absolute_ = new QCheckBox("Absolute values", this);
    absolute_->setObjectName("chkAbs");
    absolute_->setLayoutDirection(Qt::RightToLeft);
    absolute_->setEnabled(false);
    // Right to left: the box stands right of its caption, which starts at the panel's left edge.
    grid->addWidget(absolute_, 1, 0, 1, 2, Qt::AlignRight);
    all_ = new QCheckBox("All quad. (diag. JtJ)", this);
    all_->setObjectName("chkAll");
    all_->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(all_, 2, 0, 1, 2, Qt::AlignRight);
    label_ = new shell::LinkLabel("Calculate Sensitivity", linkColour(kDarkRedLink), this);
    label_->setObjectName("lblCalculate");
    label_->setEnabled(false);
    calculate_ = new QToolButton(this);
    calculate_->setObjectName("cmdCalculate");
    calculate_->setToolTip("Calculate sensitivity");
    calculate_->setStyleSheet("QToolButton { background-color: rgb(192, 0, 0); }");
    calculate_->setFixedSize(17, 17);
    calculate_->setEnabled(false);
    grid->addWidget(label_, 3, 0);
    grid->addWidget(calculate_, 3, 1, Qt::AlignLeft);
    layout->addLayout(grid);
    layout->addStretch(1);

    // click() does nothing on a disabled button, so the label needs no check of its own before it
    // starts a run.
    label_->clicked = [this] { calculate_->click(); };
    connect(calculate_, &QToolButton::clicked, this, &SensitivityPanel::calculate);
    connect(identifier_, &QLineEdit::textChanged, this, &SensitivityPanel::identifierChanged);
    // Unticking gives the number box back but leaves the request enabled.
    connect(all_, &QCheckBox::toggled, this, [this](bool ticked) {
        identifier_->setEnabled(!ticked);
        if (ticked)
            enableRequest();
    });
    identifier_->installEventFilter(new EnterWatcher(this, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const double v = std::nearbyint(leadingNumber(identifier_->text().toStdString()));
            emit selectLine(static_cast<int>(v));
        }
        enableRequest();
    }));
    hide();
}

void SensitivityPanel::enableRequest() {
    calculate_->setEnabled(true);
    label_->setEnabled(true);
    absolute_->setEnabled(true);
}

// A changed text emits textChanged inside setText(), so identifierChanged() has already checked
// the position, and may have replaced it, when enableRequest() runs. Clicks are ignored while the
// panel is hidden.
void SensitivityPanel::chooseQuadrupole(int position) {
    if (!isVisible() || position <= 0)
        return;
    identifier_->setText(QString::number(position));
    enableRequest();
}

// Refused text is replaced by "1". Without an open project there is nothing to check against, and
// the text stays as typed.
void SensitivityPanel::identifierChanged(const QString &text) {
    if (checking_ || !session_.isOpen())
        return;
    if (acceptQuadrupoleText(session_, text.toStdString()))
        return;
    // setText() emits textChanged before it returns and so calls this method again; the flag ends
    // that inner call at once, and the "1" itself is not checked.
    checking_ = true;
    identifier_->setText("1");
    checking_ = false;
}

void SensitivityPanel::calculate() {
    if (!session_.isOpen())
        return;
    // The box's text goes along even when all quadrupoles are ticked.
    requestSensitivity(session_,
                       {identifier_->text().toStdString(), all_->isChecked(), absolute_->isChecked()});
}

} // namespace runs
