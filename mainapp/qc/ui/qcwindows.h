// The quality-control windows of a project as the window factory makes them: the table of reciprocals and
// the cross-cable maps, and the quality-control side of the current schedule that the field-data window
// shows.
#pragma once

#include "mainapp/qc/qcform.h"
#include "mainapp/shell/session.h"
#include "mainapp/shell/ui/workspaces.h"

namespace qcui {

// Adds the reciprocal and cross-cable windows. With an import window that offers its table and panels, the
// quality-control side of its current schedule is attached to it: the quadrupole table with its menu,
// double-click and colours, and the controls of its removal and save panels; its workspace then offers the
// quadrupole menu's commands. Without an import window only the reciprocal and cross-cable windows are
// added.
void addQualityControlWindows(shell::ProjectSession &session, shell::ProjectWindows &windows);

} // namespace qcui
