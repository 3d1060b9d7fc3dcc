#include "mainapp/shell/savefile.h"

#include <filesystem>
#include <system_error>

namespace shell {

std::optional<std::string> chooseSaveFile(quarvo::Prompt &prompt, quarvo::FileDialog &dialog,
                                          const std::string &filter, const std::string &title,
                                          const std::string &proposedName) {
    dialog.title = title;
    dialog.filter = filter;
    dialog.fileName = proposedName;
    const auto chosen = dialog.showSave();
    if (!chosen || chosen->empty())
        return std::nullopt;
    std::error_code error;
    if (std::filesystem::exists(*chosen, error) &&
        !prompt.askYesNo(*chosen + " already exists. Do you want to overwrite it?", "Save as",
                         quarvo::PromptIcon::Exclamation))
        return std::nullopt;
    return chosen;
}

} // namespace shell
