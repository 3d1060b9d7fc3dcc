// The file formats of the import workspace's import button: the entries of "File format:", what the button
// does with each (the binary import dialog, an open dialog and a text instrument reader, or one of the two
// converter programs), and the texts it shows. The import chain (importchain.h) runs the button.
#pragma once

#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"

#include <functional>
#include <string>
#include <vector>

namespace fieldimport {

// The entries of "File format:", in list order.
const std::vector<std::string> &fileFormats();
inline constexpr const char *kBinFormat = "IRIS Syscal Bin";

// A text instrument format: its entry, the extension its file's name ends in, and the open dialog's filter.
struct TextFormat {
    const char *entry, *extension, *filter;
};
inline constexpr TextFormat kTextFormats[] = {
    {"MAE Tsv", "tsv", "Tsv (*.tsv)|*.tsv|"},
    {"PASI Txt", "txt", "Txt (*.txt)|*.txt|"},
    {"ARES Uds", "uds", "Uds (*.uds)|*.uds|"},
    {"Siber-48 csv", "csv", "csv (*.csv)|*.csv|"},
};
// A format that another program of the suite converts: its entry and the program the button starts.
struct ConverterFormat {
    const char *entry, *program;
};
inline constexpr ConverterFormat kConverterFormats[] = {
    {"ABEM file", "QuarvoAbemConverter"},
    {"AGI STG", "QuarvoStgConverter"},
};

inline constexpr const char *kDispatchSource = "cmdImport_click";
inline constexpr const char *kImportFailedText = "Error in importing data set: data-set not loaded.";
inline constexpr const char *kInvalidFormatText = "Invalid file format!";

// A text instrument reader: fills the schedule (with its file) from the file; Read, or Failed when it has
// reported why.
using TextReader = std::function<InstrumentRead(const std::string &path, TempSchedule &, ErrorLog &)>;

// The last three characters of the name, lower-cased, equal the extension.
bool hasExtension(const std::string &path, const std::string &extension);

} // namespace fieldimport
