// One tag line as the configuration reader hands it to the tag handlers (used inside this library only).
#pragma once

#include "mainapp/project/formats.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/project.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

// A failure that ends the reading with its error result (the description is logged).
class ReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *kReaderSource = "funLoadConfiguration";

struct TagLine {
    Project &project;
    ErrorLog *log;         // where the reading's warnings go
    std::string_view line; // from the "#" to the end of the line, line end excluded
    std::string tag;       // token 1, lower-cased

    LineParser &tokens() const { return project.sharedParser; }
    int count() const { return tokens().tokenCount(); }
    std::string_view token(int t) const { return tokens().token(t); }
    double value(int t) const { return leadingNumber(token(t)); }
    void warn(const std::string &text) const { logTo(log, kWarningNumber, kReaderSource, text); }
    // The warning of a refused setting: the prefix, the tag and " setting.".
    void refuse(const char *prefix) const { warn(prefix + tag + " setting."); }
};

// Column-format tags; false when the tag is not one of them.
bool handleFormatTag(const TagLine &line, ElecFormat &elec, DataFormat &data, TopoFormat &topo);
// Mesh, model, solver, inversion and output setting tags; false when the tag is not one of them.
bool handleSettingTag(const TagLine &line);
// The five pad lists' texts, items kPadsXMax to kPadsZMin in order.
using PadTexts = std::array<std::string, 5>;
PadTexts padTexts(Project &project);
// After the last line: a pad list the text changed whose pads reach beyond kMaxCoordinate (a pad's value
// times its axis's interior cell size) goes back to its text in `before`, with one warning naming its tag.
void refuseFarPads(Project &project, const PadTexts &before, ErrorLog *log);
// A text that states anomalies of a kind replaces the anomaly rows of that kind: clears those rows (and sets
// their count to 0) for each kind the text has a "#res_anomaly" or "#ip_anomaly" line of, so that a second
// reading of the same text, or reloading a saved configuration, does not add them again.
void clearStatedAnomalies(Project &project, const std::string &text);
// Completes the three records against the settings table after the last line, its warnings to the log;
// throws ReadFailure or ConversionError on a failure that ends the reading.
void reconcileFormats(Project &project, ElecFormat &elec, DataFormat &data, TopoFormat &topo, ErrorLog *log);
