// The solver set-up dialogs. "Inverse Solver Set Up": the 22 inversion settings of a Data Inversion project
// on three tabs. "Forward Solver Set Up": the forward solver's parameters and the boundary conditions of the
// mesh faces. Each fills its boxes from the settings grid every time it becomes active and confirms them back
// in a fixed order; the first value out of range stops with its message.
#pragma once

#include "mainapp/shell/session.h"

#include <QWidget>
#include <array>
#include <map>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace runs {

class InverseSetupDialog : public QWidget {
    Q_OBJECT
public:
    explicit InverseSetupDialog(shell::ProjectSession &session, QWidget *parent = nullptr);

    // Every box takes its item's text from the grid.
    void fill();
    // Writes the values back in order; hides the dialog when all were written.
    bool apply();

protected:
    bool event(QEvent *event) override;

private:
    shell::ProjectSession &session_;
    std::map<int, QLineEdit *> boxes_; // by settings item
    QCheckBox *reweight_ = nullptr;
};

class ForwardSetupDialog : public QWidget {
    Q_OBJECT
public:
    explicit ForwardSetupDialog(shell::ProjectSession &session, QWidget *parent = nullptr);

    void fill();
    bool apply();

protected:
    bool event(QEvent *event) override;

private:
    QWidget *buildMainTab();
    QWidget *buildBoundaryTab();
    void followBoundaries();
    void wentAway();
    void cameBack();

    shell::ProjectSession &session_;
    bool away_ = false; // the user went to another window since the boxes were filled
    QMetaObject::Connection frameConnection_;
    QLineEdit *omega_ = nullptr, *tolerance_ = nullptr, *iterations_ = nullptr;
    QCheckBox *skipUnused_ = nullptr;
    std::array<QButtonGroup *, 5> faces_{};
    QGroupBox *virtual_ = nullptr;
    QRadioButton *userDefined_ = nullptr, *weighted_ = nullptr;
    std::array<QLineEdit *, 3> virtualXYZ_{};
};

} // namespace runs
