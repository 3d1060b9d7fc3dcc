// How the converters' steps tell what went wrong, and the message boxes they show.
#pragma once

#include <string>
#include <vector>

namespace conv {

// What one step of an import or a save did. A failed step has put its source and description in the
// Report it was given and left the data set as it was.
enum class StepStatus { Done, Failed };

// The last failure of a step: the procedure that met it and its description; and what a reader left
// out of a file it did read (refused lines by number, counts that differ from the file's header).
struct Report {
    std::string source;
    std::string description;
    std::vector<std::string> warnings;
    void clear() { source.clear(), description.clear(), warnings.clear(); }
};

enum class Icon { None, Exclamation, Critical, Information };

struct Notice {
    std::string text;
    std::string title;
    Icon icon = Icon::None;
};

// Where steps show their message boxes; the forms show them, tests record them.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(const Notice &notice) = 0;
};

class RecordingSink : public MessageSink {
public:
    void show(const Notice &notice) override { notices.push_back(notice); }
    std::vector<Notice> notices;
};

inline const char *const kWarningTitle = "Quarvo - Warning";
inline const char *const kProgramTitle = "Quarvo";

// Shows warning lines in one message box: the heading when there is one, the first kShown lines, then how
// many more there are. Nothing is shown for no lines.
inline void showWarnings(MessageSink &sink, const std::string &heading,
                         const std::vector<std::string> &lines) {
    constexpr std::size_t kShown = 20;
    if (lines.empty())
        return;
    std::string text = heading;
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
        text += (text.empty() ? "" : "\n") + lines[i];
    if (lines.size() > kShown)
        text += "\n... and " + std::to_string(lines.size() - kShown) + " more.";
    sink.show({text, kWarningTitle, Icon::Exclamation});
}

} // namespace conv
