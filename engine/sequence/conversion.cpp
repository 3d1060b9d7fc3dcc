/*
 * Reads a table of numbers from a file into a matrix, and moves a list of electrodes onto the new
 * coordinates that such a matrix gives. The reader gathers the numbers line after line in a flat
 * vector and sizes the matrix after the last line, so a file line ends up as a matrix column. The
 * converter first finds a table line for every electrode and writes coordinates afterwards, which
 * keeps its input unchanged on failure. An empty table converts an empty list and refuses one with
 * electrodes.
 */
#include "engine/sequence/conversion.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/numeric.h"
#include "engine/core/realkey.h"

namespace {

constexpr double kMatchTolerance = 0.0001;

bool readBytes(const FilePath &path, std::string &bytes) {
    std::ifstream in(path.native(), std::ios::binary);
    if (!in)
        return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc &) {
        return false;
    }
    return !in.bad();
}

} // namespace

bool readConversionTable(DoubleMatrix &table, const FilePath &path) {
    table.clear();
    std::string bytes;
    if (!readBytes(path, bytes))
        return false;
    // The mark FF FE counts when at least one unit follows it: the 4 bytes FF FE 31 00 are wide
    // and hold the character 1.
    const bool wide = bytes.size() > 2 && bytes.size() % 2 == 0 &&
                      static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE;
    const std::size_t width = wide ? 2 : 1;

    std::vector<double> values; // the rows read, one after the other
    std::size_t perRow = 0;
    std::size_t rowCount = 0;
    std::u16string line;
    DoubleVector parsed;
    // Ends the line gathered so far; false refuses the file. An empty line is skipped, so the LF
    // of a CR LF pair, whose CR has already closed the line, adds no row.
    auto closeLine = [&]() {
        if (line.empty())
            return true;
        parsed.clear();
        bool ok = parseNumberText(WString(line), parsed);
        line.clear();
        if (!ok)
            return false;
        if (rowCount == 0) {
            // A first row without any value would leave the table without rows.
            if (parsed.isEmpty())
                return false;
            perRow = parsed.count();
        } else if (parsed.count() != perRow) {
            return false;
        }
        try {
            values.insert(values.end(), parsed.begin(), parsed.end());
        } catch (const std::bad_alloc &) {
            return false;
        }
        ++rowCount;
        return true;
    };
    try {
        for (std::size_t at = wide ? 2 : 0; at + width <= bytes.size(); at += width) {
            char16_t c = static_cast<unsigned char>(bytes[at]);
            if (c == 13 || c == 10) {
                if (!closeLine())
                    return false;
            } else {
                line.push_back(c);
            }
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    // The last line may lack a line end and is closed here.
    if (!closeLine())
        return false;
    if (rowCount == 0)
        return true;
    if (!table.allocate(rowCount, perRow))
        return false;
    // The values lie line by line, so k * perRow skips the earlier lines: with 7 values a line,
    // table(1, 1) is values[8].
    for (std::size_t k = 0; k < rowCount; ++k)
        for (std::size_t r = 0; r < perRow; ++r)
            table(r, k) = values[k * perRow + r];
    return true;
}

namespace {

bool withinTolerance(double a, double b) {
    return std::fabs(a - b) < kMatchTolerance;
}

} // namespace

ConversionResult convertElectrodes(const DoubleMatrix &table, DoubleVector &x, DoubleVector &y,
                                   DoubleVector &z) {
    const std::size_t rows = table.columns();
    try {
        // Identifiers are compared without their fraction, so 3.2 and 3.9 clash; sorting brings
        // equal ones next to each other.
        std::vector<double> ids(rows);
        for (std::size_t k = 0; k < rows; ++k)
            ids[k] = std::trunc(table(0, k));
        std::sort(ids.begin(), ids.end());
        if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
            return ConversionResult::IdsNotUnique;

        // Rows by ascending stored x: the rows that can match an electrode lie in one window.
        std::vector<std::size_t> byX(rows);
        for (std::size_t k = 0; k < rows; ++k)
            byX[k] = k;
        std::stable_sort(byX.begin(), byX.end(),
                         [&](std::size_t a, std::size_t b) { return table(1, a) < table(1, b); });
        std::vector<double> sortedX(rows);
        for (std::size_t i = 0; i < rows; ++i)
            sortedX[i] = table(1, byX[i]);

        // Returns the first matching file row, or `rows` when there is none. The window is twice
        // the tolerance on either side, so that rounding in its limits cannot shut out a row that
        // withinTolerance would accept. It runs by x and not by file order, so it is searched to
        // its end for the smallest k: with stored x of 10 and 10.00009, an electrode at 10.00005
        // matches both and takes the earlier row.
        auto findRow = [&](double ex, double ey, double ez) -> std::size_t {
            std::size_t best = rows;
            auto first = std::lower_bound(sortedX.begin(), sortedX.end(), ex - 2 * kMatchTolerance);
            for (std::size_t i = static_cast<std::size_t>(first - sortedX.begin());
                 i < rows && sortedX[i] <= ex + 2 * kMatchTolerance; ++i) {
                std::size_t k = byX[i];
                if (k < best && withinTolerance(table(1, k), ex) && withinTolerance(table(2, k), ey) &&
                    withinTolerance(table(3, k), ez))
                    best = k;
            }
            return best;
        };

        const std::size_t n = x.count();
        std::vector<std::size_t> rowOf(n);
        std::vector<char> used(rows, 0);
        std::unordered_map<RealKey<3>, std::size_t, RealHash> known;
        for (std::size_t e = 0; e < n; ++e) {
            const RealKey<3> key{x[e], y[e], z[e]};
            auto hit = known.find(key);
            std::size_t row = hit != known.end() ? hit->second : findRow(x[e], y[e], z[e]);
            if (hit == known.end())
                known.emplace(key, row);
            if (row == rows)
                return ConversionResult::ElectrodeNotFound;
            rowOf[e] = row;
            used[row] = 1;
        }
        // Nothing has been written to x, y or z yet: the refusals, and the allocations that can
        // fail, must stay ahead of the loop below.
        if (std::find(used.begin(), used.end(), 0) != used.end())
            return ConversionResult::RowNotUsed;
        for (std::size_t e = 0; e < n; ++e) {
            x[e] = table(4, rowOf[e]);
            y[e] = table(5, rowOf[e]);
            z[e] = table(6, rowOf[e]);
        }
    } catch (const std::bad_alloc &) {
        return ConversionResult::OutOfMemory;
    }
    return ConversionResult::Converted;
}
