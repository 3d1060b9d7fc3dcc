/*
 * Registers two commands whose second word names a settings group. That word is turned into a
 * group number before any work starts, and an unknown word is logged and fails the command.
 */
#include <cstdint>

#include "engine/config/commands/commands.h"
#include "engine/config/updaters.h"
#include "engine/core/files.h"
#include "engine/core/interpreter.h"
#include "engine/core/messages.h"
#include "engine/core/survey.h"

// Groups count from 1 in the order of kNames: "MODEL" is found at index 1 and gives 2. An unknown
// word returns false and leaves group as it was.
bool readSettingsGroup(const WString &word, std::int32_t &group) {
    static const char *const kNames[] = {"MESH", "MODEL", "FORWARDMODEL", "INVERSION", "SENSITIVITY"};
    // The bound must follow the length of kNames when a group is added.
    for (std::int32_t i = 0; i < 5; ++i) {
        if (word == WString(kNames[i])) {
            group = i + 1;
            return true;
        }
    }
    return false;
}

void installSettingsCommands() {
    registerCommand({"UPDATESETTINGS", 2, 2,
                     [](JobContext &job, const WStringList &words) {
                         std::int32_t group = 0;
                         if (!readSettingsGroup(words[1], group)) {
                             logError("Error: Unknown setting type");
                             return false;
                         }
                         return updateSettings(job, group, globalElectrodes(), globalDataset());
                     },
                     "Settings Correctly Updated"});
    registerCommand({"SAVEDIALOGMASK", 3, 3,
                     [](JobContext &job, const WStringList &words) {
                         std::int32_t group = 0;
                         // Checked before the path is used, so group 0 never reaches
                         // saveDialogMask().
                         if (!readSettingsGroup(words[1], group)) {
                             logError("Error: Unknown mask type");
                             return false;
                         }
                         return saveDialogMask(job, group, FilePath(words[2]));
                     },
                     "Mask Correctly Saved"});
}
