// The preview mesh itself: node coordinates in the padded numbering, hexahedral elements with their corner
// nodes, boundary codes, node flags and strides, from the three axes; with topography the node elevations
// are bent to the terrain surface.
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <vector>

enum class NodeMeshResult {
    Built,
    TerrainBelowBottom, // the terrain lies at or below the foreground bottom somewhere
    Failed,             // logged under "Node Mesh"
};

// The make-mesh command's text for TerrainBelowBottom.
inline constexpr const char *kTerrainBelowBottomText =
    "Surface z terrain elevation is somewhere lower than foreground region z bottom limit. Please redefine "
    "foreground region or check for topography. Mesh not generated.";

// Builds the node mesh from meshX, meshY, meshZ. With useTopography set, `surfaceElevation`
// holds the terrain at every surface node (see surfaceElevations); without it, it is not read. The project's
// mesh arrays are replaced only when the build succeeds; a failed build leaves the previous mesh whole.
NodeMeshResult buildNodeMesh(Project &project, const std::vector<double> *surfaceElevation = nullptr,
                             const MeshLimits &limits = {});
