/*
 * Fits electrodes and mesh to each other in two separate passes built on nearest-point searches.
 * The first changes electrode heights and leaves the nodes alone; the second changes node
 * positions and leaves the electrodes alone. Both finish all their searches before writing
 * anything, and both turn exceptions into log entries.
 */
#include "mainapp/mesh/adapt.h"

#include "mainapp/mesh/nearest.h"
#include "mainapp/project/vectors.h"

#include <cmath>
#include <stdexcept>

namespace {

bool isSurface(std::int16_t type) {
    return type == 2 || type == -2;
}

void requireMesh(const ProjectData &p) {
    if (p.meshNx < 1 || p.meshNy < 1 || p.meshNz < 1 || !p.meshNodes.allocated() || !p.nodeFlag.allocated())
        throw std::runtime_error("there is no mesh");
}

} // namespace

void updateElectrodeElevations(Project &p) {
    try {
        bool any = false;
        for (int e = 1; e <= p.nElec; ++e)
            any = any || isSurface(p.elecType(e));
        // Without surface electrodes the function ends before the mesh check, so a project with no
        // mesh logs no error here.
        if (!any)
            return;
        requireMesh(p);
        const std::int64_t nx = p.meshNx, ny = p.meshNy;
        // The search uses x and y only, so an electrode's old z has no influence on the node
        // chosen.
        NearestPoints<2> top;
        for (std::int64_t j = 1; j <= ny; ++j)
            for (std::int64_t i = 1; i <= nx; ++i) {
                const auto n = static_cast<int>(nodeNumber(nx, ny, i, j, 1));
                top.add({p.meshNodes(0, n), p.meshNodes(1, n)}, n);
            }
        top.build();
        // New heights are collected first, so an exception during the search leaves every
        // electrode as it was.
        std::vector<std::pair<int, double>> found; // electrode, new z
        for (int e = 1; e <= p.nElec; ++e)
            if (isSurface(p.elecType(e))) {
                const auto n = static_cast<int>(top.nearest({p.electrodes.x(e), p.electrodes.y(e)}));
                found.emplace_back(e, p.meshNodes(2, n));
            }
        for (const auto &[e, z] : found) {
            p.electrodes.z(e) = z;
            p.electrodes.elevation(e) = z;
        }
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "UpdateZElec", failure.what());
    }
}

AdaptResult adaptMeshToElectrodes(Project &p, std::string &warning) {
    try {
        const double dx = itemNumber(p, meshitem::kCellX), dy = itemNumber(p, meshitem::kCellY),
                     dz = itemNumber(p, meshitem::kCellZ);
        // These sizes divide the offsets below. The check comes before the electrode count, so a
        // size of 0 fails even when there are no electrodes.
        if (dx == 0 || dy == 0 || dz == 0)
            throw std::runtime_error("Division by zero: an interior grid element size is 0");
        const int count = p.nElec;
        if (count < 1) {
            warning.clear();
            return AdaptResult::Adapted;
        }
        requireMesh(p);

        // Every nearest node is found before any node moves.
        NearestPoints<3> nodes;
        // Only flagged nodes are candidates. The raw vector is indexed by node number, and the
        // loop stops at the shorter of the two arrays.
        const std::vector<bool> &real = p.nodeFlag.raw();
        for (int n = 0; n <= p.nodeFlag.ub() && n <= p.meshNodes.ub2(); ++n)
            if (real[static_cast<std::size_t>(n)])
                nodes.add({p.meshNodes(0, n), p.meshNodes(1, n), p.meshNodes(2, n)}, n);
        if (nodes.empty())
            throw std::runtime_error("there is no mesh");
        nodes.build();
        Array1<std::int32_t> nearest(count);
        for (int e = 1; e <= count; ++e)
            nearest(e) = static_cast<std::int32_t>(
                nodes.nearest({p.electrodes.x(e), p.electrodes.y(e), p.electrodes.z(e)}));

        // Electrodes at different places that share a node keep their places.
        std::vector<char> notAdapted(static_cast<std::size_t>(count) + 1, 0);
        // Sorting by nearest node puts electrodes that share a node next to each other, so
        // comparing neighbours finds the conflicts. order maps a sorted position back to the
        // electrode, and nearest itself stays unsorted.
        Array1<std::int32_t> sorted = nearest, order;
        sortWithPositions(p, sorted, order);
        if (order.ub() != count)
            throw std::runtime_error("the electrodes could not be sorted");
        for (int k = 1; k < count; ++k) {
            const int a = order(k), b = order(k + 1);
            if (nearest(a) != nearest(b))
                continue;
            // Electrodes at exactly the same place may share a node, since one position suits them
            // both.
            if (p.electrodes.x(a) != p.electrodes.x(b) || p.electrodes.y(a) != p.electrodes.y(b) ||
                p.electrodes.z(a) != p.electrodes.z(b))
                notAdapted[static_cast<std::size_t>(a)] = notAdapted[static_cast<std::size_t>(b)] = 1;
        }

        std::string list;
        for (int e = 1; e <= count; ++e) {
            const int n = nearest(e);
            if (!notAdapted[static_cast<std::size_t>(e)]) {
                // r adds up the offsets along the three axes, measured in cells. With 0.5 m cells,
                // offsets of 0.2 and 0.25 give 0.4 + 0.5 = 0.9 and the node moves; 0.25 twice
                // gives 1.0 and it stays. For a second electrode at the same place the node has
                // already moved, so r is 0.
                const double r = std::abs((p.meshNodes(1, n) - p.electrodes.y(e)) / dy) +
                                 std::abs((p.meshNodes(0, n) - p.electrodes.x(e)) / dx) +
                                 std::abs((p.meshNodes(2, n) - p.electrodes.z(e)) / dz);
                if (r <= 0.95) {
                    // The coordinate constants serve as row numbers of meshNodes as well.
                    for (int c = ElectrodeTable::kX; c <= ElectrodeTable::kZ; ++c)
                        p.meshNodes(c, n) = p.electrodes.coordinate(e, c);
                } else {
                    notAdapted[static_cast<std::size_t>(e)] = 1;
                }
            }
            // Reached both by electrodes in conflict and by those just found too far away, so the
            // list follows electrode order.
            if (notAdapted[static_cast<std::size_t>(e)]) {
                const int cable = p.electrodes.cable(e);
                // A cable number outside the name array gives an empty name instead of an invalid
                // read.
                const std::string name =
                    cable >= 0 && cable <= p.cableNames.ub() ? p.cableNames(cable) : std::string();
                list += "\r\nCable: " + name + ", Electrode: " + std::to_string(p.electrodes.number(e));
            }
        }
        if (list.empty()) {
            warning.clear();
            return AdaptResult::Adapted;
        }
        warning = "Electrodes are too close to adapt grid to electrodes or their arrangement could cause "
                  "numerical instability!\r\nFollowing electrodes will be adapted to grid:" +
                  list;
        // The nodes of the electrodes not listed have already moved by now.
        return AdaptResult::SomeLeft;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "funAdaptGridElec", failure.what());
        return AdaptResult::Failed;
    }
}
