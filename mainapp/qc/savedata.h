// Saving the cleaned data: the project's electrodes, data and topography in a project data file, optionally
// after the solver configuration and optionally without the removed quadrupoles; and the XYZ file of the
// current electrodes B of the quadrupoles in use.
#pragma once

#include "mainapp/qc/qcform.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qc {

struct SaveOptions {
    bool removeSkipped = false; // "Remove skipped data from file"
    bool includeConfig = false; // "Include config."
};

// The Click of "Save Data" after the file was chosen (and an overwrite confirmed): writes the electrode
// layout into the settings grid, checks the output formats and writes the file. Repeated duplicates are
// averaged in the written copy only: the project keeps its measured values. Progress lines follow success
// only. Failed after a logged failure (source "cmd_Save_click").
enum class SaveResult { Saved, Failed };
SaveResult saveCleanedData(QcForm &form, const std::string &path, const SaveOptions &options,
                           const std::function<void(const std::string &)> &progress);

// The XYZ file: heading and one line per quadrupole in use with the x and y of its electrode B and its
// current. false when the file could not be written.
bool writeCurrentElectrodes(Project &project, const std::string &path);

} // namespace qc
