/*
 * Answers questions about a run mode from its row in the shared table, so both directions of the
 * word lookup agree.
 */
#include "platform/handoff/handoff.h"

#include <algorithm>

namespace handoff {

// Each RunMode needs a row in kModes, because the search result is dereferenced directly.
const ModeFiles &modeFiles(RunMode mode) {
    return *std::find_if(kModes.begin(), kModes.end(), [mode](const ModeFiles &m) { return m.mode == mode; });
}

std::string modeWord(RunMode mode) {
    return std::string(modeFiles(mode).word);
}

std::optional<RunMode> modeFromWord(std::string_view word) {
    for (const ModeFiles &m : kModes)
        if (m.word == word)
            return m.mode;
    return std::nullopt;
}

std::string successLine(RunMode mode) {
    return std::string(modeFiles(mode).successLine);
}

} // namespace handoff
