// For tests: small electrode layouts and quadrupole lists.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/survey.h"

// Adds a usable surface electrode on the given cable (the cable names are extended as needed).
inline void addElectrode(ElectrodeSet &e, double x, double y, std::int64_t cable, std::int64_t number,
                         std::uint8_t remote = 0, double z = 0.0) {
    while (e.cableNames.count() <= static_cast<std::size_t>(cable))
        e.cableNames.append(WString("C") + formatUnsigned(e.cableNames.count()));
    e.addElectrode(x, y, z, z, 1, 1, remote, 0, cable, number, 0, 0);
}

// n electrodes 1 m apart along x on cable 0, numbered 0 to n - 1.
inline ElectrodeSet lineOfElectrodes(std::size_t n) {
    ElectrodeSet e;
    for (std::size_t i = 0; i < n; ++i)
        addElectrode(e, static_cast<double>(i), 0.0, 0, static_cast<std::int64_t>(i));
    e.placeFarPoints();
    return e;
}

using Quad = std::array<std::int64_t, 4>;

inline std::vector<Quad> quadsOf(const Dataset &d) {
    std::vector<Quad> out;
    for (std::size_t q = 0; q < d.count; ++q)
        out.push_back({d.quadrupoles(0, q), d.quadrupoles(1, q), d.quadrupoles(2, q), d.quadrupoles(3, q)});
    return out;
}

inline void addQuads(Dataset &d, const std::vector<Quad> &quads, double k = 1.0) {
    for (const Quad &q : quads)
        d.addQuadrupole(q[0], q[1], q[2], q[3], k, 0, -1.0, -1.0, -1.0, -1.0, -1.0);
}
