#include "engine/solver/locate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/core/messages.h"
#include "engine/solver/primary.h"

namespace {

// Uses of every electrode over the A, B, M and N slots of the quadrupoles. ERR "Error: Bad
// Parameter" and false for an electrode index that is not below the count (a remote pole's -1
// included) or an electrode whose position is not a finite number.
bool countUses(const ElectrodeSet &electrodes, const Dataset &dataset, std::vector<std::uint64_t> &uses) {
    const std::size_t n = electrodes.count;
    uses.assign(n + 1, 0);
    for (std::size_t q = 0; q < dataset.count; ++q)
        for (std::size_t s = 0; s < 4; ++s) {
            auto e = static_cast<std::uint64_t>(dataset.quadrupoles(s, q));
            if (e >= n) {
                logError(msg::kBadParameter);
                return false;
            }
            ++uses[e];
        }
    for (std::size_t e = 0; e < n; ++e)
        if (!std::isfinite(electrodes.x[e]) || !std::isfinite(electrodes.y[e]) ||
            !std::isfinite(electrodes.z[e])) {
            logError(msg::kBadParameter);
            return false;
        }
    return true;
}

// The workspace numbering: electrodeOf[w] is the electrode of workspace number w, workspaceOf[e]
// the workspace number of electrode e.
struct WorkspaceOrder {
    std::vector<std::int64_t> workspaceOf;
    std::vector<std::size_t> electrodeOf;
};

// Orders the electrodes by decreasing use: the engine's heap sort of the counts carrying the electrode
// numbers, which fixes the order of equal counts; sorted position p (0-based) becomes workspace number
// n - 1 - p.
WorkspaceOrder workspaceOrder(const std::vector<std::uint64_t> &uses, std::size_t n) {
    IndexVector counts, byCount;
    if (!counts.allocate(n))
        throw std::bad_alloc();
    for (std::size_t i = 0; i < n; ++i)
        counts[i] = static_cast<std::int64_t>(uses[i]); // the sort compares them as unsigned
    if (!counts.sortWithOrder(byCount))
        throw std::bad_alloc();
    WorkspaceOrder order;
    order.workspaceOf.resize(n);
    order.electrodeOf.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
        const auto electrode = static_cast<std::size_t>(byCount[p]);
        order.electrodeOf[n - 1 - p] = electrode;
        order.workspaceOf[electrode] = static_cast<std::int64_t>(n - 1 - p);
    }
    return order;
}

// The nearest real node of a point, visiting i outermost, then j, then k; a node replaces the best
// one only when strictly nearer. Node columns (i, j) whose horizontal box is already too far away
// are passed over: no node of theirs could be strictly nearer, so the result is that of the full
// scan.
class NearestNodeSearch {
public:
    explicit NearestNodeSearch(const Mesh &mesh)
        : mesh_(mesh), columnsY_(mesh.ny - 2), columns_((mesh.nx - 2) * (mesh.ny - 2)), boxes_(4 * columns_) {
        for (std::size_t i = 1; i + 1 < mesh.nx; ++i)
            for (std::size_t j = 1; j + 1 < mesh.ny; ++j) {
                double *box = &boxes_[4 * ((i - 1) * columnsY_ + (j - 1))];
                box[0] = box[2] = std::numeric_limits<double>::infinity();
                box[1] = box[3] = -std::numeric_limits<double>::infinity();
                for (std::size_t k = 1; k + 1 < mesh.nz; ++k) {
                    std::size_t node = mesh.nodeColumn(i, j, k);
                    box[0] = std::min(box[0], mesh.nodes(0, node));
                    box[1] = std::max(box[1], mesh.nodes(0, node));
                    box[2] = std::min(box[2], mesh.nodes(1, node));
                    box[3] = std::max(box[3], mesh.nodes(1, node));
                }
            }
    }

    std::size_t nearest(double x, double y, double z) const {
        // A reachable distance from the column with the nearest box bounds the search.
        std::size_t seedColumn = 0;
        for (std::size_t c = 1; c < columns_; ++c)
            if (bound(c, x, y) < bound(seedColumn, x, y))
                seedColumn = c;
        double seed = std::numeric_limits<double>::infinity();
        std::size_t seedNode = 0;
        columnNearest(seedColumn, x, y, z, seed, seedNode);

        double best = std::numeric_limits<double>::infinity();
        std::size_t bestNode = mesh_.nodeColumn(1, 1, 1);
        bool found = false;
        for (std::size_t c = 0; c < columns_; ++c) {
            double lb = bound(c, x, y);
            if (lb > seed || (found && lb >= best))
                continue;
            columnNearest(c, x, y, z, best, bestNode);
            found = best < std::numeric_limits<double>::infinity();
        }
        return bestNode;
    }

private:
    static double gap(double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0); }

    // The squared horizontal distance from the point to the box of column c, a lower bound of the
    // distance to any of its nodes.
    double bound(std::size_t c, double x, double y) const {
        const double *box = &boxes_[4 * c];
        double gx = gap(x, box[0], box[1]), gy = gap(y, box[2], box[3]);
        return gx * gx + gy * gy;
    }

    void columnNearest(std::size_t c, double x, double y, double z, double &best,
                       std::size_t &bestNode) const {
        const std::size_t i = c / columnsY_ + 1, j = c % columnsY_ + 1;
        for (std::size_t k = 1; k + 1 < mesh_.nz; ++k) {
            std::size_t node = mesh_.nodeColumn(i, j, k);
            double dx = x - mesh_.nodes(0, node), dy = y - mesh_.nodes(1, node),
                   dz = z - mesh_.nodes(2, node);
            double d = dx * dx + dy * dy + dz * dz;
            if (d < best) {
                best = d;
                bestNode = node;
            }
        }
    }

    const Mesh &mesh_;
    std::size_t columnsY_, columns_;
    std::vector<double> boxes_;
};

// What decides, per electrode, the weights of a quadrupole's two readings (readingWeights):
// - around: the mean conductivity of the cells within two cells of its node, 0 without a model;
// - cellSize: 4 log2 of the volume of the box of nodes two steps away on each side, rounded;
// - place: its rank by position (x, then y, then z), electrodes at one position in list order;
// and for all of them, whether there is a model (followsModel), and whether the closed form is the field
// itself: a ground that is one plane under no model, where either dipole reads a quadrupole exactly.
struct ReadingKeys {
    std::vector<double> around;
    std::vector<long> cellSize;
    std::vector<std::size_t> place;
    bool followsModel = false;
    bool exact = true;
};

// The weights of a quadrupole's readings through the fields of A and B and through those of M and N (they add
// to 1; a reading of weight 0 is not made), and where the weights follow the model, the change of the first
// with the sums of the mean conductivities around A and B and around M and N.
struct ReadingWeights {
    double throughAB = 1, throughMN = 0;
    double slopeAB = 0, slopeMN = 0;
};

// How far the grounds around a quadrupole's dipoles must differ before the model moves its readings, by the
// relative difference of the two sums of conductivities around their electrodes:
// - kReadingTie = 0.11, the tie: below it the grounds tie, the readings are those of a uniform ground and do
//   not change with the model. An inversion's step is linear in the model only where the weights move little
//   over it, and weights that move from a difference of 0 on give every quadrupole of a layered ground a
//   sensitivity to the cells around its electrodes that the ground itself does not have (the change of its
//   weights times the gap between its two readings); the steps answer it with a rough ground there, the sums
//   of neighbouring dipoles 5 to 30 % apart, along which the forward model leaves its linearisation. On the
//   12-electrode line over 100 ohm m on 3000 below 1.84 m (derived mesh, noise-free), weights that move from
//   0 over 0.15 leave the second step |F(m + d) - F(m) - J d| / |F(m + d) - F(m)| at 0.21 (by the data
//   weights) and a misfit of 52.0 where its linearisation gives 27.9, and take one iteration more; a tie of
//   0.15 leaves 42.3 against 29.0. The first steps, from a uniform ground where both readings are exact,
//   leave it about as far either way (0.25 and 0.23 on that line, 0.13 on the graded mesh).
// - kReadingMargin = 0.09, the ramp: beyond the tie the dipole in the more resistive ground takes the
//   quadrupole over, smoothly, and from 0.2 on it reads it alone, as where the ground tells them apart
//   clearly: on a vertical contact of 10 to 1 a field on the conductive side reads the resistive side up to
//   12 % off on half-metre cells, the other way round within about 1 %. The contacts bound the tie and the
//   ramp's end: the accuracy bench's contact surveys read with 0.11 and 0.2 as with weights that move from 0
//   (graded mesh 4.29 / 1.29 %, half-metre cells 1.64 / 0.38 %, max / mean; the block 6.89 / 2.02 % against
//   2.03), where a tie of 0.12 reads the half-metre contact 2.00 % off, 0.13 2.69 %, and a dipole alone only
//   from 0.25 reads the graded contact 5.3 to 8.7 %.
// Chosen on the contacts and on five layered inversions of the line: 100 ohm m over 3000 and 5 on the graded
// mesh, over 3000 and 10 on the derived one, and over a 10 ohm m bed on 1000 (graded) take 3, 3, 2, 3 and 3
// iterations to the number of data (3, 4, 3, 3, 3 with weights that move from 0; 3, 3, 2, 3, 3 with readings
// by position alone, which read the contacts 16.4 % and 43.0 % off). Held out: fourteen layered grounds,
// contrasts of 5 to 30000 ohm m under 100, the interface 1.3 to 2.7 m down, two and three layers, graded and
// derived meshes; none takes more iterations than with readings by position alone, and over 30000 on the
// derived mesh one fewer.
constexpr double kReadingTie = 0.11, kReadingMargin = 0.09;

// The weight of the favoured reading at x >= 0 and its derivative: 1/2 + (3 x - x^3) / 4 below 1, which
// rises from 1/2 and levels out at 1, then 1.
std::pair<double, double> favouredShare(double x) {
    if (x >= 1)
        return {1.0, 0.0};
    return {0.5 + (3 * x - x * x * x) / 4, 0.75 * (1 - x * x)};
}

// The fields through which a quadrupole is read. All four pairs of one reading are read through the fields
// of one dipole: what the closed form leaves in a field is much the same at neighbouring nodes and cancels
// in the quadrupole's differences, and it does not when some pairs are read the other way (over a vertical
// contact on eighth-metre cells the worst quadrupole goes from 5.6 to 2.9 %). With a model, x is the
// relative difference of the sums of the conductivities around the dipoles' electrodes beyond the tie over
// the margin, positive where A and B sit in the more resistive ground, moved by 1 towards the dipole in the
// larger cells:
// at the end of a line whose cells grow four times there, over a conductive basement, the fields of the
// electrodes in the fine cells read the dipole at the end 9.5 % low, its own fields read the rest within
// 4 %. The favoured dipole's weight rises smoothly from 1/2 at x = 0 to 1 at |x| = 1, so that a small
// change of the model moves the value a little and the sensitivities stay its derivative. Where nothing
// decides both readings count alike: nothing tells which is the better one, and their errors largely
// cancel (over a 2 m hill on half-metre cells the worst quadrupole goes from 2.5 to 2.0 % off cells four
// times smaller, over a two-layer ground of 100 on 10 ohm m from 7.5 to 5.8 %). Without a model nothing
// changes the reading: the larger cells decide, else on a plane, where the closed form is the field
// itself and both readings are exact, the dipole whose first electrode by position comes first, else both
// alike. Neither the order of the electrode list nor the rest of the data set decides, and a quadrupole
// and its reciprocal are read through the same fields with the same weights.
ReadingWeights readingWeights(const ReadingKeys &keys, std::size_t a, std::size_t b, std::size_t m,
                              std::size_t n) {
    const long sizeAB = keys.cellSize[a] + keys.cellSize[b], sizeMN = keys.cellSize[m] + keys.cellSize[n];
    const double towardsAB = sizeAB > sizeMN ? 1.0 : (sizeAB < sizeMN ? -1.0 : 0.0);
    const double aroundAB = keys.around[a] + keys.around[b], aroundMN = keys.around[m] + keys.around[n];
    const double sum = aroundAB + aroundMN;
    ReadingWeights w;
    // (a model with a sum that is not a finite number above 0 is refused by the solve)
    if (!keys.followsModel || !(sum > 0 && std::isfinite(sum))) {
        if (towardsAB == 0 && keys.exact) {
            const auto firstAB = std::minmax(keys.place[a], keys.place[b]),
                       firstMN = std::minmax(keys.place[m], keys.place[n]);
            w.throughAB = firstAB <= firstMN ? 1.0 : 0.0;
        } else {
            w.throughAB = towardsAB > 0 ? 1.0 : (towardsAB < 0 ? 0.0 : 0.5);
        }
        w.throughMN = 1 - w.throughAB;
        return w;
    }
    const double difference = (aroundMN - aroundAB) / sum;
    const double beyondTie = std::max(std::fabs(difference) - kReadingTie, 0.0) / kReadingMargin;
    const double x = towardsAB + (difference >= 0 ? beyondTie : -beyondTie);
    // The favoured side's share from |x|, the other's as its complement: a reciprocal gets the same two.
    const auto [favoured, slope] = favouredShare(std::fabs(x));
    const double other = 1 - favoured;
    w.throughAB = x >= 0 ? favoured : other;
    w.throughMN = x >= 0 ? other : favoured;
    // Within the tie nothing moves; beyond it d throughAB / dx is slope on either side and
    // dx / d aroundAB = -2 aroundMN / (margin sum^2).
    if (beyondTie == 0)
        return w;
    const double scale = slope / (kReadingMargin * sum * sum);
    w.slopeAB = -2 * aroundMN * scale;
    w.slopeMN = 2 * aroundAB * scale;
    return w;
}

// Pairs (A, M, +1), (A, N, -1), (B, M, -1), (B, N, +1) in workspace numbers, the electrode of the reading
// dipole first (its field reads the pair), weighted by that reading's weight; a quadrupole read through both
// dipoles (or with PairReadings::Both) has each of them once either way round. Sorted by first electrode,
// then by the node and the number of the second (a stable sort, so a quadrupole's pairs keep their order),
// and each workspace electrode's range of pairs. Needs electrodeNode. The weight slopes are kept where the
// keys follow the model. Throws std::bad_alloc when a list cannot be sized.
void buildPairs(const Dataset &dataset, const std::vector<std::int64_t> &workspaceOf, const ReadingKeys &keys,
                PairReadings readings, PairFields &f) {
    const std::size_t n = workspaceOf.size(), quads = dataset.count;
    std::vector<std::int64_t> first, second, datum, slot;
    std::vector<double> weight;
    first.reserve(4 * quads), second.reserve(4 * quads), datum.reserve(4 * quads), slot.reserve(4 * quads),
        weight.reserve(4 * quads);
    if (keys.followsModel) {
        if (!f.weightSlope.allocate(2 * quads))
            throw std::bad_alloc();
    } else {
        f.weightSlope.clear();
    }
    static constexpr int kPairSlots[4][3] = {{0, 2, 1}, {0, 3, -1}, {1, 2, -1}, {1, 3, 1}};
    for (std::size_t q = 0; q < quads; ++q) {
        auto electrode = [&](std::size_t s) { return static_cast<std::size_t>(dataset.quadrupoles(s, q)); };
        const ReadingWeights reading =
            readingWeights(keys, electrode(0), electrode(1), electrode(2), electrode(3));
        if (keys.followsModel) {
            f.weightSlope[2 * q] = reading.slopeAB;
            f.weightSlope[2 * q + 1] = reading.slopeMN;
        }
        for (int way = 0; way < 2; ++way) {
            const bool throughMN = way == 1;
            const double share = throughMN ? reading.throughMN : reading.throughAB;
            if (share == 0 && readings != PairReadings::Both)
                continue;
            for (std::size_t s = 0; s < 4; ++s) {
                std::size_t a = electrode(static_cast<std::size_t>(kPairSlots[s][0])),
                            b = electrode(static_cast<std::size_t>(kPairSlots[s][1]));
                if (throughMN)
                    std::swap(a, b);
                first.push_back(workspaceOf[a]);
                second.push_back(workspaceOf[b]);
                weight.push_back(share * kPairSlots[s][2]);
                datum.push_back(static_cast<std::int64_t>(q));
                slot.push_back(static_cast<std::int64_t>(s) + (throughMN ? kThroughMN : 0));
            }
        }
    }
    const std::size_t pairCount = first.size();
    if (!f.pairFirst.allocate(pairCount) || !f.pairSecond.allocate(pairCount) ||
        !f.pairWeight.allocate(pairCount) || !f.pairDatum.allocate(pairCount) ||
        !f.pairSlot.allocate(pairCount))
        throw std::bad_alloc();
    // Within an electrode's run the seconds follow their nodes, which the positions fix, so that the
    // sums over them take one order whatever the workspace numbers; a second's pairs stay together.
    auto node = [&](std::int64_t w) { return f.electrodeNode[static_cast<std::size_t>(w)]; };
    std::vector<std::size_t> order(pairCount);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
        if (first[l] != first[r])
            return first[l] < first[r];
        if (node(second[l]) != node(second[r]))
            return node(second[l]) < node(second[r]);
        return second[l] < second[r];
    });
    for (std::size_t p = 0; p < pairCount; ++p) {
        f.pairFirst[p] = first[order[p]];
        f.pairSecond[p] = second[order[p]];
        f.pairWeight[p] = weight[order[p]];
        f.pairDatum[p] = datum[order[p]];
        f.pairSlot[p] = slot[order[p]];
    }
    f.pairCount = pairCount;
    std::size_t p = 0;
    for (std::size_t w = 0; w < n; ++w) {
        while (p < pairCount && static_cast<std::size_t>(f.pairFirst[p]) < w)
            ++p;
        f.pairStart[w] = static_cast<std::int64_t>(p);
    }
    for (std::size_t w = 0; w < n; ++w) {
        std::size_t end = w + 1 < n ? static_cast<std::size_t>(f.pairStart[w + 1]) : pairCount;
        f.pairLength[w] = static_cast<std::int64_t>(end - static_cast<std::size_t>(f.pairStart[w]));
    }
}

// The mean conductivity of the cells within two cells of each electrode's node, by electrode; 0 for every
// electrode without a model.
std::vector<double> groundAroundElectrodes(const Mesh &mesh, const DoubleVector *conductivity,
                                           const IndexVector &electrodeNode, const WorkspaceOrder &order) {
    const std::size_t n = order.electrodeOf.size();
    std::vector<double> around(n, 0.0);
    if (!conductivity || conductivity->count() != mesh.cx * mesh.cy * mesh.cz)
        return around;
    for (std::size_t w = 0; w < n; ++w) {
        const CellsAround box = cellsAroundNode(mesh, static_cast<std::size_t>(electrodeNode[w]));
        double sum = 0, count = 0;
        for (std::size_t k = box.k0; k < box.k1; ++k)
            for (std::size_t j = box.j0; j < box.j1; ++j)
                for (std::size_t i = box.i0; i < box.i1; ++i) {
                    sum += (*conductivity)[mesh.cellColumn(i, j, k)];
                    count += 1;
                }
        around[order.electrodeOf[w]] = count > 0 ? sum / count : 0.0;
    }
    return around;
}

// Whether a model decides the readings: one conductivity per cell.
bool followsModel(const Mesh &mesh, const DoubleVector *conductivity) {
    return conductivity && conductivity->count() == mesh.cx * mesh.cy * mesh.cz;
}

// Whether the closed-form sources are the fields themselves without a model: a ground surface that is one
// plane. Without quadrupoles nothing is read and the mesh is not looked at.
bool closedFormIsExact(const Mesh &mesh, std::size_t quads) {
    return quads == 0 || groundPlane(mesh).found;
}

// Each electrode's rank by position: x, then y, then z; electrodes at one position share their node and
// so their field, and keep their list order.
std::vector<std::size_t> placeRanks(const ElectrodeSet &electrodes, std::size_t n) {
    std::vector<std::size_t> byPlace(n), place(n);
    std::iota(byPlace.begin(), byPlace.end(), std::size_t{0});
    std::sort(byPlace.begin(), byPlace.end(), [&](std::size_t l, std::size_t r) {
        if (electrodes.x[l] != electrodes.x[r])
            return electrodes.x[l] < electrodes.x[r];
        if (electrodes.y[l] != electrodes.y[r])
            return electrodes.y[l] < electrodes.y[r];
        if (electrodes.z[l] != electrodes.z[r])
            return electrodes.z[l] < electrodes.z[r];
        return l < r;
    });
    for (std::size_t p = 0; p < n; ++p)
        place[byPlace[p]] = p;
    return place;
}

// The size of the mesh around each electrode's node, by electrode: the volume of the box of the real
// nodes two steps away along each axis (fewer at the edge of the real nodes), as 4 log2 of it rounded, so
// that cells of one size give one value whatever the rounding of their coordinates.
std::vector<long> cellSizeAroundElectrodes(const Mesh &mesh, const IndexVector &electrodeNode,
                                           const WorkspaceOrder &order) {
    const std::size_t n = order.electrodeOf.size();
    std::vector<long> size(n, 0);
    auto lower = [](std::size_t v) { return v >= 3 ? v - 2 : std::size_t{1}; };
    auto upper = [](std::size_t v, std::size_t count) { return std::min(v + 2, count - 2); };
    for (std::size_t w = 0; w < n; ++w) {
        const auto node = static_cast<std::size_t>(electrodeNode[w]);
        const std::size_t i = node % mesh.nx, j = (node / mesh.nx) % mesh.ny, k = node / (mesh.nx * mesh.ny);
        const double dx = mesh.nodes(0, mesh.nodeColumn(upper(i, mesh.nx), j, k)) -
                          mesh.nodes(0, mesh.nodeColumn(lower(i), j, k)),
                     dy = mesh.nodes(1, mesh.nodeColumn(i, upper(j, mesh.ny), k)) -
                          mesh.nodes(1, mesh.nodeColumn(i, lower(j), k)),
                     dz = mesh.nodes(2, mesh.nodeColumn(i, j, upper(k, mesh.nz))) -
                          mesh.nodes(2, mesh.nodeColumn(i, j, lower(k)));
        const double volume = std::fabs(dx * dy * dz);
        size[order.electrodeOf[w]] =
            volume > 0 && std::isfinite(volume) ? std::lround(4 * std::log2(volume)) : 0;
    }
    return size;
}

} // namespace

CellsAround cellsAroundNode(const Mesh &mesh, std::size_t node) {
    // Node (i, j, k) is corner 0 of cell (i - 1, j - 1, k - 1); the cells two steps away on each side
    // of it run from i - 3 to i.
    auto range = [](std::size_t v, std::size_t cells) {
        return std::pair<std::size_t, std::size_t>{v >= 3 ? v - 3 : 0, std::min(v + 1, cells)};
    };
    const auto [i0, i1] = range(node % mesh.nx, mesh.cx);
    const auto [j0, j1] = range((node / mesh.nx) % mesh.ny, mesh.cy);
    const auto [k0, k1] = range(node / (mesh.nx * mesh.ny), mesh.cz);
    return {i0, i1, j0, j1, k0, k1};
}

namespace {

// The sign of a slot's pair in its quadrupole: + for A M and B N, - for A N and B M (its weight may be 0).
double slotSign(std::size_t slot) {
    const std::size_t s = slot % kThroughMN;
    return s == 0 || s == 3 ? 1.0 : -1.0;
}

} // namespace

void quadrupoleValues(const ConstPairFields &f, const double *pairValues, std::vector<double> &bySlot,
                      double *values, std::size_t quads, double *gaps) {
    // The scratch holds, per quadrupole, its four weighted slot sums; with gaps, after all of those, per
    // quadrupole the signed value of each of its pairs by slot (four through A and B, four through M and N).
    constexpr std::size_t kSlots = kThroughMN, kSlotsBothWays = 2 * kThroughMN;
    const bool withGaps = gaps && f.weightSlope.count() == 2 * quads;
    bySlot.assign((withGaps ? kSlots + kSlotsBothWays : kSlots) * quads, 0.0);
    auto slotSums = [&](std::size_t q) { return &bySlot[kSlots * q]; };
    auto pairsBySlot = [&](std::size_t q) { return &bySlot[kSlots * quads + kSlotsBothWays * q]; };
    for (std::size_t p = 0; p < f.pairCount; ++p) {
        const auto q = static_cast<std::size_t>(f.pairDatum[p]),
                   slot = static_cast<std::size_t>(f.pairSlot[p]);
        slotSums(q)[slot % kThroughMN] += f.pairWeight[p] * pairValues[p];
        if (withGaps)
            pairsBySlot(q)[slot] = slotSign(slot) * pairValues[p];
    }
    for (std::size_t q = 0; q < quads; ++q)
        values[q] = sumOfQuadrupole(slotSums(q));
    if (withGaps)
        for (std::size_t q = 0; q < quads; ++q) {
            const double *read = pairsBySlot(q);
            const bool sloped = f.weightSlope[2 * q] != 0 || f.weightSlope[2 * q + 1] != 0;
            gaps[q] = sloped ? sumOfQuadrupole(read) - sumOfQuadrupole(read + kThroughMN) : 0.0;
        }
}

PairFields pairFields(SolverWorkspace &workspace) {
    ElectrodeLocation &l = workspace.electrodeLocation;
    return {l.pairCount,     l.pairFirst, l.pairSecond, l.pairWeight, l.pairDatum,
            l.electrodeNode, l.pairStart, l.pairLength, l.pairSlot,   l.weightSlope};
}

ConstPairFields pairFields(const SolverWorkspace &workspace) {
    const ElectrodeLocation &l = workspace.electrodeLocation;
    return {l.pairCount,     l.pairFirst, l.pairSecond, l.pairWeight, l.pairDatum,
            l.electrodeNode, l.pairStart, l.pairLength, l.pairSlot,   l.weightSlope};
}

bool locateElectrodes(JobContext &, const SurveyProblem &problem, const DoubleVector *conductivity,
                      PairReadings readings) {
    const ElectrodeSet &electrodes = problem.electrodes;
    const Dataset &dataset = problem.dataset;
    const Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    PairFields f = pairFields(workspace);
    const std::size_t n = electrodes.count, quads = dataset.count;
    if (electrodes.x.count() < n || electrodes.y.count() < n || electrodes.z.count() < n ||
        (quads != 0 && (dataset.quadrupoles.rows() != 4 || dataset.quadrupoles.columns() < quads))) {
        logError(msg::kSoftwareBug);
        logError("Forward model, electrode or quadrupole arrays");
        return false;
    }
    try {
        std::vector<std::uint64_t> uses;
        if (!countUses(electrodes, dataset, uses))
            return false;
        const WorkspaceOrder order = workspaceOrder(uses, n);
        if (!f.electrodeNode.allocate(n) || !f.pairStart.allocate(n) || !f.pairLength.allocate(n))
            throw std::bad_alloc();
        const NearestNodeSearch search(mesh);
        for (std::size_t w = 0; w < n; ++w) {
            const std::size_t e = order.electrodeOf[w];
            f.electrodeNode[w] =
                static_cast<std::int64_t>(search.nearest(electrodes.x[e], electrodes.y[e], electrodes.z[e]));
        }
        const ReadingKeys keys{groundAroundElectrodes(mesh, conductivity, f.electrodeNode, order),
                               cellSizeAroundElectrodes(mesh, f.electrodeNode, order),
                               placeRanks(electrodes, n), followsModel(mesh, conductivity),
                               closedFormIsExact(mesh, quads)};
        buildPairs(dataset, order.workspaceOf, keys, readings, f);
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    } catch (const std::length_error &) {
        logError(msg::kMemory);
        return false;
    }
    return true;
}
