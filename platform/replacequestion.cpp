/*
 * Settles whether a save may write a path: a question is put only when something exists there, and
 * the record and kind of file choose its starting button.
 */
#include "platform/replacequestion.h"

#include <filesystem>
#include <system_error>

namespace quarvo {

PromptStyle replaceQuestionStyle(const FileDialog &record, const std::string &path, SavedFile which) {
    const PromptStyle style{PromptButtons::YesNo, PromptIcon::Exclamation};
    if (which == SavedFile::Companion || record.fileUsed(path))
        return style.startingOn(PromptAnswer::No);
    return style;
}

bool mayReplace(Prompt &prompt, const FileDialog &record, const std::string &path, SavedFile which,
                const std::string &question, const std::string &title) {
    // With an error code, a failed check gives false instead of throwing.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    return prompt.message(path + question, title, replaceQuestionStyle(record, path, which)) ==
           PromptAnswer::Yes;
}

} // namespace quarvo
