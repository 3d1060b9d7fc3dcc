/*
 * Puts one Panel in a window and answers each shell command through open3dView, so whichever
 * command comes first builds the plot.
 */
#include "mainapp/view3d/ui/workspace.h"

#include "mainapp/view3d/ui/panel.h"

#include <QVBoxLayout>
#include <QWidget>

namespace view3d {

PseudoPlotWorkspace::PseudoPlotWorkspace(shell::ProjectSession &session) {
    window_ = new QWidget;
    window_->setObjectName("ImportSyscal");
    window_->setWindowTitle("Import Field Data");
    // The window is the panel's Qt parent and deletes it with itself, so panel_ is valid only
    // while the window lives.
    panel_ = new Panel(session, window_);
    auto *layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    window_->resize(1000, 640);
}

void PseudoPlotWorkspace::opt3dView() {
    panel_->open3dView();
}

void PseudoPlotWorkspace::optQuadrupoles() {
    panel_->open3dView();
    panel_->showList(true);
}

// Leaves the list as it stands, shown or hidden.
void PseudoPlotWorkspace::optElectrodes() {
    panel_->open3dView();
}

void PseudoPlotWorkspace::subSensitivityDisplay() {
    panel_->open3dView();
    panel_->showList(true);
}

std::unique_ptr<shell::ImportWorkspace> makePseudoPlotWorkspace(shell::ProjectSession &session) {
    return std::make_unique<PseudoPlotWorkspace>(session);
}

} // namespace view3d
