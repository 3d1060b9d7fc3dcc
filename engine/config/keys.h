// Storing one key line of a configuration file into the engine's settings.
#pragma once

#include "engine/core/wstring.h"

enum class KeyLineResult { Stored, Refused, Unknown };

// key: lower case, without blanks; value: the raw text after the "=" (not trimmed). Runs the key's
// value check and, when it passes, stores the value in engineSettings():
// - single column keys are stored minus 1 (-1, an absent column, stays -1);
// - model_entity_col elements are stored minus 1;
// - layer_ref: none or two numbers, a lone -1 stores the empty list; any other count is refused;
// - boundary_conds: five codes get 2 as the sixth;
// - the anomaly keys append one column to their anomaly list;
// - simple_inversion also sets simple_inversion_given;
// - mesh_type, resistivity_model_type and ip_model_type are accepted and change nothing, and so are
//   the header keys version_number and date.
// Refused: an ERR line naming the key has been written and nothing changed. Unknown: the key is not
// a setting key; nothing was written.
KeyLineResult storeKeyLine(const WString &key, const WString &value);
