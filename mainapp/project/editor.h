// The settings item editor: changes the item of the settings grid's current row, with the rules of that
// item; some items also rewrite other rows (plot bounds, model types) and project state (mesh, topography,
// imported models, IP modelling). A refused value is shown in an error box and changes nothing.
#pragma once

#include "mainapp/project/project.h"
#include "platform/prompt.h"

#include <cstdint>
#include <string>

// How an edit ended.
enum class EditResult {
    Ended,  // normally: written, refused, cancelled or nothing to do
    Failed, // an unexpected failure stopped it
};

// editSettingItem: Failed when an unexpected failure stopped it (a switch item's value that is no number, a
// column beyond the 16-bit range, ...). After a normal end the edited row and column 1 are the grid's current
// cell.
EditResult editSettingItem(Project &project, const std::string &description, quarvo::Prompt &prompt);

// The whole text, blanks around it allowed, read as one number; false when it is anything else.
bool strictNumber(const std::string &text, double &value);
