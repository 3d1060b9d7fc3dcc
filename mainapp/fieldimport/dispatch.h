// The import button of the import workspace: by the chosen file format it opens the binary import dialog,
// asks for a text instrument file and runs its reader, or starts one of the two converter programs.
#pragma once

#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"
#include "platform/filedialog.h"
#include "platform/process.h"
#include "platform/prompt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fieldimport {

// The entries of "File format:", in list order.
const std::vector<std::string> &fileFormats();
inline constexpr const char *kBinFormat = "IRIS Syscal Bin";

inline constexpr const char *kDispatchSource = "cmdImport_click";
inline constexpr const char *kImportFailedText = "Error in importing data set: data-set not loaded.";
inline constexpr const char *kInvalidFormatText = "Invalid file format!";

// A text instrument reader: fills the schedule (with its file) from the file; Read, or Failed when it has
// reported why.
using TextReader = std::function<InstrumentRead(const std::string &path, TempSchedule &, ErrorLog &)>;

struct DispatchServices {
    quarvo::Prompt &prompt;
    quarvo::FileDialog &dialog;
    quarvo::ProcessStarter &starter;
    ErrorLog &log;
    std::string programFolder;
    std::function<void()> showBinDialog;
    // Readers by format entry ("MAE Tsv", "PASI Txt", "ARES Uds", "Siber-48 csv"); a missing one is refused
    // as not available.
    std::function<TextReader(const std::string &format)> textReader;
    // Shows a schedule that a text reader produced.
    std::function<void(TempSchedule &&)> showSchedule;
};

// The last three characters of the name, lower-cased, equal the extension.
bool hasExtension(const std::string &path, const std::string &extension);

// Starts the import of the format the text names; a text that is no entry does nothing.
void dispatchImport(const std::string &format, DispatchServices &services);

} // namespace fieldimport
