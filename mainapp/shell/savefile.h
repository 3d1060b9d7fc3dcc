// The save dialog of the main program's commands, with the question before an existing file is replaced.
#pragma once

#include "platform/filedialog.h"
#include "platform/prompt.h"

#include <optional>
#include <string>

namespace shell {

// Shows the save dialog with the filter (and the title, when one is given; otherwise the dialog keeps its
// last), then asks "<path> already exists. Do you want to overwrite it?" ("Save as") for an existing file.
// Nothing when the user cancelled, chose no name or kept the file.
std::optional<std::string> chooseSaveFile(quarvo::Prompt &prompt, quarvo::FileDialog &dialog,
                                          const std::string &filter,
                                          const std::optional<std::string> &title = std::nullopt);

} // namespace shell
