#include "engine/core/interpreter.h"
#include "engine/solver/commands.h"
#include "engine/solver/forward.h"

// RUNFORWARDMODEL works on the mesh in memory; when there is none, the set-up builds it from the
// current settings as GENERATEMESH does.
void installForwardCommand() {
    registerCommand({"RUNFORWARDMODEL", 1, 1,
                     [](JobContext &job, const WStringList &) { return runForwardCommand(job); },
                     "Forward Model Correctly Run"});
}
