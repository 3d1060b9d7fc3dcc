// Small layouts shared by the model's tests.
#pragma once

#include "sequencer/model/model.h"

#include <array>
#include <string>
#include <vector>

namespace quarvo::seq::testing {

inline CableRecord cable(int electrodes, float x1, float y1, float z1, float x2, float y2, float z2) {
    CableRecord c;
    c.electrodeCount = static_cast<int16_t>(electrodes);
    c.x1 = x1, c.y1 = y1, c.z1 = z1, c.x2 = x2, c.y2 = y2, c.z2 = z2;
    return c;
}

// A model holding the given cables, with electrodeArray built from them.
inline SequencerModel layout(const std::vector<CableRecord> &cables) {
    SequencerModel model;
    for (const CableRecord &c : cables)
        model.addCable(c);
    RecordingReporter reporter;
    generateElectrodes(model, reporter);
    return model;
}

// The quadrupoles of the list as (A, B, M, N).
inline std::vector<std::array<int, 4>> poles(const QuadrupoleList &list) {
    std::vector<std::array<int, 4>> out;
    for (int i = 1; i <= list.quadrupoleCount(); ++i) {
        const QuadrupoleLine &q = list.line(i);
        out.push_back({q.a, q.b, q.m, q.n});
    }
    return out;
}

// Puts the given quadrupoles in the list (after its header) with K 0.
inline void fill(SequencerModel &model, const std::vector<std::array<int, 4>> &quads) {
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 0, 0, 0, 0, 0);
    for (const auto &q : quads)
        appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, q[0], q[1], q[2], q[3], 0);
    model.quadrupoleCount = model.quadrupoleList.quadrupoleCount();
}

} // namespace quarvo::seq::testing
