// The options of IMPORT and EXPORT, read from their parameter files.
#pragma once

#include <cstdint>

#include "engine/core/json.h"
#include "engine/core/wstring.h"

// The parameter file of IMPORT; the texts are taken as they stand.
struct ImportOptions {
    WString configFilePath, configFileType, convTablePath;
    std::uint64_t importLevel = 0;
};

// The parameter file of EXPORT; the texts are taken as they stand.
struct ExportOptions {
    WString outputFilePath, exportEntity, exportMethod, exportParams;
};

// Fill a record from the parameter file's object; every key is required (false, without a line, when
// one is missing or not a string where a text is read).
bool readImportOptions(const JsonObject &object, ImportOptions &options);
bool readExportOptions(const JsonObject &object, ExportOptions &options);
