/*
 * Reads the two keys in turn; if the first fails, absolute keeps its value.
 */
#include "engine/solver/sensitivityoptions.h"

#include "engine/core/params.h"

bool readSensitivityOptions(const JsonObject &o, SensitivityOptions &s) {
    return getUnsignedList(o, "Sensitivity_Quad_ID", s.quadrupoleIds) &&
           getBool(o, "Sensitivity_Abs", s.absolute);
}
