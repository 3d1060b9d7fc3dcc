/*
 * Passes on a save name that the user chose and, for an existing file, agreed to replace.
 */
#include "mainapp/shell/savefile.h"

#include "platform/replacequestion.h"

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
    // Asked before the file is noted as used: the question's default button depends on that
    // record, so noting first would turn it to No.
    if (!quarvo::mayReplace(prompt, dialog, *chosen, quarvo::SavedFile::Named))
        return std::nullopt;
    dialog.noteFileUsed(*chosen); // the command writes it next
    return chosen;
}

} // namespace shell
