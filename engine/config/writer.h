// The configuration writer: the engine's settings and survey as one configuration/data file.
//
// Two layouts: V2 (the engine's version number, borehole anomalies under their own key, rough trials,
// the mesh-node and model keys and blocks) and V1 (version 1.0.0, borehole anomalies written as
// res_anomaly lines, simple_inversion in place of rough_trials_iter, no mesh). The file is 8-bit
// text with CR LF line ends; column keys name the columns of the file's own blocks, counted from 1.
//
// - A value group of the #data block (and of the #model block) has a column only when at least one
//   of its values is not -1; the skip column is always there.
// - With data_appres false (apparent resistivities) resistances and their deviations are multiplied
//   by the geometric factor, but the marker -1 of an absent value is written as -1; modelled
//   deviations are stored as inverses, and an inverse of 0 or -1 is written as -1.
// - Ground surfaces are written as #topo blocks, every other surface as a #layer block.
// - The title line of the #model block is a comment line whatever columns the model has.
// - An electrode whose cable index names no cable is written on a generated cable "Cable_<n>" that
//   no other cable uses, one per such index.
#pragma once

#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/workspace.h"

// Writes the file at `path` from engineSettings() and the given survey objects (the process-wide
// ones in the engine). The job's steps are reset at the start and the job is marked complete at the
// end.
//
// False when the job was cancelled before the call (no file is touched, no message) or while the
// file was written (the whole file is written, no message); otherwise false with the ERR line
// "Error: Can not save the file " and the path, and the job tree cancelled, when the file cannot be
// created or fully written (what was written stays on disk), when the mesh cannot be reduced to its
// model cells, when the mesh's entity values do not have one row per entity name, or when a
// quadrupole names an electrode that the electrode set does not hold (no file is created).
bool writeConfiguration(JobContext &job, const FilePath &path, bool saveAsV1, const ElectrodeSet &electrodes,
                        const Dataset &dataset, const Topography &topography, const Mesh &mesh,
                        const SolverWorkspace &workspace, const InversionState &inversion);
