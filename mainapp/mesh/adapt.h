// Bringing the mesh and the electrodes together after a build: surface electrodes take the elevation of
// the nearest top-layer node, and the nearest node of every electrode moves onto it unless two electrodes
// at different places claim it or it lies too far away.
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <string>

// Sets the electrodes on the mesh's top layer: z and terrain elevation of every electrode of
// type 2 or -2 become the z of the top-layer node nearest in plan. Failures are logged under "UpdateZElec";
// then no electrode has changed.
void updateElectrodeElevations(Project &project);

// What moving the mesh nodes onto the electrodes gave.
enum class AdaptResult {
    Adapted,  // every electrode has its node (`warning` emptied)
    SomeLeft, // some electrodes kept no node of their own and `warning` lists them
    // Logged under "funAdaptGridElec" (a cell size of 0 or no mesh): `warning` untouched, no node moved.
    Failed,
};

// Moves mesh nodes onto the electrodes.
AdaptResult adaptMeshToElectrodes(Project &project, std::string &warning);
