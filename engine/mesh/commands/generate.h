// GENERATEMESH: builds the mesh of the current settings, topography and electrodes.
//
// The work runs in a local frame whose origin is the electrode that is not remote and comes first by
// position, x, then y, then z (the foreground's lower corner foreground_x_min, foreground_y_min,
// foreground_z_min when every electrode is remote or there is none), so the mesh core sees small
// coordinates and the mesh does not depend on the order of the electrode rows. The results go back to the
// survey in survey coordinates: the mesh replaces the given one as a whole (its frame-plane nodes
// stay at (0, 0, 0)), electrode heights the core moved onto the ground are written back, and a
// foreground top moved by the topography is logged and stored in foreground_z_max.
#pragma once

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"

// True when the mesh was built and stored. False when a step failed: the reason has been logged, the
// job tree is cancelled, and the mesh, the electrodes and the settings are as they were. A mesh with a
// cell that has a flat tetrahedron in survey coordinates (no element can be made of it) is refused with
// "Error: Mesh creation" and a line naming the cell, where it lies and the settings that give it room.
bool generateMesh(JobContext &job, Topography &topography, ElectrodeSet &electrodes, Mesh &mesh);
