// The objects of the 3D pseudo-plot, built from the open project: one record per datum with its electrodes,
// values, pseudo-depth level and pseudo-position; the electrode and data boxes; the centre the view turns
// about; the extents; and the world window that the screen mapping starts from.
#pragma once

#include "mainapp/project/project.h"
#include "mainapp/view3d/geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace view3d {

struct GraphicRecord {
    std::int32_t elecA = 0, elecB = 0, elecM = 0, elecN = 0;
    std::int32_t cableA = 0, cableB = 0, cableM = 0, cableN = 0;
    float posX = 0, posY = 0, posZ = 0; // project coordinates
    std::int16_t level = 0;             // 1..levels
    float current = 0;                  // mA
    float voltage = 0;                  // mV
    float quality = 0;                  // whole number; 9999 once removed by a double click
    float k = 0;
    float rho = 0;
    float ip = 0;
    std::int32_t datumIndex = 0; // 1..nQuad, the datum's position in the project arrays
};

// The import workspace's per-datum values (index 1..nQuad; slot 0 unused): geometric factor, apparent
// resistivity, voltage (mV) and q (the V/I standard deviation, 0 when the project has none).
struct DatumValues {
    std::vector<double> k, rho, voltage, quality;
};

// The per-datum values as the import workspace derives them from the project: three-dimensional geometric
// factor, K x V/I (x calculated V/I in a survey-design project that has it), V/I x I, and the V/I deviation.
DatumValues datumValuesFromProject(const Project &project);

struct Box {
    std::array<float, 3> min{}, max{};
};

struct Range {
    float min = 0, max = 0;
};

struct PseudoPlot {
    std::vector<GraphicRecord> records; // records[i - 1] is datum i
    std::int32_t levels = 0;
    Box elecBox; // non-remote electrodes, relative to the view centre
    std::array<Point3D, 8> elecBoxCorners{};
    Box dataBox; // pseudo-positions, project coordinates, removed data included
    Range rho, ip;
    Point3D viewCentre;
    double minExtent = 0, maxExtent = 0; // edges of the data box
    WorldWindow world;
    std::vector<Point3D> elecRel; // electrode row e at e (slot 0: row 0), relative to the view centre
    bool ipAvailable = true;      // false disables the "IP" option
    // Whether the IP range came from the data (else it kept the previous build's).
    bool ipFromData = false;

    bool empty() const { return records.empty(); }
    // The world rectangle for a picture of this width-to-height ratio, centred on the data: the largest
    // extent spans the picture's height; a picture taller than wide shows the whole survey across its width
    // with room for the corner labels.
    WorldWindow worldWindowFor(const PictureRect &picture) const;
};

// The mean position of the non-remote poles (all four when every pole is remote or has
// electrode number 0). Rows are electrode rows, 0 for a pole that the project does not hold.
Point3D barycentre(const ProjectData &project, const std::array<std::int32_t, 4> &rows,
                   const std::array<std::int32_t, 4> &numbers);

// The datum's position: from the current-dipole centre towards the potential-dipole centre, at
// (level + 1)/(levels + 2) of the way.
Point3D datumPosition3D(const ProjectData &project, const std::array<std::int32_t, 4> &rows,
                        std::int32_t level, std::int32_t levels);

// The pseudo-depth levels of a set of geometric factors (index 0-based as given): |K| sorted, a new level
// whenever a value lies 0.001 or more above the first value of the current level. Returns the level count.
std::int32_t assignLevels(const std::vector<float> &k, std::vector<std::int16_t> &levels);

// The whole plot, built aside and handed back only when complete. `previous`
// gives the IP range kept when the project has no chargeability. A project without electrodes gives an
// empty plot with no electrodes.
PseudoPlot buildPseudoPlot(const Project &project, const DatumValues &values, const PictureRect &picture,
                           const PseudoPlot *previous = nullptr);

} // namespace view3d
