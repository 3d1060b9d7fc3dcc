#include "engine/mesh/commands/generate.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <tuple>
#include <utility>

#include "engine/config/meshoptions.h"
#include "engine/config/settings.h"
#include "engine/core/messages.h"
#include "engine/mesh/axes.h"
#include "engine/mesh/cellsplit.h"
#include "engine/mesh/lattice.h"

namespace {

struct Origin {
    double x = 0.0, y = 0.0, z = 0.0;
};

std::size_t electrodeCount(const ElectrodeSet &electrodes) {
    std::size_t n = static_cast<std::size_t>(electrodes.count);
    n = std::min(n, electrodes.x.count());
    n = std::min(n, electrodes.y.count());
    return std::min(n, electrodes.z.count());
}

// The electrode that is not remote and comes first by position (x, then y, then z): the nodes go into
// the frame and back with the same roundings whatever the order of the electrode rows.
Origin meshOrigin(const ElectrodeSet &electrodes, const EngineSettings &s) {
    const std::size_t n = electrodeCount(electrodes);
    bool found = false;
    Origin first;
    for (std::size_t e = 0; e < n; ++e) {
        if (e < electrodes.isRemote.count() && electrodes.isRemote[e] != 0)
            continue;
        const Origin at{electrodes.x[e], electrodes.y[e], electrodes.z[e]};
        if (!found || std::tie(at.x, at.y, at.z) < std::tie(first.x, first.y, first.z))
            first = at;
        found = true;
    }
    return found ? first : Origin{s.foregroundXMin, s.foregroundYMin, s.foregroundZMin};
}

void subtractFrom(DoubleVector &v, double shift) {
    for (double &value : v)
        value -= shift;
}

// Rows 1-2 hold x bounds, 3-4 y bounds, 5-6 z bounds; the flag row 0 and the value row 7 stay.
DoubleMatrix shiftedAnomalies(const DoubleMatrix &anomalies, const Origin &o) {
    if (anomalies.isEmpty())
        return DoubleMatrix();
    DoubleMatrix out(anomalies);
    const double shifts[] = {o.x, o.x, o.y, o.y, o.z, o.z};
    for (std::size_t r = 1; r <= 6 && r < out.rows(); ++r)
        for (std::size_t c = 0; c < out.columns(); ++c)
            out(r, c) -= shifts[r - 1];
    return out;
}

bool differs(const DoubleVector &a, const DoubleVector &b) {
    return a.count() != b.count() || a.notEqualMask(b).any();
}

// A cell with a flat or turned-over tetrahedron gives the solver no element (read at its absolute volume
// it would be a plainly wrong one). The pads are eased where they fold, so such a cell is one the
// foreground folds; the settings allowed it, so it is named with the settings that give its cells room: on
// terrain a cell much wider than high is bent by the ground across its width, and a cell split into
// tetrahedra folds where that bend reaches twice its height.
bool checkCellsHaveVolume(JobContext &job, const Mesh &mesh) {
    const std::size_t cell = firstCellWithoutVolume(mesh);
    if (cell == mesh.cellCorners.columns())
        return true;
    double centre[3] = {0, 0, 0};
    for (unsigned b = 0; b < 8; ++b)
        for (std::size_t r = 0; r < 3; ++r)
            centre[r] += mesh.nodes(r, static_cast<std::size_t>(mesh.cellCorners(b, cell))) / 8;
    const std::size_t i = cell % mesh.cx, j = (cell / mesh.cx) % mesh.cy, k = cell / (mesh.cx * mesh.cy);
    const auto number = [](double v) { return formatDouble(v, ".3", "f"); };
    logError(msg::kMeshCreation);
    logError(
        WString("Cell ") + formatUnsigned(cell + 1) + WString(" (x ") + formatUnsigned(i + 1) +
        WString(", y ") + formatUnsigned(j + 1) + WString(", z ") + formatUnsigned(k + 1) +
        WString(" from the top) at x=") + number(centre[0]) + WString(" y=") + number(centre[1]) +
        WString(" z=") + number(centre[2]) +
        WString(" encloses no volume: make dim_grid_z larger or the pads narrower, or set flat_grid to 1"));
    return failJob(job);
}

bool generateInLocalFrame(JobContext &job, Topography &topography, ElectrodeSet &electrodes, Mesh &mesh) {
    EngineSettings &s = engineSettings();
    const Origin o = meshOrigin(electrodes, s);

    ElectrodeSet localElectrodes(electrodes);
    subtractFrom(localElectrodes.x, o.x);
    subtractFrom(localElectrodes.y, o.y);
    subtractFrom(localElectrodes.z, o.z);
    subtractFrom(localElectrodes.terrainElevation, o.z);

    Topography localTopography(topography);
    for (DoubleVector &v : localTopography.surfaceX)
        subtractFrom(v, o.x);
    for (DoubleVector &v : localTopography.surfaceY)
        subtractFrom(v, o.y);
    for (DoubleVector &v : localTopography.surfaceZ)
        subtractFrom(v, o.z);

    ForegroundZones zones;
    zones.xMin = s.foregroundXMin - o.x;
    zones.xZoneEnds = s.foregroundXMax.minus(o.x);
    zones.yMin = s.foregroundYMin - o.y;
    zones.yZoneEnds = s.foregroundYMax.minus(o.y);
    zones.zMin = s.foregroundZMin - o.z;
    zones.zZoneEnds = s.foregroundZMax.minus(o.z);
    zones.resistivityAnomalies = shiftedAnomalies(s.resAnomalyBoxes, o);
    zones.ipAnomalies = shiftedAnomalies(s.ipAnomalyBoxes, o);
    const DoubleVector zoneEndsBefore(zones.zZoneEnds);

    Mesh local;
    if (!buildMeshGrid(job, localTopography, localElectrodes, local, zones, meshGridOptions(s), o.x, o.y)) {
        job.cancel();
        destroyForegroundZones(zones);
        return false;
    }

    const double shifts[] = {o.x, o.y, o.z};
    for (std::size_t k = 1; k + 1 < local.nz; ++k)
        for (std::size_t j = 1; j + 1 < local.ny; ++j)
            for (std::size_t i = 1; i + 1 < local.nx; ++i) {
                const std::size_t column = local.nodeColumn(i, j, k);
                for (std::size_t r = 0; r < 3; ++r)
                    local.nodes(r, column) += shifts[r];
            }
    // Checked where the solver reads them, in survey coordinates, before anything held changes.
    if (!checkCellsHaveVolume(job, local)) {
        destroyForegroundZones(zones);
        return false;
    }

    if (differs(zones.zZoneEnds, zoneEndsBefore)) {
        const DoubleVector top = zones.zZoneEnds.plus(o.z);
        logMessage("Updating foreground_z_max because the Topography");
        logMessage(WString("From ") + s.foregroundZMax.toTextRow() + WString(" To ") + top.toTextRow());
        s.foregroundZMax = top;
    }

    // Only the heights the core moved are written back, so the others keep every bit.
    const std::size_t n = electrodeCount(electrodes);
    for (std::size_t e = 0; e < n && e < localElectrodes.z.count(); ++e)
        if (!(localElectrodes.z[e] == electrodes.z[e] - o.z))
            electrodes.z[e] = localElectrodes.z[e] + o.z;
    const std::size_t terrain =
        std::min(electrodes.terrainElevation.count(), localElectrodes.terrainElevation.count());
    for (std::size_t e = 0; e < terrain; ++e)
        if (!(localElectrodes.terrainElevation[e] == electrodes.terrainElevation[e] - o.z))
            electrodes.terrainElevation[e] = localElectrodes.terrainElevation[e] + o.z;

    mesh = std::move(local);
    destroyForegroundZones(zones);
    return true;
}

} // namespace

bool generateMesh(JobContext &job, Topography &topography, ElectrodeSet &electrodes, Mesh &mesh) {
    try {
        return generateInLocalFrame(job, topography, electrodes, mesh);
    } catch (const std::exception &) {
        return failJob(job, msg::kMemory);
    }
}
