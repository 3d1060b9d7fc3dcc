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

} // namespace conv
