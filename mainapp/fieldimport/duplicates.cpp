/*
 * Finds electrodes that lie within a tolerance of an earlier one and moves the quadrupoles over to
 * the electrode that is kept. The search fills a target array counted from 1, in which a kept row
 * names itself and a duplicate names a lower row; the later steps read it against the electrode
 * rows as they were searched, so nothing may reorder them in between. removeDuplicatedElectrodes
 * searches, looks for quadrupoles that would collapse, asks, and then replaces. Electrodes and
 * quadrupoles change in that last step alone.
 */
#include "mainapp/fieldimport/duplicates.h"

#include "mainapp/project/blockreaders.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/qc/skipflags.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace fieldimport {

namespace {

double electrodeDistance(const ProjectData &p, std::int32_t a, std::int32_t b) {
    const double dx = p.electrodes.x(a) - p.electrodes.x(b), dy = p.electrodes.y(a) - p.electrodes.y(b),
                 dz = p.electrodes.z(a) - p.electrodes.z(b);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Each duplicate's final target: targets lie at lower rows, so walking upwards resolves chains.
void followChains(std::vector<std::int32_t> &target) {
    // With rows 1, 2 and 3 at x = 0, 1 and 2 and a tolerance of 1, the targets start as 1, 1, 2
    // and end as 1, 1, 1. Row 3 thus joins row 1, although the two lie farther apart than the
    // tolerance.
    for (std::size_t i = 1; i < target.size(); ++i)
        target[i] = target[static_cast<std::size_t>(target[i])];
}

// The whole-number position of a cell along each axis; rows with equal keys share a cell.
struct CellKey {
    std::int64_t x, y, z;
    bool operator==(const CellKey &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash {
    std::size_t operator()(const CellKey &k) const {
        return static_cast<std::size_t>(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
    }
};

// The lowest earlier row within the tolerance of every row, through cells twice the tolerance wide (so two
// rows within the tolerance lie in the same or neighbouring cells). Nothing when the coordinates are too
// large for cells of that size; the caller then compares every pair.
bool nearestTargetsByCells(const ProjectData &p, double tolerance, std::vector<std::int32_t> &target) {
    const double cell = 2 * tolerance;
    // Written as a negation so that NaN is turned away together with zero and negative tolerances.
    // A tolerance of 0 therefore goes to the pairwise search, which still finds electrodes on
    // exactly the same place.
    if (!(cell > 0) || !std::isfinite(cell))
        return false;
    const std::int32_t n = p.nElec;
    std::vector<CellKey> keys(static_cast<std::size_t>(n + 1));
    std::unordered_map<CellKey, std::vector<std::int32_t>, CellHash> rows;
    // Sorts each row into its cell before any target is written, so a return of false leaves
    // target untouched. With a tolerance of 0.25 the cells are 0.5 wide, and a coordinate of 1.3
    // falls into cell 2.
    for (std::int32_t r = 1; r <= n; ++r) {
        double c[3];
        for (int a = 0; a < 3; ++a) {
            c[a] = std::floor(p.electrodes.coordinate(r, a) / cell);
            // Below 1e15 a double holds whole numbers exactly, so the cast keeps the cell and its
            // neighbours one step away stay distinct. The negated test also catches NaN.
            if (!(std::abs(c[a]) < 1e15))
                return false;
        }
        keys[static_cast<std::size_t>(r)] = {static_cast<std::int64_t>(c[0]), static_cast<std::int64_t>(c[1]),
                                             static_cast<std::int64_t>(c[2])};
        rows[keys[static_cast<std::size_t>(r)]].push_back(r); // ascending rows in every cell
    }
    for (std::int32_t r = 1; r <= n; ++r) {
        // Starts at the row itself, which is the answer when no earlier row is near enough.
        std::int32_t best = r;
        const CellKey k = keys[static_cast<std::size_t>(r)];
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    // find is used because the index operator would add an empty entry for each
                    // neighbour that holds no rows.
                    const auto found = rows.find({k.x + dx, k.y + dy, k.z + dz});
                    if (found == rows.end())
                        continue;
                    for (std::int32_t v : found->second) {
                        // The rows of a cell ascend, so from here on none can be lower than the
                        // best so far; this also keeps r itself and later rows out.
                        if (v >= best)
                            break;
                        if (electrodeDistance(p, r, v) <= tolerance)
                            best = v;
                    }
                }
        target[static_cast<std::size_t>(r)] = best;
    }
    return true;
}

std::string cableName(const ProjectData &p, std::int32_t cable) {
    // A cable index outside the name array gives an empty name instead of a read past its ends.
    return cable >= 0 && cable <= p.cableNames.ub() ? p.cableNames(cable) : std::string();
}

std::string electrodeText(const ProjectData &p, std::int32_t row) {
    return cableName(p, p.electrodes.cable(row)) + ", " + std::to_string(p.electrodes.number(row)) + "   (" +
           numberText(p.electrodes.x(row)) + ", " + numberText(p.electrodes.y(row)) + ", " +
           numberText(p.electrodes.z(row)) + ")";
}

// The row each pole of quadrupole q names (0 for a remote pole or one that names no electrode).
std::array<std::int32_t, 4> poleRows(const ProjectData &p, std::int32_t q) {
    std::array<std::int32_t, 4> rows{};
    for (int k = 0; k < 4; ++k) {
        // Cable 0 with electrode 0 stands for a remote pole and is not looked up.
        const std::int32_t cable = p.quadrupoles.cable(q, k), kNumber = p.quadrupoles.electrode(q, k);
        rows[static_cast<std::size_t>(k)] = cable == 0 && kNumber == 0 ? 0 : p.electrodeRow(cable, kNumber);
    }
    return rows;
}

bool twoOnOne(const std::array<std::int32_t, 4> &rows) {
    // Row 0 is left out of the comparison, so two remote poles do not count as sharing an
    // electrode.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            if (rows[static_cast<std::size_t>(a)] != 0 &&
                rows[static_cast<std::size_t>(a)] == rows[static_cast<std::size_t>(b)])
                return true;
    return false;
}

} // namespace

// Compares each row with every earlier one, so the work grows with the square of the electrode
// count. v runs downwards and the last hit stays: a row near rows 2 and 4 gets 2, the same lowest
// row that the cells give.
std::vector<std::int32_t> duplicateTargetsPlain(const ProjectData &p, double tolerance) {
    std::vector<std::int32_t> target(static_cast<std::size_t>(p.nElec + 1));
    for (std::int32_t i = p.nElec; i >= 1; --i) {
        target[static_cast<std::size_t>(i)] = i;
        for (std::int32_t v = i - 1; v >= 1; --v)
            if (electrodeDistance(p, i, v) <= tolerance)
                target[static_cast<std::size_t>(i)] = v;
    }
    followChains(target);
    return target;
}

DuplicateSearch findDuplicates(const ProjectData &p, double tolerance) {
    DuplicateSearch s;
    // One element more than there are electrodes, because rows count from 1; element 0 stays 0.
    s.target.assign(static_cast<std::size_t>(p.nElec + 1), 0);
    if (nearestTargetsByCells(p, tolerance, s.target))
        followChains(s.target);
    else
        s.target = duplicateTargetsPlain(p, tolerance);
    for (std::int32_t i = 1; i <= p.nElec; ++i) {
        const std::int32_t t = s.target[static_cast<std::size_t>(i)];
        if (t == i)
            continue;
        // Counts duplicate rows rather than pairs within the tolerance: three electrodes on one
        // place give 2, both listed against the first.
        ++s.pairs;
        s.listing += std::to_string(s.pairs) + "] Elect. " + electrodeText(p, i) + "    dupl. of   " +
                     electrodeText(p, t) + "\r\n";
    }
    return s;
}

// Lists the quadrupoles that the replacement itself would spoil. With poles on rows 3, 5, 7 and 9
// and row 5 a duplicate of 3, the poles become 3, 3, 7, 9 and the quadrupole is listed. One that
// already has two poles on one electrode is passed over.
std::vector<std::int32_t> degenerateQuadrupoles(const ProjectData &p, const DuplicateSearch &s) {
    std::vector<std::int32_t> out;
    for (std::int32_t q = 1; q <= p.nQuad; ++q) {
        std::array<std::int32_t, 4> rows = poleRows(p, q);
        if (twoOnOne(rows))
            continue;
        for (std::int32_t &r : rows)
            if (r != 0)
                r = s.target[static_cast<std::size_t>(r)];
        if (twoOnOne(rows))
            out.push_back(q);
    }
    return out;
}

void replaceDuplicates(Project &p, const DuplicateSearch &s, const std::vector<std::int32_t> &skipped) {
    // Everything is built aside; the project takes it at the end.
    std::int32_t kept = 0;
    // The comparison adds 1 for each row that is its own target, which gives the size of the new
    // table.
    for (std::int32_t i = 1; i <= p.nElec; ++i)
        kept += s.target[static_cast<std::size_t>(i)] == i;
    ElectrodeTable table;
    table.redim(kept);
    Array1<std::int16_t> type(kept);
    for (std::int32_t i = 1, k = 0; i <= p.nElec; ++i) {
        if (s.target[static_cast<std::size_t>(i)] != i)
            continue;
        ++k;
        table.copyRow(p.electrodes, i, k);
        // A type array that does not reach this row gives the type 2.
        type(k) = p.elecType.ub() >= i ? p.elecType(i) : 2;
    }
    QuadrupoleTable quads;
    quads.redim(p.nQuad);
    for (std::int32_t q = 1; q <= p.nQuad; ++q) {
        // The rows come from the project's old tables, which the targets refer to, so this loop
        // has to finish before the new tables are moved in.
        const std::array<std::int32_t, 4> rows = poleRows(p, q);
        quads.id(q) = q;
        for (int k = 0; k < 4; ++k) {
            const std::int32_t row = rows[static_cast<std::size_t>(k)];
            const std::int32_t target = row == 0 ? 0 : s.target[static_cast<std::size_t>(row)];
            // A pole without a row keeps its numbers as they were, so a remote pole stays 0, 0.
            quads.cable(q, k) = target == 0 ? p.quadrupoles.cable(q, k) : p.electrodes.cable(target);
            quads.electrode(q, k) = target == 0 ? p.quadrupoles.electrode(q, k) : p.electrodes.number(target);
        }
    }
    p.nElec = kept;
    p.electrodes = std::move(table);
    p.elecType = std::move(type);
    p.quadrupoles = std::move(quads);
    // Runs after the moves so that it works on the new rows. The quadrupoles kept their count and
    // order, so the numbers in skipped still name the right ones below.
    buildElectrodeTable(p, p.logBox);
    // Those that cannot be measured any more are skipped as one removal step: "Undo last removal" and
    // "Skip reset" bring them back like any removed datum.
    if (!skipped.empty())
        qc::removalStep(p, skipped);
}

DuplicateResult removeDuplicatedElectrodes(Project &p, double tolerance, quarvo::Prompt &prompt,
                                           const DuplicateQuestion &ask) {
    DuplicateResult result;
    auto line = [&](const std::string &text) { result.progressLine = text + "\r\n"; };
    // Taken before any change, for the outcomes that leave the electrodes alone; after a removal
    // the count is read again.
    const std::string total = " " + std::to_string(p.nElec) + " total electrodes.";
    try {
        const DuplicateSearch search = findDuplicates(p, tolerance);
        if (search.pairs == 0) {
            prompt.message("No duplicated electrodes found.", kAppTitle, quarvo::PromptIcon::Information);
            result.outcome = DuplicateOutcome::NoneFound;
            line("No duplicated electrodes found." + total);
            return result;
        }
        // Worked out before the question, so that the user sees which quadrupoles would be skipped
        // before agreeing.
        const std::vector<std::int32_t> skipped = degenerateQuadrupoles(p, search);
        std::string listing = search.listing;
        if (!skipped.empty()) {
            listing += "\r\nQuadrupoles left with two poles on one electrode, to be skipped (kept in the "
                       "data set):";
            for (std::int32_t q : skipped)
                listing += " " + std::to_string(q);
            listing += "\r\n";
        }
        if (!ask(std::string(kAppTitle) + " - Remove duplicated electrodes",
                 "The following duplicate pairs were found:", listing, "Replace duplicated electrodes?")) {
            result.outcome = DuplicateOutcome::Declined;
            line("Duplicated electrodes not removed." + total);
            return result;
        }
        replaceDuplicates(p, search, skipped);
        result.skippedQuadrupoles = skipped;
        result.outcome = DuplicateOutcome::Removed;
        std::string text = "Duplicated electrodes removed. " + std::to_string(p.nElec) + " total electrodes.";
        if (!skipped.empty()) {
            text +=
                " " + std::to_string(skipped.size()) +
                " quadrupoles with two poles on one electrode skipped (Skip reset or Undo brings them back):";
            for (std::int32_t q : skipped)
                text += " " + std::to_string(q);
            text += ".";
        }
        line(text);
        return result;
    } catch (const std::exception &e) {
        p.logError(kErrorNumber, kDuplicatesSource, e.what());
        // Drops whatever was set before the exception, the list of skipped quadrupoles included;
        // line then writes into the fresh result.
        result = DuplicateResult{};
        line("Error in removing duplicated electrodes.");
        return result;
    }
}

} // namespace fieldimport
