/*
 * Sets and clears the skip flags of quadrupoles according to the panel's choice. applyFilter
 * checks the choice first and returns early when an input is missing or unusable, then collects
 * the matching indices, and sets flags last, so an early return leaves the data untouched. It only
 * ever raises flags, so successive filters add up until resetSkips clears them. One table supplies
 * both the list of criteria and the lookup by name, which keeps the two in step.
 */
#include "converters/review/filter.h"

#include "converters/core/text.h"

#include <charconv>
#include <cmath>

namespace conv::review {

namespace {

// The whole text (blanks around it aside) is one number.
bool isNumber(std::string text) {
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return false;
    text = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    const char *begin = text.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over here.
    if (*begin == '+')
        ++begin;
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
    // Parsing has to reach the end of the text, so "12abc" fails although it starts with a number;
    // a value outside the range of a double fails through `ec`.
    return ec == std::errc() && end == text.data() + text.size();
}

// A criterion of the panel: its entry, the quadrupole's value it tests and whether it tests that value's
// size.
struct FilterCriterion {
    const char *entry;
    // A pointer to member, so that one comparison loop serves all the criteria.
    double Quadrupole::*value;
    bool absolute;
};

// In the panel's list order.
constexpr FilterCriterion kFilterCriteria[] = {
    {"V", &Quadrupole::v, false},     {"abs(V)", &Quadrupole::v, true},
    {"I", &Quadrupole::i, false},     {"abs(I)", &Quadrupole::i, true},
    {"V/I", &Quadrupole::vi, false},  {"abs(V/I)", &Quadrupole::vi, true},
    {"K", &Quadrupole::k, false},     {"abs(K)", &Quadrupole::k, true},
    {"Rho", &Quadrupole::rho, false}, {"abs(Rho)", &Quadrupole::rho, true},
    {"IP", &Quadrupole::ip, false},   {"abs(IP)", &Quadrupole::ip, true},
    {"q", &Quadrupole::q, false}};

// The criterion whose entry reads `text` exactly, or none.
const FilterCriterion *criterionNamed(const std::string &text) {
    for (const FilterCriterion &criterion : kFilterCriteria)
        if (text == criterion.entry)
            return &criterion;
    return nullptr;
}

double testedValue(const Quadrupole &q, const FilterCriterion &criterion) {
    const double v = q.*criterion.value;
    return criterion.absolute ? std::fabs(v) : v;
}

// Cable and electrode must match in the same role; cable 2 in one role and electrode 5 in another
// is no match. Electrode 0 stands for the whole cable.
bool usesPole(const Quadrupole &q, int cable, int electrode) {
    for (std::size_t role = 0; role < 4; ++role)
        if (q.cable[role] == cable && (electrode == 0 || q.electrode[role] == electrode))
            return true;
    return false;
}

} // namespace

const std::vector<std::string> &criteria() {
    static const std::vector<std::string> kList = [] {
        std::vector<std::string> entries;
        for (const FilterCriterion &criterion : kFilterCriteria)
            entries.push_back(criterion.entry);
        return entries;
    }();
    return kList;
}

long skippedCount(const ConverterDataset &data) {
    long n = 0;
    // Adds up the flags themselves, so the count holds only while each flag is 0 or 1.
    for (const Quadrupole &q : data.quads)
        n += q.skip;
    return n;
}

FilterResult applyFilter(ConverterDataset &data, const FilterChoice &choice) {
    FilterResult result;
    std::vector<std::size_t> selected;
    if (choice.mode == FilterMode::ByElectrode) {
        if (choice.electrodeText == "Electrode" || choice.cableIndex == kCableHeadingEntry)
            return {FilterOutcome::ResetPanel, {}, 0};
        int electrode = 0;
        if (choice.electrodeText != "All") {
            try {
                // A text that rounds to 0 selects the whole cable, just as "All" does.
                electrode = roundToInt32(readNumber(choice.electrodeText));
            } catch (const StepError &) {
                return {FilterOutcome::Refused, "Invalid electrode number!", 0};
            }
        }
        // A cable typed instead of chosen has index -1 and selects nothing, but the result is
        // still Done with the current total.
        if (choice.cableIndex > kCableHeadingEntry)
            for (std::size_t q = 0; q < data.quads.size(); ++q)
                if (usesPole(data.quads[q], choice.cableIndex, electrode))
                    selected.push_back(q);
    } else {
        if (choice.value.empty())
            return {FilterOutcome::ResetPanel, {}, 0};
        const FilterCriterion *criterion = criterionNamed(choice.criterion);
        if (!criterion)
            return {FilterOutcome::Refused, "Invalid filtering criterion: " + choice.criterion, 0};
        if (!isNumber(choice.value))
            return {FilterOutcome::Refused, "Invalid threshold value: " + choice.value, 0};
        const double t = readNumber(choice.value);
        for (std::size_t q = 0; q < data.quads.size(); ++q) {
            const double v = testedValue(data.quads[q], *criterion);
            // "=" is exact, without tolerance. An unknown operator selects nothing and is not
            // refused, and a NaN value fails all three comparisons.
            if ((choice.op == ">" && v > t) || (choice.op == "=" && v == t) || (choice.op == "<" && v < t))
                selected.push_back(q);
        }
    }
    for (std::size_t q : selected)
        data.quads[q].skip = 1;
    // Counts the whole data set, including quadrupoles skipped by earlier filters.
    result.removed = skippedCount(data);
    return result;
}

bool resetSkips(ConverterDataset &data) {
    if (data.quads.empty())
        return false;
    for (Quadrupole &q : data.quads)
        q.skip = 0;
    return true;
}

} // namespace conv::review
