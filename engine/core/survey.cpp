/*
 * Holds the survey the engine works on: electrodes, measured quadrupoles and topography, one set
 * of each for the whole process, reached through the global accessors at the end. Electrodes and
 * quadrupoles are stored as parallel arrays, in which one position across the arrays describes one
 * item, so the methods that add or drop items have to keep the arrays the same length. Adding
 * notes the old lengths, appends array by array and shrinks back if memory runs out; selecting
 * builds new arrays and swaps them in at the end. The electrode set also derives far points and
 * remote flags from its positions, and these have to be computed again after the positions change.
 */
#include "engine/core/survey.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/memory.h"
#include "engine/core/messages.h"

namespace {

// Offset of the far points where the electrodes give no spread in x or in y to scale by.
constexpr double kFarDistance = 1000000.0;

// Appends other to v; false, and v unchanged, when memory runs out.
template <class T> bool appendAll(Vector<T> &v, const Vector<T> &other) {
    // Inserting at the current count makes this an append of the whole block.
    return v.insert(v.count(), other);
}

// Drops the elements from position n on (used to undo appends).
template <class T> void shrinkTo(Vector<T> &v, std::size_t n) {
    // Does nothing when v already has n elements or fewer, so an undo may also name arrays whose
    // append was not reached.
    while (v.count() > n)
        v.removeAt(v.count() - 1);
}

// Copies the elements of v at the kept positions into out. A result shorter than kept is how a
// failed gather is noticed. out is overwritten even then, so callers pass a temporary and not the
// live array.
template <class T> bool keepPositions(const Vector<T> &v, const IndexVector &kept, Vector<T> &out) {
    out = v.gather(kept);
    return out.count() == kept.count();
}

} // namespace

// ---- ElectrodeSet ----

void ElectrodeSet::clear() {
    // The far points follow from the positions, so they are reset along with them. The
    // process-wide remote flags are not touched here and keep describing the old electrodes until
    // markRemoteElectrodes runs again.
    farPoints = {};
    count = 0;
    x.clear();
    y.clear();
    z.clear();
    terrainElevation.clear();
    canTransmit.clear();
    canReceive.clear();
    isRemote.clear();
    isBorehole.clear();
    cableIndex.clear();
    electrodeNumber.clear();
    cableNames.clear();
    skip.clear();
    roll.clear();
}

// Appends one electrode to the twelve arrays, or to none: when an append fails, the earlier ones
// are taken back, the memory error is logged and count stays as it was.
bool ElectrodeSet::addElectrode(const double &xValue, const double &yValue, const double &zValue,
                                const double &terrainValue, const std::uint8_t &canTransmitValue,
                                const std::uint8_t &canReceiveValue, const std::uint8_t &isRemoteValue,
                                const std::uint8_t &isBoreholeValue, const std::int64_t &cableIndexValue,
                                const std::int64_t &electrodeNumberValue, const std::uint8_t &skipValue,
                                const std::uint8_t &rollValue) {
    // The values are copied first: a caller may pass elements of this set's own arrays.
    const double values[4] = {xValue, yValue, zValue, terrainValue};
    // The order matters below: the first four go to bytesBefore, the last two to bytesAfter, read
    // there as flags[4 + i].
    const std::uint8_t flags[6] = {canTransmitValue, canReceiveValue, isRemoteValue,
                                   isBoreholeValue,  skipValue,       rollValue};
    const std::int64_t indices[2] = {cableIndexValue, electrodeNumberValue};
    // Taken one after another, the four groups number the arrays 0-3 (reals), 4-7 (flags), 8-9
    // (indices) and 10-11 (skip, roll). The undo at the end relies on this numbering, so a new
    // array has to be added in both places and sizes made larger.
    DoubleVector *doubles[] = {&x, &y, &z, &terrainElevation};
    ByteVector *bytesBefore[] = {&canTransmit, &canReceive, &isRemote, &isBorehole};
    IndexVector *ints[] = {&cableIndex, &electrodeNumber};
    ByteVector *bytesAfter[] = {&skip, &roll};
    std::size_t sizes[12];
    std::size_t done = 0;
    // Has to run before the append it belongs to, because it stores the length to return to. It is
    // generic because the arrays have three different types.
    auto note = [&](auto *v) { sizes[done++] = v->count(); };
    bool ok = true;
    // ok is part of the condition here and in the next three loops, so the first failure ends the
    // appending altogether.
    for (std::size_t i = 0; ok && i < 4; ++i) {
        note(doubles[i]);
        ok = doubles[i]->append(values[i]);
    }
    for (std::size_t i = 0; ok && i < 4; ++i) {
        note(bytesBefore[i]);
        ok = bytesBefore[i]->append(flags[i]);
    }
    for (std::size_t i = 0; ok && i < 2; ++i) {
        note(ints[i]);
        ok = ints[i]->append(indices[i]);
    }
    for (std::size_t i = 0; ok && i < 2; ++i) {
        note(bytesAfter[i]);
        ok = bytesAfter[i]->append(flags[4 + i]);
    }
    if (ok) {
        ++count;
        return true;
    }
    // Undo the appends that went through (the failed one left its array unchanged).
    for (std::size_t k = 0; k < done; ++k) {
        // Turns the running number back into its group. If canReceive fails, done is 6: numbers 0
        // to 4 lose one element each, and number 5 is canReceive itself, already at its noted
        // length.
        if (k < 4)
            shrinkTo(*doubles[k], sizes[k]);
        else if (k < 8)
            shrinkTo(*bytesBefore[k - 4], sizes[k]);
        else if (k < 10)
            shrinkTo(*ints[k - 8], sizes[k]);
        else
            shrinkTo(*bytesAfter[k - 10], sizes[k]);
    }
    logError(msg::kMemory);
    return false;
}

// Appends a block of electrodes, whole or not at all. The twelve inputs need equal lengths; a
// mismatch returns false before anything changes and writes no log line, while running out of
// memory is logged. An empty block succeeds and changes nothing.
bool ElectrodeSet::appendElectrodes(const DoubleVector &xValues, const DoubleVector &yValues,
                                    const DoubleVector &zValues, const DoubleVector &terrainValues,
                                    const ByteVector &canTransmitValues, const ByteVector &canReceiveValues,
                                    const ByteVector &isRemoteValues, const ByteVector &isBoreholeValues,
                                    const IndexVector &cableIndexValues,
                                    const IndexVector &electrodeNumberValues, const ByteVector &skipValues,
                                    const ByteVector &rollValues) {
    const std::size_t n = xValues.count();
    const std::size_t lengths[] = {
        yValues.count(),           zValues.count(),          terrainValues.count(),
        canTransmitValues.count(), canReceiveValues.count(), isRemoteValues.count(),
        isBoreholeValues.count(),  cableIndexValues.count(), electrodeNumberValues.count(),
        skipValues.count(),        rollValues.count()};
    for (std::size_t length : lengths)
        if (length != n)
            return false;

    // The positions in this list are the ones undo uses, so both have to keep the same order.
    const std::size_t before[] = {x.count(),           y.count(),
                                  z.count(),           terrainElevation.count(),
                                  canTransmit.count(), canReceive.count(),
                                  isRemote.count(),    isBorehole.count(),
                                  cableIndex.count(),  electrodeNumber.count(),
                                  skip.count(),        roll.count()};
    auto undo = [&] {
        shrinkTo(x, before[0]);
        shrinkTo(y, before[1]);
        shrinkTo(z, before[2]);
        shrinkTo(terrainElevation, before[3]);
        shrinkTo(canTransmit, before[4]);
        shrinkTo(canReceive, before[5]);
        shrinkTo(isRemote, before[6]);
        shrinkTo(isBorehole, before[7]);
        shrinkTo(cableIndex, before[8]);
        shrinkTo(electrodeNumber, before[9]);
        shrinkTo(skip, before[10]);
        shrinkTo(roll, before[11]);
    };
    // The chain stops at the first failed append. undo still goes through the twelve arrays, which
    // is harmless for those not reached, as their length is unchanged.
    bool ok = appendAll(x, xValues) && appendAll(y, yValues) && appendAll(z, zValues) &&
              appendAll(terrainElevation, terrainValues) && appendAll(canTransmit, canTransmitValues) &&
              appendAll(canReceive, canReceiveValues) && appendAll(isRemote, isRemoteValues) &&
              appendAll(isBorehole, isBoreholeValues) && appendAll(cableIndex, cableIndexValues) &&
              appendAll(electrodeNumber, electrodeNumberValues) && appendAll(skip, skipValues) &&
              appendAll(roll, rollValues);
    if (!ok) {
        undo();
        logError(msg::kMemory);
        return false;
    }
    count += n;
    return true;
}

// Sets four points far outside the survey, in the order -x, +x, -y, +y and at z 0. The distance is
// scaled by the box around the electrodes not marked in isRemote, as a remote electrode would
// stretch that box.
void ElectrodeSet::placeFarPoints() {
    // Taking the smallest length keeps the loop inside the arrays even if count and the arrays
    // disagree.
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(count), x.count(), y.count()});
    bool found = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // An electrode beyond the end of isRemote counts as not remote.
        if (i < isRemote.count() && isRemote[i] != 0)
            continue;
        // The first usable electrode sets the box. Starting from the zeros above would pull the
        // origin into a survey that lies elsewhere.
        if (!found) {
            xmin = xmax = x[i];
            ymin = ymax = y[i];
            found = true;
            continue;
        }
        xmin = std::min(xmin, x[i]);
        xmax = std::max(xmax, x[i]);
        ymin = std::min(ymin, y[i]);
        ymax = std::max(ymax, y[i]);
    }
    // Without a usable electrode the points are set about the origin.
    if (!found) {
        farPoints = {
            {{-kFarDistance, 0, 0}, {kFarDistance, 0, 0}, {0, -kFarDistance, 0}, {0, kFarDistance, 0}}};
        return;
    }
    // Zero width in either direction is enough to come here, not just a single point. found
    // guarantees at least one electrode, so reading element 0 is valid.
    if (xmin == xmax || ymin == ymax) {
        // A line of electrodes has no spread to scale by: a fixed distance about electrode 0.
        const double x0 = x[0];
        const double y0 = y[0];
        farPoints = {{{x0 - kFarDistance, y0, 0},
                      {x0 + kFarDistance, y0, 0},
                      {x0, y0 - kFarDistance, 0},
                      {x0, y0 + kFarDistance, 0}}};
        return;
    }
    // Example: x from 0 to 40 and y from 0 to 10 give e = 100 * (40 + 10) = 5000, so the points
    // are (-5000, 0), (5000, 0), (0, -5000) and (0, 5000). The offsets start from the corner
    // (xmin, ymin), not from the middle.
    const double e = 100.0 * ((xmax - xmin) + (ymax - ymin));
    farPoints = {{{xmin - e, ymin, 0}, {xmin + e, ymin, 0}, {xmin, ymin - e, 0}, {xmin, ymin + e, 0}}};
}

// Writes one byte per electrode into the process-wide flags, 1 where the electrode lies far from
// the others. The method is const because the set itself does not change, but it replaces whatever
// the shared flags held before, whichever set it is called on.
void ElectrodeSet::markRemoteElectrodes() const {
    ByteVector &flags = remoteElectrodeFlags();
    // Clearing first means that the early return for a set without usable electrodes leaves an
    // empty list and not the flags of an earlier survey.
    flags.clear();
    const std::size_t n =
        std::min<std::size_t>({static_cast<std::size_t>(count), x.count(), y.count(), z.count()});
    bool found = false;
    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        // Electrodes marked in isRemote are left out of the box, but they are still measured
        // against it in the last loop.
        if (i < isRemote.count() && isRemote[i] != 0)
            continue;
        const double p[3] = {x[i], y[i], z[i]};
        for (int a = 0; a < 3; ++a) {
            lo[a] = found ? std::min(lo[a], p[a]) : p[a];
            hi[a] = found ? std::max(hi[a], p[a]) : p[a];
        }
        found = true;
    }
    if (!found)
        return;
    const double mx = (lo[0] + hi[0]) / 2;
    const double my = (lo[1] + hi[1]) / 2;
    const double mz = (lo[2] + hi[2]) / 2;
    // Example: unmarked electrodes with x from 0 to 100 and y and z at 0 give a centre of 50 and a
    // limit of 500; a marked electrode at x = 600 is 550 away and gets 1, one at x = 500 is 450
    // away and gets 0. Distances are sums of absolute differences, so no root is needed.
    const double limit = 5.0 * ((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]));
    // Sized by count and not by n, so that electrodes lacking a coordinate have a flag too; they
    // get 0 below. A failed allocation ends the method without a log line, and the caller gets no
    // result to test.
    if (!flags.allocate(static_cast<std::size_t>(count)))
        return;
    for (std::size_t i = 0; i < flags.count(); ++i) {
        if (i >= n) {
            flags[i] = 0;
            continue;
        }
        const double distance = std::fabs(x[i] - mx) + std::fabs(y[i] - my) + std::fabs(z[i] - mz);
        // The comparison is strict so that a single electrode, with limit 0 and distance 0, is not
        // flagged.
        flags[i] = distance > limit ? 1 : 0;
    }
}

// ---- Dataset ----

bool Dataset::isDegenerate(std::int64_t a, std::int64_t b, std::int64_t m, std::int64_t n) {
    // True when two of the four indices name the same electrode. -1 is exempt and may repeat: (1,
    // -1, 2, -1) passes, while (1, 2, 1, 3) is degenerate because a equals m.
    const std::int64_t e[4] = {a, b, m, n};
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < i; ++j)
            if (e[i] != -1 && e[i] == e[j])
                return true;
    return false;
}

// Also the fallback of resize when memory runs out, and the way truncate handles a length of 0.
void Dataset::clear() {
    count = 0;
    quadrupoles.clear();
    geometricFactors.clear();
    current.clear();
    resistance.clear();
    chargeability.clear();
    skip.clear();
    resistanceStd.clear();
    chargeabilityStd.clear();
}

// Appends one quadrupole to the seven arrays and the index matrix, or to none of them.
bool Dataset::addQuadrupole(const std::int64_t &a, const std::int64_t &b, const std::int64_t &m,
                            const std::int64_t &n, const double &factor, const std::uint8_t &skipValue,
                            const double &currentValue, const double &resistanceValue,
                            const double &chargeabilityValue, const double &resistanceStdValue,
                            const double &chargeabilityStdValue) {
    // A degenerate quadrupole is dropped but reported as success. A caller that needs to know
    // whether it was stored has to compare count before and after.
    if (isDegenerate(a, b, m, n))
        return true;
    // Copies first: the arguments may be elements of this data set's own arrays.
    IndexVector column{a, b, m, n};
    const double values[6] = {
        factor, currentValue, resistanceValue, chargeabilityValue, resistanceStdValue, chargeabilityStdValue};
    const std::uint8_t skipByte = skipValue;
    // A vector with fewer than four values means that its memory could not be had; this is found
    // before any array has been touched.
    if (column.count() != 4) {
        logError(msg::kMemory);
        return false;
    }
    DoubleVector *arrays[] = {&geometricFactors, &current,       &resistance,
                              &chargeability,    &resistanceStd, &chargeabilityStd};
    std::size_t sizes[6];
    std::size_t done = 0;
    // skip is noted apart from the six others because it holds bytes and cannot stand in the list
    // of real arrays.
    const std::size_t skipBefore = skip.count();
    bool ok = skip.append(skipByte);
    for (std::size_t i = 0; ok && i < 6; ++i) {
        sizes[done++] = arrays[i]->count();
        ok = arrays[i]->append(values[i]);
    }
    // The column goes last: a matrix cannot give a column back.
    if (ok)
        ok = quadrupoles.appendColumn(column);
    // Only the arrays reached are shrunk, done of them, since the later entries of sizes were not
    // set. The matrix needs no undo: it is the last to grow, and if that step failed there is no
    // column to remove.
    if (!ok) {
        shrinkTo(skip, skipBefore);
        for (std::size_t i = 0; i < done; ++i)
            shrinkTo(*arrays[i], sizes[i]);
        logError(msg::kMemory);
        return false;
    }
    ++count;
    return true;
}

// Replaces the contents by n zeroed positions, to be filled through setQuadrupole. If an
// allocation fails, the data set is left empty and not partly sized.
bool Dataset::resize(std::size_t n) {
    // Four indices, six reals and a skip byte per quadrupole.
    std::uint64_t bytes = 0;
    // A quadrupole takes 32 + 48 + 1 = 81 bytes, so a million need 81,000,000. Testing the total
    // first refuses a hopeless size before any array is given up. checkedProduct guards the
    // multiplication itself against overflow.
    bool ok = checkedProduct(n, 4 * 8 + 6 * 8 + 1, bytes) && fitsInMemory(bytes);
    ok = ok && quadrupoles.allocate(n, 4);
    quadrupoles.fill(0);
    for (DoubleVector *v :
         {&geometricFactors, &current, &resistance, &chargeability, &resistanceStd, &chargeabilityStd}) {
        // Once ok is false the remaining allocations are skipped; clear() below then empties
        // whatever was already sized.
        ok = ok && v->allocate(n);
        v->fill(0);
    }
    ok = ok && skip.allocate(n);
    skip.fill(0);
    if (!ok) {
        clear();
        logError(msg::kMemory);
        return false;
    }
    // count stays 0 although n positions exist, and setQuadrupole does not raise it. truncate with
    // the number of positions filled sets it: after resize(10) and six filled positions,
    // truncate(6) leaves a count of 6.
    count = 0;
    return true;
}

// Keeps the first n quadrupoles. n is tested against the array lengths and not against count, and
// count becomes n on success.
bool Dataset::truncate(std::size_t n) {
    if (n == 0) {
        clear();
        return true;
    }
    // Asking for more positions than an array holds returns false with the data unchanged and no
    // log line.
    if (!arraysHold(n))
        return false;
    IndexVector kept;
    if (!kept.allocate(n)) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        kept[i] = static_cast<std::int64_t>(i);
    return keepPositionsInOrder(kept);
}

// True when positions 0 to n-1 exist in each array and in the matrix. keepPositionsInOrder indexes
// without testing, so its callers ask this first.
bool Dataset::arraysHold(std::size_t n) const {
    return quadrupoles.columns() >= n && geometricFactors.count() >= n && current.count() >= n &&
           resistance.count() >= n && chargeability.count() >= n && skip.count() >= n &&
           resistanceStd.count() >= n && chargeabilityStd.count() >= n;
}

// Reduces the data set to the positions in kept, in the order given. The new arrays are built
// beside the old ones, which takes memory for both at once but leaves the data untouched if any
// copy fails. Each position has to be valid in every array.
bool Dataset::keepPositionsInOrder(const IndexVector &kept) {
    const std::size_t n = kept.count();
    IndexMatrix keptColumns;
    // The matrix keeps its own number of rows, so one that does not have four is copied as it is.
    bool ok = keptColumns.allocate(n, quadrupoles.rows());
    if (ok)
        for (std::size_t r = 0; r < quadrupoles.rows(); ++r)
            for (std::size_t c = 0; c < n; ++c)
                keptColumns(r, c) = quadrupoles(r, static_cast<std::size_t>(kept[c]));
    DoubleVector factors, currents, resistances, chargeabilities, resistanceStds, chargeabilityStds;
    ByteVector skips;
    ok = ok && keepPositions(geometricFactors, kept, factors) && keepPositions(current, kept, currents) &&
         keepPositions(resistance, kept, resistances) &&
         keepPositions(chargeability, kept, chargeabilities) && keepPositions(skip, kept, skips) &&
         keepPositions(resistanceStd, kept, resistanceStds) &&
         keepPositions(chargeabilityStd, kept, chargeabilityStds);
    if (!ok) {
        logError(msg::kMemory);
        return false;
    }
    // From here on nothing allocates: the moves hand over finished arrays, and count changes
    // together with them.
    quadrupoles = std::move(keptColumns);
    geometricFactors = std::move(factors);
    current = std::move(currents);
    resistance = std::move(resistances);
    chargeability = std::move(chargeabilities);
    skip = std::move(skips);
    resistanceStd = std::move(resistanceStds);
    chargeabilityStd = std::move(chargeabilityStds);
    count = n;
    return true;
}

// Overwrites position p in place and leaves count alone. Returns false, with nothing written, when
// p lies outside one of the arrays.
bool Dataset::setQuadrupole(std::size_t p, const std::int64_t &a, const std::int64_t &b,
                            const std::int64_t &m, const std::int64_t &n, const double &factor,
                            const std::uint8_t &skipValue, const double &currentValue,
                            const double &resistanceValue, const double &chargeabilityValue,
                            const double &resistanceStdValue, const double &chargeabilityStdValue) {
    // A matrix without four rows cannot take the indices; its columns are then neither tested nor
    // written, but the other values still are.
    const bool writeColumn = quadrupoles.rows() == 4;
    if ((writeColumn && p >= quadrupoles.columns()) || p >= geometricFactors.count() ||
        p >= current.count() || p >= resistance.count() || p >= chargeability.count() || p >= skip.count() ||
        p >= resistanceStd.count() || p >= chargeabilityStd.count())
        return false;
    // The position keeps what it held before, such as the zeros from resize, and the call still
    // reports success.
    if (isDegenerate(a, b, m, n))
        return true;
    // The arguments are references and may point into the arrays written below, so they are copied
    // before the first write.
    const std::int64_t column[4] = {a, b, m, n};
    const double values[6] = {
        factor, currentValue, resistanceValue, chargeabilityValue, resistanceStdValue, chargeabilityStdValue};
    const std::uint8_t skipByte = skipValue;
    if (writeColumn)
        for (std::size_t r = 0; r < 4; ++r)
            quadrupoles(r, p) = column[r];
    geometricFactors[p] = values[0];
    skip[p] = skipByte;
    current[p] = values[1];
    resistance[p] = values[2];
    chargeability[p] = values[3];
    resistanceStd[p] = values[4];
    chargeabilityStd[p] = values[5];
    return true;
}

// Appends a block of quadrupoles, whole or not at all. Unlike addQuadrupole it does not look for
// degenerate ones: the indices are stored as given, and count grows by the full length of the
// block.
bool Dataset::appendQuadrupoles(const IndexVector &a, const IndexVector &b, const IndexVector &m,
                                const IndexVector &n, const DoubleVector &factors,
                                const ByteVector &skipValues, const DoubleVector &currentValues,
                                const DoubleVector &resistanceValues, const DoubleVector &chargeabilityValues,
                                const DoubleVector &resistanceStdValues,
                                const DoubleVector &chargeabilityStdValues) {
    const std::size_t k = a.count();
    const std::size_t lengths[] = {b.count(),
                                   m.count(),
                                   n.count(),
                                   factors.count(),
                                   skipValues.count(),
                                   currentValues.count(),
                                   resistanceValues.count(),
                                   chargeabilityValues.count(),
                                   resistanceStdValues.count(),
                                   chargeabilityStdValues.count()};
    // Unequal lengths return false before any change and without a log line.
    for (std::size_t length : lengths)
        if (length != k)
            return false;
    if (k == 0)
        return true;

    // The four index lists become the rows of one block, so that the matrix grows in a single
    // step, which either adds k columns or none.
    IndexMatrix block;
    if (!block.allocate(k, 4)) {
        logError(msg::kMemory);
        return false;
    }
    const IndexVector *rows[] = {&a, &b, &m, &n};
    for (std::size_t r = 0; r < 4; ++r)
        std::copy(rows[r]->begin(), rows[r]->end(), block.rowData(r));

    const std::size_t before[] = {geometricFactors.count(), skip.count(),          current.count(),
                                  resistance.count(),       chargeability.count(), resistanceStd.count(),
                                  chargeabilityStd.count()};
    // The matrix comes last in the chain for the same reason as in addQuadrupole: if it fails,
    // only the seven vectors have to be shortened.
    bool ok = appendAll(geometricFactors, factors) && appendAll(skip, skipValues) &&
              appendAll(current, currentValues) && appendAll(resistance, resistanceValues) &&
              appendAll(chargeability, chargeabilityValues) &&
              appendAll(resistanceStd, resistanceStdValues) &&
              appendAll(chargeabilityStd, chargeabilityStdValues) && quadrupoles.appendColumns(block);
    if (!ok) {
        shrinkTo(geometricFactors, before[0]);
        shrinkTo(skip, before[1]);
        shrinkTo(current, before[2]);
        shrinkTo(resistance, before[3]);
        shrinkTo(chargeability, before[4]);
        shrinkTo(resistanceStd, before[5]);
        shrinkTo(chargeabilityStd, before[6]);
        logError(msg::kMemory);
        return false;
    }
    count += k;
    return true;
}

// Keeps the quadrupoles whose mask byte is not 0 and closes the gaps, preserving their order. The
// mask needs exactly one byte per counted quadrupole; another length is logged as a software error
// and changes nothing.
bool Dataset::keepSelected(const ByteVector &mask) {
    if (mask.count() != count) {
        logError(msg::kSoftwareBug);
        logError("No quadrupole");
        return false;
    }
    const std::size_t total = static_cast<std::size_t>(count);
    std::size_t keptCount = 0;
    for (std::uint8_t byte : mask)
        keptCount += byte != 0 ? 1 : 0;
    // Nothing to drop, so the copying is saved. An empty data set with an empty mask also ends
    // here.
    if (keptCount == total)
        return true;

    // Arrays shorter than the count cannot be selected from.
    if (!arraysHold(total)) {
        logError(msg::kSoftwareBug);
        return false;
    }
    IndexVector kept;
    if (!kept.allocate(keptCount)) {
        logError(msg::kMemory);
        return false;
    }
    std::size_t j = 0;
    // Turns the mask into positions: {1, 0, 5, 0} has a keptCount of 2 and gives kept = {0, 2}. j
    // cannot pass the end of kept because the same non-zero test did the counting.
    for (std::size_t i = 0; i < total; ++i)
        if (mask[i] != 0)
            kept[j++] = static_cast<std::int64_t>(i);
    return keepPositionsInOrder(kept);
}

// ---- Topography ----

void Topography::clear() {
    surfaceX.clear();
    surfaceY.clear();
    surfaceZ.clear();
    isTopography.clear();
}

// ---- The process-wide survey ----

namespace {

// Members are constructed in declaration order and destroyed in reverse.
struct SurveyObjects {
    ElectrodeSet electrodes;
    Dataset dataset;
    Topography topography;
    // Filled by markRemoteElectrodes and kept outside ElectrodeSet, so clearing the electrodes
    // does not clear it.
    ByteVector remoteFlags;
};

// The objects are built on the first call, and C++ guarantees that this happens once even if
// threads arrive together. That guarantee covers the construction only, not later use of the
// objects.
SurveyObjects &surveyObjects() {
    static SurveyObjects objects;
    return objects;
}

} // namespace

// Forces the construction at a moment the caller chooses. Static objects are destroyed in reverse
// order of construction, so those completed after this call are gone before the survey is.
void createSurveyObjects() {
    surveyObjects();
}
// This and the accessors below return references to the same objects on each call, so a change
// made through one is seen by all users.
ElectrodeSet &globalElectrodes() {
    return surveyObjects().electrodes;
}
Dataset &globalDataset() {
    return surveyObjects().dataset;
}
Topography &globalTopography() {
    return surveyObjects().topography;
}
ByteVector &remoteElectrodeFlags() {
    return surveyObjects().remoteFlags;
}
