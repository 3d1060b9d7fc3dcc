/*
 * Carries the forward solver's settings between the project and a set of values for editing.
 * Reading keeps the numbers as text and turns the boundary codes into one number per face;
 * applying checks the numeric texts before storing them.
 */
#include "mainapp/runs/forwardsetup.h"

#include "mainapp/project/enginerules.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <algorithm>

namespace runs {

namespace {

constexpr int kOmega = 66, kTolerance = 67, kMaxIterations = 68, kSkipUnused = 69;

} // namespace

ForwardSetupValues forwardSetupValues(Project &project) {
    ForwardSetupValues v;
    v.omega = settingValue(project, kOmega);
    v.tolerance = settingValue(project, kTolerance);
    v.maxIterations = settingValue(project, kMaxIterations);
    v.skipUnusedTransmitters = leadingNumber(settingValue(project, kSkipUnused)) == 1;
    LineParser codes;
    codes.addLine(settingValue(project, item::kBoundaryConds));
    for (int face = 0; face < 5; ++face) {
        // Tokens count from 1, faces from 0. The codes "0 1 7 2" give 0, 1, -1, 2, -1: the unknown
        // 7 and the absent fifth code both become -1.
        const std::string_view token = codes.token(face + 1);
        const double code = leadingNumber(token);
        v.boundaries[face] =
            !token.empty() && (code == 0 || code == 1 || code == 2) ? static_cast<int>(code) : -1;
    }
    return v;
}

// Returns the message for the first value refused, or nothing when all are stored. Values accepted
// before a refusal stay stored.
std::optional<std::string> applyForwardSetup(Project &project, const ForwardSetupValues &values) {
    const double omega = leadingNumber(values.omega);
    if (!withinRuleOfKey(settingsItem(kOmega).key, omega))
        return std::string("Only positive <2 values allowed for Omega!");
    setSettingValue(project, kOmega, values.omega);
    if (!withinRuleOfKey(settingsItem(kTolerance).key, leadingNumber(values.tolerance)))
        return std::string("Only positive values allowed for Tolerance!");
    setSettingValue(project, kTolerance, values.tolerance);
    if (!withinRuleOfKey(settingsItem(kMaxIterations).key, leadingNumber(values.maxIterations)))
        return std::string("Only positive values allowed for Maximum number of iterations!");
    setSettingValue(project, kMaxIterations, values.maxIterations);
    setSettingValue(project, kSkipUnused, values.skipUnusedTransmitters ? "1" : "2");
    std::string codes;
    // A face at -1 is written as 0, so 0, 1, -1, 2, -1 becomes "0 1 0 2 0".
    for (int face = 0; face < 5; ++face)
        codes += (face ? " " : "") + std::to_string(std::max(values.boundaries[face], 0));
    setSettingValue(project, item::kBoundaryConds, codes);
    return std::nullopt;
}

// One face with code 1 is enough.
bool virtualSourceOffered(const std::array<int, 5> &boundaries) {
    return std::find(boundaries.begin(), boundaries.end(), 1) != boundaries.end();
}

} // namespace runs
