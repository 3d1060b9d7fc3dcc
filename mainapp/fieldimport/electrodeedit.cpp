/*
 * Shows the electrodes in a grid and lets the user change them there, cell by cell or over a
 * dragged range of rows. Grid row e is electrode row e; edits go to the project arrays, and the
 * cells are rewritten or the caller is told to refill the grid. A double click toggles a type or
 * remote mark, renames a cable or opens the editor on a coordinate, and the next left press or
 * double click commits the typed text. In the type number the sign marks a remote electrode, while
 * the size is 1 for borehole and 2 for surface.
 */
#include "mainapp/fieldimport/electrodeedit.h"

#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"
#include "mainapp/qc/numbertext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fieldimport {

namespace {

// Indexed by grid column: the order must match the columns that fillElectrodeTable() writes and
// the column numbers tested further down. Column 0 holds the row number.
const char *const kHeads[9] = {"",       " Cable ",        " ID ",   " x(m) ",  " y(m) ",
                               " z(m) ", " z terrain(m) ", " Type ", " Remote "};

// The grid's columns of an electrode's place: x, y, z and terrain elevation.
constexpr int kXColumn = 3, kZColumn = 5, kElevationColumn = 6;

// The place value that a place column of the grid shows.
double &placeAt(ProjectData &a, int row, int column) {
    // Returns a reference, so callers write through it as well as read. Columns 3, 4 and 5 become
    // kX, kX + 1 and kX + 2; callers must pass 3 to 6, since nothing is checked here.
    return column == kElevationColumn ? a.electrodes.elevation(row)
                                      : a.electrodes.coordinate(row, ElectrodeTable::kX + column - kXColumn);
}

std::string coordText(double v) {
    return qc::fixedText(v, 3);
}

int typeOf(const ProjectData &a, int row) {
    // A row beyond the end of the type table reads as 2, a surface electrode that is not remote.
    return a.elecType.ub() >= row ? a.elecType(row) : 2;
}

int signOf(int v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

} // namespace

// `row` is the later electrode of the failing step. The closing sentence holds because terrain()
// shows this text before it has written any row.
std::string negativeSpacingText(int row) {
    return "Unable to compute true horizontal coordinates: the elevation step between the electrodes of "
           "rows " +
           std::to_string(row - 1) + " and " + std::to_string(row) +
           " is larger than their spacing. Nothing was changed.";
}

void setElectrodeTableHeader(quarvo::Grid &grid) {
    grid.resize(1, 9);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    for (int c = 0; c < 9; ++c)
        grid.setText(0, c, kHeads[c]);
    for (int c = 6; c <= 8; ++c)
        grid.setColWidth(c, 1200);
}

void fillElectrodeTable(quarvo::Grid &grid, const ProjectData &a) {
    setElectrodeTableHeader(grid);
    grid.setRows(a.nElec + 1);
    for (int e = 1; e <= a.nElec; ++e) {
        const int cable = a.electrodes.cable(e);
        grid.setText(e, 0, qc::intText(e));
        // A cable number outside the name table gives a blank cell instead of an access beyond the
        // array.
        grid.setText(e, 1, cable >= 0 && cable <= a.cableNames.ub() ? a.cableNames(cable) : "");
        grid.setText(e, 2, qc::intText(a.electrodes.number(e)));
        grid.setText(e, 3, coordText(a.electrodes.x(e)));
        grid.setText(e, 4, coordText(a.electrodes.y(e)));
        grid.setText(e, 5, coordText(a.electrodes.z(e)));
        grid.setText(e, 6, coordText(a.electrodes.elevation(e)));
        const int type = typeOf(a, e);
        grid.setText(e, 7, std::abs(type) == 1 ? "Borehole" : "Surface");
        grid.setText(e, 8, type < 0 ? "Remote" : "");
    }
}

// The mark is recognised by its cell text, so code that writes column 8 must use exactly this
// word.
bool remoteCell(const quarvo::Grid &grid, int row) {
    return row >= 1 && row < grid.rows() && grid.cols() > 8 && grid.text(row, 8) == "Remote";
}

bool ElectrodeTableEditor::surface(int row) const {
    return std::abs(typeOf(*arrays_, row)) == 2;
}

bool ElectrodeTableEditor::singleColumn() const {
    const auto &s = grid_->selection();
    return s.col1 == s.col2;
}

int ElectrodeTableEditor::selectionEndRow() const {
    // The selection reaches from the current cell to where the pointer was dragged.
    const auto &s = grid_->selection();
    // With row 5 current and rows 2 to 5 selected, row1 is 2 and not the current row, so the far
    // end is 2. For a single cell both ends are the current row.
    return s.row1 == grid_->row() ? s.row2 : s.row1;
}

void ElectrodeTableEditor::openEditor() {
    // The cell is remembered because the grid's current cell may be another one by the time
    // commit() runs.
    editor_.open = true;
    editor_.row = grid_->row();
    editor_.col = grid_->col();
    editor_.text = grid_->text(editor_.row, editor_.col);
}

EditOutcome ElectrodeTableEditor::commit(const std::string &typed) {
    EditOutcome out;
    if (!editor_.open)
        return out;
    editor_.open = false;
    const int row = editor_.row, col = editor_.col;
    if (row < 1 || row > arrays_->nElec || col < 3 || col > 6)
        return out;
    const double value = leadingNumber(typed);
    // A text that reads as 0 is taken when it is exactly "0"; otherwise the old value stays, so
    // unreadable input does not reset a coordinate.
    const bool taken = value != 0 || typed == "0";
    const int keptRow = grid_->row();
    if (taken) {
        placeAt(*arrays_, row, col) = value;
        grid_->setText(row, col, coordText(value));
        // A surface electrode sits on the terrain, so its z and its elevation are set together;
        // for a borehole electrode the two are independent.
        if (surface(row) && (col == kZColumn || col == kElevationColumn)) {
            const int paired = col == kZColumn ? kElevationColumn : kZColumn;
            placeAt(*arrays_, row, paired) = value;
            grid_->setText(row, paired, coordText(value));
        }
    }
    // The current row stays as it was on entry, while the column goes back to the edited one.
    grid_->setCurrent(keptRow, col);
    out.coordinates = true;
    return out;
}

EditOutcome ElectrodeTableEditor::doubleClick(const std::string &typed) {
    EditOutcome out;
    if (editor_.open)
        out = commit(typed);
    // Read after the commit, which may have changed the current column.
    const int col = grid_->col(), row = grid_->row();
    const auto &s = grid_->selection();
    if (col == 2 || col == 0 || grid_->rows() < 2 || row < 1 || row > arrays_->nElec)
        return out;
    // A double click acts on one cell; ranges are handled by mouseDown().
    if (s.row1 != s.row2 || s.col1 != s.col2)
        return out;
    switch (col) {
    case 1: {
        // Just the refill mark is copied, so that a coordinates mark set by the commit above
        // survives.
        const EditOutcome renamed = renameCable();
        out.refill = renamed.refill;
        return out;
    }
    case 7:
        toggleType(row);
        return out;
    case 8:
        toggleRemote(row);
        return out;
    default:
        openEditor();
        out.editorOpened = true;
        return out;
    }
}

EditOutcome ElectrodeTableEditor::renameCable() {
    EditOutcome out;
    const std::string old = grid_->text();
    const std::string answer = prompt_->inputText("Insert NEW cable name", "MODIFY CABLE NAME", old);
    if (answer.empty() || answer == old)
        return out;
    auto &names = arrays_->cableNames;
    // The new name is compared with all cables before anything is changed, because the grid
    // identifies a cable by its name alone.
    for (int c = 1; c <= names.ub(); ++c)
        if (names(c) == answer) {
            prompt_->message(kDuplicateCableNameText, kAppTitle, quarvo::PromptStyle{});
            return out;
        }
    for (int c = 1; c <= names.ub(); ++c)
        if (names(c) == old) {
            names(c) = answer;
            // Other rows of this cable may still show the old name, so the caller has to fill the
            // grid again.
            out.refill = true;
            break;
        }
    return out;
}

void ElectrodeTableEditor::toggleType(int row) {
    if (arrays_->elecType.ub() < row)
        arrays_->elecType.redimPreserve(arrays_->nElec);
    const int old = arrays_->elecType(row);
    // The sign carries the remote mark and is kept: a remote surface electrode, -2, becomes -1 and
    // stays remote.
    const int sign = old < 0 ? -1 : 1;
    const bool toBorehole = grid_->text(row, 7) == "Surface";
    grid_->setText(row, 7, toBorehole ? "Borehole" : "Surface");
    arrays_->elecType(row) = static_cast<std::int16_t>(sign * (toBorehole ? 1 : 2));
}

void ElectrodeTableEditor::toggleRemote(int row) {
    if (arrays_->elecType.ub() < row)
        arrays_->elecType.redimPreserve(arrays_->nElec);
    // The size holds the type, so setting the sign afresh leaves the type alone: 2 becomes -2 and
    // then 2 again.
    const int magnitude = std::abs(static_cast<int>(arrays_->elecType(row)));
    if (grid_->text(row, 8) != "Remote") {
        grid_->setText(row, 8, "Remote");
        arrays_->elecType(row) = static_cast<std::int16_t>(-magnitude);
    } else {
        grid_->setText(row, 8, "");
        arrays_->elecType(row) = static_cast<std::int16_t>(magnitude);
    }
}

EditOutcome ElectrodeTableEditor::mouseDown(bool leftButton, const std::string &typed) {
    if (leftButton)
        return commit(typed);
    EditOutcome out;
    const int col = grid_->col(), row = grid_->row();
    if (col < 3 || grid_->rows() < 2 || !singleColumn() || row < 1 || row > arrays_->nElec)
        return out;
    const int end = selectionEndRow();
    if (end == row) {
        if (col <= 6) {
            openEditor(); // an open editor moves here; what was typed is dropped
            out.editorOpened = true;
        }
        return out;
    }
    // The drag may run upwards, so the rows are sorted, and they are held within the electrodes so
    // that the header row is left out.
    const int first = std::max(1, std::min(row, end));
    const int last = std::min(arrays_->nElec, std::max(row, end));
    // A range that gets past this check has at least two rows, which terrain() needs because it
    // divides by last - first.
    if (first >= last)
        return out;
    out.coordinates = rangeOperation(first, last);
    return out;
}

bool ElectrodeTableEditor::rangeOperation(int first, int last) {
    // The operations write types by index, so the type table must first reach the last electrode.
    if (arrays_->elecType.ub() < arrays_->nElec)
        arrays_->elecType.redimPreserve(arrays_->nElec);
    bool done = false;
    switch (grid_->col()) {
    case 3:
    case 4:
    case 5:
        done = startAndStep(first, last, ElectrodeTable::kX + grid_->col() - kXColumn);
        break;
    case 6:
        done = terrain(first, last);
        break;
    case 7:
        done = setTypes(first, last);
        break;
    case 8:
        done = clearRemote(first, last);
        break;
    default:
        break;
    }
    // The operations change the arrays, and the coordinate cells are refreshed from them here. A
    // cancelled prompt gives false and leaves the cells alone.
    if (done)
        writeCoordinates(first, last);
    return done;
}

bool ElectrodeTableEditor::startAndStep(int first, int last, int coordinate) {
    static const char *const kAxis[3] = {"X", "Y", "Z"};
    const std::string axis = kAxis[coordinate];
    const std::string title = "Modify " + axis + " coordinates";
    const std::string text = "Insert STARTING " + axis + " coordinate and STEP (ex. 0; " +
                             (coordinate == ElectrodeTable::kZ ? "-1" : "1") + ")";
    const std::string shown = numberText(leadingNumber(grid_->text()));
    const std::string answer =
        prompt_->inputText(text, title, shown + "; " + (coordinate == ElectrodeTable::kZ ? "-1" : "1"));
    if (answer.empty())
        return false;
    LineParser parse;
    parse.addParseChar(';');
    parse.addLine(answer);
    const int tokens = parse.tokenCount();
    // Token numbers are capped at the count, so a lone token serves as both start and step: "5"
    // gives 5, 10, 15.
    const double start = leadingNumber(parse.token(std::min(1, tokens)));
    const double step = leadingNumber(parse.token(std::min(2, tokens)));
    for (int i = first; i <= last; ++i) {
        // Computed from the start and not from the row before, so rounding errors do not build up:
        // "10; 0.5" over rows 3 to 6 gives 10, 10.5, 11, 11.5.
        const double v = start + step * (i - first);
        arrays_->electrodes.coordinate(i, coordinate) = v;
        if (coordinate == ElectrodeTable::kZ && surface(i))
            arrays_->electrodes.elevation(i) = v;
    }
    return true;
}

bool ElectrodeTableEditor::setTypes(int first, int last) {
    const std::string answer = prompt_->inputText(
        "Insert 1 to set electrodes to borehole type; 2 to surface type.", "Set type of electrodes", "1");
    if (answer.empty())
        return false;
    const double kind = leadingNumber(answer);
    if (kind != 1 && kind != 2)
        return false;
    for (int i = first; i <= last; ++i) {
        // The old sign is carried over: -2 with the answer 1 becomes -1, still remote.
        arrays_->elecType(i) =
            static_cast<std::int16_t>(signOf(arrays_->elecType(i)) * static_cast<int>(kind));
        grid_->setText(i, 7, kind == 1 ? "Borehole" : "Surface");
    }
    return true;
}

bool ElectrodeTableEditor::clearRemote(int first, int last) {
    if (prompt_->askYesNo(kRemoveRemoteText, kAppTitle, quarvo::PromptIcon::Information))
        for (int i = first; i <= last; ++i) {
            grid_->setText(i, 8, "");
            arrays_->elecType(i) =
                static_cast<std::int16_t>(std::abs(static_cast<int>(arrays_->elecType(i))));
        }
    return true;
}

bool ElectrodeTableEditor::terrain(int first, int last) {
    auto &xyz = arrays_->electrodes;
    // A selection of the whole table gets one common elevation; a part of it is interpolated
    // between its first and last row.
    if (first == 1 && last == grid_->rows() - 1) {
        const std::string answer =
            prompt_->inputText("Insert common value for terrain elevation:", "Set Z terrain elevations", "0");
        if (answer.empty())
            return false;
        const double common = leadingNumber(answer);
        for (int i = 1; i <= arrays_->nElec; ++i)
            xyz.elevation(i) = common;
        for (int i = first; i <= last; ++i)
            if (surface(i))
                xyz.z(i) = xyz.elevation(i);
        return true;
    }
    // Tells whether coordinate c stays constant along the range, within 1e-7 from row to row. The
    // negated comparison makes a NaN difference count as a change.
    auto onAxis = [&](int c) {
        for (int i = first + 1; i <= last; ++i)
            if (!(std::abs(xyz.coordinate(i, c) - xyz.coordinate(i - 1, c)) < 1e-7))
                return false;
        return true;
    };
    // One of x and y has to be constant, so the profile must run parallel to an axis.
    if (!onAxis(ElectrodeTable::kX) && !onAxis(ElectrodeTable::kY)) {
        prompt_->message(kNotAProfileText, kAppTitle, quarvo::PromptStyle{});
        return false;
    }
    const double z1 = leadingNumber(grid_->text(first, 6));
    const double z2 = leadingNumber(grid_->text(last, 6));
    const std::string question = "Limits of interpolation: Z1 = " + numberText(z1) +
                                 "m - Z2 = " + numberText(z2) +
                                 "m\r\n\r\nSelect function:\r\nUpdate x and y coordinates - 1\r\n"
                                 "True horizontal coordinates - 2";
    const std::string answer = prompt_->inputText(question, "Interpolate terrain elevation", "1");
    const double choice = leadingNumber(answer);
    if (answer.empty() || (choice != 1 && choice != 2))
        return false;

    // Everything is worked out aside: a step without a real result changes no row.
    const int n = last - first + 1;
    std::vector<double> elev(static_cast<std::size_t>(n));
    // Linear in the row number, not in distance: Z1 = 10 and Z2 = 16 over four rows give 10, 12,
    // 14, 16.
    for (int i = first; i <= last; ++i)
        elev[static_cast<std::size_t>(i - first)] = z1 + (z2 - z1) * (i - first) / (last - first);
    std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
    for (int i = first; i <= last; ++i) {
        xs[static_cast<std::size_t>(i - first)] = xyz.x(i);
        ys[static_cast<std::size_t>(i - first)] = xyz.y(i);
    }
    // The old spacing is treated as length along the slope and reduced to its horizontal part.
    // With elevations 0, 3, 6 and x = 0, 5, 10 each step becomes sqrt(25 - 9) = 4, so x ends as 0,
    // 4, 8. Choice 2 leaves x and y as they are.
    if (choice == 1) {
        for (int i = first + 1; i <= last; ++i) {
            const auto k = static_cast<std::size_t>(i - first);
            const double de = elev[k] - elev[k - 1];
            for (int c = 3; c <= 4; ++c) {
                auto &v = c == 3 ? xs : ys;
                // The spacing comes from the grid, which still shows the old positions; the work
                // vectors already hold the shifted ones for earlier rows.
                const double a = leadingNumber(grid_->text(i - 1, c));
                const double b = leadingNumber(grid_->text(i, c));
                // Skips the coordinate that does not change in this step, which keeps its value.
                if (!(std::abs(b - a) >= 1e-6))
                    continue;
                const double square = (b - a) * (b - a) - de * de;
                // An elevation step of 6 over a spacing of 5 leaves 25 - 36 = -11, which has no
                // real root. Returning here discards the work vectors with the arrays untouched.
                if (square < 0 || !std::isfinite(square)) {
                    prompt_->message(negativeSpacingText(i), kAppTitle, quarvo::PromptStyle{});
                    return false;
                }
                // Builds on the shifted position of the row before, and the sign keeps the
                // direction, so falling coordinates go on falling.
                v[k] = v[k - 1] + (a < b ? 1 : -1) * std::sqrt(square);
            }
        }
    }
    for (int i = first; i <= last; ++i) {
        const auto k = static_cast<std::size_t>(i - first);
        xyz.x(i) = xs[k];
        xyz.y(i) = ys[k];
        xyz.elevation(i) = elev[k];
        if (surface(i))
            xyz.z(i) = elev[k];
    }
    return true;
}

void ElectrodeTableEditor::writeCoordinates(int first, int last) {
    // Values are read back from the arrays, so a column changed along with the chosen one, such as
    // z after a terrain change, is shown too.
    for (int i = first; i <= last; ++i)
        for (int c = kXColumn; c <= kElevationColumn; ++c)
            grid_->setText(i, c, coordText(placeAt(*arrays_, i, c)));
}

} // namespace fieldimport
