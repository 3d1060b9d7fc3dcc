#include "engine/sequence/transferoptions.h"

#include "engine/core/params.h"

bool readImportOptions(const JsonObject &o, ImportOptions &s) {
    return getText(o, "ConfigFilePath", s.ConfigFilePath) && getText(o, "ConfigFileType", s.ConfigFileType) &&
           getText(o, "ConvTablePath", s.ConvTablePath) && getUnsigned(o, "ImportLevel", s.ImportLevel);
}

bool readExportOptions(const JsonObject &o, ExportOptions &s) {
    return getText(o, "OutputFilePath", s.OutputFilePath) && getText(o, "ExportEntity", s.ExportEntity) &&
           getText(o, "ExportMethod", s.ExportMethod) && getText(o, "ExportParams", s.ExportParams);
}
