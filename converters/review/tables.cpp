/*
 * Turns a converter data set into the text, layout and shades of two grids, and into the lists and
 * counters of a removal panel. Electrodes are written in full, while quadrupoles go through
 * pageMap and firstShown, which translate a scroll position into the first quadrupole of a page of
 * limited length. The look functions read some cells back from the grid, so the texts "Remote" and
 * "1" link filling and painting and must stay the same on both sides. Grid row 0 holds the
 * headings, which makes data rows count from 1.
 */
#include "converters/review/tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace conv::review {

using quarvo::Grid;

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // A small negative value can round to zero and keep its sign: -0.0004 with 3 decimals gives
    // "-0.000", which becomes "0.000". "-0.001" contains another digit and keeps its minus.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string typeText(std::int16_t type) {
    // The sign is dropped because it marks a remote electrode, which has its own column: -1 still
    // reads "Borehole", and 2 or -2 "Surface".
    return std::abs(type) == 1 ? "Borehole" : "Surface";
}

namespace {

// Returns a reference, so the empty name is a static object that outlives the call. Cable numbers
// index cableNames directly, and numbers below 1 or past the end give the empty name.
const std::string &cableName(const ConverterDataset &data, std::int32_t cable) {
    static const std::string kNone;
    // The test for numbers below 1 has to come before the cast, which would turn a negative number
    // into a huge index.
    if (cable < 1 || static_cast<std::size_t>(cable) >= data.cableNames.size())
        return kNone;
    return data.cableNames[static_cast<std::size_t>(cable)];
}

void headings(Grid &grid, const std::vector<std::pair<const char *, int>> &columns) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        grid.setText(0, static_cast<int>(c), columns[c].first);
        // A width of 0 means that the column's present width is left alone, not that the column is
        // hidden.
        if (columns[c].second > 0)
            grid.setColWidth(static_cast<int>(c), columns[c].second);
    }
}

} // namespace

void showCoordinates(const ConverterDataset &data, Grid &grid, int row) {
    // Rows count from 1 and electrodes from 0. Row 0 or a row past the last electrode makes at()
    // throw.
    const Electrode &e = data.electrodes.at(static_cast<std::size_t>(row - 1));
    grid.setText(row, ElectrodeColumnX, fixed(e.xyz[0], 3));
    grid.setText(row, ElectrodeColumnY, fixed(e.xyz[1], 3));
    grid.setText(row, ElectrodeColumnZ, fixed(e.xyz[2], 3));
    grid.setText(row, ElectrodeColumnTerrain, fixed(e.terrain, 3));
}

void fillElectrodeTable(const ConverterDataset &data, Grid &grid) {
    const int n = static_cast<int>(data.electrodes.size());
    // One row more than there are electrodes, for the headings; the size must be set before any
    // cell is written.
    grid.resize(n + 1, ElectrodeColumnCount);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    headings(grid, {{"", 0},
                    {"Cable", 1200},
                    {" ID ", 1200},
                    {" x ", 1400},
                    {" y ", 1400},
                    {" z ", 1400},
                    {" z terrain ", 1400},
                    {" Type ", 1200},
                    {" Remote ", 1200}});
    for (int r = 1; r <= n; ++r) {
        const Electrode &e = data.electrodes[static_cast<std::size_t>(r - 1)];
        grid.setText(r, ElectrodeColumnRow, std::to_string(r));
        grid.setText(r, ElectrodeColumnCable, cableName(data, e.cable));
        grid.setText(r, ElectrodeColumnId, std::to_string(e.number));
        showCoordinates(data, grid, r);
        grid.setText(r, ElectrodeColumnType, typeText(e.type));
        grid.setText(r, ElectrodeColumnRemote, e.type < 0 ? "Remote" : "");
    }
}

PageMap pageMap(std::size_t quadCount) {
    // Up to the limit each position stands for one quadrupole. The maximum stays at least 1 even
    // for an empty set, which firstShown needs for a valid clamp range.
    if (quadCount <= static_cast<std::size_t>(kMaxScrollPositions))
        return {static_cast<int>(std::max<std::size_t>(quadCount, 1)), 1.0};
    // Dividing the two distances makes the last position land on the last quadrupole: 63999
    // quadrupoles give 63998 / 31999 = 2, so position 2 shows number 3 and position 32000 shows 1
    // + 31999 * 2 = 63999.
    return {kMaxScrollPositions, static_cast<double>(quadCount - 1) / (kMaxScrollPositions - 1)};
}

std::size_t firstShown(std::size_t quadCount, int position) {
    const PageMap map = pageMap(quadCount);
    position = std::clamp(position, 1, map.maximum);
    // Halves go to the even neighbour, as the scroll map always did.
    return static_cast<std::size_t>(std::nearbyint((position - 1) * map.factor + 1));
}

void setupQuadrupoleTable(Grid &grid) {
    // Resizes only a grid of the wrong shape, so calling this again on a filled table does not
    // shrink it to two rows.
    if (grid.rows() < 2 || grid.cols() != QuadColumnCount)
        grid.resize(2, QuadColumnCount);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    headings(grid, {{" ID ", 0},
                    {" Cb. A ", 1200},
                    {" A ", 700},
                    {" Cb. B ", 1200},
                    {" B ", 700},
                    {" Cb. M ", 1200},
                    {" M ", 700},
                    {" Cb. N ", 1200},
                    {" N ", 700},
                    {" V/I (Ohm)", 1500},
                    {" V (mV)", 0},
                    {" I (mA)", 0},
                    {" K ", 0},
                    {" Rho ", 0},
                    {" q ", 700},
                    {" IP ", 1200},
                    {" Skip ", 1000}});
}

void fillQuadrupolePage(const ConverterDataset &data, int position, Grid &grid) {
    const std::size_t n = data.quads.size();
    // Leaves the grid as it stands, including rows from an earlier page.
    if (n == 0)
        return;
    const std::size_t first = firstShown(n, position);
    const std::size_t rest = n - first;
    // A page ends at the last quadrupole: with 250 of them and first = 200, rest is 50 and k is
    // 51, for numbers 200 to 250. With first = 1 the page is full at 100 rows.
    const int k = rest >= static_cast<std::size_t>(kPageRows) ? kPageRows : static_cast<int>(rest) + 1;
    grid.setCol(0);
    grid.setRows(k + 1);
    for (int r = 1; r <= k; ++r) {
        // Both first and r count from 1, hence the 2: first = 1 and r = 1 read index 0.
        const Quadrupole &q = data.quads[first + static_cast<std::size_t>(r) - 2];
        grid.setText(r, QuadColumnId, std::to_string(q.id));
        for (int role = 0; role < 4; ++role) {
            // Cable and electrode columns alternate in the role order A, B, M, N, so a step of 2
            // moves to the next role; role 2 reaches QuadColumnCableM and QuadColumnM. Changing
            // the column order in the enum breaks this.
            grid.setText(r, QuadColumnCableA + 2 * role,
                         cableName(data, q.cable[static_cast<std::size_t>(role)]));
            grid.setText(r, QuadColumnA + 2 * role,
                         std::to_string(q.electrode[static_cast<std::size_t>(role)]));
        }
        grid.setText(r, QuadColumnVI, fixed(q.vi, 6));
        grid.setText(r, QuadColumnV, fixed(q.v, 1));
        grid.setText(r, QuadColumnI, fixed(q.i, 1));
        grid.setText(r, QuadColumnK, fixed(q.k, 1));
        grid.setText(r, QuadColumnRho, fixed(q.rho, 1));
        grid.setText(r, QuadColumnQ, fixed(q.q, 2));
        grid.setText(r, QuadColumnIP, fixed(q.ip, 6));
        grid.setText(r, QuadColumnSkip, std::to_string(q.skip));
    }
}

CellLook electrodeLook(const Grid &grid, int row, int col) {
    if (row == 0)
        return {Shade::Fixed, Align::Centre};
    switch (col) {
    case ElectrodeColumnRow:
        return {Shade::Fixed, Align::Default};
    case ElectrodeColumnCable:
    case ElectrodeColumnId:
        return {Shade::Grey, Align::Centre};
    case ElectrodeColumnX:
    case ElectrodeColumnY:
    case ElectrodeColumnZ:
    case ElectrodeColumnTerrain:
        return {Shade::White, Align::RightTop};
    case ElectrodeColumnType:
        return {Shade::White, Align::Centre};
    default:
        // The shade follows the text that fillElectrodeTable wrote, so a changed wording there
        // would lose the grey.
        return {grid.text(row, col) == "Remote" ? Shade::Grey : Shade::White, Align::Centre};
    }
}

CellLook quadrupoleLook(const Grid &grid, int row, int col) {
    if (row == 0)
        return {Shade::Fixed, Align::Centre};
    // The column count is tested first, so the skip cell is not read from a grid that has no such
    // column.
    const bool skipped = grid.cols() > QuadColumnSkip && grid.text(row, QuadColumnSkip) == "1";
    Align align = Align::RightCentre;
    if (col <= QuadColumnN)
        align = Align::Centre;
    else if (col == QuadColumnVI)
        align = Align::Default;
    // Returns before the skip test, which keeps the number cell white in a skipped row too.
    if (col == QuadColumnId)
        return {Shade::White, align};
    const bool cable = col == QuadColumnCableA || col == QuadColumnCableB || col == QuadColumnCableM ||
                       col == QuadColumnCableN;
    // Tested before the cable grey, so the cable cells of a skipped row take the skipped shade as
    // well.
    if (skipped)
        return {Shade::Skipped, align};
    return {cable ? Shade::Grey : Shade::White, align};
}

std::vector<std::string> cableList(const ConverterDataset &data) {
    std::vector<std::string> list{"cable"};
    // Starting at entry 1 puts each name at the list position equal to its cable number, with the
    // heading at position 0.
    for (std::size_t c = 1; c < data.cableNames.size(); ++c)
        list.push_back(data.cableNames[c]);
    return list;
}

std::vector<std::string> electrodeList(const ConverterDataset &data, const std::string &cableText,
                                       int cableIndex) {
    std::vector<std::string> list{"Electrode"};
    if (cableText == "Cable")
        return list;
    for (const Electrode &e : data.electrodes)
        if (e.cable == cableIndex)
            list.push_back(std::to_string(e.number));
    list.push_back("all");
    return list;
}

std::string removedText(long removed) {
    return "Removed data: " + std::to_string(removed);
}

std::string percentText(long removed, std::size_t quadCount) {
    // Avoids dividing by zero when there are no quadrupoles.
    if (quadCount == 0)
        return "% removed: 0";
    // The casts prevent an integer division, which would give 0 for any partial removal: 3 of 250
    // reads "1.2".
    return "% removed: " + fixed(static_cast<double>(removed) / static_cast<double>(quadCount) * 100.0, 1);
}

} // namespace conv::review
