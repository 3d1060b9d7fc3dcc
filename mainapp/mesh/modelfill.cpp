/*
 * Turns the background and anomaly rows of the settings into one conductivity and one IP value per
 * mesh element. The fill first reads the settings and decides which of the two models it may
 * write, then runs its checks, and only then resizes and writes the element arrays. A single loop
 * over the cells gives each element its background and lets the anomaly boxes overwrite it. The
 * mesh has to be built beforehand, because its node counts, axes and, for deformed cells, corner
 * nodes supply the centres.
 */
#include "mainapp/mesh/modelfill.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"
#include "mainapp/project/settings.h"

#include <cmath>
#include <stdexcept>

namespace {

// Both bounds are strict, so a centre on a face is outside: x = 0.5 is not in a box from 0.5 to 1.
// A box of zero thickness therefore holds nothing.
bool inside(const std::array<double, 6> &box, const std::array<double, 3> &c) {
    return box[0] < c[0] && c[0] < box[1] && box[2] < c[1] && c[1] < box[3] && box[4] < c[2] && c[2] < box[5];
}

} // namespace

std::vector<Anomaly> readAnomalies(Project &p, bool ip) {
    const int countItem = ip ? meshitem::kIpAnomalyCount : meshitem::kResAnomalyCount;
    const std::string &rowDescription =
        p.tables.itemDescription(ip ? meshitem::kIpAnomaly : meshitem::kResAnomaly);
    const int row = findSettingRow(p, p.tables.itemDescription(countItem), 1);
    const quarvo::Grid &grid = p.grid();
    const double counted = std::nearbyint(leadingNumber(grid.text(row, 1)));
    std::vector<Anomaly> anomalies;
    // Row 0 stands for a count item that was not found. The negated comparison also turns away a
    // count that is not a number.
    if (row == 0 || !(counted > 0))
        return anomalies;
    LineParser parser;
    for (int k = 1; k <= counted && row + k < grid.rows(); ++k) {
        // Rows of other items that follow a count larger than the list are not anomalies.
        if (grid.text(row + k, 0) != rowDescription)
            break;
        parser.addLine(grid.text(row + k, 1));
        // Tokens count from 1. The parser keeps the chosen index as state, so each read sets it
        // before taking the text.
        auto token = [&](int t) {
            parser.setIndex(t);
            return leadingNumber(parser.text());
        };
        Anomaly a;
        for (int b = 0; b < 6; b += 2) {
            a.box[static_cast<std::size_t>(b)] = token(b + 1);
            a.box[static_cast<std::size_t>(b) + 1] = token(b + 2);
            if (a.box[static_cast<std::size_t>(b) + 1] < a.box[static_cast<std::size_t>(b)])
                a.skip = true;
        }
        if (ip) {
            // Taking the last token lets a row of six numbers serve too: its sixth token is then
            // both z max and the value.
            a.value = token(parser.tokenCount());
            if (a.value < 0)
                a.skip = true;
        } else {
            a.value = token(7);
            if (!(a.value > 0) || parser.tokenCount() == 8)
                a.skip = true;
        }
        // Skipped rows stay in the list, so a caller has to test `skip` before it uses a box or
        // value.
        anomalies.push_back(a);
    }
    return anomalies;
}

// Cell a lies between axis nodes a and a + 1, counted from 1, so a may run only to the node count
// less one. With x nodes 0, 1, 2, cell 2 has its centre at 1.5.
std::array<double, 3> flatCellCentre(const ProjectData &p, int a, int b, int c) {
    return {(p.meshX(a) + p.meshX(a + 1)) / 2, (p.meshY(b) + p.meshY(b + 1)) / 2,
            (p.meshZ(c) + p.meshZ(c + 1)) / 2};
}

// Uses the stored node positions, so terrain that moved the nodes moves this centre as well,
// unlike the flat one.
std::array<double, 3> elementCentre(const ProjectData &p, int e) {
    std::array<double, 3> centre{0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const int n = p.meshElems(corner, e);
        for (int d = 0; d < 3; ++d)
            centre[static_cast<std::size_t>(d)] += p.meshNodes(d, n);
    }
    for (double &v : centre)
        v /= 8;
    return centre;
}

void fillResistivityAndIpBlocks(Project &p, IpModelFill ipFill) {
    using namespace meshitem;
    // Kept as a local so that a fill with `Always` leaves the project's own choice unchanged.
    const bool modelIp = p.modelIp || ipFill == IpModelFill::Always;
    try {
        const double background = itemNumber(p, kBackgroundRes);
        const double backgroundIP = itemNumber(p, kBackgroundIp);
        const std::vector<Anomaly> resistivity = readAnomalies(p, /*ip=*/false);
        const std::vector<Anomaly> ipAnomalies = readAnomalies(p, /*ip=*/true);
        const double scale = itemNumber(p, meshitem::kIpScale);
        const double centreMode = std::nearbyint(itemNumber(p, kAnomaliesOnFlatGrid));
        // Stored ahead of the checks below, so it changes even when the fill is then refused.
        p.ipScale = scale;

        // An imported model belongs to the mesh it came with: once the mesh has another number of elements
        // it no longer applies, and the elements take the settings' model again.
        for (const bool ip : {false, true}) {
            // A reference, so clearing it below changes the project's flag. This has to happen
            // before `fillRes` and `fillIP` are worked out, or the cleared model would not be
            // filled again.
            bool &imported = ip ? p.ipModelImported : p.resModelImported;
            if (!imported || (ip && !modelIp))
                continue;
            const std::string mismatch = modelMismatch(p, ip);
            if (mismatch.empty())
                continue;
            imported = false;
            p.logError(kWarningNumber, "Fill Resistivity and IP blocks",
                       "Imported " + std::string(ip ? "IP" : "resistivity") + " model cleared: " + mismatch +
                           ". The elements take the background and anomalies of the settings.");
        }
        const bool fillRes = !p.resModelImported;
        const bool fillIP = modelIp && !p.ipModelImported;
        if (fillRes && background == 0)
            throw std::runtime_error("the background resistivity is 0: its conductivity cannot be formed");
        // A resistivity so small that its conductivity overflows (1e-320) would put infinities in the model.
        if (fillRes && !resistivityUsable(background))
            throw std::runtime_error("the background resistivity " + numberText(background) +
                                     " has no finite conductivity");
        // Anomaly values are tested here rather than in the cell loop, so that a refusal comes
        // before the arrays are resized or written. Skipped rows never reach a division and are
        // exempt.
        if (fillRes)
            for (const Anomaly &anomaly : resistivity)
                if (!anomaly.skip && !resistivityUsable(anomaly.value))
                    throw std::runtime_error("the resistivity anomaly " + numberText(anomaly.value) +
                                             " has no finite conductivity");
        if (fillIP && scale == 0)
            throw std::runtime_error("the IP scale factor is 0: IP values cannot be scaled");
        // Node counts, one more per axis than cells: 3 x 3 x 3 nodes give 8 elements. The 64-bit
        // type keeps the product from overflowing int.
        const std::int64_t nx = p.meshNx, ny = p.meshNy, nz = p.meshNz;
        const std::int64_t m = (nx - 1) * (ny - 1) * (nz - 1);
        if ((fillRes || fillIP) && (nx < 2 || ny < 2 || nz < 2 || m < 1))
            throw std::runtime_error("the mesh has no elements");
        const bool flatCentre = centreMode != 2;
        // The flat centre of the last cell reads axis entry nx, ny or nz, so each axis must reach
        // that far.
        if (flatCentre && (p.meshX.ub() < nx || p.meshY.ub() < ny || p.meshZ.ub() < nz))
            throw std::runtime_error("the mesh axes do not match the mesh");
        if (fillRes)
            p.elemConductivity.redim(static_cast<int>(m));
        if (fillIP)
            p.elemIp.redim(static_cast<int>(m));

        const double conductivity = 1 / background;
        // The scale was checked for 0 only when IP is filled, so the division is made only then. A
        // background of 10 with scale 1000 gives 0.01.
        const double ipValue = fillIP ? backgroundIP / scale : 0;
        for (int c = 1; c <= nz - 1; ++c)
            for (int b = 1; b <= ny - 1; ++b)
                for (int a = 1; a <= nx - 1; ++a) {
                    // Elements count from 1 with x fastest, the order in which the node mesh
                    // numbers its corners; `elementCentre` depends on the two agreeing. With 3
                    // nodes per axis, cell (2, 2, 2) is 2 + 2 + 4 = 8.
                    const auto e = static_cast<int>(a + (b - 1) * (nx - 1) + (c - 1) * (nx - 1) * (ny - 1));
                    if (fillRes)
                        p.elemConductivity(e) = conductivity;
                    if (fillIP)
                        p.elemIp(e) = ipValue;
                    const std::array<double, 3> centre =
                        flatCentre ? flatCellCentre(p, a, b, c) : elementCentre(p, e);
                    // There is no early exit: a later box overwrites an earlier one, so the order
                    // of the settings rows decides overlaps.
                    if (fillRes)
                        for (const Anomaly &anomaly : resistivity)
                            if (!anomaly.skip && inside(anomaly.box, centre))
                                p.elemConductivity(e) = 1 / anomaly.value;
                    if (fillIP)
                        for (const Anomaly &anomaly : ipAnomalies)
                            if (!anomaly.skip && inside(anomaly.box, centre))
                                p.elemIp(e) = anomaly.value / scale;
                }
        // Applies to an imported IP model too; its flag does not protect it when IP is not
        // modelled.
        if (!modelIp)
            clearIPModel(p);
    } catch (const std::exception &failure) {
        // Nothing is returned or rethrown, so the log entry is how a caller learns of a refusal.
        p.logError(kErrorNumber, "Fill Resistivity and IP blocks", failure.what());
    }
}
