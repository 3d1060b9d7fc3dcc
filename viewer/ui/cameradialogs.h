// The camera dialogs of the advanced view bar: the name of a view to save, and the point of view.
#pragma once

#include <string>

#include <QDialog>

#include "viewer/script/script.h"

class QLineEdit;

class InsertViewNameDialog : public QDialog {
    Q_OBJECT
public:
    InsertViewNameDialog(int savedViews, QWidget *parent = nullptr);
    std::string name() const { return accepted_; }
    // OK: accepted unless the name box is empty.
    void okPressed();

private:
    QLineEdit *edit_;
    std::string accepted_;
};

struct PovValues {
    viewerscript::Vec3f position{}, focalPoint{}, viewUp{};
    float distance = 1;
    bool parallel = false;
};

class PovDialog : public QDialog {
    Q_OBJECT
public:
    PovDialog(const PovValues &values, QWidget *parent = nullptr);
    const PovValues &values() const { return values_; }
    // OK: every box must hold a number, otherwise the dialog says so and stays open.
    bool okPressed();
    QString problem() const { return problem_; }

private:
    PovValues values_;
    QLineEdit *boxes_[10];
    QString problem_;
};
