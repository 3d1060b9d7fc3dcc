// The question a save asks before it replaces a file that exists, and what Enter answers to it.
//
// A save that would replace a file this program opened or saved since it started (the file dialog's record,
// filedialog.h), or a file it writes beside the one the user named, asks with its box on No: two Enters
// after a proposal never replace a file the user is working with or did not name. Any other existing file
// gets the box on Yes, as before.
#pragma once

#include "platform/filedialog.h"
#include "platform/prompt.h"

#include <string>

namespace quarvo {

// Which file of a save is in the way: the one the user named in the save dialog, or one the save writes
// beside it under a name of its own.
enum class SavedFile { Named, Companion };

// Yes and No with the exclamation icon, starting on No for a file of the record or a companion.
PromptStyle replaceQuestionStyle(const FileDialog &record, const std::string &path, SavedFile which);

// Whether the save may write `path`: true when no file is there, else the user's answer to `path` followed
// by `question`, titled `title`.
bool mayReplace(Prompt &prompt, const FileDialog &record, const std::string &path, SavedFile which,
                const std::string &question = " already exists. Do you want to overwrite it?",
                const std::string &title = "Save as");

} // namespace quarvo
