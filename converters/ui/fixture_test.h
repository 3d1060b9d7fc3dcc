// The instrument-file measurements the window and program tests append.
#pragma once

#include "converters/core/instrument_files_test.h"

#include <vector>

namespace conv::testing {

// `count` quadrupoles over twelve electrodes on a line (A e, B e+3, M e+1, N e+2 with e cycling over 0..8);
// the resistance of quadrupole q is q.
inline std::vector<Measurement> lineMeasurements(int count) {
    std::vector<Measurement> data;
    for (int q = 0; q < count; ++q) {
        Measurement m;
        const double e = q % 9;
        m.poles = {Point{e, 0, 0}, Point{e + 3, 0, 0}, Point{e + 1, 0, 0}, Point{e + 2, 0, 0}};
        m.resistance = 1 + q;
        data.push_back(m);
    }
    return data;
}

} // namespace conv::testing
