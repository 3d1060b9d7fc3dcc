// The solver set-up dialogs. "Inverse Solver Set Up": the 22 inversion settings of a Data Inversion project
// on three tabs. "Forward Solver Set Up": the forward solver's parameters and the boundary conditions of the
// mesh faces. Each fills its boxes from the settings grid when it is shown and when the user comes back to it
// from another window, and confirms them back in a fixed order; the first value out of range stops with its
// message, and what the user typed stays in the boxes for correction.
#pragma once

#include "mainapp/shell/session.h"

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace runs {

// Refills a set-up dialog's boxes when it is shown and when the user comes back to it from another window. A
// message box of the program (the refusal of OK) is no leaving: when it closes, the boxes keep what the user
// typed. The dialog passes every event through follow().
class RefillOnReturn {
public:
    RefillOnReturn(QWidget &dialog, std::function<void()> fill);
    void follow(const QEvent &event);

private:
    void wentAway();
    void cameBack();

    QWidget &dialog_;
    std::function<void()> fill_;
    bool away_ = false; // the user went to another window since the boxes were filled
    QMetaObject::Connection frameConnection_;
};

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
    RefillOnReturn refill_{*this, [this] { fill(); }};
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

    shell::ProjectSession &session_;
    RefillOnReturn refill_{*this, [this] { fill(); }};
    QLineEdit *omega_ = nullptr, *tolerance_ = nullptr, *iterations_ = nullptr;
    QCheckBox *skipUnused_ = nullptr;
    std::array<QButtonGroup *, 5> faces_{};
    QGroupBox *virtual_ = nullptr;
    QRadioButton *userDefined_ = nullptr, *weighted_ = nullptr;
    std::array<QLineEdit *, 3> virtualXYZ_{};
};

} // namespace runs
