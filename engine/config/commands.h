// The configuration subsystem's commands, put in the engine's command table by the engine's entry.
#pragma once

// LOADCONFIGURATION and LOADELECTRODES.
void installLoadCommands();
// SAVECONFIGURATION.
void installSaveCommand();
// UPDATESETTINGS and SAVEDIALOGMASK.
void installSettingsCommands();
