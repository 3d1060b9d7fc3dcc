// The quality-control windows of a project as the window factory makes them: the table of reciprocals and
// the cross-cable maps, and the current-schedule panel that the field-data window shows (with a window of
// its own while the program has no field-data window to hold it).
#pragma once

#include "mainapp/qc/qcform.h"
#include "mainapp/shell/session.h"
#include "mainapp/shell/ui/workspaces.h"

class QWidget;

namespace qcui {

class QuadTablePanel;

// Adds the reciprocal and cross-cable windows. With an import window that offers its table and panels, the
// quality-control side of its current schedule is attached to it: the quadrupole table with its menu,
// double-click and colours, and the controls of its removal and save panels; its workspace then offers the
// quadrupole menu's commands. Without an import window, a field-data window of its own holds the quadrupole
// table.
void addQualityControlWindows(shell::ProjectSession &session, shell::ProjectWindows &windows);

// The current-schedule panel (quadrupole and electrode tables, removal and save panels) for the field-data
// window to place; it shares the project's quality-control state with the other windows.
QuadTablePanel *makeQuadTablePanel(shell::ProjectSession &session, QWidget *parent);

} // namespace qcui
