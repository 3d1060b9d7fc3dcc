// The three axis vectors of the preview mesh and the foreground box, from the mesh settings: the axes of
// the mesh the run builds from the same settings. Fill nodes at the interior cell size from each minimum,
// each axis ending on its limit (a node within half a cell of it gives way); in z the fill rises from the
// minimum Z value with a flat terrain or a flat bottom, and otherwise goes down from the top through the
// depth of investigation, its last level giving way to the bottom likewise. Pad nodes lie outside at
// multiples of the cell size out from the fill's ends (on both sides in x and y, below in z).
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct AxisSettings {
    double dx = 0, dy = 0, dz = 0;
    std::array<double, 6> box{}; // x min, x max, y min, y max, z min, z max
    double depth = 0;            // the depth of investigation
    double zStart = 0;           // the lowest node of the z fill: item 41, or the box's z min
    bool zFromMinimum = true;    // the z fill rises from zStart, or goes down from the top by depth
    std::vector<double> padsXMin, padsXMax, padsYMin, padsYMax, padsZMin;
};

// Results of buildMeshAxes.
enum class AxesResult {
    Built,
    BadBox,      // a minimum above its maximum
    BadCellSize, // a cell size of 0 or below
    TooLarge,    // an axis would exceed the node limit
    PadsTooFar,  // a pad node would lie beyond kMaxCoordinate of 0
    BoxTooFar,   // a foreground limit lies beyond kMaxCoordinate of 0
    Failed,      // an unexpected failure, logged under "Make Mesh XYZ"
};
// The message a caller shows for a result other than Built.
std::string axesResultText(AxesResult result);

// The settings of the open work form as the axes read them (items 34 to 48, 51, 52).
AxisSettings readAxisSettings(Project &project);

// The cells of one fill of the run's mesh: from `start` up to `end` (zoneCells) or from `top` down through
// `depth` (depthCells), one per node after the first; none when the fill is a single node. Nothing when the
// fill cannot be built: a negative length, a value that is not finite, a cell of 0 or below, or more than
// kMaxFillCells cells.
constexpr std::int64_t kMaxFillCells = 1'000'000;
std::optional<std::int64_t> zoneCells(double start, double end, double cell);
std::optional<std::int64_t> depthCells(double top, double depth, double cell);

// The axes of the settings: x and y ascending, z descending from the top (element 0 of each is 0). The
// vectors are filled only for Built.
AxesResult buildAxes(Project &project, const AxisSettings &settings, Array1<double> &x, Array1<double> &y,
                     Array1<double> &z, const MeshLimits &limits = {});

// Builds the mesh axes from the settings: writes foregroundBox whatever the outcome and
// replaces meshX, meshY, meshZ only when the axes were built.
AxesResult buildMeshAxes(Project &project, const MeshLimits &limits = {});

// meshX, meshY, meshZ emptied to their single element 0.
void clearMeshAxes(ProjectData &project);
