// The electrode matrix that the generators walk: rows of electrodes (cables, a group of boreholes, or the
// rows of the electrode grid) by positions along them, each entry a global electrode number, 0 for none.
#pragma once

#include "sequencer/model/model.h"
#include "sequencer/model/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarvo::seq {

class ElectrodeMatrix {
public:
    ElectrodeMatrix() = default;
    // Rows 0..rowBound by positions 0..positionBound, all 0.
    ElectrodeMatrix(int rowBound, int positionBound);
    int rowBound() const { return rows_ - 1; }
    int positionBound() const { return cols_ - 1; }
    // Entry (r, c); raises Subscript out of range outside the table.
    int16_t at(int r, int c) const;
    void set(int r, int c, int16_t value);
    // Entry (r, c) when it lies in rows 1..R and positions 1..C, else 0 (no electrode).
    int16_t inside(long r, long c) const {
        return r >= 1 && r < rows_ && c >= 1 && c < cols_ ? cells_[static_cast<size_t>(r * cols_ + c)] : 0;
    }

private:
    int rows_ = 0, cols_ = 0;
    std::vector<int16_t> cells_;
};

enum MatrixMode : int16_t { MatrixCables = 0, MatrixGroups = 1, MatrixGrid = 2 };

// Cell texts of the electrode grid, rows then columns, row 0 and column 0 being its headers.
using GridCells = std::vector<std::vector<std::string>>;

// Builds the matrix of a mode. Mode 0 reads `commonCable` (cables ordered by mean y and placed
// by distance along them); mode 1 the cable group (element 0 = count); mode 2 the grid cells. Every number is
// checked before it indexes anything: a cable outside the table, a computed position outside the row, or a
// grid cell naming no electrode raises Subscript out of range.
ElectrodeMatrix createElectrodeMatrix(const SequencerModel &model, int mode, const IntList &group,
                                      bool commonCable, const GridCells &grid = {});

} // namespace quarvo::seq
