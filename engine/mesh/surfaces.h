// Heights of a surface known only at scattered points (x, y, z): the ground or a layer boundary,
// sampled at other positions such as the mesh's node columns or the electrodes.
#pragma once

#include "engine/core/jobs.h"
#include "engine/core/vector.h"

// Height returned for a query position that no triangle holds (only rounding can leave one out).
inline constexpr double kHeightOutsideTriangles = -100.0;

// out receives one height per query position (qx[i], qy[i]), in query order, from the points
// (x[i], y[i], z[i]):
// - one point: its z everywhere;
// - points along one straight line (within a thousandth of their extent along it): linear
//   interpolation along the line, each query position projected onto it and extrapolated beyond
//   the ends;
// - otherwise the points are merged per bucket of a quarter of the smallest spacing between query
//   positions along x and along y (mean position and height per bucket), completed with the four
//   corners of the extent of points and queries (each taking the height of the nearest point), and
//   triangulated; each query takes the plane value of the first triangle holding it. When all
//   query positions share one x (or one y) the bucket width of that axis is the other axis's, and
//   when they share both, points are merged only where they coincide.
// False after "Error: Bad Parameter" when y or z differ from x in length, qy from qx, there are no
// points, or the points (more than one) all lie at one x and one y; after "Error: Fatal Error" when
// the points cannot be triangulated; after "Error: Memory"; false without a message when the points
// along a line do not give two distinct positions. out may have been resized on failure.
// The job is not polled and no progress is reported.
bool interpolateScattered(JobContext &job, const DoubleVector &x, const DoubleVector &y,
                          const DoubleVector &z, const DoubleVector &qx, const DoubleVector &qy,
                          DoubleVector &out);
