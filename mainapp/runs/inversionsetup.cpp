/*
 * Moves the inversion settings between the project's grid and the set-up dialog, driven by one
 * table of fields. Each entry ties a box to a settings item, a range rule and the message for a
 * value outside it. Reading collects the texts by item number; applying walks the same table,
 * checking and writing one field at a time. The reweight choice is no table entry and is handled
 * separately in both directions.
 */
#include "mainapp/runs/inversionsetup.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

namespace runs {

// The order of the entries is the order of checking and writing, and it is not numeric: 85 and 86
// come before 83, 84, 81 and 82. Moving an entry changes which message appears first and what has
// been written by then.
const std::vector<SetupField> &inversionSetupFields() {
    using R = SetupRule;
    static const std::vector<SetupField> kFields = {
        {"txtMaxInvIts", 0, 75, R::NotNegative,
         "Only positive values allowed for Maximum number of Rho Inversion iterations!"},
        {"txtMaxInvIts", 1, 76, R::NotNegative,
         "Only positive values allowed for Maximum number of IP Inversion iterations!"},
        {"txtMaxInvPCGIts", 0, 77, R::Positive,
         "Only positive values allowed for Rho Maximum internal Inverse PCG iterations!"},
        {"txtMaxInvPCGIts", 1, 78, R::Positive,
         "Only positive values allowed for IP Maximum internal Inverse PCG iterations!"},
        {"txtPCGforInvTol", 0, 79, R::Positive,
         "Only positive values allowed for Tolerance for Inverse Rho PCG iterations!"},
        {"txtPCGforInvTol", 1, 80, R::Positive,
         "Only positive values allowed for Tolerance for Inverse IP PCG iterations!"},
        {"txtRoughFac", 0, 85, R::Positive, "Only positive values allowed for Initial Rho Roughness Factor!"},
        {"txtRoughFac", 1, 86, R::Positive, "Only positive values allowed for Initial IP Roughness Factor!"},
        {"txtRoughInc", 0, 83, R::Positive,
         "Only positive values allowed for Multiplier for changing Rho Roughness Factor!"},
        {"txtRoughInc", 1, 84, R::Positive,
         "Only positive values allowed for Multiplier for changing IP Roughness Factor!"},
        {"txtFlatnessFactor", 0, 81, R::PositiveBelowOne,
         "Only positive <1 values allowed for Factor for choosing optimal Rho Roughness Factor!"},
        {"txtFlatnessFactor", 1, 82, R::PositiveBelowOne,
         "Only positive <1 values allowed for Factor for choosing optimal IP Roughness Factor!"},
        {"txtXWeight", -1, 87, R::Positive, "Only positive values allowed for Roughness X Weights!"},
        {"txtYWeight", -1, 88, R::Positive, "Only positive values allowed for Roughness Y Weights!"},
        {"txtZWeight", -1, 89, R::Positive, "Only positive values allowed for Roughness Z Weights!"},
        {"txtResDataPercent", 0, 91, R::Positive, "Only positive values allowed for Rho Data percent error!"},
        {"txtResDataPercent", 1, 93, R::Positive, "Only positive values allowed for IP Data percent error!"},
        {"txtResDataConstant", 0, 92, R::Positive,
         "Only positive values allowed for Rho Data constant error term!"},
        {"txtResDataConstant", 1, 94, R::Positive,
         "Only positive values allowed for IP Data constant error term!"},
        {"txtReweightItert", 0, 96, R::Positive,
         "Only positive values allowed for Rho Number of reweight iterations!"},
        {"txtReweightItert", 1, 97, R::Positive,
         "Only positive values allowed for IP Number of reweight iterations!"},
    };
    return kFields;
}

namespace {

// A NaN fails all of these comparisons and is refused under each rule. Zero passes only
// NotNegative, and 1 fails PositiveBelowOne.
bool accepted(SetupRule rule, double value) {
    switch (rule) {
    case SetupRule::NotNegative:
        return value >= 0;
    case SetupRule::Positive:
        return value > 0;
    case SetupRule::PositiveBelowOne:
        break;
    }
    return value > 0 && value < 1;
}

} // namespace

SetupValues inversionSetupValues(Project &project) {
    SetupValues values;
    for (const auto &field : inversionSetupFields())
        values.texts[field.item] = settingValue(project, field.item);
    // Only a leading 1 ticks the choice; any other stored value reads as off and is written back
    // as "2" on applying.
    values.reweight = leadingNumber(settingValue(project, kReweightItem)) == 1;
    return values;
}

// Nothing is rolled back. If item 81 holds "1", its message is returned while items 75 to 80 and
// 83 to 86 are already stored, and 82 and everything after it keep their old values.
std::optional<std::string> applyInversionSetup(Project &project, const SetupValues &values) {
    for (const auto &field : inversionSetupFields()) {
        // The choice is written just before item 96 is checked, so it is stored even if 96 is then
        // refused, but not if an earlier field fails.
        if (field.item == 96)
            setSettingValue(project, kReweightItem, values.reweight ? "1" : "2");
        const auto found = values.texts.find(field.item);
        // An item missing from the map is treated as an empty text and goes through the same rule.
        const std::string text = found == values.texts.end() ? std::string() : found->second;
        if (!accepted(field.rule, leadingNumber(text)))
            return std::string(field.message);
        // The text is stored as typed; the number taken from it serves only the check.
        setSettingValue(project, field.item, text);
    }
    return std::nullopt;
}

} // namespace runs
