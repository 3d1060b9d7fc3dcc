// The save dialog of the main program's commands, with the question before an existing file is replaced.
#pragma once

#include "platform/filedialog.h"
#include "platform/prompt.h"

#include <optional>
#include <string>

namespace shell {

// Shows the save dialog with the title, the filter and the proposed name, then asks "<path> already exists.
// Do you want to overwrite it?" ("Save as") for an existing file, on No when the program opened or saved
// that file before (platform/replacequestion.h). The proposal is a name of what the command saves, or none
// (the dialog then opens in the folder of its last choice): never the dialog's last choice, which is as often
// a file the program read. Nothing when the user cancelled, chose no name or kept the file; a file returned
// is noted in the dialog's record as saved.
std::optional<std::string> chooseSaveFile(quarvo::Prompt &prompt, quarvo::FileDialog &dialog,
                                          const std::string &filter, const std::string &title,
                                          const std::string &proposedName = {});

} // namespace shell
