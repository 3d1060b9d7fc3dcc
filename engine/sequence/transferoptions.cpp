/*
 * Reads the import and export records by chaining one getter per key into the caller's struct.
 */
#include "engine/sequence/transferoptions.h"

#include "engine/core/params.h"

// The chain ends at the first key that fails, leaving the fields before it already overwritten;
// reusing a record after a refused read can therefore mix old and new values.
bool readImportOptions(const JsonObject &o, ImportOptions &s) {
    return getText(o, "ConfigFilePath", s.configFilePath) && getText(o, "ConfigFileType", s.configFileType) &&
           getText(o, "ConvTablePath", s.convTablePath) && getUnsigned(o, "ImportLevel", s.importLevel);
}

bool readExportOptions(const JsonObject &o, ExportOptions &s) {
    return getText(o, "OutputFilePath", s.outputFilePath) && getText(o, "ExportEntity", s.exportEntity) &&
           getText(o, "ExportMethod", s.exportMethod) && getText(o, "ExportParams", s.exportParams);
}
