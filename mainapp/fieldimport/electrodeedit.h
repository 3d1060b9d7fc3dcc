// Editing electrodes in their table: the nine-column electrode table of the import workspace and of the data
// merge window, cable renames, single coordinates through the in-cell editor, x, y or z of a run of rows from
// a start and a step, terrain elevations set to one value or interpolated along a profile (optionally turning
// along-ground distances into horizontal coordinates), electrode types and remote marks.
//
// The editor works on the electrode arrays of a ProjectData (the project's own, or a loaded file's record)
// and on the Grid that shows them; the window only places the in-cell text box and passes the clicks. Boxes
// go through the Prompt. A change is made whole or not at all: a range operation that cannot finish changes
// no row.
#pragma once

#include "mainapp/project/projectdata.h"
#include "platform/grid.h"
#include "platform/prompt.h"

#include <string>

namespace fieldimport {

inline constexpr const char *kDuplicateCableNameText = "This cable name is already used, can't duplicate it.";
inline constexpr const char *kNotAProfileText =
    "Unable to interpolate terrain elevation. The selected electrodes do not belong to a 2D profile.";
inline constexpr const char *kRemoveRemoteText = "Remove Remote flag for selected electrodes?";
// The box of a horizontal correction that has no real result between rows `row - 1` and `row`.
std::string negativeSpacingText(int row);

// The table's header row and column widths (one row, no electrode).
void setElectrodeTableHeader(quarvo::Grid &grid);
// The whole table from the arrays: one row per electrode.
void fillElectrodeTable(quarvo::Grid &grid, const ProjectData &arrays);
// Whether the remote cell of the row shows the mark (its background is the button face then).
bool remoteCell(const quarvo::Grid &grid, int row);

// What a handler did, for the window.
struct EditOutcome {
    bool editorOpened = false; // the in-cell editor is now open on editor().row, editor().col
    bool refill = false;       // cable names changed: fill the table again
    bool coordinates = false;  // an Enter in the editor or a range operation ran: K and Rho follow
};

class ElectrodeTableEditor {
public:
    struct CellEditor {
        bool open = false;
        int row = 0, col = 0;
        std::string text; // the cell's text when it opened; the window keeps what the user types
    };

    ElectrodeTableEditor(ProjectData &arrays, quarvo::Grid &grid, quarvo::Prompt &prompt)
        : arrays_(&arrays), grid_(&grid), prompt_(&prompt) {}

    const CellEditor &editor() const { return editor_; }
    // The table now shows other arrays (another file of the merge window): an open editor closes unused.
    void setArrays(ProjectData &arrays) {
        arrays_ = &arrays;
        editor_.open = false;
    }

    // A double click: commits an open editor with `typed`, then renames the cable, toggles the type or the
    // remote mark, or opens the editor, by the current column.
    EditOutcome doubleClick(const std::string &typed = {});
    // A mouse press: the left button commits an open editor with `typed`; another button opens the editor
    // on a single cell (dropping what was typed) or runs the range operation of the current column.
    EditOutcome mouseDown(bool leftButton, const std::string &typed = {});
    // Enter in the editor: the typed value is taken when it reads as a number other than 0, or is "0".
    EditOutcome commit(const std::string &typed);

private:
    bool singleColumn() const;
    int selectionEndRow() const;
    void openEditor();
    EditOutcome renameCable();
    void toggleType(int row);
    void toggleRemote(int row);
    bool rangeOperation(int first, int last);
    bool startAndStep(int first, int last, int axis); // axis: ElectrodeTable::kX, kY or kZ
    bool setTypes(int first, int last);
    bool clearRemote(int first, int last);
    bool terrain(int first, int last);
    void writeCoordinates(int first, int last);
    bool surface(int row) const;

    ProjectData *arrays_;
    quarvo::Grid *grid_;
    quarvo::Prompt *prompt_;
    CellEditor editor_;
};

} // namespace fieldimport
