// The edits of the review window: the in-cell editor of the electrode table, the type and remote toggles,
// the commands on several selected electrodes (series of coordinates, common or interpolated terrain
// elevations, types, remote marks) and the skip toggle of one quadrupole. Each works on the data set and
// the grid the window shows, asks its questions through a Prompt, and recomputes the geometric factors
// and apparent resistivities after every electrode change.
#pragma once

#include "converters/core/dataset.h"
#include "platform/grid.h"
#include "platform/prompt.h"

#include <string>

namespace conv::review {

// Whether the in-cell editor may open on the electrode table's current cell: a single coordinate cell
// (x, y, z or terrain) of an electrode row.
bool canEditCell(const quarvo::Grid &grid);

// Stores what was typed into the coordinate cell (row, col). The text is taken when it reads as a number
// other than 0, or is exactly "0". On a surface electrode z and terrain elevation move together. The
// factors are recomputed whether the text was taken or not. Returns whether it was taken.
bool storeCellEdit(ConverterDataset &data, quarvo::Grid &grid, int row, int col, const std::string &text);

// Double-click on a type or remote cell of the current row: toggles borehole/surface or the remote
// mark. Returns whether anything changed.
bool toggleTypeOrRemote(ConverterDataset &data, quarvo::Grid &grid);

// What a press of a button other than the left one runs on the electrode table.
enum class ElectrodeCommand {
    None,
    OpenEditor,
    FillX,
    FillY,
    FillZ,
    CommonTerrain,
    InterpolateTerrain,
    SetType,
    ClearRemote
};
ElectrodeCommand commandFor(const quarvo::Grid &grid);

// Runs the command on the selected rows, asking through the prompt. Returns whether the data changed
// (false when the user cancelled or the answer was refused). OpenEditor and None do nothing here.
bool runCommand(ElectrodeCommand command, ConverterDataset &data, quarvo::Grid &grid, quarvo::Prompt &prompt);

// The rows a command acts on: the smaller and the larger of the current row and the selection's far row.
struct RowRange {
    int first = 0, last = 0;
};
RowRange selectedRows(const quarvo::Grid &grid);

// New K and apparent resistivity of every quadrupole after an electrode change.
void recompute(ConverterDataset &data);

// Double-click on the quadrupole table's skip column: toggles the quadrupole's flag and moves the removed
// count by one. Returns whether it toggled.
bool toggleSkip(ConverterDataset &data, quarvo::Grid &grid, long &removed);

} // namespace conv::review
