// The project that Quarvo64's command line asks for (--project, --data): opened once the main window shows
// at the size it keeps, so that its workspaces are placed as when the user opens the project from the menus.
#pragma once

#include "mainapp/shell/ui/mainwindow.h"

#include <functional>
#include <string>

struct StartRequest {
    std::string projectKind; // "Data Inversion" or "Survey Design"; empty: no project
    std::string dataFile;    // loaded into the project when not empty
};

// Waits until the window is shown and its size has stopped changing (a window manager maximises it after
// mapping it), at most a few seconds, then opens the project, loads the data file and runs `done`.
void openWhenShown(shell::MainWindow &window, const StartRequest &request, std::function<void()> done = {});
