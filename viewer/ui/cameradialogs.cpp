/*
 * Builds two small modal forms and checks their input when OK is pressed. Each constructor fills
 * its boxes with starting values, and okPressed copies the boxes into a member that the caller
 * reads through name() or values(). Until an OK succeeds, those members keep what they held at
 * construction. The name dialog closes itself from okPressed, whereas the point of view dialog
 * only reports success there and leaves closing or warning to the handler of its OK button.
 */
#include "viewer/ui/cameradialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/panellogic/panellogic.h"

InsertViewNameDialog::InsertViewNameDialog(int savedViews, QWidget *parent) : QDialog(parent) {
    setObjectName("insertViewName");
    setWindowTitle("Insert view name");
    auto *layout = new QVBoxLayout(this);
    edit_ = new QLineEdit(QString::fromStdString(panellogic::proposedViewName(savedViews)), this);
    edit_->setObjectName("name");
    layout->addWidget(edit_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &InsertViewNameDialog::okPressed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// An empty box leaves the dialog open without a message. The name is copied only here, so name()
// stays empty if the dialog is cancelled.
void InsertViewNameDialog::okPressed() {
    if (edit_->text().isEmpty())
        return;
    accepted_ = edit_->text().toStdString();
    accept();
}

PovDialog::PovDialog(const PovValues &values, QWidget *parent) : QDialog(parent), values_(values) {
    setObjectName("pov");
    setWindowTitle("View properties");
    auto *layout = new QVBoxLayout(this);
    const char *groups[3] = {"POV - Point Of View", "FP - Focal Point", "View Up vector"};
    const char *names[10] = {"povX", "povY", "povZ", "fpX", "fpY", "fpZ", "upX", "upY", "upZ", "distance"};
    // Points into the caller's values and is used only while the boxes are built. Box g * 3 + i
    // holds component i of vector g, so box 5 is the z of the focal point; okPressed relies on
    // this order.
    const viewerscript::Vec3f *vectors[3] = {&values.position, &values.focalPoint, &values.viewUp};
    for (int g = 0; g < 3; ++g) {
        auto *box = new QGroupBox(groups[g], this);
        auto *row = new QGridLayout(box);
        for (int i = 0; i < 3; ++i) {
            auto *e = new QLineEdit(QString::number((*vectors[g])[static_cast<std::size_t>(i)], 'g', 6), box);
            e->setObjectName(names[g * 3 + i]);
            boxes_[g * 3 + i] = e;
            row->addWidget(new QLabel(g == 2 ? QString("n") + "xyz"[i] : QString("xyz"[i])), 0, 2 * i);
            row->addWidget(e, 0, 2 * i + 1);
        }
        layout->addWidget(box);
    }
    auto *box = new QGroupBox("Perspective distance", this);
    auto *row = new QHBoxLayout(box);
    boxes_[9] = new QLineEdit(QString::number(values.distance, 'g', 6), box);
    boxes_[9]->setObjectName(names[9]);
    // The distance can be edited only in parallel projection, but okPressed reads the box in
    // either case.
    boxes_[9]->setEnabled(values.parallel);
    row->addWidget(boxes_[9]);
    layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (okPressed())
            accept();
        else
            QMessageBox::warning(this, "Quarvo Viewer", problem_);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Reads all ten boxes into a local array first, so one bad entry leaves values_ wholly unchanged.
// The first box that fails gets the focus and sets the problem text. The parallel flag has no box
// and keeps its value.
bool PovDialog::okPressed() {
    float read[10];
    for (int i = 0; i < 10; ++i) {
        const auto v = viewerscript::parseScriptReal(boxes_[i]->text().trimmed().toStdString());
        if (!v) {
            problem_ = "Please enter a number.";
            boxes_[i]->setFocus();
            return false;
        }
        read[i] = *v;
    }
    values_.position = {read[0], read[1], read[2]};
    values_.focalPoint = {read[3], read[4], read[5]};
    values_.viewUp = {read[6], read[7], read[8]};
    values_.distance = read[9];
    return true;
}
