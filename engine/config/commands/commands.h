// The configuration subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/wstring.h"

// LOADCONFIGURATION and LOADELECTRODES.
void installLoadCommands();
// LOADCONFIGURATION: the path becomes the default output base (also when the file then fails to
// load), then the file is read into the process-wide survey.
bool loadConfigurationCommand(JobContext &job, const FilePath &path);
// SAVECONFIGURATION.
void installSaveCommand();
// SAVECONFIGURATION's layout words from position `first` on: V1 and V2, the last one counting. Other
// words draw two LOG lines and are ignored.
bool readSaveConfigurationWords(JobContext &job, const WStringList &words, std::size_t first, bool &saveAsV1);
// UPDATESETTINGS and SAVEDIALOGMASK.
void installSettingsCommands();

// The settings group named by the type word of UPDATESETTINGS and SAVEDIALOGMASK.
enum SettingsGroup : std::int32_t {
    SettingsMesh = 1,
    SettingsModel = 2,
    SettingsForwardModel = 3,
    SettingsInversion = 4,
    SettingsSensitivity = 5,
};
// MESH, MODEL, FORWARDMODEL, INVERSION or SENSITIVITY as written; false for any other word.
bool readSettingsGroup(const WString &word, std::int32_t &group);
