// The factory of a project's windows: after the session opened a project, the main window asks for the
// project's other windows (import, mesh, runs, quality control, 3D pseudo-plot), which keep the session.
#pragma once

#include "mainapp/shell/session.h"
#include "mainapp/shell/ui/workspaces.h"

shell::ProjectWindows makeProjectWindows(shell::ProjectSession &session);
