// What the review window shows: the electrode table, the quadrupole table one page of one hundred rows at
// a time with the scroll bar's map from positions to quadrupoles, how each cell is painted, and the lists
// and counters of the removal panel. Everything works on the data set and on plain grid models.
#pragma once

#include "converters/core/dataset.h"
#include "platform/grid.h"

#include <cstddef>
#include <string>
#include <vector>

namespace conv::review {

// Columns of the electrode table.
enum ElectrodeColumn {
    ElectrodeColumnRow = 0,
    ElectrodeColumnCable,
    ElectrodeColumnId,
    ElectrodeColumnX,
    ElectrodeColumnY,
    ElectrodeColumnZ,
    ElectrodeColumnTerrain,
    ElectrodeColumnType,
    ElectrodeColumnRemote,
    ElectrodeColumnCount
};
// Columns of the quadrupole table.
enum QuadColumn {
    QuadColumnId = 0,
    QuadColumnCableA,
    QuadColumnA,
    QuadColumnCableB,
    QuadColumnB,
    QuadColumnCableM,
    QuadColumnM,
    QuadColumnCableN,
    QuadColumnN,
    QuadColumnVI,
    QuadColumnV,
    QuadColumnI,
    QuadColumnK,
    QuadColumnRho,
    QuadColumnQ,
    QuadColumnIP,
    QuadColumnSkip,
    QuadColumnCount
};

constexpr int kPageRows = 100;
// The scroll position is 16-bit: it never ranges over more positions than this.
constexpr int kMaxScrollPositions = 32000;

// How a cell is painted: the button-face grey, plain white, or as a fixed header cell.
// Skipped quadrupoles get a shade of their own, darker than the grey of the cable columns, so
// that a removed datum stands out from the used ones.
enum class Shade { White, Grey, Fixed, Skipped };
enum class Align { Default, Centre, RightTop, RightCentre };
struct CellLook {
    Shade shade = Shade::White;
    Align align = Align::Default;
    bool operator==(const CellLook &) const = default;
};

// "0.000" and the like: fixed decimals, '.' as the point, no negative zero.
std::string fixed(double value, int decimals);

// Headings, widths (twips) and every row of the electrode table.
void fillElectrodeTable(const ConverterDataset &data, quarvo::Grid &grid);
// Text of the type column for a type value.
std::string typeText(std::int16_t type);

// Writes row `row` of the electrode table's coordinate columns from the data set.
void showCoordinates(const ConverterDataset &data, quarvo::Grid &grid, int row);

// The scroll bar's range over n quadrupoles and the step from a position to the first quadrupole shown.
struct PageMap {
    int maximum = 1;
    double factor = 1;
};
PageMap pageMap(std::size_t quadCount);
// The first quadrupole (1-based) that position p (1..maximum) shows.
std::size_t firstShown(std::size_t quadCount, int position);

// Headings and widths of the quadrupole table; the table keeps its two design rows until a page fills it.
void setupQuadrupoleTable(quarvo::Grid &grid);
// Refills the page for the scroll position (clamped into the range). Nothing happens without quadrupoles.
void fillQuadrupolePage(const ConverterDataset &data, int position, quarvo::Grid &grid);

CellLook electrodeLook(const quarvo::Grid &grid, int row, int col);
// Skipped rows (skip text "1") are grey from column 1 on; the cable columns are always grey.
CellLook quadrupoleLook(const quarvo::Grid &grid, int row, int col);

// The cable box of the removal panel: "cable", then every cable name in cable-number order.
std::vector<std::string> cableList(const ConverterDataset &data);
// The electrode box after a cable was picked: "Electrode" first; unless the cable box reads "Cable",
// the electrode numbers of cable `cableIndex` in table order and then "all".
std::vector<std::string> electrodeList(const ConverterDataset &data, const std::string &cableText,
                                       int cableIndex);

// The removal counters' texts.
std::string removedText(long removed);
std::string percentText(long removed, std::size_t quadCount);

} // namespace conv::review
