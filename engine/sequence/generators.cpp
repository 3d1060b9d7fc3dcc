/*
 * Builds quadrupole sequences from the array types switched on in the options, either on a grid of
 * distinct x and y positions or along cables. Both ways go through start places, spacings a and
 * factors n, turn each combination into four places and hand them to a walker. The walker drops a
 * candidate with an empty place and appends the others with their geometric factor. For grids,
 * buildElectrodeGrid has to come before generateDirection; for cables, generateCableMode builds a
 * table per choice of four cables and calls generateCable for each admitted type. A return of
 * false means that memory ran out, and quadrupoles appended until then stay in the dataset.
 */
#include "engine/sequence/generators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "engine/core/messages.h"
#include "engine/sequence/geometry.h"

// Indexed by array type, so the order has to match the enumeration, as does the flag list in
// arrayTypeSet.
const char *const kArrayTypeNames[ArrayTypeCount] = {"PP", "PD", "DD", "EqDD", "Wn", "Ws", "Gr"};

bool arrayTypeSet(const SequenceOptions &o, int t) {
    const bool flags[ArrayTypeCount] = {o.arrayTypePp, o.arrayTypePd, o.arrayTypeDd, o.arrayTypeEqDd,
                                        o.arrayTypeWn, o.arrayTypeWs, o.arrayTypeGr};
    return t >= 0 && t < ArrayTypeCount && flags[t];
}

bool nearlyEqual(double a, double b, double tolerance) {
    return std::fabs(a - b) <= 0.5 * tolerance * std::fabs(a + b);
}

// Compares with the kept values only, so closeness does not chain. With 0.001, the list 100,
// 100.08, 100.16 keeps 100 and 100.16: the middle value is near 100, the last one is not. The
// result is in order of first appearance, and null means that memory ran out.
std::optional<DoubleVector> distinctWithTolerance(const DoubleVector &values, double tolerance) {
    DoubleVector kept;
    for (double v : values) {
        bool found = false;
        for (double k : kept)
            if (nearlyEqual(v, k, tolerance)) {
                found = true;
                break;
            }
        if (!found && !kept.append(v))
            return std::nullopt;
    }
    return kept;
}

std::optional<ByteVector> notGreaterMask(const IndexVector &values, double limit) {
    ByteVector mask;
    if (!mask.allocate(values.count()))
        return std::nullopt;
    // The cast makes a negative value huge: -1 becomes about 1.8e19 and so exceeds any ordinary
    // limit.
    for (std::size_t i = 0; i < values.count(); ++i)
        mask[i] = static_cast<double>(static_cast<std::uint64_t>(values[i])) <= limit ? 1 : 0;
    return mask;
}

namespace {

// An electrode beyond the end of the skip or remote array counts as not skipped or not remote, so
// either array may be short or empty.
bool usable(const ElectrodeSet &e, std::size_t i) {
    return (i >= e.skip.count() || e.skip[i] == 0) && (i >= e.isRemote.count() || e.isRemote[i] == 0);
}

// The position of the first of the ascending distinct values that is nearly equal to v.
std::size_t distinctPosition(const DoubleVector &sorted, double v) {
    for (std::size_t i = 0; i < sorted.count(); ++i)
        if (nearlyEqual(v, sorted[i], 0.001))
            return i;
    return sorted.count();
}

} // namespace

bool buildElectrodeGrid(const ElectrodeSet &electrodes, IndexMatrix &grid) {
    // Coordinates of skipped and remote electrodes count here as well. Their rows and columns
    // exist, but nothing usable may stand in them, and a spacing still steps over them.
    std::optional<DoubleVector> distinctXs = distinctWithTolerance(electrodes.x, 0.001);
    std::optional<DoubleVector> distinctYs = distinctWithTolerance(electrodes.y, 0.001);
    if (!distinctXs || !distinctYs)
        return false;
    DoubleVector &xs = *distinctXs, &ys = *distinctYs;
    xs.sort();
    ys.sort();
    // allocate takes the columns first: y gives the columns and x the rows, in line with grid(r,
    // c) below.
    if (!grid.allocate(ys.count(), xs.count()))
        return false;
    grid.fill(kNoElectrode);
    for (std::size_t i = 0; i < electrodes.count; ++i) {
        if (!usable(electrodes, i))
            continue;
        std::size_t r = distinctPosition(xs, electrodes.x[i]);
        std::size_t c = distinctPosition(ys, electrodes.y[i]);
        // A coordinate that matches no kept value, as NaN does, gets the position count and is
        // left out. When two electrodes share a cell, the later one takes it.
        if (r < xs.count() && c < ys.count())
            grid(r, c) = static_cast<std::int64_t>(i);
    }
    return true;
}

namespace {

// An electrode place of a candidate: remote, or k spacings along d plus j spacings along u.
struct Role {
    bool remote;
    std::int64_t k, j;
};

constexpr std::int64_t kOutside = std::numeric_limits<std::int64_t>::min();

// k x a + base, or `outside` when it does not fit.
std::int64_t offset(std::int64_t base, std::int64_t k, std::int64_t a) {
    std::int64_t product = 0, sum = 0;
    if (__builtin_mul_overflow(k, a, &product) || __builtin_add_overflow(base, product, &sum))
        return kOutside;
    return sum;
}

// Turns roles into grid cells for one start, spacing and direction. The caller sets the public
// fields before it asks for candidates; the grid, electrodes and dataset are held by reference and
// must outlive the walker.
class DirectionWalker {
public:
    DirectionWalker(const IndexMatrix &grid, const ElectrodeSet &electrodes, Dataset &dataset)
        : grid_(grid), electrodes_(electrodes), dataset_(dataset) {}

    // The electrode at P + k a d + j a u: an index, kNoElectrode, or kOutside.
    std::int64_t cell(const Role &role) const {
        // -1 is the dataset's mark for a remote electrode. It has to differ from kNoElectrode, or
        // add would drop every type with a remote place.
        if (role.remote)
            return -1;
        // If the inner call overflows, its result is the smallest integer. The outer one then adds
        // at most one spacing, which leaves it negative or overflows again, so the place is
        // outside either way.
        std::int64_t r = offset(offset(r0, role.k, a * dr), role.j, a * ur);
        std::int64_t c = offset(offset(c0, role.k, a * dc), role.j, a * uc);
        if (r == kOutside || c == kOutside || r < 0 || c < 0 ||
            static_cast<std::uint64_t>(r) >= grid_.rows() || static_cast<std::uint64_t>(c) >= grid_.columns())
            return kOutside;
        return grid_(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
    }

    // Appends the candidate when all its places hold electrodes; false only when memory runs out.
    bool add(const Role (&roles)[4]) {
        std::int64_t e[4];
        for (int i = 0; i < 4; ++i) {
            e[i] = cell(roles[i]);
            if (e[i] == kOutside || e[i] == kNoElectrode)
                return true;
        }
        double k = geometricFactor(electrodes_, e[0], e[1], e[2], e[3]);
        return dataset_.addQuadrupole(e[0], e[1], e[2], e[3], k, 0, -1.0, -1.0, -1.0, -1.0, -1.0);
    }

    // The start cell (r0, c0), the spacing a, the unit step d as (dr, dc) and the step u across it
    // as (ur, uc), all in grid rows and columns.
    std::int64_t r0 = 0, c0 = 0, a = 1, dr = 0, dc = 0, ur = 0, uc = 0;

private:
    const IndexMatrix &grid_;
    const ElectrodeSet &electrodes_;
    Dataset &dataset_;
};

// The candidates of one type for one start, spacing, direction and n.
bool directionCandidates(int t, DirectionWalker &w, std::int64_t n) {
    const Role rem{true, 0, 0};
    auto at = [](std::int64_t k, std::int64_t j = 0) { return Role{false, k, j}; };
    switch (t) {
    case ArrayPP:
        return w.add({at(0), rem, at(1), rem});
    case ArrayPD:
        return w.add({at(0), rem, at(n), at(n + 1)});
    case ArrayDD:
        return w.add({at(0), at(1), at(n + 1), at(n + 2)});
    case ArrayEqDD:
        return w.add({at(0), at(0, 1), at(n), at(n, 1)});
    case ArrayWn:
        return w.add({at(0), at(3), at(1), at(2)});
    case ArrayWs:
        return w.add({at(0), at(2 * n + 1), at(n), at(n + 1)});
    case ArrayGr: {
        if (n == 0)
            return w.add({rem, rem, at(0), at(1)});
        // The sign of n makes no difference here. For n = 2, A and B stand at 0 and 5 and the M, N
        // pair moves through (1, 2), (2, 3) and (3, 4).
        std::int64_t l = n < 0 ? -n : n;
        for (std::int64_t k = 1; k <= 2 * l - 1; ++k)
            if (!w.add({at(0), at(2 * l + 1), at(k), at(k + 1)}))
                return false;
        return true;
    }
    default:
        return true;
    }
}

// A spacing or factor that no grid can hold (it would overflow the offsets) is left out.
constexpr std::int64_t kLargestStep = std::int64_t{1} << 40;

} // namespace

bool generateDirection(int t, const IndexMatrix &grid, const SequenceOptions &options,
                       const ElectrodeSet &electrodes, Dataset &dataset) {
    struct Direction {
        bool on;
        std::int64_t dr, dc, ur, uc;
    };
    // Rows follow x and columns follow y, so the first direction runs along x. In each entry u is
    // perpendicular to d in grid steps, which EqDD relies on.
    const Direction directions[4] = {{options.modeDirHor, 1, 0, 0, 1},
                                     {options.modeDirVert, 0, 1, 1, 0},
                                     {options.modeDirDiag1, 1, 1, -1, 1},
                                     {options.modeDirDiag2, -1, 1, 1, 1}};
    const bool usesN = t != ArrayPP && t != ArrayWn;
    const std::uint64_t step = options.arrayParTxIncr;
    // A step of zero would never move the start, so it yields no quadrupoles and counts as
    // success.
    if (step == 0)
        return true;
    DirectionWalker w(grid, electrodes, dataset);
    for (std::uint64_t c = 0; c < grid.columns(); c += step) {
        for (std::uint64_t r = 0; r < grid.rows(); r += step) {
            w.r0 = static_cast<std::int64_t>(r);
            w.c0 = static_cast<std::int64_t>(c);
            for (std::int64_t a : options.arrayParA) {
                // The cast makes a negative spacing huge, so one comparison drops both negative
                // and oversized values.
                if (static_cast<std::uint64_t>(a) > static_cast<std::uint64_t>(kLargestStep))
                    continue;
                w.a = a;
                for (const Direction &d : directions) {
                    if (!d.on)
                        continue;
                    w.dr = d.dr;
                    w.dc = d.dc;
                    w.ur = d.ur;
                    w.uc = d.uc;
                    // Without this branch, types that ignore n would add the same quadrupole once
                    // per entry of arrayParN, and none at all when that list is empty.
                    if (!usesN) {
                        if (!directionCandidates(t, w, 0))
                            return false;
                        continue;
                    }
                    for (std::int64_t n : options.arrayParN) {
                        if (n > kLargestStep || n < -kLargestStep)
                            continue;
                        if (!directionCandidates(t, w, n))
                            return false;
                    }
                }
            }
        }
    }
    return true;
}

namespace {

// Row k's electrode at position q, kNoElectrode for a place without one (outside included).
std::int64_t tableCell(const CableTable &table, int row, std::int64_t q) {
    if (q < 0 || static_cast<std::uint64_t>(q) >= table.cells.columns())
        return kNoElectrode;
    return table.cells(static_cast<std::size_t>(row), static_cast<std::size_t>(q));
}

// The cable counterpart of DirectionWalker: row i of the table belongs to role i, so A, B, M and N
// may lie on four different cables. It logs the memory error itself.
class CableWalker {
public:
    CableWalker(const CableTable &table, const ElectrodeSet &electrodes, Dataset &dataset)
        : table_(table), electrodes_(electrodes), dataset_(dataset) {}

    // Positions p of rows 0 to 3 (a remote role passes kRemotePlace); false only when memory runs out.
    bool add(std::int64_t pa, std::int64_t pb, std::int64_t pm, std::int64_t pn) {
        const std::int64_t places[4] = {pa, pb, pm, pn};
        std::int64_t e[4];
        for (int i = 0; i < 4; ++i) {
            // A remote place is settled before the table is read and becomes -1; the check for an
            // empty cell must not take it for a gap.
            e[i] = places[i] == kRemotePlace ? -1 : tableCell(table_, i, places[i]);
            if (e[i] == kNoElectrode)
                return true;
        }
        double k = geometricFactor(electrodes_, e[0], e[1], e[2], e[3]);
        if (!dataset_.addQuadrupole(e[0], e[1], e[2], e[3], k, 0, -1.0, -1.0, -1.0, -1.0, -1.0)) {
            logError(msg::kMemory);
            return false;
        }
        return true;
    }

    // Has the same value as kOutside, which is why place never returns kOutside.
    static constexpr std::int64_t kRemotePlace = std::numeric_limits<std::int64_t>::min();

private:
    const CableTable &table_;
    const ElectrodeSet &electrodes_;
    Dataset &dataset_;
};

// p + k x a, with every overflow taken far outside the table.
std::int64_t place(std::int64_t p, std::int64_t k, std::int64_t a) {
    std::int64_t v = offset(p, k, a);
    // -1 lies before the first column, so tableCell finds no electrode there. Passing kOutside on
    // would make an overflowing place look like a remote one.
    return v == kOutside ? -1 : v;
}

} // namespace

bool generateCable(int t, const CableTable &table, const SequenceOptions &options,
                   const ElectrodeSet &electrodes, Dataset &dataset) {
    const std::int64_t width = static_cast<std::int64_t>(table.cells.columns());
    const std::uint64_t step = options.arrayParTxIncr;
    if (step == 0 || table.cells.rows() != 4)
        return true;
    const bool sameTx = table.sameTx(), sameRx = table.sameRx();
    // These types need all four electrodes on one cable.
    if ((t == ArrayWn || t == ArrayWs || t == ArrayGr) && !table.single())
        return true;
    if (t == ArrayEqDD)
        return true;
    constexpr std::int64_t kRemote = CableWalker::kRemotePlace;
    CableWalker w(table, electrodes, dataset);
    // The step is limited to the width, so a huge setting ends the loop after the first start
    // instead of overflowing p.
    for (std::int64_t p = 0; p < width;
         p += static_cast<std::int64_t>(std::min<std::uint64_t>(step, width))) {
        for (std::size_t ai = 0; ai < options.arrayParA.count(); ++ai) {
            const std::int64_t a = options.arrayParA[ai];
            if (static_cast<std::uint64_t>(a) > static_cast<std::uint64_t>(kLargestStep))
                continue;
            if (t == ArrayWn) {
                if (!w.add(p, place(p, 3, a), place(p, 1, a), place(p, 2, a)))
                    return false;
                continue;
            }
            if (t == ArrayDD) {
                // Nothing can be built on an empty start place; leaving now saves the walk through
                // n.
                if (tableCell(table, 0, p) == kNoElectrode)
                    continue;
                // With A and B on different cables, B takes the same position as A on its own
                // cable, so a does not place it. Only the first entry of arrayParA is used then.
                if (!sameTx && ai > 0)
                    break;
            }
            const std::int64_t pb = t == ArrayDD && sameTx ? place(p, 1, a) : p;
            for (std::int64_t n : options.arrayParN) {
                if (n > kLargestStep || n < -kLargestStep)
                    continue;
                bool ok = true;
                switch (t) {
                // On one transmit cable M lies n spacings away, otherwise n single positions: from
                // p = 4 with a = 2 and n = 3, that is 10 or 7.
                case ArrayPP:
                    ok = w.add(p, kRemote, sameTx ? place(p, n, a) : place(p, n, 1), kRemote);
                    break;
                case ArrayPD: {
                    std::int64_t pm = sameTx ? place(p, n, a) : place(p, n, 1);
                    ok = w.add(p, kRemote, pm, sameRx ? place(pm, 1, a) : pm);
                    break;
                }
                // n counts from B. With p = 4, a = 2, n = 3 and shared cables, A, B, M, N are 4,
                // 6, 12, 14. With different transmit cables B is at 4 and M at 7. N repeats M's
                // position when it has a receive cable of its own.
                case ArrayDD: {
                    std::int64_t pm = sameTx ? place(pb, n, a) : place(pb, n, 1);
                    ok = w.add(p, pb, pm, sameRx ? place(pm, 1, a) : pm);
                    break;
                }
                case ArrayWs:
                    ok = w.add(p, place(p, 2 * n + 1, a), place(p, n, a), place(p, n + 1, a));
                    break;
                case ArrayGr:
                    if (n == 0) {
                        for (std::int64_t q = 0; ok && q < width;
                             q += static_cast<std::int64_t>(std::min<std::uint64_t>(step, width)))
                            ok = w.add(kRemote, kRemote, q, place(q, 1, a));
                    } else {
                        // For p = 10, a = 2 and n = -2, l is 2 and B stands at 20, while M takes
                        // 12, 14 and 16 with N one spacing further. An overflowing end becomes -1,
                        // which leaves no M to try.
                        std::int64_t l = n < 0 ? -n : n;
                        std::int64_t last = place(p, 2 * l - 1, a);
                        for (std::int64_t q = place(p, 1, a); ok && q >= 0 && q <= last; q = place(q, 1, a))
                            ok = w.add(p, place(p, 2 * l + 1, a), q, place(q, 1, a));
                    }
                    break;
                default:
                    break;
                }
                if (!ok)
                    return false;
            }
        }
    }
    return true;
}

namespace {

// The usable electrodes of one cable: count, first and last end, largest number.
struct CableEnds {
    std::size_t usable = 0;
    std::int64_t first = -1, last = -1; // electrode indices
    std::int64_t largest = -1;          // electrode number of `last`
};

double planeDistance(const ElectrodeSet &e, std::int64_t i, std::int64_t j) {
    double dx = e.x[static_cast<std::size_t>(i)] - e.x[static_cast<std::size_t>(j)];
    double dy = e.y[static_cast<std::size_t>(i)] - e.y[static_cast<std::size_t>(j)];
    return std::sqrt(dx * dx + dy * dy);
}

// Of the four end pairs (F1, F2), (F1, L2), (L1, F2), (L1, L2), the closest, first in that order
// among equal distances: 0 to 3.
int closestEnds(const ElectrodeSet &e, const CableEnds &c1, const CableEnds &c2) {
    const std::int64_t pairs[4][2] = {
        {c1.first, c2.first}, {c1.first, c2.last}, {c1.last, c2.first}, {c1.last, c2.last}};
    int best = 0;
    double bestDistance = planeDistance(e, pairs[0][0], pairs[0][1]);
    for (int k = 1; k < 4; ++k) {
        double d = planeDistance(e, pairs[k][0], pairs[k][1]);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// Lays the usable electrodes of the four cables into the table; false when it cannot be held.
bool buildCableTable(const ElectrodeSet &e, const std::vector<CableEnds> &ends,
                     const std::int64_t (&cables)[4], CableTable &table) {
    const CableEnds &c1 = ends[static_cast<std::size_t>(cables[0])];
    // The table is turned so that low columns lie at the ends where the cables face each other. If
    // the last end of A's cable is closest to the first end of M's, row 0 is reversed and row 2 is
    // not.
    int toM = closestEnds(e, c1, ends[static_cast<std::size_t>(cables[2])]);
    int forward[4];
    forward[0] = toM < 2 ? 1 : 0;      // the pair holds F(c1)
    forward[2] = toM % 2 == 0 ? 1 : 0; // the pair holds F(c3)
    for (int row : {1, 3}) {
        int k = closestEnds(e, c1, ends[static_cast<std::size_t>(cables[row])]);
        bool alike = k == 0 || k == 3; // two first ends or two last ends
        // Row 0 is the reference for B and N: when two like ends face each other the cable runs as
        // A's does, otherwise the opposite way. A cable compared with itself gives distance 0 for
        // its first ends, so it gets the same direction.
        forward[row] = alike ? forward[0] : 1 - forward[0];
    }
    std::int64_t width = 0;
    // Columns stand for electrode numbers from 0 on, so the longest cable needs its largest number
    // plus one.
    for (std::int64_t c : cables)
        width = std::max(width, ends[static_cast<std::size_t>(c)].largest + 1);
    if (!table.cells.allocate(static_cast<std::size_t>(width), 4))
        return false;
    // The same table serves one cable choice after another, so every cell is reset before
    // electrodes go in.
    table.cells.fill(kNoElectrode);
    for (int row = 0; row < 4; ++row) {
        table.cables[row] = cables[row];
        // A reversed row counts back from the cable's largest usable number, so that gaps in the
        // numbering never place an electrode outside the table.
        const std::int64_t largest = ends[static_cast<std::size_t>(cables[row])].largest;
        for (std::size_t i = 0; i < e.count; ++i) {
            // The same conditions as in the search for the cable ends. Thus no number exceeds
            // largest, and a reversed column, such as 23 - 20 = 3, can't be negative.
            if (e.cableIndex[i] != cables[row] || !usable(e, i) || e.electrodeNumber[i] < 0)
                continue;
            std::int64_t number = e.electrodeNumber[i];
            std::int64_t column = forward[row] ? number : largest - number;
            table.cells(static_cast<std::size_t>(row), static_cast<std::size_t>(column)) =
                static_cast<std::int64_t>(i);
        }
    }
    return true;
}

bool typeAdmits(int t, const SequenceOptions &o, const std::int64_t (&c)[4]) {
    // Same-cable and cross-cable pairs are allowed by separate options, for the receive and the
    // transmit side alike.
    const bool rx = (c[2] == c[3] && o.modeCableRxCc) || (c[2] != c[3] && o.modeCableRxXc);
    const bool tx = (c[0] == c[1] && o.modeCableTxCc) || (c[0] != c[1] && o.modeCableTxXc);
    switch (t) {
    case ArrayPP:
        // B and N are remote, so their cables mean nothing. Admitting only cable 0 for them keeps
        // the loops over all four cables from producing the same A, M pair again for each choice.
        return c[1] == 0 && c[3] == 0;
    case ArrayPD:
        return c[1] == 0 && rx;
    case ArrayDD:
        return tx && rx;
    case ArrayWn:
    case ArrayWs:
    case ArrayGr:
        return c[0] == c[1] && c[1] == c[2] && c[2] == c[3] && o.modeCableTxCc && o.modeCableRxCc;
    default:
        return false;
    }
}

} // namespace

bool generateCableMode(const SequenceOptions &options, const ElectrodeSet &electrodes, Dataset &dataset) {
    bool anyType = false;
    for (int t = 0; t < ArrayTypeCount; ++t)
        anyType = anyType || arrayTypeSet(options, t);
    const std::size_t cableCount = electrodes.cableNames.count();
    if (!anyType || cableCount == 0)
        return true;
    std::vector<CableEnds> ends;
    try {
        ends.resize(cableCount);
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t i = 0; i < electrodes.count; ++i) {
        std::int64_t c = electrodes.cableIndex[i];
        if (c < 0 || static_cast<std::uint64_t>(c) >= cableCount || !usable(electrodes, i) ||
            electrodes.electrodeNumber[i] < 0)
            continue;
        CableEnds &end = ends[static_cast<std::size_t>(c)];
        std::int64_t number = electrodes.electrodeNumber[i];
        // The usable count is tested first, because first is still -1 for a new cable and can't
        // serve as an index. On equal numbers the electrode met first stays.
        if (end.usable == 0 || number < electrodes.electrodeNumber[static_cast<std::size_t>(end.first)])
            end.first = static_cast<std::int64_t>(i);
        if (end.usable == 0 || number > end.largest) {
            end.last = static_cast<std::int64_t>(i);
            end.largest = number;
        }
        ++end.usable;
    }
    auto selected = [](const ByteVector &mask) {
        std::vector<std::int64_t> out;
        for (std::size_t c = 0; c < mask.count(); ++c)
            if (mask[c])
                out.push_back(static_cast<std::int64_t>(c));
        return out;
    };
    const std::vector<std::int64_t> tx = selected(options.modeCableTXs), rx = selected(options.modeCableRXs);
    CableTable table;
    for (std::int64_t c1 : tx)
        for (std::int64_t c2 : tx)
            for (std::int64_t c3 : rx)
                for (std::int64_t c4 : rx) {
                    const std::int64_t cables[4] = {c1, c2, c3, c4};
                    bool complete = true;
                    // A selection mask may be longer than the list of cables, so the index is
                    // checked before ends is read. Cables without a usable electrode are left out,
                    // as they have no ends to measure.
                    for (std::int64_t c : cables)
                        complete = complete && static_cast<std::uint64_t>(c) < cableCount &&
                                   ends[static_cast<std::size_t>(c)].usable != 0;
                    if (!complete)
                        continue;
                    if (!buildCableTable(electrodes, ends, cables, table)) {
                        logError(msg::kMemory);
                        return false;
                    }
                    for (int t = 0; t < ArrayTypeCount; ++t) {
                        if (!arrayTypeSet(options, t) || !typeAdmits(t, options, cables))
                            continue;
                        // generateCable has logged the memory error by then; this adds which type
                        // was being built and stops all further combinations.
                        if (!generateCable(t, table, options, electrodes, dataset)) {
                            logMessage(WString("Warning: Error Generating Cab-") + kArrayTypeNames[t] +
                                       " sequence");
                            return false;
                        }
                    }
                }
    return true;
}
