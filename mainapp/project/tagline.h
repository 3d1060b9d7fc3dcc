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
    std::string_view text; // the whole text read, so that a refusal can name its line
    // The warning of a refused setting: the prefix, the tag and " setting.", then one naming the line.
    void refuse(const char *prefix) const;
    // The line as a refusal names it: "Line " + its number in the text read + ": " + its text.
    std::string lineName() const;
    // The words of the value as the tags read them (tokens first to last) are refused, with the tag's own
    // prefix where the engine reads the same numbers and refuses them, unless the engine reads each as the
    // same number and takes them by the key's rule. True when they were refused.
    bool refuseUnlessEngineReads(int first, int last, const char *ownPrefix) const;
    // As refuseUnlessEngineReads for words that the engine reads as plain numbers (the anomalies).
    bool refuseUnlessNumbersReadAlike(int first, int last) const;
};

// Column-format tags; false when the tag is not one of them.
bool handleFormatTag(const TagLine &line, ElecFormat &elec, DataFormat &data, TopoFormat &topo);
// Mesh, model, solver, inversion and output setting tags; false when the tag is not one of them.
bool handleSettingTag(const TagLine &line);
// What the pads' reach depends on, as held before a text is read: the five pad lists' texts (items
// kPadsXMax to kPadsZMin in order) and whether each list's outermost node lay within kMaxCoordinate, and the
// texts of the ten items that move the pads' nodes (the three cell sizes, the six foreground limits and the
// depth of investigation, in item order).
struct PadTexts {
    std::array<std::string, 5> pads;
    std::array<bool, 5> within{};
    std::array<std::string, 10> movers;
};
PadTexts padTexts(Project &project);
// After the last line: a pad list the text changed whose outermost node (the foreground's edge moved out by
// the pad's value times its axis's interior cell size) lies beyond kMaxCoordinate goes back to its text in
// `before`, with one warning naming its tag and one naming the text's last line of that tag; then each cell
// size, limit or depth the text changed that takes a list beyond that lay within before goes back likewise,
// in item order.
void refuseFarPads(Project &project, const PadTexts &before, const std::string &text, ErrorLog *log);
// A text that states anomalies of a kind replaces the anomaly rows of that kind: clears those rows (and sets
// their count to 0) for each kind the text has a "#res_anomaly" or "#ip_anomaly" line of, so that a second
// reading of the same text, or reloading a saved configuration, does not add them again.
void clearStatedAnomalies(Project &project, const std::string &text);
// Completes the three records against the settings table after the last line, its warnings to the log;
// throws ReadFailure or ConversionError on a failure that ends the reading.
void reconcileFormats(Project &project, ElecFormat &elec, DataFormat &data, TopoFormat &topo, ErrorLog *log);
