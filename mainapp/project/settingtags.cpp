// The setting tags: each checks its values, forms the item's value text and writes it into the settings grid,
// or raises one warning (followed by one naming the line, where the engine would read the value otherwise or
// refuse it) and changes nothing.
#include "mainapp/project/enginerules.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/tagline.h"
#include "mainapp/project/vectors.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

// The bound that the main program sets on a setting beyond the engine's rule of its key.
enum class OwnBound {
    None,
    BelowOne,   // below 1 (a roughness factor)
    Coordinate, // a position: within the bound of the survey's coordinates
};
enum class Stored { Token, Number, Whole };

struct SingleTag {
    int item;
    OwnBound own;
    const char *prefix;
    Stored stored;
    std::optional<keyrules::ValueRule> rule = std::nullopt; // the engine's rule of the tag's key
};

constexpr const char *kOnlyPositive = "Only positive values allowed for ";
constexpr const char *kOnlyAbove0 = "Only >0 values allowed for ";
constexpr const char *kOnlyAtLeast0 = "Only >=0 values allowed for ";
constexpr const char *kOnly1And2 = "Only 1 and 2 values allowed for ";
constexpr const char *kOnly1Or2 = "Only 1 or 2 value allowed for ";
constexpr const char *kNoNumber = keyrules::refusalWords(keyrules::Refusal::NoNumericValue).reader;
constexpr const char *kOnlyWhole = keyrules::refusalWords(keyrules::Refusal::WholeOnly).reader;
// The foreground's limits are positions: within the bound of the survey's coordinates (kMaxCoordinate).
constexpr const char *kOnlyWithinBound = "Only values within +/-10000000 m allowed for ";
static_assert(kMaxCoordinate == 1e7, "the refusal of a far foreground limit names the bound");

// The engine's rule of a tag's key (the tag in lower case, with its "#").
std::optional<keyrules::ValueRule> ruleOfTag(std::string_view tag) {
    return keyrules::valueRuleOfKey(tag.substr(1));
}

// The single settings: each is checked by the engine's rule of its key (omega strictly inside 0..2, a
// background IP above 0, counts above 0, noise constants above 0, ...), so that a value the engine would
// refuse for the same key is refused here, and by the main program's own bound where it sets one.
const std::unordered_map<std::string, SingleTag> &singleTags() {
    static const std::unordered_map<std::string, SingleTag> kTags = [] {
        std::unordered_map<std::string, SingleTag> tags = {
            {"#dim_grid_x", {34, OwnBound::None, kOnlyPositive, Stored::Token}},
            {"#dim_grid_y", {35, OwnBound::None, kOnlyPositive, Stored::Token}},
            {"#dim_grid_z", {36, OwnBound::None, kOnlyPositive, Stored::Token}},
            {"#foreground_x_min", {37, OwnBound::Coordinate, kOnlyWithinBound, Stored::Token}},
            {"#foreground_x_max", {38, OwnBound::Coordinate, kOnlyWithinBound, Stored::Token}},
            {"#foreground_y_min", {39, OwnBound::Coordinate, kOnlyWithinBound, Stored::Token}},
            {"#foreground_y_max", {40, OwnBound::Coordinate, kOnlyWithinBound, Stored::Token}},
            {"#foreground_z_min", {41, OwnBound::Coordinate, kOnlyWithinBound, Stored::Token}},
            {"#foreground_z_max", {42, OwnBound::Coordinate, kOnlyWithinBound, Stored::Token}},
            {"#flat_grid", {48, OwnBound::None, kOnly1And2, Stored::Number}},
            {"#use_elec_in_topography", {49, OwnBound::None, kOnly1And2, Stored::Number}},
            {"#update_z_surface_electrodes", {50, OwnBound::None, kOnly1And2, Stored::Number}},
            {"#flat_z_bottom", {51, OwnBound::None, kOnly1And2, Stored::Number}},
            {"#depth_of_investigation", {52, OwnBound::None, kOnlyPositive, Stored::Token}},
            {"#adapt_grid_to_electrodes", {53, OwnBound::None, kOnly1And2, Stored::Token}},
            {"#add_anomalies_to_flat_grid", {63, OwnBound::None, kOnly1And2, Stored::Number}},
            {"#background_res", {56, OwnBound::None, kOnlyPositive, Stored::Token}},
            {"#background_ip", {60, OwnBound::None, kOnlyAbove0, Stored::Token}},
            {"#forw_ssor_omega",
             {66, OwnBound::None, keyrules::refusalWords(keyrules::Refusal::RelaxationRange).reader,
              Stored::Token}},
            {"#forw_tolerance", {67, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#forw_max_iterations", {68, OwnBound::None, kOnlyAbove0, Stored::Whole}},
            {"#skip_tx_electrodes_with_no_rx", {69, OwnBound::None, kOnly1Or2, Stored::Token}},
            {"#model_ip", {70, OwnBound::None, kOnly1Or2, Stored::Token}},
            {"#constrain_to_starting", {73, OwnBound::None, kOnly1Or2, Stored::Token}},
            {"#constrain_to_ref", {74, OwnBound::None, kOnly1Or2, Stored::Token}},
            {"#max_num_iterations_rho", {75, OwnBound::None, kOnlyAtLeast0, Stored::Whole}},
            {"#max_num_iterations_ip", {76, OwnBound::None, kOnlyAtLeast0, Stored::Whole}},
            {"#max_internal_pcg_rho", {77, OwnBound::None, kOnlyAbove0, Stored::Whole}},
            {"#max_internal_pcg_ip", {78, OwnBound::None, kOnlyAbove0, Stored::Whole}},
            {"#inv_pcg_tolerance_rho", {79, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#inv_pcg_tolerance_ip", {80, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#optimal_rough_factor_rho",
             {81, OwnBound::BelowOne, "Only positive and <1 values allowed for ", Stored::Number}},
            {"#optimal_rough_factor_ip",
             {82, OwnBound::BelowOne, "Only positive and <1 values allowed for ", Stored::Number}},
            {"#rough_multiplier_rho", {83, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#rough_multiplier_ip", {84, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#initial_rough_rho", {85, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#initial_rough_ip", {86, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#x_rough_weight", {87, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#y_rough_weight", {88, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#z_rough_weight", {89, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#res_noise_percent", {91, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#res_noise_constant", {92, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#ip_noise_percent", {93, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#ip_noise_constant", {94, OwnBound::None, kOnlyAbove0, Stored::Number}},
            {"#use_robust_inv", {95, OwnBound::None, kOnly1Or2, Stored::Number}},
            {"#reweight_iterations_rho", {96, OwnBound::None, kOnlyAbove0, Stored::Whole}},
            {"#reweight_iterations_ip", {97, OwnBound::None, kOnlyAbove0, Stored::Whole}},
            {"#save_iterations", {100, OwnBound::None, kOnly1Or2, Stored::Number}},
            {"#save_full_mesh", {101, OwnBound::None, kOnly1Or2, Stored::Number}},
            {"#pc_num_core", {102, OwnBound::None, kOnlyPositive, Stored::Token}},
        };
        for (auto &[tag, single] : tags)
            single.rule = ruleOfTag(tag);
        return tags;
    }();
    return kTags;
}

// A count (iterations, passes, threads): the engine takes it whole or not at all.
bool isCount(const SingleTag &single) {
    return single.rule == keyrules::ValueRule::PositiveInteger ||
           single.rule == keyrules::ValueRule::NonNegativeInteger;
}

// The bound of the engine's rule and the main program's own; a count's wholeness comes before.
bool passes(const SingleTag &single, double v) {
    if (single.rule && keyrules::boundRefusal(*single.rule, v))
        return false;
    switch (single.own) {
    case OwnBound::None:
        return true;
    case OwnBound::BelowOne:
        return v < 1;
    case OwnBound::Coordinate:
        return withinCoordinateBound(v);
    }
    return false;
}

} // namespace

bool settingIsCount(int k) {
    for (const auto &[tag, single] : singleTags())
        if (single.item == k)
            return isCount(single);
    return false;
}

bool settingValueAccepted(int k, double value) {
    static const std::unordered_map<int, const SingleTag *> kByItem = [] {
        std::unordered_map<int, const SingleTag *> m;
        for (const auto &[tag, single] : singleTags())
            m.emplace(single.item, &single);
        return m;
    }();
    const auto found = kByItem.find(k);
    if (found == kByItem.end())
        return true;
    const SingleTag &single = *found->second;
    return (!isCount(single) || isWholeCount(value)) && passes(single, value);
}

namespace {

std::vector<std::string_view> tokenWords(const TagLine &line, int first, int last) {
    std::vector<std::string_view> words;
    for (int t = first; t <= last && t <= line.count(); ++t)
        words.push_back(line.token(t));
    return words;
}

} // namespace

std::string TagLine::lineName() const {
    const bool within =
        !text.empty() && line.data() >= text.data() && line.data() <= text.data() + text.size();
    if (!within)
        return "Line: " + std::string(line);
    const auto before = text.substr(0, static_cast<std::size_t>(line.data() - text.data()));
    const auto number = std::count(before.begin(), before.end(), '\n') + 1;
    return "Line " + std::to_string(number) + ": " + std::string(line);
}

void TagLine::refuse(const char *prefix) const {
    warn(prefix + tag + " setting.");
    warn(lineName());
}

bool TagLine::refuseUnlessEngineReads(int first, int last, const char *ownPrefix) const {
    const EngineVerdict verdict = engineReadingOfWords(tag, tokenWords(*this, first, last));
    if (!verdict.refusal)
        return false;
    const char *words = keyrules::refusalWords(*verdict.refusal).reader;
    refuse(words ? words : ownPrefix);
    return true;
}

bool TagLine::refuseUnlessNumbersReadAlike(int first, int last) const {
    for (std::string_view word : tokenWords(*this, first, last))
        if (!numberReadAlike(word)) {
            refuse(kNoNumber);
            return true;
        }
    return false;
}

namespace {

void modelIP(const TagLine &line, double v) {
    Project &p = line.project;
    IPCheckBox *box = p.isDataInversion() ? p.chkIPInv : p.chkIPFw;
    const bool ticked = v == 1;
    if (box)
        box->setTicked(ticked);
    p.modelIp = ticked;
}

// The type tags keep the rest of the line after the tag and its separator, trimmed, so that writing and
// reading a file again gives the same text.
void typeTag(const TagLine &line, int k) {
    const std::size_t skip = line.token(1).size() + 1;
    std::string_view rest = skip < line.line.size() ? line.line.substr(skip) : std::string_view();
    const auto first = rest.find_first_not_of(" \t");
    rest = first == std::string_view::npos ? std::string_view()
                                           : rest.substr(first, rest.find_last_not_of(" \t") - first + 1);
    setSettingValue(line.project, k, std::string(rest));
}

// A blank-led list of the tokens 2..n, every value a whole number of at least 0; false (with the warning)
// otherwise.
bool nonNegativeList(const TagLine &line, std::string &text) {
    for (int t = 2; t <= line.count(); ++t) {
        if (!isWholeCount(line.value(t))) {
            line.refuse(kOnlyWhole);
            return false;
        }
        if (!withinRuleOfKey(line.tag, line.value(t))) {
            line.refuse(kOnlyPositive);
            return false;
        }
        text += " ";
        text += line.token(t);
    }
    return true;
}

// "-X +X -Y +Y -Z +Z" limits of an anomaly: lower limits as number text, upper limits as written.
bool anomalyLimits(const TagLine &line, std::string &text) {
    for (int t = 2; t <= 6; t += 2) {
        const double lo = line.value(t), hi = line.value(t + 1);
        if (hi < lo) {
            line.refuse("Bad limits or negative anomaly for ");
            return false;
        }
        text += " " + numberText(lo) + " ";
        text += line.token(t + 1);
    }
    return true;
}

void addAnomalyRow(Project &p, int countItem, int rowItem, const std::string &text) {
    const int countRow = findSettingRow(p, p.tables.itemDescription(countItem), 1);
    quarvo::Grid &grid = p.grid();
    grid.setRow(countRow);
    const double count = leadingNumber(grid.text()) + 1;
    grid.setText(numberText(count));
    const int row = toInt32(countRow + count);
    grid.insertRow(row, {p.tables.itemDescription(rowItem)});
    grid.setCurrent(row, 1);
    grid.setText(text);
}

void clearAnomalyRows(Project &p, int countItem, int rowItem) {
    const int countRow = findSettingRow(p, p.tables.itemDescription(countItem), 1);
    if (countRow == 0)
        return;
    quarvo::Grid &grid = p.grid();
    while (countRow + 1 < grid.rows() && grid.text(countRow + 1, 0) == p.tables.itemDescription(rowItem))
        grid.removeRow(countRow + 1);
    grid.setCurrent(countRow, 1);
    grid.setText("0");
}

void resAnomaly(const TagLine &line) {
    if (line.count() < 8)
        return line.refuse("Not enough arguments for ");
    if (line.refuseUnlessNumbersReadAlike(2, line.count()))
        return;
    std::string text;
    if (!anomalyLimits(line, text))
        return;
    if (!(line.value(8) > 0))
        return line.refuse("Bad limits or negative anomaly for ");
    text += " ";
    text += line.token(8);
    if (line.count() == 9) {
        if (!(line.value(9) > 0))
            return line.refuse("Bad limits or negative Radius for ");
        // The engine takes a radius only for a borehole: limits that extend along exactly one axis.
        keyrules::AnomalyLimits limits{};
        for (int t = 2; t <= 7; ++t)
            limits[static_cast<std::size_t>(t - 2)] = line.value(t);
        if (keyrules::radiusRefusal(limits, line.value(9)))
            return line.refuse("Only 1D borehole allowed for ");
        text += " ";
        text += line.token(9);
    }
    addAnomalyRow(line.project, item::kResAnomalyCount, item::kResAnomaly, text);
}

void ipAnomaly(const TagLine &line) {
    if (line.count() < 8)
        return line.refuse("Not enough arguments for ");
    if (line.refuseUnlessNumbersReadAlike(2, line.count()))
        return;
    std::string text;
    if (!anomalyLimits(line, text))
        return;
    if (!(line.value(8) >= 0))
        return line.refuse("Bad limits or negative anomaly for ");
    text += " ";
    text += line.token(8);
    addAnomalyRow(line.project, item::kIpAnomalyCount, item::kIpAnomaly, text);
}

void boundaryConds(const TagLine &line) {
    if (line.count() < 6)
        return line.refuse("Not enough arguments for ");
    std::string text;
    for (int t = 2; t <= line.count(); ++t) {
        const double v = line.value(t);
        if (!isWholeCount(v) || !withinRuleOfKey(line.tag, v))
            return line.refuse("Only 0,1 and 2 values allowed for ");
        text += " ";
        text += line.token(t);
    }
    if (!line.refuseUnlessEngineReads(2, line.count(), "Only 0,1 and 2 values allowed for "))
        setSettingValue(line.project, item::kBoundaryConds, text);
}

// Five values: -X +X -Y +Y and a depth; six: -X +X -Y +Y -Z +Z. More values are refused, since no reader of
// the item knows what to do with them.
void plotBounds(const TagLine &line) {
    const int n = line.count();
    if (n < 6 || n > 7)
        return line.refuse("Invalid number of arguments ");
    std::string text;
    for (int t = 2; t <= 6; t += 2) {
        const int second = t + 1 <= n ? t + 1 : t;
        const double lo = line.value(t), hi = line.value(second);
        if (hi < lo)
            return line.refuse("Bad limits for ");
        text += " " + numberText(lo);
        if (second != t) {
            text += " ";
            text += line.token(second);
        }
    }
    if (!line.refuseUnlessEngineReads(2, n, "Bad limits for "))
        setSettingValue(line.project, item::kPlotBounds, text);
}

void simpleInversion(const TagLine &line) {
    const double v = line.value(2);
    if (!withinRuleOfKey(line.tag, v))
        return line.refuse(kOnly1Or2);
    if (line.refuseUnlessEngineReads(2, 2, kOnly1Or2))
        return;
    setSettingValue(line.project, item::kRoughTrials, v == 1 ? "4 1 " : "4");
}

} // namespace

int padCellItem(int padItem) {
    return padItem <= item::kPadsXMin   ? item::kCellX
           : padItem <= item::kPadsYMax ? item::kCellY
                                        : item::kCellZ;
}

bool zAxisFromMinimum(Project &project) {
    return leadingNumber(settingValue(project, item::kFlatGrid)) == 1 ||
           leadingNumber(settingValue(project, item::kFlatBottom)) == 1;
}

double zFillBottom(Project &project) {
    if (zAxisFromMinimum(project))
        return leadingNumber(settingValue(project, item::kZMin));
    return leadingNumber(settingValue(project, item::kZMax)) -
           leadingNumber(settingValue(project, item::kDepthOfInvestigation));
}

double padEdge(Project &project, int padItem) {
    switch (padItem) {
    case item::kPadsXMax:
        return leadingNumber(settingValue(project, item::kXMax));
    case item::kPadsXMin:
        return leadingNumber(settingValue(project, item::kXMin));
    case item::kPadsYMin:
        return leadingNumber(settingValue(project, item::kYMin));
    case item::kPadsYMax:
        return leadingNumber(settingValue(project, item::kYMax));
    default:
        return zFillBottom(project);
    }
}

bool padNodesWithin(int padItem, const Array1<double> &pads, double cell, double edge) {
    const double direction = padItem == item::kPadsXMax || padItem == item::kPadsYMax ? 1.0 : -1.0;
    for (int i = 1; i <= pads.ub(); ++i)
        if (!withinCoordinateBound(edge + direction * (pads(i) * cell)))
            return false;
    return true;
}

bool heldPadsWithin(Project &project, int padItem) {
    const double cell = leadingNumber(settingValue(project, padCellItem(padItem)));
    const double edge = padEdge(project, padItem);
    // A parser of its own: the shared one may be in the middle of a reading, with "=" among its separators.
    LineParser parser;
    parser.addLine(settingValue(project, padItem));
    Array1<double> pads(parser.tokenCount());
    for (int t = 1; t <= parser.tokenCount(); ++t)
        pads(t) = leadingNumber(parser.token(t));
    return padNodesWithin(padItem, pads, cell, edge);
}

namespace {

// The pad lists' tags, items kPadsXMax to kPadsZMin in order.
constexpr std::array<const char *, 5> kPadTags{"#pads_x_max", "#pads_x_min", "#pads_y_min", "#pads_y_max",
                                               "#pads_z_min"};

const std::unordered_map<std::string, int> &padTags() {
    static const std::unordered_map<std::string, int> kTags = [] {
        std::unordered_map<std::string, int> m;
        for (std::size_t slot = 0; slot < kPadTags.size(); ++slot)
            m.emplace(kPadTags[slot], item::kPadsXMax + static_cast<int>(slot));
        return m;
    }();
    return kTags;
}

} // namespace

namespace {

// The items whose value moves the pads' nodes (the cell sizes, the foreground's limits, the depth), with
// their tags and the refusal of a value that takes a pad list too far.
struct PadMover {
    int item;
    const char *tag;
    const char *refusal;
};
constexpr const char *kCellsTooFar = "Only cell sizes whose pads reach up to 10000000 m allowed for ";
constexpr const char *kLimitsTooFar = "Only limits whose pads reach up to 10000000 m allowed for ";
constexpr std::array<PadMover, 10> kPadMovers{
    {{item::kCellX, "#dim_grid_x", kCellsTooFar},
     {item::kCellY, "#dim_grid_y", kCellsTooFar},
     {item::kCellZ, "#dim_grid_z", kCellsTooFar},
     {item::kXMin, "#foreground_x_min", kLimitsTooFar},
     {item::kXMax, "#foreground_x_max", kLimitsTooFar},
     {item::kYMin, "#foreground_y_min", kLimitsTooFar},
     {item::kYMax, "#foreground_y_max", kLimitsTooFar},
     {item::kZMin, "#foreground_z_min", kLimitsTooFar},
     {item::kZMax, "#foreground_z_max", kLimitsTooFar},
     {item::kDepthOfInvestigation, "#depth_of_investigation", kLimitsTooFar}}};

// The last line of the text whose tag is `tag` (from its '#' on), as a refusal names a line ("Line N: ..."):
// the line whose value the reading kept. Empty when the text holds none.
std::string lastLineOfTag(const std::string &text, const char *tag) {
    LineParser parser;
    parser.addParseChar('=');
    std::string found;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = std::min(text.find('\n', start), text.size());
        ++number;
        std::string_view line = std::string_view(text).substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            parser.addLine(line.substr(hash));
            if (parser.tokenCount() > 0 && lowerText(parser.token(1)) == tag)
                found = "Line " + std::to_string(number) + ": " + std::string(line.substr(hash));
        }
        start = lf + 1;
    }
    return found;
}

std::size_t padSlot(int k) {
    return static_cast<std::size_t>(k - item::kPadsXMax);
}

} // namespace

// A pad lies its value times the cell size out from the foreground's edge: a list whose outermost node would
// lie beyond the bound of the survey's coordinates would put mesh nodes where no position may lie (or at no
// number at all), so the list the text gave is refused and the one held before stays. A cell size, limit or
// depth the text gave that takes a list beyond the bound that lay within it before is refused the same way,
// and the value held before stays.
void refuseFarPads(Project &project, const PadTexts &before, const std::string &text, ErrorLog *log) {
    const std::string reach = "Only pads reaching up to " + numberText(kMaxCoordinate) + " m allowed for ";
    const auto refuse = [&](const std::string &refusal, const char *tag) {
        logTo(log, kWarningNumber, kReaderSource, refusal + tag + " setting.");
        if (const std::string line = lastLineOfTag(text, tag); !line.empty())
            logTo(log, kWarningNumber, kReaderSource, line);
    };
    for (int k = item::kPadsXMax; k <= item::kPadsZMin; ++k) {
        if (settingValue(project, k) == before.pads[padSlot(k)] || heldPadsWithin(project, k))
            continue;
        refuse(reach, kPadTags[padSlot(k)]);
        setSettingValue(project, k, before.pads[padSlot(k)]);
    }
    for (std::size_t m = 0; m < kPadMovers.size(); ++m) {
        const PadMover &mover = kPadMovers[m];
        if (settingValue(project, mover.item) == before.movers[m])
            continue;
        bool within = true;
        for (int k = item::kPadsXMax; within && k <= item::kPadsZMin; ++k)
            within = !before.within[padSlot(k)] || heldPadsWithin(project, k);
        if (within)
            continue;
        refuse(mover.refusal, mover.tag);
        setSettingValue(project, mover.item, before.movers[m]);
    }
}

PadTexts padTexts(Project &project) {
    static_assert(kMaxCoordinate == 1e7, "the refusals of a far cell size or limit name the bound");
    PadTexts texts;
    for (int k = item::kPadsXMax; k <= item::kPadsZMin; ++k) {
        texts.pads[padSlot(k)] = settingValue(project, k);
        texts.within[padSlot(k)] = heldPadsWithin(project, k);
    }
    for (std::size_t m = 0; m < kPadMovers.size(); ++m)
        texts.movers[m] = settingValue(project, kPadMovers[m].item);
    return texts;
}

void clearStatedAnomalies(Project &project, const std::string &text) {
    const std::string lower = lowerText(text);
    if (lower.find("#res_anomaly") != std::string::npos)
        clearAnomalyRows(project, item::kResAnomalyCount, item::kResAnomaly);
    if (lower.find("#ip_anomaly") != std::string::npos)
        clearAnomalyRows(project, item::kIpAnomalyCount, item::kIpAnomaly);
}

namespace {

// True when tokens 2 to last all read finite numbers; a value beyond the double range, "inf" or "nan"
// refuses the setting as a text that is no number does in the engine.
bool finiteValues(const TagLine &line, int last) {
    for (int t = 2; t <= last; ++t)
        if (!finiteLeadingNumber(line.token(t))) {
            line.refuse(kNoNumber);
            return false;
        }
    return true;
}

// The tags whose value is a text, not numbers.
bool textTag(const std::string &tag) {
    return tag == "#mesh_type" || tag == "#resistivity_model_type" || tag == "#ip_model_type";
}

} // namespace

bool handleSettingTag(const TagLine &line) {
    const std::string &tag = line.tag;
    const bool known = singleTags().count(tag) != 0 || padTags().count(tag) != 0 || textTag(tag) ||
                       tag == "#res_anomaly" || tag == "#ip_anomaly" || tag == "#boundary_conds" ||
                       tag == "#plot_bounds" || tag == "#simple_inversion" || tag == "#rough_trials_iter";
    if (!known)
        return false;
    // A single setting takes token 2 only (what follows may be a comment); the lists take every token.
    const auto single = singleTags().find(tag);
    if (!textTag(tag) && !finiteValues(line, single != singleTags().end() ? 2 : line.count()))
        return true;
    if (single != singleTags().end()) {
        const SingleTag &s = single->second;
        const double v = line.value(2);
        // The engine takes a count whole or not at all, so a fraction is no count to cut here either.
        if (isCount(s) && !isWholeCount(v)) {
            line.refuse(kOnlyWhole);
            return true;
        }
        if (!passes(s, v)) {
            line.refuse(s.prefix);
            return true;
        }
        if (line.refuseUnlessEngineReads(2, 2, s.prefix))
            return true;
        std::string text;
        switch (s.stored) {
        case Stored::Token:
            text = line.token(2);
            break;
        case Stored::Number:
            text = numberText(v);
            break;
        case Stored::Whole:
            text = wholeNumberText(v);
            break;
        }
        setSettingValue(line.project, s.item, text);
        if (s.item == item::kModelIp)
            modelIP(line, v);
        return true;
    }
    if (const auto pad = padTags().find(tag); pad != padTags().end()) {
        std::string text;
        if (nonNegativeList(line, text) && !line.refuseUnlessEngineReads(2, line.count(), kOnlyPositive))
            setSettingValue(line.project, pad->second, text);
        return true;
    }
    if (tag == "#mesh_type")
        typeTag(line, item::kMeshType);
    else if (tag == "#resistivity_model_type")
        typeTag(line, 55);
    else if (tag == "#ip_model_type")
        typeTag(line, 59);
    else if (tag == "#res_anomaly")
        resAnomaly(line);
    else if (tag == "#ip_anomaly")
        ipAnomaly(line);
    else if (tag == "#boundary_conds")
        boundaryConds(line);
    else if (tag == "#plot_bounds")
        plotBounds(line);
    else if (tag == "#simple_inversion")
        simpleInversion(line);
    else if (tag == "#rough_trials_iter") {
        // The engine takes each count whole and refuses one of 0 or less.
        std::string text;
        for (int t = 2; t <= line.count(); ++t) {
            if (!isWholeCount(line.value(t))) {
                line.refuse(kOnlyWhole);
                return true;
            }
            if (!withinRuleOfKey(tag, line.value(t))) {
                line.refuse(kOnlyPositive);
                return true;
            }
            text += " ";
            text += line.token(t);
        }
        if (!line.refuseUnlessEngineReads(2, line.count(), kOnlyPositive))
            setSettingValue(line.project, item::kRoughTrials, text);
    }
    return true;
}
