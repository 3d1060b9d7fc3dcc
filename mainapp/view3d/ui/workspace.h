// The field-data window while it carries only its 3D view: the project's "Import Field Data" window with the
// pseudo-plot page, for a program that has no instrument import to show beside it. The shell's tree and menu
// commands that open the 3D view, the sensitivity panel or the data tables all show this page.
#pragma once

#include "mainapp/shell/workspaces.h"

#include <memory>

namespace shell {
class ProjectSession;
}

namespace view3d {

class Panel;

class PseudoPlotWorkspace : public shell::ImportWorkspace {
public:
    explicit PseudoPlotWorkspace(shell::ProjectSession &session);
    QWidget *window() override { return window_; }
    void optQuadrupoles() override;
    void opt3dView() override;
    void optElectrodes() override;
    void subSensitivityDisplay() override;
    Panel *panel() const { return panel_; }

private:
    QWidget *window_ = nullptr; // owned by the main window's workspace area
    Panel *panel_ = nullptr;
};

std::unique_ptr<shell::ImportWorkspace> makePseudoPlotWorkspace(shell::ProjectSession &session);

} // namespace view3d
