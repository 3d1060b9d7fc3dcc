// The inversion set-up dialog ("Inverse Solver Set Up"): the 22 inversion settings of a Data Inversion
// project on three tabs, filled from the settings grid each time the dialog becomes active and confirmed back
// in a fixed order (the first value out of range stops with its message).
#pragma once

#include "mainapp/shell/logic/session.h"

#include <QWidget>
#include <map>
#include <utility>

class QCheckBox;
class QLineEdit;

namespace runs {

class InverseSetupDialog : public QWidget {
    Q_OBJECT
public:
    explicit InverseSetupDialog(shell::ProjectSession &session, QWidget *parent = nullptr);

    // Form_Activate: every box takes its item's text from the grid.
    void fill();
    // cmdApply_Click: writes the values back in order; hides the dialog when all were written.
    bool apply();

protected:
    bool event(QEvent *event) override;

private:
    shell::ProjectSession &session_;
    std::map<int, QLineEdit *> boxes_; // by settings item
    QCheckBox *reweight_ = nullptr;
};

} // namespace runs
