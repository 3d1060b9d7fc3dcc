#include "mainapp/fieldimport/dispatch.h"

#include "mainapp/fieldimport/arrangement.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fieldimport {

namespace {

struct TextFormat {
    const char *entry, *extension, *filter;
};
constexpr TextFormat kTextFormats[] = {
    {"MAE Tsv", "tsv", "Tsv (*.tsv)|*.tsv|"},
    {"PASI Txt", "txt", "Txt (*.txt)|*.txt|"},
    {"ARES Uds", "uds", "Uds (*.uds)|*.uds|"},
    {"Siber-48 csv", "csv", "csv (*.csv)|*.csv|"},
};
constexpr std::pair<const char *, const char *> kConverters[] = {
    {"ABEM file", "QuarvoAbemConverter"},
    {"AGI STG", "QuarvoStgConverter"},
};

} // namespace

const std::vector<std::string> &fileFormats() {
    static const std::vector<std::string> kFormats = {kBinFormat, "MAE Tsv",  "ABEM file",   "AGI STG",
                                                      "PASI Txt", "ARES Uds", "Siber-48 csv"};
    return kFormats;
}

namespace {

// The system's description of why a program file cannot be started.
std::string startFailure(const std::string &path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::generic_category().message(ENOENT);
    if (std::filesystem::is_directory(path, error))
        return std::generic_category().message(EISDIR);
    if (::access(path.c_str(), X_OK) != 0)
        return std::generic_category().message(errno);
    return "the system refused to start it";
}

} // namespace

bool hasExtension(const std::string &path, const std::string &extension) {
    return path.size() >= 3 && lowerText(path.substr(path.size() - 3)) == extension;
}

void dispatchImport(const std::string &format, DispatchServices &s) {
    const std::string warning = std::string(kAppTitle) + " - Warning";
    if (format == kBinFormat) {
        if (s.showBinDialog)
            s.showBinDialog();
        return;
    }
    for (const auto &[entry, program] : kConverters) {
        if (format != entry)
            continue;
        const std::string path = (std::filesystem::path(s.programFolder) / program).string();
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
        if (!chosen->empty() && !hasExtension(*chosen, f.extension)) {
            s.prompt.message(kInvalidFormatText, warning, quarvo::PromptIcon::Exclamation);
            return;
        }
        if (chosen->empty())
            return;
        if (!std::filesystem::is_regular_file(*chosen)) {
            s.prompt.message(*chosen + " not found!", kAppTitle, quarvo::PromptIcon::Critical);
            return;
        }
        const TextReader reader = s.textReader ? s.textReader(f.entry) : TextReader{};
        if (!reader) {
            s.prompt.message(kOptionNotAvailableText, warning, quarvo::PromptIcon::Exclamation);
            return;
        }
        TempSchedule schedule;
        if (reader(*chosen, schedule, s.log) != InstrumentRead::Read || schedule.empty()) {
            s.log.error(kDispatchSource, kImportFailedText);
            s.prompt.message(kImportFailedText, warning, quarvo::PromptIcon::Critical);
            return;
        }
        schedule.file = *chosen;
        if (s.showSchedule)
            s.showSchedule(std::move(schedule));
        return;
    }
}

} // namespace fieldimport
