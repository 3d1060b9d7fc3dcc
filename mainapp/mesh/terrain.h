// The terrain surface of a preview mesh that follows topography: the topography points binned to one mean
// point per quarter-cell bin, spread across the mesh when they form a profile and surrounded by four corner
// points, then interpolated at every surface node.
//
// The binning works on a copy of the project's points, so that a preview never changes the topography
// that the project holds or saves.
#pragma once

#include "mainapp/mesh/meshcommon.h"
#include "mainapp/mesh/nearest.h"
#include "mainapp/mesh/planetriangulation.h"

#include <vector>

struct TopoPoints {
    std::vector<double> x, y, z;
    std::size_t size() const { return x.size(); }
    void add(double px, double py, double pz) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
    }
};

// The project's topography points, and with `withElectrodes` the electrodes' x, y and terrain elevation
// after them (settings item 49).
TopoPoints projectTopography(const ProjectData &project, bool withElectrodes);

// Bins the topography on a copy: the points thinned to one mean point per bin of a quarter interior cell
// (items 34 and 35), a profile spread to the first and last x (or y) node, and four corner points 0.001
// outside the axes. Too few points or a mesh without horizontal extent write their "Topography Fatal Error"
// text to the progress box and return false; the points then hold what was done to them.
bool binTopography(Project &project, const MeshChannel &channel, TopoPoints &points);

// A bin entry (bin x, bin y, point); sortBins orders them ascending by bin x, then bin y.
struct BinEntry {
    std::int64_t binX = 0, binY = 0;
    std::int32_t point = 0;
};
void sortBins(std::vector<BinEntry> &bins);

// The ground elevation between the binned points: linear interpolation over their Delaunay triangulation
// (a plane is reproduced exactly, each point is honoured), and outside the points' hull the elevation of
// the nearest point.
class TerrainSurface {
public:
    explicit TerrainSurface(const TopoPoints &points);
    bool empty() const { return points_.size() == 0; }
    double elevation(double x, double y) const;

private:
    TopoPoints points_;
    PlaneTriangulation triangulation_;
    NearestPoints<2> nearest_;
};

// The elevation at (meshX(i), meshY(j)) at index (i - 1) NY + (j - 1).
std::vector<double> surfaceElevations(const TerrainSurface &surface, const ProjectData &project);

// The whole preparation of a build that follows topography: the project's points (with the electrodes
// when item 49 is 1), binned and interpolated at the surface nodes of the current axes. False when the
// binning could not be done (its text is in the progress box) or there are no points.
bool prepareSurfaceElevations(Project &project, const MeshChannel &channel, std::vector<double> &elevations);
