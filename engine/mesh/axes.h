// Axis nodes of the structured mesh: the foreground of each axis is divided into consecutive zones,
// each with its own cell size, and padding nodes are added outside it at multiples of a cell size.
//
// The builders work in whatever frame their caller chooses (mesh generation subtracts its origin
// first; the mesh settings updater works in survey coordinates). None of them writes a line.
#pragma once

#include "engine/core/matrix.h"
#include "engine/core/vector.h"

// The foreground box per axis: the lower end and the list of zone ends (the last one is the upper
// end of the foreground), plus the anomaly boxes shifted into the same frame.
struct ForegroundZones {
    double xMin = 0.0;
    DoubleVector xZoneEnds;
    double yMin = 0.0;
    DoubleVector yZoneEnds;
    double zMin = 0.0;
    DoubleVector zZoneEnds;
    DoubleMatrix resistivityAnomalies; // layout of res_anomaly_boxes
    DoubleMatrix ipAnomalies;          // layout of ip_anomaly_boxes
};

// What the axis builders read of the mesh settings.
struct AxisOptions {
    // Cell sizes of each axis by foreground zone (dim_grid_x, dim_grid_y, dim_grid_z).
    DoubleVector cellSizesX, cellSizesY, cellSizesZ;
    // Pad factors below and above each axis (pads_x_min ... pads_z_max).
    IndexVector padsXMin, padsXMax, padsYMin, padsYMax, padsZMin, padsZMax;
    // The vertical mode (flat_grid, flat_z_bottom) and the depths of the vertical zones
    // (depth_of_investigation).
    bool flatGrid = false;
    bool flatBottom = true;
    DoubleVector depths;
};

// Frees the zone lists and the anomaly matrices; the three lower ends stay.
void destroyForegroundZones(ForegroundZones &zones);

// Upper limit of the nodes of one axis; an axis that would need more is refused.
inline constexpr std::size_t kMaxAxisNodes = 1000000;

// out = start, then for each zone i nodes one cell size apart (cellSizes[i], or the last size for a
// zone beyond the list) as long as a node stays at least half a cell below the zone end, then the
// zone end itself. The nodes come in construction order: a zone end below the current node is
// appended as it is (addPadNodes sorts the axis).
// False, with out undefined, when a cell size that a zone needs is not a positive finite number,
// when start or a zone end is not finite, when a step does not move the node (precision) or the
// axis would pass kMaxAxisNodes, or when memory runs out.
bool buildZoneAxisNodes(double start, const DoubleVector &cellSizes, const DoubleVector &zoneEnds,
                        DoubleVector &out);

// Removes the zero factors from both multiplier lists (in place), appends the node
// last + f x (last cell size) for every upper factor f and first - f x (first cell size) for every
// lower factor f, where last and first are the axis's last and first elements before any pad was
// added, then sorts the axis ascending and keeps each distinct value once.
// False, with the axis unchanged and both lists emptied, when memory runs out; false, axis unchanged,
// when pads are asked for but the axis or the cell-size list is empty.
bool addPadNodes(IndexVector &lowerFactors, IndexVector &upperFactors, const DoubleVector &cellSizes,
                 DoubleVector &axis);

// The downward twin of buildZoneAxisNodes for the vertical zones measured from the top: depthEnds
// holds the depth of each zone's bottom below `top` (rising strictly, the last one is the whole
// depth; zone i is depthEnds[i] - depthEnds[i - 1] thick and uses cellSizes[i], or the last size).
// Going down from top, a level is placed one cell size below the previous one as long as it stays
// at least half a cell above the zone bottom, then the bottom itself; the list is then reversed, so
// it ascends from the deepest bottom to the top. An empty depth list gives just the top.
// False, with out undefined, for the same reasons as buildZoneAxisNodes.
bool buildDepthAxisNodes(double top, const DoubleVector &cellSizes, const DoubleVector &depthEnds,
                         DoubleVector &out);

// x from zones.xMin through zones.xZoneEnds with cellSizesX, padded with padsXMin and padsXMax;
// y likewise. Both axes ascend. False at the first step that fails.
bool buildHorizontalAxes(DoubleVector &x, DoubleVector &y, const ForegroundZones &zones,
                         const AxisOptions &options);

// The z levels with pads (padsZMin below, padsZMax above, sizes cellSizesZ), ascending. With
// flatGrid or flatBottom the levels rise from zones.zMin through zones.zZoneEnds like the
// horizontal axes; otherwise they go down from the first entry of zones.zZoneEnds through the
// depths, and zones.zMin plays no part. False when a step fails, or in depth mode when
// zones.zZoneEnds is empty.
bool buildVerticalAxis(DoubleVector &z, const ForegroundZones &zones, const AxisOptions &options);
