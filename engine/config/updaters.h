// Settings derived from the loaded survey: the mesh dialog's grid, foreground box, depth and pads
// from the electrodes, the starting model's background values from the data and the plot bounds
// from the mesh settings. Behind the commands UPDATESETTINGS and SAVEDIALOGMASK.
//
// The updaters overwrite members of engineSettings() and write no line on success.
#pragma once

#include <cstdint>

#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"

// dim_grid_x/y/z, the foreground box, depth_of_investigation and the mesh flags from the electrode
// layout; refreshes remoteElectrodeFlags() and lengthens the pad lists for remote electrodes that lie
// beyond the axes without being far away. Nothing changes without electrodes.
//
// Cell sizes are half the median electrode step along the cables. When no cable gives a usable step
// (no cable with two electrodes that are not remote, or every step zero), the cell sizes already set
// are kept (a size that is not positive becomes 0.5).
//
// False after "Error: Memory" when a working array cannot be made, and false without a line when
// the axes for the remote electrodes cannot be built; settings written before that keep their values.
bool updateMeshSettings(const ElectrodeSet &electrodes);

// background_res = the median apparent resistivity K x R and background_ip = the median |IP|
// (at least 0.01), each over the used quadrupoles (skip byte 0) whose value is present (not -1).
// A median that is not a positive finite number changes nothing. False only after "Error: Memory".
bool updateModelSettings(const Dataset &data);

// plot_bounds from the foreground box: six values (a box) when flat_grid or flat_z_bottom is on,
// else five (the horizontal box and the last depth_of_investigation). Unchanged when a list it
// needs is empty. Always true.
bool updateInversionSettings();

// UPDATESETTINGS: 1 mesh, 2 model, 4 inversion updater (true whatever the updater answered),
// 3 nothing (true). Any other group: ERR "Error: Setting Type Updater not implemented", the job
// cancelled, false.
bool updateSettings(JobContext &job, std::int32_t &group, ElectrodeSet &electrodes, Dataset &data);

// SAVEDIALOGMASK: runs the group's updaters on the global survey (mesh: the mesh updater, then the
// model updater) and writes the keys of the group's dialog with their current values as a parameter
// file (mesh: the mesh keys followed by the model keys). False after "Error: Can not save the file "
// and the path when the file cannot be written. Any other group than 1 to 4: ERR
// "Error: Mask Type not implemented", the job cancelled, no file, false.
bool saveDialogMask(JobContext &job, std::int32_t &group, const FilePath &path);
