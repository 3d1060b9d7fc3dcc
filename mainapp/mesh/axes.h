// The three axis vectors of the preview mesh and the foreground box, from the mesh settings: fill nodes at
// the interior cell size between the foreground bounds, pad nodes outside them at multiples of that size
// (on both sides in x and y, below in z), the top of the foreground being the top of the mesh.
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <array>
#include <vector>

struct AxisSettings {
    double dx = 0, dy = 0, dz = 0;
    std::array<double, 6> box{}; // x min, x max, y min, y max, z min, z max
    std::vector<double> padsXMin, padsXMax, padsYMin, padsYMax, padsZMin;
};

// Results of buildMeshAxes.
enum class AxesResult {
    Built,
    BadBox,      // a minimum above its maximum
    BadCellSize, // a cell size of 0 or below
    TooLarge,    // an axis would exceed the node limit
    PadsTooFar,  // a pad would lie beyond kMaxCoordinate of the foreground region
    Failed,      // an unexpected failure, logged under "Make Mesh XYZ"
};
// The message a caller shows for a result other than Built.
std::string axesResultText(AxesResult result);

// The settings of the open work form as the axes read them (items 34 to 47, 51, 52).
AxisSettings readAxisSettings(Project &project);

// The axes of the settings: x and y ascending, z descending from the top (element 0 of each is 0). The
// vectors are filled only for Built.
AxesResult buildAxes(Project &project, const AxisSettings &settings, Array1<double> &x, Array1<double> &y,
                     Array1<double> &z, const MeshLimits &limits = {});

// Builds the mesh axes from the settings: writes foregroundBox whatever the outcome and
// replaces meshX, meshY, meshZ only when the axes were built.
AxesResult buildMeshAxes(Project &project, const MeshLimits &limits = {});

// meshX, meshY, meshZ emptied to their single element 0.
void clearMeshAxes(ProjectData &project);
