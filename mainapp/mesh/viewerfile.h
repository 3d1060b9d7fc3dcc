// The viewer data file (.vwer) of the current mesh and element model, cropped to the plot bounds of the
// settings (item 99): nodes, hexahedra, the cell fields Resistivity, Conductivity and (with an IP model)
// Chargeability, the electrodes and their attributes.
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <vector>

enum class VwerResult {
    Written,
    HeaderFailed, // the file could not be created or written
    ModelFailed,  // a selection came out empty or failed, or a section could not be written
    Failed,
};

// What goes into the file, in file order.
struct VwerSelection {
    std::vector<std::int32_t> nodes, elements, electrodes;
};

// The selection of the plot bounds: by grid index when item 51 is 2, otherwise by coordinates (the bounds
// widened by half a cell; only real nodes, elements whose eight corners are all selected). Electrodes are
// always selected by x and y. Throws when the mesh arrays are missing.
VwerSelection selectForViewer(Project &project);

// Writes the selected mesh and model to a viewer file, by default of the kind "RHO". An
// empty node or element selection writes the header only and gives VwerResult::ModelFailed, as does a
// selected element with a conductivity of 0.
VwerResult writeModelViewerFile(Project &project, const std::string &path, const std::string &kind = "RHO");
