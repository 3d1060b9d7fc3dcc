// The starting-model text file: "version_info", two lines that are not read, then blocks of the background
// resistivity or IP and of the anomaly lists. Loading one writes the background item and replaces the
// anomaly rows of the settings grid; the mesh and its model stay as they are until the next fill.
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <string>

enum class StartModelKind { Resistivity = 1, IP = 2 };

// Loads a starting resistivity or IP model after the open dialog: `path` is the chosen
// file, `fileTitle` its name. The whole file is checked before the settings change: a block whose count
// promises more anomaly lines than the file holds (or a count beyond the 16-bit range), and a background or
// anomaly row that the engine would not take as the same numbers by its key's rule (a whole-word number,
// finite, positive for a background, the anomaly rule for a row), is refused by its line under
// "Explorer - Load Model" and nothing is changed. True when the model was loaded.
bool loadStartModel(Project &project, const MeshChannel &channel, StartModelKind kind,
                    const std::string &path, const std::string &fileTitle);
