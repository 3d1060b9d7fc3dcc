/*
 * Builds tables of electrode numbers, one row per cable, group entry or grid row, with 0 where a
 * position holds no electrode. The mode picks one of three builders. Those for cables and groups
 * read the table through a checked lookup and size the matrix by the longest cable before filling
 * it; the one for the grid takes its size from the cell texts. They rely on the electrode
 * numbering stored in the cable records, and the common cable layout also needs electrode
 * coordinates generated beforehand.
 */
#include "sequencer/model/matrix.h"

#include "sequencer/model/errors.h"
#include "sequencer/model/geometry.h"

#include <algorithm>
#include <cmath>

namespace quarvo::seq {

// The bounds are inclusive, hence the extra row and column: bounds 2 and 4 give 3 by 5 cells. The
// cell count uses rows_ and cols_, so these must stay declared before cells_.
ElectrodeMatrix::ElectrodeMatrix(int rowBound, int positionBound)
    : rows_(rowBound + 1), cols_(positionBound + 1), cells_(static_cast<size_t>(rows_) * cols_, 0) {}

int16_t ElectrodeMatrix::at(int r, int c) const {
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_)
        raiseRuntime(SubscriptOutOfRange);
    return cells_[static_cast<size_t>(r * cols_ + c)];
}

void ElectrodeMatrix::set(int r, int c, int16_t value) {
    if (r < 0 || r >= rows_ || c < 0 || c >= cols_)
        raiseRuntime(SubscriptOutOfRange);
    cells_[static_cast<size_t>(r * cols_ + c)] = value;
}

namespace {

// The index is held against the cable count and then against the table itself, so a count larger
// than the table cannot lead to a read past its end. Index 0 passes the first check.
const CableRecord &listedCable(const SequencerModel &model, int index) {
    if (index < 0 || index > model.cableCounts.cables)
        raiseRuntime(SubscriptOutOfRange);
    checkIndex(index, model.cableTable.size());
    return model.cableTable[static_cast<size_t>(index)];
}

// The first row of the grid sets the width: cells beyond it in a longer row are ignored, and a
// shorter row leaves its remaining positions 0. Row 0 and column 0 are skipped as headers. An
// empty grid gives bounds 0 and 0.
ElectrodeMatrix gridMatrix(const SequencerModel &model, const GridCells &grid) {
    int rows = static_cast<int>(grid.size());
    int cols = rows > 0 ? static_cast<int>(grid[0].size()) : 0;
    if (rows > kMaxCount || cols > kMaxCount)
        raiseRuntime(Overflow);
    ElectrodeMatrix matrix(std::max(rows - 1, 0), std::max(cols - 1, 0));
    for (int r = 1; r < rows; ++r) {
        for (int c = 1; c < cols && c < static_cast<int>(grid[static_cast<size_t>(r)].size()); ++c) {
            int16_t value = toInteger(readNumber(grid[static_cast<size_t>(r)][static_cast<size_t>(c)]));
            if (value < 0 || value > model.cableCounts.electrodes)
                raiseRuntime(SubscriptOutOfRange);
            matrix.set(r, c, value);
        }
    }
    return matrix;
}

// Row i is the i-th cable named by the group, in the group's own order. Position 1 is the end with
// the smaller absolute z. For electrodes 5 to 8, z from 0 to -10 gives 5, 6, 7, 8, and z from -10
// to 0 gives 8, 7, 6, 5. Equal depths take the reversed order.
ElectrodeMatrix groupMatrix(const SequencerModel &model, const IntList &group) {
    checkIndex(0, group.size());
    int k = group[0];
    if (k < 0 || static_cast<size_t>(k) >= group.size())
        raiseRuntime(SubscriptOutOfRange);
    int longest = 0;
    for (int i = 1; i <= k; ++i)
        longest = std::max<int>(longest, listedCable(model, group[static_cast<size_t>(i)]).electrodeCount);
    ElectrodeMatrix matrix(k, longest);
    for (int i = 1; i <= k; ++i) {
        const CableRecord &cable = listedCable(model, group[static_cast<size_t>(i)]);
        bool downwards = std::fabs(cable.z2) > std::fabs(cable.z1);
        for (int j = 1; j <= cable.electrodeCount; ++j)
            matrix.set(
                i, j,
                static_cast<int16_t>(downwards ? cable.firstElectrode + j - 1 : cable.lastElectrode - j + 1));
    }
    return matrix;
}

ElectrodeMatrix cableMatrix(const SequencerModel &model, bool commonCable) {
    int cables = model.cableCounts.cables;
    int longest = 0;
    for (int c = 1; c <= cables; ++c)
        longest = std::max<int>(longest, listedCable(model, c).electrodeCount);
    ElectrodeMatrix matrix(cables, longest);
    if (!commonCable) {
        for (int c = 1; c <= cables; ++c) {
            const CableRecord &cable = listedCable(model, c);
            for (int j = 1; j <= cable.electrodeCount; ++j)
                matrix.set(c, j, static_cast<int16_t>(cable.firstElectrode + j - 1));
        }
        return matrix;
    }
    // Order the cables by the mean y of their ends; equal means keep the table order.
    std::vector<int> order(static_cast<size_t>(cables));
    for (int c = 1; c <= cables; ++c)
        order[static_cast<size_t>(c - 1)] = c;
    auto meanY = [&](int c) {
        const CableRecord &cable = listedCable(model, c);
        return (cable.y1 + cable.y2) / 2;
    };
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return meanY(l) < meanY(r); });
    const auto &electrodes = model.electrodeArray;
    for (int i = 1; i <= cables; ++i) {
        int g = order[static_cast<size_t>(i - 1)];
        const CableRecord &cable = listedCable(model, g);
        // Position 0 keeps the table number of the cable, since sorting breaks the link between
        // row and cable number. A cable without electrodes still gets its row.
        matrix.set(i, 0, static_cast<int16_t>(g));
        if (cable.electrodeCount == 0)
            continue;
        double step =
            std::sqrt(static_cast<double>(cable.dx) * cable.dx + static_cast<double>(cable.dy) * cable.dy +
                      static_cast<double>(cable.dz) * cable.dz);
        // A cable of one electrode has no step: its electrode stands at position 1.
        if (step == 0 && cable.electrodeCount > 1)
            raiseRuntime(DivisionByZero);
        checkIndex(cable.lastElectrode, electrodes.size());
        checkIndex(cable.firstElectrode, electrodes.size());
        const ElectrodeRecord &first = electrodes[static_cast<size_t>(cable.firstElectrode)];
        // Positions count from the first electrode when x grows along the cable by more than
        // 0.001, otherwise from the far end of the row. With a longest cable of 5, a cable of 3
        // running towards smaller x fills positions 5, 4, 3.
        bool towardsX = cable.x1 - cable.x2 < -0.001f;
        for (int j = 1; j <= cable.electrodeCount; ++j) {
            int number = cable.firstElectrode + j - 1;
            double d = pointDistance(electrodes[static_cast<size_t>(number)], first);
            // The distance from the first electrode, in steps, gives the position: 4 units at a
            // step of 2 is position 3.
            int a = step == 0 ? 1 : toInteger(d / step) + 1;
            int column = towardsX ? a : longest - a + 1;
            // An electrode off its cable's line of steps lands outside the row: refuse it, never move it.
            if (column < 1 || column > longest)
                raiseRuntime(SubscriptOutOfRange);
            matrix.set(i, column, static_cast<int16_t>(number));
        }
    }
    return matrix;
}

} // namespace

// A mode other than grid or groups falls through to the cable matrix.
ElectrodeMatrix createElectrodeMatrix(const SequencerModel &model, int mode, const IntList &group,
                                      bool commonCable, const GridCells &grid) {
    switch (mode) {
    case MatrixGrid:
        return gridMatrix(model, grid);
    case MatrixGroups:
        return groupMatrix(model, group);
    default:
        return cableMatrix(model, commonCable);
    }
}

} // namespace quarvo::seq
