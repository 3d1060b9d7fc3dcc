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
    if (*begin == '+')
        ++begin;
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size();
}

// The tested value of criterion `index` (list order) for one quadrupole.
double valueOf(const Quadrupole &q, std::size_t index) {
    const double values[] = {q.v, q.i, q.vi, q.k, q.rho, q.ip};
    if (index == 12)
        return q.q;
    const double v = values[index / 2];
    return index % 2 == 1 ? std::fabs(v) : v;
}

bool usesPole(const Quadrupole &q, int cable, int electrode) {
    for (std::size_t role = 0; role < 4; ++role)
        if (q.cable[role] == cable && (electrode == 0 || q.electrode[role] == electrode))
            return true;
    return false;
}

} // namespace

const std::vector<std::string> &criteria() {
    static const std::vector<std::string> kList{"V",        "abs(V)",  "I",      "abs(I)", "V/I",
                                                "abs(V/I)", "K",       "abs(K)", "Rho",    "abs(Rho)",
                                                "IP",       "abs(IP)", "q"};
    return kList;
}

long skippedCount(const ConverterDataset &data) {
    long n = 0;
    for (const Quadrupole &q : data.quads)
        n += q.skip;
    return n;
}

FilterResult applyFilter(ConverterDataset &data, const FilterChoice &choice) {
    FilterResult result;
    std::vector<std::size_t> selected;
    if (choice.byElectrode) {
        if (choice.electrodeText == "Electrode" || choice.cableIndex == 0)
            return {FilterOutcome::ResetPanel, {}, 0};
        int electrode = 0;
        if (choice.electrodeText != "All") {
            try {
                electrode = roundToInt32(readNumber(choice.electrodeText));
            } catch (const StepError &) {
                return {FilterOutcome::Refused, "Invalid electrode number!", 0};
            }
        }
        if (choice.cableIndex > 0)
            for (std::size_t q = 0; q < data.quads.size(); ++q)
                if (usesPole(data.quads[q], choice.cableIndex, electrode))
                    selected.push_back(q);
    } else {
        if (choice.value.empty())
            return {FilterOutcome::ResetPanel, {}, 0};
        const auto &list = criteria();
        std::size_t index = 0;
        while (index < list.size() && list[index] != choice.criterion)
            ++index;
        if (index == list.size())
            return {FilterOutcome::Refused, "Invalid filtering criterion: " + choice.criterion, 0};
        if (!isNumber(choice.value))
            return {FilterOutcome::Refused, "Invalid threshold value: " + choice.value, 0};
        const double t = readNumber(choice.value);
        for (std::size_t q = 0; q < data.quads.size(); ++q) {
            const double v = valueOf(data.quads[q], index);
            if ((choice.op == ">" && v > t) || (choice.op == "=" && v == t) || (choice.op == "<" && v < t))
                selected.push_back(q);
        }
    }
    for (std::size_t q : selected)
        data.quads[q].skip = 1;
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
