/*
 * Reorders a schedule's electrodes by coordinate and rewrites the quadrupole entries through the
 * same permutation, so each entry keeps naming the same point. Each sort yields two 1-based maps:
 * new to old position, used to fetch points, and its inverse, used by remapQuads. The grid case
 * sorts by line and then within each line, so it remaps twice, in that order; the profile case
 * needs one sort and one remap.
 */
#include "converters/core/numbering.h"

#include "converters/core/sorting.h"
#include "converters/core/text.h"

namespace conv {

namespace {

// Replaces every non-zero quadrupole entry e by map[e - 1].
void remapQuads(Schedule &s, const std::vector<std::int32_t> &map) {
    const auto n = static_cast<std::int32_t>(map.size());
    for (auto &quad : s.quads)
        for (std::int32_t &e : quad) {
            if (e == 0)
                continue;
            // Entries before the offending one are already rewritten when this throws, so the
            // quadrupoles then mix old and new positions.
            if (e < 0 || e > n)
                throw StepError("Electrode " + std::to_string(e) + " of a quadrupole is out of range.");
            e = map[static_cast<std::size_t>(e - 1)];
        }
}

// Both callers run this before changing the schedule. An enum class can hold an integer that
// matches no enumerator, and such a value falls through the switch to the throw.
void checkStart(const Schedule &s, NumberingStart start) {
    if (s.xyz.empty())
        throw StepError("No electrode to number.");
    switch (start) {
    case NumberingStart::XMin:
    case NumberingStart::XMax:
    case NumberingStart::YMin:
    case NumberingStart::YMax:
        return;
    }
    throw StepError("Invalid numbering start " + std::to_string(static_cast<int>(start)) + ".");
}

// The coordinate the numbering runs along: 0 x, 1 y.
int alongAxis(NumberingStart start) {
    return start == NumberingStart::YMin || start == NumberingStart::YMax ? 1 : 0;
}

bool fromSmallest(NumberingStart start) {
    return start == NumberingStart::XMin || start == NumberingStart::YMin;
}

} // namespace

StepStatus renumberGrid(Schedule &s, NumberingStart side, bool snake, Report &report) {
    try {
        checkStart(s, side);
        const std::size_t n = s.xyz.size();
        const int p = alongAxis(side); // coordinate along the lines
        const int q = 1 - p;           // coordinate that names the line

        // First sort: by the line coordinate.
        std::vector<double> lineCoord(n);
        for (std::size_t i = 0; i < n; ++i)
            lineCoord[i] = s.xyz[i][q];
        std::vector<std::int32_t> byLine, byLineOld;
        sortDoubleWithIndex(lineCoord, byLine, byLineOld);
        // Until the second remap the quadrupoles hold line-sorted positions, while s.xyz keeps its
        // original order and is reached through byLine.
        remapQuads(s, byLineOld);

        // Within each line, by the coordinate along it in the current direction.
        std::vector<std::int32_t> finalOf(n); // sorted position -> final position (1-based)
        std::vector<double> keys;
        std::vector<std::int32_t> inLine, inLineOld;
        double direction = fromSmallest(side) ? 1.0 : -1.0;
        for (std::size_t start = 0; start < n;) {
            std::size_t end = start + 1;
            // lineCoord was sorted in place, so equal values are neighbours and [start, end)
            // covers one line.
            while (end < n && lineCoord[end] - lineCoord[end - 1] == 0.0)
                ++end;
            keys.resize(end - start);
            for (std::size_t t = start; t < end; ++t)
                keys[t - start] = direction * s.xyz[static_cast<std::size_t>(byLine[t] - 1)][p];
            sortDoubleWithIndex(keys, inLine, inLineOld);
            // inLineOld counts from 1 within the line, so adding the 0-based start gives a 1-based
            // overall position: with start 4, the line's first electrode gets 4 + 1 = 5.
            for (std::size_t t = start; t < end; ++t)
                finalOf[t] = static_cast<std::int32_t>(start) + inLineOld[t - start];
            if (snake)
                direction = -direction;
            start = end;
        }

        std::vector<Point> placed(n);
        for (std::size_t t = 0; t < n; ++t) {
            const Point &from = s.xyz[static_cast<std::size_t>(byLine[t] - 1)];
            Point &to = placed[static_cast<std::size_t>(finalOf[t] - 1)];
            to[p] = from[p];
            to[q] = lineCoord[t];
            to[2] = from[2];
        }
        s.xyz = std::move(placed);
        // finalOf is indexed by line-sorted position, so this must follow the first remap: an
        // entry 1 sent to 4 there becomes finalOf[3] here.
        remapQuads(s, finalOf);

        if (!s.cable.empty())
            s.cable.assign(n, s.cable.front());
        s.number.resize(n);
        for (std::size_t j = 0; j < n; ++j)
            s.number[j] = static_cast<std::int32_t>(j + 1);
    } catch (const std::exception &e) {
        return reportFailure(report, "funRenumberElecAndQuad", e);
    }
    return StepStatus::Done;
}

StepStatus renumberProfile(Schedule &s, NumberingStart side, Report &report) {
    try {
        checkStart(s, side);
        const std::size_t n = s.xyz.size();
        const int p = alongAxis(side);
        std::vector<double> keys(n);
        // Negated keys make the ascending sort put the largest coordinate first: 1, 3, 2 become
        // -1, -3, -2 and sort to -3, -2, -1.
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = fromSmallest(side) ? s.xyz[i][p] : -s.xyz[i][p];
        std::vector<std::int32_t> index, indexOld;
        sortDoubleWithIndex(keys, index, indexOld);
        std::vector<Point> placed(n);
        for (std::size_t j = 0; j < n; ++j) {
            placed[j] = s.xyz[static_cast<std::size_t>(index[j] - 1)];
            placed[j][p] = fromSmallest(side) ? keys[j] : -keys[j];
        }
        s.xyz = std::move(placed);
        remapQuads(s, indexOld);
    } catch (const std::exception &e) {
        return reportFailure(report, "funRenumberElecAndQuad", e);
    }
    return StepStatus::Done;
}

} // namespace conv
