// The core's commands, put in the engine's command table by the engine's entry.
#pragma once

// TESTCOMMAND.
void installTestCommand();
// RUNSCRIPT.
void installScriptCommand();
// SETMESSAGEPATH.
void installMessagePathCommand();
// EXPORTELECTRODES.
void installExportElectrodesCommand();
