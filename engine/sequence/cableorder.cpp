/*
 * Renumbers electrodes cable by cable so that the numbers run along each cable, and later
 * translates quadrupole indexes back to the positions held before. orderCableElectrodes groups the
 * electrodes by cable index, has orderAlongPath sort each group with openTourLength as its
 * measure, then turns whole cables and rebuilds the set. The reordered set and the map from new to
 * old position belong together. mapQuadrupolesBack needs that same map, and only once per dataset,
 * since it overwrites the indexes it reads.
 */
#include "engine/sequence/cableorder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/core/messages.h"

double openTourLength(const DoubleMatrix &distances, const IndexVector &order, std::size_t i, std::size_t j,
                      std::size_t &first, std::size_t &second) {
    first = second = 0;
    const std::size_t x = order.count();
    if (x == 0)
        return 0.0;
    // Reads the order as if entries i and j were exchanged, so a candidate can be measured without
    // touching the order itself.
    auto at = [&](std::size_t p) {
        std::size_t q = p == i ? j : (p == j ? i : p);
        return static_cast<std::size_t>(order[q]);
    };
    double sum = 0.0, longest = 0.0;
    for (std::size_t k = 0; k < x; ++k) {
        std::size_t next = k + 1 == x ? 0 : k + 1;
        double leg = distances(at(k), at(next));
        sum += leg;
        if (leg > longest) {
            longest = leg;
            first = k;
            second = next;
        }
    }
    // Dropping the longest leg leaves an open path: electrodes at x = 0, 3, 1, 2 have legs 3, 2, 1
    // and a closing 2, so the result is 8 - 3 = 5.
    return sum - longest;
}

namespace {

double distance3(const ElectrodeSet &e, std::size_t i, std::size_t j) {
    double dx = e.x[i] - e.x[j], dy = e.y[i] - e.y[j], dz = e.z[i] - e.z[j];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The members of one cable (electrode positions) in path order.
bool orderAlongPath(const ElectrodeSet &e, const std::vector<std::size_t> &members,
                    std::vector<std::size_t> &path) {
    const std::size_t x = members.size();
    DoubleMatrix distances;
    IndexVector order;
    if (!distances.allocate(x, x) || !order.allocate(x))
        return false;
    for (std::size_t a = 0; a < x; ++a) {
        order[a] = static_cast<std::int64_t>(a);
        for (std::size_t b = 0; b < x; ++b)
            distances(a, b) = distance3(e, members[a], members[b]);
    }
    std::size_t first = 0, second = 0;
    double base = openTourLength(distances, order, 0, 0, first, second);
    // The first exchange that shortens the path is taken and the scan starts over. Only a strictly
    // smaller length counts, so the loop must end; accepting equal lengths could swap back and
    // forth forever. The outcome is an order that no single exchange improves, not necessarily the
    // shortest one. Each trial walks all x legs, so a full scan costs on the order of x cubed.
    for (bool improved = true; improved;) {
        improved = false;
        for (std::size_t i = 0; i < x && !improved; ++i)
            for (std::size_t j = 0; j < x && !improved; ++j) {
                if (i == j)
                    continue;
                double length = openTourLength(distances, order, i, j, first, second);
                if (length < base) {
                    std::swap(order[i], order[j]);
                    // For x = 0, 3, 1, 2 the exchange of positions 0 and 1 gives 3, 0, 1, 2, and
                    // the length falls from 5 to 3.
                    base = openTourLength(distances, order, 0, 0, first, second);
                    improved = true;
                }
            }
    }
    // Cut the tour at its longest leg: the path starts at the leg's far end, which is position 0
    // when the closing leg (last back to first) is the longest.
    openTourLength(distances, order, 0, 0, first, second);
    // In that example the longest leg runs from position 0 to 1, so reading starts at 1 and wraps
    // round to give 0, 1, 2, 3. With two electrodes both legs are equal and the first is kept, so
    // the path starts at position 1.
    const std::size_t start = second;
    path.clear();
    for (std::size_t r = 0; r < x; ++r)
        path.push_back(members[static_cast<std::size_t>(order[(start + r) % x])]);
    return true;
}

} // namespace

// Works on local data and assigns both arguments only at the very end, so a return of false leaves
// them as they were.
bool orderCableElectrodes(ElectrodeSet &electrodes, IndexVector &globalIndex) {
    const std::size_t cableCount = electrodes.cableNames.count();
    const std::size_t count = static_cast<std::size_t>(electrodes.count);
    std::vector<std::size_t> layout, numbers, starts, lengths;
    try {
        std::vector<std::vector<std::size_t>> members(cableCount);
        std::vector<std::size_t> unlisted;
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t c = electrodes.cableIndex[i];
            if (c >= 0 && static_cast<std::uint64_t>(c) < cableCount)
                members[static_cast<std::size_t>(c)].push_back(i);
            else
                unlisted.push_back(i);
        }
        layout.reserve(count);
        std::vector<std::size_t> path;
        for (std::size_t c = 0; c < cableCount; ++c) {
            if (!orderAlongPath(electrodes, members[c], path)) {
                logError(msg::kMemory);
                return false;
            }
            starts.push_back(layout.size());
            lengths.push_back(path.size());
            for (std::size_t r = 0; r < path.size(); ++r) {
                layout.push_back(path[r]);
                // Numbers restart at 0 in each cable and belong to the slot, not to the electrode.
                // The reversal further down moves only the layout, so a turned cable gets number 0
                // at its other end.
                numbers.push_back(r);
            }
        }
        // Turn whole cables so that the sum of the distances between the chosen ends of every two
        // cables is least, flipping one cable at a time while that helps.
        std::vector<std::uint8_t> flags(cableCount, 0);
        // The layout stays unreversed during the search and the flags alone say which end counts
        // as first. An empty cable has no end to read, which is why cost skips it.
        auto end = [&](std::size_t c, bool last) { return layout[starts[c] + (last ? lengths[c] - 1 : 0)]; };
        // Gives the cost as if one more cable were turned; cableCount matches no cable and so
        // gives the present cost. Each pair is counted in both directions, which doubles every sum
        // and leaves comparisons unaffected.
        auto cost = [&](std::size_t flipped) {
            double sum = 0.0;
            for (std::size_t c1 = 0; c1 < cableCount; ++c1)
                for (std::size_t c2 = 0; c2 < cableCount; ++c2) {
                    if (c1 == c2 || lengths[c1] == 0 || lengths[c2] == 0)
                        continue;
                    bool f1 = (flags[c1] != 0) != (c1 == flipped), f2 = (flags[c2] != 0) != (c2 == flipped);
                    sum += distance3(electrodes, end(c1, f1), end(c2, f2));
                }
            return sum;
        };
        const std::size_t none = cableCount;
        for (bool improved = true; improved;) {
            improved = false;
            double base = cost(none);
            for (std::size_t k = 0; k < cableCount && !improved; ++k)
                if (cost(k) < base) {
                    flags[k] ^= 1;
                    improved = true;
                }
        }
        for (std::size_t c = 0; c < cableCount; ++c)
            if (flags[c])
                std::reverse(layout.begin() + static_cast<std::ptrdiff_t>(starts[c]),
                             layout.begin() + static_cast<std::ptrdiff_t>(starts[c] + lengths[c]));
        for (std::size_t i : unlisted) {
            layout.push_back(i);
            numbers.push_back(static_cast<std::size_t>(electrodes.electrodeNumber[i]));
        }
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    IndexVector order(std::vector<std::int64_t>(layout.begin(), layout.end()));
    if (order.count() != count) {
        logError(msg::kMemory);
        return false;
    }
    ElectrodeSet copy;
    copy.farPoints = electrodes.farPoints;
    copy.count = electrodes.count;
    copy.cableNames = electrodes.cableNames;
    // A field that is empty in the source may stay empty; any other must come back with one entry
    // per electrode, or the whole call fails.
    auto gather = [&](auto &to, const auto &from) {
        to = from.gather(order);
        return from.isEmpty() || to.count() == count;
    };
    bool ok = gather(copy.x, electrodes.x) && gather(copy.y, electrodes.y) && gather(copy.z, electrodes.z) &&
              gather(copy.terrainElevation, electrodes.terrainElevation) &&
              gather(copy.canTransmit, electrodes.canTransmit) &&
              gather(copy.canReceive, electrodes.canReceive) && gather(copy.isRemote, electrodes.isRemote) &&
              gather(copy.isBorehole, electrodes.isBorehole) &&
              gather(copy.cableIndex, electrodes.cableIndex) && gather(copy.skip, electrodes.skip) &&
              gather(copy.roll, electrodes.roll) && copy.electrodeNumber.allocate(count);
    if (!ok) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t p = 0; p < count; ++p)
        copy.electrodeNumber[p] = static_cast<std::int64_t>(numbers[p]);
    // This replaces the whole set, so a per-electrode field that is not gathered above would be
    // lost here.
    electrodes = std::move(copy);
    globalIndex = std::move(order);
    return true;
}

// The indexes must refer to the reordered set. Negative entries and those beyond the map keep
// their value.
void mapQuadrupolesBack(Dataset &dataset, const IndexVector &globalIndex) {
    for (std::size_t q = 0; q < dataset.count; ++q)
        for (std::size_t r = 0; r < 4; ++r) {
            std::int64_t &e = dataset.quadrupoles(r, q);
            if (e >= 0 && static_cast<std::uint64_t>(e) < globalIndex.count())
                e = globalIndex[static_cast<std::size_t>(e)];
        }
}
