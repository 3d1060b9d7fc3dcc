// The bound on electrode positions that every reader and the solver-file writer of the converters holds.
#pragma once

#include "converters/core/schedule.h"
#include "converters/core/text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace conv {

// No survey reaches farther from its origin, in metres: the engine and the main program refuse positions
// beyond it, so an electrode placed beyond it refuses its file where it is read.
constexpr double kMaxCoordinate = 1e7;

inline bool withinBound(double v) {
    return std::abs(v) <= kMaxCoordinate;
}

inline bool withinBound(const Point &p) {
    return std::all_of(p.begin(), p.end(), [](double v) { return withinBound(v); });
}

inline std::string pointText(const Point &p) {
    return "(" + formatGeneral(p[0]) + ", " + formatGeneral(p[1]) + ", " + formatGeneral(p[2]) + ")";
}

// The end of a refusal: "beyond 10000000 m."
inline std::string beyondBound() {
    return "beyond " + formatGeneral(kMaxCoordinate) + " m.";
}

} // namespace conv
