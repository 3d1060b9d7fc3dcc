// The lines the engine's log ends a run with when it went through, for the runs that another program
// waits on: the batch manager follows a run's log until one of them (or an error) comes, so it takes them
// from here and no copy of them can drift from what the engine writes.
#pragma once

#include <string_view>

namespace msg {
inline constexpr std::string_view kInversionCorrectlyRun = "Inversion Correctly Run";
inline constexpr std::string_view kForwardModelCorrectlyRun = "Forward Model Correctly Run";
inline constexpr std::string_view kSensitivityCorrectlyGenerated = "Sensitivity Correctly Generated";
} // namespace msg
