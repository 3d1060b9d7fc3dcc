// Small data sets for the review tests: electrodes on cables and quadrupoles over them.
#pragma once

#include "converters/core/dataset.h"

#include <string>
#include <vector>

namespace conv::fixture {

// One cable per name; electrodes e = 1..perCable on each at x = spacing * (e - 1), y = 0, z = 0, surface.
inline ConverterDataset lineDataset(const std::vector<std::string> &cables, int perCable,
                                    double spacing = 1) {
    ConverterDataset data;
    for (std::size_t c = 0; c < cables.size(); ++c) {
        data.cableNames.push_back(cables[c]);
        for (int e = 1; e <= perCable; ++e)
            data.electrodes.push_back(
                {static_cast<std::int32_t>(c + 1), e, {spacing * (e - 1), 0, 0}, 0, std::int16_t{2}});
    }
    data.createElecTable();
    return data;
}

// Quadrupoles 1..n on cable 1, cycling over the electrodes (A e, B e+3, M e+1, N e+2), V/I = id.
inline void addQuads(ConverterDataset &data, std::size_t n, int perCable) {
    for (std::size_t q = 1; q <= n; ++q) {
        Quadrupole d;
        d.id = static_cast<std::int32_t>(q);
        const int e = static_cast<int>((q - 1) % static_cast<std::size_t>(perCable - 3)) + 1;
        d.cable = {1, 1, 1, 1};
        d.electrode = {e, e + 3, e + 1, e + 2};
        d.vi = static_cast<double>(q);
        d.v = d.vi * 100;
        d.i = 100;
        data.quads.push_back(d);
    }
    data.recomputeFactors();
}

} // namespace conv::fixture
