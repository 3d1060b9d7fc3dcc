/*
 * Sends a chosen import format one of three ways: to the question for a binary file, to a
 * converter program that is started, or to an open dialog followed by a text reader.
 * ImportChain::start picks the way by comparing the entry with the known formats and stops at the
 * first match. Both schedule ways end in the workspace passed in: the text way hands over a
 * finished schedule, the binary way lets the workspace do the import with this chain's
 * arrangement. The chain itself is const throughout.
 */
#include "mainapp/fieldimport/importchain.h"

#include "mainapp/fieldimport/textreaders.h"
#include "mainapp/project/loading.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fieldimport {

namespace {

// The system's description of why a program file cannot be started.
std::string startFailure(const std::string &path) {
    // With an error code the check does not throw; a path that cannot be examined counts as
    // missing and is reported as ENOENT.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::generic_category().message(ENOENT);
    // Tested before the access check, because a directory usually has its execute bit set and
    // would pass as startable.
    if (std::filesystem::is_directory(path, error))
        return std::generic_category().message(EISDIR);
    if (::access(path.c_str(), X_OK) != 0)
        return std::generic_category().message(errno);
    return "the system refused to start it";
}

} // namespace

ImportChain::ImportChain() : textReader(textReaderFor) {}

void ImportChain::start(const std::string &format, ImportWorkspaceModel &workspace,
                        const ChainServices &s) const {
    const std::string warning = std::string(kAppTitle) + " - Warning";
    if (format == kBinFormat) {
        if (askBinFile)
            askBinFile([this, &workspace, &s](const BinImportRequest &request) {
                // The lambda refers to the caller's services, which may be a temporary, so it must
                // run before askBinFile returns.
                return importBinFile(request, workspace, s.log, s.prompt);
            });
        return;
    }
    for (const ConverterFormat &c : kConverterFormats) {
        if (format != c.entry)
            continue;
        const std::string path = (std::filesystem::path(s.programFolder) / c.program).string();
        // The folder is passed again as the place to start in. startFailure looks at the file only
        // afterwards, hence its general text when it finds nothing wrong.
        if (!s.starter.start(path, {}, s.programFolder)) {
            const std::string text =
                "The program " + path + " cannot be started: " + startFailure(path) + ".";
            s.log.error(kDispatchSource, text);
            s.prompt.message(text, warning, quarvo::PromptIcon::Critical);
        }
        return;
    }
    for (const TextFormat &f : kTextFormats) {
        if (format != f.entry)
            continue;
        s.dialog.fileName.clear();
        s.dialog.title = "Import field data: " + format;
        s.dialog.filter = f.filter;
        const auto chosen = s.dialog.showOpen();
        if (!chosen)
            return;
        // An empty answer is excluded here so that it ends silently below instead of as an invalid
        // format.
        if (!chosen->empty() && !hasExtension(*chosen, f.extension)) {
            s.prompt.message(kInvalidFormatText, warning, quarvo::PromptIcon::Exclamation);
            return;
        }
        if (chosen->empty())
            return;
        // Several chosen files come as one text with null characters between the names; as a path
        // it ends at the first null, which leaves the folder, so it is refused here.
        if (!std::filesystem::is_regular_file(*chosen)) {
            s.prompt.message(*chosen + " not found!", kAppTitle, quarvo::PromptIcon::Critical);
            return;
        }
        // Calling an empty std::function would throw, so a chain without textReader is treated
        // like one with no reader for this format.
        const TextReader reader = textReader ? textReader(f.entry) : TextReader{};
        if (!reader) {
            s.prompt.message(kOptionNotAvailableText, warning, quarvo::PromptIcon::Exclamation);
            return;
        }
        TempSchedule schedule;
        // A reader that reports success but leaves the schedule empty counts as failed; the
        // workspace has not been touched yet.
        if (reader(*chosen, schedule, s.log) != InstrumentRead::Read || schedule.empty()) {
            s.log.error(kDispatchSource, kImportFailedText);
            s.prompt.message(kImportFailedText, warning, quarvo::PromptIcon::Critical);
            return;
        }
        schedule.file = *chosen;
        workspace.showSchedule(std::move(schedule));
        return;
    }
}

BinImportOutcome ImportChain::importBinFile(const BinImportRequest &request, ImportWorkspaceModel &workspace,
                                            ErrorLog &log, quarvo::Prompt &prompt) const {
    return workspace.importBinFile(request, arrangement, log, prompt);
}

} // namespace fieldimport
