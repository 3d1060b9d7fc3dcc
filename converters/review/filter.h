// The removal panel: skip every quadrupole that uses an electrode (or any electrode of a cable), or whose
// measured or derived value compares in a chosen way with a threshold; and un-skip everything.
#pragma once

#include "converters/core/dataset.h"

#include <string>
#include <vector>

namespace conv::review {

// The panel's two options: "Elect." and "Meas.".
enum class FilterMode { ByElectrode, ByMeasurement };

// The cable box lists "cable" and then every cable in cable-number order, so the position of a chosen entry
// past the first is its cable number.
inline constexpr int kCableHeadingEntry = 0; // "cable"
inline constexpr int kNoCableEntry = -1;     // the box's text was typed rather than chosen

struct FilterChoice {
    FilterMode mode = FilterMode::ByElectrode;
    std::string cableText;          // the cable box's text
    int cableIndex = kNoCableEntry; // its chosen entry's position
    std::string electrodeText;      // the electrode box's text
    std::string criterion = "V";
    std::string op = ">";
    std::string value;
};

enum class FilterOutcome {
    Done,       // flags set; the counters show the new totals
    ResetPanel, // an input is missing: the panel's boxes go back to their defaults, nothing removed
    Refused     // a criterion or threshold that cannot be used: message shown, nothing removed
};

struct FilterResult {
    FilterOutcome outcome = FilterOutcome::Done;
    std::string message; // for Refused
    long removed = 0;    // total of skipped quadrupoles after a Done
};

// The thirteen criteria of the panel, in list order.
const std::vector<std::string> &criteria();

FilterResult applyFilter(ConverterDataset &data, const FilterChoice &choice);
// Every skip flag back to 0; returns false when there are no quadrupoles.
bool resetSkips(ConverterDataset &data);
long skippedCount(const ConverterDataset &data);

} // namespace conv::review
