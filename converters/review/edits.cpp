/*
 * Carries out the edits a user makes in the electrode and quadrupole grids and keeps data set and
 * cells in step. For electrodes, commandFor turns the selection into a command and runCommand
 * checks the rows and passes them to runOn, which calls the function for that command. Such a
 * function asks for its input, changes the electrodes, then redraws the coordinates and recomputes
 * the factors. Single cells take another way, through storeCellEdit, toggleTypeOrRemote or
 * toggleSkip. Two rules run through the code: grid row n shows electrode n counted from 1, and a
 * surface electrode has its z equal to its terrain elevation.
 */
#include "converters/review/edits.h"

#include "converters/core/text.h"
#include "converters/review/tables.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace conv::review {

using quarvo::Grid;
using quarvo::Prompt;

namespace {

Electrode &electrodeAt(ConverterDataset &data, int row) {
    // Row 1 is element 0. at() throws for a row outside the data, row 0 included, since -1 becomes
    // a huge index.
    return data.electrodes.at(static_cast<std::size_t>(row - 1));
}

bool isSurface(const Electrode &e) {
    // The size of type is 1 for borehole and 2 for surface; a negative sign marks the electrode as
    // remote. Tests of the kind therefore have to ignore the sign.
    return std::abs(e.type) == 2;
}

double &coordinate(Electrode &e, int c) {
    // c is 1 to 3 for x, y and z and 4 for the terrain elevation, which is the grid column less 2.
    return c == 4 ? e.terrain : e.xyz[static_cast<std::size_t>(c - 1)];
}

bool singleCell(const Grid &grid) {
    const Grid::Range &s = grid.selection();
    return s.row1 == s.row2 && s.col1 == s.col2;
}

// The answer of an input box as the classic box gives it: Cancel reads as the empty text.
std::string ask(Prompt &prompt, const std::string &message, const std::string &title,
                const std::string &def) {
    return prompt.inputText(message, title, def);
}

// Redraws the coordinate cells of the range and recomputes the factors.
void refresh(ConverterDataset &data, Grid &grid, const RowRange &rows) {
    for (int i = rows.first; i <= rows.last; ++i)
        showCoordinates(data, grid, i);
    recompute(data);
}

void surfaceZFollowsTerrain(ConverterDataset &data, const RowRange &rows) {
    for (int i = rows.first; i <= rows.last; ++i) {
        Electrode &e = electrodeAt(data, i);
        // A borehole electrode keeps its own z, which may differ from the terrain above it.
        if (isSurface(e))
            e.xyz[2] = e.terrain;
    }
}

bool fill(ConverterDataset &data, Grid &grid, Prompt &prompt, int column, const RowRange &rows) {
    static const char *const kAxis[] = {"X", "Y", "Z"};
    const int c = column - 2;
    const std::string name = kAxis[c - 1];
    const std::string step = c == 3 ? "-1" : "1";
    // The current cell supplies the proposed start, so accepting the box unchanged starts from the
    // value shown there.
    const std::string def = formatGeneral(readNumber(grid.text())) + "; " + step;
    const std::string answer =
        ask(prompt, "Insert STARTING " + name + " coordinate and STEP (ex. 0; " + step + ")",
            "Modify " + name + " coordinates", def);
    if (answer.empty())
        return false;
    ParseLine words;
    words.addLine(answer);
    // Both numbers are read before the first electrode changes, so one out of range throws while
    // the data is still as it was.
    const double start = readNumber(words.text(1));
    const double delta = readNumber(words.text(2));
    for (int i = rows.first; i <= rows.last; ++i) {
        Electrode &e = electrodeAt(data, i);
        // An answer of "10; 2" on rows 3 to 5 gives 10, 12 and 14. Multiplying from the start
        // avoids adding up rounding errors.
        coordinate(e, c) = start + (i - rows.first) * delta;
        // Here z was entered, so the terrain of a surface electrode follows it, the reverse of
        // surfaceZFollowsTerrain.
        if (c == 3 && isSurface(e))
            e.terrain = e.xyz[2];
    }
    refresh(data, grid, rows);
    return true;
}

bool commonTerrain(ConverterDataset &data, Grid &grid, Prompt &prompt, const RowRange &rows) {
    const std::string answer =
        ask(prompt, "Insert common value for terrain elevation:", "Set Z terrain elevations", "0");
    // A cancelled or empty answer leaves every elevation as it was.
    if (answer.find_first_not_of(" \t") == std::string::npos)
        return false;
    const double z = readNumber(answer);
    // The elevation goes to every electrode of the data set, while z and the cells are updated for
    // the given rows. The two agree because commandFor picks this command when the selection runs
    // from row 1 to the last row.
    for (Electrode &e : data.electrodes)
        e.terrain = z;
    surfaceZFollowsTerrain(data, rows);
    refresh(data, grid, rows);
    return true;
}

bool isProfile(const ConverterDataset &data, const RowRange &rows, int c) {
    // Neighbours are compared, so i stops one short of the last row: rows 2 to 4 compare elements
    // 1 with 2 and 2 with 3. The axis c counts from 0 here, unlike in coordinate().
    for (int i = rows.first; i < rows.last; ++i)
        if (std::fabs(data.electrodes.at(static_cast<std::size_t>(i)).xyz[static_cast<std::size_t>(c)] -
                      data.electrodes.at(static_cast<std::size_t>(i - 1)).xyz[static_cast<std::size_t>(c)]) >=
            0.0000001)
            return false;
    return true;
}

bool interpolateTerrain(ConverterDataset &data, Grid &grid, Prompt &prompt, const RowRange &rows) {
    // Constant x or constant y is enough, so a line running at an angle to both axes is refused.
    if (!isProfile(data, rows, 0) && !isProfile(data, rows, 1)) {
        prompt.message(
            "Unable to interpolate terrain elevation. The selected electrodes do not belong to a 2D "
            "profile.",
            kProgramTitle, quarvo::PromptStyle{});
        return false;
    }
    // The limits are the numbers shown in the first and last terrain cells, not the stored
    // elevations.
    const double z1 = readNumber(grid.text(rows.first, ElectrodeColumnTerrain));
    const double z2 = readNumber(grid.text(rows.last, ElectrodeColumnTerrain));
    grid.setRow(rows.first);
    const std::string message =
        "Limits of interpolation: Z1 = " + formatGeneral(z1) + "m - Z2 = " + formatGeneral(z2) +
        "m\n\nSelect function:\nUpdate x and y coordinates - 1\n" + "True horizontal coordinates - 2";
    const double answer = readNumber(ask(prompt, message, "Interpolate terrain elevation", "1"));
    // Cancel or text without a number reads as 0 and ends here, before anything is changed.
    if (answer != 1 && answer != 2)
        return false;

    const int count = rows.last - rows.first;
    std::vector<double> terrain(static_cast<std::size_t>(count + 1));
    // The elevations are spread evenly by electrode count, not by distance: limits 10 and 16 over
    // four rows give 10, 12, 14 and 16. The division needs at least two rows, which commandFor
    // ensures by choosing this command for a selection of several rows.
    for (int i = 0; i <= count; ++i)
        terrain[static_cast<std::size_t>(i)] = z1 + i * (z2 - z1) / count;

    // Work on copies so that a step without a horizontal projection changes nothing.
    std::vector<Point> xyz;
    for (int i = rows.first; i <= rows.last; ++i)
        xyz.push_back(electrodeAt(data, i).xyz);
    if (answer == 1)
        for (int c = 0; c < 2; ++c)
            for (int i = 1; i <= count; ++i) {
                // The old spacing comes from the cells, which are not redrawn until refresh, so
                // positions already moved in xyz do not disturb it.
                const double a = readNumber(grid.text(rows.first + i - 1, ElectrodeColumnX + c));
                const double b = readNumber(grid.text(rows.first + i, ElectrodeColumnX + c));
                // An axis that does not change between the two electrodes has no spacing to
                // shorten; this leaves out the constant axis of the profile.
                if (std::fabs(b - a) < 0.000001)
                    continue;
                const double dt =
                    terrain[static_cast<std::size_t>(i)] - terrain[static_cast<std::size_t>(i - 1)];
                // The old spacing is taken as the length along the slope and the terrain step as
                // its height. A spacing of 10 with a step of 6 leaves 100 - 36 = 64, thus 8
                // horizontally.
                const double square = (b - a) * (b - a) - dt * dt;
                if (square < 0) {
                    prompt.message(
                        "Unable to update x and y coordinates. The terrain step between electrodes " +
                            std::to_string(rows.first + i - 1) + " and " + std::to_string(rows.first + i) +
                            " is larger than their distance.",
                        kProgramTitle,
                        quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
                    return false;
                }
                const std::size_t k = static_cast<std::size_t>(i);
                // Each electrode is placed from its already moved neighbour, so shortened steps
                // add up along the line while the first electrode stays put. The sign keeps the
                // direction of the old coordinates.
                xyz[k][static_cast<std::size_t>(c)] =
                    xyz[k - 1][static_cast<std::size_t>(c)] + (a < b ? 1 : -1) * std::sqrt(square);
            }
    // The data set is first written here, after every step has passed its check.
    for (int i = 0; i <= count; ++i) {
        Electrode &e = electrodeAt(data, rows.first + i);
        e.terrain = terrain[static_cast<std::size_t>(i)];
        e.xyz = xyz[static_cast<std::size_t>(i)];
    }
    surfaceZFollowsTerrain(data, rows);
    refresh(data, grid, rows);
    return true;
}

bool setType(ConverterDataset &data, Grid &grid, Prompt &prompt, const RowRange &rows) {
    const double answer =
        readNumber(ask(prompt, "Insert 1 to set electrodes to borehole type; 2 to surface type.",
                       "Set type of electrodes", "1"));
    if (answer != 1 && answer != 2)
        return false;
    // The answer is exactly 1 or 2 at this point, so the cast loses nothing.
    const auto magnitude = static_cast<std::int16_t>(answer);
    for (int i = rows.first; i <= rows.last; ++i) {
        Electrode &e = electrodeAt(data, i);
        // The sign is carried over so that a remote electrode stays remote: -2 with the answer 1
        // becomes -1.
        e.type = static_cast<std::int16_t>(e.type < 0 ? -magnitude : magnitude);
        grid.setText(i, ElectrodeColumnType, typeText(e.type));
    }
    refresh(data, grid, rows);
    return true;
}

bool clearRemote(ConverterDataset &data, Grid &grid, Prompt &prompt, const RowRange &rows) {
    const bool yes = prompt.askYesNo("Remove Remote flag for selected electrodes?", kProgramTitle,
                                     quarvo::PromptIcon::Information);
    if (yes)
        for (int i = rows.first; i <= rows.last; ++i) {
            Electrode &e = electrodeAt(data, i);
            // Dropping the sign clears the flag and leaves the borehole or surface kind as it was.
            e.type = static_cast<std::int16_t>(std::abs(e.type));
            grid.setText(i, ElectrodeColumnRemote, "");
        }
    // The refresh also runs after a No; the return value alone tells whether flags were removed.
    refresh(data, grid, rows);
    return yes;
}

// Declared early because runCommand calls it ahead of its definition. The unnamed namespace
// further down is the same one, so both name one function.
bool runOn(ElectrodeCommand command, ConverterDataset &data, Grid &grid, Prompt &prompt,
           const RowRange &rows);

} // namespace

RowRange selectedRows(const Grid &grid) {
    return {grid.selection().row1, grid.selection().row2};
}

void recompute(ConverterDataset &data) {
    data.recomputeFactors();
}

bool canEditCell(const Grid &grid) {
    // Row 0 holds no electrode, so a grid needs at least two rows before a cell can be edited.
    return grid.col() >= ElectrodeColumnX && grid.col() <= ElectrodeColumnTerrain && grid.rows() >= 2 &&
           grid.row() >= 1 && singleCell(grid);
}

bool storeCellEdit(ConverterDataset &data, Grid &grid, int row, int col, const std::string &text) {
    bool taken = false;
    if (row >= 1 && row < grid.rows() && col >= ElectrodeColumnX && col <= ElectrodeColumnTerrain &&
        static_cast<std::size_t>(row) <= data.electrodes.size()) {
        double v = 0;
        try {
            v = readNumber(text);
        } catch (const StepError &) {
            // A number out of range is treated like text without a number.
            v = 0;
        }
        // readNumber gives 0 for text such as "abc" too, so a zero is accepted just when the text
        // is exactly "0". Other text that reads as 0 is refused and the electrode keeps its value.
        taken = v != 0 || text == "0";
        if (taken) {
            Electrode &e = electrodeAt(data, row);
            const int c = col - 2;
            coordinate(e, c) = v;
            // Editing z or terrain of a surface electrode sets the other one as well, and the
            // second setText below does the same for the cells.
            if (isSurface(e) && (c == 3 || c == 4))
                coordinate(e, c == 3 ? 4 : 3) = v;
            // The current row is put back after the writes, so storing an edit does not move it,
            // even if the edited row is another one.
            const int current = grid.row();
            grid.setText(row, col, fixed(v, 3));
            if (isSurface(e) && (col == ElectrodeColumnZ || col == ElectrodeColumnTerrain))
                grid.setText(row, col == ElectrodeColumnZ ? ElectrodeColumnTerrain : ElectrodeColumnZ,
                             fixed(v, 3));
            grid.setRow(current);
        }
    }
    recompute(data);
    return taken;
}

bool toggleTypeOrRemote(ConverterDataset &data, Grid &grid) {
    if (grid.rows() < 2 || grid.row() < 1 || !singleCell(grid) ||
        static_cast<std::size_t>(grid.row()) > data.electrodes.size())
        return false;
    Electrode &e = electrodeAt(data, grid.row());
    if (grid.col() == ElectrodeColumnType) {
        // The cell text decides the new kind, Surface turning into borehole and anything else into
        // surface, while the sign keeps the remote flag.
        const auto magnitude = static_cast<std::int16_t>(grid.text() == "Surface" ? 1 : 2);
        e.type = static_cast<std::int16_t>(e.type < 0 ? -magnitude : magnitude);
        grid.setText(typeText(e.type));
        return true;
    }
    if (grid.col() == ElectrodeColumnRemote) {
        // Changing the sign flips the flag and keeps the kind: 2 becomes -2 and back.
        e.type = static_cast<std::int16_t>(-e.type);
        grid.setText(grid.text() == "Remote" ? "" : "Remote");
        return true;
    }
    return false;
}

ElectrodeCommand commandFor(const Grid &grid) {
    const Grid::Range &s = grid.selection();
    // A selection across several columns has no command, since each command works on one column.
    if (grid.col() < ElectrodeColumnX || grid.rows() < 2 || s.col1 != s.col2)
        return ElectrodeCommand::None;
    // In a single cell, the coordinate columns open the editor. Type and Remote yield no command
    // here; toggleTypeOrRemote handles those cells.
    if (s.row1 == s.row2)
        return grid.col() <= ElectrodeColumnTerrain ? ElectrodeCommand::OpenEditor : ElectrodeCommand::None;
    switch (grid.col()) {
    case ElectrodeColumnX:
        return ElectrodeCommand::FillX;
    case ElectrodeColumnY:
        return ElectrodeCommand::FillY;
    case ElectrodeColumnZ:
        return ElectrodeCommand::FillZ;
    case ElectrodeColumnTerrain:
        // Selecting the whole terrain column asks for one common value, a part of it for
        // interpolation between the ends of that part.
        return s.row1 == 1 && s.row2 == grid.rows() - 1 ? ElectrodeCommand::CommonTerrain
                                                        : ElectrodeCommand::InterpolateTerrain;
    case ElectrodeColumnType:
        return ElectrodeCommand::SetType;
    case ElectrodeColumnRemote:
        return ElectrodeCommand::ClearRemote;
    default:
        return ElectrodeCommand::None;
    }
}

bool runCommand(ElectrodeCommand command, ConverterDataset &data, Grid &grid, Prompt &prompt) {
    const RowRange rows = selectedRows(grid);
    // Rows are checked once here for every command, so a selection touching row 0 or reaching past
    // the last electrode does nothing.
    if (rows.first < 1 || static_cast<std::size_t>(rows.last) > data.electrodes.size())
        return false;
    try {
        // The result tells whether the command changed something; a cancelled box gives false.
        return runOn(command, data, grid, prompt, rows);
    } catch (const std::exception &) {
        // A number beyond range in an answer or a cell: what was already written stays.
        return true;
    }
}

namespace {

bool runOn(ElectrodeCommand command, ConverterDataset &data, Grid &grid, Prompt &prompt,
           const RowRange &rows) {
    switch (command) {
    case ElectrodeCommand::FillX:
        return fill(data, grid, prompt, ElectrodeColumnX, rows);
    case ElectrodeCommand::FillY:
        return fill(data, grid, prompt, ElectrodeColumnY, rows);
    case ElectrodeCommand::FillZ:
        return fill(data, grid, prompt, ElectrodeColumnZ, rows);
    case ElectrodeCommand::CommonTerrain:
        return commonTerrain(data, grid, prompt, rows);
    case ElectrodeCommand::InterpolateTerrain:
        return interpolateTerrain(data, grid, prompt, rows);
    case ElectrodeCommand::SetType:
        return setType(data, grid, prompt, rows);
    case ElectrodeCommand::ClearRemote:
        return clearRemote(data, grid, prompt, rows);
    // None and OpenEditor end here, as they change no electrode by themselves.
    default:
        return false;
    }
}

} // namespace

bool toggleSkip(ConverterDataset &data, Grid &grid, long &removed) {
    if (grid.col() != QuadColumnSkip || data.quads.empty() || grid.row() < 1 || grid.cols() <= QuadColumnSkip)
        return false;
    const std::string &flag = grid.text();
    // A cell without a digit would read as 0 and be taken for a quadrupole in use, so it is turned
    // away first.
    if (flag.find_first_of("0123456789") == std::string::npos)
        return false;
    const double id = readNumber(grid.text(grid.row(), QuadColumnId));
    // The limits make the index below valid: an id from 1 to the number of quadrupoles still lies
    // in that range after rounding.
    if (id < 1 || id > static_cast<double>(data.quads.size()))
        return false;
    // The row is matched by the id in its cell and not by its place in the grid, which relies on
    // quadrupole n being element n - 1.
    Quadrupole &q = data.quads[static_cast<std::size_t>(std::nearbyint(id)) - 1];
    // The old flag is evaluated before setText replaces the cell's text: 0 turns into skipped, any
    // other number into used.
    const bool skip = readNumber(flag) == 0;
    q.skip = skip ? 1 : 0;
    grid.setText(skip ? "1" : "0");
    // The caller's count of skipped quadrupoles moves by one with each toggle, so it has to match
    // the flags beforehand.
    removed += skip ? 1 : -1;
    grid.setCol(0);
    return true;
}

} // namespace conv::review
