#include "engine/config/cells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "engine/core/messages.h"

namespace {

// Working type of a position while the rules run: the ModelNodeType, or a negative value once a
// rule has dropped it.
constexpr std::int8_t kDroppedOuter = -1;
constexpr std::int8_t kDroppedGhost = -3;

struct Lattice {
    std::size_t nx = 0, ny = 0, nz = 0;
    std::size_t positions = 0;

    bool isGhost(std::size_t i, std::size_t j, std::size_t k) const {
        return i == 0 || i + 1 == nx || j == 0 || j + 1 == ny || k == 0 || k + 1 == nz;
    }
    bool isInner(std::size_t index, std::size_t n) const { return index >= 1 && index + 2 <= n; }
};

// Coordinates of a position; a mesh whose node matrix is too small reads 0.
double coordinate(const Mesh &mesh, std::size_t axis, std::size_t p) {
    if (mesh.nodes.rows() < 3 || p >= mesh.nodes.columns())
        return 0.0;
    return mesh.nodes(axis, p);
}

bool inRange(double v, double low, double high) {
    return low <= v && v <= high;
}

bool isForeground(const Mesh &mesh, std::size_t p) {
    return p >= mesh.nodeInForeground.count() || mesh.nodeInForeground[p] != 0;
}

// The mean of `count` non-negative integers summing to `sum`, rounded to the nearest integer with
// halves rounded up.
std::size_t roundedMean(std::size_t sum, std::size_t count) {
    return (2 * sum + count) / (2 * count);
}

// The depth band of five plot bounds: from the mean surface layer to the mean layer nearest the
// surface minus `depth`, over the vertical columns of inner positions that hold foreground nodes.
// False when no column holds one.
bool depthBand(const Mesh &mesh, const Lattice &lat, double depth, std::size_t &kLow, std::size_t &kHigh) {
    std::size_t topSum = 0, depthSum = 0, columns = 0;
    for (std::size_t j = 1; j + 1 < lat.ny; ++j) {
        for (std::size_t i = 1; i + 1 < lat.nx; ++i) {
            bool found = false;
            std::size_t top = 0;
            double topZ = 0.0;
            for (std::size_t k = 1; k + 1 < lat.nz; ++k) {
                std::size_t p = i + lat.nx * (j + lat.ny * k);
                if (!isForeground(mesh, p))
                    continue;
                double z = coordinate(mesh, 2, p);
                if (!found || z > topZ) {
                    found = true;
                    top = k;
                    topZ = z;
                }
            }
            if (!found)
                continue;
            double target = topZ - depth;
            bool haveNearest = false;
            std::size_t nearest = top;
            double nearestDistance = 0.0;
            for (std::size_t k = 1; k + 1 < lat.nz; ++k) {
                std::size_t p = i + lat.nx * (j + lat.ny * k);
                if (!isForeground(mesh, p))
                    continue;
                double distance = std::fabs(coordinate(mesh, 2, p) - target);
                if (!haveNearest || distance < nearestDistance) {
                    haveNearest = true;
                    nearest = k;
                    nearestDistance = distance;
                }
            }
            topSum += top;
            depthSum += nearest;
            ++columns;
        }
    }
    if (columns == 0)
        return false;
    std::size_t kTop = roundedMean(topSum, columns);
    std::size_t kDepth = roundedMean(depthSum, columns);
    // The lattice runs from the top down, so the surface layer has the smaller index; taking the
    // band between the two either way also serves a lattice built bottom-up.
    kLow = std::min(kTop, kDepth);
    kHigh = std::max(kTop, kDepth);
    return true;
}

void applyBounds(const Mesh &mesh, const Lattice &lat, const DoubleVector &b, std::vector<std::int8_t> &type,
                 std::vector<std::uint8_t> &kept) {
    if (b.count() == 6) {
        for (std::size_t p = 0; p < lat.positions; ++p) {
            if (!inRange(coordinate(mesh, 0, p), b[0], b[1]) ||
                !inRange(coordinate(mesh, 1, p), b[2], b[3]) ||
                !inRange(coordinate(mesh, 2, p), b[4], b[5])) {
                type[p] = kDroppedOuter;
                kept[p] = 0;
            }
        }
    } else if (b.count() == 5) {
        std::size_t kLow = 0, kHigh = 0;
        if (!depthBand(mesh, lat, b[4], kLow, kHigh))
            return;
        for (std::size_t p = 0; p < lat.positions; ++p) {
            std::size_t k = p / (lat.nx * lat.ny);
            if (!inRange(coordinate(mesh, 0, p), b[0], b[1]) ||
                !inRange(coordinate(mesh, 1, p), b[2], b[3]) || k < kLow || k > kHigh) {
                type[p] = kDroppedOuter;
                kept[p] = 0;
            }
        }
    }
}

bool sizeVector(DoubleVector &v, std::size_t n) {
    v.clear();
    return v.allocate(n);
}

// The working type of every position and whether it is kept, while the rules run.
struct PositionMarks {
    std::vector<std::int8_t> type;
    std::vector<std::uint8_t> kept;
};

// Classification and the ghost rule.
void classifyPositions(const Mesh &mesh, const Lattice &lat, bool ghostsDropped, PositionMarks &marks) {
    std::size_t p = 0;
    for (std::size_t k = 0; k < lat.nz; ++k) {
        for (std::size_t j = 0; j < lat.ny; ++j) {
            for (std::size_t i = 0; i < lat.nx; ++i, ++p) {
                bool foreground = isForeground(mesh, p);
                if (lat.isGhost(i, j, k)) {
                    marks.type[p] = GhostModelNode;
                    if (ghostsDropped)
                        marks.kept[p] = 0;
                } else {
                    marks.type[p] = foreground ? ForegroundModelNode : OuterModelNode;
                }
            }
        }
    }
}

// Foreground rule. The plane tests look for foreground nodes only and change only ghost positions,
// so the planes holding a foreground node can be found in one pass. False when memory runs out.
bool keepForegroundOnly(const Lattice &lat, PositionMarks &marks) {
    std::vector<std::uint8_t> planeX, planeY, planeZ;
    try {
        planeX.assign(lat.nx, 0);
        planeY.assign(lat.ny, 0);
        planeZ.assign(lat.nz, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    std::size_t p = 0;
    for (std::size_t k = 0; k < lat.nz; ++k) {
        for (std::size_t j = 0; j < lat.ny; ++j) {
            for (std::size_t i = 0; i < lat.nx; ++i, ++p) {
                if (marks.type[p] == OuterModelNode) {
                    marks.type[p] = kDroppedOuter;
                    marks.kept[p] = 0;
                } else if (marks.type[p] == ForegroundModelNode) {
                    planeX[i] = planeY[j] = planeZ[k] = 1;
                }
            }
        }
    }
    p = 0;
    for (std::size_t k = 0; k < lat.nz; ++k) {
        for (std::size_t j = 0; j < lat.ny; ++j) {
            for (std::size_t i = 0; i < lat.nx; ++i, ++p) {
                if (marks.type[p] != GhostModelNode)
                    continue;
                if ((lat.isInner(i, lat.nx) && !planeX[i]) || (lat.isInner(j, lat.ny) && !planeY[j]) ||
                    (lat.isInner(k, lat.nz) && !planeZ[k])) {
                    marks.type[p] = kDroppedGhost;
                    marks.kept[p] = 0;
                }
            }
        }
    }
    return true;
}

// Cells of the model grid whose eight corners survived, in cell order. False when memory runs out.
bool survivingCells(const Mesh &mesh, const Lattice &lat, const std::vector<std::int64_t> &newNumber,
                    std::vector<std::size_t> &keptCells) {
    std::size_t gridCells = 0;
    if (lat.nx >= 3 && lat.ny >= 3 && lat.nz >= 3)
        gridCells = (lat.nx - 3) * (lat.ny - 3) * (lat.nz - 3);
    if (mesh.cellCorners.rows() != 8)
        gridCells = 0;
    gridCells = std::min(gridCells, mesh.cellCorners.columns());
    auto cellSurvives = [&](std::size_t c) {
        for (std::size_t corner = 0; corner < 8; ++corner) {
            std::int64_t node = mesh.cellCorners(corner, c);
            if (node < 0 || static_cast<std::size_t>(node) >= lat.positions ||
                newNumber[static_cast<std::size_t>(node)] < 0)
                return false;
        }
        return true;
    };
    try {
        for (std::size_t c = 0; c < gridCells; ++c)
            if (cellSurvives(c))
                keptCells.push_back(c);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// The kept nodes with their coordinates (ghost positions at the origin) and types. False when
// memory runs out.
bool selectNodes(const Mesh &mesh, const Lattice &lat, const PositionMarks &marks,
                 const std::vector<std::int64_t> &newNumber, std::size_t keptNodes,
                 ModelCellSelection &selection) {
    if (!sizeVector(selection.nodeX, keptNodes) || !sizeVector(selection.nodeY, keptNodes) ||
        !sizeVector(selection.nodeZ, keptNodes))
        return false;
    selection.nodeType.clear();
    if (!selection.nodeType.allocate(keptNodes))
        return false;
    for (std::size_t p = 0; p < lat.positions; ++p) {
        if (newNumber[p] < 0)
            continue;
        std::size_t n = static_cast<std::size_t>(newNumber[p]);
        bool ghost = marks.type[p] == GhostModelNode;
        selection.nodeX[n] = ghost ? 0.0 : coordinate(mesh, 0, p);
        selection.nodeY[n] = ghost ? 0.0 : coordinate(mesh, 1, p);
        selection.nodeZ[n] = ghost ? 0.0 : coordinate(mesh, 2, p);
        selection.nodeType[n] = marks.type[p];
    }
    return true;
}

// The corner lists of the kept cells in the new numbers. False when a list cannot be sized.
bool selectCorners(const Mesh &mesh, const std::vector<std::int64_t> &newNumber,
                   const std::vector<std::size_t> &keptCells, ModelCellSelection &selection) {
    const std::size_t cells = keptCells.size();
    for (std::size_t corner = 0; corner < 8; ++corner) {
        selection.cellNodes[corner].clear();
        if (!selection.cellNodes[corner].allocate(cells))
            return false;
        for (std::size_t n = 0; n < cells; ++n)
            selection.cellNodes[corner][n] =
                newNumber[static_cast<std::size_t>(mesh.cellCorners(corner, keptCells[n]))];
    }
    return true;
}

// Cell values; a value array shorter than the grid reads -1 (no value) past its end. False when
// memory runs out.
bool selectCellValues(const Mesh &mesh, const std::vector<std::size_t> &keptCells,
                      ModelCellSelection &selection) {
    const std::size_t cells = keptCells.size();
    auto gather = [&](const DoubleVector &source, DoubleVector &out) {
        out.clear();
        if (source.isEmpty())
            return true;
        if (!out.allocate(cells))
            return false;
        for (std::size_t n = 0; n < cells; ++n)
            out[n] = keptCells[n] < source.count() ? source[keptCells[n]] : -1.0;
        return true;
    };
    if (!gather(mesh.conductivity, selection.cellConductivity) ||
        !gather(mesh.chargeability, selection.cellChargeability) ||
        !gather(mesh.sensitivity, selection.cellSensitivity))
        return false;

    selection.cellEntities.clear();
    if (mesh.entityValues.hasData() && cells > 0) {
        const DoubleMatrix &values = mesh.entityValues;
        if (!selection.cellEntities.allocate(cells, values.rows()))
            return false;
        for (std::size_t r = 0; r < values.rows(); ++r)
            for (std::size_t n = 0; n < cells; ++n)
                selection.cellEntities(r, n) =
                    keptCells[n] < values.columns() ? values(r, keptCells[n]) : -1.0;
    }
    return true;
}

} // namespace

bool extractModelCells(JobContext &job, const Mesh &mesh, bool foregroundOnly, bool dropGhostNodes,
                       const DoubleVector *plotBounds, bool keepGhostNodes, ModelCellSelection &selection) {
    Lattice lat;
    lat.nx = static_cast<std::size_t>(mesh.nx);
    lat.ny = static_cast<std::size_t>(mesh.ny);
    lat.nz = static_cast<std::size_t>(mesh.nz);
    lat.positions = lat.nx * lat.ny * lat.nz;
    if (lat.positions == 0)
        return true;

    PositionMarks marks;
    std::vector<std::int64_t> newNumber;
    try {
        marks.type.resize(lat.positions);
        marks.kept.assign(lat.positions, 1);
        newNumber.resize(lat.positions);
    } catch (const std::bad_alloc &) {
        return failJob(job, msg::kMemory);
    } catch (const std::length_error &) {
        return failJob(job, msg::kMemory);
    }

    classifyPositions(mesh, lat, dropGhostNodes || !keepGhostNodes, marks);
    if (foregroundOnly && !keepForegroundOnly(lat, marks))
        return failJob(job, msg::kMemory);
    if (plotBounds)
        applyBounds(mesh, lat, *plotBounds, marks.type, marks.kept);

    // Dense numbering of the kept positions.
    std::size_t keptNodes = 0;
    for (std::size_t p = 0; p < lat.positions; ++p)
        newNumber[p] = marks.kept[p] ? static_cast<std::int64_t>(keptNodes++) : -1;

    std::vector<std::size_t> keptCells;
    if (!survivingCells(mesh, lat, newNumber, keptCells) ||
        !selectNodes(mesh, lat, marks, newNumber, keptNodes, selection))
        return failJob(job, msg::kMemory);
    if (!selectCorners(mesh, newNumber, keptCells, selection))
        return false;
    if (!selectCellValues(mesh, keptCells, selection))
        return failJob(job, msg::kMemory);
    return true;
}
