// The progress box as a model: runs of text, each in one colour. The error writer appends a time-stamped
// entry in red (errors) or black (warnings); the progress writer appends text in the colour in force at the
// end of the box and, while log saving is on, saves the whole box as RTF after every text. A Qt view
// listens for appended runs.
#pragma once

#include "mainapp/project/errorlog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shell {

inline constexpr std::uint32_t kRed = 0x0000FFu; // 0x00BBGGRR
inline constexpr std::uint32_t kBlack = 0x000000u;

struct TextRun {
    std::string text;
    std::uint32_t color = kBlack;
};

// True when the number is an error (red, "Error: "): read as signed 32 bits, at least the user-error base
// plus 20000. Positive run-time numbers are errors, the program's warning number and system codes below the
// threshold are warnings.
inline bool isErrorNumber(std::int32_t number) {
    return !isWarningNumber(number);
}

class ProgressLog : public ErrorLog {
public:
    using Clock = std::function<std::string()>; // the local date and time as text
    using Listener = std::function<void(const TextRun &)>;

    explicit ProgressLog(Clock clock = {});

    // logError: the date and time, CR LF, "Error: " or "Warning: ", source, ": ", description,
    // two CR LF. The error log never saves the file: the entry reaches it with the next progress text.
    void logError(std::int32_t number, const std::string &source, const std::string &description) override;
    // appendToLog: appends the text unchanged; saves the log when saving is on. A file
    // that cannot be written is logged under "subWriteToTextBox"; the text stays in the box.
    void appendToLog(const std::string &text);
    // setLogSaving: switches log saving on (with a file name) or off.
    void setLogSaving(const std::string &fileName, bool saveOn);
    // Saves the box to the file now; false (and nothing logged) when it cannot be written.
    bool saveTo(const std::string &path) const;

    const std::vector<TextRun> &runs() const { return runs_; }
    std::string text() const;
    const std::string &logFileName() const { return logFileName_; }
    bool logSaveOn() const { return logSaveOn_; }
    void setListener(Listener listener) { listener_ = std::move(listener); }

private:
    void append(const std::string &text, std::uint32_t color);
    Clock clock_;
    Listener listener_;
    std::vector<TextRun> runs_;
    std::uint32_t color_ = kBlack;
    std::string logFileName_;
    bool logSaveOn_ = false;
};

// The log file that "Save LOG file" proposes after the dialog's last file: the same folder, the file name cut
// before its first dot, and ".rtf" ("/data/line1.v2.data" gives "/data/line1.rtf"); empty for an empty name.
std::string proposedLogName(const std::string &lastFileName);

// The box as a small RTF document: a colour table of black and red, CR LF as paragraph ends, the RTF
// specials escaped, bytes above 127 as hexadecimal escapes.
std::string toRtf(const std::vector<TextRun> &runs);
// The text and colours of an RTF document written by toRtf (paragraph ends back as CR LF).
std::vector<TextRun> fromRtf(const std::string &rtf);

// The date and time in the general form: short date, a blank, long time ("17/12/2026 14:03:05").
std::string generalDateTime();

} // namespace shell
