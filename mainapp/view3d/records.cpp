/*
 * Turns a project's measurements into the positioned records, boxes and value ranges that the 3D
 * pseudo-plot is drawn from. The values per datum are computed first and handed to the build,
 * which places each datum at the mean of its poles, ranks the data by geometric factor into levels
 * and moves each one according to its level. The data box, view centre and world window are then
 * derived from those final positions, and the electrodes are shifted to the centre last, so the
 * order of the steps matters. Datum and electrode numbers start at 1, while records are stored
 * from 0. The lookup helpers answer 0 for an index outside their table.
 */
#include "mainapp/view3d/records.h"

#include "mainapp/project/geomfactor.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace view3d {

namespace {

float narrow(double value) {
    return static_cast<float>(value);
}

// q rounded to a whole number and held within the 16-bit range, so that no value stops the build.
float qualityOf(double q) {
    // Clamping would let a NaN through, so it is turned into 0 first.
    if (std::isnan(q))
        return 0;
    return static_cast<float>(std::clamp(std::nearbyint(q), -32768.0, 32767.0));
}

double valueAt(const std::vector<double> &values, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0.0;
}

// axis: ElectrodeTable::kX, kY or kZ; 0 for a row outside the table.
double coordinate(const ProjectData &project, std::int32_t row, int axis) {
    if (row < 0 || row > project.electrodes.ub())
        return 0;
    return project.electrodes.coordinate(row, axis);
}

// A row outside the table has type 0. The position functions keep such a pole, since they drop
// negative types, but the electrode box leaves it out because it asks for a positive type.
std::int16_t typeOf(const ProjectData &project, std::int32_t row) {
    if (row < 0 || row > project.elecType.ub())
        return 0;
    return project.elecType(row);
}

} // namespace

// The arrays have one slot more than there are data, so that index i is datum i. Without data they
// hold the single unused slot 0.
DatumValues datumValuesFromProject(const Project &project) {
    DatumValues v;
    const auto n = static_cast<std::size_t>(std::max(project.nQuad, 0));
    v.k.assign(n + 1, 0);
    v.rho.assign(n + 1, 0);
    v.voltage.assign(n + 1, 0);
    v.quality.assign(n + 1, 0);
    if (n == 0)
        return v;
    const auto factors = computeGeometricFactors(project, project.nQuad, project.quadrupoles, 0);
    // A survey design has modelled values in place of measured ones, and they are used once the
    // project holds them.
    const bool calculated = project.explorerCaption == kSurveyDesignProject && project.hasDataCalcVi;
    const auto &vi = calculated ? project.dataCalcVi : project.dataVi;
    for (std::int32_t i = 1; i <= project.nQuad; ++i) {
        // An array shorter than the datum count yields 0 for the missing data.
        const auto at = [i](const Array1<double> &a) { return i <= a.ub() ? a(i) : 0.0; };
        v.k[i] = i <= factors.ub() ? factors(i) : 0.0;
        // With a ratio of 0.5, a current of 2 and a factor of 10, the datum gets rho = 5 and a
        // voltage of 1.
        v.rho[i] = v.k[i] * at(vi);
        v.voltage[i] = at(vi) * at(project.dataI);
        v.quality[i] = project.hasDataStdVi ? at(project.dataStdVi) : 0.0;
    }
    return v;
}

// Reads maxExtent and elecBox, so both must be set before the call, with the box relative to the
// view centre. The half height is fixed first and the width follows from the picture's shape: an
// extent of 6 on 400 x 300 pixels gives -3..3 by -4..4.
WorldWindow PseudoPlot::worldWindowFor(const PictureRect &picture) const {
    // A picture without height (not yet laid out) is taken as square until it gets its size.
    const double ratio = picture.height() > 0 && picture.width() > 0
                             ? static_cast<double>(picture.width()) / picture.height()
                             : 1.0;
    double half = maxExtent / 2;
    if (ratio < 1) {
        // A picture taller than wide (the field-data window with its quadrupole list beside the picture)
        // spans the whole survey across its width: the electrode box reaches beyond the data box, and its
        // corner labels stand outside it, so the farthest reach of either box from the centre on any axis
        // fills three quarters of the width and leaves the rest for the labels.
        double reach = half;
        for (int a = 0; a < 3; ++a)
            reach = std::max({reach, std::abs(static_cast<double>(elecBox.min[a])),
                              std::abs(static_cast<double>(elecBox.max[a]))});
        // Dividing by the ratio makes the width, not the height, fit the reach. For a reach of 3
        // on a picture half as wide as tall, the half height is 8 and the half width 4, of which 3
        // is three quarters.
        half = reach * 4 / 3 / ratio;
    }
    WorldWindow w;
    w.bottom = -half;
    w.top = half;
    w.left = w.bottom * ratio;
    w.right = w.top * ratio;
    return w;
}

// Averages the poles that take part, each with weight 1. A pole drops out if its electrode number
// is 0 or its type is negative: x values of 0, 10 and 20 with the fourth pole absent give 10.
Point3D barycentre(const ProjectData &project, const std::array<std::int32_t, 4> &rows,
                   const std::array<std::int32_t, 4> &numbers) {
    std::array<double, 4> w{};
    for (int p = 0; p < 4; ++p)
        w[p] = (numbers[p] == 0 || typeOf(project, rows[p]) < 0) ? 0 : 1;
    // If every pole dropped out, all four count again, which also keeps the divisor below from
    // being zero.
    if (w[0] + w[1] + w[2] + w[3] == 0)
        w = {1, 1, 1, 1};
    const double sum = w[0] + w[1] + w[2] + w[3];
    Point3D out;
    float *axes[3] = {&out.x, &out.y, &out.z};
    for (int axis = 0; axis < 3; ++axis) {
        double s = 0;
        for (int p = 0; p < 4; ++p)
            s += w[p] * coordinate(project, rows[p], axis);
        *axes[axis] = narrow(s / sum);
    }
    return out;
}

// Places the datum on the straight line from the centre of the first two poles to the centre of
// the last two, further along for deeper levels. Unlike the barycentre, it recognises an absent
// pole by its row being 0.
Point3D datumPosition3D(const ProjectData &project, const std::array<std::int32_t, 4> &rows,
                        std::int32_t level, std::int32_t levels) {
    std::array<double, 4> w{};
    for (int p = 0; p < 4; ++p)
        w[p] = (rows[p] == 0 || typeOf(project, rows[p]) < 0) ? 0 : 1;
    // Each pair needs at least one weight, or its mean would divide by zero. With one pole left,
    // that pole alone is the centre of the pair.
    if (w[0] + w[1] == 0)
        w[0] = w[1] = 1;
    if (w[2] + w[3] == 0)
        w[2] = w[3] = 1;
    // For levels 1 to levels the fraction stays strictly between 0 and 1, so no datum lands on
    // either centre. With four levels it runs from 2/6 to 5/6.
    const double f = (level + 1.0) / (levels + 2.0);
    Point3D out;
    float *axes[3] = {&out.x, &out.y, &out.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double c =
            (w[0] * coordinate(project, rows[0], axis) + w[1] * coordinate(project, rows[1], axis)) /
            (w[0] + w[1]);
        const double p =
            (w[2] * coordinate(project, rows[2], axis) + w[3] * coordinate(project, rows[3], axis)) /
            (w[2] + w[3]);
        *axes[axis] = narrow(c + (p - c) * f);
    }
    return out;
}

// Ranks the data by the size of k, ignoring its sign, and gives nearly equal sizes the same level.
// Levels start at 1 and are stored in the order of the input; the return value is the deepest one.
std::int32_t assignLevels(const std::vector<float> &k, std::vector<std::int16_t> &levels) {
    levels.assign(k.size(), 0);
    if (k.empty())
        return 0;
    // Indices are sorted rather than the values, so each level can be written back to its own
    // datum.
    std::vector<std::size_t> order(k.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> absK(k.size());
    for (std::size_t i = 0; i < k.size(); ++i)
        absK[i] = std::fabs(static_cast<double>(k[i]));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return absK[a] < absK[b]; });
    std::int32_t level = 1;
    double reference = absK[order[0]];
    for (const auto i : order) {
        // The gap is measured from the first value of the level, not from the neighbour. Sizes of
        // 1.0, 1.0005 and 1.0011 give levels 1, 1 and 2, although the last two are only 0.0006
        // apart.
        if (absK[i] - reference >= 0.001) {
            ++level;
            reference = absK[i];
        }
        // Past the 16-bit range the deepest level is shared rather than wrapped.
        levels[i] = static_cast<std::int16_t>(std::min<std::int32_t>(level, 32767));
    }
    return std::min<std::int32_t>(level, 32767);
}

namespace {

// The box of the non-remote electrodes 1..nElec (the first of them when none is non-remote).
Box electrodeBox(const ProjectData &project, std::int32_t nElec) {
    // The box is seeded from an electrode that belongs to it. Starting from zeros would stretch it
    // to the origin, and starting from a remote electrode would stretch it out to that one.
    std::int32_t first = 1;
    for (std::int32_t e = 1; e <= nElec; ++e)
        if (typeOf(project, e) > 0) {
            first = e;
            break;
        }
    Box box;
    for (int a = 0; a < 3; ++a)
        box.min[a] = box.max[a] = narrow(coordinate(project, first, a));
    for (std::int32_t e = 1; e <= nElec; ++e) {
        if (typeOf(project, e) <= 0)
            continue;
        for (int a = 0; a < 3; ++a) {
            const float v = narrow(coordinate(project, e, a));
            box.min[a] = std::min(box.min[a], v);
            box.max[a] = std::max(box.max[a], v);
        }
    }
    return box;
}

// The table entries and values of datum i.
void fillRecord(GraphicRecord &r, const ProjectData &project, const DatumValues &values, std::int32_t i,
                bool calcIP) {
    // A datum beyond the quadrupole table gets pole numbers of 0, which the barycentre treats as
    // absent poles.
    const bool held = i <= project.quadrupoles.ub();
    const auto cable = [&](int pole) { return held ? project.quadrupoles.cable(i, pole) : 0; };
    const auto electrode = [&](int pole) { return held ? project.quadrupoles.electrode(i, pole) : 0; };
    r.datumIndex = i;
    r.cableA = cable(kPoleA);
    r.elecA = electrode(kPoleA);
    r.cableB = cable(kPoleB);
    r.elecB = electrode(kPoleB);
    r.cableM = cable(kPoleM);
    r.elecM = electrode(kPoleM);
    r.cableN = cable(kPoleN);
    r.elecN = electrode(kPoleN);
    r.voltage = narrow(valueAt(values.voltage, i));
    r.current = narrow(i <= project.dataI.ub() ? project.dataI(i) : 0.0);
    // The modelled and the measured values are both read from the first row of their table, after
    // checking that the table exists and reaches this datum. If no measured value is found, r.ip
    // keeps its initial value.
    if (calcIP) {
        // The modelled chargeability as the forward run's output file holds it.
        r.ip =
            project.dataCalcIp.allocated() && project.dataCalcIp.ub1() >= 1 && i <= project.dataCalcIp.ub2()
                ? narrow(project.dataCalcIp(1, i))
                : 0.0f;
    } else if (project.hasDataIp && project.dataIp.allocated() && project.dataIp.ub1() >= 1 &&
               i <= project.dataIp.ub2()) {
        r.ip = narrow(project.dataIp(1, i));
    }
    r.quality = qualityOf(valueAt(values.quality, i));
    r.k = narrow(valueAt(values.k, i));
    r.rho = narrow(valueAt(values.rho, i));
}

// The data box and the value ranges of the records; without data the electrodes stand in for the data box.
void takeDataExtents(PseudoPlot &plot, const Box &elecBox, bool ipFromData) {
    const auto &records = plot.records;
    if (records.empty()) {
        plot.dataBox = elecBox;
    } else {
        const auto &r0 = records.front();
        // The ranges start from the first record, so that they cover actual data and not a zero
        // that no datum has.
        plot.dataBox.min = plot.dataBox.max = {r0.posX, r0.posY, r0.posZ};
        plot.rho = {r0.rho, r0.rho};
        plot.ipFromData = ipFromData;
        // Without such values the range is left as it came in, which is the one carried over from
        // the previous plot.
        if (plot.ipFromData)
            plot.ip = {r0.ip, r0.ip};
        for (const auto &r : records) {
            const std::array<float, 3> p{r.posX, r.posY, r.posZ};
            for (int a = 0; a < 3; ++a) {
                plot.dataBox.min[a] = std::min(plot.dataBox.min[a], p[a]);
                plot.dataBox.max[a] = std::max(plot.dataBox.max[a], p[a]);
            }
            plot.rho.min = std::min(plot.rho.min, r.rho);
            plot.rho.max = std::max(plot.rho.max, r.rho);
            if (plot.ipFromData) {
                plot.ip.min = std::min(plot.ip.min, r.ip);
                plot.ip.max = std::max(plot.ip.max, r.ip);
            }
        }
    }
}

// The shortest and the longest edge of a box.
std::pair<double, double> extents(const Box &b) {
    std::array<double, 3> edge{};
    for (int a = 0; a < 3; ++a)
        edge[a] = static_cast<double>(b.max[a]) - b.min[a];
    // Shortest first, longest second. Callers rely on this order, one by taking the second member
    // and one by unpacking both.
    return std::pair{*std::min_element(edge.begin(), edge.end()),
                     *std::max_element(edge.begin(), edge.end())};
}

using PoleRows = std::array<std::int32_t, 4>;

// Records: one per datum, at the barycentre of its poles; returns the poles' electrode rows and puts the
// geometric factors in kValues.
std::vector<PoleRows> fillRecords(PseudoPlot &plot, const Project &project, const DatumValues &values,
                                  bool calcIP, std::vector<float> &kValues) {
    // A negative count is treated as no data.
    const std::int32_t nQuad = std::max(project.nQuad, 0);
    auto &records = plot.records;
    records.resize(static_cast<std::size_t>(nQuad));
    std::vector<PoleRows> rows(records.size());
    kValues.assign(records.size(), 0.0f);
    for (std::int32_t i = 1; i <= nQuad; ++i) {
        auto &r = records[static_cast<std::size_t>(i - 1)];
        fillRecord(r, project, values, i, calcIP);
        auto &rw = rows[static_cast<std::size_t>(i - 1)];
        // The rows are kept for the level step, which needs the same poles again once all
        // geometric factors are known.
        rw = {project.electrodeRow(r.cableA, r.elecA), project.electrodeRow(r.cableB, r.elecB),
              project.electrodeRow(r.cableM, r.elecM), project.electrodeRow(r.cableN, r.elecN)};
        // This position is provisional: the level step lowers it or replaces it.
        const auto b = barycentre(project, rw, {r.elecA, r.elecB, r.elecM, r.elecN});
        r.posX = b.x;
        r.posY = b.y;
        r.posZ = b.z;
        kValues[static_cast<std::size_t>(i - 1)] = r.k;
    }
    return rows;
}

// Levels and pseudo-positions: a datum of surface electrodes sinks by its level, any other is placed in 3D.
void placeAtLevels(PseudoPlot &plot, const Project &project, const std::vector<PoleRows> &rows,
                   const std::vector<float> &kValues, double elecMaxExtent) {
    std::vector<std::int16_t> levels;
    // Has to cover all data before the first one is moved, because each depth depends on the total
    // number of levels. With at least one record the total is 1 or more, so the division below is
    // defined.
    plot.levels = assignLevels(kValues, levels);
    for (std::size_t i = 0; i < plot.records.size(); ++i) {
        auto &r = plot.records[i];
        r.level = levels[i];
        const auto &rw = rows[i];
        // The sign of the type is ignored here, so a pole with type -2 counts as a surface pole
        // too. A single pole of another type puts the datum on the 3D path.
        const bool surface = std::all_of(
            rw.begin(), rw.end(), [&](std::int32_t row) { return std::abs(typeOf(project, row)) == 2; });
        if (surface) {
            // The deepest level sinks by a third of the electrode box's longest edge. With an edge
            // of 90 and three levels, the data sink by 10, 20 and 30 below their barycentre, and x
            // and y stay.
            r.posZ = narrow(r.posZ - (elecMaxExtent / 3) * r.level / plot.levels);
        } else {
            // All three coordinates are replaced, so nothing of the barycentre remains.
            const auto p = datumPosition3D(project, rw, r.level, plot.levels);
            r.posX = p.x;
            r.posY = p.y;
            r.posZ = p.z;
        }
    }
}

// Centre, extents of the data box and the world window; the electrode box is taken relative to the centre.
void frameData(PseudoPlot &plot, Box elecBox, const PictureRect &picture) {
    // The centre is the middle of the data box, not of the electrodes, so the electrode box can
    // lie unevenly around it.
    for (int a = 0; a < 3; ++a)
        (&plot.viewCentre.x)[a] =
            narrow((static_cast<double>(plot.dataBox.min[a]) + plot.dataBox.max[a]) / 2);
    std::tie(plot.minExtent, plot.maxExtent) = extents(plot.dataBox);

    const std::array<float, 3> centre{plot.viewCentre.x, plot.viewCentre.y, plot.viewCentre.z};
    for (int a = 0; a < 3; ++a) {
        elecBox.min[a] -= centre[a];
        elecBox.max[a] -= centre[a];
    }
    // The shifted box and the extents above must be in the plot before the window is computed,
    // since that call reads them from it.
    plot.elecBox = elecBox;
    plot.world = plot.worldWindowFor(picture);
    const auto &lo = elecBox.min, &hi = elecBox.max;
    // Corners 1 to 4 go round the face at minimum z and 5 to 8 repeat that order at maximum z. The
    // corner labels refer to these numbers, so the order must not change.
    plot.elecBoxCorners = {Point3D{lo[0], lo[1], lo[2]}, Point3D{lo[0], hi[1], lo[2]},
                           Point3D{hi[0], hi[1], lo[2]}, Point3D{hi[0], lo[1], lo[2]},
                           Point3D{lo[0], lo[1], hi[2]}, Point3D{lo[0], hi[1], hi[2]},
                           Point3D{hi[0], hi[1], hi[2]}, Point3D{hi[0], lo[1], hi[2]}};
}

// The electrodes 0..nElec relative to the view centre.
void placeElectrodes(PseudoPlot &plot, const Project &project, std::int32_t nElec) {
    const std::array<float, 3> centre{plot.viewCentre.x, plot.viewCentre.y, plot.viewCentre.z};
    // One slot more than the electrodes, so that the index is the electrode number.
    plot.elecRel.resize(static_cast<std::size_t>(nElec) + 1);
    for (std::int32_t e = 0; e <= nElec; ++e)
        plot.elecRel[static_cast<std::size_t>(e)] = {
            narrow(coordinate(project, e, ElectrodeTable::kX)) - centre[0],
            narrow(coordinate(project, e, ElectrodeTable::kY)) - centre[1],
            narrow(coordinate(project, e, ElectrodeTable::kZ)) - centre[2]};
}

} // namespace

// The result depends on the arguments alone. previous may be null and contributes nothing but its
// ip range, which survives when the new data have none.
PseudoPlot buildPseudoPlot(const Project &project, const DatumValues &values, const PictureRect &picture,
                           const PseudoPlot *previous) {
    PseudoPlot plot;
    if (previous)
        plot.ip = previous->ip;
    // False in one case: a data inversion whose project holds no such data.
    plot.ipAvailable = !(project.isDataInversion() && !project.hasDataIp);
    // The electrode count is cut to what the table holds, and a missing table counts as empty.
    const std::int32_t nElec =
        std::min(project.nElec, project.electrodes.allocated() ? project.electrodes.ub() : 0);
    // Without electrodes there is nothing to place, so the plot goes back without records or boxes
    // of its own.
    if (nElec <= 0)
        return plot;

    // In survey coordinates up to the framing step, where it becomes relative to the view centre.
    const Box elecBox = electrodeBox(project, nElec);
    const bool calcIP = project.explorerCaption == kSurveyDesignProject && project.hasDataCalcIp;
    std::vector<float> kValues;
    const std::vector<PoleRows> rows = fillRecords(plot, project, values, calcIP, kValues);
    placeAtLevels(plot, project, rows, kValues, extents(elecBox).second);

    // Must follow the level step, because the data box is taken from the final positions.
    takeDataExtents(plot, elecBox, project.hasDataIp || calcIP);
    // Both ends of the range are made positive. The negated comparison also catches a NaN, which a
    // plain test for zero or less would miss.
    if (!(plot.rho.max > 0))
        plot.rho.max = 1;
    if (!(plot.rho.min > 0))
        plot.rho.min = 0.01f;

    // Sets the view centre that the electrodes are then measured from, so these two calls cannot
    // be swapped.
    frameData(plot, elecBox, picture);
    placeElectrodes(plot, project, nElec);
    return plot;
}

} // namespace view3d
