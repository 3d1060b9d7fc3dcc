// The sorts of the quality-control tables. Their tie order is visible to the user (which copy of a repeated
// quadrupole becomes the duplicate, which one is paired, how equal values are listed), so every sort here is
// the program's one heap sort (mainapp/project/heapsort.h) and no other algorithm may stand in for it.
#pragma once

#include "mainapp/project/arrays.h"
#include "mainapp/project/heapsort.h"
#include "mainapp/project/projectdata.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace qc {

// The order of the poles whose electrode rows sort a QuadElectrodeRows: the first pole's rows lead, each
// next one orders the runs of equal earlier ones.
using PoleOrder = std::array<int, kPoleCount>;

// The quadrupoles as rows of the electrode table, rows 1..ub(): each the quadrupole's identifier and, per
// pole (kPoleA..kPoleN), the row of the project's electrode table that carries the pole. Row 0 carries no
// data. Reading or writing a row or a pole outside the table throws std::out_of_range.
class QuadElectrodeRows {
public:
    QuadElectrodeRows() = default;
    // Rows 0..rows, every entry 0.
    explicit QuadElectrodeRows(int rows) { redim(rows); }
    void redim(int rows) { table_.redim(kColumns - 1, rows); }
    // The last row; -1 when unallocated.
    int ub() const { return table_.ub2(); }

    std::int32_t &id(int row) { return table_(kIdColumn, row); }
    std::int32_t id(int row) const { return table_(kIdColumn, row); }
    std::int32_t &electrodeRow(int row, int pole) { return table_(poleColumn(pole), row); }
    std::int32_t electrodeRow(int row, int pole) const { return table_(poleColumn(pole), row); }
    // The electrode rows of a row's poles side by side, kPoleA..kPoleN, for the loops that compare whole
    // rows.
    const std::int32_t *poleRows(int row) const { return &table_(poleColumn(kPoleA), row); }

    // Row `row` becomes quadrupole q of the project: its identifier, then the electrode row of each pole in
    // pole order (0 for a pole that no electrode carries).
    void copyQuadrupole(const ProjectData &project, int q, int row);
    // Row `to` becomes a copy of row `from` of `source`.
    void copyRow(const QuadElectrodeRows &source, int from, int to);

    // Rows first..last (inclusive) ascending by the electrode row of `pole`, whole rows moving together.
    void sortByPole(int pole, std::int32_t first, std::int32_t last);
    // Rows 1..n ascending by the electrode rows of the poles in `order`, one heap sort per pole: the first
    // over all rows, each next one within the runs of rows equal in every earlier pole.
    void sortByPoles(std::int32_t n, const PoleOrder &order);

private:
    // Stored (column, row), a row's entries side by side: column 0 unused, 1 identifier, then the electrode
    // rows of A, B, M, N.
    static constexpr int kIdColumn = 1;
    static constexpr int kColumns = 2 + kPoleCount;
    static int poleColumn(int pole) {
        if (static_cast<unsigned>(pole) >= static_cast<unsigned>(kPoleCount)) [[unlikely]]
            throw std::out_of_range("QuadElectrodeRows: no such pole");
        return kIdColumn + 1 + pole;
    }
    Array2<std::int32_t> table_;
};

// Sorts values(1..n) ascending in place; the result's element k is the
// position the k-th value held before the sort (element 0 is 0).
Array1<std::int32_t> sortDoubleWithIndex(Array1<double> &values);
// The same for 32-bit integer keys (sortWithPositions).
Array1<std::int32_t> sortIntWithIndex(Array1<std::int32_t> &values);

} // namespace qc
