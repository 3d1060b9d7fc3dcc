/*
 * Puts electrodes and data into an order that follows from their values instead of the order they
 * were entered in, and takes results back. The electrodes are sorted first, because the data are
 * compared by the new places of their electrodes; both sorts leave index vectors that lead from a
 * new place to the entered index. The way back reads those vectors, so it needs the InversionOrder
 * made from the same electrodes and data. Items that compare equal keep their entered order.
 * Running out of memory gives an error line and false.
 */
#include "engine/inversion/inversionorder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/messages.h"

namespace {

bool orderMemoryError() {
    logError(msg::kMemory);
    return false;
}

// A total order of the doubles: by value, -0 before +0, every NaN after every number.
int compareReal(double a, double b) {
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    // Only equal values and NaNs get here. Two NaNs tie whatever their sign, because
    // std::stable_sort needs a consistent order and plain < is not one once NaN is among the
    // values.
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    const bool negativeA = std::signbit(a), negativeB = std::signbit(b);
    return negativeA == negativeB ? 0 : (negativeA ? -1 : 1);
}

// A comparison instead of a - b, which could overflow for 64-bit values.
template <class T> int compareWhole(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The name rather than the index is compared, so the order does not depend on how the cable list
// is arranged. An index out of range gives the static string, which outlives the call, so the
// returned reference stays valid.
const std::u16string &cableNameOf(const ElectrodeSet &e, std::size_t i) {
    static const std::u16string kNone;
    const std::int64_t cable = elementOr(e.cableIndex, i, -1);
    if (cable < 0 || static_cast<std::uint64_t>(cable) >= e.cableNames.count())
        return kNone;
    return e.cableNames[static_cast<std::size_t>(cable)].units();
}

// The first key that differs decides: position, flags, cable name, then electrode number. An entry
// missing from a column counts as 0, so a column that is missing altogether ties and has no say.
int compareElectrodes(const ElectrodeSet &e, std::size_t a, std::size_t b) {
    for (const DoubleVector *values : {&e.x, &e.y, &e.z, &e.terrainElevation})
        if (const int c = compareReal(elementOr(*values, a, 0.0), elementOr(*values, b, 0.0)))
            return c;
    for (const ByteVector *flags :
         {&e.isRemote, &e.isBorehole, &e.canTransmit, &e.canReceive, &e.skip, &e.roll})
        if (const int c = compareWhole(elementOr(*flags, a, 0), elementOr(*flags, b, 0)))
            return c;
    if (const int c = cableNameOf(e, a).compare(cableNameOf(e, b)))
        return c < 0 ? -1 : 1;
    return compareWhole(elementOr(e.electrodeNumber, a, 0), elementOr(e.electrodeNumber, b, 0));
}

// A pole as the inversion orders it: the electrode's new place, or a pole that names no electrode by
// its own number before every electrode.
struct PoleKey {
    bool electrode;
    std::int64_t value;
};

// Without the flag a pole 7 that names no electrode would tie with the electrode at place 7.
int comparePoles(PoleKey a, PoleKey b) {
    if (a.electrode != b.electrode)
        return a.electrode ? 1 : -1;
    return compareWhole(a.value, b.value);
}

// The indices 0 .. n - 1 in the order `less` gives, ties in index order.
template <class Less> bool sortedIndices(std::size_t n, Less &&less, std::vector<std::size_t> &order) {
    // The vector reports lack of memory by exception, the callers by false; the change is made
    // here.
    try {
        order.resize(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), less);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// out[k] = values[order[k]] when values has one entry per item, else a copy of values.
template <class T> bool gatherIfWhole(const Vector<T> &values, const IndexVector &order, Vector<T> &out) {
    // A column of another length cannot be permuted item by item; an empty one stays empty this
    // way.
    if (values.count() != order.count())
        return out.assign(values);
    // order {2, 0, 1} turns {10, 20, 30} into {30, 10, 20}.
    out = values.gather(order);
    return out.count() == order.count();
}

// out[place[k]] = values[k] when values has one entry per item, else a copy of values.
template <class T> bool scatterIfWhole(const Vector<T> &values, const IndexVector &place, Vector<T> &out) {
    if (values.count() != place.count())
        return out.assign(values);
    if (!out.allocate(values.count()))
        return false;
    // Undoes gatherIfWhole for the same index vector: {30, 10, 20} with {2, 0, 1} writes 30 to 2,
    // 10 to 0 and 20 to 1, which gives {10, 20, 30}. out has to be another vector than values,
    // since it is written while values is read.
    for (std::size_t k = 0; k < values.count(); ++k)
        out[static_cast<std::size_t>(place[k])] = values[k];
    return true;
}

bool toIndexVector(const std::vector<std::size_t> &order, IndexVector &out) {
    if (!out.allocate(order.size()))
        return false;
    for (std::size_t k = 0; k < order.size(); ++k)
        out[k] = static_cast<std::int64_t>(order[k]);
    return true;
}

bool orderElectrodes(const ElectrodeSet &e, InversionOrder &order) {
    const std::size_t n = e.count;
    std::vector<std::size_t> sorted;
    if (!sortedIndices(
            n, [&e](std::size_t a, std::size_t b) { return compareElectrodes(e, a, b) < 0; }, sorted) ||
        !toIndexVector(sorted, order.electrodeOf))
        return false;
    const IndexVector &of = order.electrodeOf;
    ElectrodeSet &out = order.electrodes;
    out.clear();
    try {
        // The cable list keeps its order, so the cableIndex values gathered below still point to
        // the right names.
        out.cableNames.assign(e.cableNames);
    } catch (const std::bad_alloc &) {
        return false;
    }
    out.farPoints = e.farPoints;
    out.count = n;
    return gatherIfWhole(e.x, of, out.x) && gatherIfWhole(e.y, of, out.y) && gatherIfWhole(e.z, of, out.z) &&
           gatherIfWhole(e.terrainElevation, of, out.terrainElevation) &&
           gatherIfWhole(e.canTransmit, of, out.canTransmit) &&
           gatherIfWhole(e.canReceive, of, out.canReceive) && gatherIfWhole(e.isRemote, of, out.isRemote) &&
           gatherIfWhole(e.isBorehole, of, out.isBorehole) &&
           gatherIfWhole(e.cableIndex, of, out.cableIndex) &&
           gatherIfWhole(e.electrodeNumber, of, out.electrodeNumber) && gatherIfWhole(e.skip, of, out.skip) &&
           gatherIfWhole(e.roll, of, out.roll);
}

// The poles of every datum in the electrodes' new order: four keys per datum.
bool poleKeys(const Dataset &d, const InversionOrder &order, std::vector<PoleKey> &keys) {
    const std::size_t electrodes = order.electrodeOf.count();
    std::vector<std::int64_t> placeOfElectrode;
    try {
        placeOfElectrode.resize(electrodes);
        keys.resize(4 * d.count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Inverts electrodeOf: {2, 0, 1} gives electrode 2 place 0, electrode 0 place 1 and electrode
    // 1 place 2.
    for (std::size_t k = 0; k < electrodes; ++k)
        placeOfElectrode[static_cast<std::size_t>(order.electrodeOf[k])] = static_cast<std::int64_t>(k);
    for (std::size_t q = 0; q < d.count; ++q)
        for (std::size_t s = 0; s < 4; ++s) {
            const std::int64_t pole = d.quadrupoles(s, q);
            const bool named = pole >= 0 && static_cast<std::uint64_t>(pole) < electrodes;
            keys[4 * q + s] = {named, named ? placeOfElectrode[static_cast<std::size_t>(pole)] : pole};
        }
    return true;
}

// Poles come first, so data on the same electrodes stand together; the measured values then
// separate repeated readings. A missing entry counts as -1 here.
int compareData(const Dataset &d, const std::vector<PoleKey> &keys, std::size_t a, std::size_t b) {
    for (std::size_t s = 0; s < 4; ++s)
        if (const int c = comparePoles(keys[4 * a + s], keys[4 * b + s]))
            return c;
    for (const DoubleVector *values : {&d.resistance, &d.chargeability, &d.current, &d.geometricFactors,
                                       &d.resistanceStd, &d.chargeabilityStd})
        if (const int c = compareReal(elementOr(*values, a, -1.0), elementOr(*values, b, -1.0)))
            return c;
    return compareWhole(elementOr(d.skip, a, 0), elementOr(d.skip, b, 0));
}

bool orderData(const Dataset &d, InversionOrder &order) {
    const std::size_t n = d.count;
    if (d.quadrupoles.rows() != 4 || d.quadrupoles.columns() != n) {
        // Not a data set the inversion can read: kept as it is, for the forward set-up to refuse.
        order.dataset = d;
        // Empty index vectors make toUserOrder and userOrderDataset hand back their input
        // unchanged.
        return order.datumOf.allocate(0) && order.placeOf.allocate(0);
    }
    std::vector<PoleKey> keys;
    std::vector<std::size_t> sorted;
    if (!poleKeys(d, order, keys) ||
        !sortedIndices(
            n, [&](std::size_t a, std::size_t b) { return compareData(d, keys, a, b) < 0; }, sorted) ||
        !toIndexVector(sorted, order.datumOf) || !order.placeOf.allocate(n))
        return false;
    for (std::size_t k = 0; k < n; ++k)
        order.placeOf[static_cast<std::size_t>(order.datumOf[k])] = static_cast<std::int64_t>(k);

    Dataset &out = order.dataset;
    out.clear();
    // allocate takes the columns first, while elements are addressed as (pole, datum).
    if (!out.quadrupoles.allocate(n, 4))
        return false;
    // The keys already hold the new electrode places. A pole that names no electrode goes through
    // with its old number, which still names none because the electrode count is unchanged.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t s = 0; s < 4; ++s)
            out.quadrupoles(s, k) = keys[4 * sorted[k] + s].value;
    const IndexVector &of = order.datumOf;
    if (!gatherIfWhole(d.geometricFactors, of, out.geometricFactors) ||
        !gatherIfWhole(d.current, of, out.current) || !gatherIfWhole(d.resistance, of, out.resistance) ||
        !gatherIfWhole(d.chargeability, of, out.chargeability) || !gatherIfWhole(d.skip, of, out.skip) ||
        !gatherIfWhole(d.resistanceStd, of, out.resistanceStd) ||
        !gatherIfWhole(d.chargeabilityStd, of, out.chargeabilityStd))
        return false;
    out.count = n;
    return true;
}

} // namespace

bool orderForInversion(const ElectrodeSet &electrodes, const Dataset &dataset, InversionOrder &order) {
    if (orderElectrodes(electrodes, order) && orderData(dataset, order))
        return true;
    // A failure may leave the copies half filled, so both are cleared.
    order.electrodes.clear();
    order.dataset.clear();
    return orderMemoryError();
}

bool toUserOrder(const DoubleVector &values, const InversionOrder &order, DoubleVector &out) {
    return scatterIfWhole(values, order.datumOf, out) || orderMemoryError();
}

bool userOrderDataset(const Dataset &ordered, const InversionOrder &order, Dataset &out) {
    const IndexVector &of = order.datumOf;
    const std::size_t n = of.count();
    // out is cleared before ordered is read, so the two must be different objects.
    out.clear();
    if (ordered.count != n || ordered.quadrupoles.rows() != 4 || ordered.quadrupoles.columns() != n) {
        // Such a data set has no places to undo here, so its poles are copied without renumbering.
        out = ordered;
        return true;
    }
    if (!out.quadrupoles.allocate(n, 4))
        return orderMemoryError();
    const std::size_t electrodes = order.electrodeOf.count();
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t s = 0; s < 4; ++s) {
            const std::int64_t pole = ordered.quadrupoles(s, k);
            const bool named = pole >= 0 && static_cast<std::uint64_t>(pole) < electrodes;
            // Data go to their entered index and poles back to the entered electrode: with
            // electrodeOf {2, 0, 1} a pole 0 becomes 2 again.
            out.quadrupoles(s, static_cast<std::size_t>(of[k])) =
                named ? order.electrodeOf[static_cast<std::size_t>(pole)] : pole;
        }
    if (!scatterIfWhole(ordered.geometricFactors, of, out.geometricFactors) ||
        !scatterIfWhole(ordered.current, of, out.current) ||
        !scatterIfWhole(ordered.resistance, of, out.resistance) ||
        !scatterIfWhole(ordered.chargeability, of, out.chargeability) ||
        !scatterIfWhole(ordered.skip, of, out.skip) ||
        !scatterIfWhole(ordered.resistanceStd, of, out.resistanceStd) ||
        !scatterIfWhole(ordered.chargeabilityStd, of, out.chargeabilityStd)) {
        out.clear();
        return orderMemoryError();
    }
    out.count = n;
    return true;
}
