/*
 * Keeps the progress box as coloured text runs and converts them to and from RTF. Errors and
 * progress texts both go through append, which joins text of one colour and tells the listener;
 * logError also sets the colour that later progress texts use. With saving on, appendToLog
 * rewrites the whole file from the runs after each text. toRtf and fromRtf share the colour
 * numbers and escapes, so a change to one needs the matching change in the other.
 */
#include "mainapp/shell/progresslog.h"
#include "platform/clock.h"

#include <cctype>
#include <cstdio>
#include <fstream>

namespace shell {

std::string generalDateTime() {
    return quarvo::localTimeText("%x %X");
}

// An empty clock is replaced here because calling an empty std::function in logError would throw.
ProgressLog::ProgressLog(Clock clock) : clock_(clock ? std::move(clock) : Clock(generalDateTime)) {}

// Neighbouring runs always differ in colour, since text in the last run's colour is joined to it.
// The listener gets only the new piece, not the joined run, so a view must add it to what it
// already shows.
void ProgressLog::append(const std::string &text, std::uint32_t color) {
    if (text.empty())
        return;
    if (!runs_.empty() && runs_.back().color == color)
        runs_.back().text += text;
    else
        runs_.push_back({text, color});
    if (listener_)
        listener_({text, color});
}

void ProgressLog::logError(std::int32_t number, const std::string &source, const std::string &description) {
    const bool error = isErrorNumber(number);
    // The colour is kept as well as used: progress texts after an error stay red until a warning
    // sets black again.
    color_ = error ? kRed : kBlack;
    append(clock_() + "\r\n" + (error ? "Error: " : "Warning: ") + source + ": " + description + "\r\n\r\n",
           color_);
}

void ProgressLog::appendToLog(const std::string &text) {
    append(text, color_);
    // The save comes after the append, so the file includes the new text. A failed save cannot
    // lead to another one, because logError only appends and does not save.
    if (logSaveOn_ && !saveTo(logFileName_))
        logError(kErrorNumber, "subWriteToTextBox", "The log file " + logFileName_ + " cannot be written.");
}

void ProgressLog::setLogSaving(const std::string &fileName, bool saveOn) {
    logFileName_ = fileName;
    logSaveOn_ = saveOn;
}

bool ProgressLog::saveTo(const std::string &path) const {
    // Binary mode keeps the CR LF that toRtf writes from being translated; truncation suits a file
    // that is written whole each time.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << toRtf(runs_);
    // The flush forces buffered text out before the result is taken, so that a write failure such
    // as a full disk is reported and not lost in the destructor.
    return static_cast<bool>(out.flush());
}

std::string proposedLogName(const std::string &lastFileName) {
    const std::size_t slash = lastFileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = lastFileName.substr(nameStart);
    // Dots that start the name belong to it (a hidden file).
    const std::size_t firstOther = name.find_first_not_of('.');
    // The search for the cutting dot starts after any leading dots: "/data/.line.v2" gives
    // "/data/.line.rtf". A name without a further dot is kept whole.
    const std::size_t dot = firstOther == std::string::npos ? std::string::npos : name.find('.', firstOther);
    const std::string stem = name.substr(0, dot);
    if (stem.empty())
        return {};
    return lastFileName.substr(0, nameStart) + stem + ".rtf";
}

std::string ProgressLog::text() const {
    std::string out;
    for (const auto &run : runs_)
        out += run.text;
    return out;
}

std::string toRtf(const std::vector<TextRun> &runs) {
    // The colour table begins with an empty entry, colour 0, so black is \cf1 and red is \cf2.
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n\\f0\\fs18 ";
    for (const auto &run : runs) {
        out += run.color == kRed ? "\\cf2 " : "\\cf1 ";
        for (std::size_t i = 0; i < run.text.size(); ++i) {
            // Without the unsigned cast, a byte such as 0xc3 could be negative and would print as
            // more than two hexadecimal digits.
            const unsigned char c = static_cast<unsigned char>(run.text[i]);
            if (c == '\r' && i + 1 < run.text.size() && run.text[i + 1] == '\n')
                continue; // the LF of the pair writes the paragraph end
            // A lone CR or a lone LF also becomes one paragraph end, so fromRtf returns either of
            // them as CR LF.
            if (c == '\n' || c == '\r') {
                out += "\\par\r\n";
            } else if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c >= 128 || c < 32) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\'%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += "}\r\n";
    return out;
}

std::vector<TextRun> fromRtf(const std::string &rtf) {
    std::vector<TextRun> runs;
    std::uint32_t color = kBlack;
    auto put = [&](const std::string &text) {
        if (!runs.empty() && runs.back().color == color)
            runs.back().text += text;
        else
            runs.push_back({text, color});
    };
    // skipDepth is the brace depth of the font or colour table being skipped, or -1 outside them.
    // Both tables open at depth 2, and the font entry nested at depth 3 closes without ending the
    // skip.
    int depth = 0, skipDepth = -1;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            continue;
        }
        // Raw line breaks only lay out the file; the text's own breaks come from \par.
        if (c == '\r' || c == '\n')
            continue;
        if (c == '\\' && i + 1 < rtf.size()) {
            const char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                if (skipDepth < 0)
                    put(std::string(1, next));
                ++i;
                continue;
            }
            if (next == '\'' && i + 3 < rtf.size()) {
                // Each escape restores one byte, so a UTF-8 letter written as \'c3\'a9 comes back
                // as its two bytes side by side.
                if (skipDepth < 0)
                    put(std::string(1, static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16))));
                i += 3;
                continue;
            }
            std::size_t j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const std::string word = rtf.substr(i + 1, j - i - 1);
            std::size_t k = j;
            while (k < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[k])) || rtf[k] == '-'))
                ++k;
            const std::string param = rtf.substr(j, k - j);
            // One blank after a control word belongs to the word. Further blanks are text, so a
            // run that begins with a blank keeps it after "\cf2 ".
            if (k < rtf.size() && rtf[k] == ' ')
                ++k;
            // The loop's own increment then moves to the first character after the control word.
            i = k - 1;
            if (word == "fonttbl" || word == "colortbl")
                skipDepth = depth;
            else if (word == "cf" && skipDepth < 0)
                color = param == "2" ? kRed : kBlack;
            else if (word == "par" && skipDepth < 0)
                put("\r\n");
            continue;
        }
        if (skipDepth < 0 && depth >= 1)
            put(std::string(1, c));
    }
    return runs;
}

} // namespace shell
