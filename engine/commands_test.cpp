#include "engine/commands.h"

#include <gtest/gtest.h>

#include "engine/core/interpreter.h"
#include "platform/handoff/handoff.h"

namespace {

// The batch manager decides that a run went through by the line its table names for the run's mode. That
// line must be the one the engine writes after the command the main program's script runs the mode with:
// a line spelled differently would turn every finished run into one that never ends.
TEST(CommandTable, EachHandedOverRunEndsWithTheLineTheBatchManagerWaitsFor) {
    installCommandTable();
    for (const handoff::ModeFiles &mode : handoff::kModes) {
        const CommandEntry *entry = findCommand(WString(mode.command));
        ASSERT_NE(entry, nullptr) << mode.command;
        EXPECT_EQ(entry->successLog, WString(mode.successLine)) << mode.command;
    }
    EXPECT_EQ(findCommand(WString(" runinversion ")), findCommand(WString("RUNINVERSION")));
    EXPECT_EQ(findCommand(WString("NOSUCHCOMMAND")), nullptr);
}

} // namespace
