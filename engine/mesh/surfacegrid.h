// The ground surface and the layer boundaries on the mesh's x-y grid: each surface sampled at every
// node column, given a z level of the vertical axis, completed by the surfaces at the foreground
// bottom and at both ends of the axis and checked for crossings; and the electrodes put on the
// sampled ground.
//
// Everything here works in the local frame of mesh generation (see engine/mesh/commands/generate.h): the
// axes, the topography, the electrodes and the foreground zones already have the origin subtracted.
#pragma once

#include <cstddef>

#include "engine/core/jobs.h"
#include "engine/core/matrix.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/mesh/axes.h"
#include "engine/mesh/mesh.h"

// What the surfaces on the grid read of the mesh settings.
struct SurfaceGridOptions {
    AxisOptions axes;                      // also the vertical mode and the zone depths
    bool useElectrodesInTopography = true; // use_elec_in_topography
    DoubleVector layerRef;                 // layer_ref: empty, or a point in survey coordinates
    bool updateSurfaceElectrodes = true;   // update_z_surface_electrodes
};

// What buildSurfacesOnGrid leaves for the lattice, the starting model and placeElectrodesOnGround.
struct GridSurfaces {
    // The z levels of the grid, ascending (with pads).
    DoubleVector zAxis;
    // z-axis indices of the foreground bottom and top; iz0 < iz1.
    std::size_t iz0 = 0;
    std::size_t iz1 = 0;
    // One z-axis index per surface, rising strictly from the first surface (level 0) to the last
    // (the last index of zAxis).
    IndexVector levels;
    // One matrix per surface, in the order of levels: xAxis.count() columns by yAxis.count() rows,
    // element (row j, column i) the surface's absolute height at (x axis[i], y axis[j]).
    MatrixList surfaces;
    // Position of the ground surface in surfaces and levels.
    std::size_t groundIndex = 0;
    // True when a surface was added above the ground to reach the top of the z axis.
    bool topSurfaceAdded = false;
    // Every grid point (x axis[i], y axis[j]), j fastest (point i * Ny + j), with the ground's height
    // there: the scattered points that placeElectrodesOnGround interpolates.
    DoubleVector gridX;
    DoubleVector gridY;
    DoubleVector groundValues;
};

// Samples the surfaces of the topography on the x-y grid of the two ascending axes and lays them on
// the vertical axis:
// - surfaces: with flat_grid only the ground, flat at the last entry of zones.zZoneEnds. Otherwise
//   one per topography surface; the ground is the first one flagged isTopography (or lacking a
//   flag), a later flagged surface is logged as "Warning: Topografy on surface already definded,
//   skipped" and kept as a layer, and without a flagged surface an empty ground is added. The
//   ground's points include every electrode at (x, y, terrain elevation) when
//   use_elec_in_topography is set; a surface without points is flat at the last zZoneEnds entry;
// - the representative elevation of a surface is its value at the grid point nearest to layer_ref
//   (minus originX, originY) when layer_ref holds a point, else the upper median of its values;
// - the foreground top follows the ground: with flat_z_bottom the last zZoneEnds entry, in depth
//   mode the whole list (it becomes one entry), takes the ground's representative elevation;
// - the z axis comes from buildVerticalAxis, and iz1 and iz0 are the nearest levels of the
//   foreground top and bottom (zones.zMin with flat_z_bottom, else the top minus the last
//   depth_of_investigation entry);
// - the ground takes level iz1, every layer below it the level nearest its representative
//   elevation, kept between iz0 and the level above; a layer that would fall below iz0 is dropped
//   with everything under it. A surface at iz0 is added when no surface sits there, and copies of
//   the highest and the lowest surface at both ends of the z axis when none sits there.
// May replace zones.zZoneEnds. False, with the job cancelled, after:
// - "Error: Bad Parameter" when zones.zZoneEnds or an axis is empty, depth_of_investigation is empty
//   without flat_z_bottom, or a layer lies above the ground at the first grid point;
// - the message of interpolateScattered when a surface cannot be interpolated;
// - "Error: Mesh is needing more elements in the z axe" when the foreground bottom is not below the
//   top on the z axis;
// - "Error: Topography is crossing in x=" x " y=" y " z=" z when a surface does not lie strictly
//   above the one below it at some grid point (a layer level with the ground at the first grid
//   point included), giving the first such point (surfaces from the bottom, then x, then y) and the
//   lower surface's height, the numbers formatted "%15f";
// - "Error: Memory";
// and without a message when the z axis cannot be built.
bool buildSurfacesOnGrid(JobContext &job, const Topography &topography, const ElectrodeSet &electrodes,
                         const DoubleVector &xAxis, const DoubleVector &yAxis, ForegroundZones &zones,
                         double originX, double originY, GridSurfaces &out,
                         const SurfaceGridOptions &options);

// With update_z_surface_electrodes set: every electrode's terrain elevation becomes the ground's
// height at the electrode (interpolated from grid.gridX, gridY, groundValues), and so does its z,
// except for a borehole electrode whose z differed from its former terrain elevation. Nothing to do
// without the flag or without electrodes. False, with the job cancelled, after the message of
// interpolateScattered; the electrodes are then unchanged.
bool placeElectrodesOnGround(JobContext &job, const GridSurfaces &grid, ElectrodeSet &electrodes,
                             const SurfaceGridOptions &options);
