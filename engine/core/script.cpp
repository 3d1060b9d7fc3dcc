#include <cstddef>

#include "engine/core/files.h"
#include "engine/core/interpreter.h"
#include "engine/core/messages.h"

namespace {

// Scripts that run themselves would otherwise nest without end.
constexpr int kMaxScriptDepth = 64;
int scriptDepth = 0;

struct DepthGuard {
    DepthGuard() { ++scriptDepth; }
    ~DepthGuard() { --scriptDepth; }
};

// The words of a script line; false for a line that does not run (empty, or a comment).
bool scriptLineWords(const WString &text, WStringList &words) {
    WString line = text;
    line.trim(blankSet());
    if (line.isEmpty() || line.startsWith(u'#'))
        return false;
    tokenizeCommandLine(line, words);
    return true;
}

// After a command that failed but kept its result: the lines from `first` on that save results run, the
// others are skipped, until one of them fails.
void saveKeptResult(const WStringList &lines, std::size_t first, JobContextList &children) {
    for (std::size_t i = first; i < lines.count(); ++i) {
        WStringList lineWords;
        if (!scriptLineWords(lines[i], lineWords) || lineWords.isEmpty() || !savesResults(lineWords[0]))
            continue;
        if (!executeCommand(lineWords, children[i]) || !children[i].markComplete())
            return;
    }
}

} // namespace

bool runScript(JobContext &job, const WStringList &words) {
    FilePath path(words[1]);
    WStringList lines;
    if (!readTextLines(lines, path)) {
        printConsole(WString("Can't load the file: ") + path.text());
        return false;
    }
    if (scriptDepth >= kMaxScriptDepth) {
        logError("Error: Too many nested scripts");
        return false;
    }
    DepthGuard depth;

    JobContextList children;
    if (!children.allocate(lines.count())) {
        return failJob(job, msg::kMemory);
    }
    for (std::size_t i = 0; i < lines.count(); ++i)
        if (!children[i].attachTo(job, 1.0))
            return false;

    for (std::size_t i = 0; i < lines.count(); ++i) {
        WStringList lineWords;
        if (!scriptLineWords(lines[i], lineWords))
            continue;
        // A line that yields no word (a lone quote mark) fails like any other bad line.
        if (!executeCommand(lineWords, children[i]) || lineWords.isEmpty()) {
            if (takeKeptResultOfFailedCommand()) {
                saveKeptResult(lines, i + 1, children);
                // The run has failed all the same: its progress ends as that of every failed run.
                job.cancel();
            }
            logError("Script Finished (error)");
            return false;
        }
        if (!children[i].markComplete())
            return false;
    }
    return true;
}

bool tokenizeCommandLine(const WString &line, WStringList &words) {
    const std::u16string &u = line.units();
    bool open = false;
    char16_t mark = 0; // the quoting mark of the open word, 0 for an unquoted word
    bool doubled = false;
    WString word;
    auto isQuote = [](char16_t c) { return c == u'\'' || c == u'"'; };
    auto isSeparator = [](char16_t c) { return c == u' ' || c == u'\t'; };
    for (std::size_t i = 0; i < u.size(); ++i) {
        char16_t c = u[i];
        if (!open) {
            if (isSeparator(c))
                continue;
            open = true;
            word = WString();
            if (isQuote(c)) {
                mark = c;
            } else {
                mark = 0;
                word.appendChar(c);
            }
        } else if (mark == 0) {
            if (isSeparator(c)) {
                words.append(word);
                open = false;
            } else {
                word.appendChar(c);
            }
        } else if (!isQuote(c)) {
            word.appendChar(c);
        } else if (doubled) {
            doubled = false;
            word.appendChar(c);
        } else if (i + 1 < u.size() && u[i + 1] == c) {
            doubled = true;
        } else {
            words.append(word);
            open = false;
        }
    }
    if (open && !word.isEmpty())
        words.append(word);
    return true;
}
