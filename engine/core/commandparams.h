// What the interpreter makes of a command's words before it calls the handler: parameter files read
// into option records, option words, format numbers and settings-group words.
#pragma once

#include <cstdint>

#include "engine/core/jobs.h"
#include "engine/core/json.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// The parameter file of GENERATESEQUENCE; each field's key is its name.
struct SequenceOptions {
    bool ArrayType_PP = false, ArrayType_PD = false, ArrayType_DD = false, ArrayType_EqDD = false;
    bool ArrayType_Wn = false, ArrayType_Ws = false, ArrayType_Gr = false;
    IndexVector ArrayPar_A; // unsigned values
    IndexVector ArrayPar_N; // signed values
    std::uint64_t ArrayPar_TXIncr = 0;
    bool ModeDir_Hor = false, ModeDir_Vert = false, ModeDir_Diag1 = false, ModeDir_Diag2 = false;
    bool ModeCable_TX_CC = false, ModeCable_TX_XC = false, ModeCable_RX_CC = false, ModeCable_RX_XC = false;
    ByteVector ModeCable_TXs, ModeCable_RXs;
    bool ModeCable_OptimElName = false;
    double Filter_Kmin = -1, Filter_Kmax = -1;
    bool CreateReciprocals = false;
    // Lets the transmit/receive check try a failing quadrupole as its reciprocal; no key sets it.
    bool tryReciprocal = false;
};

// The parameter file of GENERATESENSITIVITY.
struct SensitivityOptions {
    IndexVector Sensitivity_Quad_ID;
    bool Sensitivity_Abs = false;
};

// The parameter file of IMPORT; the texts are taken as they stand.
struct ImportOptions {
    WString ConfigFilePath, ConfigFileType, ConvTablePath;
    std::uint64_t ImportLevel = 0;
};

// The parameter file of EXPORT; the texts are taken as they stand.
struct ExportOptions {
    WString OutputFilePath, ExportEntity, ExportMethod, ExportParams;
};

// The settings group named by the type word of UPDATESETTINGS and SAVEDIALOGMASK.
enum SettingsGroup : std::int32_t {
    SettingsMesh = 1,
    SettingsModel = 2,
    SettingsForwardModel = 3,
    SettingsInversion = 4,
    SettingsSensitivity = 5,
};

// The option words of SAVEMESH.
struct SaveMeshOptions {
    bool foregroundOnly = false;
    std::int32_t meshFileFormat = 0; // 0 VWER, 1 EVS, 2 PLY
    WStringList meshContentWords;    // BIN, TXT, TXT2, RES, IP and BOUNDS in the order given
};

// Reads the parameter file named by a command word into one object; on failure the console line
// "Can't load the file: " and the normalised path.
bool readParameterFile(const WString &pathWord, JsonObject &object);
// Fill a record from an object; every key is required (false, without a line, when one is missing
// or of a kind its getter does not take).
bool readSequenceOptions(const JsonObject &object, SequenceOptions &options);
bool readSensitivityOptions(const JsonObject &object, SensitivityOptions &options);
bool readImportOptions(const JsonObject &object, ImportOptions &options);
bool readExportOptions(const JsonObject &object, ExportOptions &options);

// Option words from position `first` on: SAVECONFIGURATION's V1 and V2, SAVEMESH's FULL, FORE,
// VWER, EVS, PLY and content words. Other words draw two LOG lines and are ignored.
bool readSaveConfigurationWords(JobContext &job, const WStringList &words, std::size_t first, bool &saveAsV1);
bool readSaveMeshWords(JobContext &job, const WStringList &words, std::size_t first,
                       SaveMeshOptions &options);
// SAVESEQUENCE's format number; "Error: Bad Parameter" when it is no unsigned number.
bool readSequenceFormat(const WString &word, std::uint64_t &format);
// MESH, MODEL, FORWARDMODEL, INVERSION or SENSITIVITY as written; false for any other word.
bool readSettingsGroup(const WString &word, std::int32_t &group);
