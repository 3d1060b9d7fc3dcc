/*
 * Builds the node positions, element corners and flags of the preview mesh from the three axes,
 * bending the nodes to a terrain surface when the project uses one. Settings and surface are
 * checked first, then new arrays are filled, and at the end they are moved into the project
 * together. Axis nodes count from 1, while node numbers come from a grid padded by one layer on
 * each side. The axes must be built before this runs.
 */
#include "mainapp/mesh/nodemesh.h"

#include <cmath>
#include <stdexcept>

namespace {

// The eight corner node numbers of every element, in the padded numbering, elements x fastest.
Array2<std::int32_t> elementCorners(std::int64_t nx, std::int64_t ny, std::int64_t nz, int elements) {
    // The sizes are upper bounds, so corners run from 0 to 7; elements are used from 1.
    Array2<std::int32_t> corners(7, elements);
    const std::int64_t sx = 1, sy = nx + 2, sz = (nx + 2) * (ny + 2);
    int e = 0;
    for (std::int64_t c = 1; c <= nz - 1; ++c)
        for (std::int64_t b = 1; b <= ny - 1; ++b)
            for (std::int64_t a = 1; a <= nx - 1; ++a) {
                ++e;
                // The cell's lowest-numbered corner. Bits 0, 1 and 2 of the corner index step
                // along x, y and z: corner 5 is d + sx + sz. With 3 nodes per axis, sy is 5 and sz
                // is 25.
                const auto d = static_cast<std::int32_t>(nodeNumber(nx, ny, a, b, c));
                for (int corner = 0; corner < 8; ++corner)
                    corners(corner, e) =
                        d + static_cast<std::int32_t>((corner & 1 ? sx : 0) + (corner & 2 ? sy : 0) +
                                                      (corner & 4 ? sz : 0));
            }
    return corners;
}

} // namespace

NodeMeshResult buildNodeMesh(Project &p, const std::vector<double> *surface, const MeshLimits &limits) {
    try {
        const std::int64_t nx = p.meshX.ub(), ny = p.meshY.ub(), nz = p.meshZ.ub();
        if (nx < 2 || ny < 2 || nz < 2)
            throw std::runtime_error("every mesh axis needs at least two nodes");
        const std::int64_t total = (nx + 2) * (ny + 2) * (nz + 2);
        // Tested before anything is allocated, and before the total is narrowed to int further
        // down. A 3 x 3 x 3 mesh has 125 padded numbers.
        if (total > limits.meshNodes)
            throw std::runtime_error("the mesh would have " + std::to_string(total) +
                                     " node numbers, more than a preview mesh can hold");
        const double zmin = itemNumber(p, meshitem::kZMin), zmax = itemNumber(p, meshitem::kZMax);
        p.foregroundBox[4] = zmin;
        p.foregroundBox[5] = zmax;
        const bool flatBottom = itemNumber(p, meshitem::kFlatBottom) == 1;
        const bool terrain = p.useTopography;
        if (terrain) {
            if (!surface || surface->size() != static_cast<std::size_t>(nx * ny))
                throw std::runtime_error("the terrain surface has not been prepared");
            if (flatBottom) {
                if (zmax == zmin)
                    throw std::runtime_error("Division by zero: the foreground has no height");
                // A value that is not a number fails this comparison too and ends here, ahead of
                // the finiteness check. This result is returned without a log entry.
                for (double e : *surface)
                    if (!(e > zmin))
                        return NodeMeshResult::TerrainBelowBottom;
            }
            for (double e : *surface)
                if (!std::isfinite(e))
                    throw std::runtime_error("the terrain surface is not finite");
        }

        // kb: the z node nearest the foreground bottom (the higher one on a tie).
        std::int64_t kb = 1;
        for (std::int64_t k = 2; k <= nz; ++k)
            if (std::abs(p.meshZ(static_cast<int>(k)) - zmin) <
                std::abs(p.meshZ(static_cast<int>(kb)) - zmin))
                kb = k;

        const auto t = static_cast<int>(total);
        Array2<double> nodes(2, t);
        const double top = p.meshZ(1);
        for (std::int64_t k = 1; k <= nz; ++k)
            for (std::int64_t j = 1; j <= ny; ++j)
                for (std::int64_t i = 1; i <= nx; ++i) {
                    const double mz = p.meshZ(static_cast<int>(k));
                    double z = mz;
                    if (terrain) {
                        // The surface is stored with y fastest: with ny = 3, node (2, 1) reads
                        // index 3.
                        const double e = (*surface)[static_cast<std::size_t>((i - 1) * ny + (j - 1))];
                        if (flatBottom) {
                            // Scales the column between terrain and bottom: mz = zmax lands on e
                            // and mz = zmin stays at zmin. With zmax 0, zmin -2 and e 10, mz = -1
                            // becomes 10 - 1 * 12 / 2 = 4. Nodes beyond kb keep their flat height.
                            if (k <= kb)
                                z = e - (zmax - mz) * (e - zmin) / (zmax - zmin);
                        } else {
                            // Shifts the whole column by one amount, so the cell heights are kept:
                            // e = 10 over a top of 0 raises each node by 10.
                            z = e - top + mz;
                        }
                    }
                    const auto n = static_cast<int>(nodeNumber(nx, ny, i, j, k));
                    nodes(0, n) = p.meshX(static_cast<int>(i));
                    nodes(1, n) = p.meshY(static_cast<int>(j));
                    nodes(2, n) = z;
                }

        const auto elements = static_cast<int>((nx - 1) * (ny - 1) * (nz - 1));
        Array2<std::int32_t> corners = elementCorners(nx, ny, nz, elements);

        // Everything is allocated before the project's mesh changes, so a failure leaves it whole.
        Array1<bool> flags = gridNodeFlags(nx, ny, nz, t);
        Array1<std::int16_t> codes = elementBoundaryCodes(nx, ny, nz, elements);
        p.meshNodes = std::move(nodes);
        p.nodeFlag = std::move(flags);
        p.meshElems = std::move(corners);
        p.elemBoundary = std::move(codes);
        setMeshStrides(p, static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny),
                       static_cast<std::int32_t>(nz));
        return NodeMeshResult::Built;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "Node Mesh", failure.what());
        return NodeMeshResult::Failed;
    }
}
