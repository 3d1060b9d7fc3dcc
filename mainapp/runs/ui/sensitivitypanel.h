// The sensitivity panel of the import workspace ("SENSITIVITY ANALISYS"): the quadrupole to compute, picked
// in the 3D view's list or typed, absolute or signed values, or all quadrupoles together.
#pragma once

#include "mainapp/shell/session.h"

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace shell {
class LinkLabel;
}

namespace runs {

class SensitivityPanel : public QFrame {
    Q_OBJECT
public:
    explicit SensitivityPanel(shell::ProjectSession &session, QWidget *parent = nullptr);

    // A click on line `position` of the quadrupole list (0 is its header line).
    void chooseQuadrupole(int position);
    // Requests the sensitivity run of the panel's choice.
    void calculate();

signals:
    // Enter in the quadrupole box asks the list to select this line.
    void selectLine(int position);

private:
    void enableRequest();
    void identifierChanged(const QString &text);

    shell::ProjectSession &session_;
    QLineEdit *identifier_ = nullptr;
    QCheckBox *absolute_ = nullptr, *all_ = nullptr;
    QToolButton *calculate_ = nullptr;
    shell::LinkLabel *label_ = nullptr;
    bool checking_ = false;
};

} // namespace runs
