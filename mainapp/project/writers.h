// The writers of the main program's configuration/data texts: the solver configuration (the settings grid,
// one key line per item and anomaly) and the project data file (electrodes, data and topography laid out by
// the column formats), alone or appended to a solver configuration, which together make the engine's input
// file. Text is 8-bit with CR LF after every line.
#pragma once

#include "mainapp/project/formats.h"
#include "mainapp/project/project.h"

#include <cstdint>
#include <string>

// What a writer did: Written, or Failed after logging why under its own name.
enum class WriteResult { Written, Failed };

// How one write lays out the IP columns. An inversion run may merge its IP windows: the first
// ipWindowsToMerge windows are then written as their mean in a single column (and their deviations as one
// mean deviation column), and the configuration names only the first IP column. 0 writes every window in its
// own column, as every other write does.
struct IpColumnLayout {
    std::int16_t ipWindowsToMerge = 0;
};

// saveSolverConfig: Written when the whole file was written; Failed when a step failed
// (logged under "funSaveSolverConfig"; the lines before the failing row stay in the file).
WriteResult saveSolverConfig(Project &project, const std::string &path, const IpColumnLayout &layout = {});

// saveSchedule: writes a new project data file (header and format blocks first) or appends
// the data blocks to an existing file. With removeSkipped, quadrupoles whose skip flag is above 0 are left
// out.
WriteResult saveSchedule(Project &project, const std::string &path, bool append, const ElecFormat &elec,
                         const DataFormat &data, const TopoFormat &topo, bool removeSkipped,
                         const IpColumnLayout &layout = {});

// A data file saved with every quadrupole keeps the removals: when a quadrupole's skip flag is not 0 and the
// output format has no skip column, the flags go into the column after the last one, and the settings name
// that column too, so that a configuration written with the data says the same (the change is logged as a
// warning). Called after the output check, before anything is written.
void keepSkipColumn(Project &project, DataFormat &data);

// The engine input file of a run (DataInput.data): the output check, the solver configuration, then the
// project data appended without skipped quadrupoles. Failed when a step failed (logged), in which case the
// engine must not be started. The layout is the run's own: nothing of it stays with the project.
WriteResult writeEngineInput(Project &project, const std::string &path, const IpColumnLayout &layout = {});

// The date line's text: day/month/year.
std::string shortDate();
